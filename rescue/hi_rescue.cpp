#include "rescue/hi_rescue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/sample_scan.h"
#include "decode/speed_table.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Hysteresis: a quarter of the recent half-cycle peaks, never below this.
constexpr float kMinHysteresis = 350.0f;
constexpr float kHysteresisRatio = 0.25f;
// Half cycles of the leader, from a fast deck's short half to a slow deck's
// long one.
constexpr double kMinHalfSeconds = 0.00009;
constexpr double kMaxHalfSeconds = 0.0008;
constexpr int kLockPairs = 64;
// A half this many long halves long is a pause; one longer than kDropSeconds
// a dropout; one longer than kEndSeconds ends the file.
constexpr double kPauseHalves = 2.6;
constexpr double kDropSeconds = 0.003;
constexpr double kEndSeconds = 0.065;
// On the tape, a byte's framing bit and its eight data bits.
constexpr std::size_t kBitsPerByte = Describe(TapeSpeed::HI).bitsPerByte;

}  // namespace

CrossingFinder::CrossingFinder(const ConditionedSignal& sig, std::uint32_t from, Mode mode)
    : y_(sig.values.data()), n_(sig.size()), mode_(mode) {
  Restart(from);
}

void CrossingFinder::Restart(std::uint32_t from) {
  i_ = std::min(from, n_);
  state_ = 0;
  lastZero_ = i_;
  halfPeak_ = 0;
  peakEma_ = 0;
  turnPos_ = i_;
  turnValue_ = i_ < n_ ? y_[i_] : 0;
  extremePos_ = i_;
  extremeValue_ = turnValue_;
  swingEma_ = 0;
}

// Both walks keep their state in locals, so that it stays in registers
// through the loop, and store it back when they stop.
std::optional<Crossing> CrossingFinder::NextSlicer(std::uint32_t to) {
  // A turning point counts once the signal has come back from it by a fifth
  // of the recent swings.
  constexpr float kMinSwing = 250.0f;
  const std::int16_t* const y = y_;
  std::uint32_t next = i_, extremePos = extremePos_;
  float extremeValue = extremeValue_, turnValue = turnValue_, swingEma = swingEma_;
  double turnPos = turnPos_;
  std::optional<Crossing> found;
  while (next < to) {
    const std::uint32_t i = next++;
    const float v = y[i];
    const bool rising = extremeValue >= turnValue;  // heading for a maximum
    if (rising ? v >= extremeValue : v <= extremeValue) {
      extremeValue = v;
      extremePos = i;
      continue;
    }
    const float back = std::fabs(v - extremeValue);
    if (back < std::max(kMinSwing, 0.07f * swingEma)) continue;
    // The extreme is a turning point: the crossing lies where the signal
    // passed halfway from the last one to it.
    const float swing = std::fabs(extremeValue - turnValue);
    swingEma = swingEma == 0 ? swing : 0.85f * swingEma + 0.15f * swing;
    const float mid = 0.5f * (extremeValue + turnValue);
    double at = extremePos;
    for (std::uint32_t k = static_cast<std::uint32_t>(std::max(0.0, turnPos)); k < extremePos; ++k) {
      const float a = y[k], b = y[k + 1];
      if (rising ? (a < mid && b >= mid) : (a > mid && b <= mid)) {
        at = k + static_cast<double>(mid - a) / static_cast<double>(b - a);
        break;
      }
    }
    const bool known = turnPos > 0 || turnValue != 0;
    turnPos = extremePos;
    turnValue = extremeValue;
    extremeValue = v;
    extremePos = i;
    if (known) {
      found = Crossing{at, rising};
      break;
    }
  }
  i_ = next;
  extremePos_ = extremePos;
  extremeValue_ = extremeValue;
  turnValue_ = turnValue;
  swingEma_ = swingEma;
  turnPos_ = turnPos;
  return found;
}

