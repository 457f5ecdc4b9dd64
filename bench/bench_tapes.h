#pragma once
// The producer benchmarks' inputs, sound tape images of a chosen size that
// walk each analyser's main path over realistic content, and their runner.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/list_sink.h"
#include "decode/tape_file.h"
#include "tests/support/tape_bytes.h"

namespace bitloom::bench {

using Bytes = std::vector<std::uint8_t>;

// n bytes cycling through [lo, hi].
Bytes Pattern(std::size_t n, std::uint8_t lo = 0, std::uint8_t hi = 255);
// A Level II BASIC tape of PRINT lines, its program about `size` bytes.
Bytes Level2Program(std::size_t size);
// A SYSTEM tape of size / 256 contiguous 256-byte blocks from 5200h.
Bytes SystemTape(std::size_t size);
// A Level I BASIC tape of 100-character lines, about `size` bytes.
Bytes Level1Program(std::size_t size);
// A Level I machine-code tape of `size` program bytes after the transfer address.
Bytes Level1Code(std::size_t size);
// A Level I memory dump of `size` memory bytes (65536 and a checksum make it complete).
Bytes Level1DumpTape(std::size_t size);

// Runs one producer over `bytes` as a file of the given speed and kind, a
// fresh list each time; with expectSound, an input whose analysis is missing
// or ends "bad" is reported as an error rather than measured.
template <typename Produce>
void RunProducer(benchmark::State& state, const Bytes& bytes, TapeSpeed speed, TapeContent content,
                 Produce produce, bool expectSound = true) {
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
  if (expectSound && (sink.lines.empty() || sink.lines.back() == "bad"))
    state.SkipWithError("input not sound");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
  state.counters["lines"] = static_cast<double>(sink.lines.size());
}

}  // namespace bitloom::bench
