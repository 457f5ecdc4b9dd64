#include "wav/recording.h"

#include <algorithm>
#include <cstring>

namespace bitloom {

void Recording::Release() {
  samples.Release();
  deltas.Release();
  sampleRate = 0;
  sixteenBit = false;
  sampleCount = 0;
  deltaMin = 32767;
  deltaMax = -32768;
  sampleMin = 32767;
  sampleMax = -32768;
}

namespace {

// Deltas and extremes from rec.samples[0, sampleCount).
void ComputeDeltasAndExtremes(Recording& rec) {
  const std::int16_t* s = rec.samples.data();
  std::int16_t* d = rec.deltas.data();
  const std::uint32_t n = rec.sampleCount;
  std::int32_t dMin = 32767, dMax = -32768, sMin = 32767, sMax = -32768;
  std::int32_t prev = n ? s[0] : 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t v = s[i];
    std::int32_t diff = std::clamp(v - prev, -32768, 32767);
    prev = v;
    d[i] = static_cast<std::int16_t>(diff);
    dMin = std::min(dMin, diff);
    dMax = std::max(dMax, diff);
    sMin = std::min(sMin, v);
    sMax = std::max(sMax, v);
  }
  rec.deltaMin = static_cast<std::int16_t>(dMin);
  rec.deltaMax = static_cast<std::int16_t>(dMax);
  rec.sampleMin = static_cast<std::int16_t>(sMin);
  rec.sampleMax = static_cast<std::int16_t>(sMax);
}

}  // namespace

bool MakeRecording(std::span<const std::int16_t> values, std::uint32_t sampleRate, bool sixteenBit,
                   Recording& rec) {
  rec.Release();
  if (!rec.samples.Allocate(values.size()) || !rec.deltas.Allocate(values.size())) {
    rec.Release();
    return false;
  }
  rec.sampleRate = sampleRate;
  rec.sixteenBit = sixteenBit;
  rec.sampleCount = static_cast<std::uint32_t>(values.size());
  rec.samples.set_size(values.size());
  rec.deltas.set_size(values.size());
  if (!values.empty()) std::memcpy(rec.samples.data(), values.data(), values.size() * 2);
  ComputeDeltasAndExtremes(rec);
  return true;
}

}  // namespace bitloom
