/*
 * Checks how a tape file is shown: which tabs it gets, which one opens first, what the status
 * texts say and which producer fills the list. The tests build a TapeFile from a kind, a speed and
 * bytes, call the view functions and compare the results with fixed texts or with a direct call of
 * the expected producer. A producer writes lines and an extent through its ListContext and may
 * also change the file's ok. List and verdict are therefore compared together, and status texts
 * read after a fill can differ from those read before it.
 */
#include "analysis/content_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/disassembly_view.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/system_tape.h"
#include "tests/analysis/analysis_test_util.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

// Tab numbers are positions in the caption list, so a default of 1 means Analysis, and a file
// without that tab gets 0, Binary. HI adds Raw at the end, which makes it 3 for BASIC and SYSTEM
// but 1 for Unknown and SingleD3. A Level1Dump gets no Raw tab even at HI.
TEST(ContentView, TabsAndDefaultTabFollowKindAndSpeed) {
  struct Row {
    TapeContent content;
    TapeSpeed speed;
    std::vector<std::string> tabs;
    int current;
  };
  const std::vector<Row> rows = {
      {Basic, L2, {"Binary", "Analysis", "Basic"}, 1},
      {Basic, L1, {"Binary", "Analysis", "Basic"}, 1},
      {Basic, HI, {"Binary", "Analysis", "Basic", "Raw"}, 1},
      {System, L2, {"Binary", "Analysis", "Disassembly"}, 1},
      {System, HI, {"Binary", "Analysis", "Disassembly", "Raw"}, 1},
      {Level1Dump, L1, {"Binary", "Analysis", "Disassembly"}, 1},
      {Level1Dump, HI, {"Binary", "Analysis", "Disassembly"}, 1},
      {SingleD3, L2, {"Binary"}, 0},
      {Unknown, L1, {"Binary"}, 0},
      {Unknown, HI, {"Binary", "Raw"}, 0},
      {SingleD3, HI, {"Binary", "Raw"}, 0},
  };
  for (const Row& row : rows) {
    TapeFile file;
    file.contentType = row.content;
    file.speed = row.speed;
    EXPECT_EQ(ViewTabCaptions(&file), row.tabs)
        << static_cast<int>(row.content) << " " << SpeedLabel(row.speed);
    EXPECT_EQ(DefaultViewTab(&file), row.current)
        << static_cast<int>(row.content) << " " << SpeedLabel(row.speed);
  }
  // With no file there is still one caption, so the default index 0 stays within the list.
  EXPECT_EQ(ViewTabCaptions(nullptr), std::vector<std::string>{"---"});
  EXPECT_EQ(DefaultViewTab(nullptr), 0);
}

// Of the values tried, 0 alone reads as Bad; the row with ok 2 pins that a value other than 1 can
// still read as OK. Level1Dump, SingleD3 and Unknown share the content text BIN.
TEST(ContentView, StatusTexts) {
  struct Row {
    TapeContent content;
    TapeSpeed speed;
    std::uint8_t ok;
    FileStatusTexts texts;
  };
  const std::vector<Row> rows = {
      {Basic, L2, 1, {"OK", "L2", "BAS"}},      {System, HI, 0, {"Bad", "HI", "SYS"}},
      {Level1Dump, L1, 2, {"OK", "L1", "BIN"}}, {SingleD3, L2, 0, {"Bad", "L2", "BIN"}},
      {Unknown, L1, 1, {"OK", "L1", "BIN"}},
  };
  for (const Row& row : rows) {
    TapeFile file;
    file.contentType = row.content;
    file.speed = row.speed;
    file.ok = row.ok;
    const FileStatusTexts texts = StatusTexts(&file);
    EXPECT_EQ(texts.ok, row.texts.ok);
    EXPECT_EQ(texts.speed, row.texts.speed);
    EXPECT_EQ(texts.content, row.texts.content);
  }
  const FileStatusTexts none = StatusTexts(nullptr);
  // Joining the three texts lets one comparison require all of them to be empty.
  EXPECT_EQ(none.ok + none.speed + none.content, "");
}

