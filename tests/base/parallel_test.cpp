#include "base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/stretch_walk.h"

namespace bitloom {
namespace {

TEST(RunPieces, RunsEveryPieceOnceAndThrowsTheFirstFaultAfterAllAreDone) {
  for (std::size_t count : {1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(count);
    EXPECT_THROW(RunPieces(count,
                           [&](std::size_t p) {
                             runs[p].fetch_add(1);
                             if (p == count / 2) throw std::runtime_error("piece");
                           }),
                 std::runtime_error);
    for (std::size_t p = 0; p < count; ++p) EXPECT_EQ(runs[p].load(), 1) << count << " pieces, piece " << p;
  }
}

// A walk whose step from p goes to a place depending on p alone, as the
// decoders' searches do.
struct Step {
  std::uint32_t from;
  std::uint32_t next;
};
std::uint32_t NextFrom(std::uint32_t p) { return p + 1 + (p * 7919u) % 23u; }

TEST(JoinStretchWalks, GivesTheStepsOfOneWalkFromTheStart) {
  constexpr std::uint32_t n = 5000;
  std::vector<std::uint32_t> single;
  for (std::uint32_t p = 0; p < n; p = NextFrom(p)) single.push_back(p);

  for (std::uint32_t stretches : {1u, 2u, 5u, 64u}) {
    std::vector<std::uint32_t> bounds;
    for (std::uint32_t k = 0; k <= stretches; ++k) bounds.push_back(n * k / stretches);
    // Each stretch walked ahead from a start of its own (the second from one
    // on the walk from the start), some past their end, one not at all.
    std::vector<std::vector<Step>> ahead(stretches);
    for (std::uint32_t k = 1; k < stretches; ++k) {
      if (k == 3) continue;
      const std::uint32_t end = k % 2 ? bounds[k + 1] : std::min(n, bounds[k + 1] + 40);
      std::uint32_t p = bounds[k] + k % 5;
      if (k == 1) p = *std::lower_bound(single.begin(), single.end(), bounds[k]);
      for (; p < end; p = NextFrom(p)) ahead[k].push_back({p, NextFrom(p)});
    }
    std::vector<std::uint32_t> joined;
    std::size_t taken = 0;
    JoinStretchWalks(
        0, n, bounds, ahead,
        [&](Step& s) {
          joined.push_back(s.from);
          ++taken;
          return s.next;
        },
        [&](std::uint32_t p) {
          joined.push_back(p);
          return NextFrom(p);
        });
    EXPECT_EQ(joined, single) << stretches << " stretches";
    if (stretches > 1) {
      EXPECT_GT(taken, 0u) << stretches << " stretches";
    }
  }
}

}  // namespace
}  // namespace bitloom
