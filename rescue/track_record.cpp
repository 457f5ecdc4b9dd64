#include "rescue/track_record.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "decode/framing.h"
#include "decode/speed_table.h"
#include "decode/tape_format.h"
#include "rescue/structure.h"

namespace bitloom {

namespace {

constexpr std::size_t kGroup = Describe(TapeSpeed::HI).bitsPerByte;  // a framing bit and eight data bits
// A second leader inside a track: this many leader bits before its sync byte.
constexpr std::size_t kPulseLeaderRun = 64 * 8;
constexpr std::size_t kHiLeaderRun = 64;

// The bits come in groups of a framing bit and a byte.
bool IsFramed(const SoftTrack& t) { return Describe(t.speed).framed; }

// Payload bytes of bits [0, count) of the track.
std::vector<std::uint8_t> PayloadBytes(const SoftTrack& t, std::size_t count,
                                       std::vector<std::uint8_t>* doubt = nullptr) {
  std::vector<std::uint8_t> out;
  const std::size_t group = Describe(t.speed).bitsPerByte;
  const std::size_t skip = IsFramed(t) ? 1 : 0;
  for (std::size_t g = 0; g * group + skip < count; ++g) {
    const std::size_t first = g * group + skip;
    // HI: a last group of a lone framing bit gives nothing; of 2 bits or more a byte.
    unsigned v = 0, d = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      v <<= 1;
      if (first + k < count) {
        v |= t.bits[first + k].value;
        d = std::max<unsigned>(d, t.bits[first + k].doubt);
      }
    }
    out.push_back(static_cast<std::uint8_t>(v));
    if (doubt) doubt->push_back(static_cast<std::uint8_t>(d));
  }
  return out;
}

// The same for a high-speed track given by its bits' values alone.
std::vector<std::uint8_t> HiPayloadOfValues(const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> out;
  const std::size_t count = values.size();
  out.reserve(count / kGroup + 1);
  for (std::size_t first = 1; first < count; first += kGroup) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 8; ++k) v = v << 1 | (first + k < count ? values[first + k] : 0u);
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// The bit range [first, end) of payload byte k.
std::pair<std::size_t, std::size_t> BitsOfByte(const SoftTrack& t, std::size_t k) {
  if (IsFramed(t)) {
    const std::size_t first = k * kGroup + 1;
    return {first, std::min(t.bits.size(), first + 8)};
  }
  return {k * 8, std::min(t.bits.size(), k * 8 + 8)};
}

SoftTrack Part(const SoftTrack& t, std::size_t first, std::size_t end) {
  SoftTrack p;
  p.speed = t.speed;
  p.polarity = t.polarity;
  p.hiLevel = t.hiLevel;
  p.cell = t.cell;
  p.rate = t.rate;
  p.bits.assign(t.bits.begin() + static_cast<std::ptrdiff_t>(first),
                t.bits.begin() + static_cast<std::ptrdiff_t>(end));
  return p;
}

// The next sync byte preceded by a full leader run: the index of its first
// bit and of the run's first bit.
std::optional<std::pair<std::size_t, std::size_t>> FindSecondLeader(const SoftTrack& t, std::size_t from) {
  const auto& b = t.bits;
  if (IsFramed(t)) {
    std::size_t run = 0;  // alternating bits so far
    for (std::size_t i = from; i + 8 <= b.size(); ++i) {
      if (run >= kHiLeaderRun) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 8; ++k) v = v << 1 | b[i + k].value;
        if (v == kHiSync && b[i - 1].value == 1) return std::make_pair(i, i - run);
      }
      run = i > from && b[i].value != b[i - 1].value ? run + 1 : 1;
    }
    return std::nullopt;
  }
  std::size_t zeros = 0;
  for (std::size_t i = from; i + 8 <= b.size(); ++i) {
    if (zeros >= kPulseLeaderRun && b[i].value == 1) {
      unsigned v = 0;
      for (std::size_t k = 0; k < 8; ++k) v = v << 1 | b[i + k].value;
      if (v == kPulseSync) return std::make_pair(i, i - zeros);
    }
    zeros = b[i].value == 0 ? zeros + 1 : 0;
  }
  return std::nullopt;
}

}  // namespace

