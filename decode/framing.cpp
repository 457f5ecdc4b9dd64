#include "decode/framing.h"

#include <cstddef>
#include <span>

#include "decode/speed_table.h"

namespace bitloom {
namespace {

constexpr std::size_t kNoSync = static_cast<std::size_t>(-1);

using Bytes = std::span<const std::uint8_t>;

// Bytes past the end count as not matching.
bool Is(Bytes v, std::size_t i, std::uint8_t value) { return i < v.size() && v[i] == value; }

// Framing masks by stream byte, one 9-byte round per 8 framed bytes.
constexpr std::uint8_t kShiftedMasks[9] = {0x00, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr std::uint8_t kDroppedMasks[9] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x80, 0x40};

bool FramingClean(const std::uint8_t* first, const std::uint8_t* end, const std::uint8_t* masks) {
  if (first == end) return false;
  const std::size_t n = static_cast<std::size_t>(end - first);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (first[i] & masks[i % 9]) return false;
  }
  return true;
}

TapeContent ClassifyHeader(Bytes v, std::size_t at) {
  if (Is(v, at, kBasicHeader) && Is(v, at + 1, kBasicHeader) && Is(v, at + 2, kBasicHeader)) {
    return TapeContent::Basic;
  }
  if (Is(v, at, kSystemHeader)) return TapeContent::System;
  if (Is(v, at, kBasicHeader)) return TapeContent::SingleD3;
  return TapeContent::Unknown;
}

// Groups of 9 bits: a framing bit that should be 0, then a data byte. A last
// group of at least 2 bits still gives a byte, its bits at the top.
bool Deframe(std::span<const std::uint8_t> stream, LedgerBytes& framed, std::size_t count) {
  bool error = false;
  const std::size_t bits = stream.size() * 8;
  std::size_t out = 0;
  for (std::size_t bit = 0; bit < bits && out < count; bit += 9) {
    auto at = [&](std::size_t b) { return (stream[b >> 3] >> (7 - (b & 7))) & 1u; };
    if (at(bit)) error = true;
    unsigned byte = 0;
    for (std::size_t k = 1; k <= 8; ++k) {
      byte <<= 1;
      if (bit + k < bits) byte |= at(bit + k);
    }
    framed[out++] = static_cast<std::uint8_t>(byte);
  }
  // A lone framing bit at the very end carries no byte but is still checked.
  if (bits % 9 == 1 && bits > 0 && ((stream.back() & 1u) != 0)) error = true;
  framed.set_size(out);
  return error;
}

void ClassifyHi(TapeFile& file) {
  const std::size_t rawLength = file.raw.size();
  const std::size_t framedLength =
      rawLength * 8 > 2049 ? (rawLength * 8 - 2049) / 9 : 0;  // 7 of a stream's bits make no byte
  if (!file.framed.Allocate(framedLength)) {
    file.contentType = TapeContent::Unknown;
    file.ok = 0;
    return;
  }
  file.framed.set_size(0);
  bool error = false;
  if (rawLength > kHiStreamStart) {
    std::uint8_t* first = file.raw.data() + kHiStreamStart;
    std::uint8_t* end = file.raw.data() + rawLength;
    const Bytes s{first, end};
    if (Is(s, 0, 0x53) && Is(s, 1, 0x69) && Is(s, 2, 0xB4)) {
      ShiftInOneBit(first, end);
    } else if (Is(s, 0, 0x5A) && Is(s, 1, 0x6D) && Is(s, 2, 0x36) && s.size() > 3 && (s[3] & 0xFC) == 0x98) {
      DropTwoBits(first, end);
    }
    error = Deframe({first, end}, file.framed, framedLength);
  }
  file.contentType = ClassifyHeader(Bytes{file.framed.data(), file.framed.size()}, 0);
  file.ok = file.contentType != TapeContent::Unknown && !error ? 1 : 0;
}

// Index of A5h after the leading 00h bytes, or kNoSync.
std::size_t FindPulseSync(Bytes v) {
  std::size_t i = 0;
  while (Is(v, i, kPulseLeaderByte)) ++i;
  return Is(v, i, kPulseSync) ? i : kNoSync;
}

void ClassifyLevel2(TapeFile& file) {
  const Bytes v{file.raw.data(), file.raw.size()};
  const std::size_t sync = FindPulseSync(v);
  file.contentType = sync == kNoSync ? TapeContent::Unknown : ClassifyHeader(v, sync + 1);
  file.ok = file.contentType != TapeContent::Unknown ? 1 : 0;
}

// Level I files carry start and end address (high byte first), the data, and
// a checksum that brings the sum of the data bytes to 0 modulo 256.
void ClassifyLevel1(TapeFile& file) {
  file.contentType = TapeContent::Unknown;
  file.ok = 0;
  const Bytes v{file.raw.data(), file.raw.size()};
  const std::size_t sync = FindPulseSync(v);
  if (sync == kNoSync) return;
  const std::size_t a = sync + 1;
  if (a + 4 > v.size()) return;
  const auto start = static_cast<std::uint16_t>(v[a] << 8 | v[a + 1]);
  const auto stop = static_cast<std::uint16_t>(v[a + 2] << 8 | v[a + 3]);
  if (start == kLevel1BasicStart) {
    file.contentType = stop > start    ? TapeContent::Basic
                       : stop == start ? TapeContent::Level1Dump
                                       : TapeContent::Unknown;
  } else if (start == kLevel1CodeStart) {
    file.contentType = stop > start ? TapeContent::System : TapeContent::Unknown;
  }
  if (file.contentType == TapeContent::Unknown) return;
  const std::size_t data = a + 4;
  const std::size_t length = static_cast<std::size_t>(stop - start);
  if (data + length + 1 > v.size()) return;
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += v[data + i];
  if (((sum + v[data + length]) & 0xFF) == 0) file.ok = 1;
}

}  // namespace

