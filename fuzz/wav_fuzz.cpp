// The WAV reader over arbitrary bytes: every header, layout and length a file
// can claim. A load either succeeds with a recording whose differences and
// extremes agree with its samples, or fails leaving nothing loaded and nothing
// in the ledger. The first byte picks an allocation limit, so the refusal path
// of big loads runs too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "base/alloc_ledger.h"
#include "wav/byte_source.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace {

// A broken invariant names its line and aborts, which the fuzzer reports.
#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// Per-sample checks are the harness's own: their branches are left out of the
// coverage.
__attribute__((no_sanitize("coverage"))) bool AllEightBit(const std::int16_t* samples, std::uint32_t n) {
  bool all = true;
  for (std::uint32_t i = 0; i < n; ++i) all &= samples[i] >= -128 && samples[i] <= 127;
  return all;
}

void CheckLoaded(const bitloom::Recording& rec) {
  Require(rec.loaded());
  Require(rec.sampleRate >= 1 && rec.sampleRate <= bitloom::kMaxWavSampleRate);
  Require(rec.samples.size() == rec.sampleCount);
  Require(rec.summary.size() == rec.sampleCount / bitloom::kSummaryBlock);
  // The reader's one-pass figures must be what a plain recomputation gives.
  bitloom::Recording again;
  Require(
      bitloom::MakeRecording({rec.samples.data(), rec.sampleCount}, rec.sampleRate, rec.sixteenBit, again));
  Require(rec.deltaMin == again.deltaMin && rec.deltaMax == again.deltaMax);
  Require(rec.sampleMin == again.sampleMin && rec.sampleMax == again.sampleMax);
  if (!rec.sixteenBit) Require(AllEightBit(rec.samples.data(), rec.sampleCount));
}

void ReadOnce(std::span<const std::uint8_t> bytes, const bitloom::WavReadOptions& options) {
  const std::size_t held = bitloom::Ledger().Count();
  {
    bitloom::MemorySource source(bytes);
    bitloom::Recording rec;
    const auto failure = bitloom::ReadWav(source, "fuzz.wav", rec, options);
    if (failure) {
      Require(!rec.loaded() && rec.sampleCount == 0);
      Require(!failure->text.empty() && !failure->title.empty());
      Require(bitloom::Ledger().Count() == held);
    } else {
      CheckLoaded(rec);
      // Data plus both arrays fit the limit the load was given.
      Require(2ull * 2 * rec.sampleCount <= options.allocationLimit);
    }
  }
  Require(bitloom::Ledger().Count() == held);
}

}  // namespace

// A ledger error (a block recorded twice, an unknown removal) is a finding.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bitloom::Ledger().SetReporter([] { std::abort(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> wav(data + 1, size - 1);
  ReadOnce(wav, {});
  // A limit around the size of the input itself: some loads pass, some are refused.
  bitloom::WavReadOptions small;
  small.allocationLimit = std::uint64_t{data[0]} * size / 16;
  ReadOnce(wav, small);
  return 0;
}
