// The demodulator skips the samples that cannot change its state, in
// vectorised steps. Two routes, one answer: on noisy and fading recordings of
// every speed, at several rates, it must find exactly what a plain walk finds
// that steps every detector and decoder on every sample.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "decode/decoded_fields.h"
#include "decode/demodulator.h"
#include "decode/hi_decoder.h"
#include "decode/leader_detect.h"
#include "decode/pulse_decoder.h"
#include "decode/timing.h"
#include "decode/work_buffer.h"
#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Found {
  std::uint32_t next = 0;
  bool record = false;
  DecodedFields fields;
  Bytes raw;
  std::vector<std::uint32_t> positions;
};

template <typename Decoder>
DecodeEvent WalkDecoder(Decoder& d, const Recording& rec, std::uint32_t from, std::uint32_t& stop) {
  for (std::uint32_t i = from; i < rec.sampleCount; ++i) {
    const DecodeEvent e = d.Step(Decoder::kOnDeltas ? rec.delta(i) : rec.samples[i], i + 1);
    if (e != DecodeEvent::None) {
      stop = i + 1;
      return e;
    }
  }
  stop = rec.sampleCount;
  return DecodeEvent::None;
}

// One call of the demodulator, every sample stepped.
Found PlainDemodulateFrom(const Recording& rec, std::uint32_t start) {
  Found out;
  const std::uint32_t n = rec.sampleCount;
  const TimingLimits limits = TimingLimits::ForRate(rec.sampleRate);
  HiLeaderDetector hi(limits, Levels::From(rec).hiLevel);
  PulseLeaderDetector pulse(limits, rec.sampleRate, Levels::From(rec));
  HiLeaderDetector::Lock hiLock = HiLeaderDetector::Lock::None;
  bool pulseLock = false;
  std::uint32_t i = start;
  for (; i < n; ++i) {
    if ((hiLock = hi.Step(rec.samples[i], i + 1)) != HiLeaderDetector::Lock::None) break;
    if ((pulseLock = pulse.Step(rec.delta(i), i + 1))) break;
  }
  if (i + 1 >= n) {
    out.next = n;
    return out;
  }
  WorkBuffer buf;
  EXPECT_TRUE(buf.Open());
  std::uint32_t stop = 0;
  bool recorded = false;
  if (pulseLock) {
    PulseDecoder d(pulse, limits, buf, i + 1);
    recorded = WalkDecoder(d, rec, i + 1, stop) != DecodeEvent::GiveUp && d.inData();
    if (recorded) d.Finish(stop, out.fields);
  } else {
    HiDecoder d(hi, hiLock, limits, buf);
    recorded = WalkDecoder(d, rec, i + 1, stop) != DecodeEvent::GiveUp && d.synced();
    if (recorded) d.Finish(rec.samples.data(), stop, out.fields);
  }
  out.record = recorded;
  out.next = recorded ? out.fields.endPos : stop;
  if (out.next <= start) out.next = start + 1;
  out.raw.assign(buf.data(), buf.data() + buf.size());
  out.positions.assign(buf.positions(), buf.positions() + buf.size());
  buf.Close();
  return out;
}

// Tape noise over a signal, and a level that fades and recovers, so that
// deltas and samples land near every threshold.
std::vector<std::int16_t> Roughen(const std::vector<std::int16_t>& clean, std::int16_t noise,
                                  std::uint32_t seed) {
  std::vector<std::int16_t> out(clean.size());
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    const double fade = 0.55 + 0.45 * static_cast<double>((i / 3000) % 7) / 6.0;
    const int jitter = static_cast<int>(x >> 16) % (2 * noise + 1) - noise;
    out[i] = static_cast<std::int16_t>(std::clamp(static_cast<int>(clean[i] * fade) + jitter, -32768, 32767));
  }
  return out;
}

struct Case {
  const char* name;
  std::uint32_t rate;
  std::int16_t noise;
  bool inverted;
  int records;  // at least this many files come through the noise
};

class SkipEquivalence : public ::testing::TestWithParam<Case> {};

// Files of every speed through the noise, back to back and apart, and pulse
// trains on and around every limit of the leader detectors.
void MakeRough(const Case& c, Recording& rec) {
  test::RecordingBuilder b(c.rate);
  Bytes payload(300);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const Bytes pulse = test::Concat({test::Repeat(0x00, 40), Bytes{0xA5}, payload});
  const Bytes high = test::Concat({test::Repeat(0x55, 40), Bytes{0x7F}, payload});
  const std::uint32_t shortCycle = c.rate / 2756, longCycle = c.rate / 1378;
  for (int round = 0; round < 2; ++round) {
    b.Noise(c.rate / 3, 200, 5 + round);
    b.PulseBytes(pulse, b.L2Cell(), c.inverted ? -12000 : 12000);
    b.Silence(c.rate / 2);
    b.HiBytes(high, shortCycle, longCycle, 12000, c.inverted);
    b.Noise(c.rate / 2, 200, 9 + round);
    b.PulseBytes(pulse, b.L1Cell(), 9000);
    b.Silence(c.rate / 2);
    // Files back to back: one decoder runs into the next file's signal.
    b.HiBytes(high, shortCycle, longCycle, 12000, !c.inverted);
    b.PulseBytes(pulse, b.L2Cell(), 7000);
    b.Silence(c.rate / 2);
  }
  // Pulses at spacings on and around every limit of the leader detectors,
  // random heights and signs: each limit is met from both sides, and many a
  // lock comes to nothing.
  std::uint32_t x = 99;
  const auto draw = [&](std::uint32_t range) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % range;
  };
  const TimingLimits t = TimingLimits::ForRate(c.rate);
  const SpeedLimits l1 = SpeedLimits::For(TapeSpeed::L1, c.rate),
                    l2 = SpeedLimits::For(TapeSpeed::L2, c.rate);
  const std::uint32_t limits[] = {t.shortSpan,   t.pulseQuiet,  t.pulseMaxWait, l1.spacingMin,
                                  l1.spacingMax, l2.spacingMin, l2.spacingMax,  t.pulseMaxWait / 2u};
  // A pulse is 6 samples; its strongest difference comes 3 in.
  const auto gap = [&] { return limits[draw(8)] + draw(5) - 2 - 6; };
  for (int run = 0; run < 4000; ++run) {
    const std::uint32_t spacing = gap();
    for (std::uint32_t k = 0, n = 1 + draw(10); k < n; ++k) {
      const auto height = static_cast<std::int16_t>((4000 + draw(12000)) * (draw(5) == 0 ? -1 : 1));
      b.Pulse(height).Silence(draw(3) == 0 ? gap() : spacing);
    }
  }
  ASSERT_TRUE(MakeRecording(Roughen(b.values(), c.noise, 17), c.rate, true, rec));
}

