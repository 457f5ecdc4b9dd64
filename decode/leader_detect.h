#pragma once
// The two leader detectors that run side by side over a recording until one
// locks: the high-speed one times cycles of the raw samples, the pulse one
// looks for Level I/II clock pulses as spikes in the deltas. Each is stepped
// once per sample by the caller.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "decode/tape_file.h"
#include "decode/timing.h"

namespace bitloom {

// Times cycles between rising crossings of the high level. A 55h leader gives
// alternating long and short cycles; 64 comparisons in a row that all differ
// lock in rising mode, 64 that all agree (the same leader inverted, timed
// across bit middles) lock in falling mode.
struct HiLeaderDetector {
  enum class Edge : std::uint8_t { Idle, High, Low };
  enum class Lock : std::uint8_t { None, Rising, Falling };
  static constexpr std::uint8_t kComparisons = 64;

  HiLeaderDetector(const TimingLimits& t, std::int32_t highLevel)
      : minPeriod(t.hiMinPeriod), maxPeriod(t.hiMaxPeriod), tolerance(t.hiTolerance), level(highLevel) {}

  std::uint16_t minPeriod, maxPeriod, tolerance;
  std::int32_t level;

  Edge edge = Edge::Idle;
  std::uint16_t count = 0;
  std::int32_t peak = -32768;
  std::uint8_t phase = 0;
  std::uint16_t storedPeriod = 0;
  std::uint8_t same = 0, different = 0, comparisons = 0;
  std::uint32_t crossingPos = 0;

  Lock Step(std::int32_t s, std::uint32_t pos) {
    if (edge != Edge::Idle && s > peak) peak = s;
    if (edge == Edge::High) {
      if (s < 0) edge = Edge::Low;
      SatInc(count);
      return Lock::None;
    }
    if (s <= level) {
      SatInc(count);
      return Lock::None;
    }
    crossingPos = pos;
    edge = Edge::High;
    const Lock lock = Judge(count);
    count = 1;
    return lock;
  }

  // Samples outside [WakeBelow, WakeAbove] change more than the count and
  // the peak; a run inside it may be skipped with SkipQuiet.
  std::int32_t WakeAbove() const { return edge == Edge::High ? 32767 : level; }
  std::int32_t WakeBelow() const { return edge == Edge::High ? 0 : -32768; }
  void SkipQuiet(std::uint32_t samples, std::int32_t highest) {
    count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count + samples, 0xFFFF));
    if (edge != Edge::Idle && highest > peak) peak = highest;
  }

 private:
  bool InRange(std::uint16_t p) const { return p >= minPeriod && p <= maxPeriod; }

  Lock Judge(std::uint16_t p) {
    if (!InRange(p)) {
      if (phase == 2) {
        FullReset();
      } else {
        PartialReset();
      }
      return Lock::None;
    }
    if (phase < 2) {
      if (phase == 1) storedPeriod = p;
      ++phase;
      return Lock::None;
    }
    const int diff = std::abs(static_cast<int>(p) - static_cast<int>(storedPeriod));
    if (diff > tolerance) {
      ++different;
    } else {
      ++same;
    }
    phase = 0;
    if (++comparisons < kComparisons) return Lock::None;
    if (different == kComparisons) return Lock::Rising;
    if (same == kComparisons) return Lock::Falling;
    FullReset();
    return Lock::None;
  }
  void PartialReset() {
    same = different = comparisons = 0;
    phase = 0;
    storedPeriod = 0;
  }
  void FullReset() {
    PartialReset();
    edge = Edge::Idle;
    peak = -32768;
  }
};

// Finds a Level I/II leader of 00h bytes (clock pulses only). A pulse shows in
// the deltas as a pair of spikes of opposite sign; the dominant one fixes the
// polarity and the timing. Two pulses fix the speed by their spacing, six more
// at that spacing lock. The thresholds replaced at the speed lock stay for the
// rest of the search, through later failed attempts too.
struct PulseLeaderDetector {
  enum class State : std::uint8_t {
    Idle,                  // waiting for a spike
    Positive,              // a positive spike (or pulse) leads; waiting for its partner, then the next
    Negative,              // the same, negative
    PositiveThenNegative,  // a pair seen, positive first; waiting out the quiet time
    NegativeThenPositive,  // a pair seen, negative first
    CountingLeader,        // the speed is known; counting pulses at its spacing
  };
  static constexpr std::uint8_t kLeaderPulses = 6;

  PulseLeaderDetector(const TimingLimits& t, std::uint32_t rate, const Levels& levels)
      : shortSpan(t.shortSpan),
        pulseQuiet(t.pulseQuiet),
        pulseMaxWait(t.pulseMaxWait),
        level1(SpeedLimits::For(TapeSpeed::L1, rate)),
        level2(SpeedLimits::For(TapeSpeed::L2, rate)),
        posThreshold(levels.posThreshold),
        negThreshold(levels.negThreshold),
        quiet(t.pulseQuiet),
        wait(t.pulseMaxWait) {}

  std::uint16_t shortSpan, pulseQuiet, pulseMaxWait;
  SpeedLimits level1, level2;

