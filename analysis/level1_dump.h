#pragma once
// Level I memory dumps: CSAVE with no program in memory records all 64K,
// from 4200h round to 41FFh, the 4K ROM included.

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Reads raw; clears file.ok on a "bad" verdict (always for an incomplete dump).
void AnalyseLevel1Dump(TapeFile& file, ListContext& context);

}  // namespace bitloom
