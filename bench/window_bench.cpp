// The window's load on the headless backend: a 30-minute 44.1 kHz 16-bit mono
// recording read, drawn, decoded and its first file selected, as a drop runs
// it; and one redraw of the strip in "All" view of it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/recording_builder.h"
#include "ui/headless/headless_backend.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSeconds = 30 * 60;

// Level II files with a few seconds of tape noise between them, until the
// recording is half an hour long.
const std::string& RecordingPath() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "bitloom-window-bench-30min.wav").string();
    if (!std::filesystem::exists(p)) {
      test::RecordingBuilder b(kRate);
      std::vector<std::uint8_t> payload(1500);
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
      const auto l2 =
          test::Concat({test::Repeat(0x00, 256), std::vector<std::uint8_t>{0xA5, 0xD3, 0xD3, 0xD3}, payload});
      while (b.size() < kRate * kSeconds) {
        b.Noise(5 * kRate, 300, b.size() + 1);
        b.PulseBytes(l2, b.L2Cell(), 12000);
      }
      std::vector<std::int16_t> values(b.values().begin(), b.values().begin() + kRate * kSeconds);
      test::RecordingBuilder cut(kRate);
      cut.Append(values);
      const auto bytes = cut.ToWav(16, 1);
      std::ofstream(p, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return p;
  }();
  return path;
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
