#include "base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/stretch_walk.h"

namespace bitloom {
namespace {

TEST(RunPieces, RunsEveryPieceOnceAndThrowsAFaultOnlyOnceAllAreDone) {
  // A fault on the calling thread (piece 0) or on a thread of its own.
  const struct { std::size_t count, throwing; } cases[] = {{1, 0}, {2, 1}, {7, 0}, {7, 3}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> done(c.count);
    EXPECT_THROW(RunPieces(c.count,
                           [&](std::size_t p) {
                             if (p == c.throwing) throw std::runtime_error("piece");
                             // Slow enough that a return before the joins would find it unfinished.
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             done[p].fetch_add(1);
                           }),
                 std::runtime_error);
    for (std::size_t p = 0; p < c.count; ++p) {
      EXPECT_EQ(done[p].load(), p == c.throwing ? 0 : 1) << c.count << " pieces, piece " << p;
    }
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