// The list a direct call of a producer leaves, for comparing with the dispatch.
using Fill = std::function<void(TapeFile&, ListContext&)>;
// Expected on the Binary tab below HI and on the Raw tab at HI, where the framed bytes are left
// aside.
Fill RawDump() {
  return [](TapeFile& f, ListContext& c) { HexDump(false, f.raw.data(), f.rawLength(), 0, c); };
}
// At HI the Binary tab puts one fixed line before the dump of the framed bytes. A Level1Dump is
// the exception and is expected to match RawDump instead.
Fill HeaderAndFramedDump() {
  return [](TapeFile& f, ListContext& c) {
    c.list.AddLine("<header>");
    HexDump(false, f.framed.data(), f.framedLength(), 0, c);
  };
}
// Adds no line and leaves the extent alone, so a row using it passes only if the list is still
// empty and the extent still kUnset.
Fill Nothing() {
  return [](TapeFile&, ListContext&) {};
}

TEST(ContentView, ShowFileContentDispatchesByKindTabAndSpeed) {
  const Bytes l2Basic = Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\x80")}, {20, Text("\x80")}}));
  // A leader of 0 makes these bytes begin at the A5h; they serve as the framed content of the HI
  // rows.
  const Bytes hiBasic = Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\x80")}}), 0);
  const Bytes l1Lines = Level1Lines({{10, Text("END")}});
  // The line takes 6 bytes, two for the number, three for END and one that ends it, so the stop
  // address, one past the last byte, is 4206h.
  const Bytes l1Basic = Level1Tape(0x4200, 0x4206, l1Lines, 4);
  // The first two data bytes are the transfer address 4200h, low byte first. With the two C9h
  // after them the block has 4 bytes and runs from 41FEh up to 4202h.
  const Bytes l1Code = Level1Tape(0x41FE, 0x4202, Bytes{0x00, 0x42, 0xC9, 0xC9}, 4);
  const Bytes system = SystemTape("GAME01", {{0x5200, Bytes(20, 0x3E)}}, 0x5200, 0);
  // Must differ from the framed bytes, or a dump taken from the wrong buffer would give the same
  // lines.
  const Bytes hiRaw(300, 0x55);
  // True gives the analysis of tab 1, false the plain listing of tab 2.
  const auto l2Analysis = [](bool a) {
    return [a](TapeFile& f, ListContext& c) { ListLevel2Basic(a, f, c); };
  };
  const auto l1Analysis = [](bool a) {
    return [a](TapeFile& f, ListContext& c) { ListLevel1Basic(a, f, c); };
  };

  struct Row {
    const char* name;
    TapeContent content;
    TapeSpeed speed;
    Bytes raw;
    Bytes framed;
    int tab;
    Fill expected;
  };
  // The tab number counts within the file's own captions, so Raw is 3 for BASIC and SYSTEM but 1
  // for SingleD3. A number past the last caption or below 0 must add nothing, as the rows with
  // Nothing() require.
  const std::vector<Row> rows = {
      {"L2 BASIC binary", Basic, L2, l2Basic, {}, 0, RawDump()},
      {"L2 BASIC analysis", Basic, L2, l2Basic, {}, 1, l2Analysis(true)},
      {"L2 BASIC listing", Basic, L2, l2Basic, {}, 2, l2Analysis(false)},
      {"HI BASIC binary", Basic, HI, hiRaw, hiBasic, 0, HeaderAndFramedDump()},
      {"HI BASIC analysis", Basic, HI, hiRaw, hiBasic, 1, l2Analysis(true)},
      {"HI BASIC listing", Basic, HI, hiRaw, hiBasic, 2, l2Analysis(false)},
      {"HI BASIC raw", Basic, HI, hiRaw, hiBasic, 3, RawDump()},
      {"L1 BASIC analysis", Basic, L1, l1Basic, {}, 1, l1Analysis(true)},
      {"L1 BASIC listing", Basic, L1, l1Basic, {}, 2, l1Analysis(false)},
      {"L2 SYSTEM analysis", System, L2, system, {}, 1, AnalyseSystemTape},
      {"HI SYSTEM binary", System, HI, hiRaw, system, 0, HeaderAndFramedDump()},
      {"HI SYSTEM analysis", System, HI, hiRaw, system, 1, AnalyseSystemTape},
      {"HI SYSTEM raw", System, HI, hiRaw, system, 3, RawDump()},
      {"SYSTEM disassembly", System, L2, system, {}, 2, ListDisassembly},
      {"L1 code disassembly", System, L1, l1Code, {}, 2, ListDisassembly},
      {"L1 code binary", System, L1, l1Code, {}, 0, RawDump()},
      {"L1 code analysis", System, L1, l1Code, {}, 1, AnalyseLevel1Code},
      {"dump binary has no header line even at HI", Level1Dump, HI, hiRaw, system, 0, RawDump()},
      {"dump analysis", Level1Dump, L1, l1Basic, {}, 1, AnalyseLevel1Dump},
      {"dump disassembly", Level1Dump, L1, l1Basic, {}, 2, ListDisassembly},
      {"dump has no fourth tab", Level1Dump, L1, l1Basic, {}, 3, Nothing()},
      {"unknown binary", Unknown, L2, l2Basic, {}, 0, RawDump()},
      {"unknown HI binary", Unknown, HI, hiRaw, system, 0, HeaderAndFramedDump()},
      {"unknown HI raw", SingleD3, HI, hiRaw, system, 1, RawDump()},
      {"unknown has no third tab", Unknown, HI, hiRaw, system, 2, Nothing()},
      {"negative index", Basic, L2, l2Basic, {}, -1, Nothing()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TapeFile shown;
    FillTapeFile(shown, row.speed, row.content, row.raw, row.framed);
    VectorListSink shownSink;
    shownSink.extent = kUnset;
    // Starts at 77 so that a width left over from an earlier list would show up; the direct call
    // starts at 0.
    ListContext shownContext{shownSink, kCharWidth, 77};
    ShowFileContent(&shown, row.tab, shownContext);

    // The direct call needs a file of its own, because a producer may change ok and the first fill
    // would then influence the second.
    TapeFile direct;
    FillTapeFile(direct, row.speed, row.content, row.raw, row.framed);
    VectorListSink directSink;
    directSink.extent = kUnset;
    ListContext directContext{directSink, kCharWidth, 0};
    row.expected(direct, directContext);

    EXPECT_EQ(shownSink.lines, directSink.lines);
    EXPECT_EQ(shownSink.extent, directSink.extent);
    EXPECT_EQ(shownContext.listWidthChars, directContext.listWidthChars);  // reset to 0 before the fill
    EXPECT_EQ(shown.ok, direct.ok);
  }
}

// Without a file the context is not reset for a fill: the width 9 survives, whereas the dispatch
// test sees its 77 replaced. The count of 0 extent writes shows that the extent was not touched at
// all, rather than set again to 1234.
TEST(ContentView, NoFileShowsNoDataAndKeepsWidthAndExtent) {
  VectorListSink sink;
  sink.extent = 1234;
  ListContext context{sink, kCharWidth, 9};
  ShowFileContent(nullptr, 1, context);
  EXPECT_EQ(sink.lines, std::vector<std::string>{"<no data>"});
  EXPECT_EQ(sink.extent, 1234u);
  EXPECT_EQ(sink.extentSets, 0u);
  EXPECT_EQ(context.listWidthChars, 9u);
}

TEST(ContentView, StatusAfterTheFillShowsTheVerdictOfTheAnalysis) {
  // The decoder judged this file sound; its line numbers fall.
  const Bytes tape = Level2BasicTape('A', Level2Program(0x42E9, {{20, Text("\x80")}, {10, Text("\x80")}}));
  TapeFile file;
  FillTapeFile(file, L2, Basic, tape);
  EXPECT_EQ(StatusTexts(&file).ok, "OK");
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ShowFileContent(&file, DefaultViewTab(&file), context);
  EXPECT_EQ(sink.lines.back(), "bad");
  EXPECT_EQ(StatusTexts(&file).ok, "Bad");
}

TEST(ContentView, HighSpeedBinaryStartsWithTheHeaderLine) {
  TapeFile file;
  FillTapeFile(file, HI, Unknown, Bytes(300, 0x55), Bytes{0x41, 0x42});
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ShowFileContent(&file, 0, context);
  // A full line of 16 bytes takes 48 columns before the quote. Two bytes take 5 of them, which
  // leaves 43 blanks.
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"<header>", "41 42" + Repeated(' ', 43) + "'AB'"}));
  EXPECT_EQ(sink.extent, kExtentWithout);
}

