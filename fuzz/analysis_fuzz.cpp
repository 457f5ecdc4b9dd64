// The producers over arbitrary bytes, one per input: the first byte chooses
// the producer (or the content view's tab), the next ones the record's speed,
// kind and flags, the rest become its raw bytes (for HI its de-framed bytes,
// with the raw stream a tape carrying them holds, so that both agree as the
// framing leaves them). Every output must stay linear in the bytes it was made
// from, and every line's mark must name a raw byte.
// Built as a libFuzzer target, or with BITLOOM_FUZZ_SEED_WRITER as a small
// program that writes a seed corpus made from well-formed tapes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "analysis/content_view.h"
#include "analysis/disassembly_view.h"
#include "analysis/hex_dump.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/list_sink.h"
#include "analysis/system_tape.h"
#include "decode/framing.h"
#include "decode/tape_file.h"

namespace {

constexpr bitloom::TapeContent kContents[] = {
    bitloom::TapeContent::Basic, bitloom::TapeContent::System, bitloom::TapeContent::SingleD3,
    bitloom::TapeContent::Level1Dump, bitloom::TapeContent::Unknown};
constexpr std::size_t kControlBytes = 4;

enum Job : std::uint8_t {
  kDumpWithAddresses,
  kDumpPlain,
  kLevel2Analysis,
  kLevel2Listing,
  kLevel1Analysis,
  kLevel1Listing,
  kSystem,
  kLevel1Code,
  kLevel1Dump,
  kFirstTab,  // the content view's tabs -1 to 4 follow
  kDisassembly = kFirstTab + 6,
  kJobs
};

// The densest output is a line cut early at each of a run of 00h bytes: two
// list lines of up to 60 characters per byte, and its hex dump besides. The
// bounds leave room for that; anything that grows faster than its input
// (a dump repeated per cut, say) soon passes them. The constant covers
// headers, verdicts and the partial last lines.
constexpr std::size_t kLinesPerByte = 4;
constexpr std::size_t kLinesBase = 64;
constexpr std::size_t kCharsPerByte = 128;
constexpr std::size_t kCharsBase = 4096;

// A broken invariant names its line and aborts, which the fuzzer reports.
#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// Lines are only counted, so that the sink costs little per run.
class CountingSink : public bitloom::ListSink {
 public:
  void AddLine(std::string_view line) override {
    ++lines;
    chars += line.size();
    // No producer writes a line that outgrows the window's text buffer.
    Require(line.size() < 360);
  }
  void SetHorizontalExtent(std::uint32_t pixels) override { extent = pixels; }
  // A line leads to its bytes on the tape: it must name one of the file's.
  void MarkRawOffset(std::uint32_t offset) override { Require(offset < rawLength); }
  // A fault, and every byte a dump line shows, names bytes of the file too.
  void MarkFault(std::optional<bitloom::RawSpan> bytes) override {
    if (bytes) Require(bytes->first <= bytes->last && bytes->last < rawLength);
  }
  bool WantsCells() const override { return true; }
  void MarkCells(std::span<const bitloom::HexCell> cells) override {
    Require(cells.size() <= 16);
    for (const bitloom::HexCell& c : cells) {
      // Bytes of lists that are no part of the file (the Level I ROM) name none.
      if (c.raw.first == 0xFFFFFFFFu) continue;
      Require(c.raw.first <= c.raw.last && c.raw.last < rawLength);
    }
  }
  std::uint32_t rawLength = 0;
  std::size_t lines = 0;
  std::size_t chars = 0;
  std::uint32_t extent = 0;
};

void FillFile(bitloom::TapeFile& file, const std::uint8_t* data, std::size_t size) {
  file.speed = static_cast<bitloom::TapeSpeed>(data[1] % 3);
  file.contentType = kContents[data[2] % 5];
  file.partialLastByte = data[3] & 1;
  file.ok = (data[3] >> 1) & 1;
  const std::uint8_t* rest = data + kControlBytes;
  const std::size_t length = size - kControlBytes;
  if (file.speed == bitloom::TapeSpeed::HI) {
    file.framed.AssignCopy(rest, length);
    const std::vector<std::uint8_t> raw = bitloom::HighSpeedRaw({rest, length});
    file.raw.AssignCopy(raw.data(), raw.size());
  } else {
    file.raw.AssignCopy(rest, length);
  }
}

void Produce(std::uint8_t job, bitloom::TapeFile& file, bitloom::ListContext& context) {
  const std::uint32_t length = file.rawLength();
  switch (job) {
    case kDumpWithAddresses: bitloom::HexDump(true, file.raw.data(), length, 0xFFF0, context); break;
    case kDumpPlain: bitloom::HexDump(false, file.raw.data(), length, 0, context); break;
    case kLevel2Analysis: bitloom::ListLevel2Basic(true, file, context); break;
    case kLevel2Listing: bitloom::ListLevel2Basic(false, file, context); break;
    case kLevel1Analysis: bitloom::ListLevel1Basic(true, file, context); break;
    case kLevel1Listing: bitloom::ListLevel1Basic(false, file, context); break;
    case kSystem: bitloom::AnalyseSystemTape(file, context); break;
    case kLevel1Code: bitloom::AnalyseLevel1Code(file, context); break;
    case kLevel1Dump: bitloom::AnalyseLevel1Dump(file, context); break;
    case kDisassembly: bitloom::ListDisassembly(file, context); break;
    default: bitloom::ShowFileContent(&file, job - kFirstTab - 1, context); break;
  }
}

// The most each job is given, so that long inputs, slow to run and never
// needed, are not kept for it. Only the memory-dump analysis (as a job and as
// its tab) takes a whole 64 KiB image. A disassembly lists a line for every
// instruction or few data bytes, so the disassembly job and the third tab
// (the disassembly of code and dumps) take little: the disassembler's own
// target runs it on every kind of input.
std::size_t MostFor(std::uint8_t job) {
  if (job == kLevel1Dump || job == kFirstTab + 2) return 0x10000 + 64;
  if (job == kDisassembly || job == kFirstTab + 3) return 1024;
  return 16384;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  const std::uint8_t job = data[0] % kJobs;
  if (size - kControlBytes > MostFor(job)) return 0;
  bitloom::TapeFile file;
  FillFile(file, data, size);
  CountingSink sink;
  sink.rawLength = file.rawLength();
  bitloom::ListContext context{sink, 8, 0};
  context.file = &file;
  Produce(job, file, context);
  const std::size_t n = size - kControlBytes;
  Require(sink.lines <= kLinesPerByte * n + kLinesBase);
  Require(sink.chars <= kCharsPerByte * n + kCharsBase);
  (void)bitloom::ViewTabCaptions(&file);
  (void)bitloom::StatusTexts(&file);
  return 0;
}

#ifdef BITLOOM_FUZZ_SEED_WRITER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tape_bytes.h"

namespace {

using bitloom::test::Bytes;

void WriteOne(const std::string& path, std::uint8_t job, std::uint8_t speed, std::uint8_t content,
              std::span<const std::uint8_t> body) {
  std::ofstream out(path, std::ios::binary);
  const std::uint8_t control[kControlBytes] = {job, speed, content, 2};
  out.write(reinterpret_cast<const char*>(control), kControlBytes);
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// Each tape goes to every producer that takes one of its length.
void WriteSeed(const std::string& folder, const std::string& name, std::uint8_t speed, std::uint8_t content,
               std::span<const std::uint8_t> body) {
  for (std::uint8_t job = 0; job < kJobs; ++job) {
    if (body.size() > MostFor(job)) continue;
    WriteOne(folder + "/" + name + "_" + std::to_string(job), job, speed, content, body);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bitloom::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const Bytes program = Level2Program(0x42E9, {{10, Text("\xB2\"HELLO\"")},
                                               {20, Text("A=1:\x95"
                                                         "B=2")},
                                               {30, Text(":\x93\xFB"
                                                         "NOTE")},
                                               {40, Text("\x8D"
                                                         "10")}});
  WriteSeed(folder, "l2basic", 1, 0, Level2BasicTape('A', program));
  WriteSeed(folder, "hibasic", 2, 0, Level2BasicTape('A', program, 0));
  Bytes block(40);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes system = SystemTape("GAME01", {{0x5200, block}, {0x5228, Bytes(3, 0xC9)}}, 0x5200);
  WriteSeed(folder, "system", 1, 1, system);
  WriteSeed(folder, "hisystem", 2, 1, SystemTape("GAME01", {{0x5200, block}}, 0x5200, 0));
  const Bytes lines = Level1Lines({{10, Text("PRINT \"HI\"")}, {20, Text("GOTO 10")}});
  WriteSeed(folder, "l1basic", 0, 0,
            Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + lines.size()), lines, 16));
  Bytes code{0x00, 0x42};
  code.insert(code.end(), block.begin(), block.end());
  WriteSeed(folder, "l1code", 0, 1,
            Level1Tape(0x41FE, static_cast<std::uint16_t>(0x41FE + code.size()), code, 16));
  WriteSeed(folder, "l1dump", 0, 3, Level1Tape(0x4200, 0x4200, Bytes(0xCE10, 0x3E), 16));
  Bytes memory(0x10000);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i >> 5);
  WriteSeed(folder, "l1dumpfull", 0, 3, Level1Tape(0x4200, 0x4200, memory, 16));
  // A line that runs on over 2,000 lines pointing at E000h, each of them
  // cutting it early: once listed in a size that grew with the square.
  Bytes runOn = Level2Program(0x42E9, {{10, Text("\x80")}});
  runOn.resize(runOn.size() - 2);
  for (std::size_t number = 20; number < 2020; ++number) {
    runOn.insert(runOn.end(), {0x00, 0xE0, static_cast<std::uint8_t>(number),
                               static_cast<std::uint8_t>(number >> 8), 0x80, 0x00});
  }
  for (std::uint8_t job : {std::uint8_t{kLevel2Analysis}, std::uint8_t{kFirstTab + 2}})
    WriteOne(folder + "/l2runon_" + std::to_string(job), job, 1, 0, Level2BasicTape('A', runOn));
  return 0;
}
#endif