namespace {

// The first sample of [from, to) that swings past the hysteresis h on a side
// the signal is not known to be on, or `to`. For whole samples, v > h is
// v > floor(h) and v < -h is v < -floor(h).
std::uint32_t NextSwing(const std::int16_t* y, std::uint32_t from, std::uint32_t to, int state, float h) {
  const auto level = static_cast<std::int32_t>(std::floor(h));
  std::uint32_t end = to;
  if (state <= 0) end = FirstSampleBeyond<true>(y, from, end, level);
  if (state >= 0) end = FirstSampleBeyond<false>(y, from, end, -level);
  return end;
}

// The largest |y| over [from, to), from < to.
int PeakOf(const std::int16_t* y, std::uint32_t from, std::uint32_t to) {
  int hi = y[from], lo = y[from];
  std::uint32_t k = from;
#if defined(__SSE2__)
  if (to - k >= 8) {
    __m128i vmax = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
    __m128i vmin = vmax;
    for (k += 8; to - k >= 8; k += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
      vmax = _mm_max_epi16(vmax, v);
      vmin = _mm_min_epi16(vmin, v);
    }
    vmax = _mm_max_epi16(vmax, _mm_srli_si128(vmax, 8));
    vmin = _mm_min_epi16(vmin, _mm_srli_si128(vmin, 8));
    vmax = _mm_max_epi16(vmax, _mm_srli_si128(vmax, 4));
    vmin = _mm_min_epi16(vmin, _mm_srli_si128(vmin, 4));
    vmax = _mm_max_epi16(vmax, _mm_srli_si128(vmax, 2));
    vmin = _mm_min_epi16(vmin, _mm_srli_si128(vmin, 2));
    hi = std::max<int>(hi, static_cast<std::int16_t>(_mm_extract_epi16(vmax, 0)));
    lo = std::min<int>(lo, static_cast<std::int16_t>(_mm_extract_epi16(vmin, 0)));
  }
#endif
  for (; k < to; ++k) {
    hi = std::max<int>(hi, y[k]);
    lo = std::min<int>(lo, y[k]);
  }
  return std::max(std::abs(hi), std::abs(lo));
}

}  // namespace

std::optional<Crossing> CrossingFinder::Next(std::uint32_t to) {
  to = std::min(to, n_);
  if (mode_ == Mode::Slicer) return NextSlicer(to);
  const std::int16_t* const y = y_;
  std::uint32_t next = i_;
  int state = state_;
  double lastZero = lastZero_;
  float halfPeak = halfPeak_, peakEma = peakEma_;
  const auto zeroBetween = [y](std::uint32_t i) {
    const float u = y[i - 1], v = y[i];
    return (i - 1) + static_cast<double>(u) / static_cast<double>(u - v);
  };
  const auto signChange = [y](std::uint32_t i) { return (y[i - 1] < 0) != (y[i] < 0); };
  std::optional<Crossing> found;
  while (next < to) {
    // The hysteresis holds until a swing past it: the samples before the
    // next swing only raise the half's peak and move the last zero, so that
    // swing is searched for eight samples at a time and they are taken in
    // at once.
    const float h = std::max(kMinHysteresis, kHysteresisRatio * peakEma);
    const std::uint32_t i = NextSwing(y, next, to, state, h);
    if (i > next) {
      halfPeak = std::max(halfPeak, static_cast<float>(PeakOf(y, next, i)));
      for (std::uint32_t k = i - 1; k >= std::max(next, 1u); --k) {
        if (signChange(k)) {
          lastZero = zeroBetween(k);
          break;
        }
      }
    }
    next = i;
    if (i >= to) break;
    ++next;
    const float v = y[i];
    if (i > 0 && signChange(i)) lastZero = zeroBetween(i);
    halfPeak = std::max(halfPeak, std::fabs(v));
    const bool rising = state <= 0 && v > h;
    const bool known = state != 0;
    state = rising ? 1 : -1;
    peakEma = peakEma == 0 ? halfPeak : 0.8f * peakEma + 0.2f * halfPeak;
    halfPeak = 0;
    if (known) {
      found = Crossing{lastZero, rising};
      break;
    }
  }
  i_ = next;
  state_ = state;
  lastZero_ = lastZero;
  halfPeak_ = halfPeak;
  peakEma_ = peakEma;
  return found;
}

