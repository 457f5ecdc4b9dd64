#pragma once
// Where the writers put their bytes: appended in order, with the WAV size fields
// patched in place at the end. A sink remembers its first failure; the writers
// write on, and whoever finishes the save asks failed() once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bitloom {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(const void* data, std::size_t n) = 0;
  // Overwrites bytes already written; the append position stays at the end.
  virtual void WriteAt(std::uint64_t offset, const void* data, std::size_t n) = 0;
  virtual bool failed() const = 0;
};

class MemorySink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t n) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) {
      failed_ = true;
      return;
    }
    std::memcpy(bytes_.data() + offset, data, n);
  }
  bool failed() const override { return failed_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool failed_ = false;
};

}  // namespace bitloom
