#pragma once
// The half-hour recordings the whole-load benchmarks share: 44.1 kHz 16-bit
// mono WAV files made from the sample tapes and three larger programs, six
// programs at all three speeds repeated for 30 minutes, either with a second
// of silence between programs or back to back. Written once to the temporary
// directory and reused.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace bitloom::bench {

enum class Gaps { Silence, None };

// The path of the recording, written first if it is not there yet.
const std::string& HalfHourPath(Gaps gaps);

// Reads the file front to back through a small buffer, as `cat FILE >
// /dev/null` does: the floor any load of it stands on. Returns the bytes read.
std::size_t ReadWholeFile(const std::string& path);

// A benchmark's first argument: 1 for the recording with gaps, 0 without.
Gaps GapsOf(const benchmark::State& state);

// The floor, to register beside the loads it stands under: the recording the
// first argument names, read as `cat` reads it.
void BM_ReadFile(benchmark::State& state);

}  // namespace bitloom::bench
