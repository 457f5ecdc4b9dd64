// One redraw of the strip over a long recording: in "All" view every sample is
// visited once for the per-column extremes; at 1:1 only one screen is.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "view/wave_render.h"
#include "view/zoom.h"
#include "wav/recording.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kRate = 44100;

// Minutes of 16-bit noise at 44.1 kHz, made once per length.
const Recording& LongRecording(std::uint32_t minutes) {
  // The ledger must outlive the recordings held here, so it is made first.
  Ledger();
  static std::map<std::uint32_t, std::unique_ptr<Recording>> made;
  auto& rec = made[minutes];
  if (!rec) {
    std::vector<std::int16_t> values(static_cast<std::size_t>(minutes) * 60 * kRate);
    std::uint32_t x = 12345;
    for (auto& v : values) {
      x = x * 1664525u + 1013904223u;
      v = static_cast<std::int16_t>(x >> 16);
    }
    rec = std::make_unique<Recording>();
    MakeRecording(values, kRate, true, *rec);
  }
  return *rec;
}

void BM_RenderWave(benchmark::State& state) {
  const Recording& rec = LongRecording(static_cast<std::uint32_t>(state.range(0)));
  const std::vector<std::string> zooms = ZoomListFor(rec.sampleCount);
  WaveRenderInput view;
  view.recording = &rec;
  view.zoomEntryCount = static_cast<int>(zooms.size());
  view.zoomIndex = state.range(1) ? view.zoomEntryCount - 1 : 0;  // "1:1" or "All"
  view.focusSample = rec.sampleCount / 2;
  view.focusBoxValue = view.focusSample;
  view.highlight = HighlightSpan{rec.sampleCount / 3, rec.sampleCount / 2};
  view.levels = true;
  for (auto _ : state) {
    WaveImage img = RenderWave(view);
    benchmark::DoNotOptimize(img.canvas.bits().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          (state.range(1) ? 450 : rec.sampleCount));
}
// {minutes, 0 = "All" / 1 = "1:1"}
BENCHMARK(BM_RenderWave)
    ->ArgNames({"minutes", "one_to_one"})
    ->Args({15, 0})
    ->Args({30, 0})
    ->Args({15, 1})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
