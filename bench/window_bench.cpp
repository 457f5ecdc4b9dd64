// The window's load on the headless backend: the half-hour recording with
// silence between programs read, drawn, decoded and its first file selected,
// as a drop runs it; and one redraw of the strip in "All" view of it. Beside
// them the floor, the same file read through a small buffer. Wall time, as
// the load runs on several cores; medians of five repetitions.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/half_hour.h"
#include "res/resources.h"
#include "ui/headless/headless_backend.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

const std::string& RecordingPath() { return bench::HalfHourPath(bench::Gaps::Silence); }

void BM_ReadFile30Min(benchmark::State& state) {
  const std::string& path = RecordingPath();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = bench::ReadWholeFile(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_WindowLoad30Min(benchmark::State& state) {
  auto& hb = ui::headless::InstallHeadless();
  const std::string& path = RecordingPath();
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  dlg.Create();
  for (auto _ : state) {
    hb.DropFiles(dlg, {path});
    benchmark::DoNotOptimize(dlg.currentFile());
  }
  state.counters["files"] = static_cast<double>(dlg.files().size());
  state.counters["boxes"] = static_cast<double>(hb.messageBoxes.size());
  dlg.DestroyWindow();
}
#define BITLOOM_WINDOW_BENCH(fn)      \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->MinTime(0.5)                  \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
BITLOOM_WINDOW_BENCH(BM_ReadFile30Min);
BITLOOM_WINDOW_BENCH(BM_WindowLoad30Min);

void BM_WindowRenderAll30Min(benchmark::State& state) {
  auto& hb = ui::headless::InstallHeadless();
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  dlg.Create();
  hb.DropFiles(dlg, {RecordingPath()});
  for (auto _ : state) dlg.RenderWave();
  dlg.DestroyWindow();
}
BITLOOM_WINDOW_BENCH(BM_WindowRenderAll30Min);

// One redraw at each entry of the zoom list (0 is "All"), the focus on the
// data of a file in the middle of the recording and a line of its dump
// chosen, so that the ruler, the chosen bytes and, where they fit, the bits
// and byte values are drawn too.
void BM_WindowRenderZoom30Min(benchmark::State& state) {
  auto& hb = ui::headless::InstallHeadless();
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  dlg.Create();
  hb.DropFiles(dlg, {RecordingPath()});
  const int zoomIndex = static_cast<int>(state.range(0));
  ui::ComboBox zoom = dlg.GetComboBox(res::tape::kZoom);
  if (zoomIndex >= zoom.Count()) {
    state.SkipWithError("no such zoom entry");
    dlg.DestroyWindow();
    return;
  }
  hb.SelectItem(dlg, res::tape::kFileSelector, static_cast<int>(dlg.files().size() / 2));
  hb.SelectTab(dlg, res::tape::kViewTabs, 0);
  hb.ClickLine(dlg, res::tape::kContentList, 2);
  hb.SelectItem(dlg, res::tape::kZoom, zoomIndex);
  for (auto _ : state) dlg.RenderWave();
  state.SetLabel(zoom.ItemText(zoomIndex));
  dlg.DestroyWindow();
}
BITLOOM_WINDOW_BENCH(BM_WindowRenderZoom30Min)->DenseRange(0, 9);

}  // namespace
}  // namespace bitloom
