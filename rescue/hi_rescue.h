#pragma once
// High speed for the rescue decoder. Zero crossings of the conditioned signal
// (with a hysteresis that follows the level) give half cycles; the leader is a
// long run of half cycles in the pattern short short long long, which also
// tells at which kind of crossing a bit begins, whatever the polarity. A bit
// is the pair of halves from one such crossing to the next, judged against
// the short and long lengths the decoder keeps following, so speed errors and
// wow do not matter; a half far too long is a pause (the other half decides)
// or a dropout (its bits are estimated and marked).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rescue/signal.h"
#include "rescue/soft_bits.h"

namespace bitloom {

struct Crossing {
  double pos = 0;  // sub-sample position of the zero crossing
  bool rising = false;
};

// Zero crossings confirmed by the signal reaching a level on the other side;
// or, as a second reading for tapes whose short cycles a low-pass has left
// without a zero crossing, the passings of the level halfway between each two
// turning points of the signal (an adaptive slicer).
class CrossingFinder {
 public:
  enum class Mode { Zero, Slicer };
  CrossingFinder(const ConditionedSignal& sig, std::uint32_t from, Mode mode = Mode::Zero);
  // The next crossing before sample `to`, or nullopt (at() then is `to`).
  std::optional<Crossing> Next(std::uint32_t to);
  std::uint32_t at() const { return i_; }
  void Restart(std::uint32_t from);

 private:
  std::optional<Crossing> NextSlicer(std::uint32_t to);
  // Slicer: the last turning point and the extreme the signal is heading for.
  double turnPos_ = 0;
  float turnValue_ = 0;
  std::uint32_t extremePos_ = 0;
  float extremeValue_ = 0;
  float swingEma_ = 0;
  const std::int16_t* y_;
  std::uint32_t n_;
  Mode mode_;
  std::uint32_t i_ = 0;
  int state_ = 0;  // +1 above, -1 below, 0 not yet known
  double lastZero_ = 0;
  float halfPeak_ = 0;
  float peakEma_ = 0;
};

struct HiLock {
  CrossingFinder finder;  // positioned after the last leader crossing read
  bool startRising = false;
  bool lastShort = false;  // the cycle that ends at `last` is a short one
  Crossing last;           // the crossing a bit boundary was last taken at
  double shortHalf = 0, longHalf = 0;
  std::uint32_t headerPos = 0;
};

class HiScanner {
 public:
  explicit HiScanner(const ConditionedSignal& sig, CrossingFinder::Mode mode = CrossingFinder::Mode::Zero);
  // Starts the walk afresh at `from`.
  void Restart(std::uint32_t from);
  // Walks on up to `to`; a lock stops the walk at the crossing it was made on.
  std::optional<HiLock> Scan(std::uint32_t to);
  std::uint32_t at() const { return finder_.at(); }

 private:
  CrossingFinder finder_;
  double minHalf_, maxHalf_;
  Crossing prev_{};
  bool havePrev_ = false;
  double halves_[4] = {};
  Crossing starts_[4] = {};
  std::uint64_t count_ = 0;
  double mean_ = 0;
  int run_[2] = {0, 0};
  double runStart_[2] = {0, 0};
  int lastPairClass_[2] = {-1, -1};
};

// Where the last bits before a high-speed sync byte ended, a ring: the sync
// byte and the leader byte before it are placed by them.
inline constexpr std::size_t kHiBitEnds = 17;
// Places the sync byte (start and end) and the leader byte before it in
// `track` from the ends of the `bitsHeard` bits heard so far.
void PlaceHiSync(SoftTrack& track, const std::uint32_t (&bitEnds)[kHiBitEnds], std::size_t bitsHeard);

// Reads the file a lock was made on. A reading whose result is no longer
// wanted stops early, with nullopt, once `stop` is set.
std::optional<SoftTrack> DecodeHiTrack(const ConditionedSignal& sig, HiLock lock, std::uint32_t& giveUpAt,
                                       const std::atomic<bool>* stop = nullptr);

}  // namespace bitloom
