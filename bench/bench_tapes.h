#pragma once
// Sound tape images of a chosen size for the producer benchmarks: each walks
// its analyser's main path over realistic content.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitloom::bench {

using Bytes = std::vector<std::uint8_t>;

// n bytes cycling through [lo, hi].
Bytes Pattern(std::size_t n, std::uint8_t lo = 0, std::uint8_t hi = 255);
// A Level II BASIC tape of PRINT lines, its program about `size` bytes.
Bytes Level2Program(std::size_t size);
// A SYSTEM tape of size / 256 contiguous 256-byte blocks from 5200h.
Bytes SystemTape(std::size_t size);
// A Level I BASIC tape of 100-character lines, about `size` bytes.
Bytes Level1Program(std::size_t size);
// A Level I machine-code tape of `size` program bytes after the transfer address.
Bytes Level1Code(std::size_t size);
// A Level I memory dump of `size` memory bytes (65536 and a checksum make it complete).
Bytes Level1DumpTape(std::size_t size);

}  // namespace bitloom::bench
