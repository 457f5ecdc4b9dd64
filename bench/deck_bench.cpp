// Recording a half-hour take while it is decoded, beside the file read that
// any load of it stands on: the take fed in the sound card's 50 ms blocks as
// fast as they can be taken, decoded as the recorder does it four times a
// second. Counters: how late each file is reported after its end passed
// (the frames heard since, plus the wall time of the decode that found it;
// median and worst), and the share of one core the decoding takes at the
// take's real pace.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/half_hour.h"
#include "deck/live_take.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using bench::BM_ReadFile;
using bench::Gaps;
using bench::GapsOf;

void BM_LiveTake(benchmark::State& state) {
  Recording whole;
  if (LoadWav(bench::HalfHourPath(GapsOf(state)), whole)) {
    state.SkipWithError("the half-hour recording cannot be read");
    return;
  }
  const std::uint32_t rate = whole.sampleRate;
  const std::size_t block = rate / 20;
  std::vector<double> late;
  double worstBySpeed[3] = {};
  double decodeSeconds = 0, worstDecode = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    late.clear();
    std::fill(std::begin(worstBySpeed), std::end(worstBySpeed), 0.0);
    decodeSeconds = worstDecode = 0;
    Recording rec;
    TapeFileList list;
    LiveTake take(rec, list, rate);
    std::size_t nextDecode = rate / kLiveDecodesPerSecond;
    std::size_t reported = 0;
    for (std::size_t at = 0; at < whole.sampleCount; at += block) {
      const std::size_t n = std::min<std::size_t>(block, whole.sampleCount - at);
      take.Append(whole.samples.data() + at, n);
      if (at + n < nextDecode) continue;
      nextDecode += rate / kLiveDecodesPerSecond;
      const auto t0 = std::chrono::steady_clock::now();
      const LiveTake::Progress p = take.Decode();
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      decodeSeconds += spent;
      worstDecode = std::max(worstDecode, spent);
      std::size_t i = 0;
      for (const TapeFile* f = list.head(); f && i < take.fileCount(); f = f->next.get(), ++i) {
        // A file found again after the level rose was reported before.
        if (i < p.firstNew || i < reported) continue;
        late.push_back(static_cast<double>(at + n - f->endPos) / rate + spent);
        double& worst = worstBySpeed[static_cast<std::size_t>(f->speed)];
        worst = std::max(worst, late.back());
      }
      reported = std::max(reported, take.fileCount());
    }
    files = take.fileCount();
  }
  std::sort(late.begin(), late.end());
  state.counters["files"] = static_cast<double>(files);
  state.counters["late_median_ms"] = late.empty() ? 0 : 1000 * late[late.size() / 2];
  state.counters["late_worst_ms"] = late.empty() ? 0 : 1000 * late.back();
  for (TapeSpeed sp : {TapeSpeed::L1, TapeSpeed::L2, TapeSpeed::HI})
    state.counters[std::string("late_worst_ms_") + SpeedLabel(sp)] =
        1000 * worstBySpeed[static_cast<std::size_t>(sp)];
  state.counters["decode_worst_ms"] = 1000 * worstDecode;
  // Decoding's share of a core while the take runs at its own pace.
  state.counters["decode_cpu_pct"] = 100 * decodeSeconds / (static_cast<double>(whole.sampleCount) / rate);
}

BENCHMARK(BM_ReadFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveTake)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace bitloom
