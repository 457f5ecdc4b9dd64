/*
 * Builds tape images and plays them as runs of fixed levels into the caller's RecordingBuilder.
 * High-speed data goes through FrameHiStream, HiImage and PlayCleanHi in turn; PulseImage results
 * go to PlayCleanL1 or PlayCleanL2, which differ only in cell length. HiImage adds no framing
 * bits, so its stream must already be framed.
 */
#include "tests/decode/tape_signal.h"

#include <algorithm>

namespace bitloom::test {
namespace {

constexpr std::int16_t kLow = -128;   // 00h
constexpr std::int16_t kHigh = 127;   // FFh
constexpr std::uint32_t kQuiet = 10;  // samples of 80h around a file

void CleanPulseCells(RecordingBuilder& b, std::span<const std::uint8_t> image, std::uint32_t cell) {
  b.Silence(kQuiet);
  for (std::uint8_t byte : image) {
    for (int bit = 7; bit >= 0; --bit) {
      const std::uint32_t start = b.size();
      b.Level(kHigh, 3).Level(kLow, 3);
      // Only a 1 bit has the second pulse, which starts at cell / 2: for 84, the first pulse's 6
      // samples and 36 of silence reach 42. The subtraction is unsigned, so a cell needs at least
      // 12 samples.
      if ((byte >> bit) & 1) {
        b.Silence(cell / 2 - 6).Level(kHigh, 3).Level(kLow, 3);
      }
      b.Silence(start + cell - b.size());
    }
  }
  b.Silence(kQuiet);
}

}  // namespace

std::vector<std::uint8_t> FrameHiStream(std::span<const std::uint8_t> data,
                                        std::span<const std::size_t> badFraming) {
  // Nine bits per data byte, so a lone FFh becomes 7Fh 80h.
  std::vector<bool> bits;
  for (std::size_t i = 0; i < data.size(); ++i) {
    bits.push_back(std::find(badFraming.begin(), badFraming.end(), i) != badFraming.end());
    for (int k = 7; k >= 0; --k) bits.push_back((data[i] >> k) & 1);
  }
  std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
  }
  return out;
}

std::vector<std::uint8_t> PulseImage(std::size_t leaderBytes, std::span<const std::uint8_t> data) {
  const std::uint8_t sync[] = {0xA5};
  return Concat({Repeat(0x00, leaderBytes), sync, data});
}

std::vector<std::uint8_t> HiImage(std::span<const std::uint8_t> stream) {
  const std::uint8_t sync[] = {0x7F};
  return Concat({Repeat(0x55, 256), sync, stream});
}

void PlayCleanL1(RecordingBuilder& b, std::span<const std::uint8_t> image) { CleanPulseCells(b, image, 84); }

void PlayCleanL2(RecordingBuilder& b, std::span<const std::uint8_t> image) { CleanPulseCells(b, image, 44); }

void PlayCleanHi(RecordingBuilder& b, std::span<const std::uint8_t> image, bool inverted) {
  const std::int16_t first = inverted ? kHigh : kLow;
  const std::int16_t second = inverted ? kLow : kHigh;
  b.Silence(kQuiet);
  for (std::uint8_t byte : image) {
    for (int bit = 7; bit >= 0; --bit) {
      // Bits differ in length, so playing time depends on the data, unlike the fixed pulse cells.
      const std::uint32_t half = (byte >> bit) & 1 ? 4 : 8;
      b.Level(first, half).Level(second, half);
    }
  }
  b.Silence(kQuiet);
}

}  // namespace bitloom::test
