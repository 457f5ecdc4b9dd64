#pragma once
// Where the WAV reader gets its bytes: a small read/seek/size interface, so the
// same parser reads a file, or a buffer built in memory by a test or a fuzzer.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "wav/file_mapping.h"

namespace bitloom {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes at the current position; fewer only at the end of the
  // data or on a read error. Returns the count read.
  virtual std::size_t Read(void* dst, std::size_t n) = 0;
  // Moves to an absolute position; false (position unchanged) past the end.
  virtual bool Seek(std::uint64_t pos) = 0;
  virtual std::uint64_t Tell() const = 0;
  virtual std::uint64_t Size() const = 0;
  // Reads up to n bytes at an absolute position without moving the current
  // one; safe to call from several threads at once. Returns the count read.
  virtual std::size_t ReadAt(std::uint64_t pos, void* dst, std::size_t n) const = 0;
  // The bytes [pos, pos + n) mapped in place, where the source can do that
  // safely; empty otherwise.
  virtual FileMapping Map(std::uint64_t /*pos*/, std::size_t /*n*/) const { return {}; }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(void* dst, std::size_t n) override;
  bool Seek(std::uint64_t pos) override;
  std::uint64_t Tell() const override { return pos_; }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t pos, void* dst, std::size_t n) const override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

// A regular file opened for reading as raw bytes; closed by the destructor.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // False when the path cannot be opened or names no regular file (a
  // directory, a device): only a file has a size to read up to.
  bool Open(const std::string& path);
  void Close();

  std::size_t Read(void* dst, std::size_t n) override;
  bool Seek(std::uint64_t pos) override;
  std::uint64_t Tell() const override { return pos_; }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t pos, void* dst, std::size_t n) const override;
  FileMapping Map(std::uint64_t pos, std::size_t n) const override;

 private:
  int fd_ = -1;
  std::uint64_t pos_ = 0;
  std::uint64_t size_ = 0;
#ifdef _WIN32
  // The C runtime has no positioned read: a read elsewhere moves the one
  // position and moves it back, one thread at a time.
  mutable std::mutex positionLock_;
#endif
};

}  // namespace bitloom
