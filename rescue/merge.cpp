#include "rescue/merge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "decode/speed_table.h"
#include "rescue/structure.h"

namespace bitloom {

namespace {

std::size_t Score(const RescuedFile& r) {
  std::size_t s = 0;
  for (std::size_t k = 0; k < r.payload.size(); ++k) s += r.proven[k] ? 2 : r.doubt[k] == 0 ? 1 : 0;
  return s;
}

// A bit of the merged reading: the copies that read it so (at its doubt),
// and the copy (by its place in the group) whose position it has.
struct MergedBit {
  SoftBit bit;
  std::uint32_t votes = 1;
  std::uint32_t copy = 0;
};

// How much a bit left unmatched costs, and a pair matched: a sure bit is
// dear to drop, a guessed one (a dropout reads as many bits as its time
// gives, not as were written) cheap, and sure bits that differ dearer than
// dropping one from each side, so that a dropout that lost or gained bits is
// bridged by a gap and not by a run of mismatches.
constexpr int kGapSure = 4, kGapDoubted = 2, kGapGuessed = 1;
// A sure bit the other side lost where that side read nothing in doubt near:
// bits are lost where the signal was, so a gap lies by the dropout and not
// anywhere in a run of like bytes the copies meet in either way.
constexpr int kGapSureFar = 8;
constexpr std::ptrdiff_t kNearDoubt = 16;  // bits
constexpr int kMismatchSure = 6, kMismatchDoubted = 2, kGuessed = 1;

int GapCost(const SoftBit& b, bool otherNearDoubt) {
  return b.doubt == 2 ? kGapGuessed : b.doubt == 1 ? kGapDoubted : otherNearDoubt ? kGapSure : kGapSureFar;
}

// For each bit, whether a bit within kNearDoubt of it was read in doubt.
template <typename Bits, typename DoubtOf>
std::vector<bool> NearDoubt(const Bits& bits, DoubtOf doubtOf) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(bits.size());
  std::vector<std::uint32_t> before(static_cast<std::size_t>(n + 1), 0);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    before[static_cast<std::size_t>(i + 1)] =
        before[static_cast<std::size_t>(i)] + (doubtOf(bits[static_cast<std::size_t>(i)]) ? 1 : 0);
  }
  std::vector<bool> near(static_cast<std::size_t>(n + 1));
  for (std::ptrdiff_t i = 0; i <= n; ++i) {
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - kNearDoubt), hi = std::min(n, i + kNearDoubt);
    near[static_cast<std::size_t>(i)] =
        before[static_cast<std::size_t>(hi)] > before[static_cast<std::size_t>(lo)];
  }
  return near;
}

int MatchCost(const SoftBit& a, const SoftBit& b) {
  const unsigned d = std::max(a.doubt, b.doubt);
  if (d >= 2) return kGuessed;
  if (a.value == b.value) return 0;
  return d == 0 ? kMismatchSure : kMismatchDoubted;
}

// How far (in bits) a copy's reading may run ahead of or behind the merged
// one: the bits a few dropouts can lose or gain.
constexpr std::ptrdiff_t kBand = 48;

enum Step : std::uint8_t { kBoth, kOnlyMerged, kOnlyCopy };

// The alignment's steps for a 48 KB high-speed file take about 10 MB.
constexpr std::size_t kMostAlignmentBytes = std::size_t{16} << 20;

