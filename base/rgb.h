#pragma once
// A colour as three 8-bit channels.

#include <cstdint>

namespace bitloom {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

}  // namespace bitloom
