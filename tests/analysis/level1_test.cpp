/*
 * Runs the three level 1 producers, for BASIC programs, machine code and memory dumps, over tapes
 * built in memory, and compares the exact lines, the final ok and in places the extent. Level1Tape
 * supplies a leader of zeros, A5h, the start and stop address with the high byte first, the data
 * and a checksum. The fault cases change bytes of such a tape, cut it short or state a stop
 * address that does not fit the data. RunProducer starts the extent at kUnset, so an extent that
 * was never set can be told from one that a dump left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/line_text.h"
#include "tests/analysis/analysis_test_util.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

// The stop address is one past the last data byte, cut to 16 bits: three lines of 6 bytes from
// 4200h give 4212h.
std::uint16_t EndOf(std::uint32_t start, const Bytes& payload) {
  return static_cast<std::uint16_t>(start + payload.size());
}

// Takes the data without the checksum byte. The checksum is the negated sum of the data alone,
// without the addresses: 0Ah, 00h, 'A', '5', '7' and 0Dh add up to C4h, so 3Ch is due.
std::string ChecksumLine(const Bytes& payload) {
  return Format("checksum %02Xh ok", Level1Checksum(payload));
}

// ---- Level I BASIC ----

struct BasicCase {
  const char* name;
  // True adds the header, the addresses, the checksum, remarks and a verdict; false writes the
  // program lines alone.
  bool analysisMode;
  Bytes tape;
  std::vector<std::string> lines;
  std::uint8_t ok;
  // Set only when bytes are dumped, which among these cases happens just for the stray bytes
  // before A5h.
  std::uint32_t extent = kUnset;
};

// Four lines of 67 bytes: 268 program bytes, end address 430Ch.
Bytes FourKProgram() {
  return Level1Lines(
      {{10, Bytes(64, 'A')}, {20, Bytes(64, 'B')}, {30, Bytes(64, 'C')}, {40, Bytes(64, 'D')}});
}

// An input that appears in both modes must end with the same ok, save for the wrong checksum: the
// analysis clears ok, while the listing does not look at the checksum and leaves it at 1.
std::vector<BasicCase> BasicCases() {
  const Bytes program = FourKProgram();
  const Bytes tape = Level1Tape(0x4200, 0x430C, program);
  const std::vector<std::string> listing = {"10" + Repeated('A', 64), "20" + Repeated('B', 64),
                                            "30" + Repeated('C', 64), "40" + Repeated('D', 64)};
  // The line counts the leader zeros, so it fits the tapes built with the default leader. A tape
  // with a leader of 0 gets no header line at all.
  const std::string header = "Header level 1 256 times 00h then A5h";
  const std::string start = "Start address 4200h level 1 basic";

  // 3600 program bytes end at 5010h: past 4K, yet the length agrees.
  Bytes big;
  std::vector<std::string> bigListing;
  // Each line takes 2 + 97 + 1 = 100 bytes, so the 36 lines make 3600 = E10h bytes.
  for (std::uint16_t n = 1; n <= 36; ++n) {
    const Bytes line = Level1Lines({{n, Bytes(97, 'X')}});
    big.insert(big.end(), line.begin(), line.end());
    bigListing.push_back(std::to_string(n) + Repeated('X', 97));
  }

  // 399 program bytes and the checksum follow, but the end says 4300h.
  const Bytes longer = Level1Lines({{10, Bytes(130, 'A')}, {20, Bytes(130, 'B')}, {30, Bytes(130, 'C')}});
  // All three lines are expected although the stop address covers just 256 of the 399 bytes: the
  // program and its checksum follow the data present, not the stated stop.
  const std::vector<std::string> longerListing = {"10" + Repeated('A', 130), "20" + Repeated('B', 130),
                                                  "30" + Repeated('C', 130)};

  // An equal line number is a fault, not only a falling one. The analysis puts its remark before
  // the second 20; the listing adds no remark but clears ok all the same.
  const Bytes repeated = Level1Lines({{10, Text("END")}, {20, Text("END")}, {20, Text("END")}});
  Bytes unterminated = Level1Lines({{10, Text("PRINT")}});
  unterminated.insert(unterminated.end(), {20, 0, 'E', 'N', 'D'});
  Bytes badSum = Level1Tape(0x4200, 0x4206, Level1Lines({{10, Text("A57")}}), 0);
  badSum.back() = 0x5A;  // the program bytes call for 3Ch
  // The 0Ah and the 'b' are outside the set. The analysis shows each as two hex digits between the
  // characters ABh and BBh, the listing leaves them out, and both modes clear ok.
  const Bytes marked = Level1Lines({{10, Bytes{'A', 0x0A, 'b', 'C'}}});
  const Bytes stray = Level1Lines({{10, Text("END")}});
  Bytes strayTape = Level1Tape(0x4200, EndOf(0x4200, stray), stray, 2);
  // Position 2 is right behind the two leader zeros, so 12h 34h come before the A5h. The analysis
  // then writes a remark and a dump where the header line would be.
  strayTape.insert(strayTape.begin() + 2, {0x12, 0x34});
  // The 100 bytes make a tape line of 103 = 67h bytes, hence the stop address 4267h. In the list
  // each of them grows to four characters.
  const Bytes controls = Level1Lines({{10, Bytes(100, 0x01)}});
  // The number and 349 letters make 351 characters. That reaches the cut, but nothing is left over
  // for a second list line.
  const Bytes fullLine = Level1Lines({{10, Bytes(349, 'A')}});

  // Two short tapes differ in how far they get. When the data end inside the stop address, neither
  // address is shown. When one byte follows both addresses, it is taken as the checksum of an
  // empty program, for which 00h is due, so 07h is an error.
  return {
      {"clean 4K program, analysis", true, tape,
       Lines{header, start, "Stop address 430Ch ok"}.Append(listing)(ChecksumLine(program))("all ok").get(),
       1},
      {"clean 4K program, listing", false, tape, listing, 1},
      {"end past 4K with the length agreeing", true, Level1Tape(0x4200, 0x5010, big),
       Lines{header, start, "Stop address 5010h ok but exceedes 4K RAM"}
           .Append(bigListing)(ChecksumLine(big))("suspicious")
           .get(),
       1},
      {"length mismatch within 4K, analysis", true, Level1Tape(0x4200, 0x4300, longer),
       Lines{header, start, "Stop address 4300h mismatch but within 4K RAM"}
           .Append(longerListing)(ChecksumLine(longer))("bad")
           .get(),
       0},
      {"length mismatch within 4K, listing", false, Level1Tape(0x4200, 0x4300, longer), longerListing, 0},
      {"line numbers 10 20 20",
       true,
       Level1Tape(0x4200, EndOf(0x4200, repeated), repeated),
       {header, start, "Stop address 4212h ok", "10END", "20END", "bad linenumber", "20END",
        ChecksumLine(repeated), "bad"},
       0},
      {"line numbers 10 20 20, listing",
       false,
       Level1Tape(0x4200, EndOf(0x4200, repeated), repeated),
       {"10END", "20END", "20END"},
       0},
      {"line running into the checksum",
       true,
       Level1Tape(0x4200, EndOf(0x4200, unterminated), unterminated),
       {header, start, "Stop address 420Dh ok", "10PRINT", "20END", "truncated", ChecksumLine(unterminated),
        "bad"},
       0},
      {"wrong checksum, analysis",
       true,
       badSum,
       {"Start address 4200h level 1 basic", "Stop address 4206h ok", "10A57",
        "checksum 5Ah error (calculated 3Ch)", "bad"},
       0},
      {"wrong checksum is not checked by the listing", false, badSum, {"10A57"}, 1},
      {"bytes outside the Level I set are marked",
       true,
       Level1Tape(0x4200, EndOf(0x4200, marked), marked),
       {header, start, "Stop address 4207h ok",
        "10A\xAB"
        "0A\xBB\xAB"
        "62\xBB"
        "C",
        ChecksumLine(marked), "bad"},
       0},
      {"bytes outside the Level I set are dropped from the listing",
       false,
       Level1Tape(0x4200, EndOf(0x4200, marked), marked),
       {"10AC"},
       0},
      {"stray bytes before A5h", true, strayTape,
       Lines{"extra data in header before A5h ignored"}
           .Dump(false,
                 Bytes{0x12, 0x34})(start)("Stop address 4206h ok")("10END")(ChecksumLine(stray))("bad")
           .get(),
       0, kExtentWithout},
      {"a line of marked bytes is cut before it outgrows a list line", true,
       Level1Tape(0x4200, EndOf(0x4200, controls), controls, 0),
       [&] {
         // The number and 87 marks make 2 + 87 * 4 = 350 characters, which is not yet cut; the
         // 88th mark makes 354 and ends the list line. The other 12 marks go on the next line,
         // which does not repeat the number.
         std::string first = "10";
         for (int i = 0; i < 88; ++i)
           first +=
               "\xAB"
               "01\xBB";
         std::string rest;
         for (int i = 0; i < 12; ++i)
           rest +=
               "\xAB"
               "01\xBB";
         return std::vector<std::string>{start, "Stop address 4267h ok", first,
                                         rest,  ChecksumLine(controls),  "bad"};
       }(),
       0},
      {"a line that reaches the cut on its last character is not followed by an empty line",
       false,
       Level1Tape(0x4200, EndOf(0x4200, fullLine), fullLine),
       {"10" + Repeated('A', 349)},
       1},
      {"data end inside the address fields",
       true,
       Bytes{0x00, 0xA5, 0x42, 0x00, 0x43},
       {"Header level 1 1 times 00h then A5h", "truncated", "bad"},
       0},
      {"data end inside the address fields, listing", false, Bytes{0x00, 0xA5, 0x42, 0x00, 0x43}, {}, 0},
      {"data end before the first line number",
       true,
       Bytes{0xA5, 0x42, 0x00, 0x42, 0x00, 0x07},
       {start, "Stop address 4200h ok", "truncated", "checksum 07h error (calculated 00h)", "bad"},
       0},
      {"only a leader", true, Bytes(40, 0x00), {"truncated", "bad"}, 0},
  };
}

TEST(ListLevel1Basic, WritesTheProgramWithItsFaultsAndRevisesOk) {
  for (const BasicCase& c : BasicCases()) {
    SCOPED_TRACE(c.name);
    const bool analysis = c.analysisMode;
    // The mode is bound in a lambda because a Producer takes only the file and the context.
    const Output out = RunProducer(
        [analysis](TapeFile& f, ListContext& x) { ListLevel1Basic(analysis, f, x); }, L1, Basic, c.tape);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.extent, c.extent);
  }
}

TEST(ListLevel1Basic, StopAddressVerdictsFollowTheMemoryBounds) {
  struct Row {
    // Written to the tape as it stands, whatever the real length of the data is.
    std::uint16_t stop;
    // Must be at least 3, the room for the line number and the end byte. The rest becomes blanks,
    // and as the subtraction is unsigned a smaller value would wrap to a huge count.
    std::size_t programBytes;
    const char* text;
    std::uint8_t ok;
  };
  // The first two rows agree with their data: 4200h + DFFh = 4FFFh and 4200h + 3E00h = 8000h. The
  // second passes the end of 16K, which is remarked on but leaves ok at 1. The rows with 5 bytes
  // would need 4205h: a stop at or below the start is plainly bad, and for a higher one the text
  // depends on how far it reaches.
  const std::vector<Row> rows = {
      {0x4FFF, 0xDFF, "Stop address 4FFFh ok", 1},
      {0x8000, 0x3E00, "Stop address 8000h ok but exceedes 16K RAM", 1},
      {0x4200, 5, "Stop address 4200h bad", 0},
      {0x4100, 5, "Stop address 4100h bad", 0},
      {0x4201, 5, "Stop address 4201h mismatch but within 4K RAM", 0},
      {0x5000, 5, "Stop address 5000h mismatch but within 16K RAM", 0},
      {0x9000, 5, "Stop address 9000h mismatch and very unlikely", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // One line of blanks, as long as the row asks.
    Bytes program = Level1Lines({{10, Bytes(row.programBytes - 3, ' ')}});
    const Output out = RunProducer([](TapeFile& f, ListContext& x) { ListLevel1Basic(true, f, x); }, L1,
                                   Basic, Level1Tape(0x4200, row.stop, program, 0));
    ASSERT_GE(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[1], row.text);
    EXPECT_EQ(out.ok, row.ok);
  }
}

// ---- Level I machine code ----

Bytes CodeBlock(std::uint16_t transfer, std::size_t programBytes) {
  // The transfer address is stored low byte first, unlike the start and stop addresses on the
  // tape. It belongs to the data, so it adds 2 to the length and counts in the checksum.
  Bytes block{static_cast<std::uint8_t>(transfer), static_cast<std::uint8_t>(transfer >> 8)};
  for (std::size_t i = 0; i < programBytes; ++i) block.push_back(static_cast<std::uint8_t>(i * 3));
  return block;
}

TEST(AnalyseLevel1Code, CleanTapeShowsTheProgramAtItsLoadAddress) {
  const Bytes block = CodeBlock(0x4200, 128);
  // 41FEh plus 2 bytes of transfer address and 128 of program gives 4280h.
  const Output out = RunProducer(AnalyseLevel1Code, L1, System, Level1Tape(0x41FE, 0x4280, block, 16));
  // The transfer address has a line of its own and is left out of the dump, which therefore starts
  // at byte 2 of the block and address 4200h. The blank after the address stays even when no
  // memory area is named.
  const std::vector<std::string> expected =
      Lines{"Header level 1 16 times 00h then A5h", "Start address 41FEh level 1 machine code",
            "Stop address 4280h ok", "transfer address 4200h "}
          .Dump(true, std::span(block).subspan(2), 0x4200)(ChecksumLine(block))("all ok")
          .get();
  EXPECT_EQ(out.lines, expected);
  EXPECT_EQ(out.ok, 1);
  EXPECT_EQ(out.extent, kExtentWithAddresses);
}

// The length and the checksum are right in each row, so the verdict comes from the transfer
// address alone. 41FEh and 7FFFh draw no remark, while their neighbours 41FDh and 8000h do.
TEST(AnalyseLevel1Code, TransferAddressIsPlacedInTheMemoryMap) {
  struct Row {
    std::uint16_t transfer;
    const char* area;
    const char* verdict;
  };
  const std::vector<Row> rows = {
      {0x0A00, "in the level 1 ROM", "suspicious"},
      {0x1000, "in the gap between the ROM and the i/o area", "bad"},
      {0x3000, "in the i/o area", "bad"},
      {0x3C10, "in the screen RAM", "bad"},
      {0x41FD, "in the basic houskeeping area", "bad"},
      {0x41FE, "", "all ok"},
      {0x7FFF, "", "all ok"},
      {0x8000, "beyond the 16K RAM", "bad"},
      {0xFFFF, "beyond the 16K RAM", "bad"},
  };
  for (const Row& row : rows) {
    const Bytes block = CodeBlock(row.transfer, 4);
    const Output out = RunProducer(AnalyseLevel1Code, L1, System, Level1Tape(0x41FE, 0x4204, block, 0));
    const std::vector<std::string> expected =
        Lines{"Start address 41FEh level 1 machine code", "Stop address 4204h ok",
              Format("transfer address %04Xh %s", row.transfer, row.area)}
            .Dump(true, std::span(block).subspan(2), 0x4200)(ChecksumLine(block))(row.verdict)
            .get();
    EXPECT_EQ(out.lines, expected);
    // Suspicious is not a fault: an address in the ROM keeps ok at 1, and just the verdict bad
    // goes with 0.
    EXPECT_EQ(out.ok, std::string(row.verdict) == "bad" ? 0 : 1);
  }
}

TEST(AnalyseLevel1Code, LengthChecksumAndTruncationFaults) {
  struct Case {
    const char* name;
    Bytes tape;
    // A nonzero value marks the last byte as incomplete. That lowers an otherwise good result to
    // suspicious but leaves ok at 1.
    std::uint8_t partialLastByte;
    std::vector<std::string> lines;
    std::uint8_t ok;
  };
  const Bytes small = CodeBlock(0x4200, 2);
  Bytes wrongSum = Level1Tape(0x41FE, 0x4202, small, 0);
  // The data 00h, 42h, 00h and 03h add up to 45h, so BBh is due and 12h is wrong. Unlike the BASIC
  // analysis, this one does not print the calculated value.
  wrongSum.back() = 0x12;
  // 1E00h program bytes and the 2 of the transfer address run from 41FEh up to 6000h, so the
  // length agrees although the end lies past 4K.
  const Bytes big = CodeBlock(0x4200, 0x6000 - 0x4200);
  const std::vector<std::string> head = {"Start address 41FEh level 1 machine code"};
  // With a single data byte there is no full transfer address, so the analysis ends with truncated
  // and bad and writes neither a dump nor a checksum line. The stop address has been judged by
  // then and keeps its line.
  const std::vector<Case> cases = {
      {"end past 4K with the length agreeing", Level1Tape(0x41FE, 0x6000, big, 0), 0,
       Lines{}
           .Append(head)("Stop address 6000h ok but exceedes 4K RAM")("transfer address 4200h ")
           .Dump(true, std::span(big).subspan(2), 0x4200)(ChecksumLine(big))("suspicious")
           .get(),
       1},
      {"wrong checksum", wrongSum, 0,
       Lines{}
           .Append(head)("Stop address 4202h ok")("transfer address 4200h ")
           .Dump(true, std::span(small).subspan(2), 0x4200)("checksum 12h error")("bad")
           .get(),
       0},
      {"incomplete last byte", Level1Tape(0x41FE, 0x4202, small, 0), 1,
       Lines{}
           .Append(head)("Stop address 4202h ok")("transfer address 4200h ")
           .Dump(true, std::span(small).subspan(2),
                 0x4200)(ChecksumLine(small))("last byte incomplete, possibly bad checksum")("suspicious")
           .get(),
       1},
      {"length mismatch", Level1Tape(0x41FE, 0x4300, small, 0), 0,
       Lines{}
           .Append(head)("Stop address 4300h mismatch but within 4K RAM")("transfer address 4200h ")
           .Dump(true, std::span(small).subspan(2), 0x4200)(ChecksumLine(small))("bad")
           .get(),
       0},
      {"data end before the transfer address", Bytes{0xA5, 0x41, 0xFE, 0x42, 0x80, 0x00}, 0,
       Lines{}.Append(head)("Stop address 4280h mismatch but within 4K RAM")("truncated")("bad").get(), 0},
      {"data end inside the address fields",
       Bytes{0x00, 0x00, 0xA5, 0x41},
       0,
       {"Header level 1 2 times 00h then A5h", "truncated", "bad"},
       0},
      {"stray bytes and no sync byte", Bytes{0x00, 0x07, 0x08}, 0,
       Lines{"extra data in header before A5h ignored"}
           .Dump(false, Bytes{0x07, 0x08})("truncated")("bad")
           .get(),
       0},
  };
  // Both the text and ok are compared, because suspicious and all ok share the value 1 and only
  // the lines tell them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output out = RunProducer(AnalyseLevel1Code, L1, System, c.tape, c.partialLastByte);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.ok, c.ok);
  }
}

// ---- Level I memory dump ----

Bytes Memory(std::size_t size) {
  // Rises by 7 over every 8 bytes and is cut to a byte: i = 100 gives 700 >> 3 = 87, or 57h.
  Bytes m(size);
  for (std::size_t i = 0; i < size; ++i) m[i] = static_cast<std::uint8_t>((i * 7) >> 3);
  return m;
}

// The number of bytes after the stop address decides: 65536 and one checksum byte make a complete
// dump, and in these cases only then is a checksum compared. Fewer or more count as incomplete,
// with the verdict bad, but the ROM is still shown if the data reach far enough.
TEST(AnalyseLevel1Dump, CompleteAndIncompleteDumps) {
  // Expected in each case, even where the tape ends before any address, so these lines do not show
  // that 4200h was read from the tape.
  const std::vector<std::string> fixed = {"Start address 4200h level 1 basic",
                                          "Stop address 4200h level 1 this is the CSAVE dump trick",
                                          "created by doing CSAVE with no basic program"};
  const std::string header = "Header level 1 256 times 00h then A5h";
  const Bytes full = Memory(0x10000);
  // The dump starts at 4200h, so address 0000h lies at offset 10000h - 4200h = BE00h. The 4K from
  // there end at CE00h, or 52736 bytes, which is why 60000 bytes hold the ROM and 40000 do not.
  // The span points into m, which must live until Dump has turned it into text.
  const auto rom = [](const Bytes& m) { return std::span(m).subspan(0xBE00, 0x1000); };
  const std::uint8_t sum = Level1Checksum(full);
  Bytes wrong = Level1Tape(0x4200, 0x4200, full);
  // One more than the right value, cut to a byte, differs from it for any sum, FFh included.
  wrong.back() = static_cast<std::uint8_t>(sum + 1);
  const Bytes cut60000(Level1Tape(0x4200, 0x4200, Memory(60000 - 1)));  // the checksum helper adds one byte
  const Bytes cut40000(Level1Tape(0x4200, 0x4200, Memory(40000 - 1)));
  // 10001h bytes and the added checksum are one byte more than a complete dump has, so the last
  // byte must not be taken for a checksum.
  const Bytes longer(Level1Tape(0x4200, 0x4200, Memory(0x10001)));
  // Skips the 256 zeros, A5h and the four address bytes. The byte that Level1Tape added as a
  // checksum stays in, as an incomplete dump gives no way to tell it from memory.
  const Bytes memory60000(cut60000.begin() + 256 + 5, cut60000.end());
  const Bytes memoryLonger(longer.begin() + 256 + 5, longer.end());
  // Thirty zeros and then two bytes that are neither zero nor A5h. They are dumped as extra data,
  // and no memory is left to show.
  Bytes noSync(30, 0x00);
  noSync.insert(noSync.end(), {0x01, 0x02});

  struct Case {
    const char* name;
    Bytes tape;
    std::vector<std::string> lines;
    std::uint8_t ok;
    // Tells which dump ran last: with addresses when the ROM was shown, without them when only
    // stray bytes were, and kUnset when there was no dump.
    std::uint32_t extent;
  };
  const std::vector<Case> cases = {
      {"complete with a correct checksum", Level1Tape(0x4200, 0x4200, full),
       Lines{header}
           .Append(fixed)("a half hour (34 minutes) dump of all the memory")(
               "including the ROM. 64K 65536 bytes")("the 4K ROM:")
           .Dump(true, rom(full), 0)(Format("checksum %02Xh ok", sum))("all ok")
           .get(),
       1, kExtentWithAddresses},
      {"complete with a wrong checksum", wrong,
       Lines{header}
           .Append(fixed)("a half hour (34 minutes) dump of all the memory")(
               "including the ROM. 64K 65536 bytes")("the 4K ROM:")
           .Dump(true, rom(full),
                 0)(Format("checksum %02Xh error (calculated %02Xh)", wrong.back(), sum))("bad")
           .get(),
       0, kExtentWithAddresses},
      {"cut after 60000 bytes still holds the ROM", cut60000,
       Lines{header}
           .Append(fixed)("though incomplete here")("is including the ROM.")("the 4K ROM:")
           .Dump(true, rom(memory60000), 0)("no checksum")("bad")
           .get(),
       0, kExtentWithAddresses},
      {"cut after 40000 bytes", cut40000,
       Lines{header}.Append(fixed)("though incomplete here")("no checksum")("bad").get(), 0, kUnset},
      {"one byte longer than complete", longer,
       Lines{header}
           .Append(fixed)("though incomplete here")("is including the ROM.")("the 4K ROM:")
           .Dump(true, rom(memoryLonger), 0)("no checksum")("bad")
           .get(),
       0, kExtentWithAddresses},
      {"no sync byte after the leader", noSync,
       Lines{"extra data in header before A5h ignored"}
           .Dump(false, Bytes{0x01, 0x02})
           .Append(fixed)("though incomplete here")("no checksum")("bad")
           .get(),
       0, kExtentWithout},
      {"nothing but leader", Bytes(10, 0x00),
       Lines{}.Append(fixed)("though incomplete here")("no checksum")("bad").get(), 0, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output out = RunProducer(AnalyseLevel1Dump, L1, Level1Dump, c.tape);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.extent, c.extent);
  }
}

}  // namespace
}  // namespace bitloom::test
