#include "decode/demodulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "base/alloc_ledger.h"
#include "decode/framing.h"
#include "decode/leader_detect.h"
#include "tests/decode/tape_signal.h"
#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

using test::Concat;
using test::RecordingBuilder;
using test::Repeat;
using Bytes = std::vector<std::uint8_t>;

// At 44100 Hz: a Level II cell of 88 samples, high-speed cycles of 16 and 32.
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kShort = 16;
constexpr std::uint32_t kLong = 32;

Bytes Level1Basic() {
  Bytes data = {0x42, 0x00, 0x42, 0x10};
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i) {
    data.push_back(static_cast<std::uint8_t>(i * 29 + 3));
    sum += data.back();
  }
  data.push_back(static_cast<std::uint8_t>(-sum));
  return data;
}

const Bytes kBasicData = {0xD3, 0xD3, 0xD3, 'R', 'O', 'U', 'N', 'D', 0x00, 0xFF, 0x80, 0x01, 0x5A};

// Samples from the start of a high-speed image's signal to the start of the
// cycle of stream bit `bit` (counting from the first bit after 7Fh).
std::uint32_t HiCycleStart(const Bytes& image, std::size_t bit, std::uint32_t shortLen,
                           std::uint32_t longLen) {
  std::uint32_t n = 0;
  const std::size_t bits = 257 * 8 + bit;
  for (std::size_t i = 0; i < bits; ++i) {
    n += (image[i / 8] >> (7 - i % 8)) & 1 ? shortLen : longLen;
  }
  return n;
}

std::vector<const TapeFile*> Records(const TapeFileList& files) {
  std::vector<const TapeFile*> out;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) out.push_back(f);
  return out;
}

Bytes RawOf(const TapeFile& f) { return Bytes(f.raw.begin(), f.raw.end()); }

// The ideal signal of each speed comes back as the bytes that were played,
// with the positions the decoders define.
struct RoundTripCase {
  const char* name;
  TapeSpeed speed;
  bool inverted;
};

class CleanRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CleanRoundTrip, ReturnsThePlayedBytes) {
  const RoundTripCase& c = GetParam();
  RecordingBuilder b(test::kCleanRate);
  Bytes image;
  std::uint32_t cell = 0, bitCell = 0, leader = 0;
  switch (c.speed) {
    case L2:
      leader = 256;
      image = test::PulseImage(leader, kBasicData);
      test::PlayCleanL2(b, image);
      cell = 44, bitCell = 44;
      break;
    case L1:
      leader = 32;
      image = test::PulseImage(leader, Level1Basic());
      test::PlayCleanL1(b, image);
      cell = 84, bitCell = 83;
      break;
    case HI:
      // 117 framed bits: the stream ends in three 0 bits, so the final cycle,
      // which no edge follows, loses nothing.
      image = test::HiImage(test::FrameHiStream(kBasicData));
      test::PlayCleanHi(b, image, c.inverted);
      break;
  }
  b.Silence(2000);
  Recording rec;
  b.ToRecording(rec, false);
  TapeFileList files;
  DemodulateAll(rec, files);

  const auto records = Records(files);
  ASSERT_EQ(records.size(), 1u);
  TapeFile& f = *files.head();
  EXPECT_EQ(f.speed, c.speed);
  EXPECT_EQ(RawOf(f), image);
  EXPECT_EQ(f.scanStart, 0u);
  EXPECT_EQ(f.partialLastByte, 0);
  EXPECT_EQ(f.problemPos, 0u);
  const std::uint32_t t0 = 10;  // the quiet before the file
  if (c.speed == HI) {
    EXPECT_EQ(f.polarity, c.inverted ? 0 : 1);  // cycles played low first lock falling
    EXPECT_EQ(f.hiLevel, 12);
    const std::uint32_t stream = t0 + HiCycleStart(image, 0, 8, 16);
    EXPECT_EQ(f.dataPos, t0 + HiCycleStart(image, 1, 8, 16) + 1);
    // The last timed boundary starts the final cycle; the file ends when no
    // boundary comes for HiEndPeriod (33) samples more.
    const std::uint32_t lastCycle = t0 + HiCycleStart(image, (image.size() - 257) * 8 - 1, 8, 16);
    EXPECT_EQ(f.endPos, lastCycle + 34);
    EXPECT_GT(f.headerPos, t0);
    EXPECT_LT(f.headerPos, stream);
    // The search skips quiet stretches; stepping the detector on every sample
    // must lock at the same crossing.
    HiLeaderDetector det(TimingLimits::ForRate(rec.sampleRate), Levels::From(rec).hiLevel);
    std::uint32_t i = 0;
    while (i < rec.sampleCount && det.Step(rec.samples[i], i + 1) == HiLeaderDetector::Lock::None) {
      ++i;
    }
    EXPECT_EQ(f.headerPos, det.crossingPos);
  } else {
    EXPECT_EQ(f.polarity, 0);  // the stronger spike of each pulse is the falling one
    const std::uint32_t cells = static_cast<std::uint32_t>(image.size() * 8);
    EXPECT_EQ(f.headerPos, t0 + 1);
    // Positions follow the falling spike, three samples into each pulse.
    EXPECT_EQ(f.dataPos, t0 + (leader * 8 + 7) * cell + 4 + bitCell);
    EXPECT_EQ(f.endPos, t0 + (cells - 1) * cell + 4 + bitCell);
  }

