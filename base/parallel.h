#pragma once
// The one way the program runs work on several cores: the pieces of one job,
// piece 0 on the calling thread, the others each on a thread of its own, or
// on the calling thread too where no thread can be started. Returns when all
// are done; a piece that throws does not stop the others, and the first
// exception (by piece number) is thrown again once every piece is over.

#include <algorithm>
#include <cstddef>
#include <exception>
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
  if (count == 0) return;
  std::vector<std::exception_ptr> faults;
  std::vector<std::thread> threads;
  try {
    // Room for every thread and its fault first: a thread that runs must never
    // be dropped.
    faults.resize(count);
    threads.reserve(count);
  } catch (...) {
    // Without room the pieces run here, one after another.
    for (std::size_t p = 0; p < count; ++p) piece(p);
    return;
  }
  const auto guarded = [&piece, &faults](std::size_t p) {
    try {
      piece(p);
    } catch (...) {
      faults[p] = std::current_exception();
    }
  };
  std::size_t started = 1;  // pieces [1, started) run on threads of their own
  try {
    for (; started < count; ++started) threads.emplace_back(guarded, started);
  } catch (...) {
    // No further thread could be started: the rest run here.
  }
  guarded(0);
  for (std::size_t p = started; p < count; ++p) guarded(p);
  for (std::thread& t : threads) t.join();
  for (std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
}

}  // namespace bitloom
