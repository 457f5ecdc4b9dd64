#pragma once
// The one way the program runs work on several cores: the pieces of one job,
// piece 0 on the calling thread, the others each on a thread of its own, or
// on the calling thread too where no thread can be started. Returns when all
// are done. A piece that throws on the calling thread stops the pieces left
// to that thread; once every thread is done, the calling thread's fault (or
// else the first thread's, by piece number) is thrown again.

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
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> faults;  // of the pieces on threads of their own
  std::size_t started = 1;                 // pieces [1, started) run on threads of their own
  try {
    // Room for every thread and its fault first: a thread that runs must never
    // be dropped.
    faults.resize(count);
    threads.reserve(count);
    for (; started < count; ++started) {
      threads.emplace_back(
          [&piece, &faults](std::size_t p) {
            try {
              piece(p);
            } catch (...) {
              faults[p] = std::current_exception();
            }
          },
          started);
    }
  } catch (...) {
    // No further thread could be started: the rest run here.
  }
  std::exception_ptr here;
  try {
    for (std::size_t p = 0; p < count; p = p == 0 ? started : p + 1) piece(p);
  } catch (...) {
    here = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  if (here) std::rethrow_exception(here);
  for (std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
}

}  // namespace bitloom
