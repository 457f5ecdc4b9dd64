/*
 * Checks AnalyseSystemTape, which walks a SYSTEM tape from the 55h byte and name through the load
 * blocks to the transfer address and writes its findings, hex dumps and a closing verdict. Cases()
 * builds well-formed tapes, then edits, cuts or extends them at computed offsets and states the
 * expected lines, ok flag and extent. One test runs this table at Level II speed; the other fills
 * a high-speed file by hand to see which of its two byte buffers is read.
 */
#include "analysis/system_tape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/analysis_test_util.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

const Bytes kBlock256 = Counting(256);  // checksum with 5200h: D2h
// Sixteen times 11h is 110h, so the data add 10h to the checksum. With the address bytes that
// makes 62h at 5200h, 63h at 5300h and 64h at 5400h.
const Bytes kBlock16 = Bytes(16, 0x11);

// Takes the tape by value, so one shared by several cases, such as plain, stays unchanged.
Bytes Plus(Bytes a, std::initializer_list<std::uint8_t> more) {
  a.insert(a.end(), more);
  return a;
}

struct SystemCase {
  const char* name;
  Bytes tape;
  std::vector<std::string> lines;
  std::uint8_t ok;
  // Depends on the dumps: one value for rows with addresses, one for rows without, and kUnset
  // where nothing is dumped. In the cases with both sorts, the dump without addresses comes last
  // and decides.
  std::uint32_t extent;
  std::uint8_t partialLastByte = 0;
};

