#include "rescue/pulse_rescue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>
#include "decode/speed_table.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rescue/pulse_template.h"
#include "rescue/structure.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Envelope: the mean of |y| over about a quarter millisecond, a pulse's width.
std::uint32_t EnvelopeWidth(std::uint32_t rate) { return std::max<std::uint32_t>(2, rate / 4000); }
// A peak of the envelope counts from here (the signal's peaks sit near 8000).
constexpr float kPeakThreshold = 2600.0f;
// Leader pulse spacing, from a fast deck playing a tape written at 1,100
// baud to a slow Level I one.
constexpr double kMinPeriodSeconds = 0.0008;
// The two speeds' own rates (Level I as the ROM writes it), and how far a
// deck may run from them (10% fast or slow, and a little more).
constexpr double kLevel1Baud = 262;
constexpr double kLevel2Baud = 500;
constexpr double kNominalSlack = 0.12;
constexpr double kMaxPeriodSeconds = 0.0062;
constexpr std::uint32_t kLockCells = 24;
// The file ends when no clock pulse has come for this long; shorter gaps are
// dropouts the loop coasts through.
constexpr double kEndSeconds = 0.065;
// A clock pulse this far under the clock level is weak.
constexpr float kWeakTailClock = 0.6f;
// Loop gains: how much of a clock pulse's timing error moves the phase, and
// the period.
constexpr double kPhaseGain = 0.5;
constexpr double kPeriodGain = 0.06;
// The longest pause after the sync byte looked through, in cells from the
// start of the sync byte's last cell (the ROMs leave about half a cell).
constexpr double kMaxSyncPauseCells = 3.0;
// Cells after the sync byte that tell which pulse opens the data.
constexpr int kSyncCheckCells = 16;
// Leader cells after the lock the pulse's shape is first learnt from, with
// those before it.
constexpr std::uint32_t kShapeCells = 72;

struct Peak {
  double pos = 0;  // centre, sample index
  float level = 0;
};

#if defined(__SSE2__)
// The same four windows at a time: the values are taken once, and each
// window's sum is the one four samples earlier plus the four values it
// gains less the four it loses. Sums stay far inside 32 bits.
constexpr std::int64_t kMaxSpan = 2048;
template <bool kSlope>
std::pair<std::int64_t, std::int64_t> SlideFours(const std::int16_t* y0, std::int64_t w, std::int64_t lo,
                                                 std::int64_t hi) {
  const std::int64_t first = lo - w + 1, count = hi - first + 1;
  alignas(16) std::int32_t a[kMaxSpan + 8];
  const std::int16_t* y = y0 + first;
  if constexpr (kSlope) {
    for (std::int64_t k = 0; k < count; ++k) {
      a[k] = first + k > 0 ? std::abs(int{y[k]} - int{y[k - 1]}) : 0;
    }
  } else {
    for (std::int64_t k = 0; k < count; ++k) a[k] = std::abs(int{y[k]});
  }
  // Window i ends at a[i - first]; the first four windows by hand.
  std::int32_t head[4];
  std::int32_t sum = 0;
  for (std::int64_t k = 0; k < w; ++k) sum += a[k];
  head[0] = sum;
  for (int l = 1; l < 4; ++l) head[l] = head[l - 1] + a[w - 1 + l] - a[l - 1];
  __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(head));
  __m128i best = sums;
  const __m128i four = _mm_set1_epi32(4);
  __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  __m128i bestIndex = index;
  const auto load = [&a](std::int64_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)); };
  std::int64_t i = 4;  // the next window, counted from lo
  for (; i + 3 <= hi - lo; i += 4) {
    // Gains a[i + w - 4 + l .. i + w - 1 + l], loses a[i - 4 + l .. i - 1 + l].
    const std::int64_t g = i + w - 1, q = i - 1;
    const __m128i gain =
        _mm_add_epi32(_mm_add_epi32(load(g), load(g - 1)), _mm_add_epi32(load(g - 2), load(g - 3)));
    const __m128i loss =
        _mm_add_epi32(_mm_add_epi32(load(q), load(q - 1)), _mm_add_epi32(load(q - 2), load(q - 3)));
    sums = _mm_add_epi32(sums, _mm_sub_epi32(gain, loss));
    index = _mm_add_epi32(index, four);
    // Each lane keeps the first of its largest.
    const __m128i more = _mm_cmpgt_epi32(sums, best);
    best = _mm_or_si128(_mm_and_si128(more, sums), _mm_andnot_si128(more, best));
    bestIndex = _mm_or_si128(_mm_and_si128(more, index), _mm_andnot_si128(more, bestIndex));
  }
  alignas(16) std::int32_t lanes[4], at[4], last[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
  _mm_store_si128(reinterpret_cast<__m128i*>(at), bestIndex);
  _mm_store_si128(reinterpret_cast<__m128i*>(last), sums);
  std::int32_t top = lanes[0], where = at[0];
  for (int l = 1; l < 4; ++l) {
    if (lanes[l] > top || (lanes[l] == top && at[l] < where)) top = lanes[l], where = at[l];
  }
  // The windows left over, one at a time from the last one summed.
  sum = last[3];
  for (; i <= hi - lo; ++i) {
    sum += a[i + w - 1] - a[i - 1];
    if (sum > top) top = sum, where = static_cast<std::int32_t>(i);
  }
  return {top, lo + where};
}
#endif

