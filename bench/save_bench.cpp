// The two writers: CAS bytes and the clean WAV, as a save runs them, into
// memory and through the safely replaced output file, beside the floor of
// putting as many bytes in place.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/output_file.h"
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
  const std::vector<TapeFile*> selected = SelectedFiles(files);
  SaveOptions options;
  options.kind = SaveKind::Wav;
  std::uint64_t samples = 0;
  for (auto _ : state) {
    MemorySink sink;
    WriteExport(selected, options, sink);
    samples += sink.bytes().size() - kCleanWavHeaderBytes;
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
  SaveOptions options;
  options.kind = kind;
  options.pauseSeconds = 2;
  const std::vector<TapeFile*> selected = SelectedFiles(files);
  const std::uint64_t size =
      kind == SaveKind::Cas ? CasSize(selected, options) : CleanWavSize(selected, options);
  for (auto _ : state) {
    if (WriteSave(files, options, path)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of BM_SaveToFile: as many bytes, already made, put in place
// through the same output file.
void BM_FloorToFile(benchmark::State& state) {
  TapeFileList files;
  MakeFiles(files);
  SaveOptions options;
  options.kind = static_cast<SaveKind>(state.range(0));
  options.pauseSeconds = 2;
  const std::vector<TapeFile*> selected = SelectedFiles(files);
  const std::vector<std::uint8_t> bytes(
      options.kind == SaveKind::Cas ? CasSize(selected, options) : CleanWavSize(selected, options), 0x80);
  const auto path = (std::filesystem::temp_directory_path() / "bitloom-bench-floor.out").string();
  for (auto _ : state) {
    OutputFile out;
    if (out.Open(path) || (out.Write(bytes.data(), bytes.size()), out.Commit())) {
      state.SkipWithError("write failed");
      return;
    }
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FloorToFile)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bitloom
