/*
 * Builds tape images in memory from a repeatable byte pattern, so that each run measures the same
 * input. The builders lay out program bytes with consistent addresses, and most leave the outer
 * tape format to the test helpers.
 */
#include "bench/bench_tapes.h"

#include "tests/support/tape_bytes.h"

namespace bitloom::bench {

// The range length is computed as int, so 0 to 255 gives 256 without overflow. lo must not exceed
// hi.
Bytes Pattern(std::size_t n, std::uint8_t lo, std::uint8_t hi) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(lo + (i * 13) % (hi - lo + 1));
  return b;
}

Bytes Level2Program(std::size_t size) {
  Bytes program;
  std::uint32_t address = 0x42E9;
  for (std::uint16_t number = 10; program.size() < size; number = static_cast<std::uint16_t>(number + 10)) {
    Bytes text{0xB2, '"'};
    const Bytes body = Pattern(60, 'A', 'Z');
    text.insert(text.end(), body.begin(), body.end());
    text.insert(text.end(), {'"', ':', 0x95, 0x8D, '1', '0'});
    // The link is the address of the following line: 4 bytes of link and number, the text, and a
    // closing zero. With 68 text bytes a line takes 73, so the first link is 42E9h + 49h = 4332h.
    const std::uint32_t next = address + 4 + static_cast<std::uint32_t>(text.size()) + 1;
    program.insert(program.end(),
                   {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                    static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)});
    program.insert(program.end(), text.begin(), text.end());
    program.push_back(0x00);
    address = next;
  }
  program.insert(program.end(), {0x00, 0x00});
  return test::Level2BasicTape('A', program);
}

Bytes SystemTape(std::size_t size) {
  Bytes tape(256, 0x00);
  tape.insert(tape.end(), {0xA5, 0x55, 'G', 'A', 'M', 'E', '0', '1'});
  // Only whole blocks are written; a remainder below 256 bytes is dropped.
  for (std::uint32_t block = 0; block < size / 256; ++block) {
    const Bytes b = test::SystemBlockBytes({static_cast<std::uint16_t>(0x5200 + block * 256), Pattern(256)});
    tape.insert(tape.end(), b.begin(), b.end());
  }
  tape.insert(tape.end(), {0x78, 0x00, 0x52});
  return tape;
}

Bytes Level1Program(std::size_t size) {
  Bytes lines;
  // size must be at least 0x70, as the subtraction is unsigned.
  for (std::uint16_t n = 1; lines.size() < size - 0x70; ++n) {
    const Bytes line = test::Level1Lines({{n, Pattern(100, 0x20, 0x5F)}});
    lines.insert(lines.end(), line.begin(), line.end());
  }
  return test::Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + lines.size()), lines);
}

Bytes Level1Code(std::size_t size) {
  // The transfer address 4200h, low byte first. Loading the block at 41FEh puts the program right
  // behind it, at 4200h.
  Bytes block{0x00, 0x42};
  const Bytes program = Pattern(size);
  block.insert(block.end(), program.begin(), program.end());
  return test::Level1Tape(0x41FE, static_cast<std::uint16_t>(0x41FE + block.size()), block);
}

// For 65536 bytes the end address wraps in 16 bits: 4200h + 10000h is 4200h again, hence equal
// start and end.
Bytes Level1DumpTape(std::size_t size) { return test::Level1Tape(0x4200, 0x4200, Pattern(size)); }

}  // namespace bitloom::bench
