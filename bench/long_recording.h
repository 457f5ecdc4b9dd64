#pragma once
// The long recordings of the load benchmarks: files at all three speeds with
// a second of quiet between them, 44.1 kHz 16-bit mono, written once to the
// temporary folder.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_builder.h"

namespace bitloom::bench {

// Lays Level II, high-speed and Level I tapes after one another, each behind
// tape hiss, until `b` holds at least `total` samples.
void LayTapesUntil(test::RecordingBuilder& b, std::uint32_t rate, std::uint32_t total,
                   const std::vector<std::uint8_t>& l2, const std::vector<std::uint8_t>& hi,
                   const std::vector<std::uint8_t>& l1);

// The path of a recording `seconds` long (made on first use).
const std::string& LongRecordingPath(std::uint32_t seconds);

}  // namespace bitloom::bench
