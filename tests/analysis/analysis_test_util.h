#pragma once
// Expected outputs written as tables of lines, and one run of a producer over
// a record made from bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analysis/hex_dump.h"
#include "analysis/list_sink.h"
#include "decode/tape_file.h"
#include "tests/support/tape_bytes.h"

namespace bitloom::test {

inline constexpr std::uint32_t kCharWidth = 8;
inline constexpr std::uint32_t kExtentWithAddresses = kCharWidth * 70 + 4;
inline constexpr std::uint32_t kExtentWithout = kCharWidth * 65 + 4;

// Lines in order; dumps are taken from HexDump, whose layout its own tests pin.
class Lines {
 public:
  Lines() = default;
  Lines(std::initializer_list<std::string> lines) : lines_(lines) {}
  Lines& operator()(std::string line) {
    lines_.push_back(std::move(line));
    return *this;
  }
  Lines& Dump(bool withAddresses, std::span<const std::uint8_t> bytes, std::uint32_t base = 0) {
    VectorListSink sink;
    ListContext context{sink, kCharWidth, 0};
    HexDump(withAddresses, bytes.data(), static_cast<std::uint32_t>(bytes.size()), base, context);
    lines_.insert(lines_.end(), sink.lines.begin(), sink.lines.end());
    return *this;
  }
  Lines& Append(const std::vector<std::string>& more) {
    lines_.insert(lines_.end(), more.begin(), more.end());
    return *this;
  }
  const std::vector<std::string>& get() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

struct Output {
  std::vector<std::string> lines;
  std::uint32_t extent = 0;  // kUnset when the producer set none
  std::uint8_t ok = 1;
};
inline constexpr std::uint32_t kUnset = 0xFFFFFFFF;

using Producer = std::function<void(TapeFile&, ListContext&)>;

inline Output RunProducer(const Producer& producer, TapeSpeed speed, TapeContent content,
                          std::span<const std::uint8_t> bytes, std::uint8_t partialLastByte = 0) {
  TapeFile file;
  // HI files carry their de-framed bytes in framed; raw is not looked at.
  FillTapeFile(file, speed, content, bytes, bytes);
  file.partialLastByte = partialLastByte;
  VectorListSink sink;
  sink.extent = kUnset;
  ListContext context{sink, kCharWidth, 0};
  producer(file, context);
  return {sink.lines, sink.extent, file.ok};
}

inline std::string Repeated(char c, std::size_t n) { return std::string(n, c); }

}  // namespace bitloom::test
