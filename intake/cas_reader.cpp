// A .cas tape: the raw bytes of its files one after another, each led by its
// own leader and sync byte. A file ends where its content says; bytes after
// that up to the next leader stay with it, as a decoder would have read them.

#include <functional>
#include <string>

#include "decode/tape_format.h"
#include "intake/intake_format.h"
#include "intake/tape_image.h"

namespace bitloom {
namespace {

// Inside a file, a leader this long before a sync byte starts the next one;
// right where a file's content ends, any leader does. The ROMs write 128 and
// more.
constexpr std::size_t kMinLeaderRun = 32;

using Bytes = std::span<const std::uint8_t>;
// The n-th byte after the sync byte, or -1 past the end of the tape.
using ByteAt = std::function<int(std::size_t)>;

enum class Extent { Known, Unknown, Short };
struct Walk {
  Extent extent = Extent::Unknown;
  std::size_t length = 0;  // bytes after the sync byte, when Known
};

Walk Known(std::size_t n) { return {Extent::Known, n}; }
constexpr Walk kShort{Extent::Short, 0};
constexpr Walk kUnknown{Extent::Unknown, 0};

// D3h D3h D3h, the name, lines (pointer, number, text, 00h), 0000h.
Walk WalkLevel2Basic(const ByteAt& at) {
  std::size_t i = 4;
  for (;;) {
    const int lo = at(i), hi = at(i + 1);
    if (lo < 0 || hi < 0) return kShort;
    if (lo == 0 && hi == 0) return Known(i + 2);
    i += 4;
    for (;; ++i) {
      const int c = at(i);
      if (c < 0) return kShort;
      if (c == 0) break;
    }
    ++i;
  }
}

Walk WalkSystem(const ByteAt& at) {
  std::size_t i = 1 + kSystemNameLength;
  for (;;) {
    const int marker = at(i);
    if (marker < 0) return kShort;
    if (marker == kTransferMarker) return at(i + 2) < 0 ? kShort : Known(i + 3);
    if (marker != kBlockMarker) return kUnknown;
    const int count = at(i + 1);
    if (count < 0) return kShort;
    i += 2 + 2 + (count == 0 ? kSystemMaxBlock : static_cast<std::size_t>(count)) + 1;
    if (at(i - 1) < 0) return kShort;
  }
}

// Start and end address high byte first, end - start bytes, a checksum. A
// memory dump starts and ends at 4200h and holds all 64K round from there.
constexpr std::size_t kLevel1DumpBytes = kMemorySize;

std::optional<std::size_t> Level1Length(const ByteAt& at) {
  const int a = at(0), b = at(1), c = at(2), d = at(3);
  if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
  const unsigned start = static_cast<unsigned>(a << 8 | b), end = static_cast<unsigned>(c << 8 | d);
  if (start == kLevel1BasicStart && end == start) return kLevel1DumpBytes;
  if ((start == kLevel1BasicStart || start == kLevel1CodeStart) && end > start) return end - start;
  return std::nullopt;
}

bool IsLevel1Header(const ByteAt& at) { return Level1Length(at).has_value(); }

Walk WalkLevel1(const ByteAt& at) {
  const std::optional<std::size_t> length = Level1Length(at);
  if (!length) return kUnknown;
  return at(4 + *length) < 0 ? kShort : Known(4 + *length + 1);
}

Walk WalkLevel2(const ByteAt& at) {
  if (at(0) == kBasicHeader && at(1) == kBasicHeader && at(2) == kBasicHeader) return WalkLevel2Basic(at);
  if (at(0) == kSystemHeader) return WalkSystem(at);
  return kUnknown;
}

struct Leader {
  std::size_t sync = 0;  // index of the sync byte
  bool high = false;
};

// A leader of at least minRun bytes at `at` and its sync byte.
std::optional<Leader> LeaderAt(Bytes d, std::size_t at, std::size_t minRun) {
  if (at >= d.size()) return std::nullopt;
  const std::uint8_t lead = d[at];
  if (lead != kPulseLeaderByte && lead != kHiLeaderByte) return std::nullopt;
  std::size_t end = at;
  while (end < d.size() && d[end] == lead) ++end;
  const std::uint8_t sync = lead == kPulseLeaderByte ? kPulseSync : kHiSync;
  if (end - at < minRun || end >= d.size() || d[end] != sync) return std::nullopt;
  return Leader{end, lead == kHiLeaderByte};
}

// The first leader at or after `from`: a long one, or any at `from` itself
// when the file's content ended there.
std::size_t NextFileStart(Bytes d, std::size_t from, bool contentEnded) {
  if (contentEnded && LeaderAt(d, from, 1)) return from;
  for (std::size_t at = from; at < d.size();) {
    if (LeaderAt(d, at, kMinLeaderRun)) return at;
    const std::uint8_t lead = d[at];
    std::size_t next = at + 1;
    if (lead == kPulseLeaderByte || lead == kHiLeaderByte) {
      while (next < d.size() && d[next] == lead) ++next;
    }
    at = next;
  }
  return d.size();
}

const char* ContentName(TapeSpeed speed, const ByteAt& at) {
  if (speed == TapeSpeed::L1) {
    if (Level1Length(at) == kLevel1DumpBytes) return "a Level I memory dump";
    return at(0) == (kLevel1BasicStart >> 8) && at(1) == 0 ? "a Level I BASIC program"
                                                           : "Level I machine code";
  }
  return at(0) == kSystemHeader ? "a SYSTEM tape" : "a BASIC program";
}

}  // namespace

Intake ReadCas(Bytes d, const IntakeOptions& options) {
  Intake out;
  out.kind = InputKind::Cas;
  std::size_t at = 0;
  while (at < d.size()) {
    const std::size_t number = out.tapes.size() + 1;
    std::optional<Leader> leader = LeaderAt(d, at, at == 0 ? 0 : 1);
    if (!leader && at == 0 && d[0] == kPulseSync) leader = Leader{0, false};
    if (!leader) {
      out.tapes.clear();
      out.failure = "The .cas tape is cut short: tape file " + std::to_string(number) +
                    " has a leader but no sync byte";
      return out;
    }
    TapeImage image;
    Walk walk;
    std::size_t dataStart = leader->sync + 1;
    // A file's content is read up to the next leader at most: one that runs
    // into it is damaged, not the tape cut short, and ends there.
    const std::size_t next = NextFileStart(d, dataStart, false);
    std::size_t bound = d.size();
    if (next < d.size()) {
      std::size_t sync = next;
      while (d[sync] == d[next]) ++sync;
      bound = sync - kMinLeaderRun;
    }
    ByteAt byteAt;
    if (leader->high) {
      image.speed = TapeSpeed::HI;
      // Each data byte follows a framing bit: nine bits of the stream a byte.
      byteAt = [d, dataStart, bound](std::size_t n) {
        const std::size_t first = 9 * n + 1;
        if (dataStart + (first + 8 + 7) / 8 > bound) return -1;
        unsigned v = 0;
        for (std::size_t b = first; b < first + 8; ++b)
          v = (v << 1) | ((d[dataStart + b / 8] >> (7 - b % 8)) & 1u);
        return static_cast<int>(v);
      };
      walk = WalkLevel2(byteAt);
      if (walk.extent == Extent::Known) walk.length = (9 * walk.length + 7) / 8;
    } else {
      byteAt = [d, dataStart, bound](std::size_t n) { return dataStart + n < bound ? d[dataStart + n] : -1; };
      const bool level1 = options.speed ? *options.speed == TapeSpeed::L1 : IsLevel1Header(byteAt);
      image.speed = level1 ? TapeSpeed::L1 : TapeSpeed::L2;
      walk = level1 ? WalkLevel1(byteAt) : WalkLevel2(byteAt);
    }
    if (walk.extent == Extent::Short && bound < d.size()) walk = kUnknown;
    if (walk.extent == Extent::Short) {
      out.tapes.clear();
      out.failure = "The .cas tape is cut short: it ends inside tape file " + std::to_string(number) + ", " +
                    ContentName(image.speed, byteAt) + " at " + SpeedLabel(image.speed);
      return out;
    }
    const std::size_t end =
        walk.extent == Extent::Known ? NextFileStart(d, dataStart + walk.length, true) : next;
    image.raw.assign(d.begin() + static_cast<std::ptrdiff_t>(at),
                     d.begin() + static_cast<std::ptrdiff_t>(end));
    out.tapes.push_back(std::move(image));
    at = end;
  }
  if (out.tapes.empty()) out.failure = "The .cas tape holds no tape file";
  return out;
}

}  // namespace bitloom
