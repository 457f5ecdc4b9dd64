/*
 * Writes tape files one after another as cassette bytes, filling up a leader that is shorter than
 * its speed's row asks for. Writing and sizing take the padding from the same function, so the
 * computed size matches the bytes written when both get the same files and options.
 */
#include "save/cas_output.h"

#include <algorithm>

#include "decode/speed_table.h"
#include "decode/tape_format.h"
#include "save/file_export.h"

namespace bitloom {
namespace {

// The 00h bytes to put before a file's own leader.
std::size_t MissingLeader(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  const SpeedDescriptor& row = Describe(speed);
  const std::size_t want = row.casLeaderBytes;
  if (want == 0) return 0;
  // Only the unbroken run of leader bytes at the start counts. If the row wants 256, a run of 200
  // gets 56 more and empty input gets all 256.
  const std::size_t have = static_cast<std::size_t>(
      std::find_if(bytes, bytes + length, [&row](std::uint8_t b) { return b != row.leaderByte; }) - bytes);
  return have < want ? want - have : 0;
}

// The longest leader a .cas gets in front, all of 00h bytes.
constexpr std::size_t kMostMissingLeader = [] {
  std::size_t most = 0;
  for (const SpeedDescriptor& row : kSpeeds) {
    // A padded speed with another leader byte turns the result into 0 and so fails the
    // static_assert below.
    if (row.casLeaderBytes && row.leaderByte != 0) return std::size_t{0};
    most = std::max(most, row.casLeaderBytes);
  }
  return most;
}();
static_assert(kMostMissingLeader > 0, "the leaders a .cas gets in front are of 00h bytes");

}  // namespace

void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out) {
  static constexpr std::uint8_t kZeros[kMostMissingLeader] = {};
  // The missing count never exceeds its row's casLeaderBytes, and kZeros is as long as the largest
  // of those.
  if (const std::size_t missing = MissingLeader(bytes, length, speed)) out.Write(kZeros, missing);
  if (length) out.Write(bytes, length);
}

std::uint64_t CasFileSize(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  return length + MissingLeader(bytes, length, speed);
}

bool WriteCas(ExportFiles files, const SaveOptions& options, OutputSink& out) {
  for (const TapeFile* f : files) {
    const TapeAtSpeed tape = AtSpeed(*f, options.speed);
    WriteCasFile(tape.bytes.data(), static_cast<std::uint32_t>(tape.bytes.size()), tape.speed, out);
  }
  return true;
}

std::uint64_t CasSize(std::span<const TapeFile* const> files, const SaveOptions& options) {
  std::uint64_t size = 0;
  for (const TapeFile* f : files) {
    const TapeAtSpeed tape = AtSpeed(*f, options.speed);
    size += CasFileSize(tape.bytes.data(), static_cast<std::uint32_t>(tape.bytes.size()), tape.speed);
  }
  return size;
}

}  // namespace bitloom
