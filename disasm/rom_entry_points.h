#pragma once
// Well-known entry points of the Level II BASIC ROM, for comments on the calls
// and jumps a program makes into it.

#include <cstdint>

namespace bitloom::disasm {

// What the routine at address does, or null when it is none of the table.
const char* Level2RomEntryPoint(std::uint16_t address);

}  // namespace bitloom::disasm
