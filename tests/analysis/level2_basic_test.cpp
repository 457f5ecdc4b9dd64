/*
 * Checks ListLevel2Basic, which turns the bytes of a Level II BASIC tape into either a plain
 * program listing or an analysis with addresses, complaints and a closing verdict. Helpers build
 * program images, damage them where a case needs it and wrap them as tapes; Cases() pairs each
 * tape with its expected lines, ok flag and width, and one loop runs the table. A second test lets
 * one line run on over thousands of others and compares the dumped bytes with the hidden ones. The
 * last test reads the KeywordNames table directly.
 */
#include "analysis/level2_basic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/analysis/analysis_test_util.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

// Line 10 PRINT "HI"; line 20 with ELSE stored as ":ELSE"; line 30 with the
// apostrophe remark stored as ":REM'".
Bytes ModelOneProgram() {
  return Level2Program(0x42E9, {{10, Text("\xB2 \"HI\"")},
                                {20, Text("\x8F"
                                          " A\xD5"
                                          "1 \xCA 10 :\x95 30")},
                                {30, Text("A\xD5"
                                          "1 :\x93\xFB NOTE")}});
}

Bytes Ends() { return Level2Program(0x42E9, {{10, Text("\x80")}, {20, Text("\x80")}, {15, Text("\x80")}}); }

// Line 20's next pointer overwritten with 1234h.
Bytes CorruptedNextPointer() {
  Bytes program = Level2Program(0x42E9, {{10, Text("\x80")}, {20, Text("\xB2X")}, {30, Text("\x80")}});
  program[6] = 0x34;
  program[7] = 0x12;
  return program;
}

struct Level2Case {
  const char* name;
  bool analysisMode;
  TapeSpeed speed;
  Bytes tape;
  std::vector<std::string> lines;
  // The verdict "bad" goes with 0, while "suspicious" still leaves 1. The listing prints no
  // verdict, so there the flag alone tells of trouble, as with line numbers 10 20 15.
  std::uint8_t ok;
  std::uint32_t widest;  // program line width the extent is made from
};