std::vector<SoftTrack> SplitBackToBack(SoftTrack track) {
  std::vector<SoftTrack> out;
  while (true) {
    const auto second = FindSecondLeader(track, 0);
    if (!second) break;
    const auto [sync, run] = *second;
    const std::size_t group = Describe(track.speed).bitsPerByte;
    // The first file ends at the whole byte its last bits belong to, or where
    // its structure says, if that lies before the sync byte.
    std::size_t cut = (run + group - 1) / group * group;
    const std::vector<std::uint8_t> head = PayloadBytes(track, sync);
    if (auto length = StructuralLength(track.speed, head)) {
      const std::size_t bits = *length * group;
      if (bits <= sync) cut = bits;
    }
    cut = std::min(cut, sync);
    if (cut == 0 || sync + 8 >= track.bits.size()) break;
    SoftTrack first = Part(track, 0, cut);
    first.headerPos = track.headerPos;
    first.leaderBits = track.leaderBits;
    first.dataPos = track.dataPos;
    first.endPos = track.bits[cut].pos;
    SoftTrack rest = Part(track, sync + 8, track.bits.size());
    rest.headerPos = track.bits[cut].pos;
    rest.leaderBits = static_cast<std::uint32_t>(sync - cut);
    rest.dataPos = rest.bits.front().pos;
    rest.syncEnd = track.bits[sync + 7].pos;
    rest.syncStart = sync ? track.bits[sync - 1].pos : track.headerPos;
    rest.leaderByte = sync >= 9 ? rest.syncStart - track.bits[sync - 9].pos : 0;
    rest.endPos = track.endPos;
    out.push_back(std::move(first));
    track = std::move(rest);
  }
  out.push_back(std::move(track));
  return out;
}

std::optional<std::uint32_t> CutAtProvenEnd(SoftTrack& track) {
  constexpr std::size_t kTrailingBytes = 8;
  const std::size_t group = Describe(track.speed).bitsPerByte;
  const std::vector<std::uint8_t> payload = PayloadBytes(track, track.bits.size());
  const auto length = StructuralLength(track.speed, payload);
  if (!length || *length + kTrailingBytes >= payload.size()) return std::nullopt;
  // Guessed bytes (a dropout reads as zeros, like an end marker) prove nothing.
  for (std::size_t i = 0; i < std::min(track.bits.size(), *length * group); ++i) {
    if (track.bits[i].doubt == 2) return std::nullopt;
  }
  const std::vector<std::uint8_t> head(payload.begin(),
                                       payload.begin() + static_cast<std::ptrdiff_t>(*length));
  for (const CheckedSpan& span : Checks(track.speed, head)) {
    if (!span.holds) return std::nullopt;
  }
  const std::size_t cut = *length * group;
  const std::uint32_t rest = track.bits[cut].pos;
  track.bits.resize(cut);
  track.endPos = rest;
  return rest;
}

