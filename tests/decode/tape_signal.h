#pragma once
// Tape images and the ideal signal the clean WAV writer plays for them, for
// decoder tests: 22050 Hz, 8-bit (values -128..127; 00h is -128, 80h is 0).

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/recording_builder.h"

namespace bitloom::test {

inline constexpr std::uint32_t kCleanRate = 22050;

// A high-speed stream: each data byte after a 0 framing bit, packed eight
// bits to a byte, most significant first, the last byte zero-filled.
// `badFraming` lists data bytes whose framing bit is sent as 1.
std::vector<std::uint8_t> FrameHiStream(std::span<const std::uint8_t> data,
                                        std::span<const std::size_t> badFraming = {});

// Whole tape images as the record's `raw` holds them.
std::vector<std::uint8_t> PulseImage(std::size_t leaderBytes, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> HiImage(std::span<const std::uint8_t> stream);

// The clean signal of a tape image, with 10 samples of 80h before and after.
// L1: an 84-sample cell, pulses FFh x3 then 00h x3 at 0 and 42; L2: a 44-sample
// cell, pulses at 0 and 22; HI: a 0 bit 8 x 00h then 8 x FFh, a 1 bit 4 and 4
// (the other way round when inverted).
void PlayCleanL1(RecordingBuilder& b, std::span<const std::uint8_t> image);
void PlayCleanL2(RecordingBuilder& b, std::span<const std::uint8_t> image);
void PlayCleanHi(RecordingBuilder& b, std::span<const std::uint8_t> image, bool inverted = false);

}  // namespace bitloom::test
