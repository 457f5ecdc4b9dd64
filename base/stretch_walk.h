#pragma once
// A walk over positions [0, n) in steps, where each step depends on nothing
// but where it starts, done in stretches side by side: each stretch is walked
// ahead from its own start (elsewhere, on other threads), then the walk from
// the start takes each stretch's steps over from the first place both start
// a step at. The steps are those one walk from the start makes, whatever the
// stretches and threads.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bitloom {

// Stretch k covers [bounds[k], bounds[k + 1]); bounds[0] is 0, the last is n.
inline std::size_t StretchOf(const std::vector<std::uint32_t>& bounds, std::uint32_t pos) {
  const auto above = std::upper_bound(bounds.begin(), bounds.end() - 1, pos);
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, above - bounds.begin()) - 1);
}

// The walk from `pos` to n over the steps walked ahead, ahead[k] those of
// stretch k in rising order of `from`, each step's `next` the `from` of the
// one after it. Where the walk meets a step walked ahead, that step and the
// rest of its stretch are handed to `take` (which returns the step's next);
// elsewhere `stepHere(pos)` makes the step and returns where the next starts.
template <typename Step, typename Take, typename StepHere>
void JoinStretchWalks(std::uint32_t pos, std::uint32_t n, const std::vector<std::uint32_t>& bounds,
                      std::vector<std::vector<Step>>& ahead, Take take, StepHere stepHere) {
  while (pos < n) {
    std::vector<Step>& walked = ahead[std::min(ahead.size() - 1, StretchOf(bounds, pos))];
    const auto met = std::lower_bound(walked.begin(), walked.end(), pos,
                                      [](const Step& s, std::uint32_t at) { return s.from < at; });
    if (met != walked.end() && met->from == pos) {
      for (auto it = met; it != walked.end(); ++it) pos = take(*it);
      continue;
    }
    pos = stepHere(pos);
  }
}

}  // namespace bitloom
