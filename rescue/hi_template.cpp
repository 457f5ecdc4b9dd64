#include "rescue/hi_template.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "decode/speed_table.h"
#include "decode/tape_format.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Points a waveform is kept at: the same density for both, the long cycle
// being twice the short one.
constexpr int kPoints[2] = {32, 16};  // [bit]: 0 long, 1 short
constexpr int kMaxPoints = 32;
// How far a cycle may differ from the length followed, as a fraction of it:
// the cycle read, and each cycle of a look ahead.
// The length followed first: the best fit is then found early, and fits
// past it are not finished.
constexpr double kSteps[] = {0.0, -0.03, 0.03, -0.06, 0.06};
constexpr double kNextSteps[] = {0.0, -0.04, 0.04};
// The machines time a short cycle at 374 us and a long one at 758 us.
constexpr double kShortShare = 374.0 / (374.0 + 758.0);
// Leader pairs averaged into the first waveforms, at most.
constexpr int kFoldPairs = 96;
// Some writers hold the first framing bit after the sync byte this much
// longer, at most, while they set up the file.
constexpr double kPauseSeconds = 0.0018;
constexpr float kPauseTie = 1.25f;
// The machines' ROMs hold it about 1.05 ms.
constexpr double kUsualPauseSeconds = 0.00105;
// Past this much signal that fits no cycle the file has ended.
constexpr double kEndSeconds = 0.065;
// This many cycles in a row that fit badly: the signal is searched for
// where cycles fit again.
constexpr int kBadRun = 6;
constexpr int kBadRunInSync = 12;
// Bytes after the sync byte within which the stream failing to hold means
// the sync byte was false.
constexpr std::size_t kSyncProofBytes = 4;
// A cycle fits badly when its misfit is this share of the waveforms' own
// power above the misfit sound cycles have.
constexpr float kBadShare = 0.5f;
constexpr float kFoundShare = 0.25f;
constexpr float kQuietShare = 0.1f;
// Sound cycles never misfit by more than this share of the waveforms' power.
constexpr float kMostUsual = 0.8f;
// A bit is in doubt when the other value fits within this share as well.
constexpr float kDoubtMargin = 0.12f;
// Sound cycles only teach the waveforms and the speed.
constexpr float kSureMargin = 0.4f;
constexpr float kLearn = 0.03f;
constexpr double kSpeedGain = 0.15;

class Signal {
 public:
  explicit Signal(const ConditionedSignal& sig) : y_(sig.values.data()), n_(sig.size()) {}
  bool Holds(double t, double len) const { return t >= 0 && t + len + 2 < static_cast<double>(n_); }
  // Inlined even where instrumentation makes it look too large to: it is
  // called for every point of every waveform learnt or fitted.
  [[gnu::always_inline]] float At(double t) const {
    const auto i = static_cast<std::uint32_t>(t);
    const float f = static_cast<float>(t - i);
    return static_cast<float>(y_[i]) + f * static_cast<float>(y_[i + 1] - y_[i]);
  }
  // Sum of squared differences of [t, t + len) from a waveform of `points`;
  // once past `bound`, some sum past it.
  [[gnu::always_inline]] float Misfit(double t, double len, const float* wave, int points,
                                      float bound = std::numeric_limits<float>::infinity()) const {
    if (!Holds(t, len)) return std::numeric_limits<float>::infinity();
    const double step = len / points;
    double at = t + 0.5 * step;
    float sum = 0;
    for (int k = 0; k < points; ++k, at += step) {
      const float e = At(at) - wave[k];
      sum += e * e;
      if ((k & 7) == 7 && sum > bound) return sum;
    }
    return sum;
  }
  // Mean square of [t, t + len) at `points` points.
  float Power(double t, double len, int points) const {
    if (!Holds(t, len)) return 0;
    const double step = len / points;
    double at = t + 0.5 * step;
    float sum = 0;
    for (int k = 0; k < points; ++k, at += step) sum += At(at) * At(at);
    return sum / static_cast<float>(points);
  }
  std::uint32_t size() const { return n_; }

