#include "view/zoom.h"

#include "view/wave_canvas.h"

namespace bitloom {

std::uint32_t ZoomSpp(int index, int entryCount) {
  if (index < 1 || index >= entryCount) return 0;
  // Element entryCount - index of {0, 1, 2, 5, ...}: the table with a 0 in front.
  const int row = entryCount - index - 1;
  if (row < 0 || row >= static_cast<int>(kZoomTable.size())) return 0;
  return kZoomTable[static_cast<std::size_t>(row)].ratio;
}

std::vector<std::string> ZoomListFor(std::uint32_t sampleCount) {
  std::vector<std::string> list{kZoomAllLabel, kZoomTable[0].label};
  const std::uint32_t screens = sampleCount / kWaveWidth;
  // Only ratios below the number of screens are offered; the last row
  // (10m:1) never is.
  for (std::size_t i = 1; i + 1 < kZoomTable.size(); ++i) {
    if (kZoomTable[i].ratio >= screens) break;
    list.insert(list.begin() + 1, kZoomTable[i].label);
  }
  return list;
}

}  // namespace bitloom