// The window's sum ending at each of [lo, hi]: the largest, and where the
// first of them ends.
template <bool kSlope>
std::pair<std::int64_t, std::int64_t> Slide(const std::int16_t* y0, std::int64_t w, std::int64_t lo,
                                            std::int64_t hi) {
#if defined(__SSE2__)
  if (hi - lo + 1 >= 8 && hi - lo + w <= kMaxSpan) return SlideFours<kSlope>(y0, w, lo, hi);
#endif
  const std::int16_t* y = y0;
  const auto at = [y](std::int64_t k) -> int {
    if constexpr (kSlope) {
      return k > 0 ? std::abs(y[k] - y[k - 1]) : 0;
    } else {
      return std::abs(y[k]);
    }
  };
  std::int64_t sum = 0;
  for (std::int64_t k = lo - w + 1; k <= lo; ++k) sum += at(k);
  std::int64_t top = sum, where = lo;
  for (std::int64_t i = lo + 1; i <= hi; ++i) {
    sum += at(i) - at(i - w);
    where = sum > top ? i : where;
    top = sum > top ? sum : top;
  }
  return {top, where};
}

// Mean |y| (or, for sharp pulses among slower garbage, mean |y[i] - y[i-1]|
// over a narrower window) over the window ending at each sample; the maximum
// over window centres in [a, b].
class Envelope {
 public:
  enum class Mode { Level, Slope };
  Envelope(const std::int16_t* y, std::uint32_t n, std::uint32_t rate, Mode mode)
      : y_(y),
        n_(n),
        w_(mode == Mode::Level ? EnvelopeWidth(rate) : std::max<std::uint32_t>(2, rate / 11000)),
        slope_(mode == Mode::Slope) {}

  Peak Max(double a, double b) const {
    const std::int64_t half = (w_ - 1) / 2;
    std::int64_t lo = static_cast<std::int64_t>(std::ceil(a)) + half;
    std::int64_t hi = static_cast<std::int64_t>(std::floor(b)) + half;
    lo = std::max<std::int64_t>(lo, w_ - 1);
    hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(n_) - 1);
    Peak best;
    if (hi < lo) return best;
    const auto [top, at] = slope_ ? Slide<true>(y_, w_, lo, hi) : Slide<false>(y_, w_, lo, hi);
    best.pos = static_cast<double>(at - half);
    best.level = static_cast<float>(top) / static_cast<float>(w_);
    return best;
  }

 private:
  const std::int16_t* y_;
  std::uint32_t n_;
  std::uint32_t w_;
  bool slope_;
};

// How empty the data windows of the leader's last cells are under an
// envelope (their mean height against the clock pulses'), and the clock
// pulses' height.
struct LeaderFit {
  float zeroRatio = 1;
  float clockLevel = 0;
};

LeaderFit FitLeader(const Envelope& env, const PulseLock& lock) {
  constexpr int kCells = 20;
  double t = lock.lastClock;
  const double period = lock.period;
  float clocks = 0, datas = 0;
  int cells = 0;
  for (int k = 0; k < kCells && t - period > 0; ++k) {
    const Peak clock = env.Max(t - 0.15 * period, t + 0.15 * period);
    const Peak before = env.Max(t - 1.15 * period, t - 0.85 * period);
    const Peak data =
        env.Max(before.pos + 0.4 * (clock.pos - before.pos), before.pos + 0.6 * (clock.pos - before.pos));
    clocks += clock.level;
    datas += data.level;
    ++cells;
    t = before.pos;
  }
  LeaderFit fit;
  if (cells == 0 || clocks <= 0) return fit;
  fit.clockLevel = clocks / static_cast<float>(cells);
  fit.zeroRatio = datas / clocks;
  return fit;
}

// The first pulse in [a, b] above `level`, looked for a window of `step` at
// a time: where the next pulse's time is not known, the largest one in the
// stretch may be a later one.
template <class Judge>
std::optional<Peak> FirstPulse(const Judge& env, double a, double b, double step, float level) {
  for (double x = a; x < b; x += step) {
    const Peak p = env.Max(x, std::min(b, x + step));
    if (p.level <= level) continue;
    // The pulse's own top, which may lie just past this window.
    return env.Max(p.pos - 0.5 * step, p.pos + 0.5 * step);
  }
  return std::nullopt;
}

// A data pulse is written as the clock pulses are; halfway pulses much
// weaker (echoes of the clock pulses a cell and a half back) are none.
constexpr float kDataPulseLevel = 0.6f;
// A pulse this far under a chain's is none of its pulses.
constexpr float kChainPulseLevel = 0.5f;
// Pulses of the other sign halfway, this much stronger than a chain's, say
// the chain is of the lobes a filter hangs on them.
constexpr float kLobeLevel = 1.2f;
// Somewhere between a leader's pulses the envelope falls this low against
// them; high-speed cycles leave no such gap.
constexpr float kQuietBetween = 0.3f;
// A chain's count of data pulses that drops it at once.
constexpr std::uint32_t kRejected = 1000;