// Double-clicking a line finds its place on the tape through these offsets.
TEST(ContentView, EachLineKnowsTheRawBytesItDescribes) {
  const Bytes program = Level2Program(0x42E9, {{10, Text("\xB2 1")}, {20, Text("\x80")}});
  const Bytes basic = Level2BasicTape('A', program, 20);  // 20 zeros, A5h, D3h x3, 'A'
  // The bytes in front add up to 20 + 1 + 3 + 1 = 25.
  constexpr std::uint32_t kFirstLine = 25;
  // The first line takes 4 bytes for link and line number, 3 of text and a closing zero, so the
  // second starts at 25 + 8 = 33. Its memory address moves by the same 8, from 42E9h to 42F1h.
  const std::uint32_t secondLine = kFirstLine + 4 + 3 + 1;
  const Bytes system = SystemTape("PROG", {{0x7000, Bytes(20, 0x11)}}, 0x7000, 10);
  // 4 zeros, A5h, start and stop address, the payload, its checksum.
  const Bytes l1Basic = Level1Tape(0x4200, 0x4206, Level1Lines({{10, Text("END")}}), 4);
  const Bytes l1Code = Level1Tape(0x41FE, 0x4202, Bytes{0x00, 0x42, 0xC9, 0xC9}, 4);
  struct Case {
    const char* what;
    TapeSpeed speed;
    TapeContent content;
    Bytes raw;
    Bytes framed;
    int tab;
    std::string lineStart;  // the first line that starts so
    std::uint32_t offset;
  };
  // Offsets count from the first leader byte. On the level 1 tapes the two addresses take 5 to 8,
  // so the data start at 9; 6 program bytes put the checksum at 15, and 4 code bytes put it at 13.
  // The system block comes after 10 zeros, A5h, 55h and four name letters, at 16.
  const Case cases[] = {
      {"dump, second line", L2, Basic, basic, {}, 0, "00 00 00 00 A5", 16},
      {"analysis header", L2, Basic, basic, {}, 1, "Header level 2", 0},
      {"analysis first statement", L2, Basic, basic, {}, 1, "<42E9> 10", kFirstLine},
      {"analysis second statement", L2, Basic, basic, {}, 1, "<42F1> 20", secondLine},
      {"listing second line", L2, Basic, basic, {}, 2, "20 ", secondLine},
      {"system block", L2, System, system, {}, 1, "load block", 10 + 1 + 1 + 4},
      {"L1 listing line", L1, Basic, l1Basic, {}, 2, "10END", 9},
      {"L1 stop address", L1, Basic, l1Basic, {}, 1, "Stop address", 7},
      {"L1 checksum", L1, Basic, l1Basic, {}, 1, "checksum", 15},
      {"L1 code transfer address", L1, System, l1Code, {}, 1, "transfer address", 9},
      {"L1 code checksum", L1, System, l1Code, {}, 1, "checksum", 13},
      {"HI header line", HI, Unknown, Bytes(300, 0x55), Bytes(40, 0x41), 0, "<header>", 0},
      {"HI framed second line", HI, Unknown, Bytes(300, 0x55), Bytes(40, 0x41), 0, "41 41", 257},
  };
  for (const Case& c : cases) {
    TapeFile file;
    FillTapeFile(file, c.speed, c.content, c.raw, c.framed);
    VectorListSink sink;
    ListContext context{sink, kCharWidth, 0};
    ShowFileContent(&file, c.tab, context);
    // There must be one offset per line before an index found in lines can be used to look up an
    // offset.
    ASSERT_EQ(sink.offsets.size(), sink.lines.size()) << c.what;
    std::size_t line = 0;
    while (line < sink.lines.size() && sink.lines[line].rfind(c.lineStart, 0) != 0) ++line;
    // Reaching the end means that no line starts with the text. Stopping here keeps the lookup
    // below from asking for a line that does not exist.
    ASSERT_LT(line, sink.lines.size()) << c.what;
    EXPECT_EQ(sink.offsets.Of(line), std::optional<std::uint32_t>(c.offset)) << c.what;
  }
  // The framed dump's lines follow the framing: 16 bytes of nine bits on.
  TapeFile hi;
  FillTapeFile(hi, HI, Unknown, Bytes(300, 0x55), Bytes(40, 0x41));
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ShowFileContent(&hi, 0, context);
  EXPECT_EQ(sink.offsets.Of(2), std::optional<std::uint32_t>(257 + 18));
}

}  // namespace
}  // namespace bitloom::test