std::vector<Level2Case> Cases() {
  const Bytes model1 = Level2BasicTape('A', ModelOneProgram());
  const Lines header = {"Header level 2 256 times 00h then A5h",
                        "BASIC (D3h D3h D3h)",
                        "Name 'A'",
                        "PST (Program Statement Table) start at 42E9h",
                        "42E9h is the default address of Model I Level II ROM BASIC",
                        "Statements:"};
  // Works on a copy of the header, so no case adds to another's lines. It fits tapes named 'A'
  // with the default leader and a program at 42E9h; other cases spell out their opening lines.
  const auto withHeader = [&](std::initializer_list<std::string> more) {
    Lines l = header;
    for (const std::string& s : more) l(s);
    return l.get();
  };

  Bytes embeddedZero =
      Level2Program(0x42E9, {{10, Text("\x80")}, {20, Bytes{'A', 0x00, 'B'}}, {30, Text("\x80")}});
  Lines embedded = header;
  embedded("<42E9> 10 END")("<42EF> 20 A")(
      "\xAB"
      "00\xBBline truncated early invisible part in hex")
      .Dump(false, Bytes{0x00, 'B', 0x00})(
          "\xAB"
          "00 NUL\xBB"
          "B")("<42F7> 30 END")("suspicious");

  // Two lines cut early, each dump within its own line: both shown as ever.
  Bytes twoCut =
      Level2Program(0x42E9, {{10, Text("\x80")}, {20, Bytes{'A', 0x00, 'B'}}, {30, Bytes{'C', 0x00, 'D'}}});
  Lines twoDumps = header;
  twoDumps("<42E9> 10 END")("<42EF> 20 A")(
      "\xAB"
      "00\xBBline truncated early invisible part in hex")
      .Dump(false, Bytes{0x00, 'B', 0x00})(
          "\xAB"
          "00 NUL\xBB"
          "B")("<42F7> 30 C")(
          "\xAB"
          "00\xBBline truncated early invisible part in hex")
      .Dump(false, Bytes{0x00, 'D', 0x00})(
          "\xAB"
          "00 NUL\xBB"
          "D")("suspicious");

  // One line cut twice: the second cut's bytes were all in the first dump.
  Bytes cutTwice = Level2Program(0x42E9, {{10, Text("\x80")}, {20, Bytes{'A', 0x00, 'B', 0x00, 'C'}}});
  Lines onceShown = header;
  // The first dump runs to the end of the line and so already takes in the second 00h and C. The
  // second cut still gets its message, but no dump follows it.
  onceShown("<42E9> 10 END")("<42EF> 20 A")(
      "\xAB"
      "00\xBBline truncated early invisible part in hex")
      .Dump(false, Bytes{0x00, 'B', 0x00, 'C', 0x00})(
          "\xAB"
          "00 NUL\xBB"
          "B")(
          "\xAB"
          "00\xBBline truncated early invisible part in hex")(
          "\xAB"
          "00 NUL\xBB"
          "C")("suspicious");

  Bytes cut = Level2Program(0x42E9, {{10, Text("\x80")}, {20, Text("\xB2\"HELLO\"")}});
  cut.resize(6 + 4 + 2);  // line 20 stops after PRINT and the quote

  Bytes runOn = Level2Program(0x42E9, {{10, Bytes(400, 'A')}});
  // The start address is worked out from this pointer less the length of the first line, so damage
  // here shifts every address shown. A sound six-byte first line gives 42EFh - 6 = 42E9h.
  runOn[0] = 0x01;
  runOn[1] = 0x00;
  runOn.resize(4 + 400);  // no terminator, no end marker: nothing to recover

  const std::string hex = "\x01\xFC";
  // Long output is split at 351 characters: in the run-on case "<FE6C> 10 " takes 10 and 341 As
  // fill the line, leaving 59 for the next. Inside a string the analysis names control bytes,
  // while the listing drops 01h and turns a line feed into a line break.
  return {
      {"Model I program, analysis", true, L2, model1,
       withHeader(
           {"<42E9> 10 PRINT \"HI\"", "<42F4> 20 IF A=1 THEN 10 ELSE 30", "<4309> 30 A=1 ' NOTE", "all ok"}),
       1, 32},
      {"Model I program, listing",
       false,
       L2,
       model1,
       {"10 PRINT \"HI\"", "20 IF A=1 THEN 10 ELSE 30", "30 A=1 ' NOTE"},
       1,
       25},
      {"high-speed image has no leader",
       true,
       HI,
       Level2BasicTape('A', ModelOneProgram(), 0),
       {"Header highspeed", "BASIC (D3h D3h D3h)", "Name 'A'", "PST (Program Statement Table) start at 42E9h",
        "42E9h is the default address of Model I Level II ROM BASIC", "Statements:", "<42E9> 10 PRINT \"HI\"",
        "<42F4> 20 IF A=1 THEN 10 ELSE 30", "<4309> 30 A=1 ' NOTE", "all ok"},
       1,
       32},
      {"line numbers 10 20 15, analysis", true, L2, Level2BasicTape('A', Ends()),
       withHeader(
           {"<42E9> 10 END", "<42EF> 20 END", "<42F5> 15 END", "Bad linenumber, not in rising order", "bad"}),
       0, 13},
      {"line numbers 10 20 15, listing",
       false,
       L2,
       Level2BasicTape('A', Ends()),
       {"10 END", "20 END", "15 END"},
       0,
       6},
      {"embedded 00h shows the hidden rest", true, L2, Level2BasicTape('A', embeddedZero), embedded.get(), 1,
       13},
      {"two lines cut early", true, L2, Level2BasicTape('A', twoCut), twoDumps.get(), 1, 13},
      {"a line cut twice shows its hidden bytes once", true, L2, Level2BasicTape('A', cutTwice),
       onceShown.get(), 1, 13},
      {"embedded 00h, listing",
       false,
       L2,
       Level2BasicTape('A', embeddedZero),
       {"10 END", "20 AB", "30 END"},
       1,
       6},
      {"corrupted next pointer with a real end", true, L2, Level2BasicTape('A', CorruptedNextPointer()),
       withHeader({"<42E9> 10 END", "<42EF> 20 PRINTX", "bad next pointer 1234h in this line",
                   "possible real next pointer 42F6h", "<42F6> 30 END", "bad"}),
       0, 16},
      {"program cut inside a line", true, L2, Level2BasicTape('A', cut),
       withHeader({"<42E9> 10 END", "<42EF> 20 PRINT\"", "bad"}), 0, 16},
      {"bad next pointer and no real end runs on in cut lines",
       true,
       L2,
       Level2BasicTape('A', runOn),
       // The start is derived from the stored pointer: 0001h - 405 wraps to FE6Ch.
       {"Header level 2 256 times 00h then A5h", "BASIC (D3h D3h D3h)", "Name 'A'",
        "PST (Program Statement Table) start at FE6Ch", "Statements:", "<FE6C> 10 " + Repeated('A', 341),
        Repeated('A', 59), "bad next pointer 0001h in this line", "bad"},
       0,
       351},
      {"string with a control byte and FCh", true, L2,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\xB2\"A" + hex + "\"")}})),
       withHeader({"<42E9> 10 PRINT\"A\xAB"
                   "01 SOH\xBB\xAB"
                   "FCh\xBB\"",
                   "string with non ascii characters found", "possible machine code.", "all ok"}),
       1, 31},
      {"string with a control byte, listing drops it",
       false,
       L2,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\xB2\"A" + hex + "\"")}})),
       {"10 PRINT\"A\xAB"
        "FCh\xBB\""},
       1,
       16},
      {"line feed in a string breaks the listing",
       false,
       L2,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\xB2\"A\nB\"")}})),
       {"10 PRINT\"A", "B\""},
       1,
       10},
      {"line feed in a string, analysis", true, L2,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\xB2\"A\nB\"")}})),
       withHeader({"<42E9> 10 PRINT\"A\xAB"
                   "LF\xBB"
                   "B\"",
                   "all ok"}),
       1, 23},
      {"remark with a token after it", true, L2,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\x93"
                                                             "A\x81")}})),
       withHeader({"<42E9> 10 REMAFOR", "REM followed by non ascii characters found",
                   "possible machine code.", "all ok"}),
       1, 17},
      {"bad name and a start below 42E9h",
       true,
       L2,
       Level2BasicTape('\x01', Level2Program(0x4000, {{10, Text("\x80")}})),
       {"Header level 2 256 times 00h then A5h", "BASIC (D3h D3h D3h)", "Name bad 01",
        "PST (Program Statement Table) start at 4000h", "Statements:", "<4000> 10 END", "bad"},
       0,
       13},
      {"bad name and low start do not matter to the listing",
       false,
       L2,
       Level2BasicTape('\x01', Level2Program(0x4000, {{10, Text("\x80")}})),
       {"10 END"},
       1,
       6},
      {"Model III start",
       true,
       HI,
       Level2BasicTape('B', Level2Program(0x43E9, {{5, Text("\x80")}}), 0),
       {"Header highspeed", "BASIC (D3h D3h D3h)", "Name 'B'", "PST (Program Statement Table) start at 43E9h",
        "43E9h is the default address of Model III ROM BASIC", "Statements:", "<43E9> 5 END", "all ok"},
       1,
       12},
      {"recording stops before the name byte",
       true,
       L2,
       Bytes{0x00, 0x00, 0xA5, 0xD3, 0xD3, 0xD3},
       {"Header level 2 2 times 00h then A5h", "BASIC (D3h D3h D3h)", "bad"},
       0,
       0},
      {"recording stops before the name byte, listing", false, L2, Bytes{0x00, 0xA5, 0xD3, 0xD3}, {}, 0, 0},
      {"nothing at all", true, HI, Bytes{}, {"bad"}, 0, 0},
      {"recording stops inside the first next pointer",
       true,
       L2,
       Bytes{0x00, 0xA5, 0xD3, 0xD3, 0xD3, 'A', 0xE9},
       {"Header level 2 1 times 00h then A5h", "BASIC (D3h D3h D3h)", "Name 'A'", "all ok"},
       1,
       0},
  };
}

