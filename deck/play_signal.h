#pragma once
// What Play sends to the sound card: the clean WAV the save would write for
// the chosen files (their speed, the L2<->HI conversion, the pause between
// files), as 16-bit frames at the level and polarity the user set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "save/save_output.h"

namespace bitloom {

// The clean WAV's rate twice over: every sound card plays it, and each of its
// samples becomes two frames, with nothing to resample.
inline constexpr std::uint32_t kPlayRate = 44100;
// The level setting's range, in dB below full scale.
inline constexpr double kMinPlayVolumeDb = -40.0;

struct PlayOptions {
  SaveOptions save;       // the files' speed and the pause between them; the kind is ignored
  double volumeDb = 0.0;  // 0: the clean WAV's full swing; kMinPlayVolumeDb..0
  bool invert = false;    // the other polarity, for machines that want it
};

// Silence before and after the files: the machine's input settles before the
// leader, and the last pulse has been heard out before the device stops.
inline constexpr std::uint32_t kPlayQuietFrames = kPlayRate / 2;

// The frames at kPlayRate for the selected files, with kPlayQuietFrames of
// silence before and after; nothing when none is selected or the signal
// cannot be made.
std::optional<std::vector<std::int16_t>> PlaySignal(const TapeFileList& files, const PlayOptions& options);

// "m:ss" of a count of frames at a rate, rounded up: the time left.
std::string PlayTimeLeft(std::uint64_t frames, std::uint32_t rate);

}  // namespace bitloom
