// The whole scan of a half-hour recording beside its floor, in one run: the
// file read through a small buffer as `cat` does, `bitloom-cli scan` run as a
// process, the same load in this process (read, demodulate, frame), and the
// demodulator alone. Each is repeated and reported as a median.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/half_hour.h"
#include "bench/whole_load.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

extern char** environ;

namespace bitloom {
namespace {

using bench::BM_ReadFile;
using bench::Gaps;
using bench::GapsOf;

// The program a user runs, its listing sent to /dev/null.
void BM_CliScan(benchmark::State& state) {
  const std::string& path = bench::HalfHourPath(GapsOf(state));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // BITLOOM_CLI names another build to compare with.
  const char* other = std::getenv("BITLOOM_CLI");
  std::string cli = other ? other : BITLOOM_CLI_PATH, scan = "scan";
  char* argv[] = {cli.data(), scan.data(), const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("bitloom-cli scan failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// The reader alone: the data mapped in place and its extremes and summary.
void BM_LoadWav(benchmark::State& state) {
  const std::string& path = bench::HalfHourPath(GapsOf(state));
  for (auto _ : state) {
    Recording rec;
    if (LoadWav(path, rec)) {
      state.SkipWithError("the recording could not be read");
      return;
    }
    benchmark::DoNotOptimize(rec.samples.data());
  }
}

void BM_LoadDemodulateFrame(benchmark::State& state) {
  const std::string& path = bench::HalfHourPath(GapsOf(state));
  std::size_t files = 0;
  std::uint32_t samples = 0;
  for (auto _ : state) {
    if (!bench::WholeLoad(state, path, files, samples)) return;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * samples);
  state.counters["files"] = static_cast<double>(files);
}

// The demodulator alone: on one core, or searching stretches on several.
void Demodulate(benchmark::State& state, bool oneCore) {
  Recording rec;
  if (LoadWav(bench::HalfHourPath(GapsOf(state)), rec)) {
    state.SkipWithError("the recording could not be read");
    return;
  }
  std::size_t files = 0;
  for (auto _ : state) {
    TapeFileList list;
    if (oneCore) {
      DemodulateInStretches(rec, list, 1);
    } else {
      DemodulateAll(rec, list);
    }
    files = list.size();
    benchmark::DoNotOptimize(list.head());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rec.sampleCount);
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * rec.sampleCount * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["files"] = static_cast<double>(files);
}
void BM_DemodulateOneCore(benchmark::State& state) { Demodulate(state, true); }
void BM_Demodulate(benchmark::State& state) { Demodulate(state, false); }

// Arg 1: a second of silence between programs; 0: back to back.
#define BITLOOM_HALF_HOUR(fn)         \
  BENCHMARK(fn)                       \
      ->ArgName("gaps")               \
      ->Arg(1)                        \
      ->Arg(0)                        \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->MinTime(0.5)                  \
      ->Repetitions(7)                \
      ->ReportAggregatesOnly(true)
BITLOOM_HALF_HOUR(BM_ReadFile);
BITLOOM_HALF_HOUR(BM_CliScan);
BITLOOM_HALF_HOUR(BM_LoadWav);
BITLOOM_HALF_HOUR(BM_LoadDemodulateFrame);
BITLOOM_HALF_HOUR(BM_DemodulateOneCore);
BITLOOM_HALF_HOUR(BM_Demodulate);

}  // namespace
}  // namespace bitloom