std::vector<SystemCase> Cases() {
  const std::string leader = "Header level 2 256 times 00h then A5h";
  const std::string game01 = "SYSTEM tape 55h name 'GAME01'";
  std::vector<SystemCase> cases;

  cases.push_back({"GAME01, two contiguous blocks",
                   SystemTape("GAME01", {{0x5200, kBlock256}, {0x5300, kBlock16}}, 0x5200),
                   Lines{leader, game01, "load block for 5200h-5300h      csum D2h OK"}
                       .Dump(true, kBlock256, 0x5200)("load block for 5300h-5310h      csum 63h OK")
                       .Dump(true, kBlock16, 0x5300)("transfer address 78h 5200h")("end")("all ok")
                       .get(),
                   1, kExtentWithAddresses});

  // The last argument 0 leaves out the leader and its A5h, so the tape starts at 55h and no header
  // line is expected. The first block ends at 5210h and the next starts at 5400h; the gap is
  // noted, but the verdict stays "all ok".
  cases.push_back({"a block away from the previous end shows a gap",
                   SystemTape("GAME01", {{0x5200, kBlock16}, {0x5400, kBlock16}}, 0x5200, 0),
                   Lines{game01, "load block for 5200h-5210h      csum 62h OK"}
                       .Dump(true, kBlock16, 0x5200)("load block for 5400h-5410h gap  csum 64h OK")
                       .Dump(true, kBlock16, 0x5400)("transfer address 78h 5200h")("end")("all ok")
                       .get(),
                   1, kExtentWithAddresses});

  Bytes wrong = SystemTape("GAME01", {{0x5200, kBlock16}}, 0x5200, 0);
  // Index 27 follows 55h, 6 name bytes, 4 bytes of marker, count and address, and 16 data bytes.
  // The stored 00h then differs from the computed 62h.
  wrong[1 + 6 + 4 + 16] = 0x00;  // the checksum byte
  cases.push_back({"wrong checksum", wrong,
                   Lines{game01, "load block for 5200h-5210h      csum 62h!=00h bad!"}
                       .Dump(true, kBlock16, 0x5200)("transfer address 78h 5200h")("end")("bad")
                       .get(),
                   0, kExtentWithAddresses});

  cases.push_back({"short name",
                   SystemTape("GAME", {}, 0x5200, 0),
                   {"SYSTEM tape 55h name 'GAME'", "the name is shorter than 6 characters OK but odd",
                    "transfer address 78h 5200h", "end", "suspicious"},
                   1,
                   kUnset});
  cases.push_back({"long name",
                   SystemTape("GAMEGAME", {}, 0x5200, 0),
                   {"SYSTEM tape 55h name 'GAMEGAME'", "the name is longer than 6 characters",
                    "only 6 characters are significant", "transfer address 78h 5200h", "end", "suspicious"},
                   1,
                   kUnset});
  // The two bytes are left out of the quotes but still count towards the length: 3 + 2 = 5, which
  // is under 6.
  cases.push_back({"unprintable byte in the name is dumped and counted",
                   SystemTape("GAM\x01\x02", {}, 0x5200, 0),
                   Lines{"SYSTEM tape 55h name 'GAM'"}
                       .Dump(false, Bytes{0x01, 0x02})("the name is shorter than 6 characters OK but odd")(
                           "transfer address 78h 5200h")("end")("suspicious")
                       .get(),
                   1, kExtentWithout});

  // The text up to and including the opening quote has 22 characters, so 329 Ns fill a line of 351
  // and the other 71 go on the next with the closing quote.
  Bytes longName = SystemTape(std::string(400, 'N'), {}, 0x5200, 0);
  cases.push_back({"a name that would outgrow a line is continued",
                   longName,
                   {"SYSTEM tape 55h name '" + Repeated('N', 329), Repeated('N', 71) + "'",
                    "the name is longer than 6 characters", "only 6 characters are significant",
                    "transfer address 78h 5200h", "end", "suspicious"},
                   1,
                   kUnset});

  const Bytes plain = SystemTape("GAME01", {}, 0x5200, 0);
  cases.push_back({"one stray byte after the transfer address is accepted",
                   Plus(plain, {0xEE}),
                   {game01, "transfer address 78h 5200h", "end", "all ok"},
                   1,
                   kUnset});
  cases.push_back(
      {"two bytes after the transfer address", Plus(plain, {0xEE, 0x41}),
       Lines{game01, "transfer address 78h 5200h", "end", "extra 2 (0002h) bytes of data after the end",
             "possibly another program or accompanying data"}
           .Dump(false, Bytes{0xEE, 0x41})("suspicious")
           .get(),
       1, kExtentWithout});
  Bytes thousand = plain;
  const Bytes extra = Counting(1000);
  thousand.insert(thousand.end(), extra.begin(), extra.end());
  // The dump stops after 320 bytes, 20 rows of 16, and "..." stands for the other 680. The message
  // still gives the full count.
  cases.push_back(
      {"1000 bytes after the transfer address show 320", thousand,
       Lines{game01, "transfer address 78h 5200h", "end", "extra 1000 (03e8h) bytes of data after the end",
             "possibly another program or accompanying data"}
           .Dump(false, std::span(extra).first(320))("...")("suspicious")
           .get(),
       1, kExtentWithout});
  cases.push_back({"incomplete last byte right after the transfer address",
                   plain,
                   {game01, "transfer address 78h 5200h", "end",
                    "last byte incomplete possibly bad transferaddress", "suspicious"},
                   1,
                   kUnset,
                   1});

  Bytes cutBlock = SystemTape("GAME01", {{0x5200, kBlock16}, {0x5210, kBlock16}}, 0x5200, 0);
  // Keeps the first block whole (4 + 16 + 1 = 21 bytes), then the second block's 4 leading bytes
  // and 10 of its 16 data bytes. The report still names the planned end 5220h, while the dump
  // shows just the 10 bytes present.
  cutBlock.resize(1 + 6 + 21 + 4 + 10);
  cases.push_back({"recording cut inside the last block", cutBlock,
                   Lines{game01, "load block for 5200h-5210h      csum 62h OK"}
                       .Dump(true, kBlock16, 0x5200)("load block 3Ch for 5210h-5220h      csum missing bad!")
                       .Dump(true, std::span(kBlock16).first(10), 0x5210)("unexpected end of file")("bad")
                       .get(),
                   0, kExtentWithAddresses});
  Bytes wrapBlock = SystemTape("GAME01", {{0xFFF0, kBlock256}}, 0, 0);
  // Leaves 3 of the 256 data bytes. The end is FFF0h + 100h = 100F0h, which would show as 00F0h if
  // it were held in 16 bits.
  wrapBlock.resize(1 + 6 + 4 + 3);
  cases.push_back({"a cut block past FFFFh keeps its five-digit end", wrapBlock,
                   Lines{game01, "load block 3Ch for FFF0h-100F0h      csum missing bad!"}
                       .Dump(true, Bytes{0, 1, 2}, 0xFFF0)("unexpected end of file")("bad")
                       .get(),
                   0, kExtentWithAddresses});

  cases.push_back({"buffer ends right after 55h",
                   Bytes{0x00, 0xA5, 0x55},
                   {"Header level 2 1 times 00h then A5h", "SYSTEM tape 55h name ''",
                    "the name is shorter than 6 characters OK but odd", "suspicious"},
                   1,
                   kUnset});
  // Cut right after a block marker or inside its count or address: the tape
  // is incomplete, so it must not pass as sound.
  for (std::size_t keep : {1, 2, 3}) {
    Bytes cut = SystemTape("GAME01", {{0x5200, kBlock16}}, 0x5200, 0);
    cut.resize(1 + 6 + keep);
    cases.push_back({"end after the marker or inside count or address",
                     cut,
                     {game01, "unexpected end of file", "bad"},
                     0,
                     kUnset});
  }
  cases.push_back({"transfer record without its address",
                   Plus(Bytes{0x55}, {'G', 'A', 'M', 'E', '0', '1', 0x78, 0x00}),
                   {game01, "transfer address 78h truncated bad!", "unexpected end of file", "bad"},
                   0,
                   kUnset});
  Bytes stray = SystemTape("GAME01", {{0x5200, kBlock16}}, 0x5200, 0);
  // Offset 28 lies between the block and the transfer record. None of the three bytes is a 3Ch or
  // 78h marker, so they are dumped and the walk resumes at 78h.
  stray.insert(stray.begin() + 1 + 6 + 21, {0x01, 0x02, 0x03});
  cases.push_back(
      {"stray bytes between blocks", stray,
       Lines{game01, "load block for 5200h-5210h      csum 62h OK"}
           .Dump(true, kBlock16, 0x5200)("extra data, possibly garbage - is ignored")
           .Dump(false, Bytes{0x01, 0x02, 0x03})("transfer address 78h 5200h")("end")("suspicious")
           .get(),
       1, kExtentWithout});
  Bytes garbage = SystemTape("GAME01", {{0x5200, kBlock16}}, 0x5200, 0);
  // Cuts off the transfer record, so the added bytes are the whole rest and hold no marker to
  // resume at.
  garbage.resize(1 + 6 + 21);
  garbage.insert(garbage.end(), 400, 0x01);
  cases.push_back({"no marker in the rest of the data", garbage,
                   Lines{game01, "load block for 5200h-5210h      csum 62h OK"}
                       .Dump(true, kBlock16, 0x5200)("unrecognized garbage bad!")
                       .Dump(false, Bytes(320, 0x01))("...")("unexpected end of file")("bad")
                       .get(),
                   0, kExtentWithout});
  return cases;
}

TEST(AnalyseSystemTape, WalksTheBlocksAndReportsEveryIrregularity) {
  for (const SystemCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Output out = RunProducer(AnalyseSystemTape, L2, System, c.tape, c.partialLastByte);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.extent, c.extent);
  }
}

TEST(AnalyseSystemTape, HighSpeedFilesAreReadFromTheirFramedBytes) {
  const Bytes tape = SystemTape("GAME01", {{0x5200, kBlock16}}, 0x5200, 0);
  TapeFile file;
  // The 300 bytes are all 55h, which opens a SYSTEM tape and is also the letter U. Read in place
  // of the framed bytes, they would give a name made of Us and no load block, so the expected
  // lines tell the two buffers apart.
  FillTapeFile(file, HI, System, Bytes(300, 0x55), tape);
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  AnalyseSystemTape(file, context);
  const std::vector<std::string> expected =
      Lines{"SYSTEM tape 55h name 'GAME01'", "load block for 5200h-5210h      csum 62h OK"}
          .Dump(true, kBlock16, 0x5200)("transfer address 78h 5200h")("end")("all ok")
          .get();
  EXPECT_EQ(sink.lines, expected);
}

}  // namespace
}  // namespace bitloom::test
