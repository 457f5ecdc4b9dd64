#pragma once
// Level I and Level II for the rescue decoder. The leader is found as a chain
// of pulses of the energy envelope at a steady (or slowly changing) spacing,
// polarity does not matter; the bit clock is then followed cell by cell by a
// phase-locked loop, each cell's data pulse judged against the strength of
// the clock pulses around it, and the loop coasts through dropouts.

#include <cstdint>
#include <optional>

#include "rescue/signal.h"
#include "rescue/soft_bits.h"

namespace bitloom {

struct PulseLock {
  std::uint32_t firstPos = 0;  // the chain's first pulse, sample index
  double lastClock = 0;        // the pulse the lock was made on
  double period = 0;           // samples
  std::uint32_t cells = 0;     // leader cells from the first pulse to the last
  float clockLevel = 0;        // envelope height of the leader pulses
  std::uint32_t lockPos = 0;   // sample index at which the lock was made
};

class PulseScanner {
 public:
  explicit PulseScanner(const ConditionedSignal& sig);
  // Starts the walk afresh at `from`.
  void Restart(std::uint32_t from);
  // Walks on up to `to` (nothing when it is there already); a lock stops the
  // walk just after the lock sample.
  std::optional<PulseLock> Scan(std::uint32_t to);
  std::uint32_t at() const { return at_; }

 private:
  struct Chain {
    double first = 0, last = 0, period = 0;
    std::uint32_t count = 0, misses = 0, ones = 0;
    std::uint32_t lobes = 0;  // pulses of the other sign halfway
    float level = 0;
    float sign = 0;  // how far its pulses are of one sign (-1 to 1)
  };
  // How far the pulse whose envelope peaks at `end` is of one sign (-1 to 1).
  float SignAt(std::uint32_t end) const;
  // Over the last cells up to `last`, the mean of the least envelope between
  // each two pulses.
  float QuietBetween(double last, double period) const;
  std::optional<PulseLock> OnPeak(double pos, float level, float sign, std::uint32_t at);
  void Reset();

  const std::int16_t* y_;
  std::uint32_t n_;
  std::uint32_t width_;
  double minPeriod_, maxPeriod_;
  float threshold_;
  std::uint32_t maxPeakLength_;
  // Streaming envelope and peak picking.
  std::uint32_t at_ = 0;
  std::int64_t sum_ = 0;
  bool inPeak_ = false;
  std::int64_t peakLevel_ = 0;
  std::uint32_t peakAt_ = 0, peakStart_ = 0;
  static constexpr int kChains = 16;
  Chain chains_[kChains];
  int chainCount_ = 0;
  static constexpr int kHistory = 8;
  double history_[kHistory] = {};
  float historyLevel_[kHistory] = {};
  float historySign_[kHistory] = {};
  int historyCount_ = 0;
};

// Of the windows of `width` values ending at each sample of [lo, hi]
// (width - 1 <= lo <= hi, hi inside y), the largest sum of |y[k]| (with
// slope, of |y[k] - y[k - 1]|, none before the first sample) and the last
// sample of the first window that has it: the pulse envelope's peak.
struct WindowPeak {
  std::int64_t sum = 0;
  std::int64_t end = 0;
};
WindowPeak LargestWindow(const std::int16_t* y, std::uint32_t width, bool slope, std::int64_t lo,
                         std::int64_t hi);

// How a cell's pulses are told: by the height of the signal's envelope (or
// slope), or by their match with the clock pulse's own shape as the leader
// shows it.
enum class PulseJudge { Level, Shape };

// Follows the leader from a lock to the sync byte and reads the data until
// the signal stops. nullopt when no sync byte comes (the position where it
// gave up is in giveUpAt).
std::optional<SoftTrack> DecodePulseTrack(const ConditionedSignal& sig, const PulseLock& lock,
                                          std::uint32_t& giveUpAt, PulseJudge judge = PulseJudge::Level);

}  // namespace bitloom
