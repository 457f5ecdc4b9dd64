#pragma once
// The time-zoom table: how many samples one column of the 450-pixel strip
// covers, and the labels the zoom selector shows for them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bitloom {

struct ZoomRatio {
  std::uint32_t ratio;  // samples per pixel
  const char* label;
};

inline constexpr std::array<ZoomRatio, 11> kZoomTable = {{
    {1, "1:1"},
    {2, "2:1"},
    {5, "5:1"},
    {10, "10:1"},
    {50, "50:1"},
    {100, "100:1"},
    {1000, "1k:1"},
    {10000, "10k:1"},
    {100000, "100k:1"},
    {1000000, "1m:1"},
    {10000000, "10m:1"},
}};

inline constexpr const char* kZoomAllLabel = "All";

// Samples per pixel of entry `index` of a zoom list of `entryCount` entries.
// The list runs from "All" (index 0) to "1:1" (the last), so an entry's ratio
// is counted back from the end of the list. Returns 0 for "All" and for an
// index that names no ratio.
std::uint32_t ZoomSpp(int index, int entryCount);

// The entries offered for a recording of sampleCount samples: "All", the
// ratios that leave more than one screen (450 columns) to scroll through,
// from the largest down, and "1:1" last. The largest ratio is never offered.
std::vector<std::string> ZoomListFor(std::uint32_t sampleCount);

}  // namespace bitloom
