/*
 * Reads the payload bytes after the sync byte to find where a file ends and which bytes its own
 * checks support. KindOf picks the format, and one of three walkers then follows its chain of
 * lines, blocks or addresses. StructuralLength runs the walker for the end alone, while Checks
 * passes a vector and keeps the spans gathered even when the walk stops early. Reaching an end
 * doesn't mean that the checksums hold, so callers need both answers.
 */
#include "rescue/structure.h"

#include "content/file_content.h"
#include "decode/tape_format.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Low byte first. Reads p[at + 1] unchecked, so callers must first make sure that two bytes
// remain.
std::uint16_t Word(std::span<const std::uint8_t> p, std::size_t at) {
  return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
}

// Walks the Level II line chain; returns the end (after the 0000h pointer) if
// it is reached, and adds a span per line.
std::optional<std::size_t> WalkBasic(std::span<const std::uint8_t> p, std::vector<CheckedSpan>* spans) {
  std::size_t q = kBasicProgramOffset;
  // The program's address in memory follows from the first line: its pointer
  // minus its length up to the first terminator.
  if (q + 2 > p.size()) return std::nullopt;
  // The search starts past the pointer and line number, since either may hold a zero byte.
  std::size_t zero = q + 4;
  while (zero < p.size() && p[zero] != 0) ++zero;
  if (Word(p, q) == 0) {
    if (spans) spans->push_back({q, q + 2, true});
    return q + 2;
  }
  if (zero >= p.size()) return std::nullopt;
  // A pointer of 42F5h on a 12-byte line puts the program at 42E9h. A pointer smaller than the
  // length wraps to a huge address, which the first pass of the loop rejects.
  std::uint32_t address = static_cast<std::uint32_t>(Word(p, q)) - static_cast<std::uint32_t>(zero + 1 - q);
  while (q + 2 <= p.size()) {
    const std::uint16_t next = Word(p, q);
    if (next == 0) {
      if (spans) spans->push_back({q, q + 2, true});
      return q + 2;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(next) - address;
    // Pointers must rise, which keeps the subtraction from wrapping and the walk moving forward.
    // Five bytes is the shortest line: pointer, number and terminator.
    if (next <= address || length < 5 || q + length > p.size() || p[q + length - 1] != 0) {
      if (spans) spans->push_back({q, std::min(p.size(), q + 4), false});
      return std::nullopt;
    }
    if (spans) {
      spans->push_back({q, q + 4, true});
      spans->push_back({q + length - 1, q + length, true});
    }
    q += length;
    address = next;
  }
  return std::nullopt;
}

std::optional<std::size_t> WalkSystem(std::span<const std::uint8_t> p, std::vector<CheckedSpan>* spans) {
  std::size_t q = 1 + kSystemNameLength;
  while (q < p.size()) {
    if (p[q] == kTransferMarker) {
      if (q + 3 > p.size()) return std::nullopt;
      return q + 3;
    }
    if (p[q] != kBlockMarker || q + 4 > p.size()) return std::nullopt;
    // A count byte of 0 stands for 256 data bytes. With a count of 3 the data lies at q + 4 to q +
    // 6, the checksum at q + 7 and the next block at q + 8.
    const std::size_t count = p[q + 1] == 0 ? 256 : p[q + 1];
    const std::size_t sumAt = q + 4 + count;
    if (sumAt >= p.size()) {
      if (spans) spans->push_back({q, p.size(), false});
      return std::nullopt;
    }
    // A wrong sum is noted but doesn't stop the walk, so later blocks are still checked.
    if (spans) spans->push_back({q, sumAt + 1, SystemBlockChecksum(p.subspan(q + 2, count + 2)) == p[sumAt]});
    q = sumAt + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> WalkLevel1(std::span<const std::uint8_t> p, std::vector<CheckedSpan>* spans) {
  if (p.size() < kLevel1AddressBytes) return std::nullopt;
  const unsigned start = p[0] << 8 | p[1];
  const unsigned stop = p[2] << 8 | p[3];
  if (stop < start) return std::nullopt;
  // The stop address is exclusive and the added 1 is the checksum byte: 4200h to 4210h gives 16
  // data bytes and one more.
  const std::size_t end = kLevel1AddressBytes + (stop - start) + 1;
  if (end > p.size()) return std::nullopt;
  if (spans) spans->push_back({0, end, Sum8(p.subspan(kLevel1AddressBytes, end - kLevel1AddressBytes)) == 0});
  return end;
}

}  // namespace

PayloadKind KindOf(TapeSpeed speed, std::span<const std::uint8_t> p) {
  if (speed == L1) {
    if (p.size() >= kLevel1AddressBytes) {
      const unsigned start = p[0] << 8 | p[1];
      if (start == kLevel1BasicStart || start == kLevel1CodeStart) return PayloadKind::Level1;
    }
    return PayloadKind::Other;
  }
  if (p.size() >= kBasicHeaderBytes && p[0] == kBasicHeader && p[1] == kBasicHeader && p[2] == kBasicHeader) {
    return PayloadKind::Basic;
  }
  if (!p.empty() && p[0] == kSystemHeader) return PayloadKind::System;
  return PayloadKind::Other;
}

std::optional<std::size_t> StructuralLength(TapeSpeed speed, std::span<const std::uint8_t> p) {
  switch (KindOf(speed, p)) {
    case PayloadKind::Basic: return WalkBasic(p, nullptr);
    case PayloadKind::System: return WalkSystem(p, nullptr);
    case PayloadKind::Level1: return WalkLevel1(p, nullptr);
    default: return std::nullopt;
  }
}

std::vector<CheckedSpan> Checks(TapeSpeed speed, std::span<const std::uint8_t> p) {
  std::vector<CheckedSpan> spans;
  switch (KindOf(speed, p)) {
    case PayloadKind::Basic: WalkBasic(p, &spans); break;
    case PayloadKind::System: WalkSystem(p, &spans); break;
    case PayloadKind::Level1: WalkLevel1(p, &spans); break;
    default: break;
  }
  return spans;
}

std::vector<std::uint8_t> Identity(TapeSpeed speed, std::span<const std::uint8_t> p) {
  std::vector<std::uint8_t> id;
  const PayloadKind kind = KindOf(speed, p);
  std::size_t from = 0, to = 0;
  switch (kind) {
    case PayloadKind::Basic: from = kBasicHeaderBytes, to = kBasicProgramOffset; break;
    case PayloadKind::System: from = 1, to = 1 + kSystemNameLength; break;
    case PayloadKind::Level1: from = 0, to = kLevel1AddressBytes; break;
    default: return id;
  }
  // A payload cut off inside its name gets no identity rather than a partial one.
  if (to > p.size()) return {};
  id.push_back(static_cast<std::uint8_t>(kind));
  // With the speed included, copies of one name at different speeds compare as different.
  id.push_back(static_cast<std::uint8_t>(speed));
  id.insert(id.end(), p.begin() + static_cast<std::ptrdiff_t>(from),
            p.begin() + static_cast<std::ptrdiff_t>(to));
  return id;
}

}  // namespace bitloom