 private:
  const std::int16_t* y_;
  std::uint32_t n_;
};

struct Fit {
  float misfit = std::numeric_limits<float>::infinity();
  int points = 1;
  float Mean() const { return misfit / static_cast<float>(points); }
};

class Reader {
 public:
  Reader(const Signal& s) : s_(s) {}

  // Learns the waveforms from the leader pairs before `end`, a bit boundary
  // after a short cycle (or a long one). False when the leader is too short.
  bool Learn(double end, double headerPos, double pairGuess, bool lastShort) {
    const double span = end - headerPos;
    const int pairs = std::min(kFoldPairs, static_cast<int>(span / pairGuess));
    if (pairs < 8 || !s_.Holds(end - pairs * 1.05 * pairGuess, pairs * 1.05 * pairGuess)) return false;
    // The period whose fold is strongest: the averaged pair is sharpest
    // where the period is right.
    // Coarse steps over 3% either way, then fine ones about the best.
    const int searched = std::min(pairs, 32);
    double best = pairGuess, bestPower = -1;
    const auto probe = [&](double p) {
      constexpr int kProbe = 32;
      float power = 0;
      for (int m = 0; m < kProbe; ++m) {
        float sum = 0;
        for (int j = 1; j <= searched; ++j) sum += s_.At(end - j * p + p * (m + 0.5) / kProbe);
        power += sum * sum;
      }
      if (power > bestPower) {
        bestPower = power;
        best = p;
      }
    };
    for (int k = -6; k <= 6; ++k) probe(pairGuess * (1 + 0.005 * k));
    const double coarse = best;
    for (int k = -4; k <= 4; ++k) {
      if (k != 0) probe(coarse * (1 + 0.001 * k));
    }
    const double pair = best;
    const double firstLen = pair * (lastShort ? 1 - kShortShare : kShortShare);
    const int first = lastShort ? 0 : 1;
    const int second = 1 - first;
    base_[first] = firstLen;
    base_[second] = pair - firstLen;
    const auto fold = [&](int bit, double from, float* out) {
      const double len = base_[bit];
      for (int k = 0; k < kPoints[bit]; ++k) {
        float sum = 0;
        for (int j = 1; j <= pairs; ++j) sum += s_.At(end - j * pair + from + len * (k + 0.5) / kPoints[bit]);
        out[k] = sum / static_cast<float>(pairs);
      }
    };
    // In the leader a bit always follows the other value: those after the
    // same one start as copies and are learnt from the file.
    fold(first, 0, wave_[second][first]);
    fold(second, firstLen, wave_[first][second]);
    std::copy_n(wave_[second][first], kMaxPoints, wave_[first][first]);
    std::copy_n(wave_[first][second], kMaxPoints, wave_[second][second]);
    learnt_[second][first] = learnt_[first][second] = pairs;
    learnt_[first][first] = learnt_[second][second] = 2;
    float power = 0;
    for (int k = 0; k < kPoints[0]; ++k) power += wave_[1][0][k] * wave_[1][0][k];
    for (int k = 0; k < kPoints[1]; ++k) power += wave_[0][1][k] * wave_[0][1][k];
    power_ = power / static_cast<float>(kPoints[0] + kPoints[1]);
    return power_ > 0;
  }