// Two pulses of one sign each (the mean of the signal over the envelope's
// window against the mean of its size) and of opposite signs: not alike.
bool Opposite(float a, float b) {
  constexpr float kOneSigned = 0.5f;
  return a * b < 0 && std::fabs(a) > kOneSigned && std::fabs(b) > kOneSigned;
}

// Of the `cells` cells after a clock pulse at `t0`, how many open with a
// clock pulse above `level`, each looked for a period after the last found.
template <class Judge>
int ClockRun(const Judge& env, double t0, double period, int cells, float level) {
  int found = 0;
  double t = t0;
  for (int k = 0; k < cells; ++k) {
    const Peak p = env.Max(t + 0.8 * period, t + 1.2 * period);
    if (p.level > level) {
      ++found;
      t = p.pos;
    } else {
      t += period;
    }
  }
  return found;
}

// Judges cells by an envelope's height against the leader's empty windows.
struct LevelJudge {
  const Envelope& env;
  float threshold = 0.5f;
  float doubtBand = 0.1f;
  Peak Max(double a, double b) const { return env.Max(a, b); }
  Peak DataMax(double, double a, double b) const { return env.Max(a, b); }
  Peak ClockMax(double, double, float, double a, double b) const { return env.Max(a, b); }
  float Likeness(double) const { return 1; }
  float SureLikeness() const { return 0; }
  float StrongLevel() const { return 0.35f; }
  int SureRun() const { return 1; }
  float SureLevel() const { return 0; }
  double DataReach() const { return 0.15; }
  float Threshold() const { return threshold; }
  float DoubtBand() const { return doubtBand; }
  void OnSync() {}
  void OnLeaderCell(double, float, float, bool, double, double) {}
  void OnClock(double, float, bool) {}
};

// Judges cells by their match with the tape's own clock pulse, learnt on the
// leader and followed along the file.
class ShapeJudge {
 public:
  explicit ShapeJudge(PulseTemplate shape) : shape_(std::move(shape)) {}
  Peak Max(double a, double b) const {
    const PulseTemplate::Match m = shape_.Max(a, b);
    return {m.pos, m.level};
  }
  // A clock pulse after a data pulse is also scored on the signal less what
  // that one leaves half a cell on, as a clock pulse leaves it in an empty
  // cell (a band limit's lobe of the other sign).
  Peak ClockMax(double opened, double period, float level, double a, double b) const {
    const Peak data =
        DataMax(opened, opened + (0.5 - DataReach()) * period, opened + (0.5 + DataReach()) * period);
    const Peak plain = Max(a, b);
    if (level <= 0 || data.level < Threshold() * level) return plain;
    // What lands there from further back (an echo) is not a lobe's: the
    // better of the two readings.
    const PulseTemplate::Match m = shape_.MaxInCell(data.pos, a, b);
    return m.level > plain.level ? Peak{m.pos, m.level} : plain;
  }
  // A data pulse is scored on what the cell holds beside what every clock
  // pulse leaves there.
  Peak DataMax(double clock, double a, double b) const {
    const PulseTemplate::Match m = shape_.MaxInCell(clock, a, b);
    return {m.pos, m.level};
  }
  // A clock pulse is there where its score is that of a pulse present rather
  // than of an empty window; the signal goes on where three in a row are
  // nearer a pulse's score than the threshold, which noise alone hardly
  // ever gives.
  float StrongLevel() const { return std::clamp(stats_.Threshold(), 0.35f, 0.6f); }
  // How much like the pulse the signal at a clock pulse is; the signal goes
  // on where each of the run's pulses is more like it than the leader's
  // empty cells are, by half the way to the leader's pulses: a level
  // follower brings noise after a file up to the pulses' height, not to
  // their shape.
  float Likeness(double pos) const { return shape_.Likeness(std::llround(pos)); }
  float SureLikeness() const { return stats_.SureLikeness(); }
  int SureRun() const { return 3; }
  float SureLevel() const { return 0.5f * (stats_.Threshold() + stats_.PresentLevel()); }
  // The data pulse lies where the cell's middle is: a matched score needs
  // little search, and a narrow one lets noise reach less.
  double DataReach() const { return 0.1; }
  float Threshold() const { return stats_.Threshold(); }
  float DoubtBand() const { return stats_.DoubtBand(); }
  CellStats& stats() { return stats_; }
  const PulseTemplate& shape() const { return shape_; }
  // The last leader cells before the sync byte is seen held back, as the
  // sync byte's own ones pass through them.
  void OnSync() { held_ = 0; }
  void OnLeaderCell(double opened, float present, float absent, bool strong, double clock, double data) {
    if (!strong) return;
    if (held_ == kHeld) {
      const Cell& old = hold_[next_];
      stats_.Add(old.present, old.absent);
      stats_.AddLikeness(shape_.Likeness(std::llround(old.clock)), shape_.Likeness(std::llround(old.data)));
      emptied_ = std::min(emptied_ + 1, kFollowMemory);
      shape_.FollowEmpty(old.opened, 1.0f / static_cast<float>(emptied_));
    } else {
      ++held_;
    }
    hold_[next_] = {opened, clock, data, present, absent};
    next_ = (next_ + 1) % kHeld;
  }
  void OnClock(double pos, float ratio, bool synced) {
    // The shape is the leader's average, then follows the pulses read surely.
    if (synced && ratio < Threshold() + 2 * DoubtBand()) return;
    followed_ = std::min(followed_ + 1, kFollowMemory);
    shape_.Follow(std::llround(pos), 1.0f / static_cast<float>(synced ? kFollowMemory : followed_));
  }

