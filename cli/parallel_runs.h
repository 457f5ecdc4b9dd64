#pragma once
// Works on several recordings at once and prints their outputs in argument
// order. Each recording runs in a process of its own, so the process-wide
// allocation ledger and everything below it stay single-threaded; without
// fork (Windows) they run one after the other.

#include <cstddef>
#include <functional>
#include <string>

#include "cli/cli_session.h"

namespace bitloom {

struct RunOutput {
  std::string out;
  std::string err;
  int status = 0;
};

// job(i, io) for every i below count, at most `jobs` at a time (1: one after
// the other in this process). emit(i, output) is called in the order of i,
// as soon as job i and every job before it have finished. A job that does not
// end normally reports status 70.
void RunInOrder(std::size_t count, unsigned jobs, const std::function<int(std::size_t, Io)>& job,
                const std::function<void(std::size_t, const RunOutput&)>& emit);

// The default for -j: the number of cores.
unsigned DefaultJobs();

}  // namespace bitloom