  double Length(int bit, double dev) const { return base_[bit] * scale_ * (1 + dev); }
  float Misfit(double t, double len, int before, int bit,
               float bound = std::numeric_limits<float>::infinity()) const {
    return s_.Misfit(t, len, wave_[before][bit], kPoints[bit], bound);
  }
  // The mean square of a waveform.
  float WavePower(int before, int bit) const {
    float sum = 0;
    for (int k = 0; k < kPoints[bit]; ++k) sum += wave_[before][bit][k] * wave_[before][bit][k];
    return sum / static_cast<float>(kPoints[bit]);
  }
  // The mean misfit over the cycle's first three quarters alone: its first
  // half and the start of the level after it.
  float OpenMisfit(double t, double len, int before, int bit) const {
    const int points = kPoints[bit] * 3 / 4;
    return s_.Misfit(t, len * 3 / 4, wave_[before][bit], points) / static_cast<float>(points);
  }
  // The best fitting cycle at t after a bit `before`, of the length
  // followed; only a 0 where `framing`. (Trying the next cycle at other
  // lengths too read no file better and took a third of every reading.)
  Fit Next(double t, int before, bool framing) const {
    Fit best;
    for (int bit = 0; bit < (framing ? 1 : 2); ++bit) {
      // A fit already worse than the best is not finished.
      const float bound = best.Mean() * static_cast<float>(kPoints[bit]);
      const Fit f{Misfit(t, Length(bit, 0), before, bit, bound), kPoints[bit]};
      if (f.Mean() < best.Mean()) best = f;
    }
    return best;
  }
  // The cycles from t, after a bit `before`, for bits [k, k + count) of a
  // stream framed every `group` bits, each taken as the best fitting one;
  // the first `unweighed` of them read but not counted.
  Fit Ahead(double t, int before, std::size_t k, std::size_t count, std::size_t group,
            std::size_t unweighed) const {
    Fit sum{0, 0};
    for (std::size_t i = 0; i < count; ++i, ++k) {
      float best = std::numeric_limits<float>::infinity();
      double bestLen = 0;
      int bestBit = 0;
      float own = 0;
      for (int bit = 0; bit < (k % group == 0 ? 1 : 2); ++bit) {
        for (double dev : kNextSteps) {
          const double len = Length(bit, dev);
          const float m = Misfit(t, len, before, bit);
          // With the cycle after it, at most a long one, no better than this
          // one's alone over both: one already past the best is not backed up.
          if (m / static_cast<float>(kPoints[bit] + kMaxPoints) >= best) continue;
          // Each cycle taken as the main reading takes it: backed up by the
          // best one after it.
          const Fit after = Next(t + len, bit, (k + 1) % group == 0);
          const float f = (m + after.misfit) / static_cast<float>(kPoints[bit] + after.points);
          if (f < best) {
            best = f;
            own = m;
            bestLen = len;
            bestBit = bit;
          }
        }
      }
      if (!std::isfinite(best)) return Fit{};
      if (i >= unweighed) {
        sum.misfit += own;
        sum.points += kPoints[bestBit];
      }
      t += bestLen;
      before = bestBit;
    }
    return sum;
  }
  // The best two cycles from t, after a bit `before`.
  Fit Two(double t, int before, bool framing, bool nextFraming) const {
    Fit best;
    for (int bit = 0; bit < (framing ? 1 : 2); ++bit) {
      const double len = Length(bit, 0);
      const Fit a{Misfit(t, len, before, bit), kPoints[bit]};
      const Fit b = Next(t + len, bit, nextFraming);
      const Fit f{a.misfit + b.misfit, a.points + b.points};
      if (f.Mean() < best.Mean()) best = f;
    }
    return best;
  }

  void Teach(double t, double len, int before, int bit) {
    float* w = wave_[before][bit];
    int& n = learnt_[before][bit];
    const float rate = std::max(kLearn, 1.0f / static_cast<float>(n + 1));
    n = std::min(n + 1, 1 << 20);
    const double step = len / kPoints[bit];
    for (int k = 0; k < kPoints[bit]; ++k) w[k] += rate * (s_.At(t + step * (k + 0.5)) - w[k]);
  }
  // The speed is followed within what a deck's wow and a worn drive do to
  // the leader's.
  void Follow(double dev) { scale_ = std::clamp(scale_ * (1 + kSpeedGain * dev), 0.85, 1.18); }
  float power() const { return power_; }
  double meanCycle() const { return 0.5 * (base_[0] + base_[1]) * scale_; }