  std::int32_t posThreshold, negThreshold;
  State state = State::Idle;
  std::uint16_t sincePulse = 0;        // samples since the pulse the timing counts from
  std::uint16_t sinceSecondSpike = 0;  // samples since the second spike of the pair
  std::int32_t maxD = 0, minD = 0;
  std::uint32_t firstPulsePos = 0;
  std::uint8_t pulseCount = 0;
  bool positive = false;
  bool positiveDominates = false;
  std::uint16_t quiet, wait;
  TapeSpeed speed = TapeSpeed::L2;
  SpeedLimits speedLimits;

  // The deltas a run of samples may hold while they only advance the
  // counters (beyond `above` or `below` a delta wakes the detector), and for
  // how many samples from now that holds: without end when idle, up to the
  // next spacing limit while counting leader pulses, none while a pair of
  // spikes is being judged.
  struct QuietSpan {
    std::int32_t above, below;
    std::uint32_t samples;
  };
  QuietSpan Quiet() const {
    if (state == State::Idle) return {posThreshold, negThreshold, 0xFFFFFFFF};
    if (state != State::CountingLeader || shortSpan >= quiet || quiet >= wait) return {0, 0, 0};
    const std::uint32_t c = sincePulse;
    // Up to ShortSpan nothing counts; then any spike before Quiet ends the
    // count; after it only a spike of the locked polarity is the next pulse.
    if (c < shortSpan) return {32767, -32768, shortSpan - c};
    if (c < quiet) return {posThreshold, negThreshold, quiet - c};
    if (c < wait)
      return positive ? QuietSpan{posThreshold, -32768, wait - c} : QuietSpan{32767, negThreshold, wait - c};
    return {0, 0, 0};
  }
  void SkipQuiet(std::uint32_t samples) {
    sincePulse = static_cast<std::uint16_t>(std::min<std::uint32_t>(sincePulse + samples, 0xFFFF));
    sinceSecondSpike =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(sinceSecondSpike + samples, 0xFFFF));
  }

  // True when the leader is locked on this sample.
  bool Step(std::int32_t d, std::uint32_t pos) {
    SatInc(sincePulse);
    SatInc(sinceSecondSpike);
    if (state == State::Idle) {
      if (d > posThreshold) {
        state = State::Positive;
      } else if (d < negThreshold) {
        state = State::Negative;
      } else {
        return false;
      }
      firstPulsePos = pos;
      sincePulse = 0;
      maxD = minD = d;
      return false;
    }
    if (state == State::CountingLeader) return CountLeader(d);
    Pair(d);
    return false;
  }

 private:
  bool Spike(std::int32_t d) const { return d > posThreshold || d < negThreshold; }
  bool PairSeen() const {
    return state == State::PositiveThenNegative || state == State::NegativeThenPositive;
  }

  void BackToIdle() {
    state = State::Idle;
    quiet = pulseQuiet;
    wait = pulseMaxWait;
  }

  void Pair(std::int32_t d) {
    if (d > maxD) maxD = d;
    if (d < minD) minD = d;
    if (sincePulse <= shortSpan) {
      if (state == State::Positive && d < negThreshold) {
        state = State::PositiveThenNegative;
        sinceSecondSpike = 0;
        positiveDominates = std::abs(maxD) > std::abs(minD);
      } else if (state == State::Negative && d > posThreshold) {
        state = State::NegativeThenPositive;
        sinceSecondSpike = 0;
        positiveDominates = std::abs(maxD) > std::abs(minD);
      }
      return;
    }
    if (sincePulse < quiet) {
      if (Spike(d)) BackToIdle();
      return;
    }
    if (sincePulse == quiet) {
      if (PairSeen()) {
        positiveDominates = std::abs(maxD) > std::abs(minD);
        // Time from whichever spike of the pair is the stronger.
        const bool secondDominates = (state == State::PositiveThenNegative) != positiveDominates;
        if (secondDominates) sincePulse = sinceSecondSpike;
      }
      return;
    }
    if (PairSeen()) state = positiveDominates ? State::Positive : State::Negative;
    if ((state == State::Positive && d > posThreshold) || (state == State::Negative && d < negThreshold)) {
      LockSpeed();
    } else if (sincePulse > wait) {
      BackToIdle();
    }
  }

  void LockSpeed() {
    if (state == State::Positive) {
      posThreshold = maxD / 3;
      positive = true;
    } else {
      negThreshold = minD / 3;
      positive = false;
    }
    // Level II pulses come every 2 ms, Level I every 3.8 ms.
    speed = sincePulse < (pulseMaxWait >> 1) ? TapeSpeed::L2 : TapeSpeed::L1;
    speedLimits = speed == TapeSpeed::L2 ? level2 : level1;
    quiet = speedLimits.spacingMin;
    wait = speedLimits.spacingMax;
    sincePulse = 0;
    pulseCount = 0;
    state = State::CountingLeader;
  }

  bool CountLeader(std::int32_t d) {
    if (sincePulse > wait) {
      BackToIdle();
      return false;
    }
    if (sincePulse > quiet) {
      if (positive ? d > posThreshold : d < negThreshold) {
        sincePulse = 0;
        if (++pulseCount == kLeaderPulses) return true;
      }
      return false;
    }
    if (sincePulse > shortSpan && Spike(d)) BackToIdle();
    return false;
  }
};

}  // namespace bitloom