 private:
  static constexpr int kHeld = 16;
  static constexpr std::uint32_t kFollowMemory = 128;
  struct Cell {
    double opened = 0, clock = 0, data = 0;
    float present = 0, absent = 0;
  };
  PulseTemplate shape_;
  CellStats stats_;
  Cell hold_[kHeld];
  int held_ = 0, next_ = 0;
  std::uint32_t followed_ = 8, emptied_ = 8;
};

// The leader's clock pulses as an envelope finds them, from the lock's
// first back to where it was made and on for `ahead` cells after it,
// earliest first.
std::vector<double> LeaderClocks(const Envelope& env, const PulseLock& lock, std::uint32_t ahead) {
  std::vector<double> clocks;
  const double period = lock.period;
  double t = lock.lastClock;
  for (std::uint32_t k = 0; k < lock.cells && t - period > 0; ++k) {
    clocks.push_back(env.Max(t - 0.15 * period, t + 0.15 * period).pos);
    t = env.Max(t - 1.15 * period, t - 0.85 * period).pos;
  }
  std::reverse(clocks.begin(), clocks.end());
  t = lock.lastClock;
  for (std::uint32_t k = 0; k < ahead; ++k) {
    const Peak next = env.Max(t + 0.85 * period, t + 1.15 * period);
    if (next.level <= 0) break;
    clocks.push_back(next.pos);
    t = next.pos;
  }
  return clocks;
}

}  // namespace

PulseScanner::PulseScanner(const ConditionedSignal& sig)
    : y_(sig.values.data()),
      n_(sig.size()),
      width_(EnvelopeWidth(sig.rate)),
      minPeriod_(kMinPeriodSeconds * sig.rate),
      maxPeriod_(kMaxPeriodSeconds * sig.rate),
      threshold_(kPeakThreshold * static_cast<float>(EnvelopeWidth(sig.rate))),
      maxPeakLength_(std::max<std::uint32_t>(3, static_cast<std::uint32_t>(0.0006 * sig.rate))) {}

void PulseScanner::Reset() {
  at_ = 0;
  sum_ = 0;
  inPeak_ = false;
  chainCount_ = 0;
  historyCount_ = 0;
}

void PulseScanner::Restart(std::uint32_t from) {
  Reset();
  at_ = std::min(from, n_);
  // The envelope window refills from here.
  if (at_ >= width_) {
    for (std::uint32_t k = at_ - width_; k < at_; ++k) sum_ += std::abs(y_[k]);
  }
}

std::optional<PulseLock> PulseScanner::Scan(std::uint32_t to) {
  to = std::min(to, n_);
  // A restart past `to` (after a leader that came to nothing) waits there:
  // the envelope's window is that of its own place.
  if (to <= at_) return std::nullopt;
  const std::int64_t thr = static_cast<std::int64_t>(threshold_);
  const std::int64_t low = thr * 6 / 10;
  const std::int64_t half = (width_ - 1) / 2;
  for (std::uint32_t i = at_; i < to; ++i) {
    sum_ += std::abs(y_[i]);
    if (i >= width_) sum_ -= std::abs(y_[i - width_]);
    if (!inPeak_) {
      if (sum_ <= thr) continue;
      inPeak_ = true;
      peakStart_ = i;
      peakAt_ = i;
      peakLevel_ = sum_;
      continue;
    }
    if (sum_ > peakLevel_) {
      peakLevel_ = sum_;
      peakAt_ = i;
    }
    if (sum_ < low || i - peakStart_ >= maxPeakLength_) {
      inPeak_ = false;
      const double centre = static_cast<double>(peakAt_) - static_cast<double>(half);
      const float sign = SignAt(peakAt_);
      if (auto lock = OnPeak(centre, static_cast<float>(peakLevel_) / static_cast<float>(width_), sign, i)) {
        at_ = i + 1;
        return lock;
      }
    }
  }
  at_ = to;
  return std::nullopt;
}

float PulseScanner::QuietBetween(double last, double period) const {
  constexpr int kCells = 12;
  float total = 0;
  int cells = 0;
  for (double t = last; cells < kCells && t - period >= width_; t -= period, ++cells) {
    // The least envelope between two pulses, their own edges left out.
    const auto lo = static_cast<std::uint32_t>(t - 0.9 * period);
    const auto hi = static_cast<std::uint32_t>(t - 0.1 * period);
    std::int64_t sum = 0;
    for (std::uint32_t k = lo - width_; k < lo; ++k) sum += std::abs(y_[k]);
    std::int64_t least = sum;
    for (std::uint32_t k = lo; k < hi && k < n_; ++k) {
      sum += std::abs(y_[k]) - std::abs(y_[k - width_]);
      least = std::min(least, sum);
    }
    total += static_cast<float>(least) / static_cast<float>(width_);
  }
  return cells > 0 ? total / static_cast<float>(cells) : 0.0f;
}

