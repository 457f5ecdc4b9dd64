#pragma once
// Runs the pieces of one job on several cores: piece 0 on the calling thread,
// the others each on a thread of its own, or on the calling thread too where
// no thread can be started. Returns when all are done.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace bitloom {

// How many pieces a job of `items` is worth splitting into, at least
// `perPiece` items each and no more than `most`.
inline std::size_t PieceCount(std::size_t items, std::size_t perPiece, std::size_t most) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t worth = items / perPiece;
  return std::max<std::size_t>(1, std::min({worth, cores, most}));
}

template <typename Piece>
void RunPieces(std::size_t count, Piece piece) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> here;
  for (std::size_t p = 1; p < count; ++p) {
    try {
      threads.emplace_back(piece, p);
    } catch (const std::system_error&) {
      here.push_back(p);
    }
  }
  piece(std::size_t{0});
  for (std::size_t p : here) piece(p);
  for (std::thread& t : threads) t.join();
}

}  // namespace bitloom
