#pragma once
// The loaded recording: one merged signed value per frame, the frame-to-frame
// differences, and the level extremes the demodulator and the strip scale by.

#include <cstdint>
#include <span>

#include "base/ledger_array.h"

namespace bitloom {

struct Recording {
  std::uint32_t sampleRate = 0;
  bool sixteenBit = false;
  std::uint32_t sampleCount = 0;
  LedgerArray<std::int16_t> samples;
  LedgerArray<std::int16_t> deltas;
  std::int16_t deltaMin = 32767;
  std::int16_t deltaMax = -32768;
  std::int16_t sampleMin = 32767;
  std::int16_t sampleMax = -32768;

  bool loaded() const { return static_cast<bool>(samples); }
  // Releases both arrays (samples first) and resets every field.
  void Release();
};

// Fills rec from frame values: samples, deltas (clamped to 16 bits for 16-bit
// recordings) and the extremes. Returns false when the arrays cannot be
// allocated (rec is then empty).
bool MakeRecording(std::span<const std::int16_t> values, std::uint32_t sampleRate, bool sixteenBit,
                   Recording& rec);

}  // namespace bitloom