TEST(ListLevel2Basic, WritesTheListingOrAnalysisAndRevisesOk) {
  for (const Level2Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const bool analysis = c.analysisMode;
    const Output out = RunProducer(
        [analysis](TapeFile& f, ListContext& x) { ListLevel2Basic(analysis, f, x); }, c.speed, Basic, c.tape);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.ok, c.ok);
    // The fixed 4 is there even when no program line was written, so a width of 0 expects an
    // extent of 4.
    EXPECT_EQ(out.extent, kCharWidth * c.widest + 4);
  }
}

// Line 10, then `count` six-byte lines that all point at E000h: line 20 runs
// on over every later line, and each of their 00h bytes cuts it early.
Bytes RunOnOverCuts(std::size_t count) {
  Bytes program = Level2Program(0x42E9, {{10, Text("\x80")}});
  program.resize(program.size() - 2);  // the end marker
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t number = 20 + i;
    program.insert(program.end(), {0x00, 0xE0, static_cast<std::uint8_t>(number),
                                   static_cast<std::uint8_t>(number >> 8), 0x80, 0x00});
  }
  return Level2BasicTape('A', program);
}

// The bytes of the hex-dump lines that follow each cut message, in order.
Bytes DumpedBytes(const std::vector<std::string>& lines) {
  const std::string cut =
      "\xAB"
      "00\xBBline truncated early invisible part in hex";
  Bytes shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != cut) continue;
    // A dump row has sixteen cells of two hex digits and a blank, then a quote at column 48. The
    // length is tested first so that the index checks stay in range. A row of another form ends
    // this dump, and the outer loop looks for the next cut message.
    for (std::size_t j = i + 1;
         j < lines.size() && lines[j].size() > 48 && lines[j][48] == '\'' && lines[j][2] == ' '; ++j) {
      for (std::size_t at = 0; at + 1 < 48 && lines[j][at] != ' '; at += 3) {
        shown.push_back(static_cast<std::uint8_t>(std::stoi(lines[j].substr(at, 2), nullptr, 16)));
      }
    }
  }
  return shown;
}

