#include "rescue/merge.h"

#include <algorithm>
#include <utility>

#include "decode/speed_table.h"
#include "rescue/structure.h"

namespace bitloom {

namespace {

// The first bit position of each payload byte.
std::vector<std::uint32_t> BytePositions(const RescuedFile& r) {
  std::vector<std::uint32_t> pos;
  const std::size_t group = Describe(r.track.speed).bitsPerByte;
  for (std::size_t k = 0; k < r.payload.size(); ++k) {
    const std::size_t i = std::min(k * group, r.track.bits.empty() ? 0 : r.track.bits.size() - 1);
    pos.push_back(r.track.bits.empty() ? 0 : r.track.bits[i].pos);
  }
  return pos;
}

// The doubt of bit j (0 = most significant) of payload byte k.
unsigned BitDoubt(const RescuedFile& r, std::size_t k, int j) {
  // A framing bit, where there is one, comes before the data bits.
  const std::size_t group = Describe(r.track.speed).bitsPerByte;
  const std::size_t i = k * group + (group - 8) + static_cast<std::size_t>(j);
  return i < r.track.bits.size() ? r.track.bits[i].doubt : 2u;
}

std::size_t Score(const RescuedFile& r) {
  std::size_t s = 0;
  for (std::size_t k = 0; k < r.payload.size(); ++k) s += r.proven[k] ? 2 : r.doubt[k] == 0 ? 1 : 0;
  return s;
}

RescuedFile Merge(const std::vector<const RescuedFile*>& copies) {
  const RescuedFile* ref = copies.front();
  for (const RescuedFile* c : copies) {
    if (Score(*c) > Score(*ref)) ref = c;
  }
  const TapeSpeed speed = ref->track.speed;
  const std::size_t length = ref->payload.size();
  std::vector<std::uint8_t> bytes(length), doubt(length, 2);
  std::vector<bool> done(length, false);

  // Copies by how well they read, best first: ties between sure bits go to
  // the better copy.
  std::vector<const RescuedFile*> ranked = copies;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const RescuedFile* a, const RescuedFile* b) { return Score(*a) > Score(*b); });
  // A copy that has lost its place (a long run of bytes unlike the best
  // copy's) is not trusted from there on: its bits count as guessed.
  constexpr std::size_t kLostRun = 8;
  std::vector<std::size_t> trustedUpTo(copies.size(), length);
  for (std::size_t c = 0; c < copies.size(); ++c) {
    if (copies[c] == ranked.front()) continue;
    std::size_t run = 0;
    for (std::size_t k = 0; k < length && k < copies[c]->payload.size(); ++k) {
      run = copies[c]->payload[k] != ranked.front()->payload[k] ? run + 1 : 0;
      if (run == kLostRun) {
        trustedUpTo[c] = k + 1 - kLostRun;
        break;
      }
    }
  }
  auto trusted = [&](const RescuedFile* r, std::size_t k) {
    for (std::size_t c = 0; c < copies.size(); ++c) {
      if (copies[c] == r) return k < trustedUpTo[c];
    }
    return true;
  };
  // Whole checked spans (SYSTEM blocks) from the copy where they hold with
  // the fewest doubtful bytes and none guessed.
  const std::vector<CheckedSpan> refSpans = Checks(speed, ref->payload);
  for (const CheckedSpan& span : refSpans) {
    if (span.end > length || span.end - span.first < 2) continue;
    const RescuedFile* from = nullptr;
    std::size_t fewest = 0;
    for (const RescuedFile* c : ranked) {
      bool holds = false;
      for (const CheckedSpan& s : Checks(speed, c->payload)) {
        if (s.first == span.first && s.end == span.end && s.holds) holds = true;
      }
      if (!holds) continue;
      std::size_t doubtful = 0;
      bool guessed = false;
      for (std::size_t k = span.first; k < span.end; ++k) {
        doubtful += c->doubt[k] ? 1 : 0;
        guessed = guessed || c->doubt[k] == 2;
      }
      if (guessed || (from && doubtful >= fewest)) continue;
      from = c;
      fewest = doubtful;
    }
    if (!from) continue;
    for (std::size_t k = span.first; k < span.end; ++k) {
      bytes[k] = from->payload[k];
      doubt[k] = from->doubt[k];
      done[k] = true;
    }
  }
  // The rest bit by bit: from the copies that read the bit most surely, by
  // the majority among them; guessed bits (dropouts) never outvote read ones.
  for (std::size_t k = 0; k < length; ++k) {
    if (done[k]) continue;
    unsigned value = 0, worst = 0;
    for (int bit = 7; bit >= 0; --bit) {
      unsigned best = 3, firstValue = 0;
      int ones = 0, zeros = 0;
      for (const RescuedFile* c : ranked) {
        if (k >= c->payload.size()) continue;
        const unsigned d = trusted(c, k) ? BitDoubt(*c, k, 7 - bit) : 2u;
        const unsigned v = (c->payload[k] >> bit) & 1u;
        if (d < best) {
          best = d;
          ones = zeros = 0;
          firstValue = v;
        }
        if (d == best) (v ? ones : zeros) += 1;
      }
      value = value << 1 | (ones != zeros ? (ones > zeros ? 1u : 0u) : firstValue);
      // Sure copies that disagree leave the bit in doubt.
      const unsigned doubtHere = best == 3 ? 2 : (ones && zeros ? std::max(best, 1u) : best);
      worst = std::max(worst, doubtHere);
    }
    bytes[k] = static_cast<std::uint8_t>(value);
    doubt[k] = static_cast<std::uint8_t>(worst);
  }

  RescuedFile m;
  const RescuedFile* last = copies.back();
  m.track.speed = speed;
  m.track.polarity = ref->track.polarity;
  m.track.hiLevel = ref->track.hiLevel;
  m.track.cell = ref->track.cell;
  m.track.leaderBits = ref->track.leaderBits;
  m.track.headerPos = last->track.headerPos;
  m.track.dataPos = last->track.dataPos;
  m.track.endPos = last->track.endPos;
  m.track.syncEnd = last->track.syncEnd;
  m.track.syncStart = last->track.syncStart;
  m.track.leaderByte = last->track.leaderByte;
  m.scanStart = last->scanStart;
  // The merged record lies where its last copy does, and so do its bytes.
  m.track.bits = BitsForPayload(speed, bytes, doubt, BytePositions(*last));
  RepairAndCheck(m);
  return m;
}

}  // namespace

std::vector<RescuedFile> MergeCopies(std::vector<RescuedFile> files) {
  const std::size_t n = files.size();
  std::vector<std::vector<std::uint8_t>> ids(n);
  for (std::size_t i = 0; i < n; ++i) ids[i] = Identity(files[i].track.speed, files[i].payload);
  // The copies of each file, and after which of them a merged file goes.
  std::vector<bool> grouped(n, false);
  std::vector<std::vector<std::size_t>> mergesAfter(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (grouped[i] || ids[i].empty()) continue;
    std::vector<std::size_t> group{i};
    for (std::size_t j = i + 1; j < n; ++j) {
      if (grouped[j] || ids[j] != ids[i]) continue;
      const std::size_t a = files[i].payload.size(), b = files[j].payload.size();
      if ((a > b ? a - b : b - a) > kCopyLengthSlack) continue;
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