  // Each byte starts at the clock pulse, or the bit boundary, of its first bit.
  ASSERT_EQ(f.bytePositions.size(), f.raw.size());
  const std::vector<std::uint32_t> at(f.bytePositions.begin(), f.bytePositions.end());
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_GE(at.front(), f.headerPos);
  EXPECT_LE(at.back(), f.endPos);
  if (c.speed == HI) {
    const auto bitStart = [&](std::size_t bits) {
      std::uint32_t n = 0;
      for (std::size_t i = 0; i < bits; ++i) n += (image[i / 8] >> (7 - i % 8)) & 1 ? 8 : 16;
      return t0 + n + 1;
    };
    for (std::size_t k = 256; k < at.size(); ++k) EXPECT_EQ(at[k], bitStart(k * 8)) << "byte " << k;
    // The leader the record starts with is spaced back from the sync byte by
    // the length of the last leader byte heard, 4 short and 4 long cycles.
    EXPECT_EQ(at[255], at[256] - 96);
    EXPECT_EQ(at[200], at[256] - 56 * 96);
  } else {
    for (std::size_t k = leader; k < at.size(); ++k) {
      EXPECT_EQ(at[k], t0 + k * 8 * cell + 4) << "byte " << k;
    }
    for (std::size_t k = 1; k < leader; ++k) EXPECT_EQ(at[k] - at[k - 1], 8 * bitCell) << "byte " << k;
  }

