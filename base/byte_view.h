#pragma once
// Bytes a reader looks at, and their end. The view owns nothing.

#include <cstddef>
#include <cstdint>

namespace bitloom {

struct ByteView {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;

  // Bytes past the end count as not matching.
  bool Is(std::size_t i, std::uint8_t v) const { return i < size && data[i] == v; }
};

}  // namespace bitloom
