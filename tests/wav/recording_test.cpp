#include "wav/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace bitloom {
namespace {

// The plain reading: every frame and every clamped difference in turn.
LevelExtremes Plain(const std::vector<std::int16_t>& s, std::size_t begin, std::size_t end) {
  LevelExtremes e;
  for (std::size_t i = begin; i < end; ++i) {
    const std::int16_t d = Delta(s.data(), i);
    e.deltaMin = std::min(e.deltaMin, d);
    e.deltaMax = std::max(e.deltaMax, d);
    e.sampleMin = std::min(e.sampleMin, s[i]);
    e.sampleMax = std::max(e.sampleMax, s[i]);
  }
  return e;
}

void ExpectSame(const LevelExtremes& got, const LevelExtremes& want, const char* what, std::size_t at) {
  EXPECT_EQ(got.deltaMin, want.deltaMin) << what << " " << at;
  EXPECT_EQ(got.deltaMax, want.deltaMax) << what << " " << at;
  EXPECT_EQ(got.sampleMin, want.sampleMin) << what << " " << at;
  EXPECT_EQ(got.sampleMax, want.sampleMax) << what << " " << at;
}

// Quiet noise with a few lone extremes, each at a place where a split or a
// vector step could lose it: the edges of blocks and of the cores' pieces,
// and full-scale jumps whose differences clamp.
std::vector<std::int16_t> Signal(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::int16_t> s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(static_cast<int>(rng() % 2001) - 1000);
  for (int k = 0; k < 400; ++k) {
    const std::size_t block = rng() % (n / kSummaryBlock);
    const std::size_t edge = block * kSummaryBlock + (rng() % 3 == 0 ? kSummaryBlock - 1 : rng() % 2);
    s[std::min(edge, n - 1)] =
        static_cast<std::int16_t>(rng() % 2 ? 32767 - rng() % 20 : -32768 + rng() % 20);
  }
  return s;
}

// Long enough to be split across cores: the whole and every block come out as
// one plain pass gives them, however the work was split.
TEST(LevelExtremes, SeveralCoresGiveWhatOnePassGives) {
  for (const std::size_t n : {std::size_t{17} << 20, (std::size_t{9} << 20) + 777}) {
    const std::vector<std::int16_t> s = Signal(n, static_cast<std::uint32_t>(n));
    std::vector<LevelExtremes> blocks(n / kSummaryBlock);
    ExpectSame(ComputeExtremes(s.data(), n, blocks.data()), Plain(s, 0, n), "whole of", n);
    ExpectSame(ComputeExtremes(s.data(), n), Plain(s, 0, n), "without blocks, whole of", n);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      ExpectSame(blocks[b], Plain(s, b * kSummaryBlock, (b + 1) * kSummaryBlock), "block", b);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A stretch drawn from the block summary and the frames at its edges has the
// extremes of its own frames: within one block, across a few, from the first
// frame, up to the last frame and into the tail that no whole block covers.
TEST(LevelExtremes, AStretchFromTheSummaryHasTheExtremesOfItsFrames) {
  const std::size_t n = 40 * kSummaryBlock + 300;
  const std::vector<std::int16_t> s = Signal(n, 11);
  Recording rec;
  ASSERT_TRUE(MakeRecording(s, 44100, true, rec));
  ASSERT_EQ(rec.summary.size(), 40u);
  std::mt19937 rng(4);
  std::vector<std::pair<std::size_t, std::size_t>> stretches = {{0, n},
                                                                {0, 1},
                                                                {n - 1, n},
                                                                {0, kSummaryBlock},
                                                                {kSummaryBlock, 2 * kSummaryBlock},
                                                                {kSummaryBlock - 1, kSummaryBlock + 1},
                                                                {39 * kSummaryBlock + 5, n},
                                                                {40 * kSummaryBlock, n}};
  for (int k = 0; k < 3000; ++k) {
    const std::size_t a = rng() % n;
    const std::size_t len = 1 + rng() % (k % 2 ? 64 : 6 * kSummaryBlock);
    stretches.emplace_back(a, std::min(n, a + len));
  }
  for (const auto& [begin, end] : stretches) {
    const LevelExtremes want = Plain(s, begin, end);
    std::int16_t lo = 0, hi = 0;
    rec.RangeExtremes(begin, end, false, lo, hi);
    EXPECT_EQ(lo, want.sampleMin) << "samples " << begin << ".." << end;
    EXPECT_EQ(hi, want.sampleMax) << "samples " << begin << ".." << end;
    rec.RangeExtremes(begin, end, true, lo, hi);
    EXPECT_EQ(lo, want.deltaMin) << "differences " << begin << ".." << end;
    EXPECT_EQ(hi, want.deltaMax) << "differences " << begin << ".." << end;
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace bitloom
