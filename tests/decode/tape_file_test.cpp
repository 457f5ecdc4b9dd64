/*
 * Checks the conversion of a sample number and rate to tape time, at rounding edges, the largest
 * sample number and a zero rate.
 */
#include "decode/tape_file.h"

#include <gtest/gtest.h>

namespace bitloom {
namespace {

TEST(SampleTime, GivesMinutesSecondsAndRoundedMilliseconds) {
  // 11 samples at 22050 Hz are 0.499 ms, 12 are 0.544 ms.
  const struct {
    std::uint32_t sample, rate;
    const char* text;
  } cases[] = {
      {0, 22050, "0:00.000"},
      {11, 22050, "0:00.000"},
      {12, 22050, "0:00.001"},
      {90478, 22050, "0:04.103"},
      {22050 * 60, 22050, "1:00.000"},
      {44100 * 61 - 22, 44100, "1:01.000"},
      {0xFFFFFFFF, 8000, "8947:50.912"},
      {1234, 0, "0:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(SampleTime(c.sample, c.rate), c.text) << c.sample << " at " << c.rate;
  EXPECT_DOUBLE_EQ(SampleSeconds(33075, 22050), 1.5);
}

}  // namespace
}  // namespace bitloom