void RealignAfterDropouts(SoftTrack& t) {
  if (!IsFramed(t)) return;
  constexpr int kMaxShift = 12;
  constexpr std::size_t kGroupsAfter = 12;
  auto& b = t.bits;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i].doubt != 2) continue;
    std::size_t end = i;
    while (end < b.size() && b[end].doubt == 2) ++end;
    if (end == b.size()) break;
    // The count of lost bits that puts the framing bits after the gap on
    // zeros, the smallest change first among equals.
    int best = 0, bestZeros = -1;
    for (int d = 0; d <= 2 * kMaxShift; ++d) {
      const int shift = d % 2 ? (d + 1) / 2 : -(d / 2);
      const std::int64_t lost = static_cast<std::int64_t>(end - i) + shift;
      if (lost < 1) continue;
      int zeros = 0;
      const std::int64_t first = static_cast<std::int64_t>(i) + lost;  // new index of b[end]
      for (std::int64_t j = 0; j < static_cast<std::int64_t>(kGroupsAfter * kGroup); ++j) {
        const std::size_t src = end + static_cast<std::size_t>(j);
        if (src >= b.size()) break;
        if ((first + j) % static_cast<std::int64_t>(kGroup) == 0 && b[src].value == 0) ++zeros;
      }
      if (zeros > bestZeros) {
        bestZeros = zeros;
        best = shift;
      }
    }
    // The framing fixes the count only to a whole byte: among counts a byte
    // apart, the one whose structure and checks hold best.
    auto apply = [&](SoftTrack& u, int shift) {
      auto& v = u.bits;
      if (shift > 0) {
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(end), static_cast<std::size_t>(shift), v[end - 1]);
      } else if (shift < 0) {
        const auto remove = std::min<std::size_t>(static_cast<std::size_t>(-shift), end - i - 1);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(end - remove),
                v.begin() + static_cast<std::ptrdiff_t>(end));
      }
    };
    // How much of the file its checks vouch for with a count: the bytes of
    // holding checks, and all of it when the structure reaches its end. The
    // counts are tried on the bits' values alone, not on copies of the track.
    std::vector<std::uint8_t> values(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) values[k] = b[k].value;
    std::vector<std::uint8_t> tried;
    auto covered = [&](int shift) {
      const std::size_t keep =
          shift < 0 ? end - std::min<std::size_t>(static_cast<std::size_t>(-shift), end - i - 1) : end;
      tried.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(keep));
      if (shift > 0) tried.insert(tried.end(), static_cast<std::size_t>(shift), values[end - 1]);
      tried.insert(tried.end(), values.begin() + static_cast<std::ptrdiff_t>(end), values.end());
      const std::vector<std::uint8_t> p = HiPayloadOfValues(tried);
      std::size_t bytes = StructuralLength(t.speed, p) ? p.size() : 0;
      for (const CheckedSpan& span : Checks(t.speed, p)) bytes += span.holds ? span.end - span.first : 0;
      return bytes;
    };
    constexpr std::size_t kMargin = 16;  // bytes another count must win by
    int chosen = best;
    std::size_t chosenCover = 0;
    for (int m : {0, -1, 1, -2, 2}) {
      const int shift = best + m * static_cast<int>(kGroup);
      if (static_cast<std::int64_t>(end - i) + shift < 1) continue;
      const std::size_t cover = covered(shift);
      if (m == 0 || cover >= chosenCover + kMargin) {
        chosenCover = cover;
        chosen = shift;
      }
    }
    apply(t, chosen);
    while (i < b.size() && b[i].doubt == 2) ++i;
  }
}

void ComputePayload(RescuedFile& r) {
  r.doubt.clear();
  r.payload = PayloadBytes(r.track, r.track.bits.size(), &r.doubt);
  r.proven.assign(r.payload.size(), 0);
}

// High speed: the level a machine holds before the first start bit (as it
// readies the first byte) can sag on a deck and read as bits of its own.
// Leading bits are dropped where that puts the framing bits on zeros,
// which every sound file's are.
void DropLeadingBits(SoftTrack& t) {
  constexpr std::size_t kGroups = 64;
  constexpr std::size_t kMostDropped = 2;
  const auto zeros = [&t](std::size_t shift) {
    std::size_t n = 0;
    for (std::size_t g = 0; g < kGroups && shift + g * kGroup < t.bits.size(); ++g) {
      n += t.bits[shift + g * kGroup].value == 0 ? 1 : 0;
    }
    return n;
  };
  const std::size_t groups = std::min(kGroups, t.bits.size() / kGroup);
  if (groups < 8 || zeros(0) * 10 >= groups * 9) return;
  for (std::size_t shift = 1; shift <= kMostDropped; ++shift) {
    if (zeros(shift) * 10 >= groups * 9) {
      t.bits.erase(t.bits.begin(), t.bits.begin() + static_cast<std::ptrdiff_t>(shift));
      return;
    }
  }
}

