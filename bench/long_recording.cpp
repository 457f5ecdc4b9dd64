/*
 * Synthesises a long recording of tapes at mixed speeds and keeps it as a WAV named by its length.
 * LongRecordingPath calls LongRecording when the file is missing; that builds three byte images,
 * has LayTapesUntil repeat them and trims the surplus. The files outlive the run, so after a
 * change to the content the old ones must be deleted.
 */
#include "bench/long_recording.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "decode/framing.h"
#include "tests/support/recording_builder.h"

namespace bitloom::bench {
namespace {

// Files at all three speeds, back to back with a second of quiet between them,
// until the recording is `seconds` long.
std::vector<std::uint8_t> LongRecording(std::uint32_t seconds) {
  const std::uint32_t rate = 44100;
  test::RecordingBuilder b(rate);
  std::vector<std::uint8_t> payload(1500);
  // Since 37 is odd, the bytes 11, 48, 85 and so on pass through all 256 values before they
  // repeat.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const auto l2 =
      test::Concat({test::Repeat(0x00, 256), std::vector<std::uint8_t>{0xA5, 0xD3, 0xD3, 0xD3}, payload});
  const auto l1 = test::Concat(
      {test::Repeat(0x00, 64), std::vector<std::uint8_t>{0xA5, 0x42, 0x00, 0x47, 0xDC}, payload});
  const auto hi = HighSpeedRaw(test::Concat({std::vector<std::uint8_t>{0xD3, 0xD3, 0xD3}, payload, payload}));
  const std::uint32_t total = seconds * rate;
  LayTapesUntil(b, rate, total, l2, hi, l1);
  std::vector<std::int16_t> values(b.values().begin(), b.values().begin() + total);
  test::RecordingBuilder cut(rate);
  cut.Append(values);
  return cut.ToWav(16, 1);
}

}  // namespace

void LayTapesUntil(test::RecordingBuilder& b, std::uint32_t rate, std::uint32_t total,
                   const std::vector<std::uint8_t>& l2, const std::vector<std::uint8_t>& hi,
                   const std::vector<std::uint8_t>& l1) {
  while (b.size() < total) {
    // The last argument grows with the recording, so it differs for each stretch of hiss yet comes
    // out the same in every run.
    b.Noise(rate, 300, b.size() + 1);
    b.PulseBytes(l2, b.L2Cell(), 12000);
    b.Noise(rate, 300, b.size() + 2);
    b.HiBytes(hi, 16, 32, 12000);
    b.Noise(rate, 300, b.size() + 3);
    b.PulseBytes(l1, b.L1Cell(), 12000);
  }
}

const std::string& LongRecordingPath(std::uint32_t seconds) {
  // One string serves all lengths: a later call changes what an earlier returned reference shows,
  // so copy the path before asking for another length.
  static std::string path;
  path =
      (std::filesystem::temp_directory_path() / ("bitloom-load-bench-" + std::to_string(seconds) + "s.wav"))
          .string();
  if (!std::filesystem::exists(path)) {
    const auto bytes = LongRecording(seconds);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

}  // namespace bitloom::bench
