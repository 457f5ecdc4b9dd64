#pragma once
// Reads a RIFF WAVE recording into a Recording: one merged signed value per
// frame (PCM, float, or G.711 mu-law and A-law expanded to 16 bits), the four
// level extremes and the block summary. A 16-bit mono file is used where it
// lies when the source can map it. Every failure comes back as the message
// the user sees; nullopt means success. After any failure the recording is
// empty and nothing of it is in the ledger.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/user_message.h"
#include "wav/byte_source.h"
#include "wav/recording.h"

namespace bitloom {

// Rates above this cannot be a cassette recording the decoders time correctly.
inline constexpr std::uint32_t kMaxWavSampleRate = 262143;

struct WavReadOptions {
  // A load whose data and two 16-bit arrays of its frames (the figure the
  // allocation message names) would exceed this is refused like a failed
  // allocation.
  std::uint64_t allocationLimit = std::numeric_limits<std::uint64_t>::max();
};

std::optional<UserMessage> ReadWav(ByteSource& source, std::string_view pathForMessages, Recording& rec,
                                   const WavReadOptions& options = {});

// A recording's frames where they lie in its source, read a stretch at a
// time, as the merged values a load holds or one channel alone: for a decoder
// that weighs the channels itself without holding the whole recording twice.
class WavFrames {
 public:
  std::uint32_t sampleRate() const { return sampleRate_; }
  std::uint32_t count() const { return count_; }
  bool stereo() const { return stereo_; }
  bool sixteenBit() const { return sixteenBit_; }
  // Frames [first, first + n) into out: the merged values (channel < 0) or
  // channel 0 or 1 of a stereo recording (of a mono one, its values). The
  // count read; fewer where the source ends early. Safe from several threads.
  std::size_t Read(std::size_t first, std::size_t n, int channel, std::int16_t* out) const;

 private:
  friend std::optional<UserMessage> OpenWavFrames(ByteSource&, std::string_view, WavFrames&);
  const ByteSource* source_ = nullptr;
  std::uint64_t dataStart_ = 0;
  std::uint32_t sampleRate_ = 0;
  std::uint32_t count_ = 0;
  std::uint8_t coding_ = 0;
  std::size_t container_ = 1;
  std::size_t stride_ = 1;
  bool stereo_ = false;
  bool sixteenBit_ = false;
};

// Reads only the header: where the frames lie and how they are coded. Fails
// with the message ReadWav gives for the same header. The source must outlive
// the frames.
std::optional<UserMessage> OpenWavFrames(ByteSource& source, std::string_view pathForMessages,
                                         WavFrames& frames);

std::optional<UserMessage> LoadWav(const std::string& path, Recording& rec,
                                   const WavReadOptions& options = {});

}  // namespace bitloom
