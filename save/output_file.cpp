#include "save/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace bitloom {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path walk

UserMessage Failure(const char* text) { return {text, kTitleWhatBang, MessageIcon::Exclamation}; }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which need not exist yet); empty
// for a loop.
std::string FollowLinks(std::string path) {
  std::vector<char> link(PATH_MAX + 1);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (n < 0) return path;
    std::string next(link.data(), static_cast<std::size_t>(n));
    path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
  }
  return {};
}

unsigned DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

std::optional<UserMessage> OutputFile::Open(const std::string& path) {
  Abandon();
  failed_ = false;
  target_ = FollowLinks(path);
  if (target_.empty() || path.empty()) return Failure(kErrorOpeningFile);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Failure(kErrorOpeningFile);
    // The rename would replace a file its owner made read-only: refuse what
    // could not be opened for writing in place.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return Failure(kErrorOpeningFile);
    ::close(probe);
    mode_ = static_cast<unsigned>(st.st_mode) & 07777u;
  } else if (errno == ENOENT) {
    mode_ = DefaultMode();
  } else {
    return Failure(kErrorOpeningFile);
  }

  std::string name = FolderOf(target_) + "/.bitloom-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Failure(kErrorOpeningFile);
  fd_ = fd;
  temp_ = name;
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || !buffer_.Allocate(kBufferBytes)) {
    Abandon();
    return Failure(kErrorOpeningFile);
  }
  return std::nullopt;
}

bool OutputFile::WriteAll(const std::uint8_t* p, std::size_t n) {
  while (n) {
    const ssize_t done = ::write(fd_, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool OutputFile::Flush() {
  if (failed_ || fd_ < 0) return false;
  if (buffer_.size() && !WriteAll(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.set_size(0);
  return !failed_;
}

void OutputFile::Write(const void* data, std::size_t n) {
  if (failed_ || fd_ < 0) {
    failed_ = true;
    return;
  }
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (buffer_.size() + n > buffer_.capacity()) {
    if (!Flush()) return;
    if (n >= buffer_.capacity()) {
      if (!WriteAll(p, n)) failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.data() + buffer_.size(), p, n);
  buffer_.set_size(buffer_.size() + n);
}

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (!Flush()) {
    failed_ = true;
    return;
  }
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n) {
    const ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      failed_ = true;
      return;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
}

std::optional<UserMessage> OutputFile::Commit() {
  if (fd_ < 0) return Failure(kErrorWritingFile);
  bool ok = Flush();
  buffer_.Release();
  // A full disk may show only at the flush to disk or at the close.
  ok = ::fsync(fd_) == 0 && ok;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Abandon();
    return Failure(kErrorWritingFile);
  }
  temp_.clear();
  // Best effort: make the rename itself survive a crash.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.Release();
}

}  // namespace bitloom