// The merged reading with one more copy, aligned to it bit by bit (within a
// band around the diagonal, from both starts to where either reading ends),
// so that copies whose readings gained or lost bits in a dropout still meet
// where they read the same.
std::vector<MergedBit> AddCopy(const std::vector<MergedBit>& x, const std::vector<SoftBit>& y,
                               std::uint32_t copy) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size()), m = static_cast<std::ptrdiff_t>(y.size());
  const std::ptrdiff_t width = 2 * kBand + 1;
  // Row i holds the columns j = low(i) .. low(i) + width - 1.
  auto low = [](std::ptrdiff_t i) { return i - kBand; };
  constexpr int kFar = std::numeric_limits<int>::max() / 4;
  std::vector<int> prev(static_cast<std::size_t>(width), kFar), cur(static_cast<std::size_t>(width), kFar);
  // Each cell's step in two bits, four cells a byte; a file too long to
  // align within the bound is left as the merged reading has it.
  const auto cells = static_cast<std::size_t>((n + 1) * width);
  if (cells / 4 > kMostAlignmentBytes) return x;
  std::vector<std::uint8_t> step((cells + 3) / 4, 0);
  int endCost = kFar;
  const std::vector<bool> nearX = NearDoubt(x, [](const MergedBit& b) { return b.bit.doubt != 0; });
  const std::vector<bool> nearY = NearDoubt(y, [](const SoftBit& b) { return b.doubt != 0; });
  std::ptrdiff_t endI = n, endJ = m;
  for (std::ptrdiff_t i = 0; i <= n; ++i) {
    const std::ptrdiff_t lo = low(i), loPrev = i ? low(i - 1) : 0;
    for (std::ptrdiff_t c = 0; c < width; ++c) {
      const std::ptrdiff_t j = lo + c;
      int best = kFar;
      std::uint8_t how = kBoth;
      if (j >= 0 && j <= m) {
        if (i == 0 && j == 0) best = 0;
        if (i > 0 && j > 0 && j - 1 - loPrev >= 0 && j - 1 - loPrev < width) {
          const int v = prev[static_cast<std::size_t>(j - 1 - loPrev)];
          if (v < kFar)
            best = v + MatchCost(x[static_cast<std::size_t>(i - 1)].bit, y[static_cast<std::size_t>(j - 1)]);
        }
        if (i > 0 && j - loPrev >= 0 && j - loPrev < width) {
          const int v = prev[static_cast<std::size_t>(j - loPrev)];
          const int gap = GapCost(x[static_cast<std::size_t>(i - 1)].bit, nearY[static_cast<std::size_t>(j)]);
          if (v < kFar && v + gap < best) {
            best = v + gap;
            how = kOnlyMerged;
          }
        }
        if (j > 0 && c > 0) {
          const int v = cur[static_cast<std::size_t>(c - 1)];
          const int gap = GapCost(y[static_cast<std::size_t>(j - 1)], nearX[static_cast<std::size_t>(i)]);
          if (v < kFar && v + gap < best) {
            best = v + gap;
            how = kOnlyCopy;
          }
        }
      }
      cur[static_cast<std::size_t>(c)] = best;
      const auto cell = static_cast<std::size_t>(i * width + c);
      step[cell / 4] = static_cast<std::uint8_t>(step[cell / 4] | how << (cell % 4 * 2));
      // Either reading may run on past the other's end (into what the deck
      // played after the file): the alignment ends where one of them does.
      if ((i == n || j == m) && best < endCost) {
        endCost = best;
        endI = i;
        endJ = j;
      }
    }
    std::swap(prev, cur);
  }
  if (endCost >= kFar) return x;  // lengths too far apart to meet
  // Each step: the bit of either side (or -1), and where on the other side
  // a bit only one side has lies.
  struct Column {
    std::ptrdiff_t a, b, at;
  };
  std::vector<Column> path;
  for (std::ptrdiff_t k = m - 1; k >= endJ; --k) path.push_back({-1, k, n});
  for (std::ptrdiff_t k = n - 1; k >= endI; --k) path.push_back({k, -1, m});
  std::ptrdiff_t i = endI, j = endJ;
  while (i > 0 || j > 0) {
    const std::ptrdiff_t c = j - low(i);
    const auto cell = static_cast<std::size_t>(i * width + c);
    const unsigned how = i == 0   ? unsigned{kOnlyCopy}
                         : j == 0 ? unsigned{kOnlyMerged}
                                  : step[cell / 4] >> (cell % 4 * 2) & 3u;
    if (how == kBoth) {
      --i, --j;
      path.push_back({i, j, 0});
    } else if (how == kOnlyMerged) {
      path.push_back({--i, -1, j});
    } else {
      path.push_back({-1, --j, i});
    }
  }
  std::reverse(path.begin(), path.end());

  const std::vector<bool> lostX = NearDoubt(x, [](const MergedBit& b) { return b.bit.doubt == 2; });
  const std::vector<bool> lostY = NearDoubt(y, [](const SoftBit& b) { return b.doubt == 2; });
  std::vector<MergedBit> out;
  out.reserve(path.size());
  for (const auto& [a, b, at] : path) {
    if (a < 0 || b < 0) {
      // A bit only one side read: where the other lost it, it is kept; a
      // guess of a dropout's that the other side has no bit for is dropped,
      // and so is a bit read in doubt by the edge of a dropout on its own
      // side where the other lost none (the dropout's count of bits ran
      // over).
      if (a >= 0) {
        const SoftBit& v = x[static_cast<std::size_t>(a)].bit;
        const bool edge = lostX[static_cast<std::size_t>(a)] && !lostY[static_cast<std::size_t>(at)];
        if (v.doubt == 0 || (v.doubt == 1 && !edge)) out.push_back(x[static_cast<std::size_t>(a)]);
      } else {
        const SoftBit& v = y[static_cast<std::size_t>(b)];
        const bool edge = lostY[static_cast<std::size_t>(b)] && !lostX[static_cast<std::size_t>(at)];
        if (v.doubt == 0 || (v.doubt == 1 && !edge)) out.push_back({v, 1, copy});
      }
      continue;
    }
    MergedBit u = x[static_cast<std::size_t>(a)];
    const SoftBit& v = y[static_cast<std::size_t>(b)];
    const std::uint32_t posCopy = std::max(u.copy, copy);
    const std::uint32_t pos = posCopy == copy ? v.pos : u.bit.pos;
    if (v.doubt < u.bit.doubt) {
      u.bit.value = v.value;
      u.bit.doubt = v.doubt;
      u.votes = 1;
    } else if (v.doubt == u.bit.doubt) {
      if (v.value == u.bit.value) {
        ++u.votes;
      } else if (u.votes > 1) {
        --u.votes;  // outvoted once: the majority stands
      } else {
        // Copies as sure of it that disagree leave it in doubt.
        u.bit.doubt = std::max<std::uint8_t>(u.bit.doubt, 1);
      }
    }
    u.bit.pos = pos;
    u.copy = posCopy;
    out.push_back(u);
  }
  return out;
}

