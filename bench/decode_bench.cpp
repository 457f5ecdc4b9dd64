// The demodulator over whole recordings: a 30-minute 44.1 kHz 16-bit mono
// recording holding files at all three speeds, and the idle search alone on
// silence and on quiet noise.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/long_recording.h"
#include "decode/demodulator.h"
#include "decode/tape_file.h"
#include "tests/support/recording_builder.h"
#include "wav/recording.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kRate = 44100;

// Files at all three speeds with a second of tape hiss between them, until
// the recording is `seconds` long.
std::unique_ptr<Recording> MixedRecording(std::uint32_t seconds) {
  test::RecordingBuilder b(kRate);
  std::vector<std::uint8_t> payload(1500);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::uint8_t l2Head[] = {0xA5, 0xD3, 0xD3, 0xD3};
  const std::uint8_t l1Head[] = {0xA5, 0x42, 0x00, 0x47, 0xDC};
  const std::uint8_t hiSync[] = {0x7F};
  const auto l2 = test::Concat({test::Repeat(0x00, 256), l2Head, payload});
  const auto l1 = test::Concat({test::Repeat(0x00, 64), l1Head, payload});
  const auto hi = test::Concat({test::Repeat(0x55, 256), hiSync, payload, payload});
  const std::uint32_t total = seconds * kRate;
  bench::LayTapesUntil(b, kRate, total, l2, hi, l1);
  test::RecordingBuilder cut(kRate);
  cut.Append(std::span(b.values()).first(total));
  auto rec = std::make_unique<Recording>();
  cut.ToRecording(*rec);
  return rec;
}

// Nothing to lock on: quiet hiss under the extremes a loud tape would leave.
std::unique_ptr<Recording> IdleRecording(std::uint32_t seconds, std::int16_t hiss) {
  test::RecordingBuilder b(kRate);
  b.Pulse(12000);
  if (hiss) {
    b.Noise(seconds * kRate, hiss, 7);
  } else {
    b.Silence(seconds * kRate);
  }
  auto rec = std::make_unique<Recording>();
  b.ToRecording(*rec);
  return rec;
}

void Run(benchmark::State& state, const Recording& rec) {
  std::size_t files = 0;
  for (auto _ : state) {
    TapeFileList list;
    DemodulateAll(rec, list);
    files = list.size();
    benchmark::DoNotOptimize(list.head());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rec.sampleCount);
  state.counters["files"] = static_cast<double>(files);
}

void BM_DemodulateAllSpeeds(benchmark::State& state) {
  static const auto rec = MixedRecording(30 * 60);
  Run(state, *rec);
}
BENCHMARK(BM_DemodulateAllSpeeds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleSearchSilence(benchmark::State& state) {
  static const auto rec = IdleRecording(10 * 60, 0);
  Run(state, *rec);
}
BENCHMARK(BM_IdleSearchSilence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleSearchNoise(benchmark::State& state) {
  static const auto rec = IdleRecording(10 * 60, 300);
  Run(state, *rec);
}
BENCHMARK(BM_IdleSearchNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
