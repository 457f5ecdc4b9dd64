#pragma once
// Level I BASIC programs recorded at L1: header fields, the lines with every
// fault marked, the checksum; or only the program lines.

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Reads raw; clears file.ok on a fault in either mode (the checksum is only
// checked in analysis mode). Sets no extent of its own.
void ListLevel1Basic(bool analysisMode, TapeFile& file, ListContext& context);

}  // namespace bitloom