// The payload bytes of stream bits, as the record reads them.
std::vector<std::uint8_t> BytesOf(TapeSpeed speed, const std::vector<SoftBit>& bits,
                                  std::vector<std::uint8_t>* doubt = nullptr) {
  const std::size_t group = Describe(speed).bitsPerByte;
  const std::size_t skip = group - 8;
  std::vector<std::uint8_t> out;
  for (std::size_t first = skip; first < bits.size(); first += group) {
    unsigned v = 0, d = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      v <<= 1;
      if (first + k < bits.size()) {
        v |= bits[first + k].value;
        d = std::max<unsigned>(d, bits[first + k].doubt);
      }
    }
    out.push_back(static_cast<std::uint8_t>(v));
    if (doubt) doubt->push_back(static_cast<std::uint8_t>(d));
  }
  return out;
}

// Whole checked spans (SYSTEM blocks) whose check fails in the merged
// reading are taken from a copy where the same block holds with no byte
// guessed, the fewest in doubt: found by its bytes near the same place, as
// the copies' bytes need not line up.
void TakeHoldingBlocks(TapeSpeed speed, const std::vector<const RescuedFile*>& ranked,
                       std::vector<SoftBit>& bits) {
  constexpr std::ptrdiff_t kNear = 8;  // bytes either way
  const std::size_t group = Describe(speed).bitsPerByte;
  const std::size_t skip = group - 8;
  std::vector<std::uint8_t> doubt;
  std::vector<std::uint8_t> merged = BytesOf(speed, bits, &doubt);
  for (const CheckedSpan& span : Checks(speed, merged)) {
    if (span.end - span.first < 2 || span.end > merged.size()) continue;
    bool sure = span.holds;
    for (std::size_t k = span.first; k < span.end; ++k) sure = sure && doubt[k] == 0;
    if (sure) continue;
    const RescuedFile* from = nullptr;
    std::size_t fromFirst = 0, fewest = 0;
    for (const RescuedFile* c : ranked) {
      for (const CheckedSpan& s : Checks(speed, c->payload)) {
        if (!s.holds || s.end - s.first != span.end - span.first) continue;
        const std::ptrdiff_t shift =
            static_cast<std::ptrdiff_t>(s.first) - static_cast<std::ptrdiff_t>(span.first);
        if (shift < -kNear || shift > kNear) continue;
        // The block's head (marker, count, address) must be the merged one's.
        if (!std::equal(c->payload.begin() + static_cast<std::ptrdiff_t>(s.first),
                        c->payload.begin() + static_cast<std::ptrdiff_t>(std::min(s.end, s.first + 4)),
                        merged.begin() + static_cast<std::ptrdiff_t>(span.first))) {
          continue;
        }
        std::size_t doubtful = 0;
        bool guessed = false;
        for (std::size_t k = s.first; k < s.end; ++k) {
          doubtful += c->doubt[k] ? 1 : 0;
          guessed = guessed || c->doubt[k] == 2;
        }
        if (guessed || (from && doubtful >= fewest)) continue;
        from = c;
        fromFirst = s.first;
        fewest = doubtful;
      }
    }
    if (!from) continue;
    for (std::size_t k = 0; k < span.end - span.first; ++k) {
      const std::uint8_t v = from->payload[fromFirst + k];
      const std::uint8_t d = from->doubt[fromFirst + k];
      const std::size_t first = (span.first + k) * group;
      if (skip) bits[first] = {0, 0, bits[first].pos};
      for (std::size_t b = 0; b < 8 && first + skip + b < bits.size(); ++b) {
        SoftBit& s = bits[first + skip + b];
        s.value = static_cast<std::uint8_t>((v >> (7 - b)) & 1u);
        s.doubt = d;
      }
    }
  }
}

