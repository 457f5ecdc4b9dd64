/*
 * Renders the files to a clean WAV in memory, then turns its 8-bit samples into 16-bit frames at
 * the playback rate, with quiet before and after. With no file selected, or when the WAV cannot be
 * written, there is no signal.
 */
#include "deck/play_signal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "save/clean_wav.h"
#include "save/output_sink.h"

namespace bitloom {

std::optional<std::vector<std::int16_t>> PlaySignal(const TapeFileList& files, const PlayOptions& options) {
  bool any = false;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) any = any || f->selected;
  if (!any) return std::nullopt;
  MemorySink wav;
  if (!WriteCleanWavTo(files, options.save, wav)) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = wav.bytes();
  if (bytes.size() < kCleanWavHeaderBytes) return std::nullopt;
  const double gain = std::pow(10.0, std::clamp(options.volumeDb, kMinPlayVolumeDb, 0.0) / 20.0) *
                      (options.invert ? -1.0 : 1.0);
  // 8-bit unsigned samples around 128: 127 steps either way reach just under
  // full scale.
  std::int16_t level[256];
  // At 0 dB, 255 becomes 127 * 256 = 32512. 0 gives -32768, or 32768 when inverted, which 16 bits
  // cannot hold, hence the clamp.
  for (int v = 0; v < 256; ++v)
    level[v] =
        static_cast<std::int16_t>(std::lround(std::clamp((v - 128) * 256.0 * gain, -32767.0, 32767.0)));
  constexpr std::size_t kRepeat = kPlayRate / kCleanWavRate;
  std::vector<std::int16_t> frames;
  frames.reserve((bytes.size() - kCleanWavHeaderBytes) * kRepeat + 2 * kPlayQuietFrames);
  frames.assign(kPlayQuietFrames, 0);
  for (std::size_t i = kCleanWavHeaderBytes; i < bytes.size(); ++i)
    for (std::size_t k = 0; k < kRepeat; ++k) frames.push_back(level[bytes[i]]);
  frames.insert(frames.end(), kPlayQuietFrames, 0);
  return frames;
}

std::string PlayTimeLeft(std::uint64_t frames, std::uint32_t rate) {
  // Rounded up, so a last fraction of a second still shows as 0:01: 480001 frames at a rate of
  // 8000 give 61 seconds, shown as 1:01. A rate of 0 gives 0:00.
  const std::uint64_t seconds = rate ? (frames + rate - 1) / rate : 0;
  const std::uint64_t s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

}  // namespace bitloom
