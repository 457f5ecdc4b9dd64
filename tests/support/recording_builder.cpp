/*
 * Builds test recordings by appending samples to one growing list, then turns that list into a
 * Recording or the bytes of a WAV file. Pulses, cycles and bit cells all come down to runs of a
 * constant level, and the byte functions expand each bit into one cell or cycle. The append calls
 * return the builder, so they chain in the order the samples are to play. The two exports leave
 * the list as it is, so one builder can serve both sample widths.
 */
#include "tests/support/recording_builder.h"

#include <algorithm>

namespace bitloom::test {

RecordingBuilder& RecordingBuilder::Level(std::int16_t value, std::uint32_t count) {
  values_.insert(values_.end(), count, value);
  return *this;
}

RecordingBuilder& RecordingBuilder::Append(std::span<const std::int16_t> values) {
  values_.insert(values_.end(), values.begin(), values.end());
  return *this;
}

RecordingBuilder& RecordingBuilder::Noise(std::uint32_t count, std::int16_t amplitude, std::uint32_t seed) {
  // An xorshift generator never leaves zero, so a seed of 0 is replaced by 1.
  std::uint32_t x = seed ? seed : 1;
  // Counts the values on both sides plus zero: amplitude 100 gives 201, so x % span is 0 to 200
  // and the sample -100 to 100. The amplitude must not be negative.
  const std::int32_t span = 2 * static_cast<std::int32_t>(amplitude) + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    values_.push_back(static_cast<std::int16_t>(static_cast<std::int32_t>(x % span) - amplitude));
  }
  return *this;
}

RecordingBuilder& RecordingBuilder::Pulse(std::int16_t height, std::uint32_t width) {
  Level(height, width);
  return Level(static_cast<std::int16_t>(-height), width);
}

// For a 1, cell / 2 must be at least 2 * width, or the unsigned gap wraps to a huge count; a 0
// needs cell to be at least 2 * width. With cell 167 and width 3, a 1 is 6 samples of pulse, 77
// quiet, 6 of pulse and 78 quiet.
RecordingBuilder& RecordingBuilder::PulseCell(bool one, std::uint32_t cell, std::int16_t height,
                                              std::uint32_t width) {
  const std::uint32_t start = size();
  Pulse(height, width);
  if (one) {
    Silence(cell / 2 - 2 * width);
    Pulse(height, width);
  }
  // Counting from start gives the cell its exact length, whichever bit it held and even when cell
  // is odd.
  Silence(start + cell - size());
  return *this;
}

RecordingBuilder& RecordingBuilder::PulseBytes(std::span<const std::uint8_t> bytes, std::uint32_t cell,
                                               std::int16_t height) {
  for (std::uint8_t b : bytes) {
    for (int bit = 7; bit >= 0; --bit) PulseCell((b >> bit) & 1, cell, height);
  }
  return *this;
}

RecordingBuilder& RecordingBuilder::Cycle(std::uint32_t length, std::int16_t amplitude, bool inverted) {
  const std::int16_t low = static_cast<std::int16_t>(inverted ? amplitude : -amplitude);
  const std::int16_t high = static_cast<std::int16_t>(inverted ? -amplitude : amplitude);
  Level(low, length / 2);
  // An odd length gives its spare sample to the second half: 5 becomes 2 and 3.
  return Level(high, length - length / 2);
}

RecordingBuilder& RecordingBuilder::HiBytes(std::span<const std::uint8_t> bytes, std::uint32_t shortCycle,
                                            std::uint32_t longCycle, std::int16_t amplitude, bool inverted) {
  for (std::uint8_t b : bytes) {
    for (int bit = 7; bit >= 0; --bit) Cycle((b >> bit) & 1 ? shortCycle : longCycle, amplitude, inverted);
  }
  return *this;
}

// Takes single bits, so a stream can begin or end inside a byte.
RecordingBuilder& RecordingBuilder::HiBits(std::span<const bool> bits, std::uint32_t shortCycle,
                                           std::uint32_t longCycle, std::int16_t amplitude, bool inverted) {
  for (bool bit : bits) Cycle(bit ? shortCycle : longCycle, amplitude, inverted);
  return *this;
}

void RecordingBuilder::ToRecording(Recording& rec, bool sixteenBit) const {
  if (sixteenBit) {
    MakeRecording(values_, rate_, true, rec);
    return;
  }
  // Eight-bit output clips instead of scaling: a height of 16000 becomes 127 and -16000 becomes
  // -128.
  std::vector<std::int16_t> clamped(values_.size());
  std::transform(values_.begin(), values_.end(), clamped.begin(),
                 [](std::int16_t v) { return static_cast<std::int16_t>(std::clamp<int>(v, -128, 127)); });
  MakeRecording(clamped, rate_, false, rec);
}

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Byte by byte: a range insert of four bytes trips a false overflow warning
// of GCC 12 at -O3.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> RecordingBuilder::ToWav(unsigned bits, unsigned channels) const {
  // Any width above 8 is written as 16-bit, and the rest as 8-bit.
  const std::uint32_t bytesPerSample = bits > 8 ? 2 : 1;
  const std::uint32_t align = bytesPerSample * channels;
  const std::uint32_t dataLength = static_cast<std::uint32_t>(values_.size()) * align;
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataLength);
  PutTag(out, "RIFF");
  // The RIFF size leaves out the 8 bytes up to its own end: 100 mono 16-bit samples give 200 data
  // bytes, 236 here and a file of 244.
  Put32(out, 36 + dataLength);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate_);
  Put32(out, rate_ * align);
  Put16(out, align);
  Put16(out, bits > 8 ? 16 : 8);
  PutTag(out, "data");
  Put32(out, dataLength);
  for (std::int16_t v : values_) {
    for (unsigned c = 0; c < channels; ++c) {
      if (bytesPerSample == 2) {
        Put16(out, static_cast<std::uint16_t>(v));
      } else {
        out.push_back(static_cast<std::uint8_t>(std::clamp<int>(v, -128, 127) + 128));
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> Repeat(std::uint8_t byte, std::size_t count) {
  return std::vector<std::uint8_t>(count, byte);
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace bitloom::test
