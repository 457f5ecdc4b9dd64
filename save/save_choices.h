#pragma once
// What the save setup offers for a choice of files: a kind only when every
// chosen file can take it, the text and disassembly options for the kinds they
// serve, a speed only when every chosen file can be written at it (with the
// reason when not), and the naming boxes. The dialog shows this; the
// command-line tool refuses the same combinations.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "decode/speed_table.h"
#include "decode/tape_file.h"
#include "save/save_output.h"

namespace bitloom {

struct SaveChoices {
  std::array<bool, kExportKindCount> kinds{};  // by SaveKind
  bool trs80Text = false;                      // the kind is a text kind
  bool verboseAndTiming = false;
  bool pause = false;
  std::array<bool, kSpeeds.size()> speeds{};  // by TapeSpeed
  // Why a speed cannot be chosen: "" when it can.
  std::array<std::string, kSpeeds.size()> speedReasons;
  bool names = false;  // "from WAV" and "as set here"
  bool typeExtensions = false;

  bool Kind(SaveKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
  bool Speed(TapeSpeed speed) const { return speeds[static_cast<std::size_t>(speed)]; }
  const std::string& SpeedReason(TapeSpeed speed) const {
    return speedReasons[static_cast<std::size_t>(speed)];
  }
};

// CAS and WAV are always offered; the others need at least one chosen file.
SaveChoices ChoicesFor(const std::vector<const TapeFile*>& chosen, SaveKind kind);

// The options after a change of the chosen files or of the kind: a kind no
// longer offered falls back to CAS, a speed no longer offered is dropped.
SaveOptions Settled(SaveOptions options, const std::vector<const TapeFile*>& chosen);

}  // namespace bitloom
