// A 30-minute 16-bit mono file read from the page cache. The reader per sample
// layout, at two sizes, is in scaling_bench.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

// format 3 makes MakeWav write floats; other values leave raw random bytes as samples. blockAlign
// is the bytes per frame and has to agree with channels and bits, as nothing here checks it.
struct LayoutArgs {
  std::uint16_t format, channels, bits, blockAlign;
};

// Builds a whole WAV in memory: a 44-byte header, then noise from a fixed seed, so the same
// arguments give the same bytes each time.
std::vector<std::uint8_t> MakeWav(const LayoutArgs& l, std::uint32_t frames) {
  std::vector<std::uint8_t> out;
  const auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v)), out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  const std::uint32_t data = frames * l.blockAlign;
  // 36 is what follows the RIFF size field besides the samples: 4 for WAVE, 24 for the fmt chunk
  // and 8 for the data chunk's header.
  tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16);
  u16(l.format), u16(l.channels), u32(44100), u32(44100 * l.blockAlign), u16(l.blockAlign), u16(l.bits);
  tag("data"), u32(data);
  std::mt19937 rng(5);
  const std::size_t at = out.size();
  out.resize(at + data);
  for (std::size_t i = at; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(rng());
  if (l.format == 3) {  // keep floats finite and within -1..1
    for (std::size_t i = at; i + 4 <= out.size(); i += 4) {
      // The difference spans -32768..32767, so the quotient runs from -1 to just under 1.
      const float v = static_cast<float>(static_cast<int>(rng() % 65536) - 32768) / 32768.0f;
      std::memcpy(&out[i], &v, 4);
    }
  }
  return out;
}

// 30 minutes at 44.1 kHz, 16-bit mono: 159 MB, read whole from the page cache.
void BM_LoadWavHalfHour(benchmark::State& state) {
  const std::uint32_t frames = 30 * 60 * 44100;
  const auto path = (std::filesystem::temp_directory_path() / "bitloom-bench-halfhour-s16.wav").string();
  // A file of exactly 44 + 2 * 79,380,000 = 158,760,044 bytes is reused without comparing its
  // content, so a change to MakeWav that keeps the size needs the old file deleted.
  if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != 44 + 2ull * frames) {
    const auto bytes = MakeWav({1, 1, 16, 2}, frames);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  for (auto _ : state) {
    Recording rec;
    // A true result means failure.
    if (LoadWav(path, rec)) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(rec.samples.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}
BENCHMARK(BM_LoadWavHalfHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
