#include "save/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "base/native_path.h"

namespace bitloom {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path walk

UserMessage Failure(const char* text) { return {text, kTitleWhatBang, MessageIcon::Exclamation}; }

#ifndef _WIN32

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

#endif

}  // namespace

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

#ifdef _WIN32

// Windows: wide-character paths, binary mode, and the replacement by
// std::filesystem::rename, which is MoveFileExW with MOVEFILE_REPLACE_EXISTING
// there. Links are not followed: the file named is the file replaced.

namespace {

constexpr int kTempAttempts = 100;
constexpr unsigned kMaxPiece = 1u << 30;  // _write counts in an unsigned int

std::string FolderOf(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return ".";
  return path.substr(0, sep + 1);
}

}  // namespace

std::optional<UserMessage> OutputFile::Open(const std::string& path) {
  Abandon();
  failed_ = false;
  target_ = path;
  if (path.empty()) return Failure(kErrorOpeningFile);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(NativePath(target_), ec);
  if (fs::exists(st)) {
    if (!fs::is_regular_file(st)) return Failure(kErrorOpeningFile);
    // The rename would replace a read-only file: refuse what could not be
    // opened for writing in place (an administrator may open it all the same).
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) return Failure(kErrorOpeningFile);
    const int probe = ::_wopen(NativePath(target_).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (probe < 0) return Failure(kErrorOpeningFile);
    ::_close(probe);
  } else if (st.type() != fs::file_type::not_found) {
    return Failure(kErrorOpeningFile);
  }

  std::random_device random;
  const std::string folder = FolderOf(target_);
  for (int attempt = 0; attempt < kTempAttempts && fd_ < 0; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".bitloom-%08x", static_cast<unsigned>(random()));
    const std::string candidate =
        (folder.ends_with('/') || folder.ends_with('\\') ? folder : folder + "/") + name;
    int fd = -1;
    const errno_t err = ::_wsopen_s(&fd, NativePath(candidate).c_str(),
                                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYRW,
                                    _S_IREAD | _S_IWRITE);
    if (err == 0) {
      fd_ = fd;
      temp_ = candidate;
    } else if (err != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return Failure(kErrorOpeningFile);
  if (!buffer_.Allocate(kBufferBytes)) {
    Abandon();
    return Failure(kErrorOpeningFile);
  }
  return std::nullopt;
}

bool OutputFile::WriteAll(const std::uint8_t* p, std::size_t n) {
  while (n) {
    const int done = ::_write(fd_, p, static_cast<unsigned>(std::min<std::size_t>(n, kMaxPiece)));
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (!Flush()) {
    failed_ = true;
    return;
  }
  // No positioned write here: seek, write, and return to where appending goes on.
  const __int64 end = ::_telli64(fd_);
  if (end < 0 || ::_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0 ||
      !WriteAll(static_cast<const std::uint8_t*>(data), n) || ::_lseeki64(fd_, end, SEEK_SET) < 0) {
    failed_ = true;
  }
}

std::optional<UserMessage> OutputFile::Commit() {
  if (fd_ < 0) return Failure(kErrorWritingFile);
  bool ok = Flush();
  buffer_.Release();
  // A full disk may show only at the flush to disk or at the close.
  ok = ::_commit(fd_) == 0 && ok;
  ok = ::_close(fd_) == 0 && ok;
  fd_ = -1;
  std::error_code ec;
  if (ok) std::filesystem::rename(NativePath(temp_), NativePath(target_), ec);
  if (!ok || ec) {
    Abandon();
    return Failure(kErrorWritingFile);
  }
  temp_.clear();
  return std::nullopt;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::_wunlink(NativePath(temp_).c_str());
  temp_.clear();
  buffer_.Release();
}

#else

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

#endif

}  // namespace bitloom
