// bitloom-cli's kinds, naming and batch work: save in every kind, extract,
// and scan over many recordings at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "decode/tape_file.h"
#include "decode/tape_load.h"
#include "samples/sample_tapes.h"
#include "save/file_export.h"
#include "save/output_sink.h"
#include "save/save_output.h"
#include "tests/cli/cli_fixture.h"
#include "tests/disasm/external_tool.h"
#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

// A path as bitloom-cli prints it, with the platform's separator.
std::string Joined(std::initializer_list<const char*> parts) {
  // The parts are joined with the platform's separator, but separators inside a part stay as
  // given: {"out/bin", "S.bin"} ends in "out/bin\S.bin" on Windows. An empty last part leaves a
  // trailing separator, which the fifty-recordings test uses.
  fs::path p;
  for (const char* part : parts) p /= part;
  return p.string();
}

// A final newline adds no empty line: "a\nb\n" gives two entries, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every file under root, by its path below root, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Directories are left out, so an empty folder is invisible here. The keys use forward slashes
  // on every platform, which lets tests look up "s/index.json" directly, and two trees are equal
  // only if names and bytes all agree.
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) tree[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
  }
  return tree;
}

class CliExportTest : public CliTest {
 protected:
  // The faulty Level II program as a recording: it decodes, and its analysis says "bad".
  fs::path FaultyRecording(const std::string& name) {
    // Builds the recording through the program's own WAV writer. The checks are EXPECT because the
    // ASSERT macros cannot be used in a function that returns a value. WriteSave's result tests
    // true on failure, hence EXPECT_FALSE.
    TapeFileList files;
    TapeFile* f = files.AppendNew();
    const auto raw = FaultyLevel2Program();
    EXPECT_TRUE(f->raw.AssignCopy(raw.data(), raw.size()));
    f->speed = L2;
    f->selected = 1;
    const fs::path wav = dir_ / name;
    EXPECT_FALSE(WriteSave(files, SaveKind::Wav, 0, wav.string()));
    return wav;
  }
};

