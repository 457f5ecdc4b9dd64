#pragma once
// Level I/II cells judged by the pulse shape the tape itself shows. The
// leader's clock pulses, aligned and averaged, give the pulse's waveform with
// its sign (a deck's doublet, a low-pass's smeared lobe, an echo's copy all
// end up in it), and the signal is scored by its correlation with that
// waveform: a matched filter, the best detector of a known pulse in white
// noise, which also holds where a band limit or a codec smears the pulse.
// The leader's clock positions and empty mid-cells give the scores of a
// pulse present and absent, and the threshold between them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace bitloom {

class PulseTemplate {
 public:
  struct Match {
    double pos = 0;  // the pulse's centre, sample index
    float level = 0;
  };

  // From the clock pulses near `clocks` (sample positions, each within a
  // tenth of a cell of its pulse), `period` samples apart: their waveform,
  // each aligned to the average before it is taken again; `clocks` then hold
  // where each pulse matches it (those too near the signal's ends dropped).
  // nullopt where fewer than a handful lie inside the signal.
  static std::optional<PulseTemplate> Learn(const std::int16_t* y, std::uint32_t n, std::uint32_t rate,
                                            double period, std::vector<double>& clocks);

  // The signal's correlation with the pulse centred at `centre` (0 where the
  // pulse would reach past either end).
  float Score(std::int64_t centre) const;
  // The score as a correlation coefficient: 1 where the signal there is the
  // pulse's shape alone, near 0 where it is noise.
  float Likeness(std::int64_t centre) const;
  // The largest score over centres in [a, b], and the first place it is met.
  Match Max(double a, double b) const;
  // Takes the pulse at `centre` into the shape by `weight` (0..1), so the
  // shape follows slow changes along the file.
  void Follow(std::int64_t centre, float weight);

  // What an empty cell holds around its middle, from the clock pulse that
  // opens it on: what every clock pulse leaves there (a band limit's lobe of
  // the other sign, an echo). The same average as the shape, of the cells
  // between the leader pulses at `clocks` (`period` apart).
  void LearnEmpty(const std::vector<double>& clocks, double period);
  // Takes the empty cell opened at `clock` into it by `weight`.
  void FollowEmpty(double clock, float weight);
  // As Max, of the signal less what an empty cell opened at `clock` holds.
  Match MaxInCell(double clock, double a, double b) const;
  int half() const { return half_; }
  // The average pulse's energy about its mean.
  float Energy() const { return energy_; }
  // How alike two shapes of one length are: their correlation at the best
  // of the lags up to `reach` samples, 1 for the same shape.
  float Likeness(const PulseTemplate& other, int reach) const;

 private:
  // The centres [lo, hi] in [a, b] at which the whole pulse lies inside the
  // signal; false where there are none.
  bool Centres(double a, double b, std::int64_t& lo, std::int64_t& hi) const;
  PulseTemplate(const std::int16_t* y, std::uint32_t n, int half)
      : y_(y), n_(n), half_(half), sum_(2 * half + 1, 0.0f), taps_(2 * half + 1, 0.0f) {}
  void Normalise();

  const std::int16_t* y_;
  std::uint32_t n_;
  int half_;
  std::vector<float> sum_;   // the aligned pulses' running average
  std::vector<float> taps_;  // the same without its mean, at unit energy
  float energy_ = 0;
  // The empty cell from clock + emptyFirst_ on.
  std::int64_t emptyFirst_ = 0;
  std::vector<float> empty_;
};

// Scores of a pulse present and absent, as ratios to the clock pulses'
// level around them, with a slow forgetting so a drifting tape is followed.
class CellStats {
 public:
  void Add(float present, float absent);
  // The same for the correlation coefficient of the signal with the pulse.
  void AddLikeness(float present, float absent);
  float SureLikeness() const { return static_cast<float>(0.5 * (presentLike_ + absentLike_)); }
  std::size_t count() const { return count_; }
  // Between the two distributions, as far from each as its spread allows.
  float Threshold() const;
  float PresentLevel() const { return static_cast<float>(presentMean_); }
  // How near the threshold a reading is doubted.
  float DoubtBand() const;

 private:
  std::size_t count_ = 0;
  double presentMean_ = 0, presentSq_ = 0;
  double absentMean_ = 0, absentSq_ = 0;
  std::size_t likeCount_ = 0;
  double presentLike_ = 0, absentLike_ = 0;
};

}  // namespace bitloom
