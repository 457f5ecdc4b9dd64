#pragma once
// The "Disassembly" tab: the machine code a file loads, followed from where
// it is started. SYSTEM tapes (all load blocks, from the transfer address),
// Level I machine-code tapes and Level I memory dumps.

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// The listing lines of what the file loads (content's LoadedProgram); sets
// the extent to the widest of them. A bad file is disassembled as far as its
// bytes go; the file's ok flag is not touched.
void ListDisassembly(const TapeFile& file, ListContext& context);

}  // namespace bitloom
