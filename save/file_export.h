#pragma once
// The kinds that write one output per tape file: BAS binary, BAS ASCII, CMD,
// DisASM, DAT/Binary and Analysis, as the table of export kinds names them;
// which files can take which kind; and the speed conversion of a CAS or WAV.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/user_message.h"
#include "decode/speed_table.h"
#include "decode/tape_file.h"
#include "save/export_kind.h"
#include "save/output_sink.h"
#include "save/save_output.h"

namespace bitloom {

// nullopt when the file can be written as this kind; otherwise why not, as a
// phrase that follows the file's name ("is not a Level II BASIC program").
std::optional<std::string> KindRefusal(const TapeFile& file, SaveKind kind);
// The same for writing the file's tape at another speed (as CAS or WAV).
std::optional<std::string> SpeedRefusal(const TapeFile& file, TapeSpeed target);
// Whether a CAS or WAV of several files at this speed keeps the file at its
// own: Level I files stay Level I while the others are converted.
inline bool KeepsOwnSpeed(const TapeFile& file, TapeSpeed target) {
  return HasLevel1Layout(file.speed) && !HasLevel1Layout(target);
}
// The first reason a save of the chosen files at this speed cannot be done
// ("file 3 is a Level I file, ..."), or nullopt. Level I files among others
// are kept as they are; only files that all stay Level I refuse L2 and HI.
std::optional<std::string> ChosenSpeedRefusal(const std::vector<const TapeFile*>& chosen, TapeSpeed target);
// "file 3 stays Level I" for the Level I files a save at this speed keeps;
// empty when it keeps none.
std::string KeptAtOwnSpeedNote(const std::vector<const TapeFile*>& chosen, TapeSpeed target);

// The raw bytes of the file's tape at the target speed: the bytes after the
// sync byte unchanged, the leader, sync byte and framing of the target speed.
// Only L2 and HI convert into each other; at its own speed a file is its raw.
std::vector<std::uint8_t> RawAtSpeed(const TapeFile& file, TapeSpeed target);

// A file's tape as a CAS or WAV carries it: its own raw bytes, or at the
// chosen speed those of RawAtSpeed (a Level I file keeps its own).
struct TapeAtSpeed {
  std::vector<std::uint8_t> converted;  // empty: the file's own raw
  std::span<const std::uint8_t> bytes;
  TapeSpeed speed;
};
TapeAtSpeed AtSpeed(const TapeFile& file, const std::optional<TapeSpeed>& speed);

// The rows of the per-file kinds: which files each refuses, and what it writes.
std::optional<std::string> RefuseBasicFile(const TapeFile& file);
std::optional<std::string> RefuseBasicListing(const TapeFile& file);
std::optional<std::string> RefuseLoadModule(const TapeFile& file);
std::optional<std::string> RefuseDisassembly(const TapeFile& file);
std::optional<std::string> RefuseAnalysis(const TapeFile& file);
bool WriteBasicFile(ExportFiles files, const SaveOptions& options, OutputSink& out);
bool WriteLoadModule(ExportFiles files, const SaveOptions& options, OutputSink& out);
bool WriteBinaryImage(ExportFiles files, const SaveOptions& options, OutputSink& out);
std::vector<std::string> BasicListingLines(TapeFile& file, const SaveOptions& options);
std::vector<std::string> AssemblySourceLines(TapeFile& file, const SaveOptions& options);
std::vector<std::string> AnalysisLines(TapeFile& file, const SaveOptions& options);
// Extract writes the binary image only of a file that is neither a BASIC
// program nor a SYSTEM tape: those have forms of their own.
bool ExtractsBinaryImage(const TapeFile& file);

// The list lines of a text kind, as Windows-1252 bytes: the Basic tab's
// listing for BAS ASCII, assembler source of what the Disassembly tab follows
// for DisASM, the Analysis tab's lines for Analysis. The analysers may clear
// the file's `ok`, as showing the tab does.
std::vector<std::string> ExportLines(TapeFile& file, const SaveOptions& options);
// TRS-80 text: each line and 0Dh. PC text: each line in UTF-8, converted as
// the list shows its characters, and LF.
void WriteTextLines(const std::vector<std::string>& lines, bool trs80Text, OutputSink& out);

// The bytes of one file as the options' kind (the caller has checked KindRefusal).
void WriteExport(TapeFile& file, const SaveOptions& options, OutputSink& out);
// The same, put in place safely at path; nullopt on success.
std::optional<UserMessage> WriteFileExport(TapeFile& file, const SaveOptions& options,
                                           const std::string& path);

}  // namespace bitloom