bool ShiftInOneBit(std::uint8_t* first, std::uint8_t* end) {
  if (!FramingClean(first, end, kShiftedMasks)) return false;
  first[0] = 0x69;
  unsigned carry = 1;  // the lost 1 enters at the top of s1
  for (std::uint8_t* p = first + 1; p < end; ++p) {
    const unsigned out = *p & 1u;
    *p = static_cast<std::uint8_t>((*p >> 1) | (carry << 7));
    carry = out;
  }
  return true;
}

bool DropTwoBits(std::uint8_t* first, std::uint8_t* end) {
  if (!FramingClean(first, end, kDroppedMasks)) return false;
  for (std::uint8_t* p = first; p < end; ++p) {
    const unsigned next = p + 1 < end ? p[1] : 0u;
    *p = static_cast<std::uint8_t>((*p << 2) | (next >> 6));
  }
  return true;
}

TapeContent FrameAndClassify(TapeFile& file) {
  file.framed.Release();
  const SpeedDescriptor& row = Describe(file.speed);
  if (row.framed) {
    ClassifyHi(file);
  } else if (row.layout == TapeLayout::Level2) {
    ClassifyLevel2(file);
  } else {
    ClassifyLevel1(file);
  }
  // A rescued file with bytes read in doubt is bad unless its checks prove them.
  if (!file.uncertain.empty() && !file.repairProven) file.ok = 0;
  return file.contentType;
}

std::vector<std::uint8_t> HighSpeedRaw(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> raw(kHiLeaderBytes, kHiLeaderByte);
  raw.push_back(kHiSync);
  raw.reserve(kHiStreamStart + (data.size() * 9 + 7) / 8);
  std::uint32_t acc = 0;
  int bits = 0;
  auto put = [&](std::uint32_t bit) {
    acc = (acc << 1) | bit;
    if (++bits == 8) {
      raw.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
      bits = 0;
    }
  };
  for (std::uint8_t b : data) {
    put(0);
    for (int i = 7; i >= 0; --i) put((b >> i) & 1u);
  }
  while (bits) put(0);
  return raw;
}

}  // namespace bitloom
