#pragma once
// Level I machine-code tapes: a block loaded from 41FEh whose first two bytes
// are the address the program is started at.

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Reads raw; clears file.ok on a "bad" verdict. The program's dump (with
// addresses) sets the extent.
void AnalyseLevel1Code(TapeFile& file, ListContext& context);

}  // namespace bitloom
