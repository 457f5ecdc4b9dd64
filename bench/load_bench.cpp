// A whole load as the window does it: read a 30-minute 44.1 kHz 16-bit mono
// recording from the page cache, convert it, and demodulate it from start to end.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/long_recording.h"
#include "bench/whole_load.h"

namespace bitloom {
namespace {

void BM_LoadAndDemodulate(benchmark::State& state) {
  const std::string path = bench::LongRecordingPath(static_cast<std::uint32_t>(state.range(0)));
  std::size_t files = 0;
  std::uint64_t samples = 0;
  for (auto _ : state) {
    std::uint32_t passSamples = 0;
    if (!bench::WholeLoad(state, path, files, passSamples)) return;
    samples += passSamples;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_LoadAndDemodulate)->Arg(15 * 60)->Arg(30 * 60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
