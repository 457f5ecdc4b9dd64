#include "cli/parallel_runs.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#define BITLOOM_HAS_FORK 1
#endif

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "base/alloc_ledger.h"
#include "base/cores.h"

namespace bitloom {
namespace {

RunOutput RunHere(std::size_t i, const std::function<int(std::size_t, Io)>& job) {
  std::ostringstream out, err;
  RunOutput r;
  r.status = job(i, Io{out, err});
  r.out = out.str();
  r.err = err.str();
  return r;
}

#if BITLOOM_HAS_FORK
constexpr int kExitCrashed = 70;

std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

struct Child {
  std::size_t index;
  std::FILE* out;
  std::FILE* err;
};
#endif

}  // namespace

unsigned DefaultJobs() { return UsableCores(); }

void RunInOrder(std::size_t count, unsigned jobs, const std::function<int(std::size_t, Io)>& job,
                const std::function<void(std::size_t, const RunOutput&)>& emit) {
#if !BITLOOM_HAS_FORK
  // Without fork the recordings are worked on one after the other: the
  // ledger and the layers below it are not made for threads.
  jobs = 1;
#endif
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) emit(i, RunHere(i, job));
    return;
  }
#if BITLOOM_HAS_FORK
  std::map<pid_t, Child> running;
  std::map<std::size_t, RunOutput> finished;
  std::size_t next = 0, emitted = 0;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  while (emitted < count) {
    while (next < count && running.size() < jobs) {
      std::FILE* out = std::tmpfile();
      std::FILE* err = std::tmpfile();
      const pid_t pid = out && err ? ::fork() : -1;
      if (pid == 0) {
        // The child reports through its two files and leaves without running
        // the parent's exit handlers or flushing its buffers.
        RunOutput r = RunHere(next, job);
        Ledger().CheckEmpty();
        WriteAll(::fileno(out), r.out);
        WriteAll(::fileno(err), r.err);
        ::_exit(r.status);
      }
      if (pid < 0) {
        // No process to spare: this one runs here.
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        finished[next] = RunHere(next, job);
      } else {
        running[pid] = {next, out, err};
      }
      ++next;
    }
    while (finished.count(emitted)) {
      emit(emitted, finished[emitted]);
      finished.erase(emitted++);
    }
    if (running.empty()) continue;
    int raw = 0;
    const pid_t pid = ::waitpid(-1, &raw, 0);
    if (pid < 0 && errno == EINTR) continue;
    // Without a child to wait for, whatever still runs counts as lost.
    const auto it = pid < 0 ? running.begin() : running.find(pid);
    if (it == running.end()) continue;
    RunOutput r;
    r.out = ReadAll(it->second.out);
    r.err = ReadAll(it->second.err);
    r.status = pid > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : kExitCrashed;
    if (r.status == kExitCrashed) r.err += "bitloom-cli: the work on this recording ended abnormally\n";
    std::fclose(it->second.out);
    std::fclose(it->second.err);
    finished[it->second.index] = std::move(r);
    running.erase(it);
  }
#endif
}

}  // namespace bitloom
