// The readers of .cas tapes, /CMD load modules and BASIC files from any
// bytes, read as they come and at each speed choice. A read either fails
// with nothing made, or gives non-empty tapes: a .cas is cut into files that
// join back to exactly its bytes, a high-speed one led by its leader; a
// program's line chain points line to line and ends in its end marker. Each
// tape is framed and classified as a decoded one would be.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/alloc_ledger.h"
#include "decode/framing.h"
#include "decode/tape_format.h"
#include "intake/tape_image.h"

namespace {

#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

using namespace bitloom;

// Pointers, numbers, text and 00h from start up to the 0000h end marker.
void CheckLineChain(const std::vector<std::uint8_t>& program, std::uint32_t start) {
  std::size_t at = 0;
  for (;;) {
    Require(at + 2 <= program.size());
    const std::uint32_t next = program[at] | program[at + 1] << 8;
    if (next == 0) break;
    const std::size_t following = at + (next - (start + at));
    Require(following > at + 4 && following <= program.size() && program[following - 1] == 0x00);
    at = following;
  }
  Require(at + 2 == program.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const InputKind kind = DetectInputKind(bytes);
  // The speed choice only changes how a .cas and text are read.
  const bool speedMatters = kind == InputKind::Cas || kind == InputKind::BasicText;
  for (const IntakeOptions options :
       {IntakeOptions{}, IntakeOptions{TapeSpeed::L1}, IntakeOptions{TapeSpeed::L2}}) {
    if (options.speed && !speedMatters) break;
    const Intake in = ReadTapeImages(bytes, "fuzz.bin", options);
    if (in.failure) {
      Require(in.tapes.empty());
      continue;
    }
    Require(in.kind == kind && !in.tapes.empty());
    std::vector<std::uint8_t> joined;
    for (const TapeImage& t : in.tapes) {
      Require(!t.raw.empty());
      if (t.speed == TapeSpeed::HI) Require(t.raw.front() == kHiLeaderByte);
      if (options.speed && t.speed != TapeSpeed::HI)
        Require(t.speed == *options.speed || kind == InputKind::Cmd || kind == InputKind::BasicTokenised);
      joined.insert(joined.end(), t.raw.begin(), t.raw.end());
      TapeFile file;
      file.speed = t.speed;
      Require(file.raw.AssignCopy(t.raw.data(), t.raw.size()));
      FrameAndClassify(file);
      if (kind == InputKind::Cmd) Require(file.contentType == TapeContent::System);
      if (kind == InputKind::BasicTokenised || (kind == InputKind::BasicText && t.speed == TapeSpeed::L2))
        Require(file.contentType == TapeContent::Basic);
    }
    if (kind == InputKind::Cas) Require(joined == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (kind == InputKind::BasicText && options.speed != TapeSpeed::L1) {
      const TokenisedProgram p = TokeniseLevel2Text(bytes);
      Require(!p.failure);
      CheckLineChain(p.program, kLevel2BasicStart);
    }
  }
  Require(Ledger().Count() == 0);
  return 0;
}
