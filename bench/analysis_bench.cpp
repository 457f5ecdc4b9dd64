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
#include "decode/tape_file.h"
#include "tests/support/tape_bytes.h"

namespace bitloom {
namespace {

using test::Bytes;

Bytes Pattern(std::size_t n, std::uint8_t lo, std::uint8_t hi) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(lo + (i * 13) % (hi - lo + 1));
  return b;
}

Bytes Level2Program16K() {
  Bytes program;
  std::uint32_t address = 0x42E9;
  for (std::uint16_t number = 10; program.size() < 16 * 1024; number = static_cast<std::uint16_t>(number + 10)) {
    // PRINT "....": a token, a string and plain text.
    Bytes text{0xB2, '"'};
    const Bytes body = Pattern(60, 'A', 'Z');
    text.insert(text.end(), body.begin(), body.end());
    text.insert(text.end(), {'"', ':', 0x95, 0x8D, '1', '0'});
    const std::uint32_t next = address + 4 + static_cast<std::uint32_t>(text.size()) + 1;
    program.insert(program.end(), {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                                   static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)});
    program.insert(program.end(), text.begin(), text.end());
    program.push_back(0x00);
    address = next;
  }
  program.insert(program.end(), {0x00, 0x00});
  return test::Level2BasicTape('A', program);
}

Bytes SystemTape16K() {
  Bytes tape(256, 0x00);
  tape.insert(tape.end(), {0xA5, 0x55, 'G', 'A', 'M', 'E', '0', '1'});
  for (std::uint32_t block = 0; block < 64; ++block) {
    const Bytes b = test::SystemBlockBytes({static_cast<std::uint16_t>(0x5200 + block * 256), Pattern(256, 0, 255)});
    tape.insert(tape.end(), b.begin(), b.end());
  }
  tape.insert(tape.end(), {0x78, 0x00, 0x52});
  return tape;
}

Bytes Level1Program16K() {
  Bytes lines;
  for (std::uint16_t n = 1; lines.size() < 0x3C00 - 0x70; ++n) {
    const Bytes line = test::Level1Lines({{n, Pattern(100, 0x20, 0x5F)}});
    lines.insert(lines.end(), line.begin(), line.end());
  }
  return test::Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + lines.size()), lines);
}

Bytes Level1Code16K() {
  Bytes block{0x00, 0x42};
  const Bytes program = Pattern(0x3C00, 0, 255);
  block.insert(block.end(), program.begin(), program.end());
  return test::Level1Tape(0x41FE, static_cast<std::uint16_t>(0x41FE + block.size()), block);
}

Bytes Level1Dump64K() { return test::Level1Tape(0x4200, 0x4200, Pattern(0x10000, 0, 255)); }

// Inputs are sound tapes, so each run walks the main path ("suspicious" only
// for programs past 4K).
template <typename Produce>
void RunProducer(benchmark::State& state, const Bytes& bytes, TapeSpeed speed, TapeContent content,
                 Produce produce, bool analysis = true) {
  TapeFile file;
  test::FillTapeFile(file, speed, content, bytes, bytes);
  VectorListSink sink;
  ListContext context{sink, 8, 0};
  for (auto _ : state) {
    sink.Clear();
    context.listWidthChars = 0;
    file.ok = 1;
    produce(file, context);
    benchmark::DoNotOptimize(sink.lines.data());
  }
  if (analysis && (sink.lines.empty() || sink.lines.back() == "bad")) state.SkipWithError("input not sound");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  state.counters["lines"] = static_cast<double>(sink.lines.size());
}

void BM_AnalyseLevel1Dump64K(benchmark::State& state) {
  RunProducer(state, Level1Dump64K(), L1, Level1Dump, AnalyseLevel1Dump);
}
BENCHMARK(BM_AnalyseLevel1Dump64K)->Unit(benchmark::kMillisecond);

void BM_HexDump64K(benchmark::State& state) {
  RunProducer(state, Pattern(0x10000, 0, 255), L2, Unknown, [](TapeFile& f, ListContext& c) {
    HexDump(false, f.raw.data(), f.rawLength(), 0, c);
  }, false);
}
BENCHMARK(BM_HexDump64K)->Unit(benchmark::kMillisecond);

void BM_ListLevel2BasicAnalysis16K(benchmark::State& state) {
  RunProducer(state, Level2Program16K(), L2, Basic,
              [](TapeFile& f, ListContext& c) { ListLevel2Basic(true, f, c); });
}
BENCHMARK(BM_ListLevel2BasicAnalysis16K)->Unit(benchmark::kMillisecond);

void BM_ListLevel2BasicListing16K(benchmark::State& state) {
  RunProducer(state, Level2Program16K(), L2, Basic,
              [](TapeFile& f, ListContext& c) { ListLevel2Basic(false, f, c); }, false);
}
BENCHMARK(BM_ListLevel2BasicListing16K)->Unit(benchmark::kMillisecond);

void BM_AnalyseSystemTape16K(benchmark::State& state) {
  RunProducer(state, SystemTape16K(), L2, System, AnalyseSystemTape);
}
BENCHMARK(BM_AnalyseSystemTape16K)->Unit(benchmark::kMillisecond);

void BM_ListLevel1BasicAnalysis16K(benchmark::State& state) {
  RunProducer(state, Level1Program16K(), L1, Basic,
              [](TapeFile& f, ListContext& c) { ListLevel1Basic(true, f, c); });
}
BENCHMARK(BM_ListLevel1BasicAnalysis16K)->Unit(benchmark::kMillisecond);

void BM_AnalyseLevel1Code16K(benchmark::State& state) {
  RunProducer(state, Level1Code16K(), L1, System, AnalyseLevel1Code);
}
BENCHMARK(BM_AnalyseLevel1Code16K)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
