/*
 * Averages the leader's clock pulses into one waveform, scores the signal by correlation with it,
 * and keeps the running statistics that turn scores into a threshold. Learn builds the template,
 * which points into the caller's samples without owning them. The raw average in sum_ is the
 * master copy and taps_ is derived from it, so Normalise must follow every change of sum_.
 * LearnEmpty must run before FollowEmpty has any effect; until then MaxInCell scores the plain
 * signal.
 */
#include "rescue/pulse_template.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bitloom {

namespace {

// The pulse's reach either side of its centre: a Level II pulse and what a
// deck or a band limit spreads it to, and never into the data window.
constexpr double kHalfSeconds = 0.0004;
constexpr double kHalfCells = 0.2;
// How far a leader pulse is looked for around where it was found, in cells.
constexpr double kAlignCells = 0.1;
constexpr int kAlignRounds = 2;
constexpr std::size_t kMinPulses = 6;
// The stretch of an empty cell kept, in cells from its clock pulse: the
// data window and more.
constexpr double kEmptyFrom = 0.3, kEmptyTo = 0.7;
// Forgetting of the score distributions: the last hundred or so cells.
constexpr double kStatsMemory = 128;

}  // namespace

std::optional<PulseTemplate> PulseTemplate::Learn(const std::int16_t* y, std::uint32_t n, std::uint32_t rate,
                                                  double period, std::vector<double>& clocks) {
  // The shorter reach wins: at 44100 Hz and a period of 60 samples, min(17.64, 12) gives 12, so 25
  // taps.
  const int half =
      std::max(2, static_cast<int>(std::lround(std::min(kHalfSeconds * rate, kHalfCells * period))));
  const double search = kAlignCells * period;
  // The first average below indexes y unchecked, so these margins must cover the pulse's reach; in
  // later rounds Max keeps the centres inside.
  const double lo = half + search + 1, hi = static_cast<double>(n) - half - search - 2;
  std::vector<double> at;
  for (double c : clocks) {
    if (c >= lo && c <= hi) at.push_back(c);
  }
  // On failure the caller's clocks are left as they were, since they are replaced only at the end.
  if (at.size() < kMinPulses) return std::nullopt;
  PulseTemplate t(y, n, half);
  // Rounds 0 to 2 make three averages, each followed by an alignment. The break comes after the
  // last alignment, so the returned clocks match the final shape.
  for (int round = 0;; ++round) {
    std::fill(t.sum_.begin(), t.sum_.end(), 0.0f);
    for (double c : at) {
      const std::int64_t first = std::llround(c) - half;
      for (int j = 0; j <= 2 * half; ++j) t.sum_[j] += static_cast<float>(y[first + j]);
    }
    const float scale = 1.0f / static_cast<float>(at.size());
    for (float& v : t.sum_) v *= scale;
    t.Normalise();
    // Each pulse where it matches the average best, for a sharper average.
    for (double& c : at) c = t.Max(c - search, c + search).pos;
    if (round == kAlignRounds) break;
  }
  clocks = std::move(at);
  return t;
}

// Taps that sum to zero make a constant offset in the signal count for nothing. An average of 0,
// 0, 10, 0, 0 has mean 2 and energy 80, giving taps of about -0.22 and 0.89. A flat average gives
// zero taps.
void PulseTemplate::Normalise() {
  double mean = 0;
  for (float v : sum_) mean += v;
  mean /= static_cast<double>(sum_.size());
  double energy = 0;
  for (float v : sum_) energy += (v - mean) * (v - mean);
  energy_ = static_cast<float>(energy);
  const double scale = energy > 0 ? 1.0 / std::sqrt(energy) : 0.0;
  for (std::size_t j = 0; j < sum_.size(); ++j) taps_[j] = static_cast<float>((sum_[j] - mean) * scale);
}

