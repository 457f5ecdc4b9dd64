#pragma once
// A disk load module (/CMD): a 05h record with the program's name, 01h load
// records of at most 256 data bytes, and a 02h transfer record. Each record is
// its type, a length byte and that many bytes; a load record's length counts
// its two address bytes too, so 0, 1 and 2 stand for 256, 257 and 258.

#include "content/file_content.h"
#include "save/output_sink.h"

namespace bitloom {

inline constexpr std::uint8_t kCmdNameRecord = 0x05;
inline constexpr std::uint8_t kCmdLoadRecord = 0x01;
inline constexpr std::uint8_t kCmdTransferRecord = 0x02;
inline constexpr std::size_t kCmdMaxLoadBytes = 256;

// The tape's own name, its load blocks and its entry address. The name record
// is left out for an empty name, the transfer record for a file without an
// entry point; a block that runs past FFFFh goes on at 0000h in a record of
// its own.
void WriteCmd(const FileContent& content, OutputSink& out);

}  // namespace bitloom
