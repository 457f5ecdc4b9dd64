// Decoded bytes written as a clean WAV, read back and demodulated, come back
// as the same bytes at the same speeds.

#include <gtest/gtest.h>

#include <vector>

#include "decode/demodulator.h"
#include "decode/framing.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "tests/decode/tape_signal.h"
#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

using Bytes = std::vector<std::uint8_t>;

TEST(CleanWavRoundTrip, EverySpeedComesBackAsWritten) {
  Bytes level1 = {0x42, 0x00, 0x42, 0x08};
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) {
    level1.push_back(static_cast<std::uint8_t>(0x91 + 13 * i));
    sum += level1.back();
  }
  level1.push_back(static_cast<std::uint8_t>(-sum));
  const Bytes basic = {0xD3, 0xD3, 0xD3, 'C', 0x00, 0xFF, 0x7F, 0x80, 0x01, 0x5A, 0xA5, 0x3C, 0x99};
  const Bytes system = {0x55, 'S', 'Y', 'S', 0x00, 0x12, 0x34, 0xFE, 0x01, 0x10, 0x20};
  // HI streams of 9 x 13 and 9 x 11 bits: their last bits are fill, so the
  // final cycle, which no edge follows, loses nothing.
  const struct {
    TapeSpeed speed;
    Bytes image;
    TapeContent content;
  } files[] = {
      {L2, test::PulseImage(256, basic), Basic},   {HI, test::HiImage(test::FrameHiStream(system)), System},
      {L1, test::PulseImage(64, level1), Basic},   {HI, test::HiImage(test::FrameHiStream(basic)), Basic},
      {L2, test::PulseImage(256, system), System},
  };

  MemorySink sink;
  CleanWavWriter writer(sink);
  writer.BeginWav();
  for (std::size_t i = 0; i < std::size(files); ++i) {
    if (i) writer.AddPause(1);
    writer.AddTapeFile(files[i].image.data(), static_cast<std::uint32_t>(files[i].image.size()),
                       files[i].speed);
  }
  writer.FinishWav();
  ASSERT_FALSE(sink.failed());

  MemorySource source(sink.bytes());
  Recording rec;
  ASSERT_FALSE(ReadWav(source, "clean.wav", rec).has_value());
  TapeFileList list;
  DemodulateAll(rec, list);

  ASSERT_EQ(list.size(), std::size(files));
  std::uint32_t lastHeader = 0;
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(i);
    TapeFile& f = *list.Nth(i);
    EXPECT_EQ(f.speed, files[i].speed);
    EXPECT_EQ(Bytes(f.raw.begin(), f.raw.end()), files[i].image);
    EXPECT_GT(f.headerPos, lastHeader);
    lastHeader = f.headerPos;
    EXPECT_EQ(FrameAndClassify(f), files[i].content);
    EXPECT_EQ(f.ok, 1);
  }
}

}  // namespace
}  // namespace bitloom
