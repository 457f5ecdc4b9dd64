/*
 * Pins the layout that HexDump writes, which the Lines helper relies on when it builds expected
 * dumps for other tests. Byte ranges with their base addresses are dumped into a VectorListSink,
 * and the lines, the extent and the number of extent writes are compared. PutHexByte is checked on
 * its own.
 */
#include "analysis/hex_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/analysis_test_util.h"

namespace bitloom::test {
namespace {

struct DumpCase {
  const char* name;
  bool withAddresses;
  Bytes bytes;
  std::uint32_t base;
  std::vector<std::string> lines;
  std::uint32_t extent;
};

// Each value is cut to a byte, so a run that passes FFh goes on at 00h.
Bytes Counting(std::uint8_t first, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

TEST(HexDump, WritesSixteenBytesToALineAndCutsTheLastLineAfterItsCharacters) {
  // The characters start after 48 columns of hex, or 53 with an address: 8 bytes take 23 columns
  // and need 25 blanks, 1 byte takes 2 and needs 46. In the wrapping case FFF8h + 10h is shown as
  // 0008h.
  const std::vector<DumpCase> cases = {
      {"empty range adds no line but sets the extent", false, {}, 0, {}, kExtentWithout},
      {"full line with addresses",
       true,
       Counting(0x41, 16),
       0x4200,
       {"4200 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 'ABCDEFGHIJKLMNOP'"},
       kExtentWithAddresses},
      {"17 bytes without addresses",
       false,
       Counting(0x41, 17),
       0,
       {"41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 'ABCDEFGHIJKLMNOP'",
        "51" + Repeated(' ', 46) + "'Q'"},
       kExtentWithout},
      {"address wraps after FFF0h and an earlier line leaves nothing behind",
       true,
       Counting(0x10, 24),
       0xFFF8,
       {"FFF8 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F '................'",
        "0008 20 21 22 23 24 25 26 27" + Repeated(' ', 25) + "' !\"#$%&''"},
       kExtentWithAddresses},
      {"only printable ASCII shows as itself",
       false,
       Bytes{0x00, 0x7F, 0x80, 0xFF, 0x20, 0x7E, 0x1F, 0xAB},
       0,
       {"00 7F 80 FF 20 7E 1F AB" + Repeated(' ', 25) + "'.... ~..'"},
       kExtentWithout},
      {"base address shows only its low 16 bits",
       true,
       Bytes{0xC9},
       0x14200,
       {"4200 C9" + Repeated(' ', 46) + "'.'"},
       kExtentWithAddresses},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    VectorListSink sink;
    ListContext context{sink, kCharWidth, 0};
    HexDump(c.withAddresses, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), c.base, context);
    EXPECT_EQ(sink.lines, c.lines);
    EXPECT_EQ(sink.extent, c.extent);
    // The extent is written once per dump, even when the range is empty and no line is added.
    EXPECT_EQ(sink.extentSets, 1u);
  }
}

TEST(HexDump, PutHexByteWritesTwoUpperCaseDigitsOfTheLowByteOnly) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0x00, "00"}, {0x0A, "0A"}, {0xF0, "F0"}, {0xAB, "AB"}, {0x1FF, "FF"}, {0x12345, "45"}};
  for (const auto& [value, digits] : cases) {
    // The third character is a sentinel that must survive, so the digits can be put into the
    // middle of a longer buffer.
    char out[3] = {'x', 'x', '!'};
    PutHexByte(out, value);
    EXPECT_EQ(std::string(out, 2), digits);
    EXPECT_EQ(out[2], '!');  // no terminator written
  }
}

}  // namespace
}  // namespace bitloom::test
