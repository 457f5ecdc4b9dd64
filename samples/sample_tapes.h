#pragma once
// The tape images of the bundled sample recording: a Level II BASIC program, a
// high-speed SYSTEM tape and a Level I BASIC program, as their `raw` bytes.

#include <cstdint>
#include <vector>

#include "decode/tape_file.h"
#include "save/save_output.h"

namespace bitloom {

struct SampleTape {
  TapeSpeed speed;
  std::vector<std::uint8_t> raw;
};

std::vector<SampleTape> SampleTapes();

// Seconds of quiet between the files of the sample recording (mixed speeds).
inline constexpr std::uint32_t kSamplePauseSeconds = kMixedSpeedPause;

}  // namespace bitloom