// A reading runs on past the file's end into what the deck played after it,
// each copy as far as its own. Where the merged file's structure ends and its
// checks hold up to there, it keeps after that end only the bytes every copy
// whose structure ends read after its own end.
void CutRunOn(TapeSpeed speed, const std::vector<const RescuedFile*>& copies, std::vector<SoftBit>& bits) {
  const std::size_t group = Describe(speed).bitsPerByte;
  const std::vector<std::uint8_t> bytes = BytesOf(speed, bits);
  const std::optional<std::size_t> length = StructuralLength(speed, bytes);
  if (!length || *length >= bytes.size()) return;
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*length));
  for (const CheckedSpan& span : Checks(speed, head)) {
    if (!span.holds) return;
  }
  std::optional<std::vector<std::uint8_t>> tail;
  for (const RescuedFile* c : copies) {
    const std::optional<std::size_t> own = StructuralLength(speed, c->payload);
    if (!own) continue;
    const std::vector<std::uint8_t> after(c->payload.begin() + static_cast<std::ptrdiff_t>(*own),
                                          c->payload.end());
    if (!tail) {
      tail = after;
      continue;
    }
    const auto differ = std::mismatch(tail->begin(), tail->end(), after.begin(), after.end());
    tail->erase(differ.first, tail->end());
  }
  const std::size_t bytesKept = *length + (tail ? tail->size() : 0);
  std::size_t keep = bytesKept * group;
  if (group == 9 && tail && !tail->empty() && tail->back() == 0) {
    // The record's bits are stored in whole bytes, the last padded with
    // zeros: a high-speed zero fill byte ends in that padding, so that the
    // padding makes no byte of its own after it.
    keep = std::min(keep, (group * bytesKept + 1) / 8 * 8);
  }
  if (keep < bits.size()) bits.resize(keep);
}

// The bits of a copy as its repairs left them.
std::vector<MergedBit> Seed(const RescuedFile& r, std::uint32_t copy) {
  std::vector<MergedBit> out;
  out.reserve(r.track.bits.size());
  for (const SoftBit& b : r.track.bits) out.push_back({b, 1, copy});
  return out;
}