TEST_F(CliExportTest, AKindOrSpeedAChosenFileCannotTakeIsAUsageErrorNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Several cases lean on the defaults: without --files the tool takes file 1, and without --as or
  // --wav it writes cas. That is why a bare "--as cmd" complains about file 1, and a bare
  // "--pc-text" about cas.
  const Case cases[] = {
      {{"--as", "bas", "--files", "1,2"}, "--as bas: file 2 is not a Level II BASIC program"},
      {{"--as", "bas-ascii", "--files", "2"}, "--as bas-ascii: file 2 is not a BASIC program"},
      {{"--as", "cmd"}, "--as cmd: file 1 is not a SYSTEM tape"},
      {{"--speed", "HI", "--files", "3"},
       "--speed HI: file 3 is a Level I file, and Level I files stay Level I"},
      {{"--speed", "L1", "--files", "2", "--wav"}, "--speed L1: file 2 is not a Level I file"},
      {{"--speed", "L2", "--as", "bin"}, "--speed applies to cas and wav, not to bin"},
      {{"--speed", "L3"}, "--speed takes L1, L2 or HI"},
      {{"--pc-text"}, "--pc-text applies to bas-ascii, asm and analysis, not to cas"},
      {{"--timing", "--as", "analysis"}, "--timing applies to asm, not to analysis"},
      {{"--as", "rom"}, "--as takes cas, wav, bas, bas-ascii, cmd, asm, bin or analysis"},
      {{"--as", "cmd", "--wav"}, "--wav and --as cmd ask for two kinds"},
      {{"--name", "disk"}, "--name takes tape or set"},
  };
  for (const Case& c : cases) {
    // The options of the case follow the output name, so each run has a definite file that must
    // not appear.
    std::vector<std::string> args = {"save", BITLOOM_SAMPLE, "out.x"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunCli(args, dir_);
    // 64 is the conventional exit status for a usage error (EX_USAGE).
    EXPECT_EQ(r.status, 64) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.x"));
  }
}

TEST_F(CliExportTest, AConversionKeepsLevelIFilesAsTheyAreAndSaysSo) {
  const Result r =
      RunCli({"save", BITLOOM_SAMPLE, "fast.wav", "--files", "all", "--wav", "--speed", "HI"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fast.wav\n");
  EXPECT_EQ(r.err, "bitloom-cli save: file 3 stays Level I\n");
  const auto json = nlohmann::json::parse(RunCli({"scan", (dir_ / "fast.wav").string(), "--json"}, dir_).out);
  const auto tapes = SampleTapes();
  ASSERT_EQ(json["files"].size(), 3u);
  EXPECT_EQ(json["files"][0]["speed"], "HI");
  EXPECT_EQ(json["files"][1]["speed"], "HI");
  EXPECT_EQ(json["files"][2]["speed"], "L1");
  EXPECT_EQ(json["files"][2]["raw"], Hex(tapes[2].raw));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(json["files"][i]["ok"], true) << i;
}

TEST_F(CliExportTest, OneFileGoesToOutOrIntoTheFolderOutNames) {
  Result r = RunCli({"save", BITLOOM_SAMPLE, "prog.txt", "--as", "bas-ascii", "--pc-text"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "prog.txt\n");
  // As PC text, the saved listing is byte for byte what show prints for the same file.
  EXPECT_EQ(ReadFile(dir_ / "prog.txt"), RunCli({"show", BITLOOM_SAMPLE, "--tab", "basic"}, dir_).out);

  fs::create_directories(dir_ / "here");
  // The folder exists already, so OUT is taken as a place and the file name is made up: the tape's
  // own name, then kind, speed and extension.
  r = RunCli({"save", BITLOOM_SAMPLE, "here", "--files", "2", "--as", "cmd", "--name", "tape"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Joined({"here", "SAMPLE.sys.hi.cmd"}) + "\n");
  // A 05h byte, the length 6 and the six letters of the name make the 8 bytes compared. The \x06
  // escape ends before the S because S is not a hexadecimal digit.
  EXPECT_EQ(ReadFile(dir_ / "here" / "SAMPLE.sys.hi.cmd").substr(0, 8), std::string("\x05\x06SAMPLE", 8));

  // The disassembly as PC text with both kinds of comments.
  r = RunCli({"save", BITLOOM_SAMPLE, "game.asm", "--files", "2", "--as", "asm", "--pc-text", "--verbose",
              "--timing"},
             dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string source = ReadFile(dir_ / "game.asm");
  EXPECT_NE(source.find("ORG"), std::string::npos) << source;
  // Lines of PC text end in a line feed alone; a carriage return would mean the TRS-80 form was
  // written.
  EXPECT_EQ(source.find('\r'), std::string::npos);

  // A converted tape takes the target speed's extension.
  r = RunCli({"save", BITLOOM_SAMPLE, "--speed", "HI"}, dir_);
  // Neither OUT nor --name is given, so the name starts with the file's number instead of the
  // tape's name. A single file is printed without a leading "./", unlike several files written to
  // the current folder.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "file 1.bas.hi.cas\n");
}

TEST_F(CliExportTest, SeveralFilesOfAPerFileKindGoSideBySideIntoANewFolder) {
  // Neither out nor out/bin exists yet, so the tool has to create both. With --single-ext the kind
  // and speed are left out of the names: S.bin instead of S.bas.l2.bin. The third file falls back
  // to its number even with --name tape.
  const Result r = RunCli(
      {"save", BITLOOM_SAMPLE, "out/bin", "--files", "all", "--as", "bin", "--name", "tape", "--single-ext"},
      dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder as given, the names joined to it.
  EXPECT_EQ(r.out, Joined({"out/bin", "S.bin"}) + "\n" + Joined({"out/bin", "SAMPLE.bin"}) + "\n" +
                       Joined({"out/bin", "file 3.bin"}) + "\n");
  EXPECT_EQ(Tree(dir_ / "out" / "bin").size(), 3u);

  // With no OUT they go here.
  const Result here = RunCli({"save", BITLOOM_SAMPLE, "--files", "1,3", "--as", "analysis"}, dir_);
  ASSERT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.out, Joined({".", "file 1.bas.l2.txt"}) + "\n" + Joined({".", "file 3.bas.l1.txt"}) + "\n");
}

TEST_F(CliExportTest, ExtractWritesTheNaturalFormsOfEachFileAndAnIndex) {
  fs::copy_file(BITLOOM_SAMPLE, dir_ / "Sample.WAV");
  FaultyRecording("faulty.wav");
  const Result r = RunCli({"extract", "Sample.WAV", "faulty.wav", "--out", "x"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::set<std::string> sample = {"S.cas",      "S.bas",      "S.txt",      "SAMPLE.cas", "SAMPLE.cmd",
                                        "SAMPLE.asm", "file 3.cas", "file 3.txt", "index.json"};
  std::set<std::string> names;
  for (const auto& [name, bytes] : Tree(dir_ / "x" / "Sample")) names.insert(name);
  for (const std::string& n : sample) EXPECT_TRUE(names.count(n)) << n;
  const auto tapes = SampleTapes();
  EXPECT_EQ(ReadFile(dir_ / "x" / "Sample" / "SAMPLE.cas"),
            std::string(tapes[1].raw.begin(), tapes[1].raw.end()));
  // PC text unless --trs80-text: the listing as show prints it, else with 0Dh line ends.
  std::string listing = RunCli({"show", BITLOOM_SAMPLE, "--tab", "Basic"}, dir_).out;
  EXPECT_EQ(ReadFile(dir_ / "x" / "Sample" / "S.txt"), listing);
  ASSERT_EQ(RunCli({"extract", "Sample.WAV", "--out", "t", "--trs80-text"}, dir_).status, 0);
  std::replace(listing.begin(), listing.end(), '\n', '\r');
  EXPECT_EQ(ReadFile(dir_ / "t" / "Sample" / "S.txt"), listing);
  EXPECT_EQ(RunCli({"extract", "Sample.WAV", "--out", "u", "--trs80-text", "--pc-text"}, dir_).status, 64);
  EXPECT_FALSE(fs::exists(dir_ / "u"));

  const auto index = nlohmann::json::parse(ReadFile(dir_ / "x" / "Sample" / "index.json"));
  EXPECT_EQ(index["path"], "Sample.WAV");
  ASSERT_EQ(index["files"].size(), 3u);
  const auto& system = index["files"][1];
  EXPECT_EQ(system["speed"], "HI");
  EXPECT_EQ(system["kind"], "SYS");
  EXPECT_EQ(system["status"], "OK");
  EXPECT_EQ(system["verdict"], "all ok");
  EXPECT_GT(system["dataPos"].get<std::uint32_t>(), system["headerPos"].get<std::uint32_t>());
  // The positions as time too, as scan --json gives them.
  const auto scanned = nlohmann::json::parse(RunCli({"scan", "--json", "Sample.WAV"}, dir_).out)["files"][1];
  for (const char* key : {"headerPos", "dataPos", "endPos", "headerSeconds", "dataSeconds", "endSeconds"})
    EXPECT_EQ(system[key], scanned[key]) << key;
  EXPECT_EQ(system["written"].front(), "SAMPLE.cas");
  EXPECT_EQ(system["written"][1], "SAMPLE.cmd");
  EXPECT_EQ(system["written"][2], "SAMPLE.asm");

  // A Bad file is extracted too, its names marked.
  const auto faulty = nlohmann::json::parse(ReadFile(dir_ / "x" / "faulty" / "index.json"));
  EXPECT_EQ(faulty["files"][0]["verdict"], "bad");
  EXPECT_EQ(faulty["files"][0]["written"],
            nlohmann::json::parse(R"(["X(bad).cas","X(bad).bas","X(bad).txt"])"));
  EXPECT_TRUE(fs::exists(dir_ / "x" / "faulty" / "X(bad).bas"));

  // Two recordings of one name would write into one folder: refused before anything is written.
  fs::create_directories(dir_ / "other");
  fs::copy_file(BITLOOM_SAMPLE, dir_ / "other" / "faulty.wav");
  const Result twice = RunCli({"extract", "faulty.wav", "other/faulty.wav", "--out", "y"}, dir_);
  EXPECT_EQ(twice.status, 64);
  EXPECT_NE(twice.err.find("two recordings would both be written into " + Joined({"y", "faulty"})),
            std::string::npos)
      << twice.err;
  EXPECT_FALSE(fs::exists(dir_ / "y"));
}

// Every row of the table through the command line: --as names it; a file that
// can take the kind gets what the row's writer makes of it, one that cannot is
// refused with the row's reason; extract writes each file's forms, then the
// texts made from them, as the rows say.
TEST_F(CliExportTest, EveryExportKindIsNamedByAsAndExtractWritesWhatTheTableGivesEachFile) {
  Recording rec;
  TapeFileList files;
  ASSERT_TRUE(LoadTapeFiles(BITLOOM_SAMPLE, rec, files).found);
  const Result extracted = RunCli({"extract", BITLOOM_SAMPLE, "--out", "x"}, dir_);
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const auto index = nlohmann::json::parse(ReadFile(dir_ / "x" / "sample" / "index.json"))["files"];
  ASSERT_EQ(index.size(), files.size());

  std::size_t n = 0;
  for (TapeFile* f = files.head(); f; f = f->next.get(), ++n) {
    std::vector<std::string> forms;
    for (const bool text : {false, true}) {
      for (const ExportKind& kind : ExportKinds()) {
        if (kind.text() == text && kind.extracted && kind.extracted(*f) && !KindRefusal(*f, kind.kind))
          forms.push_back(kind.extension);
      }
    }
    std::vector<std::string> written;
    for (const auto& name : index[n]["written"]) {
      const std::string s = name.get<std::string>();
      written.push_back(s.substr(s.rfind('.')));
    }
    EXPECT_EQ(written, forms) << f->name;

    for (const ExportKind& kind : ExportKinds()) {
      SCOPED_TRACE(f->name + " --as " + kind.cliName);
      const Result r = RunCli(
          {"save", BITLOOM_SAMPLE, "out", "--files", std::to_string(n + 1), "--as", kind.cliName}, dir_);
      if (const std::optional<std::string> why = KindRefusal(*f, kind.kind)) {
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find(f->name + " " + *why), std::string::npos) << r.err;
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.err;
      SaveOptions options;
      options.kind = kind.kind;
      MemorySink sink;
      const std::vector<TapeFile*> one = {f};
      ASSERT_TRUE(WriteExport(one, options, sink));
      EXPECT_EQ(ReadFile(dir_ / "out"), std::string(sink.bytes().begin(), sink.bytes().end()));
    }
  }
}

// extract is a batch for the PC: its assembler source assembles there as it
// is, to the memory the tape loads (TRS-80 text would assemble to nothing).
TEST_F(CliExportTest, ExtractedSourceAssemblesOnThePcToWhatTheTapeLoads) {
  BITLOOM_NEED_TOOL("pasmo");
  ASSERT_EQ(RunCli({"extract", BITLOOM_SAMPLE, "--out", "x"}, dir_).status, 0);
  ASSERT_EQ(
      RunCli({"save", BITLOOM_SAMPLE, "loaded.bin", "--files", "2", "--as", "bin", "--single-ext"}, dir_)
          .status,
      0);
  const fs::path folder = dir_ / "x" / fs::path(BITLOOM_SAMPLE).stem();
  const test::CommandResult run = test::RunCommand("pasmo --bin '" + (folder / "SAMPLE.asm").string() +
                                                   "' '" + (dir_ / "built.bin").string() + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string built = ReadFile(dir_ / "built.bin");
  EXPECT_FALSE(built.empty());
  EXPECT_EQ(built, ReadFile(dir_ / "loaded.bin"));
}

// Fifty recordings, some with nothing on them: several at once give the same
// output and files as one after the other, in argument order.
TEST_F(CliExportTest, ExtractOfFiftyRecordingsAtOnceEqualsOneAtATime) {
  // In each ten, number 7 is silent and number 3 is faulty, which makes 5 silent, 5 faulty and 40
  // sample recordings. Mixing them gives neighbouring jobs different amounts of work and different
  // results.
  std::vector<std::string> args = {"extract"};
  test::RecordingBuilder quiet(22050);
  quiet.Silence(2205);
  for (int i = 0; i < 50; ++i) {
    const std::string name = "rec" + std::to_string(i) + ".wav";
    if (i % 10 == 7) Write(name, quiet.ToWav(8, 1));
    else if (i % 10 == 3) FaultyRecording(name);
    else fs::copy_file(BITLOOM_SAMPLE, dir_ / name);
    args.push_back(name);
  }
  std::vector<std::string> parallel = args, serial = args;
  parallel.insert(parallel.end(), {"--out", "many", "-j", "8"});
  serial.insert(serial.end(), {"--out", "one", "-j", "1"});
  const Result a = RunCli(parallel, dir_), b = RunCli(serial, dir_);
  // One recording without a header is enough to raise the status of the whole batch to 1, although
  // the other 45 are extracted.
  EXPECT_EQ(a.status, 1);  // the silent ones found nothing
  EXPECT_EQ(b.status, 1);
  std::string renamed = b.out;
  // The printed paths differ only in the output folder. The empty last part adds the separator, so
  // "one/" is replaced rather than any "one" inside a word.
  const std::string oneDir = Joined({"one", ""}), manyDir = Joined({"many", ""});
  // The search goes on behind the inserted text, so a replacement is never searched again.
  for (std::size_t at = 0; (at = renamed.find(oneDir, at)) != std::string::npos; at += manyDir.size())
    renamed.replace(at, oneDir.size(), manyDir);
  EXPECT_EQ(a.out, renamed);
  EXPECT_EQ(a.err, b.err);
  EXPECT_NE(a.err.find("rec7.wav: Bitloom WHAT?: No header detected"), std::string::npos) << a.err;
  const auto many = Tree(dir_ / "many"), one = Tree(dir_ / "one");
  // 360 + 20 = 380 files. The five silent recordings have no term in the sum, so they must leave
  // no file behind.
  EXPECT_EQ(many.size(),
            40u * 9 + 5u * 4);  // eight files and the index a sample, three and the index a faulty one
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of both trees on a
  // failure.
  EXPECT_TRUE(many == one);
}

TEST_F(CliExportTest, ScanOfSeveralRecordingsHeadsEachAndTakesTheHighestStatus) {
  fs::copy_file(BITLOOM_SAMPLE, dir_ / "a.wav");
  // Four bytes that are no WAV file, so this recording fails to load while its neighbours are
  // fine.
  Write("b.wav", {'n', 'o', 'p', 'e'});
  const Result one = RunCli({"scan", "a.wav"}, dir_);
  const Result r = RunCli({"scan", "a.wav", "b.wav", "a.wav", "-j", "3"}, dir_);
  EXPECT_EQ(r.status, 2);
  // Each heading is followed by exactly what a scan of that recording alone prints. The unreadable
  // one keeps its heading on standard output, and its message goes to standard error. Naming a.wav
  // twice is allowed and gives its output twice, in argument order even with three jobs.
  EXPECT_EQ(r.out, "==> a.wav <==\n" + one.out + "==> b.wav <==\n==> a.wav <==\n" + one.out);
  EXPECT_EQ(Lines(r.err).front().substr(0, 7), "b.wav: ");

  const Result json = RunCli({"scan", "--json", "a.wav", "a.wav"}, dir_);
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  // With --json there are no headings: each recording is one complete document on a line of its
  // own, so the output can be parsed line by line.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    const auto doc = nlohmann::json::parse(line);
    EXPECT_EQ(doc["path"], "a.wav");
    EXPECT_EQ(doc["files"].size(), 3u);
  }

  // The rescue decoder reads every recording of the batch.
  const Result rescued = RunCli({"scan", "--json", "--rescue", "a.wav", "a.wav", "-j", "2"}, dir_);
  ASSERT_EQ(rescued.status, 0) << rescued.err;
  for (const std::string& line : Lines(rescued.out)) {
    const auto doc = nlohmann::json::parse(line);
    ASSERT_EQ(doc["files"].size(), 3u);
    EXPECT_EQ(doc["files"][0]["decoder"], "rescue");
  }
}

TEST_F(CliExportTest, ExtractReadsWithTheRescueDecoderWhenAsked) {
  fs::copy_file(BITLOOM_SAMPLE, dir_ / "s.wav");
  // The reference run with the normal decoder; only its files are needed, so its output is not
  // kept.
  ASSERT_EQ(RunCli({"extract", "s.wav", "--out", "exact"}, dir_).status, 0);
  const Result r = RunCli({"extract", "s.wav", "--out", "rescued", "--rescue"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The clean sample reads the same either way: the same files with the same
  // bytes; the index says which decoder read them, and where it placed them.
  auto exact = Tree(dir_ / "exact"), rescued = Tree(dir_ / "rescued");
  const auto exactIndex = nlohmann::json::parse(exact["s/index.json"]);
  const auto rescuedIndex = nlohmann::json::parse(rescued["s/index.json"]);
  // The index is taken out of both trees because it is expected to differ; its fields are compared
  // one by one below. Of the sample's nine files, eight remain.
  exact.erase("s/index.json");
  rescued.erase("s/index.json");
  EXPECT_EQ(exact.size(), 8u);
  EXPECT_TRUE(exact == rescued);
  ASSERT_EQ(rescuedIndex["files"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rescuedIndex["files"][i]["written"], exactIndex["files"][i]["written"]);
    EXPECT_EQ(rescuedIndex["files"][i]["decoder"], "rescue");
    EXPECT_TRUE(rescuedIndex["files"][i]["uncertain"].empty());
    // The key is present only when the rescue decoder was used, so a reader of the index must not
    // expect it in every entry.
    EXPECT_FALSE(exactIndex["files"][i].contains("decoder"));
  }
}

TEST_F(CliExportTest, ExtractWithTheRescueDecoderKeepsTheBytesAroundADropout) {
  const fs::path damaged = SampleWithDropout(dir_);
  fs::copy_file(BITLOOM_SAMPLE, dir_ / "clean.wav");
  for (const auto& args :
       {std::vector<std::string>{"extract", "clean.wav", "--out", "clean"},
        std::vector<std::string>{"extract", damaged.string(), "--out", "exact"},
        std::vector<std::string>{"extract", damaged.string(), "--out", "rescued", "--rescue"}}) {
    const Result r = RunCli(args, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const auto clean = ReadFile(dir_ / "clean" / "clean" / "S.cas");
  const auto differences = [&clean](const std::string& cas) {
    std::size_t n = cas.size() > clean.size() ? cas.size() - clean.size() : clean.size() - cas.size();
    for (std::size_t i = 0; i < std::min(cas.size(), clean.size()); ++i) n += cas[i] != clean[i] ? 1 : 0;
    return n;
  };
  // The rescued file is Bad, with the bytes it lost listed, and differs from
  // the clean tape's only in as many bytes; the exact decoder loses more.
  const auto index = nlohmann::json::parse(ReadFile(dir_ / "rescued" / "dropout" / "index.json"));
  const auto& first = index["files"][0];
  EXPECT_EQ(first["decoder"], "rescue");
  EXPECT_EQ(first["status"], "Bad");
  ASSERT_FALSE(first["uncertain"].empty());
  // The verdict is the analysis's (its bytes read as a sound program; the
  // doubt makes the file Bad), not the line on uncertain bytes after it.
  EXPECT_EQ(first["verdict"], "all ok");
  ASSERT_EQ(first["written"][0], "S(bad).cas");
  const std::size_t rescued = differences(ReadFile(dir_ / "rescued" / "dropout" / "S(bad).cas"));
  const std::size_t exact = differences(ReadFile(dir_ / "exact" / "dropout" / "S(bad).cas"));
  EXPECT_GT(rescued, 0u);
  EXPECT_LE(rescued, first["uncertain"].size());
  EXPECT_GT(exact, rescued);
}

TEST_F(CliExportTest, VersionHelpAndTabsInAnyCase) {
  Result r = RunCli({"--version"}, dir_);
  EXPECT_EQ(r.status, 0);
  // "bitloom-cli " is 12 characters long; the version behind it is left open.
  EXPECT_EQ(r.out.substr(0, 12), "bitloom-cli ");
  // The tool's usage lists every command with what it does.
  r = RunCli({"help"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, RunCli({"--help"}, dir_).out);
  // The two blanks before and the one after make the search match an entry of the command list,
  // not the same word within a sentence.
  for (const char* command : {"scan", "save", "extract", "show", "help"})
    EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << command << "\n" << r.out;
  r = RunCli({"help", "save"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: bitloom-cli save "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--single-ext"), std::string::npos) << r.out;
  r = RunCli({"help", "frobnicate"}, dir_);
  // An unknown command counts as a usage error even when it is only asked about through help.
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("there is no command \"frobnicate\""), std::string::npos) << r.err;
  EXPECT_EQ(RunCli({"show", BITLOOM_SAMPLE, "--tab", "bASIC"}, dir_).out,
            RunCli({"show", BITLOOM_SAMPLE, "--tab", "Basic"}, dir_).out);
}

}  // namespace
}  // namespace bitloom