 private:
  const Signal& s_;
  float wave_[2][2][kMaxPoints] = {};  // [bit before][bit][point]
  int learnt_[2][2] = {};
  double base_[2] = {};
  double scale_ = 1;
  float power_ = 0;
};

}  // namespace

std::optional<SoftTrack> DecodeHiByWaveform(const ConditionedSignal& sig, const HiLock& lock,
                                            const std::atomic<bool>* stop) {
  const Signal s(sig);
  const std::uint32_t n = s.size();
  Reader r(s);
  const double pairGuess = 2 * (lock.shortHalf + lock.longHalf);
  double headerPos = static_cast<double>(lock.headerPos) - 1;
  // The lock is made on 64 cycles: their span times the pair more closely
  // than the last two did.
  const double spanPair = (lock.last.pos - headerPos) / 32;
  const double guess = spanPair > 0.8 * pairGuess && spanPair < 1.25 * pairGuess ? spanPair : pairGuess;
  if (!r.Learn(lock.last.pos, headerPos, guess, lock.lastShort)) return std::nullopt;

  SoftTrack track;
  track.speed = HI;
  track.headerPos = lock.headerPos;
  track.polarity = lock.startRising ? 0 : 1;
  const std::uint32_t bitsPerByte = Describe(HI).bitsPerByte;
  const auto posOf = [n](double t) {
    return static_cast<std::uint32_t>(std::clamp(t, 0.0, static_cast<double>(n - 1))) + 1;
  };

  double t = lock.last.pos;
  int before = lock.lastShort ? 1 : 0;
  bool synced = false;
  std::uint32_t reg = 0, alternationBreaks = 0;
  std::uint32_t bitEnds[kHiBitEnds] = {};
  std::size_t bitsHeard = 0;
  const float power = r.power();
  float usual = -1;  // the misfit sound cycles have
  // The run of badly fitting cycles: where it began and how many bits it holds.
  int badRun = 0;
  double badFrom = 0;
  int badBefore = 0;
  std::size_t badBits = 0;
  const double endLength = kEndSeconds * sig.rate;
  // The framing bits that fit badly in a row, from the first of them.
  int framingBad = 0;
  double framingFrom = std::numeric_limits<double>::infinity();
  int framingBefore = 0;
  std::size_t framingBits = 0;
  // What the cycles of the byte being read would teach the waveforms.
  struct Lesson {
    double t, len;
    int before, bit;
  };
  std::vector<Lesson> pending;
  // How much worse than sound cycles each bit's cycle fit, in the
  // waveforms' power; the next one pushed is fitExcess.
  std::vector<float> excess;
  float fitExcess = 0;

  const auto framingAt = [&](std::size_t k) { return synced && k % bitsPerByte == 0; };
  const auto hear = [&](int v, double end) {
    bitEnds[bitsHeard++ % kHiBitEnds] = posOf(end);
    reg = ((reg << 1) | static_cast<std::uint32_t>(v)) & 0xFFFF;
    alternationBreaks =
        (alternationBreaks << 1) | (static_cast<std::uint32_t>(v) == ((reg >> 1) & 1u) ? 1u : 0u);
    if ((reg & 0xFF) == kHiSync && std::popcount(((reg >> 8) & 0xFFu) ^ kHiLeaderByte) <= 2) {
      synced = true;
      PlaceHiSync(track, bitEnds, bitsHeard);
    }
  };
  const auto push = [&](int v, std::uint8_t doubt, double end) {
    if (!synced) {
      hear(v, end);
      return;
    }
    SoftBit b;
    b.value = static_cast<std::uint8_t>(v);
    b.doubt = doubt;
    b.pos = posOf(end);
    track.bits.push_back(b);
    excess.resize(track.bits.size() - 1);
    excess.push_back(std::isfinite(fitExcess) ? fitExcess : 0.0f);
  };
  // Where the cycles fit again from `from` on, before `to`: the start of the
  // best two cycles close after the first that fit, or nullopt. The first
  // cycles after a pause or a dropout fit worst (the chain settles), so the
  // best fit further on can lie a cycle late.
  // Where `longFirst`, the first is a long cycle: the data's short ones,
  // faint behind a band limit, fit a quiet signal nearly as well.
  const auto refind = [&](double from, double to, bool longFirst) -> std::optional<double> {
    const double step = r.Length(1, 0) / 8;
    double bestAt = -1;
    float bestFit = usual + kFoundShare * power;
    for (double at = from; at < to && s.Holds(at, 3 * r.meanCycle()); at += step) {
      if (bestAt >= 0 && at > bestAt + 3 * step) break;
      float f = std::numeric_limits<float>::infinity();
      for (int b = 0; b < 2; ++b) f = std::min(f, r.Two(at, b, longFirst, false).Mean());
      if (f < bestFit) {
        bestFit = f;
        bestAt = at;
      }
    }
    if (bestAt < 0) return std::nullopt;
    return bestAt;
  };

  for (std::uint32_t cycles = 0;; ++cycles) {
    if (stop && cycles % 1024 == 0 && stop->load(std::memory_order_relaxed)) return std::nullopt;
    if (!synced && (cycles > 8 * kHiLeaderBytes * 4 || std::popcount(alternationBreaks & 0xFFFFFFFFu) > 10))
      return std::nullopt;
    const std::size_t k = track.bits.size();
    const bool framing = framingAt(k);
    const bool nextFraming = synced && (k + 1) % bitsPerByte == 0;

    Fit best[2];
    double bestLen[2] = {0, 0}, bestDev[2] = {0, 0};
    for (int bit = 0; bit < (framing ? 1 : 2); ++bit) {
      for (double dev : kSteps) {
        const double len = r.Length(bit, dev);
        // With the cycle after it, at most a long one, the fit is no better
        // than this one's alone over both: one already past the best is
        // not finished.
        const float bound = best[bit].Mean() * static_cast<float>(kPoints[bit] + kPoints[0]);
        const float m = r.Misfit(t, len, before, bit, bound);
        if (m > bound) continue;
        const Fit after = r.Next(t + len, bit, nextFraming);
        const Fit f{m + after.misfit, kPoints[bit] + after.points};
        if (f.Mean() < best[bit].Mean()) {
          best[bit] = f;
          bestLen[bit] = len;
          bestDev[bit] = dev;
        }
      }
    }
    int v = framing || best[0].Mean() <= best[1].Mean() ? 0 : 1;
    if (synced && k == 1 && std::isfinite(best[0].misfit) && std::isfinite(best[1].misfit)) {
      // The first data bit, where the held framing bit's tail (and any echo
      // of it) bends the cycle: told by how the rest of the byte and the
      // next read after it, their framing bits holding or not.
      float rest[2];
      for (int bit = 0; bit < 2; ++bit)
        rest[bit] = r.Ahead(t + bestLen[bit], bit, 2, 2 * bitsPerByte - 1, bitsPerByte, 0).Mean();
      if (std::isfinite(rest[0]) && std::isfinite(rest[1])) v = rest[1] < rest[0] ? 1 : 0;
    }
    if (!std::isfinite(best[v].misfit)) break;
    const float fit = best[v].Mean();
    const float other = framing ? std::numeric_limits<float>::infinity() : best[1 - v].Mean();
    const float margin = (other - fit) / std::max(fit, 1e-3f * power);
    if (usual < 0) usual = fit;
    if (synced && k == 0 && fit > usual + kFoundShare * power) {
      // The first framing bit after the sync byte fits badly: a 0, which
      // some writers hold long. Each length is judged by how well the byte after it
      // and the next read, up to their framing bits; the first cycle not counted, as behind
      // a band limit the held level's tail bends it whatever the length.
      const double plain = r.Length(0, 0);
      const double step = r.Length(1, 0) / 8;
      struct Candidate {
        double end;
        float fit;
      };
      std::vector<Candidate> candidates;
      for (double dev : kSteps) candidates.push_back({t + r.Length(0, dev), 0});
      for (double g = step; g <= kPauseSeconds * sig.rate; g += step)
        candidates.push_back({t + plain + g, 0});
      float bestFit = std::numeric_limits<float>::infinity();
      for (Candidate& c : candidates) {
        c.fit = r.Ahead(c.end, 0, 1, 2 * bitsPerByte, bitsPerByte, 1).Mean();
        bestFit = std::min(bestFit, c.fit);
      }
      if (!std::isfinite(bestFit)) break;
      // A pause a short cycle longer or shorter, its first data bit read
      // the other way, fits nearly as well where the held level's tail bends
      // that bit: of the lengths that fit about as well as the best, no
      // pause, or else the one closest to the pause the machines leave.
      double end = 0, off = std::numeric_limits<double>::infinity();
      const double usualEnd = t + plain + kUsualPauseSeconds * sig.rate;
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (candidates[c].fit > kPauseTie * bestFit) continue;
        const double o = c < std::size(kSteps) ? -1 : std::fabs(candidates[c].end - usualEnd);
        if (o < off) {
          off = o;
          end = candidates[c].end;
        }
      }
      t = end;
      fitExcess = 0;
      push(0, 0, t);
      before = 0;
      continue;
    }
    // A cycle far fainter than its waveform is none: behind a band limit a
    // short cycle's waveform is faint enough to match silence.
    const bool bad = fit > usual + kBadShare * power ||
                     s.Power(t, bestLen[v], kPoints[v]) < kQuietShare * r.WavePower(before, v);
    if (bad && badRun++ == 0) {
      badFrom = t;
      badBefore = before;
      badBits = synced ? track.bits.size() : 0;
    }
    if (!bad) badRun = 0;
    // Every ninth bit is a framing 0, a long cycle whatever the data: two
    // that fit badly end the run of sound bytes even where the data's short
    // cycles, faint behind a band limit, match a quiet signal.
    if (framing) {
      if (!bad) {
        framingBad = 0;
      } else if (framingBad++ == 0) {
        framingFrom = t;
        framingBefore = before;
        framingBits = k;
      }
    }
    // The sync byte's seven short cycles after each other are the first the
    // waveforms of a bit after the same one meet, copies from the leader's:
    // behind a band limit they can all fit badly.
    const bool lostRun = badRun >= (synced ? kBadRun : kBadRunInSync);
    // Right after the sync byte a framing bit that fits badly is enough: a
    // false sync byte in the leader reads its alternation on, whose framing
    // bits fit every other byte.
    const bool early = synced && k < kSyncProofBytes * bitsPerByte;
    if (lostRun || framingBad >= 2 || (early && framing && bad)) {
      if (!synced) return std::nullopt;
      if (early) {
        // The stream does not hold right after the sync byte: that was the
        // leader read wrong (a dropout or a burst in it), and the leader
        // goes on.
        synced = false;
        track.bits.clear();
        excess.clear();
        pending.clear();
        reg = 0;
        alternationBreaks = 0;
        badRun = framingBad = 0;
        framingFrom = std::numeric_limits<double>::infinity();
        t += bestLen[v];
        before = v;
        continue;
      }
      const double from = lostRun && badFrom < framingFrom ? badFrom : framingFrom;
      const std::size_t fromBits = lostRun && badFrom < framingFrom ? badBits : framingBits;
      track.bits.resize(std::min(fromBits, track.bits.size()));
      pending.clear();
      // Searched for from where the run ends, so that the walk moves on.
      std::optional<double> again = refind(t, t + endLength, true);
      // An echo rings on for a few milliseconds after the file: the signal
      // found again must read on for two bytes' worth of cycles.
      if (again &&
          !(r.Ahead(*again, 0, 1, 2 * bitsPerByte, SIZE_MAX, 0).Mean() <= usual + kFoundShare * power))
        again.reset();
      if (!again) {
        t = from;
        before = lostRun && badFrom < framingFrom ? badBefore : framingBefore;
        break;
      }
      // A dropout: as many bits as cycles of average length fit, unknown.
      const double gap = *again - from;
      const auto lost = std::max<long>(1, std::lround(gap / r.meanCycle()));
      for (long j = 1; j <= lost; ++j) {
        SoftBit b;
        b.doubt = 2;
        b.pos = posOf(from + gap * static_cast<double>(j) / static_cast<double>(lost));
        track.bits.push_back(b);
      }
      t = *again;
      before = 0;
      badRun = framingBad = 0;
      framingFrom = std::numeric_limits<double>::infinity();
      continue;
    }
    if (framing && framingBad == 0) {
      framingFrom = std::numeric_limits<double>::infinity();
      // The byte before is framed on both sides: what it taught holds.
      for (const Lesson& l : pending) r.Teach(l.t, l.len, l.before, l.bit);
      pending.clear();
    } else if (framing) {
      pending.clear();
    }
    if (!bad) {
      usual = std::min(usual + 0.05f * (std::min(fit, usual + 0.2f * power) - usual), kMostUsual * power);
      if (margin > kSureMargin) {
        if (synced) pending.push_back({t, bestLen[v], before, v});
        else r.Teach(t, bestLen[v], before, v);
        r.Follow(bestDev[v]);
      }
    }
    const std::uint8_t doubt = bad ? 1 : (margin < kDoubtMargin ? 1 : 0);
    t += bestLen[v];
    before = v;
    fitExcess = (fit - usual) / power;
    const bool wasSynced = synced;
    push(v, doubt, t);
    // The stream is read from the sync byte on: badly fitting cycles in it
    // are not the stream's.
    if (synced && !wasSynced) badRun = 0;
  }
  if (!synced || track.bits.empty()) return std::nullopt;
  if (badRun > 0 && badBits < track.bits.size()) track.bits.resize(std::max<std::size_t>(badBits, 1));
  // Last cycles that fit badly, and a last byte that fits badly on the
  // whole, are the chain ringing on, or noise, after the file.
  excess.resize(track.bits.size());
  while (track.bits.size() > bitsPerByte && excess[track.bits.size() - 1] > kFoundShare)
    track.bits.pop_back();
  while (track.bits.size() > bitsPerByte) {
    const std::size_t from = (track.bits.size() - 1) / bitsPerByte * bitsPerByte;
    float sum = 0;
    for (std::size_t i = from; i < track.bits.size(); ++i) sum += excess[i];
    if (sum <= kFoundShare * static_cast<float>(track.bits.size() - from)) break;
    track.bits.resize(from);
  }
  // The machines write whole tape bytes, filled with 0 bits: short cycles in
  // a last byte left short are a band-limited chain ringing on.
  while (track.bits.size() % bitsPerByte != 0 && track.bits.back().value == 1) track.bits.pop_back();
  // A recording that holds its level after the last bit never closes that
  // bit's cycle: where it would complete the last byte, its first half and
  // the level held after it tell it.
  if (track.bits.size() % bitsPerByte == bitsPerByte - 1) {
    const double end = static_cast<double>(track.bits.back().pos) - 1;
    const int last = track.bits.back().value;
    float half[2];
    for (int bit = 0; bit < 2; ++bit) half[bit] = r.OpenMisfit(end, r.Length(bit, 0), last, bit);
    const int v = half[1] < half[0] ? 1 : 0;
    if (std::isfinite(half[v]) && half[v] <= usual + kFoundShare * power) {
      SoftBit b;
      b.value = static_cast<std::uint8_t>(v);
      b.doubt = half[v] < 0.5f * half[1 - v] ? 0 : 1;
      b.pos = posOf(end + r.Length(v, 0));
      track.bits.push_back(b);
    }
  }
  track.dataPos = track.bits.front().pos;
  track.endPos = track.bits.back().pos;
  return track;
}

}  // namespace bitloom