HiScanner::HiScanner(const ConditionedSignal& sig, CrossingFinder::Mode mode)
    : finder_(sig, 0, mode), minHalf_(kMinHalfSeconds * sig.rate), maxHalf_(kMaxHalfSeconds * sig.rate) {}

void HiScanner::Restart(std::uint32_t from) {
  finder_.Restart(from);
  havePrev_ = false;
  count_ = 0;
  mean_ = 0;
  run_[0] = run_[1] = 0;
  lastPairClass_[0] = lastPairClass_[1] = -1;
}

std::optional<HiLock> HiScanner::Scan(std::uint32_t to) {
  while (auto c = finder_.Next(to)) {
    if (!havePrev_) {
      prev_ = *c;
      havePrev_ = true;
      continue;
    }
    const double h = c->pos - prev_.pos;
    const std::size_t k = count_ % 4;
    halves_[k] = h;
    starts_[k] = prev_;
    prev_ = *c;
    ++count_;
    mean_ = mean_ == 0 ? h : mean_ + (h - mean_) / 8;
    if (count_ < 2) continue;
    const double h0 = halves_[(count_ + 2) % 4];  // the half before this one
    const int parity = static_cast<int>(count_ & 1);
    const bool inRange = h >= minHalf_ && h <= maxHalf_ && h0 >= minHalf_ && h0 <= maxHalf_;
    // Whole cycles, short and long in turn: the halves of one need not be
    // alike (a deck's edges are not), the cycle from one kind of crossing to
    // the next is.
    const double cycle = h0 + h;
    const int kind = cycle > 2 * mean_ ? 1 : 0;
    int& run = run_[parity];
    if (inRange && kind != lastPairClass_[parity]) {
      if (run == 0) runStart_[parity] = starts_[(count_ + 2) % 4].pos;
      ++run;
    } else {
      run = 0;
    }
    lastPairClass_[parity] = inRange ? kind : -1;
    if (run >= kLockPairs) {
      // The last four halves are a short cycle and a long one.
      const double before = halves_[count_ % 4] + halves_[(count_ + 1) % 4];
      const double s = 0.5 * std::min(cycle, before), l = 0.5 * std::max(cycle, before);
      if (l < 1.3 * s || s <= 0) {
        run = 0;
        continue;
      }
      HiLock lock{finder_, starts_[(count_ + 2) % 4].rising, cycle < before, *c, s, l, 0};
      lock.headerPos = static_cast<std::uint32_t>(std::max(0.0, runStart_[parity])) + 1;
      run_[0] = run_[1] = 0;
      return lock;
    }
  }
  return std::nullopt;
}

void PlaceHiSync(SoftTrack& track, const std::uint32_t (&bitEnds)[kHiBitEnds], std::size_t bitsHeard) {
  track.syncEnd = bitEnds[(bitsHeard - 1) % kHiBitEnds];
  const auto back = [&](std::size_t bits) {
    return bitsHeard > bits ? std::max(bitEnds[(bitsHeard - 1 - bits) % kHiBitEnds], track.headerPos)
                            : track.headerPos;
  };
  track.syncStart = back(8);
  track.leaderByte = track.syncStart - std::min(back(16), track.syncStart);
}

