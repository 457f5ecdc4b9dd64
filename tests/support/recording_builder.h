#pragma once
// Builds small recordings sample by sample for decoder, reader and view tests:
// pulses at chosen spacings and heights, cycles, silence, noise, at any rate,
// encoded as a Recording or as WAV file bytes (8/16-bit, mono/stereo).

#include <cstdint>
#include <span>
#include <vector>

#include "wav/recording.h"

namespace bitloom::test {

class RecordingBuilder {
 public:
  explicit RecordingBuilder(std::uint32_t rate = 44100) : rate_(rate) {}

  std::uint32_t rate() const { return rate_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(values_.size()); }
  const std::vector<std::int16_t>& values() const { return values_; }

  RecordingBuilder& Silence(std::uint32_t count) { return Level(0, count); }
  RecordingBuilder& Level(std::int16_t value, std::uint32_t count);
  RecordingBuilder& Append(std::span<const std::int16_t> values);
  // Uniform noise in [-amplitude, amplitude], repeatable for a seed.
  RecordingBuilder& Noise(std::uint32_t count, std::int16_t amplitude, std::uint32_t seed = 1);

  // A clock-and-data pulse: `width` samples at +height, then `width` at -height.
  // Its differences are a positive spike, a negative one twice as high, and a
  // positive one: the shape a cassette pulse leaves.
  RecordingBuilder& Pulse(std::int16_t height, std::uint32_t width = 3);
  // One bit cell of `cell` samples: a clock pulse at its start and, for a 1, a
  // data pulse at `cell / 2`.
  RecordingBuilder& PulseCell(bool one, std::uint32_t cell, std::int16_t height = 16000,
                              std::uint32_t width = 3);
  // Bytes most significant bit first, one cell per bit.
  RecordingBuilder& PulseBytes(std::span<const std::uint8_t> bytes, std::uint32_t cell,
                               std::int16_t height = 16000);
  // Level II at this rate: a cell of rate/500 samples; Level I: rate/263.
  std::uint32_t L2Cell() const { return rate_ / 500; }
  std::uint32_t L1Cell() const { return rate_ / 263; }

  // One high-speed cycle of `length` samples: first half low, second half high
  // (or the reverse when inverted).
  RecordingBuilder& Cycle(std::uint32_t length, std::int16_t amplitude = 16000, bool inverted = false);
  // High-speed bits: a 1 is a short cycle, a 0 a long one.
  RecordingBuilder& HiBytes(std::span<const std::uint8_t> bytes, std::uint32_t shortCycle,
                            std::uint32_t longCycle, std::int16_t amplitude = 16000, bool inverted = false);
  RecordingBuilder& HiBits(std::span<const bool> bits, std::uint32_t shortCycle, std::uint32_t longCycle,
                           std::int16_t amplitude = 16000, bool inverted = false);

  // The recording as the reader would leave it.
  void ToRecording(Recording& rec, bool sixteenBit = true) const;
  // A plain PCM WAV file. 8-bit samples are the values clamped to -128..127
  // plus 128; a second channel repeats the first.
  std::vector<std::uint8_t> ToWav(unsigned bits = 16, unsigned channels = 1) const;

 private:
  std::uint32_t rate_;
  std::vector<std::int16_t> values_;
};

// Bytes helpers for tape images.
std::vector<std::uint8_t> Repeat(std::uint8_t byte, std::size_t count);
std::vector<std::uint8_t> Concat(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace bitloom::test