RescuedFile Merge(const std::vector<const RescuedFile*>& copies) {
  // Copies by how well they read, best first: ties between sure bits go to
  // the better copy. Each is known by its place in the group, the last
  // copy's positions being the merged record's.
  std::vector<std::uint32_t> order(copies.size());
  for (std::size_t c = 0; c < copies.size(); ++c) order[c] = static_cast<std::uint32_t>(c);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return Score(*copies[a]) > Score(*copies[b]); });
  std::vector<const RescuedFile*> ranked;
  for (std::uint32_t c : order) ranked.push_back(copies[c]);
  const RescuedFile* ref = ranked.front();
  const TapeSpeed speed = ref->track.speed;

  std::vector<MergedBit> merged = Seed(*ref, order.front());
  for (std::size_t r = 1; r < order.size(); ++r)
    merged = AddCopy(merged, copies[order[r]]->track.bits, order[r]);

  const RescuedFile* last = copies.back();
  const auto lastCopy = static_cast<std::uint32_t>(copies.size() - 1);
  std::vector<SoftBit> bits;
  bits.reserve(merged.size());
  // The merged record lies where its last copy does, and so do its bits:
  // one the last copy did not read lies where the bit before it does.
  std::uint32_t at = last->track.bits.empty() ? last->track.dataPos : last->track.bits.front().pos;
  for (const MergedBit& b : merged) {
    SoftBit s = b.bit;
    if (b.copy == lastCopy) at = std::max(at, s.pos);
    s.pos = at;
    bits.push_back(s);
  }
  TakeHoldingBlocks(speed, ranked, bits);
  CutRunOn(speed, copies, bits);

  RescuedFile m;
  m.track.speed = speed;
  m.track.polarity = ref->track.polarity;
  m.track.hiLevel = ref->track.hiLevel;
  m.track.cell = ref->track.cell;
  m.track.rate = last->track.rate;
  m.track.leaderBits = ref->track.leaderBits;
  m.track.headerPos = last->track.headerPos;
  m.track.dataPos = last->track.dataPos;
  m.track.endPos = last->track.endPos;
  m.track.syncEnd = last->track.syncEnd;
  m.track.syncStart = last->track.syncStart;
  m.track.leaderByte = last->track.leaderByte;
  m.scanStart = last->scanStart;
  m.track.bits = std::move(bits);
  RepairAndCheck(m);
  RestoreLostBits(m);
  return m;
}

// The payload's length: where its structure ends, if it does (a reading may
// run on past it), else all of it.
std::size_t Length(const RescuedFile& r) {
  const std::optional<std::size_t> length = StructuralLength(r.track.speed, r.payload);
  return length && *length <= r.payload.size() ? *length : r.payload.size();
}

bool Near(std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) <= kCopyLengthSlack; }

// Whether two files are copies of one: the same speed, lengths within the
// slack (the whole readings or up to where their structures end), and the
// same kind and name. A dropout over the header leaves the name or the kind
// in doubt in one copy, or puts its bits out of step by a few: then the
// bits the two read surely of the header the sure one gives must agree, at
// the same place or a few bits off.
// What the grouping of copies asks of each file, found once.
struct CopyFacts {
  std::vector<std::uint8_t> identity;
  std::size_t length = 0;
};