// After the file's last bit the reading may run on into what the deck plays
// after it (hum, a level settling, noise), bytes it doubts. Where the
// structure ends before them and its checks hold, they are no part of the
// file. A high-speed file's one byte of zero fill stays as the exact decoder
// keeps it.
void DropRunOn(SoftTrack& t) {
  const std::size_t group = Describe(t.speed).bitsPerByte;
  std::vector<std::uint8_t> doubt;
  const std::vector<std::uint8_t> payload = PayloadBytes(t, t.bits.size(), &doubt);
  const auto length = StructuralLength(t.speed, payload);
  if (!length || *length >= payload.size()) return;
  if (IsFramed(t) && payload.size() == *length + 1 && payload.back() == 0) return;
  for (std::size_t k = *length; k < payload.size(); ++k) {
    if (doubt[k] == 0) return;
  }
  const std::size_t cut = *length * group;
  // Guessed bytes (a dropout reads as zeros, like an end marker) prove nothing.
  for (std::size_t i = 0; i < std::min(t.bits.size(), cut); ++i) {
    if (t.bits[i].doubt == 2) return;
  }
  const std::vector<std::uint8_t> head(payload.begin(),
                                       payload.begin() + static_cast<std::ptrdiff_t>(*length));
  for (const CheckedSpan& span : Checks(t.speed, head)) {
    if (!span.holds) return;
  }
  if (cut == 0 || cut >= t.bits.size()) return;
  t.endPos = t.bits[cut].pos;
  t.bits.resize(cut);
}

void RepairAndCheck(RescuedFile& r) {
  SoftTrack& t = r.track;
  if (IsFramed(t)) {
    DropLeadingBits(t);
    RealignAfterDropouts(t);
    // A framing bit is 0 on every sound tape.
    for (std::size_t i = 0; i < t.bits.size(); i += kGroup) {
      if (t.bits[i].doubt) t.bits[i].value = 0;
    }
  }
  DropRunOn(t);
  ComputePayload(r);
  for (const CheckedSpan& span : Checks(t.speed, r.payload)) {
    if (span.holds) continue;
    // Only whole checksums can be repaired: a broken BASIC chain cannot
    // tell which byte is wrong.
    const PayloadKind kind = KindOf(t.speed, r.payload);
    if (kind != PayloadKind::System && kind != PayloadKind::Level1) continue;
    std::vector<std::size_t> doubtful;
    bool lost = false;
    for (std::size_t k = span.first; k < span.end && k < r.payload.size(); ++k) {
      const auto [first, end] = BitsOfByte(t, k);
      for (std::size_t i = first; i < end; ++i) {
        if (t.bits[i].doubt == 1) doubtful.push_back(i);
        if (t.bits[i].doubt == 2) lost = true;
      }
    }
    if (lost || doubtful.empty() || doubtful.size() > 8) continue;
    auto holdsWith = [&](std::size_t a, std::size_t b) {
      t.bits[a].value ^= 1;
      if (b != a) t.bits[b].value ^= 1;
      const std::vector<std::uint8_t> p = PayloadBytes(t, t.bits.size());
      bool ok = false;
      for (const CheckedSpan& s : Checks(t.speed, p)) {
        if (s.first == span.first && s.end == span.end) ok = s.holds;
      }
      t.bits[a].value ^= 1;
      if (b != a) t.bits[b].value ^= 1;
      return ok;
    };
    // Exactly one single flip, or else exactly one pair, makes it hold.
    std::vector<std::pair<std::size_t, std::size_t>> fixes;
    for (std::size_t a : doubtful) {
      if (holdsWith(a, a)) fixes.push_back({a, a});
    }
    if (fixes.empty() && doubtful.size() <= 5) {
      for (std::size_t x = 0; x < doubtful.size(); ++x) {
        for (std::size_t y = x + 1; y < doubtful.size(); ++y) {
          if (holdsWith(doubtful[x], doubtful[y])) fixes.push_back({doubtful[x], doubtful[y]});
        }
      }
    }
    if (fixes.size() != 1) continue;
    t.bits[fixes[0].first].value ^= 1;
    if (fixes[0].second != fixes[0].first) t.bits[fixes[0].second].value ^= 1;
  }
  ComputePayload(r);
  for (const CheckedSpan& span : Checks(t.speed, r.payload)) {
    if (!span.holds) continue;
    // An 8-bit sum cannot vouch for a whole byte that was only guessed.
    bool guessed = false;
    for (std::size_t k = span.first; k < span.end && k < r.doubt.size(); ++k)
      guessed = guessed || r.doubt[k] == 2;
    if (guessed) continue;
    for (std::size_t k = span.first; k < span.end && k < r.proven.size(); ++k) r.proven[k] = 1;
  }
}

