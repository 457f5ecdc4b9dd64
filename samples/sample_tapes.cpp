// The three tape images of the bundled sample recording, one at each speed.

#include "samples/sample_tapes.h"

#include "decode/framing.h"
#include "decode/tape_format.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace bitloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte by byte: GCC 12 at -O3 misjudges range inserts after a sized constructor.
void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) out.push_back(b);
}
void Append(Bytes& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// A Model I Level II program as it sits in memory from 42E9h, tokens already in.
Bytes Level2Program() {
  const std::vector<std::pair<std::uint16_t, Bytes>> lines = [] {
    std::vector<std::pair<std::uint16_t, Bytes>> l;
    Bytes b;
    Append(b, {0x93});  // REM
    Append(b, " BITLOOM SAMPLE TAPE");
    l.push_back({10, b});
    l.push_back({20, {0x84}});  // CLS
    b.clear();
    Append(b, {0xB2});  // PRINT
    Append(b, " \"HELLO FROM THE TAPE\"");
    l.push_back({30, b});
    b.clear();
    Append(b, {0x81});  // FOR I=1 TO 10:PRINT I;:NEXT I
    Append(b, " I");
    Append(b, {0xD5});
    Append(b, "1 ");
    Append(b, {0xBD});
    Append(b, " 10:");
    Append(b, {0xB2});
    Append(b, " I;:");
    Append(b, {0x87});
    Append(b, " I");
    l.push_back({40, b});
    b.clear();
    Append(b, {0x8F});  // IF I>10 THEN PRINT "DONE" ELSE PRINT "?"
    Append(b, " I");
    Append(b, {0xD4});
    Append(b, "10 ");
    Append(b, {0xCA});
    Append(b, " ");
    Append(b, {0xB2});
    Append(b, " \"DONE\" :");
    Append(b, {0x95});  // ELSE is stored after a colon
    Append(b, " ");
    Append(b, {0xB2});
    Append(b, " \"?\"");
    l.push_back({50, b});
    b.clear();
    Append(b, {0x80});  // END ' THE END (the remark is stored as : REM ')
    Append(b, " :");
    Append(b, {0x93, 0xFB});
    Append(b, " THE END");
    l.push_back({60, b});
    return l;
  }();

  Bytes tape(256, kPulseLeaderByte);
  Append(tape, {kPulseSync, kBasicHeader, kBasicHeader, kBasicHeader});
  Append(tape, "S");
  std::uint16_t address = 0x42E9;
  for (const auto& [number, text] : lines) {
    const auto next = static_cast<std::uint16_t>(address + 4 + text.size() + 1);
    Append(tape, {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                  static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)});
    for (std::uint8_t b : text) tape.push_back(b);
    tape.push_back(0x00);
    address = next;
  }
  Append(tape, {0x00, 0x00});
  return tape;
}

// A SYSTEM tape that fills the screen with asterisks and returns to BASIC.
Bytes SystemTapeData() {
  const Bytes code = {0x21, 0x00, 0x3C, 0x11, 0x01, 0x3C, 0x01, 0xFF,
                      0x03, 0x36, 0x2A, 0xED, 0xB0, 0xC3, 0x19, 0x1A};
  const std::uint16_t load = 0x7000;
  Bytes data = {kSystemHeader};
  Append(data, "SAMPLE");
  Append(data, {0x3C, static_cast<std::uint8_t>(code.size()), static_cast<std::uint8_t>(load),
                static_cast<std::uint8_t>(load >> 8)});
  unsigned sum = (load >> 8) + (load & 0xFF);
  for (std::uint8_t b : code) sum += b;
  for (std::uint8_t b : code) data.push_back(b);
  data.push_back(static_cast<std::uint8_t>(sum));
  Append(data, {0x78, static_cast<std::uint8_t>(load), static_cast<std::uint8_t>(load >> 8)});
  return data;
}

// A Level I program: addresses high byte first, line numbers low byte first,
// lines ended by 0Dh, and a checksum that makes the program's sum 0.
Bytes Level1Program() {
  Bytes program;
  for (const auto& [number, text] :
       std::vector<std::pair<std::uint16_t, std::string>>{{10, "PRINT \"BITLOOM LEVEL I SAMPLE\""},
                                                          {20, "FOR I=1 TO 5"},
                                                          {30, "PRINT I"},
                                                          {40, "NEXT I"},
                                                          {50, "END"}}) {
    Append(program, {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)});
    Append(program, text);
    program.push_back(0x0D);
  }
  const auto end = static_cast<std::uint16_t>(kLevel1BasicStart + program.size());
  Bytes tape(64, kPulseLeaderByte);
  Append(tape, {kPulseSync, kLevel1BasicStart >> 8, kLevel1BasicStart & 0xFF,
                static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)});
  unsigned sum = 0;
  for (std::uint8_t b : program) sum += b;
  for (std::uint8_t b : program) tape.push_back(b);
  tape.push_back(static_cast<std::uint8_t>(-sum));
  return tape;
}

}  // namespace

std::vector<SampleTape> SampleTapes() {
  return {{TapeSpeed::L2, Level2Program()},
          {TapeSpeed::HI, HighSpeedRaw(SystemTapeData())},
          {TapeSpeed::L1, Level1Program()}};
}

}  // namespace bitloom
