#include "rescue/rescue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode/framing.h"
#include "rescue/hi_rescue.h"
#include "rescue/merge.h"
#include "rescue/pulse_rescue.h"
#include "rescue/signal.h"
#include "rescue/structure.h"
#include "rescue/track_record.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Both detectors walk the recording side by side in steps of this length.
constexpr std::uint32_t kScanStepDivisor = 20;  // of the sample rate: 50 ms

struct Found {
  std::optional<SoftTrack> track;
  std::uint32_t next = 0;
};

Found DecodeNext(const ConditionedSignal& sig, std::uint32_t from, PulseScanner& pulse, HiScanner& hi) {
  const std::uint32_t n = sig.size();
  const std::uint32_t step = std::max<std::uint32_t>(64, sig.rate / kScanStepDivisor);
  for (std::uint32_t b = from; b < n; b += step) {
    const std::uint32_t e = std::min(n, b + step);
    std::optional<PulseLock> pl = pulse.Scan(b, e);
    std::optional<HiLock> hl = hi.Scan(b, e);
    if (!pl && !hl) continue;
    std::uint32_t giveUp = 0;
    Found found;
    const bool takeHi = hl && (!pl || hl->finder.at() <= pl->lockPos);
    if (takeHi) {
      const std::uint32_t lockAt = hl->finder.at();
      found.track = DecodeHiTrack(sig, *hl, giveUp);
      found.next = found.track ? found.track->endPos : std::max(giveUp, lockAt + 1);
    } else {
      found.track = DecodePulseTrack(sig, *pl, giveUp);
      found.next = found.track ? found.track->endPos : std::max(giveUp, pl->lockPos + 1);
    }
    found.next = std::max(found.next, from + 1);
    return found;
  }
  return {std::nullopt, n};
}

}  // namespace

void RescueAll(const Recording& rec, const ChannelSamples* channels, TapeFileList& files) {
  ConditionedSignal sig;
  if (!Condition(rec, channels, sig)) return;
  const std::uint32_t n = sig.size();
  PulseScanner pulse(sig);
  HiScanner hi(sig);
  std::vector<RescuedFile> found;
  std::uint32_t pos = 0;
  while (pos < n) {
    Found f = DecodeNext(sig, pos, pulse, hi);
    if (f.track) {
      std::vector<SoftTrack> parts = SplitBackToBack(std::move(*f.track));
      if (auto rest = CutAtProvenEnd(parts.back())) f.next = *rest;
      for (SoftTrack& t : parts) {
        RescuedFile r;
        r.track = std::move(t);
        r.scanStart = pos;
        found.push_back(std::move(r));
      }
    }
    pos = std::min(n, std::max(f.next, pos + 1));
  }
  sig.values.Release();
  for (RescuedFile& r : found) RepairAndCheck(r);
  std::vector<RescuedFile> merged = MergeCopies(found);
  std::size_t number = 1;
  for (RescuedFile& r : merged) {
    TapeFile* file = files.AppendNew();
    if (!file) return;
    if (!FillRecord(r, rec.sampleCount, *file)) {
      // Keep the list sound: a record without bytes is not listed.
      continue;
    }
    if (r.mergedFrom.empty()) {
      file->SetName("file " + std::to_string(number));
    } else {
      std::string name = "file " + std::to_string(number) + " (merged";
      for (std::size_t k = 0; k < r.mergedFrom.size(); ++k) {
        name += (k ? "+" : " ") + std::to_string(r.mergedFrom[k]);
      }
      file->SetName(name + ")");
    }
    ++number;
  }
}

TapeLoad RescueTapeFiles(const std::string& path, Recording& rec, TapeFileList& files) {
  TapeLoad load;
  if (!files.empty()) files.Clear();
  rec.Release();
  ChannelSamples channels;
  WavReadOptions options;
  options.channels = &channels;
  if ((load.readFailure = LoadWav(path, rec, options))) return load;
  RescueAll(rec, &channels, files);
  channels.Release();
  for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
  load.found = !files.empty();
  return load;
}

}  // namespace bitloom
