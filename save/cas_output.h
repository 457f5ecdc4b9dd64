#pragma once
// An emulator cassette file: the raw bytes of each chosen file, in list order,
// with nothing before, between or after them. Each file brings its own leader
// and sync byte, so a reader finds the next file by its leader.

#include <cstdint>

#include "decode/tape_file.h"
#include "save/output_sink.h"

namespace bitloom {

void WriteCas(const TapeFileList& files, OutputSink& out);  // the selected files
std::uint64_t CasSize(const TapeFileList& files);

}  // namespace bitloom
