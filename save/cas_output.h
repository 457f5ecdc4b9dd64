#pragma once
// An emulator cassette file: the tape bytes of each file, in list order, with
// nothing before, between or after them. Each file brings its own leader and
// sync byte, so a reader finds the next file by its leader. The one writer of
// CAS bytes: the window's save, the command line's save and extract run it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "save/export_kind.h"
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

// Each file's raw bytes, or with options.speed its tape at that speed (the
// caller has checked that each can be written at it), as a .cas holds them.
bool WriteCas(ExportFiles files, const SaveOptions& options, OutputSink& out);
std::uint64_t CasSize(std::span<const TapeFile* const> files, const SaveOptions& options);

}  // namespace bitloom