float PulseScanner::SignAt(std::uint32_t end) const {
  // Over the envelope's window ending at the peak, the signal's mean against
  // the mean of its size.
  std::int64_t sum = 0, size = 0;
  for (std::uint32_t k = end + 1 - std::min(end + 1, width_); k <= end; ++k) {
    sum += y_[k];
    size += std::abs(y_[k]);
  }
  return size > 0 ? static_cast<float>(sum) / static_cast<float>(size) : 0.0f;
}

std::optional<PulseLock> PulseScanner::OnPeak(double p, float level, float sign, std::uint32_t at) {
  // Extend the chains this pulse continues; drop the ones it proves wrong.
  bool extended[kChains] = {};
  for (int c = 0; c < chainCount_; ++c) {
    Chain& ch = chains_[c];
    const double d = p - ch.last;
    // A writer's pulses all have one shape; a lobe a filter hangs on each
    // (the other way, broader and weaker) is none of them, and much stronger
    // ones of the other sign halfway say the chain is of such lobes. (The
    // other halves of high-speed cycles, as strong, are told by the lock.)
    if (Opposite(sign, ch.sign)) {
      if (std::fabs(d - 0.5 * ch.period) <= 0.25 * ch.period) {
        if (level > kLobeLevel * ch.level) ch.ones += 2;
        ++ch.lobes;
      }
      continue;
    }
    // A leader's pulses are alike: one far weaker in the window is a
    // filter's ringing ahead of the next.
    const bool alike = level > kChainPulseLevel * ch.level;
    if (alike && std::fabs(d - ch.period) <= 0.22 * ch.period) {
      ch.period = std::clamp(0.75 * ch.period + 0.25 * d, minPeriod_, maxPeriod_);
      ch.last = p;
      ++ch.count;
      ch.level = 0.8f * ch.level + 0.2f * level;
      ch.sign = 0.8f * ch.sign + 0.2f * sign;
      extended[c] = true;
    } else if (alike && std::fabs(d - 2 * ch.period) <= 0.22 * ch.period && ch.misses < 3) {
      ch.last = p;
      ch.count += 2;
      ++ch.misses;
      extended[c] = true;
    } else if (std::fabs(d - 0.5 * ch.period) <= 0.18 * ch.period && level > kDataPulseLevel * ch.level) {
      ++ch.ones;  // a data pulse: not a leader of zeros
    }
  }
  int kept = 0;
  bool keptExtended[kChains] = {};
  for (int c = 0; c < chainCount_; ++c) {
    const Chain& ch = chains_[c];
    if (ch.ones > 3 || p - ch.last > 2.6 * ch.period) continue;
    keptExtended[kept] = extended[c];
    chains_[kept++] = ch;
  }
  chainCount_ = kept;
  for (int c = 0; c < chainCount_; ++c) {
    const Chain& ch = chains_[c];
    if (ch.count >= kLockCells) {
      // Lobes of the other sign halfway are a filter's on pulses with quiet
      // between (a leader's), not the other halves of high-speed cycles.
      if (ch.lobes >= 2 && QuietBetween(ch.last, ch.period) > kQuietBetween * ch.level) {
        chains_[c].ones = kRejected;
        continue;
      }
      PulseLock lock;
      lock.firstPos = static_cast<std::uint32_t>(std::max(0.0, ch.first));
      lock.lastClock = ch.last;
      lock.period = ch.period;
      lock.cells = ch.count;
      lock.clockLevel = ch.level;
      lock.lockPos = at;
      chainCount_ = 0;
      historyCount_ = 0;
      return lock;
    }
  }
  // New chains from earlier pulses at a leader's spacing.
  for (int h = 0; h < historyCount_; ++h) {
    const double d = p - history_[h];
    if (d < minPeriod_ || d > maxPeriod_ || Opposite(sign, historySign_[h])) continue;
    bool known = false;
    for (int c = 0; c < chainCount_; ++c) {
      if (keptExtended[c] && std::fabs(chains_[c].period - d) < 0.25 * d) known = true;
    }
    if (known) continue;
    Chain ch;
    ch.first = history_[h];
    ch.last = p;
    ch.period = d;
    ch.count = 2;
    ch.level = 0.5f * (level + historyLevel_[h]);
    ch.sign = 0.5f * (sign + historySign_[h]);
    if (chainCount_ < kChains) {
      chains_[chainCount_++] = ch;
    } else {
      // The shortest chain makes room.
      int worst = 0;
      for (int c = 1; c < chainCount_; ++c) {
        if (chains_[c].count < chains_[worst].count) worst = c;
      }
      if (chains_[worst].count <= 2) chains_[worst] = ch;
    }
  }
  if (historyCount_ == kHistory) {
    std::move(history_ + 1, history_ + kHistory, history_);
    std::move(historyLevel_ + 1, historyLevel_ + kHistory, historyLevel_);
    std::move(historySign_ + 1, historySign_ + kHistory, historySign_);
    --historyCount_;
  }
  history_[historyCount_] = p;
  historyLevel_[historyCount_] = level;
  historySign_[historyCount_] = sign;
  ++historyCount_;
  return std::nullopt;
}

