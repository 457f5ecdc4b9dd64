#pragma once
// What the three Level I analysers share: the leader and sync byte every
// Level I tape starts with, and the verdict on its end address.

#include <cstdint>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"
#include "content/file_content.h"
#include "decode/tape_format.h"

namespace bitloom {

// The header line and the stray bytes before the A5h, as the content model
// read them.
inline void ListLevel1Header(const FileContent& c, ListContext& context) {
  const std::uint8_t* d = c.bytes.data();
  const auto end = static_cast<std::uint32_t>(c.bytes.size());
  context.MarkLine(d);
  if (end > 0 && d[0] == kPulseLeaderByte && c.leaderZeros < end && d[c.leaderZeros] == kPulseSync)
    context.list.AddLine(Format("Header level 1 %u times 00h then A5h", c.leaderZeros));
  if (!c.strayBytes.empty()) {
    context.list.AddLine("extra data in header before A5h ignored");
    HexDump(false, d + c.strayBytes.first, c.strayBytes.size(), 0, context);
  }
}

// What follows "Stop address XXXXh ": whether it agrees with the length, and
// how much RAM it takes.
inline const char* StopAddressText(const FileContent& c, std::uint32_t start) {
  constexpr std::uint32_t kEnd4K = 0x5000;
  constexpr std::uint32_t kEnd16K = 0x8000;
  const Fault* fault = c.Find(FaultKind::StopAddress);
  const std::uint32_t stop = c.stop.value_or(0);
  if (!fault || fault->severity != Severity::Bad) {
    if (stop < kEnd4K) return "ok";
    return stop < kEnd16K ? "ok but exceedes 4K RAM" : "ok but exceedes 16K RAM";
  }
  if (stop <= start) return "bad";
  if (stop < kEnd4K) return "mismatch but within 4K RAM";
  if (stop < kEnd16K) return "mismatch but within 16K RAM";
  return "mismatch and very unlikely";
}

// The analysis's last line from the model's verdict; a "bad" one clears ok.
inline void AddVerdict(const FileContent& c, TapeFile& file, ListSink& list) {
  const Verdict verdict = c.verdict().value_or(Verdict::AllOk);
  AddVerdict(verdict == Verdict::Bad, verdict == Verdict::Suspicious, file, list);
}

}  // namespace bitloom