bool AreCopies(const RescuedFile& a, const CopyFacts& fa, const RescuedFile& b, const CopyFacts& fb) {
  if (a.track.speed != b.track.speed) return false;
  if (!Near(a.payload.size(), b.payload.size()) && !Near(fa.length, fb.length)) return false;
  const TapeSpeed speed = a.track.speed;
  const std::vector<std::uint8_t>& ida = fa.identity;
  const std::vector<std::uint8_t>& idb = fb.identity;
  if (!ida.empty() && ida == idb) return true;
  if (ida.empty() && idb.empty()) return false;
  const RescuedFile& known = ida.empty() ? b : a;
  const RescuedFile& other = ida.empty() ? a : b;
  const PayloadKind kind = KindOf(speed, known.payload);
  constexpr std::size_t kBasicIdentity = 4, kSystemIdentity = 7, kLevel1Identity = 4;  // bytes from the first
  const std::size_t bytes = kind == PayloadKind::Basic    ? kBasicIdentity
                            : kind == PayloadKind::System ? kSystemIdentity
                                                          : kLevel1Identity;
  // Headers both read surely that differ are two files' (one of no known
  // kind may be out of step).
  bool doubted = KindOf(speed, other.payload) == PayloadKind::Other;
  for (std::size_t k = 0; k <= bytes && k < other.doubt.size(); ++k) doubted = doubted || other.doubt[k] != 0;
  if (!doubted) return false;
  const std::size_t group = Describe(speed).bitsPerByte;
  const std::vector<SoftBit>& x = known.track.bits;
  const std::vector<SoftBit>& y = other.track.bits;
  const std::ptrdiff_t span = static_cast<std::ptrdiff_t>(std::min(bytes * group, x.size()));
  constexpr std::ptrdiff_t kMostOff = 12;  // bits
  constexpr std::ptrdiff_t kFewestAtPlace = 8, kFewestCompared = 24;
  // How bit i of the sure copy compares with the other's bit i + shift:
  // 0 not compared (out of reach or in doubt), 1 alike, 2 unlike.
  auto compare = [&](std::ptrdiff_t i, std::ptrdiff_t shift) {
    const std::ptrdiff_t j = i + shift;
    if (j < 0 || j >= static_cast<std::ptrdiff_t>(y.size())) return 0;
    const SoftBit& u = x[static_cast<std::size_t>(i)];
    const SoftBit& v = y[static_cast<std::size_t>(j)];
    if (u.doubt || v.doubt) return 0;
    return u.value == v.value ? 1 : 2;
  };
  // The header's bits at their place up to where the other copy lost or
  // gained bits (at the cut), and a few bits off after it.
  for (std::ptrdiff_t shift = -kMostOff; shift <= kMostOff; ++shift) {
    for (std::ptrdiff_t cut = shift ? 0 : span; cut <= span; ++cut) {
      std::ptrdiff_t compared = 0;
      bool differ = false;
      for (std::ptrdiff_t i = 0; i < span && !differ; ++i) {
        if (i >= cut && i < cut - shift) continue;  // bits the other lost
        const int c = compare(i, i < cut ? 0 : shift);
        compared += c ? 1 : 0;
        differ = c == 2;
      }
      // A few bits off, a header could agree by chance: more must be compared.
      if (!differ && compared >= (shift ? kFewestCompared : kFewestAtPlace)) return true;
    }
  }
  return false;
}

}  // namespace

void RestoreLostBits(RescuedFile& r) {
  const TapeSpeed speed = r.track.speed;
  const PayloadKind kind = KindOf(speed, r.payload);
  if ((kind != PayloadKind::System && kind != PayloadKind::Level1) || !StructuralLength(speed, r.payload))
    return;
  const std::size_t group = Describe(speed).bitsPerByte;
  const std::size_t skip = group - 8;
  std::vector<SoftBit>& bits = r.track.bits;
  constexpr std::size_t kMostUnknown = 12;  // bits: 4096 settings to try
  bool changed = false;
  for (const CheckedSpan& span : Checks(speed, r.payload)) {
    if (span.holds || span.end > r.payload.size() || span.end * group > bits.size()) continue;
    // The sum covers a block's address, data and sum byte (which counts
    // against the others); a Level I file's data and sum. The block's marker
    // and count, or the file's addresses, must be sure.
    const std::size_t summed = kind == PayloadKind::System ? span.first + 2 : span.first + 4;
    const std::size_t against = kind == PayloadKind::System ? span.end - 1 : span.end;
    bool usable = summed < span.end;
    for (std::size_t k = span.first; k < summed && usable; ++k) usable = r.doubt[k] == 0;
    // A framing bit read as 1 tells of bits out of step.
    for (std::size_t k = span.first; k < span.end && usable && skip; ++k) usable = bits[k * group].value == 0;
    if (!usable) continue;
    auto bitAt = [&](std::size_t k, std::size_t b) { return k * group + skip + b; };
    auto weight = [&](std::size_t k, std::size_t b) { return (k == against ? -1 : 1) * (1 << (7 - b)); };
    // The sum as read, and the bytes with bits lost.
    int read = 0;
    std::vector<std::size_t> lostBytes;
    for (std::size_t k = summed; k < span.end; ++k) {
      read += (k == against ? -1 : 1) * r.payload[k];
      for (std::size_t b = 0; b < 8; ++b) {
        if (bits[bitAt(k, b)].doubt == 2) {
          lostBytes.push_back(k);
          break;
        }
      }
    }
    // Bits read in doubt alone are the flips' to repair.
    if (lostBytes.empty()) continue;
    // The one setting of the unknown bits that makes the sum hold, if only
    // one does.
    auto solve =
        [&](const std::vector<std::pair<std::size_t, std::size_t>>& unknown) -> std::optional<std::uint32_t> {
      if (unknown.size() > kMostUnknown) return std::nullopt;
      int sum = read;
      for (const auto& [k, b] : unknown) sum -= bits[bitAt(k, b)].value ? weight(k, b) : 0;
      std::optional<std::uint32_t> only;
      for (std::uint32_t set = 0; set < (1u << unknown.size()); ++set) {
        int total = sum;
        for (std::size_t u = 0; u < unknown.size(); ++u) {
          total += set >> u & 1u ? weight(unknown[u].first, unknown[u].second) : 0;
        }
        if (total % 256 != 0) continue;
        if (only) return std::nullopt;
        only = set;
      }
      return only;
    };
    // First every bit in doubt; else, where the bits lost lie in one byte,
    // all of that byte (a dropout's edge can read a wrong bit surely): eight
    // bits the sum always settles.
    std::vector<std::pair<std::size_t, std::size_t>> unknown;
    for (std::size_t k = summed; k < span.end; ++k) {
      for (std::size_t b = 0; b < 8; ++b) {
        if (bits[bitAt(k, b)].doubt) unknown.push_back({k, b});
      }
    }
    std::optional<std::uint32_t> setting = solve(unknown);
    if (!setting && lostBytes.size() == 1) {
      unknown.clear();
      for (std::size_t b = 0; b < 8; ++b) unknown.push_back({lostBytes.front(), b});
      setting = solve(unknown);
    }
    if (!setting) continue;
    const std::vector<SoftBit> before(bits);
    for (std::size_t u = 0; u < unknown.size(); ++u) {
      SoftBit& bit = bits[bitAt(unknown[u].first, unknown[u].second)];
      bit.value = static_cast<std::uint8_t>(*setting >> u & 1u);
      // A byte's sure bits that the sum overrules were not sure.
      bit.doubt = std::max<std::uint8_t>(bit.doubt, 2);
    }
    if (!StructuralLength(speed, BytesOf(speed, bits))) {
      bits = before;
      continue;
    }
    changed = true;
  }
  // The bits keep their doubt: the sum that gave them has no check left
  // over them.
  if (changed) {
    r.doubt.clear();
    r.payload = BytesOf(speed, bits, &r.doubt);
  }
}

