// A whole load as the window does it: read a 30-minute 44.1 kHz 16-bit mono
// recording from the page cache, convert it, and demodulate it from start to end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "tests/support/recording_builder.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

// Files at all three speeds, back to back with a second of quiet between them,
// until the recording is `seconds` long.
std::vector<std::uint8_t> LongRecording(std::uint32_t seconds) {
  const std::uint32_t rate = 44100;
  test::RecordingBuilder b(rate);
  std::vector<std::uint8_t> payload(1500);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const auto l2 =
      test::Concat({test::Repeat(0x00, 256), std::vector<std::uint8_t>{0xA5, 0xD3, 0xD3, 0xD3}, payload});
  const auto l1 = test::Concat(
      {test::Repeat(0x00, 64), std::vector<std::uint8_t>{0xA5, 0x42, 0x00, 0x47, 0xDC}, payload});
  const auto hi = HighSpeedRaw(test::Concat({std::vector<std::uint8_t>{0xD3, 0xD3, 0xD3}, payload, payload}));
  const std::uint32_t total = seconds * rate;
  while (b.size() < total) {
    b.Noise(rate, 300, b.size() + 1);
    b.PulseBytes(l2, b.L2Cell(), 12000);
    b.Noise(rate, 300, b.size() + 2);
    b.HiBytes(hi, 16, 32, 12000);
    b.Noise(rate, 300, b.size() + 3);
    b.PulseBytes(l1, b.L1Cell(), 12000);
  }
  std::vector<std::int16_t> values(b.values().begin(), b.values().begin() + total);
  test::RecordingBuilder cut(rate);
  cut.Append(values);
  return cut.ToWav(16, 1);
}

const std::string& RecordingPath(std::uint32_t seconds) {
  static std::string path;
  path =
      (std::filesystem::temp_directory_path() / ("bitloom-load-bench-" + std::to_string(seconds) + "s.wav"))
          .string();
  if (!std::filesystem::exists(path)) {
    const auto bytes = LongRecording(seconds);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

void BM_LoadAndDemodulate(benchmark::State& state) {
  const std::string path = RecordingPath(static_cast<std::uint32_t>(state.range(0)));
  std::size_t files = 0;
  std::uint64_t samples = 0;
  for (auto _ : state) {
    Recording rec;
    TapeFileList list;
    if (LoadWav(path, rec)) {
      state.SkipWithError("the recording could not be read");
      return;
    }
    DemodulateAll(rec, list);
    for (TapeFile* f = list.head(); f; f = f->next.get()) FrameAndClassify(*f);
    files = list.size();
    samples += rec.sampleCount;
    benchmark::DoNotOptimize(list.head());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_LoadAndDemodulate)->Arg(15 * 60)->Arg(30 * 60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
