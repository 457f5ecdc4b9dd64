#include "decode/leader_detect.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using enum TapeSpeed;

using test::RecordingBuilder;

struct PulseLock {
  std::optional<std::uint32_t> index;  // of the lock sample
  TapeSpeed speed = L2;
  bool positive = false;
};

PulseLock RunPulseDetector(const Recording& rec) {
  const TimingLimits t = TimingLimits::ForRate(rec.sampleRate);
  PulseLeaderDetector det(t, rec.sampleRate, Levels::From(rec));
  for (std::uint32_t i = 0; i < rec.sampleCount; ++i) {
    if (det.Step(rec.delta(i), i + 1)) return {i, det.speed, det.positive};
  }
  return {};
}

struct PulseLeaderCase {
  const char* name;
  std::uint32_t spacing;  // samples from pulse to pulse at 44100 Hz
  std::int16_t height;    // negative: the pulse's dominant spike is positive
  std::size_t pulses;
  int lockPulse;  // the pulse the detector locks on, -1 for none
  TapeSpeed speed;
  std::size_t extraAfter = 0;     // a stray pulse after this pulse ...
  std::uint32_t extraOffset = 0;  // ... this many samples later (0: none)
};

class PulseLeaderTest : public ::testing::TestWithParam<PulseLeaderCase> {};

TEST_P(PulseLeaderTest, LocksAtTheEighthPulseOfItsSpeed) {
  const PulseLeaderCase& c = GetParam();
  RecordingBuilder b(44100);
  b.Silence(100);
  std::vector<std::uint32_t> starts;
  for (std::size_t k = 0; k < c.pulses; ++k) {
    starts.push_back(b.size());
    b.Pulse(c.height);
    if (c.extraOffset && k == c.extraAfter) {
      b.Silence(c.extraOffset - 6).Pulse(c.height).Silence(c.spacing - c.extraOffset - 6);
    } else {
      b.Silence(c.spacing - 6);
    }
  }
  Recording rec;
  b.ToRecording(rec);
  const PulseLock lock = RunPulseDetector(rec);
  if (c.lockPulse < 0) {
    EXPECT_FALSE(lock.index.has_value());
    return;
  }
  ASSERT_TRUE(lock.index.has_value());
  // The dominant spike of a pulse is its middle one, three samples in.
  EXPECT_EQ(*lock.index, starts[static_cast<std::size_t>(c.lockPulse)] + 3);
  EXPECT_EQ(lock.speed, c.speed);
  EXPECT_EQ(lock.positive, c.height < 0);
}

INSTANTIATE_TEST_SUITE_P(
    Leaders, PulseLeaderTest,
    ::testing::Values(PulseLeaderCase{"level2_every_2ms", 88, 16000, 10, 7, L2},
                      PulseLeaderCase{"level2_positive_polarity", 88, -16000, 10, 7, L2},
                      PulseLeaderCase{"level1_every_4ms", 176, 16000, 10, 7, L1},
                      PulseLeaderCase{"seven_pulses_do_not_lock", 88, 16000, 7, -1, L2},
                      PulseLeaderCase{"spacing_beyond_the_longest_wait", 250, 16000, 12, -1, L2},
                      // 40 samples lies between ShortSpan (22) and PulseQuiet (76): back to
                      // idle, and the count starts again from the next leader pulse.
                      PulseLeaderCase{"stray_pulse_sends_back_to_idle", 88, 16000, 14, 11, L2, 3, 40}),
    [](const auto& p) { return std::string(p.param.name); });

struct HiLeaderCase {
  const char* name;
  bool inverted;
  std::size_t cycles;
  HiLeaderDetector::Lock lock;
};

class HiLeaderTest : public ::testing::TestWithParam<HiLeaderCase> {};

// 192 in-range cycles make 64 comparisons; the first crossing after silence
// only ends an overlong cycle, so the lock needs 193 cycles.
TEST_P(HiLeaderTest, LocksAfterSixtyFourComparisons) {
  const HiLeaderCase& c = GetParam();
  RecordingBuilder b(44100);
  b.Silence(50);
  auto bits = std::make_unique<bool[]>(c.cycles);
  for (std::size_t i = 0; i < c.cycles; ++i) bits[i] = i % 2 == 1;  // 55h bytes
  b.HiBits(std::span<const bool>(bits.get(), c.cycles), 16, 32, 16000, c.inverted).Silence(50);
  Recording rec;
  b.ToRecording(rec);
  const TimingLimits t = TimingLimits::ForRate(rec.sampleRate);
  HiLeaderDetector det(t, Levels::From(rec).hiLevel);
  HiLeaderDetector::Lock lock = HiLeaderDetector::Lock::None;
  for (std::uint32_t i = 0; i < rec.sampleCount && lock == HiLeaderDetector::Lock::None; ++i) {
    lock = det.Step(rec.samples[i], i + 1);
  }
  EXPECT_EQ(lock, c.lock);
  if (lock != HiLeaderDetector::Lock::None) {
    EXPECT_EQ(det.peak, 16000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leaders, HiLeaderTest,
    ::testing::Values(
        // The builder's cycles start low: rising crossings fall mid-bit.
        HiLeaderCase{"low_first_locks_falling", false, 193, HiLeaderDetector::Lock::Falling},
        HiLeaderCase{"low_first_one_cycle_short", false, 192, HiLeaderDetector::Lock::None},
        HiLeaderCase{"high_first_locks_rising", true, 193, HiLeaderDetector::Lock::Rising},
        HiLeaderCase{"high_first_one_cycle_short", true, 192, HiLeaderDetector::Lock::None}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bitloom
