#include "wav/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

}  // namespace bitloom
