#pragma once
// What the decode and rescue targets share: how they take their input (the
// first byte chooses the form of the rest, a WAV file or, far more often
// reaching the decoders, 8- or 16-bit samples at a rate given by the next
// three bytes) and the checks on a record's framing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "decode/framing.h"
#include "decode/tape_file.h"
#include "wav/byte_source.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom::fuzz {

inline constexpr std::uint8_t kSampleMode = 0x01;
inline constexpr std::uint8_t kSixteenBit = 0x02;
inline constexpr std::size_t kSampleHeader = 4;  // mode byte and a 24-bit rate
// Rates of real recordings, used when the rate field holds no usable rate.
inline constexpr std::uint32_t kCommonRates[] = {11025, 22050, 44100, 48000, 8000, 96000, 32000, 16000};

// A broken invariant names its line and aborts, which the fuzzer reports.
#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// The conversion is the harness's own: its per-sample branches are left out of
// the coverage, and its buffer is kept from run to run.
__attribute__((no_sanitize("coverage"))) inline bool SamplesToRecording(const std::uint8_t* data,
                                                                        std::size_t size, Recording& rec) {
  if (size < kSampleHeader) return false;
  std::uint32_t rate = data[1] | data[2] << 8 | std::uint32_t{data[3]} << 16;
  rate %= kMaxWavSampleRate + 1;
  if (rate < 1000) rate = kCommonRates[rate % 8];
  const bool sixteenBit = (data[0] & kSixteenBit) != 0;
  const std::uint8_t* body = data + kSampleHeader;
  const std::size_t bodySize = size - kSampleHeader;
  static std::vector<std::int16_t> values;
  if (sixteenBit) {
    values.resize(bodySize / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<std::int16_t>(body[2 * i] | body[2 * i + 1] << 8);
    }
  } else {
    values.resize(bodySize);
    for (std::size_t i = 0; i < bodySize; ++i) values[i] = static_cast<std::int8_t>(body[i]);
  }
  return MakeRecording(values, rate, sixteenBit, rec);
}

// Framing keeps the record's raw bytes and agrees with its classification.
inline void CheckFramed(TapeFile& f) {
  const std::uint32_t rawLength = f.rawLength();
  const TapeContent content = FrameAndClassify(f);
  Require(content == f.contentType);
  Require(content == TapeContent::Basic || content == TapeContent::System ||
          content == TapeContent::SingleD3 || content == TapeContent::Level1Dump ||
          content == TapeContent::Unknown);
  Require(f.ok <= 1 && (f.ok == 0 || content != TapeContent::Unknown));
  Require(f.rawLength() == rawLength);
  if (f.speed == TapeSpeed::HI) {
    // Every whole group of nine stream bits after the leader gives one byte,
    // and so does a last group of two bits or more.
    Require(f.framedLength() == (rawLength * 8 - 2049) / 9);
    Require(content != TapeContent::Level1Dump);
  } else {
    Require(f.framedLength() == 0);
  }
}

}  // namespace bitloom::fuzz
