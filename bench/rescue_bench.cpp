// The rescue decoder against the exact one on a 30-minute 44.1 kHz 16-bit
// mono recording of all three speeds, each as a whole load from the page
// cache, beside the floor of reading the file alone, and the rescue load's
// first stage alone (the signal conditioned from the file's frames), which
// the walk over it waits for. Peak memory of the two loads is measured by
// bench/rescue_memory.sh.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/long_recording.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "decode/tape_load.h"
#include "rescue/rescue.h"
#include "rescue/signal.h"
#include "wav/byte_source.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kSeconds = 30 * 60;

void BM_ReadOnly(benchmark::State& state) {
  const std::string& path = bench::LongRecordingPath(kSeconds);
  for (auto _ : state) {
    Recording rec;
    if (LoadWav(path, rec)) state.SkipWithError("the recording could not be read");
    benchmark::DoNotOptimize(rec.samples.data());
  }
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void Load(benchmark::State& state, bool rescue) {
  const std::string& path = bench::LongRecordingPath(kSeconds);
  std::size_t files = 0;
  for (auto _ : state) {
    Recording rec;
    TapeFileList list;
    const TapeLoad load = rescue ? RescueTapeFiles(path, rec, list) : LoadTapeFiles(path, rec, list);
    if (load.readFailure) {
      state.SkipWithError("the recording could not be read");
      return;
    }
    files = list.size();
    benchmark::DoNotOptimize(list.head());
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_LoadRules(benchmark::State& state) { Load(state, false); }
void BM_LoadRescue(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_LoadRules)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRescue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RescueConditionOnly(benchmark::State& state) {
  const std::string& path = bench::LongRecordingPath(kSeconds);
  for (auto _ : state) {
    FileSource file;
    WavFrames frames;
    ConditionedSignal sig;
    if (!file.Open(path) || OpenWavFrames(file, path, frames) || !Condition(frames, sig)) {
      state.SkipWithError("the recording could not be conditioned");
      return;
    }
    benchmark::DoNotOptimize(sig.values.data());
  }
}
BENCHMARK(BM_RescueConditionOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
