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

// One file's tape bytes as a .cas holds them: a shorter recorded leader than
// the ROM's own is written at the ROM's length (its speed's row), a longer
// one as it is.
void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out);
std::uint64_t CasFileSize(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed);

// Each file's raw bytes, or with options.speed its tape at that speed (the
// caller has checked that each can be written at it), as a .cas holds them.
bool WriteCas(ExportFiles files, const SaveOptions& options, OutputSink& out);
std::uint64_t CasSize(std::span<const TapeFile* const> files, const SaveOptions& options);

}  // namespace bitloom