  EXPECT_EQ(FrameAndClassify(f), Basic);
  EXPECT_EQ(f.ok, 1);
  if (c.speed == HI) {
    const Bytes framed(f.framed.begin(), f.framed.end());
    EXPECT_EQ(Bytes(framed.begin(), framed.begin() + kBasicData.size()), kBasicData);
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, CleanRoundTrip,
                         ::testing::Values(RoundTripCase{"level2", L2, false},
                                           RoundTripCase{"level1", L1, false},
                                           RoundTripCase{"high_speed", HI, false},
                                           RoundTripCase{"high_speed_inverted", HI, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Calls that find a leader but give up return where they gave up, and append
// nothing.
struct GiveUpCase {
  const char* name;
  std::function<std::uint32_t(RecordingBuilder&)> build;  // returns the expected position
};

class GiveUp : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(GiveUp, ReturnsWhereTheDecoderStopped) {
  RecordingBuilder b(kRate);
  b.Silence(100);
  const std::uint32_t expected = GetParam().build(b);
  Recording rec;
  b.ToRecording(rec);
  TapeFileList files;
  EXPECT_EQ(DemodulateFrom(rec, 0, files), expected);
  EXPECT_TRUE(files.empty());
}

INSTANTIATE_TEST_SUITE_P(Decoders, GiveUp,
                         ::testing::Values(
                             // 1, 0, 1, 1 cannot begin A5h: the fourth bit (its data pulse's falling
                             // spike at 44 + 3 samples into the cell) ends the search.
                             GiveUpCase{"wrong_sync_bit",
                                        [](RecordingBuilder& b) {
                                          b.PulseBytes(Repeat(0x00, 32), b.L2Cell());
                                          b.PulseCell(true, 88).PulseCell(false, 88).PulseCell(true, 88);
                                          const std::uint32_t fourth = b.size();
                                          b.PulseCell(true, 88).PulseBytes(Repeat(0xA5, 4), 88).Silence(500);
                                          return fourth + 44 + 3 + 1;
                                        }},
                             // No clock pulse for more than EndGap (11025) samples before A5h.
                             GiveUpCase{"gap_before_the_sync_byte",
                                        [](RecordingBuilder& b) {
                                          b.PulseBytes(Repeat(0x00, 31), b.L2Cell());
                                          const std::uint32_t last = b.size() + 7 * 88;
                                          b.PulseBytes(Repeat(0x00, 1), b.L2Cell()).Silence(12000);
                                          b.PulseBytes(Bytes{0xA5, 0x12}, b.L2Cell()).Silence(500);
                                          return last + 3 + 11026 + 1;
                                        }},
                             // A 60-sample cycle exceeds HiMaxPeriod (44) while looking for 7Fh; the
                             // boundary that ends it is the next cycle's first low sample.
                             GiveUpCase{"overlong_cycle_before_the_sync_byte",
                                        [](RecordingBuilder& b) {
                                          b.HiBytes(Repeat(0x55, 64), kShort, kLong).Cycle(60);
                                          const std::uint32_t next = b.size();
                                          b.HiBytes(Bytes{0x7F, 0x12, 0x34}, kShort, kLong).Silence(500);
                                          return next + 1;
                                        }}),
                         [](const auto& p) { return std::string(p.param.name); });

// Recordings that yield no record: every call returns sampleCount.
struct NoRecordCase {
  const char* name;
  std::function<void(RecordingBuilder&)> build;
};

class NoRecord : public ::testing::TestWithParam<NoRecordCase> {};

TEST_P(NoRecord, SearchRunsToTheEnd) {
  RecordingBuilder b(kRate);
  GetParam().build(b);
  Recording rec;
  b.ToRecording(rec);
  TapeFileList files;
  EXPECT_EQ(DemodulateFrom(rec, 0, files), rec.sampleCount);
  EXPECT_TRUE(files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, NoRecord,
    ::testing::Values(
        NoRecordCase{"silence", [](RecordingBuilder& b) { b.Silence(50000); }},
        NoRecordCase{"quiet_noise", [](RecordingBuilder& b) { b.Noise(50000, 40); }},
        // The eighth pulse's falling spike is the last sample.
        NoRecordCase{"leader_locks_on_the_last_sample",
                     [](RecordingBuilder& b) {
                       RecordingBuilder full(kRate);
                       full.Silence(100).PulseBytes(Repeat(0x00, 1), full.L2Cell());
                       const std::uint32_t lockAt = 100 + 7 * 88 + 3;
                       b.Append(std::span(full.values()).first(lockAt + 1));
                     }},
        NoRecordCase{"recording_ends_inside_a_level2_leader",
                     [](RecordingBuilder& b) { b.Silence(100).PulseBytes(Repeat(0x00, 8), b.L2Cell()); }},
        NoRecordCase{"recording_ends_inside_a_high_speed_leader",
                     [](RecordingBuilder& b) { b.Silence(100).HiBytes(Repeat(0x55, 64), kShort, kLong); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Demodulator, FindsSeveralFilesInOrderAndLeavesOnlyTheirBlocks) {
  const Bytes l2 = test::PulseImage(64, Bytes{0x55, 0x10, 0x20});
  const Bytes hi = test::HiImage(test::FrameHiStream(Bytes{0xD3, 0xD3, 0xD3, 0x41}));
  const Bytes l1 = test::PulseImage(16, Level1Basic());
  RecordingBuilder b(kRate);
  // Tape hiss between the files, well under the signal.
  b.Noise(1000, 300, 1).PulseBytes(l2, b.L2Cell()).Noise(kRate, 300, 2);
  // An edge after the last cycle times it, so the stream comes back whole.
  b.HiBytes(hi, kShort, kLong).Level(-16000, 1).Noise(kRate, 300, 3);
  b.PulseBytes(l1, b.L1Cell()).Noise(kRate, 300, 4);
  Recording rec;
  b.ToRecording(rec);

  const std::size_t before = Ledger().Count();
  {
    TapeFileList files;
    DemodulateAll(rec, files);
    const auto r = Records(files);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(Ledger().Count(), before + 9);  // each record, its raw bytes and their positions
    const TapeSpeed speeds[] = {L2, HI, L1};
    const Bytes* images[] = {&l2, &hi, &l1};
    std::uint32_t scan = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(r[i]->speed, speeds[i]);
      EXPECT_EQ(RawOf(*r[i]), *images[i]);
      EXPECT_EQ(r[i]->scanStart, scan);  // each search starts where the last file ended
      EXPECT_GE(r[i]->headerPos, r[i]->scanStart);
      EXPECT_LT(r[i]->headerPos, r[i]->dataPos);
      EXPECT_LT(r[i]->dataPos, r[i]->endPos);
      scan = r[i]->endPos;
    }
  }
  EXPECT_EQ(Ledger().Count(), before);
}

// The record's last byte holds the bits that came, at the top.
TEST(Demodulator, PartialLastBytes) {
  const bool tail[] = {true, false, true, true, false};
  const Bytes l2 = test::PulseImage(32, Bytes{0x33});
  RecordingBuilder pulses(kRate);
  pulses.Silence(100).PulseBytes(l2, pulses.L2Cell());
  for (bool bit : tail) pulses.PulseCell(bit, pulses.L2Cell());
  pulses.Silence(20000);

  const Bytes hi = test::HiImage(test::FrameHiStream(Bytes{0xD3, 0xD3, 0xD3, 1, 2, 3, 4, 5}));
  RecordingBuilder cycles(kRate);
  cycles.Silence(100).HiBytes(hi, kShort, kLong).HiBits(std::span(tail, 3), kShort, kLong);
  cycles.Level(-16000, 1).Silence(1000);

  struct Case {
    RecordingBuilder* b;
    Bytes raw;
    std::uint8_t partial;
  } cases[] = {{&pulses, Concat({l2, Bytes{0xB0}}), 1}, {&cycles, Concat({hi, Bytes{0xA0}}), 0}};
  for (const Case& c : cases) {
    Recording rec;
    c.b->ToRecording(rec);
    TapeFileList files;
    DemodulateAll(rec, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(RawOf(*files.head()), c.raw);
    EXPECT_EQ(files.head()->partialLastByte, c.partial);
  }
}

// A recording that holds its level after the last bit (or drops to quiet
// without crossing) never closes that bit's cycle: its first half tells the
// bit, in either polarity. Streams of 64 + 1 bits and of 72 (a byte
// boundary) lose their last bit otherwise; a closed last cycle, and a first
// half that never ends, add none.
TEST(Demodulator, AHighSpeedFileKeepsTheLastBitOfACycleLeftOpen) {
  enum Tail { Held, Quiet, Closed, LowOnly };
  // 64 stream bits after 7Fh; each row adds `extra` more, ending with `last`.
  const Bytes body = {0x69, 0xB4, 0xDA, 0x6D, 0x36, 0x9B, 0x4D, 0xA6};
  struct Row {
    std::size_t extra;  // bits after the 64: 1 leaves 65 bits, 8 makes 72
    bool last;
    bool inverted;
    Tail tail;
  };
  const Row rows[] = {{1, true, false, Held},  {1, true, true, Held},    {8, true, false, Quiet},
                      {8, false, true, Held},  {1, false, true, Held},   {8, true, false, Closed},
                      {1, true, true, Closed}, {1, true, false, LowOnly}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.extra << " " << r.last << " " << r.inverted << " " << r.tail);
    std::vector<bool> bits;
    for (std::uint8_t byte : body) {
      for (int k = 7; k >= 0; --k) bits.push_back((byte >> k) & 1);
    }
    for (std::size_t k = 1; k < r.extra; ++k) bits.push_back(k % 2 == 1);
    bits.push_back(r.last);
    RecordingBuilder b(kRate);
    b.Silence(100).HiBytes(Concat({Repeat(0x55, 64), Bytes{0x7F}}), kShort, kLong, 16000, r.inverted);
    const std::unique_ptr<bool[]> stream(new bool[bits.size()]);
    std::copy(bits.begin(), bits.end(), stream.get());
    const std::int16_t second = r.inverted ? -16000 : 16000;  // the last cycle's second half
    if (r.tail == LowOnly) {
      // The last cycle's first half, and then nothing: no bit can be told.
      b.HiBits(std::span<const bool>(stream.get(), bits.size() - 1), kShort, kLong, 16000, r.inverted);
      b.Level(static_cast<std::int16_t>(-second), kLong / 2).Silence(2000);
    } else {
      b.HiBits(std::span<const bool>(stream.get(), bits.size()), kShort, kLong, 16000, r.inverted);
      if (r.tail == Held) b.Level(second, 2000);
      if (r.tail == Closed) b.Level(static_cast<std::int16_t>(-second), 1);
      b.Silence(2000);
    }
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    DemodulateAll(rec, files);
    ASSERT_EQ(files.size(), 1u);
    // The bits that came, packed and zero-filled after the last one.
    const std::size_t kept = r.tail == LowOnly ? bits.size() - 1 : bits.size();
    Bytes want = Concat({Repeat(0x55, 256), Bytes{0x7F}});
    for (std::size_t k = 0; k < kept; k += 8) {
      std::uint8_t v = 0;
      for (std::size_t j = 0; j < 8; ++j)
        v = static_cast<std::uint8_t>(v << 1 | (k + j < kept && bits[k + j]));
      want.push_back(v);
    }
    EXPECT_EQ(RawOf(*files.head()), want);
  }
}

// What follows a closed last cycle is no second half: the writer's closing
// half, then quiet that a DC offset or hum moves to the far side of the
// crossing, ringing that swings across it, or a slow slide there, adds no bit,
// in either polarity. A level held after the last bit keeps it, also with DC
// or hum; an open last cycle of uneven halves that drops to quiet is timed
// whole (10 + 22 samples: a 0, where its first half alone says 1).
TEST(Demodulator, AHighSpeedFileGetsNoBitAfterAClosedLastCycle) {
  enum Tail { Closed, Ringing, Slide, Held, Uneven };
  const Bytes body = {0x69, 0xB4, 0xDA, 0x6D, 0x36, 0x9B, 0x4D, 0xA6};
  struct Row {
    Tail tail;
    bool inverted;
    int dc;   // added to every sample
    int hum;  // 60 Hz, its peak
    bool last;
    std::size_t extra;  // stream bits after the 64
  };
  const Row rows[] = {
      {Closed, false, 8000, 0, true, 8},  {Closed, true, -8000, 0, true, 1},
      {Closed, false, 0, 6000, true, 8},  {Closed, true, 0, -6000, true, 8},
      {Ringing, false, 3000, 0, true, 8}, {Ringing, true, 0, 0, false, 1},
      {Held, false, 0, 0, true, 1},       {Held, true, 0, 0, false, 8},
      {Held, false, 8000, 0, false, 1},   {Held, true, 0, 6000, true, 1},
      {Slide, false, 0, 0, true, 8},      {Slide, true, 0, 0, false, 1},
      {Uneven, false, 0, 0, false, 1},    {Uneven, true, 0, 0, false, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "tail " << r.tail << " inverted " << r.inverted << " dc " << r.dc
                                    << " hum " << r.hum << " last " << r.last << " extra " << r.extra);
    std::vector<bool> bits;
    for (std::uint8_t byte : body) {
      for (int k = 7; k >= 0; --k) bits.push_back((byte >> k) & 1);
    }
    for (std::size_t k = 1; k < r.extra; ++k) bits.push_back(k % 2 == 1);
    bits.push_back(r.last);
    const std::unique_ptr<bool[]> stream(new bool[bits.size()]);
    std::copy(bits.begin(), bits.end(), stream.get());
    RecordingBuilder b(kRate);
    b.Silence(100).HiBytes(Concat({Repeat(0x55, 64), Bytes{0x7F}}), kShort, kLong, 16000, r.inverted);
    const std::size_t played = r.tail == Uneven ? bits.size() - 1 : bits.size();
    b.HiBits(std::span<const bool>(stream.get(), played), kShort, kLong, 16000, r.inverted);
    const std::int16_t first = r.inverted ? 16000 : -16000;  // a cycle's first half
    const double tail = b.size();
    if (r.tail == Held) {
      b.Level(static_cast<std::int16_t>(-first), 2000);
    } else if (r.tail == Uneven) {
      b.Level(first, 10).Level(static_cast<std::int16_t>(-first), 22);
    } else {
      b.Level(first, kShort / 2);
      if (r.tail == Ringing) {
        // A decaying 4 kHz swing from the closing half's edge, kept within
        // the crossing levels: it turns the cycle but starts none.
        for (std::uint32_t k = 0; k < 200; ++k) {
          const double t = static_cast<double>(k) / kRate;
          const double v = -0.06 * first * std::exp(-t / 4e-4) * std::cos(2 * 3.14159265358979 * 4000 * t);
          b.Level(static_cast<std::int16_t>(std::lrint(v)), 1);
        }
      }
      if (r.tail == Slide) {
        // A baseline that takes 1.4 ms to come to the far side.
        for (int k = 1; k <= 60; ++k) b.Level(static_cast<std::int16_t>(-first * k / 60), 1);
        b.Level(static_cast<std::int16_t>(-first), 2000);
      }
    }
    b.Silence(2000);
    std::vector<std::int16_t> v = b.values();
    for (std::size_t k = 0; k < v.size(); ++k) {
      // The hum peaks where the last cycle ends.
      const double hum =
          r.hum * std::cos(2 * 3.14159265358979 * 60 * (static_cast<double>(k) - tail) / kRate);
      v[k] = static_cast<std::int16_t>(std::clamp<long>(v[k] + r.dc + std::lrint(hum), -32768, 32767));
    }
    Recording rec;
    RecordingBuilder(kRate).Append(v).ToRecording(rec);
    TapeFileList files;
    DemodulateAll(rec, files);
    ASSERT_EQ(files.size(), 1u);
    Bytes want = Concat({Repeat(0x55, 256), Bytes{0x7F}});
    for (std::size_t k = 0; k < bits.size(); k += 8) {
      std::uint8_t x = 0;
      for (std::size_t j = 0; j < 8; ++j)
        x = static_cast<std::uint8_t>(x << 1 | (k + j < bits.size() && bits[k + j]));
      want.push_back(x);
    }
    EXPECT_EQ(RawOf(*files.head()), want);
  }
}

// The first cycle after 7Fh may be stretched by the gap after the sync byte:
// beyond HiMaxPeriod (44) it is judged 44 samples shorter.
TEST(Demodulator, FirstHighSpeedBitAfterTheSyncByte) {
  const struct {
    std::uint32_t cycle;
    int bit;
  } cases[] = {{kShort, 1}, {kLong, 0}, {44 + 16, 1}, {44 + 32, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycle);
    RecordingBuilder b(kRate);
    b.Silence(100).HiBytes(Repeat(0x55, 64), kShort, kLong).HiBytes(Bytes{0x7F}, kShort, kLong);
    b.Cycle(c.cycle).HiBytes(Bytes{0x00, 0x00}, kShort, kLong).Level(-16000, 1).Silence(500);
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    DemodulateAll(rec, files);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_GT(files.head()->rawLength(), 257u);
    EXPECT_EQ(files.head()->raw[257] >> 7, c.bit);
  }
}

// problemPos is where the stored byte holding the first bad framing bit was
// completed; a later one does not move it.
TEST(Demodulator, FirstFramingErrorPosition) {
  Bytes data(20);
  std::iota(data.begin(), data.end(), std::uint8_t{0x30});
  const std::size_t bad[] = {4, 9};
  const Bytes image = test::HiImage(test::FrameHiStream(data, bad));
  RecordingBuilder b(kRate);
  b.Silence(100).HiBytes(image, kShort, kLong).Level(-16000, 1).Silence(500);
  Recording rec;
  b.ToRecording(rec);
  TapeFileList files;
  DemodulateAll(rec, files);
  ASSERT_EQ(files.size(), 1u);
  const TapeFile& f = *files.head();
  // Framed byte 4's framing bit is stream bit 36, in stored byte 4 (bits 32
  // to 39); bit 39 ends where the cycle of bit 40 begins.
  EXPECT_EQ(f.problemPos, 100 + HiCycleStart(image, 40, kShort, kLong) + 1);
  EXPECT_GT(f.problemPos, f.dataPos);
  EXPECT_LT(f.problemPos, f.endPos);
}

// A clock pulse at half the lock pulse's height lowers the threshold for its
// own cell to a third of its peak, so a quarter-height data pulse counts.
TEST(Demodulator, WeakPulsesAreJudgedAgainstTheirClockPulse) {
  const struct {
    std::int16_t clock;
    std::uint8_t byte;
  } cases[] = {{8000, 0xAA}, {16000, 0x2A}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    RecordingBuilder b(kRate);
    b.Silence(100).PulseBytes(test::PulseImage(32, Bytes{}), b.L2Cell());
    const std::uint32_t start = b.size();
    b.Pulse(c.clock).Silence(44 - 6).Pulse(4000);
    b.Silence(start + 88 - b.size());
    for (int bit = 6; bit >= 0; --bit) b.PulseCell((0x2A >> bit) & 1, 88);
    b.PulseBytes(Bytes{0x77}, 88).Silence(20000);
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    DemodulateAll(rec, files);
    ASSERT_EQ(files.size(), 1u);
    const Bytes raw = RawOf(*files.head());
    ASSERT_EQ(raw.size(), 32u + 1 + 2);
    EXPECT_EQ(raw[33], c.byte);
    EXPECT_EQ(raw[34], 0x77);
  }
}

// A speed lock that fails still leaves its threshold for the rest of the call:
// here it lets a weaker leader through that the first threshold would miss.
TEST(Demodulator, ThresholdsStayAfterAFailedLock) {
  const Bytes image = test::PulseImage(32, Bytes{0x55, 0x01});
  for (bool primed : {false, true}) {
    SCOPED_TRACE(primed);
    RecordingBuilder b(kRate);
    b.Silence(100);
    if (primed) b.Pulse(6000).Silence(88 - 6).Pulse(6000);
    b.Silence(1000).PulseBytes(image, b.L2Cell(), 3000).Silence(20000);
    b.Pulse(12000).Silence(100);  // sets the extreme deltas
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    DemodulateFrom(rec, 0, files);
    ASSERT_EQ(files.size(), primed ? 1u : 0u);
    if (primed) {
      EXPECT_EQ(RawOf(*files.head()), image);
    }
  }
}

// At absurd rates the limits collapse to 0 or 1; the search must still move
// forward on every call.
TEST(Demodulator, EveryCallMovesForwardAtAnyRate) {
  for (std::uint32_t rate : {1u, 4u, 100u, 1000u, 8000u}) {
    SCOPED_TRACE(rate);
    RecordingBuilder b(rate);
    b.Noise(200, 3000, rate);
    for (int i = 0; i < 40; ++i) b.Pulse(16000, 1 + i % 3).Silence(i % 5).Level(9000, 2);
    b.Cycle(3).Cycle(2).Silence(1);
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    std::uint32_t pos = 0, calls = 0;
    while (pos < rec.sampleCount) {
      const std::uint32_t next = DemodulateFrom(rec, pos, files);
      ASSERT_GT(next, pos);
      pos = next;
      ASSERT_LE(++calls, rec.sampleCount);
    }
  }
}

// A recording that stops inside the last bit cell of a pulse file: the file
// ends at the last sample, never past it, so the view's "]" and the next
// search stay inside the recording.
TEST(Demodulator, PulseFileCutAtTheLastCellEndsInsideTheRecording) {
  for (TapeSpeed speed : {L1, L2}) {
    for (std::uint32_t cut : {0u, 10u, 30u}) {
      SCOPED_TRACE(testing::Message() << SpeedLabel(speed) << " cut " << cut);
      RecordingBuilder b(test::kCleanRate);
      const Bytes image = test::PulseImage(16, Bytes{0xD3, 0xD3, 0xD3, 'A', 0x00});
      speed == L1 ? test::PlayCleanL1(b, image) : test::PlayCleanL2(b, image);
      // Drop the quiet after the file and part of its last cell.
      std::vector<std::int16_t> values(b.values().begin(), b.values().end() - 10 - cut);
      Recording rec;
      ASSERT_TRUE(MakeRecording(values, test::kCleanRate, false, rec));
      TapeFileList files;
      const std::uint32_t next = DemodulateFrom(rec, 0, files);
      ASSERT_EQ(files.size(), 1u);
      EXPECT_LE(files.head()->endPos, rec.sampleCount);
      EXPECT_GT(files.head()->endPos, files.head()->dataPos);
      EXPECT_EQ(next, files.head()->endPos);
    }
  }
}

}  // namespace
}  // namespace bitloom
