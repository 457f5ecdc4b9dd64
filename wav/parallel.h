#pragma once
// Runs the pieces of one job on several cores: piece 0 on the calling thread,
// the others each on a thread of its own, or on the calling thread too where
// no thread can be started. Returns when all are done.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "base/cores.h"

namespace bitloom {

// How many pieces a job of `items` is worth splitting into, at least
// `perPiece` items each and no more than `most`.
inline std::size_t PieceCount(std::size_t items, std::size_t perPiece, std::size_t most) {
  const std::size_t cores = UsableCores();
  const std::size_t worth = items / perPiece;
  return std::max<std::size_t>(1, std::min({worth, cores, most}));
}

template <typename Piece>
void RunPieces(std::size_t count, Piece piece) {
  std::vector<std::thread> threads;
  std::size_t started = 1;  // pieces [1, started) run on threads of their own
  try {
    // Room for every thread first: a thread that runs must never be dropped.
    threads.reserve(count);
    for (; started < count; ++started) threads.emplace_back(piece, started);
  } catch (...) {
    // No thread could be started, or kept: the rest run here.
  }
  piece(std::size_t{0});
  for (std::size_t p = started; p < count; ++p) piece(p);
  for (std::thread& t : threads) t.join();
}

}  // namespace bitloom