TEST_P(SkipEquivalence, FindsWhatAPlainWalkFinds) {
  const Case& c = GetParam();
  Recording rec;
  ASSERT_NO_FATAL_FAILURE(MakeRough(c, rec));

  TapeFileList files;
  std::uint32_t pos = 0;
  int records = 0;
  while (pos < rec.sampleCount) {
    const Found plain = PlainDemodulateFrom(rec, pos);
    const std::size_t before = files.size();
    const std::uint32_t next = DemodulateFrom(rec, pos, files);
    ASSERT_EQ(next, plain.next) << "from " << pos;
    ASSERT_EQ(files.size(), before + (plain.record ? 1 : 0)) << "from " << pos;
    if (plain.record) {
      const TapeFile& f = *files.Nth(before);
      EXPECT_EQ(Bytes(f.raw.begin(), f.raw.end()), plain.raw) << "from " << pos;
      EXPECT_EQ(std::vector<std::uint32_t>(f.bytePositions.begin(), f.bytePositions.end()), plain.positions);
      EXPECT_EQ(f.speed, plain.fields.speed);
      EXPECT_EQ(f.polarity, plain.fields.polarity);
      EXPECT_EQ(f.hiLevel, plain.fields.hiLevel);
      EXPECT_EQ(f.headerPos, plain.fields.headerPos);
      EXPECT_EQ(f.dataPos, plain.fields.dataPos);
      EXPECT_EQ(f.endPos, plain.fields.endPos);
      EXPECT_EQ(f.partialLastByte, plain.fields.partialLastByte);
      EXPECT_EQ(f.problemPos, plain.fields.problemPos);
      ++records;
    }
    pos = next;
  }
  EXPECT_GE(records, c.records);
}

// Searched in stretches on several threads, the recording gives the list one
// walk from the start gives, record for record, however it is cut: cuts fall
// inside files, inside leaders and in the noise between them.
TEST_P(SkipEquivalence, StretchesSearchedAheadGiveTheListOfOneWalk) {
  Recording rec;
  ASSERT_NO_FATAL_FAILURE(MakeRough(GetParam(), rec));
  const std::size_t before = Ledger().Count();
  TapeFileList walk;
  for (std::uint32_t pos = 0; pos < rec.sampleCount;) pos = DemodulateFrom(rec, pos, walk);
  const std::size_t held = Ledger().Count();
  ASSERT_GT(walk.size(), 0u);
  for (const std::size_t stretches : {1, 2, 3, 7, 16, 61}) {
    {
      TapeFileList files;
      DemodulateInStretches(rec, files, stretches);
      // The same blocks again, and no work buffer of the threads among them.
      EXPECT_EQ(Ledger().Count(), held + (held - before)) << stretches;
      ASSERT_EQ(files.size(), walk.size()) << stretches << " stretches";
      for (std::size_t k = 0; k < walk.size(); ++k) {
        const TapeFile& f = *files.Nth(k);
        const TapeFile& w = *walk.Nth(k);
        const auto where = [&] {
          return std::to_string(stretches) + " stretches, file " + std::to_string(k);
        };
        EXPECT_EQ(Bytes(f.raw.begin(), f.raw.end()), Bytes(w.raw.begin(), w.raw.end())) << where();
        EXPECT_EQ(std::vector<std::uint32_t>(f.bytePositions.begin(), f.bytePositions.end()),
                  std::vector<std::uint32_t>(w.bytePositions.begin(), w.bytePositions.end()))
            << where();
        EXPECT_EQ(f.scanStart, w.scanStart) << where();
        EXPECT_EQ(f.speed, w.speed) << where();
        EXPECT_EQ(f.polarity, w.polarity) << where();
        EXPECT_EQ(f.hiLevel, w.hiLevel) << where();
        EXPECT_EQ(f.headerPos, w.headerPos) << where();
        EXPECT_EQ(f.dataPos, w.dataPos) << where();
        EXPECT_EQ(f.endPos, w.endPos) << where();
        EXPECT_EQ(f.partialLastByte, w.partialLastByte) << where();
        EXPECT_EQ(f.problemPos, w.problemPos) << where();
      }
    }
    EXPECT_EQ(Ledger().Count(), held) << stretches;
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, SkipEquivalence,
                         ::testing::Values(Case{"Clean44k", 44100, 0, false, 8},
                                           Case{"Noisy44k", 44100, 2500, false, 2},
                                           Case{"NoisyInverted48k", 48000, 2000, true, 2},
                                           Case{"Noisy22k", 22050, 1500, false, 4},
                                           Case{"VeryNoisy96k", 96000, 5000, true, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace bitloom
