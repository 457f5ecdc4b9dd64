#pragma once
// SYSTEM (machine-code) tapes recorded at L2 or HI: name, load blocks with
// their checksums and data, transfer address, and whatever does not fit.

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Reads framed for HI files, raw otherwise; clears file.ok on a "bad" verdict.
// Sets no extent of its own: the last hex dump written sets it.
void AnalyseSystemTape(TapeFile& file, ListContext& context);

}  // namespace bitloom
