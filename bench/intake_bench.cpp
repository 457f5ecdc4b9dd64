// Opening a .cas tape and tokenising BASIC text, beside their floor: reading
// the file. Opening renders the clean recording of every file, which is most
// of its cost.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intake/tape_image.h"
#include "intake/tape_open.h"
#include "samples/sample_tapes.h"
#include "wav/byte_source.h"

namespace bitloom {
namespace {

namespace fs = std::filesystem;

// A collector's tape: the sample tapes `copies` times over.
std::string WriteCas(int copies) {
  const fs::path path =
      fs::temp_directory_path() / ("bitloom-intake-bench-" + std::to_string(copies) + ".cas");
  // The stream is closed, and its buffer written out, when the function returns, so the caller can
  // read the path at once.
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < copies; ++i) {
    for (const SampleTape& tape : SampleTapes())
      out.write(reinterpret_cast<const char*>(tape.raw.data()),
                static_cast<std::streamsize>(tape.raw.size()));
  }
  return path.string();
}

// A listing of `lines` lines of the kinds programs hold.
std::string WriteText(int lines) {
  const fs::path path =
      fs::temp_directory_path() / ("bitloom-intake-bench-" + std::to_string(lines) + ".txt");
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i <= lines; ++i) {
    out << i * 10
        << (i % 3 == 0   ? " IF A>B THEN PRINT \"BIGGER\";A ELSE GOSUB 1000 ' COMPARE"
            : i % 3 == 1 ? " FOR I=1 TO 100:X=X+SIN(I)*COS(I):NEXT I"
                         : " DATA 1,2,3,\"FOUR:FIVE\",6")
        << "\r\n";
  }
  return path.string();
}

// Gives the whole file, or an empty vector if it cannot be opened. The benchmarks below call it
// inside their timed loops too, so BM_ReadTheFile shows how much of their time is reading.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  FileSource file;
  std::vector<std::uint8_t> bytes;
  if (!file.Open(path)) return bytes;
  bytes.resize(static_cast<std::size_t>(file.Size()));
  // Cuts the vector to what the read delivered, should that be less than the size reported.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

void BM_ReadTheFile(benchmark::State& state, bool text) {
  const std::string path =
      text ? WriteText(static_cast<int>(state.range(0))) : WriteCas(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> data = ReadWhole(path);
    // Summed over the passes, so the total below needs no factor of the iteration count, unlike
    // the benchmarks that keep the size of one pass.
    bytes += data.size();
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::remove(path.c_str());
}
// The captured flag picks the writer, and with it what the argument means: copies of the sample
// tapes for cas, lines of BASIC for text.
BENCHMARK_CAPTURE(BM_ReadTheFile, cas, false)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadTheFile, text, true)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SplitCas(benchmark::State& state) {
  const std::string path = WriteCas(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> data = ReadWhole(path);
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = ReadWhole(path);
    const Intake in = ReadCas(bytes, {});
    // There are three sample tapes, so 30 copies must come apart into 90; any other count would
    // mean that the time measured is not that of a correct split.
    if (in.tapes.size() != 3 * static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong split");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(data.size() * state.iterations()));
  std::remove(path.c_str());
}
BENCHMARK(BM_SplitCas)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_OpenCas(benchmark::State& state) {
  const std::string path = WriteCas(static_cast<int>(state.range(0)));
  const std::size_t size = ReadWhole(path).size();
  for (auto _ : state) {
    Recording rec;
    // Recording and list are made anew in each pass, so no pass finds files left by the one
    // before, and freeing them is part of the time.
    TapeFileList files;
    // The callback is a stub that loads nothing and leaves the recording and the list alone, so it
    // adds no decoding to the time.
    const AnyTapeLoad load = LoadAnyTape(
        path, rec, files, {}, [](const std::string&, Recording&, TapeFileList&) { return TapeLoad{}; });
    if (!load.load.found) state.SkipWithError("nothing opened");
    benchmark::DoNotOptimize(rec.sampleCount);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size * state.iterations()));
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenCas)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_TokeniseText(benchmark::State& state) {
  const std::string path = WriteText(static_cast<int>(state.range(0)));
  const std::size_t size = ReadWhole(path).size();
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = ReadWhole(path);
    const TokenisedProgram p = TokeniseLevel2Text(bytes);
    // A failure carries its own text, which becomes the message of the skipped benchmark.
    if (p.failure) state.SkipWithError(p.failure->c_str());
    benchmark::DoNotOptimize(p.program.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size * state.iterations()));
  std::remove(path.c_str());
}
BENCHMARK(BM_TokeniseText)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bitloom