TEST(ListLevel2Basic, ARunOnLineShowsEachHiddenByteOnce) {
  // 12 KB, all below the line's end address DFFFh; and 53 KB, whose addresses
  // pass it (no byte is hidden there) and wrap round to below it again.
  for (const std::size_t count : {2000, 8800}) {
    SCOPED_TRACE(count);
    const Bytes tape = RunOnOverCuts(count);
    const Output out =
        RunProducer([](TapeFile& f, ListContext& x) { ListLevel2Basic(true, f, x); }, L2, Basic, tape);
    // Bounds the output: if the whole rest were dumped again at each cut, the number of rows would
    // grow with the square of count.
    EXPECT_LT(out.lines.size(), tape.size());
    EXPECT_EQ(out.lines.back(), "bad");

    constexpr std::size_t kProgram = 256 + 1 + 3 + 1;  // where 42E9h is
    // Turns an address into a tape offset, held at the tape's end so that an address beyond a
    // short tape can't give an iterator out of range.
    const auto at = [&](std::size_t address) { return std::min(tape.size(), kProgram + address - 0x42E9); };
    Bytes hidden(tape.begin() + at(0x42F4), tape.begin() + at(0xE000));  // from line 20's own 00h
    // A dump can begin only at a cut, hence the search for a 00h. Here 10000h - 42EFh = 48401 = 6
    // * 8066 + 5, so a line's closing 00h sits right at the wrap. For the short tape both ends are
    // equal and nothing is added.
    const auto wrapped = std::find(tape.begin() + at(0x10000), tape.end(), 0x00);
    hidden.insert(hidden.end(), wrapped, tape.end());
    EXPECT_EQ(DumpedBytes(out.lines), hidden);
  }
}

TEST(ListLevel2Basic, KeywordNamesCoverControlCharactersAndTokens) {
  // Control character names take entries 0 to 1Fh, and tokens follow from 80h at index 80h - 60h =
  // 20h. Tokens without a keyword, such as FCh, hold their hex value in angle quotes.
  const std::vector<std::pair<int, std::string>> cases = {{0x00, "NUL"},
                                                          {0x0D, "CR"},
                                                          {0x1F, "US"},
                                                          {0x80 - 0x60, "END"},
                                                          {0xD1 - 0x60, "["},
                                                          {0xFB - 0x60, "'"},
                                                          {0xFC - 0x60,
                                                           "\xAB"
                                                           "FCh\xBB"},
                                                          {0xFF - 0x60,
                                                           "\xAB"
                                                           "FFh\xBB"}};
  for (const auto& [index, name] : cases) EXPECT_EQ(KeywordNames[index], name) << index;
}

}  // namespace
}  // namespace bitloom::test
