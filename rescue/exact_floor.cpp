#include "rescue/exact_floor.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "content/file_content.h"
#include "decode/framing.h"
#include "decode/tape_format.h"
#include "rescue/structure.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

std::span<const std::uint8_t> AfterSync(const TapeFile& f) {
  const std::span<const std::uint8_t> raw(f.raw.data(), f.raw.size());
  if (f.speed == HI) {
    if (raw.size() >= kHiStreamStart && raw[kHiStreamStart - 1] == kHiSync)
      return raw.subspan(kHiStreamStart);
    return raw;
  }
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == kPulseLeaderByte) ++i;
  if (i < raw.size() && raw[i] == kPulseSync) return raw.subspan(i + 1);
  return raw;
}

bool Overlap(const TapeFile& a, const TapeFile& b) {
  return a.dataPos < std::max(b.endPos, b.dataPos + 1) && b.dataPos < std::max(a.endPos, a.dataPos + 1);
}

// A rescued reading whose own checks hold over every byte it is unsure of.
bool Sure(const TapeFile& f) { return f.ok != 0 && (f.uncertain.empty() || f.repairProven); }

std::span<const std::uint8_t> PayloadOf(const TapeFile& f) {
  return f.speed == HI ? std::span<const std::uint8_t>(f.framed.data(), f.framed.size()) : AfterSync(f);
}

// The exact reading's own checks hold over all of it, up to where its
// structure ends: a rescued reading unlike it can only be worse.
bool ChecksHold(const TapeFile& f) {
  const std::span<const std::uint8_t> payload = PayloadOf(f);
  if (KindOf(f.speed, payload) == PayloadKind::Other || !StructuralLength(f.speed, payload)) return false;
  for (const CheckedSpan& span : Checks(f.speed, payload)) {
    if (!span.holds) return false;
  }
  return true;
}

// The verdict a load shows: the framing's, and the analysis of the file,
// which turns a file whose checks fail Bad.
bool VerdictOk(TapeFile& f) {
  if (!f.ok) return false;
  ApplyVerdict(f);
  return f.ok != 0;
}

bool StartsWith(std::span<const std::uint8_t> whole, std::span<const std::uint8_t> part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool Holds(std::span<const std::uint8_t> whole, std::span<const std::uint8_t> part) {
  return !part.empty() && std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// The same bytes up to where the exact reading's structure ends: what a
// recording holds after a file's end (a deck's ringing read as a few more
// bits) is no part of it.
bool SameFile(const TapeFile& r, const TapeFile& e) {
  if (r.speed != e.speed) return false;
  const auto want = PayloadOf(e), got = PayloadOf(r);
  const auto length = StructuralLength(e.speed, want);
  return length && *length <= got.size() && std::equal(want.begin(), want.begin() + *length, got.begin());
}

// Moves a record's contents (not its link) into a fresh record.
void MoveInto(TapeFile& from, TapeFile& to) {
  std::unique_ptr<TapeFile> rest = std::move(from.next);
  to = std::move(from);
  from.next = std::move(rest);
}

}  // namespace

bool SameAfterSync(const TapeFile& a, const TapeFile& b) {
  if (a.speed != b.speed) return false;
  const auto x = AfterSync(a), y = AfterSync(b);
  return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size()) == 0);
}

