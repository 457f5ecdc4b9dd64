// Every producer over arbitrary bytes: the first bytes choose the record's
// speed, kind and flags, the rest become its raw (and, for HI, framed) bytes.
// Built as a libFuzzer target, or with BITLOOM_FUZZ_SEED_WRITER as a small
// program that writes a seed corpus made from well-formed tapes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/content_view.h"
#include "analysis/hex_dump.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/list_sink.h"
#include "analysis/system_tape.h"
#include "decode/tape_file.h"

namespace {

constexpr bitloom::TapeContent kContents[] = {
    bitloom::TapeContent::Basic, bitloom::TapeContent::System, bitloom::TapeContent::SingleD3,
    bitloom::TapeContent::Level1Dump, bitloom::TapeContent::Unknown};
constexpr std::size_t kControlBytes = 3;

// Lines are only counted, so that the sink costs little per run.
class CountingSink : public bitloom::ListSink {
 public:
  void AddLine(std::string_view line) override {
    ++lines;
    // No producer writes a line that outgrows the window's text buffer.
    if (line.size() >= 360) __builtin_trap();
  }
  void SetHorizontalExtent(std::uint32_t pixels) override { extent = pixels; }
  std::size_t lines = 0;
  std::uint32_t extent = 0;
};

void FillFile(bitloom::TapeFile& file, const std::uint8_t* data, std::size_t size) {
  file.speed = static_cast<bitloom::TapeSpeed>(data[0] % 3);
  file.contentType = kContents[data[1] % 5];
  file.partialLastByte = data[2] & 1;
  file.ok = (data[2] >> 1) & 1;
  const std::uint8_t* rest = data + kControlBytes;
  const std::size_t length = size - kControlBytes;
  file.raw.AssignCopy(rest, length);
  if (file.speed == bitloom::TapeSpeed::HI) file.framed.AssignCopy(rest, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  bitloom::TapeFile file;
  FillFile(file, data, size);
  const std::uint8_t ok = file.ok;
  CountingSink sink;
  bitloom::ListContext context{sink, 8, 0};

  const std::uint32_t length = file.rawLength();
  bitloom::HexDump(true, file.raw.data(), length, 0xFFF0, context);
  bitloom::HexDump(false, file.raw.data(), length, 0, context);
  for (bool analysis : {true, false}) {
    file.ok = ok;
    bitloom::ListLevel2Basic(analysis, file, context);
    file.ok = ok;
    bitloom::ListLevel1Basic(analysis, file, context);
  }
  file.ok = ok;
  bitloom::AnalyseSystemTape(file, context);
  file.ok = ok;
  bitloom::AnalyseLevel1Code(file, context);
  file.ok = ok;
  bitloom::AnalyseLevel1Dump(file, context);
  for (int tab = -1; tab <= 4; ++tab) {
    file.ok = ok;
    bitloom::ShowFileContent(&file, tab, context);
  }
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

void WriteSeed(const std::string& folder, const std::string& name, std::uint8_t speed, std::uint8_t content,
               std::span<const std::uint8_t> body) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  const std::uint8_t control[kControlBytes] = {speed, content, 2};
  out.write(reinterpret_cast<const char*>(control), kControlBytes);
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (!out) std::fprintf(stderr, "cannot write %s\n", name.c_str());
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
  return 0;
}
#endif
