#pragma once

// One pass of the window's whole load, shared by the benchmarks that time it:
// read the recording, demodulate it and frame every file found.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom::bench {

// False (with the state told why) when the recording could not be read.
inline bool WholeLoad(benchmark::State& state, const std::string& path, std::size_t& files,
                      std::uint32_t& samples) {
  Recording rec;
  TapeFileList list;
  if (LoadWav(path, rec)) {
    state.SkipWithError("the recording could not be read");
    return false;
  }
  DemodulateAll(rec, list);
  for (TapeFile* f = list.head(); f; f = f->next.get()) FrameAndClassify(*f);
  files = list.size();
  samples = rec.sampleCount;
  benchmark::DoNotOptimize(list.head());
  return true;
}

}  // namespace bitloom::bench
