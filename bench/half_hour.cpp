/*
 * Makes the half-hour WAV files on demand and times reading them back. When a path is first asked
 * for and its file is missing, the tapes are laid down round after round, cut to exact length and
 * saved. The read benchmark fetches its path before the timed loop, so making the file is not part
 * of the figure.
 */
#include "bench/half_hour.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>

#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/bench_tapes.h"
#include "decode/framing.h"
#include "samples/sample_tapes.h"
#include "tests/support/recording_builder.h"

namespace bitloom::bench {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSeconds = 30 * 60;

void AddTape(test::RecordingBuilder& b, TapeSpeed speed, const std::vector<std::uint8_t>& raw) {
  if (speed == TapeSpeed::HI) {
    b.HiBytes(raw, 16, 32, 12000);
  } else {
    b.PulseBytes(raw, speed == TapeSpeed::L1 ? b.L1Cell() : b.L2Cell(), 12000);
  }
}

std::vector<std::uint8_t> MakeRecording(Gaps gaps) {
  std::vector<SampleTape> tapes = SampleTapes();
  // The L2/L1 images already hold their leader; the high-speed one is framed.
  tapes.push_back({TapeSpeed::L2, Level2Program(2048)});
  const Bytes system = SystemTape(4096);
  // The image goes in from byte 257 on, so that the high-speed framing takes the place of the
  // front of the low-speed one.
  tapes.push_back({TapeSpeed::HI, HighSpeedRaw(Bytes(system.begin() + 257, system.end()))});
  tapes.push_back({TapeSpeed::L1, Level1Program(1024)});
  test::RecordingBuilder b(kRate);
  // The length is tested between rounds only, so the last round may run over; the copy below cuts
  // it to 44100 * 1800 = 79,380,000 samples.
  while (b.size() < kRate * kSeconds) {
    for (const SampleTape& t : tapes) {
      if (gaps == Gaps::Silence) b.Silence(kRate);
      AddTape(b, t.speed, t.raw);
    }
  }
  test::RecordingBuilder cut(kRate);
  cut.Append(std::span(b.values()).first(kRate * kSeconds));
  return cut.ToWav(16, 1);
}

}  // namespace

const std::string& HalfHourPath(Gaps gaps) {
  static std::string paths[2];
  std::string& path = paths[gaps == Gaps::Silence ? 0 : 1];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() /
            (gaps == Gaps::Silence ? "bitloom-bench-30min-gaps-v1.wav" : "bitloom-bench-30min-nogaps-v1.wav"))
               .string();
    if (!std::filesystem::exists(path)) {
      const auto bytes = MakeRecording(gaps);
      // Written under another name first: a run broken off midway leaves a .part file, not a short
      // recording that the exists test would accept later.
      const std::string part = path + ".part";
      std::ofstream(part, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::filesystem::rename(part, path);
    }
  }
  return path;
}

std::size_t ReadWholeFile(const std::string& path) {
  static std::vector<char> buffer(128 * 1024);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // Zero is the end of the file and a negative value an error; either ends the loop with the
    // bytes counted so far.
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return total;
}

Gaps GapsOf(const benchmark::State& state) { return state.range(0) ? Gaps::Silence : Gaps::None; }

void BM_ReadFile(benchmark::State& state) {
  const std::string& path = HalfHourPath(GapsOf(state));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = ReadWholeFile(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace bitloom::bench
