// The two writers: CAS bytes and the clean WAV, into memory and through the
// safely replaced output file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

// Three 16 KiB files, one at each speed: a long Level II program, a SYSTEM tape
// at high speed and a Level I dump.
void MakeFiles(TapeFileList& list) {
  std::vector<std::uint8_t> raw(16384);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (TapeSpeed speed : {TapeSpeed::L2, TapeSpeed::HI, TapeSpeed::L1}) {
    TapeFile* f = list.AppendNew();
    f->raw.AssignCopy(raw.data(), raw.size());
    f->speed = speed;
    f->selected = 1;
  }
}

void BM_CleanWavToMemory(benchmark::State& state) {
  TapeFileList files;
  MakeFiles(files);
  std::uint64_t samples = 0;
  for (auto _ : state) {
    MemorySink sink;
    CleanWavWriter w(sink);
    w.BeginWav();
    for (const TapeFile* f = files.head(); f; f = f->next.get())
      w.AddTapeFile(f->raw.data(), f->rawLength(), f->speed);
    w.FinishWav();
    samples += w.wavOutPos();
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_CleanWavToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
  TapeFileList files;
  MakeFiles(files);
  const auto kind = static_cast<SaveKind>(state.range(0));
  const auto path = (std::filesystem::temp_directory_path() / "bitloom-bench-save.out").string();
  const std::uint64_t size = kind == SaveKind::Cas ? CasSize(files) : CleanWavSize(files, 2);
  for (auto _ : state) {
    if (WriteSave(files, kind, 2, path)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
