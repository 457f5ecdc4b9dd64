/*
 * Counts the cores open to this process on the first call and keeps that number afterwards.
 */
#include "base/cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace bitloom {
namespace {

unsigned CountCores() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  // hardware_concurrency may give 0 for unknown, so 1 is the least returned.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

unsigned UsableCores() {
  static const unsigned cores = CountCores();
  return cores;
}

}  // namespace bitloom