float PulseTemplate::Score(std::int64_t centre) const {
  if (centre < half_ || centre + half_ >= static_cast<std::int64_t>(n_)) return 0.0f;
  const std::int16_t* s = y_ + centre - half_;
  float sum = 0;
  for (int j = 0; j <= 2 * half_; ++j) sum += taps_[j] * static_cast<float>(s[j]);
  return sum;
}

// Dividing by the window's own energy makes this independent of loudness, unlike Score. The
// numerator needs no mean removed because the taps already sum to zero; a flat window gives 0.
float PulseTemplate::Likeness(std::int64_t centre) const {
  if (centre < half_ || centre + half_ >= static_cast<std::int64_t>(n_)) return 0.0f;
  const std::int16_t* s = y_ + centre - half_;
  double sum = 0, sq = 0;
  for (int j = 0; j <= 2 * half_; ++j) sum += s[j];
  const double mean = sum / (2 * half_ + 1);
  for (int j = 0; j <= 2 * half_; ++j) sq += (s[j] - mean) * (s[j] - mean);
  return sq > 0 ? static_cast<float>(Score(centre) / std::sqrt(sq)) : 0.0f;
}

bool PulseTemplate::Centres(double a, double b, std::int64_t& lo, std::int64_t& hi) const {
  lo = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(a)), half_);
  hi = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(b)),
                              static_cast<std::int64_t>(n_) - 1 - half_);
  return lo <= hi;
}

// Starting from the first centre's score, not from 0, lets a negative maximum be returned. Where
// no whole pulse fits, position and level are both 0.
PulseTemplate::Match PulseTemplate::Max(double a, double b) const {
  std::int64_t lo = 0, hi = 0;
  Match best;
  if (!Centres(a, b, lo, hi)) return best;
  best.pos = static_cast<double>(lo);
  best.level = Score(lo);
  for (std::int64_t c = lo + 1; c <= hi; ++c) {
    const float s = Score(c);
    if (s > best.level) best = {static_cast<double>(c), s};
  }
  return best;
}

// Only the overlap is summed: with 25 taps, lag 3 pairs j = 0 to 21 with 3 to 24.
float PulseTemplate::Likeness(const PulseTemplate& other, int reach) const {
  const int len = static_cast<int>(taps_.size());
  if (other.taps_.size() != taps_.size()) return 0.0f;
  float best = -1.0f;
  for (int lag = -reach; lag <= reach; ++lag) {
    float sum = 0;
    for (int j = std::max(0, -lag); j < std::min(len, len - lag); ++j) sum += taps_[j] * other.taps_[j + lag];
    best = std::max(best, sum);
  }
  return best;
}

// The pulse is not realigned here, so a centre off its peak would smear the shape.
void PulseTemplate::Follow(std::int64_t centre, float weight) {
  if (centre < half_ || centre + half_ >= static_cast<std::int64_t>(n_)) return;
  const std::int16_t* s = y_ + centre - half_;
  for (int j = 0; j <= 2 * half_; ++j) sum_[j] += weight * (static_cast<float>(s[j]) - sum_[j]);
  Normalise();
}

// The stretch is widened by the pulse's reach, so a pulse centred at either edge is still covered.
// With a period of 101 and a reach of 18 it runs from 12 to 89 samples after the clock.
void PulseTemplate::LearnEmpty(const std::vector<double>& clocks, double period) {
  emptyFirst_ = static_cast<std::int64_t>(std::floor(kEmptyFrom * period)) - half_;
  const std::int64_t last = static_cast<std::int64_t>(std::ceil(kEmptyTo * period)) + half_;
  empty_.assign(static_cast<std::size_t>(last - emptyFirst_ + 1), 0.0f);
  std::uint32_t cells = 0;
  for (std::size_t i = 1; i < clocks.size(); ++i) {
    // An interval off by more than a tenth of a cell, as where a pulse was missed, is no single
    // empty cell.
    if (std::fabs(clocks[i] - clocks[i - 1] - period) > kAlignCells * period) continue;
    // Weights of 1, 1/2, 1/3 and so on make this a plain mean, the first replacing the zeros.
    FollowEmpty(clocks[i - 1], 1.0f / static_cast<float>(++cells));
  }
}