std::vector<SoftBit> BitsForPayload(TapeSpeed speed, const std::vector<std::uint8_t>& payload,
                                    const std::vector<std::uint8_t>& doubt,
                                    const std::vector<std::uint32_t>& positions) {
  std::vector<SoftBit> bits;
  for (std::size_t k = 0; k < payload.size(); ++k) {
    const std::uint32_t pos = k < positions.size() ? positions[k] : 0;
    if (Describe(speed).framed) bits.push_back({0, 0, pos});
    for (int b = 7; b >= 0; --b) {
      bits.push_back({static_cast<std::uint8_t>((payload[k] >> b) & 1u),
                      k < doubt.size() ? doubt[k] : std::uint8_t{0}, pos});
    }
  }
  return bits;
}

std::vector<std::uint8_t> RawOf(const SoftTrack& t) {
  std::vector<std::uint8_t> raw;
  if (IsFramed(t)) {
    raw.assign(kHiLeaderBytes, kHiLeaderByte);
    raw.push_back(kHiSync);
  } else {
    raw.assign((t.leaderBits + 6) / 8, kPulseLeaderByte);
    raw.push_back(kPulseSync);
  }
  unsigned acc = 0;
  int n = 0;
  for (const SoftBit& b : t.bits) {
    acc = acc << 1 | b.value;
    if (++n == 8) {
      raw.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
      n = 0;
    }
  }
  if (n) raw.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
  return raw;
}

std::vector<std::uint32_t> BytePositionsOf(const SoftTrack& t, std::size_t rawSize) {
  std::vector<std::uint32_t> at(rawSize, t.headerPos);
  const std::size_t dataBytes = (t.bits.size() + 7) / 8;
  if (rawSize < dataBytes + 1) return at;
  const std::size_t lead = rawSize - dataBytes;  // the leader and the sync byte
  // A high-speed bit's position is where its cycle ended, so a byte begins
  // where the bit before it ended.
  for (std::size_t j = 0; j < dataBytes; ++j) {
    at[lead + j] = !IsFramed(t) ? t.bits[j * 8].pos
                   : j          ? t.bits[j * 8 - 1].pos
                   : t.syncEnd  ? t.syncEnd
                                : t.bits[0].pos;
  }
  // A byte's length as the bits after the sync byte ran, or as the cells of
  // the leader when there are too few of them.
  std::uint64_t byteLength = IsFramed(t) ? 0 : 8ull * t.cell;
  if (t.bits.size() > 8) {
    const std::size_t last = (t.bits.size() - 1) / 8 * 8;
    byteLength = (t.bits[last].pos - t.bits[0].pos) / (last / 8);
  }
  // The sync byte lies a byte before the first bit after it (at high speed
  // where its first cycle began), the leader's bytes as far apart back from
  // it as a byte (as the leader byte before it) lasted; none before the
  // leader began.
  std::size_t spaced = lead;
  std::uint32_t after = dataBytes ? at[lead] : t.dataPos;
  if (IsFramed(t) && t.syncStart && lead > 0) {
    spaced = lead - 1;
    after = at[spaced] = std::clamp(t.syncStart, t.headerPos, std::max(t.headerPos, after));
    if (t.leaderByte) byteLength = t.leaderByte;
  }
  for (std::size_t k = 0; k < spaced; ++k) {
    const std::uint64_t back = (spaced - k) * byteLength;
    at[k] =
        back >= after - std::min(after, t.headerPos) ? t.headerPos : static_cast<std::uint32_t>(after - back);
  }
  return at;
}