std::optional<SoftTrack> DecodeHiTrack(const ConditionedSignal& sig, HiLock lock, std::uint32_t& giveUpAt,
                                       const std::atomic<bool>* stop) {
  const std::uint32_t n = sig.size();
  CrossingFinder& f = lock.finder;
  double shortHalf = lock.shortHalf, longHalf = lock.longHalf;
  // A band-limited tape shortens a long cycle after a short one (and the
  // reverse): each cycle is judged against the lengths cycles had after a
  // bit like the one before it.
  double cycleAfter[2][2] = {{2 * longHalf, 2 * shortHalf},
                             {2 * longHalf, 2 * shortHalf}};  // [bit before][bit]
  std::uint8_t bitBefore = 1;
  const double dropHalf = kDropSeconds * sig.rate;
  const double endHalf = kEndSeconds * sig.rate;
  const double glitch = 0.3;  // of a short half

  // Crossings with glitches (two crossings closer than a fraction of a short
  // half, from noise at a slow edge) taken out.
  // At most two crossings wait: a ring of four.
  struct Waiting {
    Crossing items[4];
    std::size_t head = 0, count = 0;
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Crossing& operator[](std::size_t k) const { return items[(head + k) % 4]; }
    const Crossing& front() const { return items[head]; }
    void push_back(const Crossing& c) { items[(head + count++) % 4] = c; }
    void pop_front() {
      head = (head + 1) % 4;
      --count;
    }
  } queue;
  auto fill = [&](std::size_t want) {
    while (queue.size() < want) {
      auto c = f.Next(n);
      if (!c) return;
      queue.push_back(*c);
    }
  };
  Crossing at = lock.last;
  auto next = [&]() -> std::optional<Crossing> {
    fill(2);
    while (queue.size() >= 2 && queue[0].pos - at.pos > glitch * shortHalf &&
           queue[1].pos - queue[0].pos < glitch * shortHalf) {
      queue.pop_front();
      queue.pop_front();
      fill(2);
    }
    if (queue.empty()) return std::nullopt;
    Crossing c = queue.front();
    queue.pop_front();
    return c;
  };

  SoftTrack track;
  track.speed = HI;
  track.headerPos = lock.headerPos;
  // Like the exact decoder: 1 when bits are timed between falling crossings.
  track.polarity = lock.startRising ? 0 : 1;
  std::uint32_t reg = 0;
  std::uint32_t alternationBreaks = 0;  // over the last 32 leader bits, as a shift register
  std::uint32_t lastBit = 0;
  bool synced = false;
  std::size_t keep = 0;  // bits up to the last one read from a sound cycle
  std::uint32_t bitEnds[kHiBitEnds] = {};
  std::size_t bitsHeard = 0;

  // A recording that holds its level after the last bit never closes that
  // bit's cycle (or closes it only when the deck stops): a sound first half
  // tells the bit where it completes the last byte. The machines write whole
  // bytes, so a lone half past a byte's end is the chain ringing on.
  // Every byte holds a framing 0, so no tape holds this many 1s in a row
  // (one misread framing bit cannot make them): hiss past a file's end,
  // whose fast crossings read as short cycles. The reading ends where they
  // begin rather than running on through minutes of it.
  constexpr std::size_t kHissOnes = 4 * kBitsPerByte;
  std::size_t onesRun = 0;
  std::size_t openAt = SIZE_MAX;  // the first bit of the last dropout
  double openHalf = 0, openPos = 0;
  const auto heldHalf = [&](double h1, double pos) {
    const double cut = 0.5 * (shortHalf + longHalf);
    if (!synced || track.bits.size() % kBitsPerByte != kBitsPerByte - 1 || h1 >= kPauseHalves * longHalf ||
        std::fabs(h1 - cut) < 0.3 * std::max(1e-6, longHalf - shortHalf))
      return;
    SoftBit bit;
    bit.value = h1 < cut ? 1 : 0;
    bit.pos = static_cast<std::uint32_t>(std::clamp(pos + h1, 0.0, static_cast<double>(n - 1))) + 1;
    track.bits.push_back(bit);
    keep = track.bits.size();
  };

  for (std::uint32_t cycles = 0;; ++cycles) {
    if (stop && cycles % 1024 == 0 && stop->load(std::memory_order_relaxed)) return std::nullopt;
    auto mid = next();
    if (!mid) break;
    auto end = next();
    const double h1 = mid->pos - at.pos;
    if (!end || end->pos - mid->pos > endHalf) {
      heldHalf(h1, mid->pos);
      break;
    }
    const double h2 = end->pos - mid->pos;
    const Crossing start = at;
    at = *end;
    if (h1 > endHalf) {
      at = start;
      break;
    }
    const double limit = kPauseHalves * longHalf;
    const double halfThreshold = 0.5 * (shortHalf + longHalf);
    const double spread = std::max(1e-6, longHalf - shortHalf);
    auto push = [&](std::uint8_t v, std::uint8_t doubt, double pos) {
      SoftBit b;
      b.value = v;
      b.doubt = doubt;
      b.pos = static_cast<std::uint32_t>(std::clamp(pos, 0.0, static_cast<double>(n - 1))) + 1;
      if (synced) {
        onesRun = v ? onesRun + 1 : 0;
        track.bits.push_back(b);
        if (doubt < 2) keep = track.bits.size();
        return;
      }
      bitEnds[bitsHeard++ % kHiBitEnds] = b.pos;
      reg = ((reg << 1) | v) & 0xFFFF;
      alternationBreaks = (alternationBreaks << 1) | (v == lastBit ? 1u : 0u);
      lastBit = v;
      if ((reg & 0xFF) == kHiSync && std::popcount(((reg >> 8) & 0xFFu) ^ kHiLeaderByte) <= 2) synced = true;
    };
    if (h1 > dropHalf || h2 > dropHalf) {
      // A dropout: as many bits as cycles of average length fit, unknown.
      if (!synced) {
        giveUpAt = static_cast<std::uint32_t>(std::clamp(end->pos, 0.0, static_cast<double>(n - 1))) + 1;
        return std::nullopt;
      }
      openAt = track.bits.size();
      openHalf = h1;
      openPos = mid->pos;
      const double total = h1 + h2;
      const auto lost = std::max<long>(1, std::lround(total / (shortHalf + longHalf)));
      for (long k = 1; k <= lost; ++k) {
        push(0, 2, start.pos + total * static_cast<double>(k) / static_cast<double>(lost));
      }
      continue;
    }
    std::uint8_t v, doubt = 0;
    if (h1 > limit || h2 > limit) {
      // A pause inside the cycle: the other half tells the bit.
      const double other = h1 > limit ? h2 : h1;
      v = other < halfThreshold ? 1 : 0;
      if (std::fabs(other - halfThreshold) < 0.3 * spread) doubt = 1;
    } else {
      const double sum = h1 + h2;
      double(&after)[2] = cycleAfter[bitBefore];
      const double cut = 0.5 * (after[0] + after[1]);
      const double gap = std::max(1e-6, after[0] - after[1]);
      v = sum < cut ? 1 : 0;
      if (std::fabs(sum - cut) < 0.35 * gap) doubt = 1;
      if (doubt == 0) {
        // Follow the speed by the lengths of sound cycles.
        if (v) shortHalf += 0.08 * (0.5 * sum - shortHalf);
        else longHalf += 0.08 * (0.5 * sum - longHalf);
      }
      // The lengths after each bit are learnt from every cycle whose bit is
      // plain, doubtful or not: the doubt band is the ISI it learns away.
      if (std::fabs(sum - cut) > 0.15 * gap) after[v] += 0.08 * (sum - after[v]);
    }
    bitBefore = v;
    const bool wasSynced = synced;
    push(v, doubt, end->pos);
    if (onesRun >= kHissOnes) {
      const std::size_t hiss = track.bits.size() - onesRun;
      track.bits.resize(hiss);
      keep = std::min(keep, hiss);
      openAt = std::min(openAt, hiss);
      break;
    }
    if (!wasSynced) {
      if (synced) {
        track.dataPos = 0;  // set by the first data bit
        PlaceHiSync(track, bitEnds, bitsHeard);
      } else if (std::popcount(alternationBreaks) > 10) {
        giveUpAt = static_cast<std::uint32_t>(std::clamp(end->pos, 0.0, static_cast<double>(n - 1))) + 1;
        return std::nullopt;
      }
    }
  }
  if (!synced || track.bits.empty()) {
    giveUpAt = static_cast<std::uint32_t>(std::clamp(at.pos, 0.0, static_cast<double>(n - 1))) + 1;
    return std::nullopt;
  }
  if (keep < track.bits.size()) {
    track.bits.resize(std::max<std::size_t>(keep, 1));
    // The file ended in a level held until the deck stopped.
    if (keep == openAt && keep > 0) heldHalf(openHalf, openPos);
  }
  track.dataPos = track.bits.front().pos;
  track.endPos = track.bits.back().pos;
  return track;
}

}  // namespace bitloom
