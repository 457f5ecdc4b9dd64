#include "view/zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bitloom {
namespace {

struct ZoomListCase {
  std::uint32_t sampleCount;
  std::vector<std::string> list;
};

const ZoomListCase kZoomLists[] = {
    {0, {"All", "1:1"}},
    {1349, {"All", "1:1"}},
    {1350, {"All", "2:1", "1:1"}},
    {2700, {"All", "5:1", "2:1", "1:1"}},
    // Just long enough for 1m:1 (q = 1000001).
    {450000450, {"All", "1m:1", "100k:1", "10k:1", "1k:1", "100:1", "50:1", "10:1", "5:1", "2:1", "1:1"}},
    // Exactly 1000000 screens: 1m:1 is not less than q and stays out.
    {450000000, {"All", "100k:1", "10k:1", "1k:1", "100:1", "50:1", "10:1", "5:1", "2:1", "1:1"}},
    {4294967295u, {"All", "1m:1", "100k:1", "10k:1", "1k:1", "100:1", "50:1", "10:1", "5:1", "2:1", "1:1"}},
};

TEST(ZoomList, OffersTheRatiosThatFitFromTheLargestDown) {
  for (const auto& c : kZoomLists) {
    EXPECT_EQ(ZoomListFor(c.sampleCount), c.list) << "sampleCount " << c.sampleCount;
  }
}

// Two routes to a ratio: the label shown at an index and the lookup by index
// and list length must agree for every list the load flow can offer.
TEST(ZoomSpp, AgreesWithTheLabelAtEachIndex) {
  for (const auto& c : kZoomLists) {
    const int n = static_cast<int>(c.list.size());
    EXPECT_EQ(ZoomSpp(0, n), 0u);
    for (int i = 1; i < n; ++i) {
      std::uint32_t labelled = 0;
      for (const auto& row : kZoomTable) {
        if (c.list[static_cast<std::size_t>(i)] == row.label) labelled = row.ratio;
      }
      EXPECT_EQ(ZoomSpp(i, n), labelled) << "index " << i << " of " << n;
    }
  }
}

TEST(ZoomSpp, IndexOutsideTheListHasNoRatio) {
  EXPECT_EQ(ZoomSpp(-1, 4), 0u);
  EXPECT_EQ(ZoomSpp(4, 4), 0u);
  EXPECT_EQ(ZoomSpp(1, 20), 0u);  // longer than the table
}

}  // namespace
}  // namespace bitloom
