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

// The first two channels of a stereo recording, each as its own signed
// values, for a decoder that weighs the channels itself.
struct ChannelSamples {
  LedgerArray<std::int16_t> left;
  LedgerArray<std::int16_t> right;
  bool stereo() const { return static_cast<bool>(right); }
  void Release() {
    left.Release();
    right.Release();
  }
};

struct WavReadOptions {
  // A load whose data and two 16-bit arrays of its frames (the figure the
  // allocation message names) would exceed this is refused like a failed
  // allocation.
  std::uint64_t allocationLimit = std::numeric_limits<std::uint64_t>::max();
  // When set, a stereo recording also keeps both channels here (left and
  // right stay empty for mono). Counted in the allocation limit.
  ChannelSamples* channels = nullptr;
};

std::optional<UserMessage> ReadWav(ByteSource& source, std::string_view pathForMessages, Recording& rec,
                                   const WavReadOptions& options = {});

std::optional<UserMessage> LoadWav(const std::string& path, Recording& rec,
                                   const WavReadOptions& options = {});

}  // namespace bitloom
