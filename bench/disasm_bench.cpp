// The Disassembly tab of a 16 KiB SYSTEM tape (to fill in well under 5 ms),
// beside its floor, reading the tape's load blocks; the assembler source of
// the same tape; and the largest input, a whole Level I memory dump.

#include <benchmark/benchmark.h>

#include "analysis/disassembly_view.h"
#include "analysis/system_tape.h"
#include "bench/bench_tapes.h"
#include "content/file_content.h"
#include "disasm/assembly_source.h"

namespace bitloom {
namespace {

using bench::RunProducer;
using enum TapeSpeed;
using enum TapeContent;

// 16 KiB of code that runs straight through, so that every byte is read as an
// instruction: loads, an indexed load, a ROM call, a compare and a branch.
test::Bytes SystemCodeTape16K() {
  const test::Bytes unit = {0x21, 0x00, 0x3C, 0xDD, 0x7E, 0x05, 0xCD, 0x33,
                            0x00, 0xFE, 0x0D, 0x28, 0x02, 0x23, 0x00, 0x00};
  test::Bytes tape(256, 0x00);
  tape.insert(tape.end(), {0xA5, 0x55, 'G', 'A', 'M', 'E', '0', '1'});
  for (std::uint32_t block = 0; block < 64; ++block) {
    test::Bytes data;
    while (data.size() < 256) data.insert(data.end(), unit.begin(), unit.end());
    const test::Bytes b = test::SystemBlockBytes({static_cast<std::uint16_t>(0x5200 + block * 256), data});
    tape.insert(tape.end(), b.begin(), b.end());
  }
  tape.insert(tape.end(), {0x78, 0x00, 0x52});
  return tape;
}

void BM_ReadContentSystem16K(benchmark::State& state) {
  TapeFile file;
  test::FillTapeFile(file, L2, System, bench::SystemTape(16 * 1024));
  for (auto _ : state) benchmark::DoNotOptimize(ReadContent(file).blocks.data());
}
BENCHMARK(BM_ReadContentSystem16K)->Unit(benchmark::kMillisecond);

void BM_DisassemblyTab16K(benchmark::State& state) {
  RunProducer(state, bench::SystemTape(16 * 1024), L2, System, ListDisassembly, false);
}
BENCHMARK(BM_DisassemblyTab16K)->Unit(benchmark::kMillisecond);

void BM_DisassemblyTab16KAllCode(benchmark::State& state) {
  RunProducer(state, SystemCodeTape16K(), L2, System, ListDisassembly, false);
}
BENCHMARK(BM_DisassemblyTab16KAllCode)->Unit(benchmark::kMillisecond);

void BM_AssemblySource16K(benchmark::State& state) {
  TapeFile file;
  test::FillTapeFile(file, L2, System, SystemCodeTape16K());
  const disasm::Program program = LoadedProgram(file);
  for (auto _ : state) benchmark::DoNotOptimize(disasm::AssemblySource(program, {true, true}).data());
}
BENCHMARK(BM_AssemblySource16K)->Unit(benchmark::kMillisecond);

void BM_DisassemblyTabLevel1Dump64K(benchmark::State& state) {
  RunProducer(state, bench::Level1DumpTape(0x10001), L1, Level1Dump, ListDisassembly, false);
}
BENCHMARK(BM_DisassemblyTabLevel1Dump64K)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
