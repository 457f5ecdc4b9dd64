#pragma once
// An emulator cassette file: the raw bytes of each chosen file, in list order,
// with nothing before, between or after them. Each file brings its own leader
// and sync byte, so a reader finds the next file by its leader.

#include <cstddef>
#include <cstdint>

#include "decode/tape_file.h"
#include "save/output_sink.h"

namespace bitloom {

// One file's tape bytes as a .cas holds them: a shorter recorded leader than
// the ROM's own is written at the ROM's length (its speed's row), a longer
// one as it is.
void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out);
std::uint64_t CasFileSize(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed);

void WriteCas(const TapeFileList& files, OutputSink& out);  // the selected files
std::uint64_t CasSize(const TapeFileList& files);

}  // namespace bitloom
