/*
 * Grows a recording as frames arrive and decodes it in steps. Append copies frames in and folds
 * them into the take's extremes and the open summary block; Decode then searches on from resume_
 * and names what it finds. The two meet in the recording: Decode compares its extremes with those
 * it last used, and a difference drops the files and restarts the search at frame 0.
 */
#include "deck/live_take.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_load.h"

namespace bitloom {
namespace {

bool SameLevels(const LevelExtremes& a, const Recording& r) {
  return a.deltaMin == r.deltaMin && a.deltaMax == r.deltaMax && a.sampleMin == r.sampleMin &&
         a.sampleMax == r.sampleMax;
}

void Widen(LevelExtremes& e, std::int16_t s, std::int16_t d) {
  e.sampleMin = std::min(e.sampleMin, s);
  e.sampleMax = std::max(e.sampleMax, s);
  e.deltaMin = std::min(e.deltaMin, d);
  e.deltaMax = std::max(e.deltaMax, d);
}

}  // namespace

LiveTake::LiveTake(Recording& rec, TapeFileList& files, std::uint32_t sampleRate) : rec_(rec), files_(files) {
  Release();
  rec_.sampleRate = sampleRate;
  rec_.sixteenBit = true;
}

LiveTake::~LiveTake() = default;

// Also run by the constructor, so whatever the caller's recording and list held is dropped first.
// The sample rate is carried across the recording's own release.
void LiveTake::Release() {
  if (!files_.empty()) files_.Clear();
  const std::uint32_t rate = rec_.sampleRate;
  rec_.Release();
  rec_.sampleRate = rate;
  rec_.sixteenBit = true;
  capacity_ = 0;
  count_ = 0;
  resume_ = 0;
  decodedWith_ = {};
  partial_ = {};
}

bool LiveTake::Grow(std::size_t need) {
  if (need <= capacity_) return true;
  // Doubling keeps the copies few; a take of half an hour is copied about
  // twenty times in all.
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, std::size_t{1} << 20);
  while (capacity < need) capacity *= 2;
  SampleArray bigger;
  LedgerArray<LevelExtremes> summary;
  // Both buffers are obtained before the recording is touched, so a failure leaves the take as it
  // was. Only a whole block gets a summary entry, so capacity / kSummaryBlock entries are enough.
  if (!bigger.Allocate(capacity) || !summary.Allocate(capacity / kSummaryBlock)) return false;
  if (rec_.sampleCount) std::memcpy(bigger.writable(), rec_.samples.data(), rec_.sampleCount * 2u);
  if (rec_.summary.size())
    std::memcpy(summary.data(), rec_.summary.data(), rec_.summary.size() * sizeof(LevelExtremes));
  bigger.set_size(rec_.sampleCount);
  summary.set_size(rec_.summary.size());
  rec_.samples = std::move(bigger);
  rec_.summary = std::move(summary);
  capacity_ = capacity;
  return true;
}

bool LiveTake::Append(const std::int16_t* frames, std::size_t count) {
  if (count == 0) return true;
  // The frame count is 32-bit, as in a WAV.
  if (std::uint64_t{rec_.sampleCount} + count > 0xFFFFFFFFu) return false;
  if (!Grow(rec_.sampleCount + count)) return false;
  std::int16_t* s = rec_.samples.writable();
  std::size_t at = rec_.sampleCount;
  std::memcpy(s + at, frames, count * 2);
  LevelExtremes whole{rec_.deltaMin, rec_.deltaMax, rec_.sampleMin, rec_.sampleMax};
  for (std::size_t end = at + count; at < end; ++at) {
    const std::int16_t d = Delta(s, at);
    Widen(whole, s[at], d);
    Widen(partial_, s[at], d);
    // Blocks are counted from the start of the take, not of this call, so partial_ carries an
    // unfinished block over to the next Append.
    if ((at + 1) % kSummaryBlock == 0) {
      rec_.summary[rec_.summary.size()] = partial_;
      rec_.summary.set_size(rec_.summary.size() + 1);
      partial_ = {};
    }
  }
  rec_.SetExtremes(whole);
  rec_.sampleCount = static_cast<std::uint32_t>(at);
  rec_.samples.set_size(at);
  return true;
}

LiveTake::Progress LiveTake::Decode() {
  Progress p;
  if (!SameLevels(decodedWith_, rec_)) {
    if (!files_.empty()) files_.Clear();
    count_ = 0;
    resume_ = 0;
    decodedWith_ = {rec_.deltaMin, rec_.deltaMax, rec_.sampleMin, rec_.sampleMax};
    p.restarted = true;
  }
  p.firstNew = count_;
  TapeFile* last = files_.Nth(count_ ? count_ - 1 : 0);
  if (!count_) last = nullptr;
  std::uint32_t next = resume_;
  // resume_ moves only when a search settles; on false it stays, and the next Decode searches
  // again from the same frame.
  while (resume_ < rec_.sampleCount && DemodulateSettled(rec_, resume_, files_, next)) {
    resume_ = next;
    TapeFile* f = last ? last->next.get() : files_.head();
    // Null when the search settled without adding a file; resume_ has still moved on.
    if (!f) continue;
    FrameAndClassify(*f);
    f->SetName(std::string(kDefaultNamePrefix) + std::to_string(++count_));
    last = f;
  }
  return p;
}

}  // namespace bitloom
