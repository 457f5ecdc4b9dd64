#include "save/cas_output.h"

#include <algorithm>

#include "decode/tape_format.h"

namespace bitloom {
namespace {

// The 00h bytes to put before a file's own leader.
std::size_t MissingLeader(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  if (speed == TapeSpeed::HI) return 0;  // its record always starts with the full leader
  const std::size_t want = speed == TapeSpeed::L1 ? kRomLeaderL1 : kRomLeaderL2;
  const std::size_t have = static_cast<std::size_t>(
      std::find_if(bytes, bytes + length, [](std::uint8_t b) { return b != kPulseLeaderByte; }) - bytes);
  return have < want ? want - have : 0;
}

}  // namespace

void WriteCasFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed, OutputSink& out) {
  static constexpr std::uint8_t kZeros[kRomLeaderL2] = {};
  static_assert(kPulseLeaderByte == 0 && kRomLeaderL1 <= kRomLeaderL2);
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
