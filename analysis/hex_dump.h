#pragma once
// Sixteen bytes to a list line: hex pairs, then the bytes as characters
// between single quotes; optionally led by a four-digit address.

#include <cstdint>

#include "analysis/list_sink.h"

namespace bitloom {

// Writes the two upper-case hex digits of the low eight bits of value at
// destination[0] and destination[1]; no terminator.
void PutHexByte(char* destination, std::uint32_t value);

void HexDump(bool withAddresses, const std::uint8_t* data, std::uint32_t length, std::uint32_t baseAddress,
             ListContext& context);

}  // namespace bitloom
