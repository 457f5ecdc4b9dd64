#include "wav/file_mapping.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace bitloom {

#ifndef _WIN32
namespace {

// The address ranges of the live mappings. A signal handler can reach nothing
// but process-wide state, so this table is one; slots are claimed and freed
// with atomic operations, never locked, as the handler may run at any time.
constexpr int kSlots = 32;
struct Range {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
};
Range g_ranges[kSlots];
struct sigaction g_previous {};

void ForwardToPrevious(int sig, siginfo_t* info, void* context) {
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
    return;
  }
  // Not ours: with the default action back in place, the faulting access
  // faults again on return and ends the process as it would have.
  signal(sig, SIG_DFL);
}

void OnBusError(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (Range& r : g_ranges) {
    const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = r.end.load(std::memory_order_acquire);
    if (begin == 0 || addr < begin || addr >= end) continue;
    // The file lost its tail: everything from this page on reads as zeros.
    const std::uintptr_t from = addr & ~(page - 1);
    void* got = mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = savedErrno;
    if (got != MAP_FAILED) return;
    break;
  }
  errno = savedErrno;
  ForwardToPrevious(sig, info, context);
}

bool InstallHandler() {
  struct sigaction sa {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  return sigaction(SIGBUS, &sa, &g_previous) == 0;
}

bool HandlerInstalled() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] { installed = InstallHandler(); });
  return installed;
}

int Claim(std::uintptr_t begin, std::uintptr_t end) {
  for (int i = 0; i < kSlots; ++i) {
    std::uintptr_t expected = 0;
    if (g_ranges[i].begin.compare_exchange_strong(expected, begin, std::memory_order_acq_rel)) {
      g_ranges[i].end.store(end, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void Free(std::uintptr_t begin) {
  for (Range& r : g_ranges) {
    if (r.begin.load(std::memory_order_acquire) == begin) {
      r.end.store(0, std::memory_order_release);
      r.begin.store(0, std::memory_order_release);
      return;
    }
  }
}

}  // namespace
#endif

FileMapping::FileMapping(FileMapping&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

#ifdef _WIN32

// The system's mapping calls are Windows API, which the core does not
// include; there every recording is read.
FileMapping FileMapping::Map(int, std::uint64_t, std::size_t) { return {}; }

void FileMapping::Unmap() {}

#else

FileMapping FileMapping::Map(int fd, std::uint64_t offset, std::size_t length) {
  FileMapping m;
  if (fd < 0 || length == 0 || !HandlerInstalled()) return m;
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset & ~(page - 1);
  const std::size_t lead = static_cast<std::size_t>(offset - start);
  const std::size_t bytes = lead + length;
  void* base = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) return m;
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  if (Claim(begin, begin + bytes) < 0) {
    munmap(base, bytes);
    return m;
  }
  m.base_ = base;
  m.mappedBytes_ = bytes;
  m.data_ = static_cast<const std::uint8_t*>(base) + lead;
  m.size_ = length;
  return m;
}

void FileMapping::Unmap() {
  if (!base_) return;
  Free(reinterpret_cast<std::uintptr_t>(base_));
  munmap(base_, mappedBytes_);
  base_ = nullptr;
  mappedBytes_ = 0;
  data_ = nullptr;
  size_ = 0;
}

#endif

}  // namespace bitloom