std::vector<RescuedFile> MergeCopies(std::vector<RescuedFile> files) {
  const std::size_t n = files.size();
  for (RescuedFile& r : files) RestoreLostBits(r);
  std::vector<CopyFacts> facts(n);
  for (std::size_t i = 0; i < n; ++i)
    facts[i] = {Identity(files[i].track.speed, files[i].payload), Length(files[i])};
  // The copies of each file, and after which of them a merged file goes.
  std::vector<bool> grouped(n, false);
  std::vector<std::vector<std::size_t>> mergesAfter(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (grouped[i]) continue;
    std::vector<std::size_t> group{i};
    for (std::size_t j = i + 1; j < n; ++j) {
      if (grouped[j] || !AreCopies(files[i], facts[i], files[j], facts[j])) continue;
      group.push_back(j);
    }
    if (group.size() < 2) continue;
    for (std::size_t g : group) grouped[g] = true;
    bool alike = true;
    for (std::size_t g : group) {
      if (files[g].payload != files[i].payload) alike = false;
      for (std::uint8_t d : files[g].doubt) alike = alike && d == 0;
    }
    if (!alike) mergesAfter[group.back()] = group;
  }
  // The files are moved to the list as they come: a merge reads its copies
  // where they are listed.
  std::vector<RescuedFile> out;
  out.reserve(n + n / 2);
  std::vector<std::uint32_t> number(n);
  for (std::size_t i = 0; i < n; ++i) {
    number[i] = static_cast<std::uint32_t>(out.size() + 1);
    out.push_back(std::move(files[i]));
    if (mergesAfter[i].empty()) continue;
    std::vector<const RescuedFile*> copies;
    for (std::size_t g : mergesAfter[i]) copies.push_back(&out[number[g] - 1]);
    RescuedFile m = Merge(copies);
    for (std::size_t g : mergesAfter[i]) m.mergedFrom.push_back(number[g]);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace bitloom
