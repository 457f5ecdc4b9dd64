#include "disasm/rom_entry_points.h"

namespace bitloom::disasm {
namespace {

struct EntryPoint {
  std::uint16_t address;
  const char* what;
};

// From the published Level II ROM documentation: the restart vectors, the
// device and keyboard/display/printer entry points the technical reference
// lists for machine-code programs, the cassette routines and the return to
// BASIC. Kept to the addresses those lists agree on.
constexpr EntryPoint kEntryPoints[] = {
    {0x0000, "restart the machine"},
    {0x0008, "check the next BASIC text character (RST 08h)"},
    {0x0010, "next BASIC text character (RST 10h)"},
    {0x0013, "input a byte from a device"},
    {0x0018, "compare HL with DE (RST 18h)"},
    {0x001B, "output a byte to a device"},
    {0x0020, "test the type of the current value (RST 20h)"},
    {0x0028, "DOS request vector 400Ch (RST 28h)"},
    {0x002B, "scan the keyboard"},
    {0x0030, "debug vector 400Fh (RST 30h)"},
    {0x0033, "output a character to the display"},
    {0x0038, "interrupt vector 4012h (RST 38h)"},
    {0x003B, "output a character to the printer"},
    {0x0040, "input a line from the keyboard"},
    {0x0049, "wait for a key"},
    {0x0060, "delay"},
    {0x0066, "reset button (NMI)"},
    {0x01C9, "clear the screen"},
    {0x01F8, "turn the cassette motor off"},
    {0x0212, "select the cassette and turn its motor on"},
    {0x0235, "read a byte from the cassette"},
    {0x0264, "write a byte to the cassette"},
    {0x0287, "write the cassette leader and sync byte"},
    {0x0296, "read the cassette leader and sync byte"},
    {0x1A19, "return to BASIC READY"},
    {0x28A7, "output the text HL points to"},
};

}  // namespace

const char* Level2RomEntryPoint(std::uint16_t address) {
  for (const EntryPoint& point : kEntryPoints)
    if (point.address == address) return point.what;
  return nullptr;
}

}  // namespace bitloom::disasm
