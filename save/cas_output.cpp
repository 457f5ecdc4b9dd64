#include "save/cas_output.h"

#include <algorithm>

#include "decode/speed_table.h"
#include "decode/tape_format.h"

namespace bitloom {
namespace {

// The 00h bytes to put before a file's own leader.
std::size_t MissingLeader(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  const SpeedDescriptor& row = Describe(speed);
  const std::size_t want = row.casLeaderBytes;
  if (want == 0) return 0;
  const std::size_t have = static_cast<std::size_t>(
      std::find_if(bytes, bytes + length, [&row](std::uint8_t b) { return b != row.leaderByte; }) - bytes);
  return have < want ? want - have : 0;
}

// The longest leader a .cas gets in front, all of 00h bytes.
constexpr std::size_t kMostMissingLeader = [] {
  std::size_t most = 0;
  for (const SpeedDescriptor& row : kSpeeds) {
    if (row.casLeaderBytes && row.leaderByte != 0) return std::size_t{0};
    most = std::max(most, row.casLeaderBytes);
  }
  return most;
}();
static_assert(kMostMissingLeader > 0, "the leaders a .cas gets in front are of 00h bytes");

}  // namespace

void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out) {
  static constexpr std::uint8_t kZeros[kMostMissingLeader] = {};
  if (const std::size_t missing = MissingLeader(bytes, length, speed)) out.Write(kZeros, missing);
  if (length) out.Write(bytes, length);
}

std::uint64_t CasFileSize(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  return length + MissingLeader(bytes, length, speed);
}

void WriteCas(const TapeFileList& files, OutputSink& out) {
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (f->selected) WriteCasFile(f->raw.data(), f->rawLength(), f->speed, out);
  }
}

std::uint64_t CasSize(const TapeFileList& files) {
  std::uint64_t size = 0;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (f->selected) size += CasFileSize(f->raw.data(), f->rawLength(), f->speed);
  }
  return size;
}

}  // namespace bitloom
