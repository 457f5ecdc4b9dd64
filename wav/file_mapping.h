#pragma once
// A read-only private mapping of part of a regular file, so a recording's
// samples can be used where they lie instead of copied into fresh memory.
// Another program may shrink the file while it is mapped; reading a page that
// is then gone would end the process with SIGBUS. While a mapping lives, such
// a fault puts zero-filled pages in place of the lost ones and the read goes
// on: the recording reads as silence from there on, and nothing crashes.
// On Windows nothing is mapped: Map is always empty.

#include <cstddef>
#include <cstdint>

namespace bitloom {

class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping() { Unmap(); }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;

  // Maps bytes [offset, offset + length) of the open file `fd`. Empty (false)
  // when the system refuses, when length is 0, or when too many mappings are
  // alive to guard; the caller then reads the file instead.
  static FileMapping Map(int fd, std::uint64_t offset, std::size_t length);

  explicit operator bool() const { return base_ != nullptr; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  void Unmap();

 private:
  void* base_ = nullptr;
  std::size_t mappedBytes_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace bitloom
