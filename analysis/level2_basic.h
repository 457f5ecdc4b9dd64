#pragma once
// Level II BASIC programs (Model I Level II, Model III and the Disk BASICs of
// the same format): a listing as LIST shows it, or an analysis of the header,
// every line at its memory address and what is wrong with it.

#include <array>

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Control characters 00h-1Fh use entry c, tokens 80h-FFh entry t - 60h.
extern const std::array<const char*, 160> KeywordNames;

// Reads framed for HI files, raw otherwise. Clears file.ok on a fault (both
// modes) and sets the extent from the widest program line.
void ListLevel2Basic(bool analysisMode, TapeFile& file, ListContext& context);

}  // namespace bitloom
