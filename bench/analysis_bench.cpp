// The content producers on the largest inputs they meet: a whole Level I
// memory dump, 16 KiB BASIC programs and SYSTEM tapes, a 64 KiB hex dump.
// Lines go to a sink that keeps them, as the list box does.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/hex_dump.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/list_sink.h"
#include "analysis/system_tape.h"
#include "bench/bench_tapes.h"
#include "decode/tape_file.h"
#include "tests/support/tape_bytes.h"

namespace bitloom {
namespace {

using test::Bytes;

using bench::Pattern;
using bench::RunProducer;

// The largest realistic input of each producer.
Bytes Level2Program16K() { return bench::Level2Program(16 * 1024); }
Bytes SystemTape16K() { return bench::SystemTape(16 * 1024); }
// The size is 15360 bytes: counted from 4200h, the program stays below 7E00h, well within 16-bit
// addresses.
Bytes Level1Program16K() { return bench::Level1Program(0x3C00); }
Bytes Level1Code16K() { return bench::Level1Code(0x3C00); }
// 65536 bytes, one for each 16-bit address.
Bytes Level1Dump64K() { return bench::Level1DumpTape(0x10000); }

// The tape is built as an argument, before the timed loop starts, so only the analysis is
// measured. The soundness check stays on by default: a result ending in "bad" becomes an error.
void BM_AnalyseLevel1Dump64K(benchmark::State& state) {
  RunProducer(state, Level1Dump64K(), TapeSpeed::L1, TapeContent::Level1Dump, AnalyseLevel1Dump);
}
BENCHMARK(BM_AnalyseLevel1Dump64K)->Unit(benchmark::kMillisecond);

// The pattern runs through all 256 byte values. The final false turns the soundness check off,
// since a plain dump passes no verdict on its input.
void BM_HexDump64K(benchmark::State& state) {
  RunProducer(
      state, Pattern(0x10000, 0, 255), TapeSpeed::L2, TapeContent::Unknown,
      [](TapeFile& f, ListContext& c) { HexDump(false, f.raw.data(), f.rawLength(), 0, c); }, false);
}
BENCHMARK(BM_HexDump64K)->Unit(benchmark::kMillisecond);

// RunProducer calls its producer with a file and a context only, so the lambda fixes the leading
// flag. Producers that already take just those two are passed directly.
void BM_ListLevel2BasicAnalysis16K(benchmark::State& state) {
  RunProducer(state, Level2Program16K(), TapeSpeed::L2, TapeContent::Basic,
              [](TapeFile& f, ListContext& c) { ListLevel2Basic(true, f, c); });
}
BENCHMARK(BM_ListLevel2BasicAnalysis16K)->Unit(benchmark::kMillisecond);

// The same program as in the analysis benchmark with the flag false, so the two timings can be
// compared. The last line is not checked for a verdict.
void BM_ListLevel2BasicListing16K(benchmark::State& state) {
  RunProducer(
      state, Level2Program16K(), TapeSpeed::L2, TapeContent::Basic,
      [](TapeFile& f, ListContext& c) { ListLevel2Basic(false, f, c); }, false);
}
BENCHMARK(BM_ListLevel2BasicListing16K)->Unit(benchmark::kMillisecond);

// 16 KiB makes 64 blocks of 256 bytes, loaded from 5200h up to 91FFh.
void BM_AnalyseSystemTape16K(benchmark::State& state) {
  RunProducer(state, SystemTape16K(), TapeSpeed::L2, TapeContent::System, AnalyseSystemTape);
}
BENCHMARK(BM_AnalyseSystemTape16K)->Unit(benchmark::kMillisecond);

void BM_ListLevel1BasicAnalysis16K(benchmark::State& state) {
  RunProducer(state, Level1Program16K(), TapeSpeed::L1, TapeContent::Basic,
              [](TapeFile& f, ListContext& c) { ListLevel1Basic(true, f, c); });
}
BENCHMARK(BM_ListLevel1BasicAnalysis16K)->Unit(benchmark::kMillisecond);

void BM_AnalyseLevel1Code16K(benchmark::State& state) {
  RunProducer(state, Level1Code16K(), TapeSpeed::L1, TapeContent::System, AnalyseLevel1Code);
}
BENCHMARK(BM_AnalyseLevel1Code16K)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
