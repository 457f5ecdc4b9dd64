#pragma once
// An emulator cassette file: the raw bytes of each chosen file, in list order,
// with nothing before, between or after them. Each file brings its own leader
// and sync byte, so a reader finds the next file by its leader.

#include <cstddef>
#include <cstdint>

#include "decode/tape_file.h"
#include "save/output_sink.h"

namespace bitloom {

// The 00h leader the machine's own ROM writes before a Level I and a Level II
// file. A .cas reader may take a file with less for no tape at all, so a
// shorter recorded leader is written at this length; a longer one as it is.
inline constexpr std::size_t kRomLeaderL1 = 128;
inline constexpr std::size_t kRomLeaderL2 = 255;

// One file's tape bytes as a .cas holds them.
void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out);
std::uint64_t CasFileSize(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed);

void WriteCas(const TapeFileList& files, OutputSink& out);  // the selected files
std::uint64_t CasSize(const TapeFileList& files);

}  // namespace bitloom