void KeepExactReadings(TapeFileList& rescued, const std::vector<std::vector<std::uint32_t>>& copiesOf,
                       TapeFileList& exact, TapeFileList& out) {
  std::vector<TapeFile*> r, e;
  for (TapeFile* f = rescued.head(); f; f = f->next.get()) r.push_back(f);
  for (TapeFile* f = exact.head(); f; f = f->next.get()) e.push_back(f);
  const auto merged = [&](std::size_t k) { return k < copiesOf.size() && !copiesOf[k].empty(); };

  // An exact reading is kept where no rescued reading of its stretch holds
  // the same bytes; rescued readings of that stretch go unless proven.
  std::vector<bool> keep(e.size(), false), drop(r.size(), false);
  std::vector<std::size_t> replacedBy(r.size(), e.size());
  for (std::size_t j = 0; j < e.size(); ++j) {
    // Also a reading its own checks prove though its analysis finds fault
    // with what it holds: its bytes are those on the tape.
    const bool okVerdict = VerdictOk(*e[j]);
    const bool proven = ChecksHold(*e[j]);
    if (!okVerdict && !proven) continue;
    bool matched = false;
    std::vector<std::size_t> over;
    for (std::size_t k = 0; k < r.size() && !matched; ++k) {
      if (merged(k) || !Overlap(*r[k], *e[j])) continue;
      // The same file with no more after its end: the rescued reading.
      matched = SameAfterSync(*r[k], *e[j]) ||
                (SameFile(*r[k], *e[j]) && PayloadOf(*r[k]).size() <= PayloadOf(*e[j]).size());
      over.push_back(k);
      if (matched && !Sure(*r[k])) {
        // The same bytes, read by the rules and judged OK: the doubts rescue
        // had are settled, and the file keeps its verdict.
        r[k]->uncertain.clear();
        r[k]->repairProven = false;
        FrameAndClassify(*r[k]);
      }
    }
    // Files recorded back to back that the exact decoder reads as one: the
    // rescued parts, the first of them its start (and the whole file where
    // the file's structure ends in it), the later ones proven and, at Level
    // I/II of the same speed, inside it.
    if (!matched && over.size() >= 2 && r[over[0]]->speed == e[j]->speed) {
      const auto whole = AfterSync(*e[j]);
      const auto first = AfterSync(*r[over[0]]);
      const auto length = StructuralLength(e[j]->speed, PayloadOf(*e[j]));
      matched = StartsWith(whole, first);
      for (std::size_t m = 1; m < over.size() && matched; ++m) {
        const TapeFile& part = *r[over[m]];
        const bool inside = part.speed == e[j]->speed && (part.speed == HI || Holds(whole, AfterSync(part)));
        const bool past = length && *length <= PayloadOf(*r[over[0]]).size() && Sure(*r[over[0]]);
        matched = Sure(part) && (inside || past);
      }
    }
    if (matched) continue;
    keep[j] = true;
    // Rescued readings of the stretch stay beside it where they may be the
    // better ones: the exact reading's checks fail, or their own hold.
    if (!okVerdict || !proven) continue;
    for (std::size_t k = 0; k < r.size(); ++k) {
      if (merged(k) || !Overlap(*r[k], *e[j]) || Sure(*r[k])) continue;
      drop[k] = true;
      if (replacedBy[k] == e.size()) replacedBy[k] = j;
    }
  }

  // In recording order: an exact reading goes before the first rescued one
  // that starts after it.
  std::vector<std::uint32_t> numberOfRescued(r.size(), 0), numberOfExact(e.size(), 0);
  std::vector<TapeFile*> listed;
  std::uint32_t count = 0;
  bool full = false;
  const auto emit = [&](TapeFile& from) {
    if (full) return std::uint32_t{0};
    TapeFile* to = out.AppendNew();
    if (!to) {
      full = true;
      return std::uint32_t{0};
    }
    MoveInto(from, *to);
    listed.push_back(to);
    return ++count;
  };
  std::size_t nextExact = 0;
  const auto emitExactBefore = [&](std::uint32_t pos) {
    for (; nextExact < e.size() && e[nextExact]->dataPos <= pos; ++nextExact) {
      if (keep[nextExact]) numberOfExact[nextExact] = emit(*e[nextExact]);
    }
  };
  std::vector<std::size_t> mergedAt;  // the listed index of each merged record, by rescued index
  std::vector<std::size_t> mergedRescued;
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (!merged(k)) emitExactBefore(r[k]->dataPos);
    if (drop[k]) continue;
    numberOfRescued[k] = emit(*r[k]);
    if (merged(k) && numberOfRescued[k]) {
      mergedAt.push_back(numberOfRescued[k] - 1);
      mergedRescued.push_back(k);
    }
  }
  emitExactBefore(UINT32_MAX);
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (drop[k] && replacedBy[k] < e.size()) numberOfRescued[k] = numberOfExact[replacedBy[k]];
  }

  for (std::size_t i = 0; i < listed.size(); ++i) {
    listed[i]->SetName(std::string("file ") + std::to_string(i + 1));
  }
  for (std::size_t m = 0; m < mergedAt.size(); ++m) {
    std::vector<std::uint32_t> copies;
    for (std::uint32_t old : copiesOf[mergedRescued[m]]) {
      const std::uint32_t now = old >= 1 && old <= r.size() ? numberOfRescued[old - 1] : 0;
      if (now && std::find(copies.begin(), copies.end(), now) == copies.end()) copies.push_back(now);
    }
    std::string name = std::string("file ") + std::to_string(mergedAt[m] + 1) + " (merged";
    for (std::size_t c = 0; c < copies.size(); ++c) {
      name.push_back(c ? '+' : ' ');
      name.append(std::to_string(copies[c]));
    }
    name.push_back(')');
    listed[mergedAt[m]]->SetName(name);
  }
  rescued.Clear();
  exact.Clear();
}

}  // namespace bitloom