RecordDraft DraftRecord(const RescuedFile& r, std::uint32_t sampleCount) {
  RecordDraft d;
  d.raw = RawOf(r.track);
  d.positions = BytePositionsOf(r.track, d.raw.size());
  const SoftTrack& t = r.track;
  const std::size_t rawSize = d.raw.size();
  TapeFile& file = d.fields;
  file.decoder = DecoderKind::Rescue;
  file.speed = t.speed;
  file.polarity = t.polarity;
  file.hiLevel = t.hiLevel;
  const std::uint32_t last = sampleCount ? sampleCount : 1;
  auto clampPos = [&](std::uint32_t p) {
    return std::clamp(p, r.scanStart + 1, std::max(last, r.scanStart + 1));
  };
  file.scanStart = r.scanStart;
  file.headerPos = std::clamp(t.headerPos, r.scanStart, last);
  file.dataPos = clampPos(t.dataPos);
  file.endPos = clampPos(t.endPos);
  file.partialLastByte = !IsFramed(t) && t.bits.size() % 8 ? 1 : 0;
  if (!IsFramed(t) && sampleCount) {
    // The mean cell over the data, byte boundaries and all; the leader's
    // where there is too little data.
    const double cell = t.bits.size() > 8 ? static_cast<double>(t.bits.back().pos - t.bits.front().pos) /
                                                static_cast<double>(t.bits.size() - 1)
                                          : static_cast<double>(t.cell);
    file.baud = cell > 0 && t.rate ? static_cast<std::uint32_t>(std::lround(t.rate / cell)) : 0;
  }
  file.problemPos = 0;
  // Every byte on the record's own stretch of tape, in order.
  std::uint32_t previous = file.headerPos;
  std::vector<std::uint32_t>& at = d.positions;
  for (std::size_t k = 0; k < at.size(); ++k) {
    at[k] = std::clamp(at[k], previous, std::max(previous, file.endPos));
    previous = at[k];
  }

  const std::size_t lead = rawSize - (t.bits.size() + 7) / 8;
  // Which stream bits a proven byte or a framing bit covers.
  auto bitProven = [&](std::size_t i) {
    if (IsFramed(t)) {
      if (i % kGroup == 0) return true;
      const std::size_t k = i / kGroup;
      return k < r.proven.size() && r.proven[k] != 0;
    }
    const std::size_t k = i / 8;
    return k < r.proven.size() && r.proven[k] != 0;
  };
  bool proven = true;
  file.uncertain.clear();
  for (std::size_t j = 0; j * 8 < t.bits.size(); ++j) {
    bool unsure = false;
    for (std::size_t i = j * 8; i < std::min(t.bits.size(), j * 8 + 8); ++i) {
      if (t.bits[i].doubt == 0) continue;
      unsure = true;
      if (!bitProven(i)) proven = false;
    }
    if (unsure) {
      const std::uint32_t begins = lead + j < at.size() ? at[lead + j] : t.bits[j * 8].pos;
      file.uncertain.push_back({static_cast<std::uint32_t>(lead + j), clampPos(begins)});
    }
  }
  file.repairProven = !file.uncertain.empty() && proven;
  if (IsFramed(t)) {
    // The first stored byte whose framing bit is 1, as the exact decoder notes it.
    for (std::size_t j = 0; (j + 1) * 8 <= t.bits.size(); ++j) {
      const std::size_t slot = j % kGroup;
      if (slot == 8) continue;
      const std::size_t bit = j * 8 + slot;  // the framing bit's place in stored byte j
      if (t.bits[bit].value) {
        file.problemPos = std::clamp(t.bits[j * 8 + 7].pos, file.dataPos, file.endPos);
        break;
      }
    }
  }
  return d;
}

bool AllocateRecord(const RecordDraft& draft, LedgerBytes& raw, LedgerArray<std::uint32_t>& positions) {
  return raw.AssignCopy(draft.raw.data(), draft.raw.size()) &&
         positions.AssignCopy(draft.positions.data(), draft.positions.size());
}

void PlaceRecord(RecordDraft& draft, LedgerBytes raw, LedgerArray<std::uint32_t> positions, TapeFile& file) {
  TapeFile& from = draft.fields;
  file.raw = std::move(raw);
  file.bytePositions = std::move(positions);
  file.decoder = from.decoder;
  file.speed = from.speed;
  file.polarity = from.polarity;
  file.hiLevel = from.hiLevel;
  file.scanStart = from.scanStart;
  file.headerPos = from.headerPos;
  file.dataPos = from.dataPos;
  file.endPos = from.endPos;
  file.partialLastByte = from.partialLastByte;
  file.baud = from.baud;
  file.problemPos = from.problemPos;
  file.uncertain = std::move(from.uncertain);
  file.repairProven = from.repairProven;
}

bool FillRecord(const RescuedFile& r, std::uint32_t sampleCount, TapeFile& file) {
  RecordDraft draft = DraftRecord(r, sampleCount);
  LedgerBytes raw;
  LedgerArray<std::uint32_t> positions;
  if (!AllocateRecord(draft, raw, positions)) return false;
  PlaceRecord(draft, std::move(raw), std::move(positions), file);
  return true;
}

}  // namespace bitloom
