#pragma once
// The long recordings of the load benchmarks: files at all three speeds with
// a second of quiet between them, 44.1 kHz 16-bit mono, written once to the
// temporary folder.

#include <cstdint>
#include <string>

namespace bitloom::bench {

// The path of a recording `seconds` long (made on first use).
const std::string& LongRecordingPath(std::uint32_t seconds);

}  // namespace bitloom::bench
