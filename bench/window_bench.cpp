// The window's load on the headless backend: the half-hour recording with
// silence between programs read, drawn, decoded and its first file selected,
// as a drop runs it; and one redraw of the strip in "All" view of it.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/half_hour.h"
#include "ui/headless/headless_backend.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

const std::string& RecordingPath() { return bench::HalfHourPath(bench::Gaps::Silence); }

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
BENCHMARK(BM_WindowLoad30Min)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WindowRenderAll30Min(benchmark::State& state) {
  auto& hb = ui::headless::InstallHeadless();
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  dlg.Create();
  hb.DropFiles(dlg, {RecordingPath()});
  for (auto _ : state) dlg.RenderWave();
  dlg.DestroyWindow();
}
BENCHMARK(BM_WindowRenderAll30Min)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
