/*
 * Samples are turned into bytes in a buffer, which goes to the file descriptor in blocks. The
 * header at the front of the file is rewritten in place at each checkpoint to count what has been
 * written by then. Two frame counts drive this: the frames accepted, and the frames covered by the
 * last successful checkpoint. Errors meet in one routine that keeps the first message and cuts the
 * file back to the second count. A take must be opened before frames are accepted, and closing it
 * makes a last checkpoint.
 */
#include "deck/take_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/native_path.h"
#include "decode/tape_file.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace bitloom {
namespace {

// The frames go to the system in pieces of this size.
constexpr std::size_t kWriteBytes = 1 << 16;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

#ifdef _WIN32
int OpenFile(const std::string& path) {
  return _wopen(NativePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// The narrowing cast holds because callers pass at most one full buffer or the 44-byte header.
long long WriteSome(int fd, const std::uint8_t* p, std::size_t n) {
  return _write(fd, p, static_cast<unsigned>(n));
}
bool Seek(int fd, std::uint64_t at) { return _lseeki64(fd, static_cast<long long>(at), SEEK_SET) >= 0; }
bool SyncToDisk(int fd) { return _commit(fd) == 0; }
void ShrinkTo(int fd, std::uint64_t bytes) { (void)_chsize_s(fd, static_cast<long long>(bytes)); }
void CloseFile(int fd) { _close(fd); }
#else
int OpenFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
long long WriteSome(int fd, const std::uint8_t* p, std::size_t n) { return write(fd, p, n); }
bool Seek(int fd, std::uint64_t at) { return lseek(fd, static_cast<off_t>(at), SEEK_SET) >= 0; }
bool SyncToDisk(int fd) { return fsync(fd) == 0; }
void ShrinkTo(int fd, std::uint64_t bytes) { (void)ftruncate(fd, static_cast<off_t>(bytes)); }
void CloseFile(int fd) { close(fd); }
#endif

// The system may take fewer bytes than offered, so this goes on from where it stopped. On false,
// errno holds the reason, which the callers hand to Fail.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const long long done = WriteSome(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = ENOSPC;  // a write that takes nothing: no room
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

// Any take still open is finished first, since its descriptor and counts are about to be replaced.
std::optional<UserMessage> TakeWriter::Open(const std::string& path, std::uint32_t sampleRate) {
  Close();
  failure_.reset();
#ifndef _WIN32
  // Beyond a file-size limit a write should fail like one on a full disk,
  // not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  fd_ = OpenFile(path);
  path_ = path;
  rate_ = sampleRate;
  frames_ = checkpointed_ = 0;
  buffer_.clear();
  buffer_.reserve(kWriteBytes);
  if (fd_ < 0) {
    failure_ = UserMessage{"Cannot create the recording\n" + path + "\n" + std::strerror(errno),
                           kTitleWhatBang, MessageIcon::Exclamation};
    return failure_;
  }
  if (!WriteHeader(0)) {
    Fail(errno);
    return failure_;
  }
  return std::nullopt;
}

bool TakeWriter::WriteHeader(std::uint64_t dataBytes) {
  std::uint8_t h[kTakeHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: an empty take gives 36, and 100 frames (200
  // data bytes) give 236.
  Put32(h + 4, static_cast<std::uint32_t>(dataBytes + kTakeHeaderBytes - 8));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 1);  // mono
  Put32(h + 24, rate_);
  Put32(h + 28, rate_ * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, static_cast<std::uint32_t>(dataBytes));
  // The last seek returns to the end of the data, so the next Flush appends there and not over the
  // first samples.
  return Seek(fd_, 0) && WriteAll(fd_, h, sizeof h) && Seek(fd_, kTakeHeaderBytes + dataBytes);
}

bool TakeWriter::Flush() {
  if (buffer_.empty()) return true;
  const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool TakeWriter::Write(const std::int16_t* frames, std::size_t count) {
  if (fd_ < 0 || failure_) return false;
  // Checked before anything is buffered, so a batch that would cross the limit is refused whole
  // and the 32-bit header sizes cannot wrap.
  if ((frames_ + count) * 2 > kMaxTakeDataBytes) {
    failure_ =
        UserMessage{"The recording has reached the largest size a WAV file can hold (4 GiB)\nit stops here",
                    kTitleHow, MessageIcon::Exclamation};
    // frames_ may still be ahead of checkpointed_ here, so the frames accepted earlier are saved
    // although failure_ is already set.
    Checkpoint();
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Low byte first, as WAV wants: -2 becomes FFFEh and is stored as FEh, FFh.
    const auto v = static_cast<std::uint16_t>(frames[i]);
    buffer_.push_back(static_cast<std::uint8_t>(v));
    buffer_.push_back(static_cast<std::uint8_t>(v >> 8));
    if (buffer_.size() >= kWriteBytes && !Flush()) return Fail(errno);
  }
  frames_ += count;
  return true;
}

bool TakeWriter::Checkpoint() {
  if (fd_ < 0) return false;
  // After Fail the two counts are equal, so a failed take is not written again; only the size
  // limit can leave frames to save.
  if (failure_ && frames_ == checkpointed_) return false;
  // The frames first, then the header that counts them: a crash between the
  // two leaves the older header, which still tells the truth.
  if (!Flush() || !SyncToDisk(fd_)) return Fail(errno);
  if (!WriteHeader(frames_ * 2) || !SyncToDisk(fd_)) return Fail(errno);
  checkpointed_ = frames_;
  return !failure_;
}

// Always returns false, so callers can return its result directly. An earlier message, such as the
// one for the size limit, is not replaced.
bool TakeWriter::Fail(int error) {
  if (!failure_) {
    const bool full = error == ENOSPC || error == EFBIG;
    const std::string when = SampleTime(static_cast<std::uint32_t>(checkpointed_), rate_);
    failure_ =
        UserMessage{std::string(full ? "The disk is full: the recording stopped"
                                     : "Cannot write the recording: " + std::string(std::strerror(error))) +
                        "\nthe take up to " + when + " is in\n" + path_,
                    kTitleWhatBang, MessageIcon::Exclamation};
  }
  // What came after the last checkpoint is dropped, so that the header and
  // the file agree; neither needs room the disk does not have.
  buffer_.clear();
  ShrinkTo(fd_, kTakeHeaderBytes + checkpointed_ * 2);
  frames_ = checkpointed_;
  return false;
}

// Can be called repeatedly: once the descriptor is -1, it only returns the kept message.
std::optional<UserMessage> TakeWriter::Close() {
  if (fd_ < 0) return failure_;
  Checkpoint();
  CloseFile(fd_);
  fd_ = -1;
  return failure_;
}

// The time is written with hyphens because Windows file names cannot contain colons.
std::string TakeFileName(const std::tm& local) {
  char name[64];
  std::strftime(name, sizeof name, "take %Y-%m-%d %H-%M-%S.wav", &local);
  return name;
}

}  // namespace bitloom