namespace {

template <class Judge>
std::optional<SoftTrack> FollowCells(const ConditionedSignal& sig, const PulseLock& lock, Judge& env,
                                     float startLevel, std::uint32_t& giveUpAt) {
  const std::int16_t* y = sig.values.data();
  const std::uint32_t n = sig.size();
  const double minPeriod = kMinPeriodSeconds * sig.rate;
  const double maxPeriod = kMaxPeriodSeconds * sig.rate;
  const double endGap = kEndSeconds * sig.rate;

  SoftTrack track;
  track.headerPos = lock.firstPos + 1;
  double t = lock.lastClock;
  double period = lock.period;
  float clockLevel = startLevel > 0 ? startLevel : lock.clockLevel;
  float lastClockLevel = clockLevel;
  bool lastStrong = true;
  std::uint32_t leaderCells = lock.cells;  // zero cells so far, each lock pulse one
  std::uint32_t reg = 0;
  std::uint32_t recentOnes = 0;  // ones among the last 32 leader bits, as a shift register
  bool synced = false;
  double missingSince = -1;
  double lastStrongClock = t;
  double lastStrongPeriod = period;
  std::size_t keepBits = 0;  // bits up to the cell of the last strong clock
  std::size_t lastOpen = 0;  // the bit of the cell the last strong clock opened
  int polarityVotes = 0;
  int votes = 0;
  bool paused = false;           // the clock just found ends a pause after the sync byte
  bool resuming = false;         // a clock after a gap waits for the next one
  std::uint32_t openedWeak = 0;  // of the last strong clocks, the weak ones (latest lowest)
  // Strong clock pulses in a row; the signal is only taken to go on where
  // the judge's run of them says so (noise may pass for a lone pulse).
  constexpr int kRunMemory = 4;
  int strongRun = env.SureRun();
  float runLevels[kRunMemory] = {1, 1, 1, 1};
  float runLikeness[kRunMemory] = {1, 1, 1, 1};

  while (true) {
    const double tc = t + period;
    const double w = (missingSince >= 0 ? 0.33 : 0.22) * period;
    if (t + 0.75 * period >= n) break;
    Peak clock = env.ClockMax(t, period, clockLevel, tc - w, tc + w);
    // A largest value on the window's early edge is the tail of the pulse
    // before (a clock late after a pause, ringing behind a data pulse).
    bool strong = clock.level > env.StrongLevel() * clockLevel && clock.pos > tc - w + 1;
    if (strong && missingSince >= 0 && synced) {
      // After a gap the clock must be as strong as the file's and stand out
      // from the cell's empty quarters: noise or a deck's thump past the
      // file's end lifts them as much.
      const double half = 0.08 * period;
      const float quiet =
          std::max(env.Max(t + 0.25 * period - half, t + 0.25 * period + half).level,
                   env.Max(clock.pos - 0.25 * period - half, clock.pos - 0.25 * period + half).level);
      strong = clock.level > 2.0f * quiet && clock.level >= kWeakTailClock * clockLevel;
    }
    double next = strong ? clock.pos : tc;
    const double span = next - t;
    const double reach = env.DataReach();
    const Peak data = env.DataMax(t, t + (0.5 - reach) * span, t + (0.5 + reach) * span);
    const float ref = strong && lastStrong ? 0.5f * (lastClockLevel + clock.level) : clockLevel;
    const float r = ref > 0 ? data.level / ref : 0.0f;
    const float threshold = env.Threshold();
    SoftBit bit;
    bit.value = r > threshold ? 1 : 0;
    bit.doubt = !lastStrong ? 2 : (std::fabs(r - threshold) < env.DoubtBand() ? 1 : 0);
    bit.pos = static_cast<std::uint32_t>(std::max(0.0, t)) + 1;

    if (!synced) {
      reg = ((reg << 1) | bit.value) & 0xFFFF;
      recentOnes = (recentOnes << 1) | bit.value;
      if (reg == 0x00A5) {
        synced = true;
        env.OnSync();
        // Writers may pause after the sync byte (the ROM works out the file
        // name there): the sync byte ends on a data pulse, so the first data
        // cell opens with the first pulse after it, whenever that comes.
        // An echo or a lobe in the pause can come before the first clock
        // pulse, and an echo can weaken that one: of the pulses there, the
        // data opens with the first that the cells after it keep on opening
        // with a clock pulse, as no other does.
        const float clockFloor = 0.5f * clockLevel;
        const double from = data.pos + 0.25 * span, to = t + kMaxSyncPauseCells * period;
        int bestRun = 0;
        std::optional<Peak> open;
        for (double x = from; x < to;) {
          const std::optional<Peak> p = FirstPulse(env, x, to, 0.25 * period, clockFloor);
          if (!p) break;
          const int run = ClockRun(env, p->pos, period, kSyncCheckCells, clockFloor);
          if (run > bestRun) bestRun = run, open = *p;
          if (run == kSyncCheckCells) break;
          x = std::max(x + 0.25 * period, p->pos + 0.25 * period);
        }
        if (open) {
          clock = *open;
          strong = true;
          next = clock.pos;
          paused = true;
        }
        // The cells before the sync byte's eight were leader.
        track.leaderBits = leaderCells >= 7 ? leaderCells - 7 : 0;
        track.dataPos = static_cast<std::uint32_t>(std::max(0.0, next)) + 1;
      } else {
        ++leaderCells;
        env.OnLeaderCell(t, strong ? clock.level / clockLevel : 0.0f, r, strong, clock.pos, data.pos);
        // Ones where the leader should be all zeros: no file here.
        if (std::popcount(recentOnes) > 8) {
          giveUpAt = static_cast<std::uint32_t>(std::min<double>(n - 1, std::max(0.0, next))) + 1;
          return std::nullopt;
        }
      }
    } else {
      track.bits.push_back(bit);
    }

    const float ruleLevel = clockLevel;
    if (strong) {
      env.OnClock(clock.pos, clock.level / clockLevel, synced);
      if (votes < 16) {
        // Which way the pulse's first, larger edge goes in the signal.
        const auto c = static_cast<std::int64_t>(clock.pos);
        int up = 0, down = 0;
        for (std::int64_t k = std::max<std::int64_t>(1, c - 6); k < std::min<std::int64_t>(n, c + 6); ++k) {
          const int d = y[k] - y[k - 1];
          up = std::max(up, d);
          down = std::min(down, d);
        }
        polarityVotes += up > -down ? 1 : -1;
        ++votes;
      }
      if (paused) {
        // A pause says nothing of the bit clock's speed.
        t = clock.pos;
        paused = false;
      } else if (missingSince >= 0 && synced && !resuming) {
        // The first clock after a gap counts once the next one follows it;
        // till then it moves the phase alone.
        t = tc + kPhaseGain * (clock.pos - tc);
        resuming = true;
        lastStrong = true;
        continue;
      } else {
        const double err = clock.pos - tc;
        t = tc + kPhaseGain * err;
        period = std::clamp(period + kPeriodGain * err, minPeriod, maxPeriod);
      }
      clockLevel = 0.85f * clockLevel + 0.15f * clock.level;
      lastClockLevel = clock.level;
    }
    // The last clock pulses' levels, as ratios to the clock level before.
    if (strong) {
      runLevels[strongRun % kRunMemory] = clock.level / ruleLevel;
      runLikeness[strongRun % kRunMemory] = env.Likeness(clock.pos);
      ++strongRun;
    } else {
      strongRun = 0;
    }
    float runLevel = 0, runLike = 1;
    for (int k = 0; k < std::min(strongRun, env.SureRun()); ++k) {
      runLevel += runLevels[(strongRun - 1 - k) % kRunMemory];
      runLike = std::min(runLike, runLikeness[(strongRun - 1 - k) % kRunMemory]);
    }
    if (strongRun >= env.SureRun() && runLevel >= env.SureLevel() * static_cast<float>(env.SureRun()) &&
        runLike >= env.SureLikeness()) {
      if (missingSince >= 0 && synced && lastOpen < track.bits.size()) {
        // The cell before a dropout may have lost its data pulse to it.
        track.bits[lastOpen].doubt = 2;
      }
      missingSince = -1;
      resuming = false;
      lastOpen = track.bits.size();
      lastStrongClock = t;
      lastStrongPeriod = period;
      keepBits = track.bits.size() + (synced ? 1 : 0);  // the cell this clock opens is present
      openedWeak = (openedWeak << 1) | (clock.level < kWeakTailClock * clockLevel ? 1u : 0u);
    } else if (!strong) {
      t = tc;
      resuming = false;
      if (missingSince < 0) missingSince = tc;
      if (tc - missingSince > endGap) break;
    }
    lastStrong = strong;
  }
  if (!synced) {
    giveUpAt = static_cast<std::uint32_t>(std::min<double>(n, std::max(0.0, t))) + 1;
    return std::nullopt;
  }
  // The last cell opened by a strong clock pulse ends the file.
  if (keepBits < track.bits.size()) track.bits.resize(keepBits);
  // Bytes are whole and the clock stops after the last one: a cell or two
  // past a byte's end, opened by clocks far weaker than the file's, are noise.
  const std::size_t group = Describe(L2).bitsPerByte;
  for (std::size_t extra = track.bits.size() % group, k = 0; extra > 0 && extra <= 2; --extra, ++k) {
    if (!(openedWeak >> k & 1u)) break;
    track.bits.pop_back();
  }
  // Between the two speeds' cells, on a log scale.
  const double level1Cell = sig.rate / static_cast<double>(Describe(L1).cellDivisor);
  const double level2Cell = sig.rate / static_cast<double>(Describe(L2).cellDivisor);
  track.speed = lastStrongPeriod > std::sqrt(level1Cell * level2Cell) ? L1 : L2;
  const double baud = sig.rate / lastStrongPeriod;
  if (std::fabs(baud / kLevel1Baud - 1) > kNominalSlack &&
      std::fabs(baud / kLevel2Baud - 1) > kNominalSlack) {
    // At a rate of neither speed, the bytes tell which format it is in.
    std::uint8_t head[4] = {};
    for (std::size_t i = 0; i < std::min<std::size_t>(32, track.bits.size()); ++i) {
      head[i / 8] = static_cast<std::uint8_t>(head[i / 8] << 1 | track.bits[i].value);
    }
    const TapeSpeed other = track.speed == L1 ? L2 : L1;
    if (KindOf(track.speed, head) == PayloadKind::Other && KindOf(other, head) != PayloadKind::Other) {
      track.speed = other;
    }
  }
  track.polarity = polarityVotes >= 0 ? 1 : 0;
  track.cell = static_cast<std::uint32_t>(lastStrongPeriod + 0.5);
  track.rate = sig.rate;
  const double end = lastStrongClock + lastStrongPeriod;
  track.endPos = static_cast<std::uint32_t>(std::clamp(end, 0.0, static_cast<double>(n - 1))) + 1;
  return track;
}

// A band limit and the conditioning's high-pass leave a lobe of the other
// sign half a cell after each pulse, which an envelope's chain of peaks may
// take for a pulse of its own, at half the cell. The peaks of such a chain
// alternate in shape: the cells are then twice as long, and the pulses are
// the peaks with the more energy.
bool HalveChain(const std::int16_t* y, std::uint32_t n, std::uint32_t rate, PulseLock& lock,
                std::vector<double>& clocks) {
  constexpr float kAlike = 0.5f, kUnlike = 2.0f;
  if (2 * lock.period > kMaxPeriodSeconds * rate) return false;
  std::vector<double> sets[2];
  for (std::size_t i = 0; i < clocks.size(); ++i) sets[i % 2].push_back(clocks[i]);
  const std::optional<PulseTemplate> a = PulseTemplate::Learn(y, n, rate, lock.period, sets[0]);
  const std::optional<PulseTemplate> b = PulseTemplate::Learn(y, n, rate, lock.period, sets[1]);
  if (!a || !b) return false;
  const int reach = static_cast<int>(0.1 * lock.period);
  const float ea = a->Energy(), eb = b->Energy();
  if (a->Likeness(*b, reach) >= kAlike && std::max(ea, eb) <= kUnlike * std::min(ea, eb)) return false;
  clocks = std::move(sets[a->Energy() >= b->Energy() ? 0 : 1]);
  lock.period *= 2;
  lock.lastClock = clocks.back();
  lock.cells = static_cast<std::uint32_t>(clocks.size());
  return true;
}

}  // namespace