void PulseTemplate::FollowEmpty(double clock, float weight) {
  const std::int64_t first = std::llround(clock) + emptyFirst_;
  if (empty_.empty() || first < 0 || first + static_cast<std::int64_t>(empty_.size()) > n_) return;
  for (std::size_t k = 0; k < empty_.size(); ++k) {
    empty_[k] += weight * (static_cast<float>(y_[first + static_cast<std::int64_t>(k)]) - empty_[k]);
  }
}

PulseTemplate::Match PulseTemplate::MaxInCell(double clock, double a, double b) const {
  std::int64_t lo = 0, hi = 0;
  Match best;
  if (!Centres(a, b, lo, hi)) return best;
  // Must round as FollowEmpty does, or the subtracted stretch would slip against the signal.
  const std::int64_t base = std::llround(clock) + emptyFirst_;
  const auto size = static_cast<std::int64_t>(empty_.size());
  for (std::int64_t c = lo; c <= hi; ++c) {
    float sum = 0;
    for (int j = 0; j <= 2 * half_; ++j) {
      const std::int64_t at = c - half_ + j, k = at - base;
      const float less = k >= 0 && k < size ? empty_[static_cast<std::size_t>(k)] : 0.0f;
      sum += taps_[j] * (static_cast<float>(y_[at]) - less);
    }
    if (c == lo || sum > best.level) best = {static_cast<double>(c), sum};
  }
  return best;
}

// A plain mean for the first 128 cells, then a fixed weight of 1/128 that forgets old ones. Mean
// squares are kept so that Spread can derive the deviation.
void CellStats::Add(float present, float absent) {
  ++count_;
  const double w = 1.0 / std::min<double>(static_cast<double>(count_), kStatsMemory);
  presentMean_ += w * (present - presentMean_);
  presentSq_ += w * (double{present} * present - presentSq_);
  absentMean_ += w * (absent - absentMean_);
  absentSq_ += w * (double{absent} * absent - absentSq_);
}

void CellStats::AddLikeness(float present, float absent) {
  ++likeCount_;
  const double w = 1.0 / std::min<double>(static_cast<double>(likeCount_), kStatsMemory);
  presentLike_ += w * (present - presentLike_);
  absentLike_ += w * (absent - absentLike_);
}

namespace {
double Spread(double mean, double sq) { return std::max(0.02, std::sqrt(std::max(0.0, sq - mean * mean))); }
}  // namespace

// The threshold lies nearer the steadier side, though never past the middle towards present. Means
// of 1.0 and 0.1 with spreads of 0.2 and 0.1 give a share of 1/3 and a threshold of 0.4.
float CellStats::Threshold() const {
  const double gap = presentMean_ - absentMean_;
  if (gap <= 0) return static_cast<float>(0.5 * (presentMean_ + absentMean_));
  const double sp = Spread(presentMean_, presentSq_), sa = Spread(absentMean_, absentSq_);
  const double share = std::clamp(sa / (sa + sp), 0.3, 0.5);
  return static_cast<float>(absentMean_ + share * gap);
}

// With those same numbers the band is 0.15, between its limits of 0.09 and 0.27. It is 0 when the
// means coincide or are reversed.
float CellStats::DoubtBand() const {
  const double gap = std::max(0.0, presentMean_ - absentMean_);
  const double sp = Spread(presentMean_, presentSq_), sa = Spread(absentMean_, absentSq_);
  // The leader's cells are steadier than the data's (where the pulses around
  // a cell change), so the band is never narrower than a tenth of the gap.
  return static_cast<float>(std::max(0.1 * gap, std::min(0.5 * (sa + sp), 0.3 * gap)));
}

}  // namespace bitloom
