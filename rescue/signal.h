#pragma once
// The rescue decoder's view of a recording: one signal, the channels picked
// or combined by how well they carry the tape, freed of DC, hum and rumble,
// band-limited against hiss, and brought to a steady level.

#include <cstdint>

#include "base/ledger_array.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom {

// Peak level the conditioned signal is held near.
inline constexpr float kConditionedLevel = 8000.0f;

struct ConditionedSignal {
  std::uint32_t rate = 0;
  LedgerArray<std::int16_t> values;  // one per frame of the recording
  std::uint32_t size() const { return static_cast<std::uint32_t>(values.size()); }
};

// How two channels are put together: a weight for the right one (negative
// when it is inverted against the left), a lag in frames, or one channel alone.
struct ChannelMix {
  float leftWeight = 1.0f;
  float rightWeight = 0.0f;
  int rightLag = 0;  // right[i + lag] lines up with left[i]
};
ChannelMix ChooseMix(const std::int16_t* left, const std::int16_t* right, std::uint32_t count);

// Fills out from the recording's merged samples. False when the array cannot
// be allocated.
bool Condition(const Recording& rec, ConditionedSignal& out);
// The same from the frames where they lie; the two channels of a stereo
// recording picked or combined by ChooseMix over stretches read from them.
bool Condition(const WavFrames& frames, ConditionedSignal& out);

// The most threads a parallel step of the rescue decoder starts: the cores
// the process may use, at most `most`.
unsigned RescueThreads(unsigned most);

}  // namespace bitloom