std::optional<SoftTrack> DecodePulseTrack(const ConditionedSignal& sig, const PulseLock& lock,
                                          std::uint32_t& giveUpAt, PulseJudge judge) {
  const std::int16_t* y = sig.values.data();
  const std::uint32_t n = sig.size();
  // The envelope under which the leader's empty data windows look emptiest;
  // the threshold halfway between them and a full data pulse.
  const Envelope level(y, n, sig.rate, Envelope::Mode::Level);
  const Envelope slope(y, n, sig.rate, Envelope::Mode::Slope);
  const LeaderFit levelFit = FitLeader(level, lock);
  const LeaderFit slopeFit = FitLeader(slope, lock);
  const bool useSlope = slopeFit.zeroRatio + 0.05f < levelFit.zeroRatio;
  const Envelope& env = useSlope ? slope : level;
  const LeaderFit& fit = useSlope ? slopeFit : levelFit;
  if (judge == PulseJudge::Level) {
    LevelJudge j{env, std::clamp(0.5f * (1.0f + fit.zeroRatio), 0.5f, 0.7f),
                 0.2f * (1.0f - std::min(fit.zeroRatio, 0.6f))};
    return FollowCells(sig, lock, j, fit.clockLevel, giveUpAt);
  }
  giveUpAt = lock.lockPos + 1;
  std::vector<double> clocks = LeaderClocks(env, lock, kShapeCells);
  PulseLock own = lock;
  // A lobe half a cell after each pulse may have been taken for a pulse,
  // and one between those for another.
  for (int k = 0; k < 2 && HalveChain(y, n, sig.rate, own, clocks); ++k) {
  }
  std::optional<PulseTemplate> shape = PulseTemplate::Learn(y, n, sig.rate, own.period, clocks);
  if (!shape) return std::nullopt;
  shape->LearnEmpty(clocks, own.period);
  ShapeJudge j(std::move(*shape));
  // The lock's own cells give the first scores of a pulse present and absent.
  std::vector<float> present;
  for (double c : clocks) present.push_back(j.Max(c, c).level);
  float clockLevel = 0;
  for (float p : present) clockLevel += p / static_cast<float>(present.size());
  if (clockLevel <= 0) return std::nullopt;
  for (std::size_t i = 1; i < clocks.size(); ++i) {
    const double mid = 0.5 * (clocks[i - 1] + clocks[i]), span = clocks[i] - clocks[i - 1];
    const float ref = 0.5f * (present[i - 1] + present[i]);
    if (ref <= 0 || span <= 0) continue;
    const Peak data = j.DataMax(clocks[i - 1], mid - j.DataReach() * span, mid + j.DataReach() * span);
    j.stats().Add(present[i] / clockLevel, data.level / ref);
  }
  if (j.stats().count() == 0) return std::nullopt;
  return FollowCells(sig, own, j, clockLevel, giveUpAt);
}

WindowPeak LargestWindow(const std::int16_t* y, std::uint32_t width, bool slope, std::int64_t lo,
                         std::int64_t hi) {
  const auto [sum, end] = slope ? Slide<true>(y, width, lo, hi) : Slide<false>(y, width, lo, hi);
  return {sum, end};
}

}  // namespace bitloom
