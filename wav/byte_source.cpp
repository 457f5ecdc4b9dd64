#include "wav/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/native_path.h"

namespace bitloom {

std::size_t MemorySource::Read(void* dst, std::size_t n) {
  const std::uint64_t left = bytes_.size() - pos_;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
  if (count) std::memcpy(dst, bytes_.data() + pos_, count);
  pos_ += count;
  return count;
}

std::size_t MemorySource::ReadAt(std::uint64_t pos, void* dst, std::size_t n) const {
  if (pos >= bytes_.size()) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - pos));
  std::memcpy(dst, bytes_.data() + pos, count);
  return count;
}

bool MemorySource::Seek(std::uint64_t pos) {
  if (pos > bytes_.size()) return false;
  pos_ = pos;
  return true;
}

FileSource::~FileSource() { Close(); }

#ifdef _WIN32

// Windows: the path is UTF-8, opened through the wide-character call, and
// always in binary mode (text mode would turn CR LF into LF). There are no
// FIFOs to wait on.
bool FileSource::Open(const std::string& path) {
  Close();
  const int fd = ::_wopen(NativePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return false;
  }
  fd_ = fd;
  pos_ = 0;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

void FileSource::Close() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  pos_ = 0;
  size_ = 0;
}

namespace {

std::size_t ReadAll(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  constexpr std::size_t kMaxPiece = 1u << 30;  // _read counts in an unsigned int
  while (done < n) {
    const int got = ::_read(fd, out + done, static_cast<unsigned>(std::min(n - done, kMaxPiece)));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

std::size_t FileSource::Read(void* dst, std::size_t n) {
  if (fd_ < 0) return 0;
  const std::lock_guard lock(positionLock_);
  const std::size_t done = ReadAll(fd_, static_cast<std::uint8_t*>(dst), n);
  pos_ += done;
  return done;
}

std::size_t FileSource::ReadAt(std::uint64_t pos, void* dst, std::size_t n) const {
  if (fd_ < 0) return 0;
  const std::lock_guard lock(positionLock_);
  std::size_t done = 0;
  if (::_lseeki64(fd_, static_cast<__int64>(pos), SEEK_SET) >= 0)
    done = ReadAll(fd_, static_cast<std::uint8_t*>(dst), n);
  ::_lseeki64(fd_, static_cast<__int64>(pos_), SEEK_SET);
  return done;
}

// Windows gets no mapping (FileMapping is POSIX only): its samples are read.
FileMapping FileSource::Map(std::uint64_t, std::size_t) const { return {}; }

bool FileSource::Seek(std::uint64_t pos) {
  if (fd_ < 0 || pos > size_) return false;
  const std::lock_guard lock(positionLock_);
  if (::_lseeki64(fd_, static_cast<__int64>(pos), SEEK_SET) < 0) return false;
  pos_ = pos;
  return true;
}

#else

bool FileSource::Open(const std::string& path) {
  Close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
  // come; a regular file reads the same either way, so the flag is dropped
  // once the file is known to be one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  pos_ = 0;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

void FileSource::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = 0;
  size_ = 0;
}

std::size_t FileSource::Read(void* dst, std::size_t n) {
  if (fd_ < 0) return 0;
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd_, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  pos_ += done;
  return done;
}

std::size_t FileSource::ReadAt(std::uint64_t pos, void* dst, std::size_t n) const {
  if (fd_ < 0) return 0;
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Only a regular file is open here, so a mapping of it can only lose pages to
// truncation, which FileMapping guards against.
FileMapping FileSource::Map(std::uint64_t pos, std::size_t n) const {
  if (fd_ < 0 || pos > size_ || n > size_ - pos) return {};
  return FileMapping::Map(fd_, pos, n);
}

bool FileSource::Seek(std::uint64_t pos) {
  if (fd_ < 0 || pos > size_) return false;
  if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return false;
  pos_ = pos;
  return true;
}

#endif

}  // namespace bitloom
