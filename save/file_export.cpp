/*
 * Decides which tape files can take which export kind or speed, and produces the lines or bytes of
 * the per-file kinds. The Refuse functions and the writers serve as hooks of the export table, and
 * KindRefusal and ExportLines reach them through ExportKindOf. Functions that need decoded content
 * call ReadContent themselves, so no decoded state passes from a refusal check to the write after
 * it. Speed conversion is a separate path: ChosenSpeedRefusal has to accept the selection first,
 * then AtSpeed supplies either RawAtSpeed's bytes or the file's own.
 */
#include "save/file_export.h"

#include <algorithm>

#include "analysis/content_view.h"
#include "analysis/cp1252.h"
#include "analysis/level1_basic.h"
#include "analysis/level2_basic.h"
#include "analysis/list_sink.h"
#include "content/file_content.h"
#include "decode/framing.h"
#include "decode/speed_table.h"
#include "decode/tape_format.h"
#include "disasm/assembly_source.h"
#include "save/cmd_output.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kBasicFileMarker = 0xFF;  // a tokenised disk BASIC file starts with it
constexpr int kAnalysisTab = 1;

std::vector<std::string> CollectLines(TapeFile& file, bool listing) {
  VectorListSink sink;
  ListContext context{sink, 1, 0};
  if (listing) {
    if (HasLevel1Layout(file.speed)) ListLevel1Basic(false, file, context);
    else ListLevel2Basic(false, file, context);
  } else {
    ShowFileContent(&file, kAnalysisTab, context);
  }
  // The lines are a member of a local object, so without the explicit move they would be copied.
  return std::move(sink.lines);
}

void WriteSpan(std::span<const std::uint8_t> bytes, OutputSink& out) {
  if (!bytes.empty()) out.Write(bytes.data(), bytes.size());
}

}  // namespace

std::optional<std::string> KindRefusal(const TapeFile& file, SaveKind kind) {
  const ExportKind& row = ExportKindOf(kind);
  return row.refusal ? row.refusal(file) : std::nullopt;
}

std::optional<std::string> RefuseBasicFile(const TapeFile& file) {
  if (IsLevel2Basic(file)) return std::nullopt;
  return std::string("is not a Level II BASIC program");
}

std::optional<std::string> RefuseBasicListing(const TapeFile& file) {
  if (file.contentType == TapeContent::Basic) return std::nullopt;
  return std::string("is not a BASIC program");
}

std::optional<std::string> RefuseLoadModule(const TapeFile& file) {
  // The tape kind is tested first, so a BASIC file is told that it is not a SYSTEM tape rather
  // than that it lacks a transfer address.
  if (!IsSystemTape(file)) return std::string("is not a SYSTEM tape");
  if (!ReadContent(file).entry) return std::string("has no transfer address");
  return std::nullopt;
}

std::optional<std::string> RefuseDisassembly(const TapeFile& file) {
  if (!LoadsMachineCode(ContentKindOf(file)))
    return std::string("is not a SYSTEM tape, Level I dump or Level I code file");
  if (ReadContent(file).blocks.empty()) return std::string("loads no bytes to disassemble");
  return std::nullopt;
}

std::optional<std::string> RefuseAnalysis(const TapeFile& file) {
  if (HasAnalysis(file)) return std::nullopt;
  return std::string("has no analysis");
}

bool ExtractsBinaryImage(const TapeFile& file) {
  return file.contentType != TapeContent::Basic && !IsSystemTape(file);
}

std::optional<std::string> SpeedRefusal(const TapeFile& file, TapeSpeed target) {
  if (file.speed == target) return std::nullopt;
  // Only the files of one layout take one another's speed.
  if (HasLevel1Layout(file.speed)) return std::string("is a Level I file, and Level I files stay Level I");
  if (HasLevel1Layout(target))
    return std::string("is not a Level I file, and only Level I files are written at L1");
  return std::nullopt;
}

std::optional<std::string> ChosenSpeedRefusal(const std::vector<const TapeFile*>& chosen, TapeSpeed target) {
  // A file already at the target counts as converting too. With an L1 and an L2 file at target L2,
  // the L1 file is skipped and the save accepted; with L1 files alone, the first one's refusal is
  // returned. At target L1 no file counts as kept, so the first L2 or HI file stops the save.
  const bool anyConverts = std::any_of(chosen.begin(), chosen.end(),
                                       [target](const TapeFile* f) { return !KeepsOwnSpeed(*f, target); });
  for (const TapeFile* f : chosen) {
    if (anyConverts && KeepsOwnSpeed(*f, target)) continue;
    if (auto refusal = SpeedRefusal(*f, target)) return f->name + " " + *refusal;
  }
  return std::nullopt;
}

std::string KeptAtOwnSpeedNote(const std::vector<const TapeFile*>& chosen, TapeSpeed target) {
  std::vector<std::string> kept;
  for (const TapeFile* f : chosen) {
    if (KeepsOwnSpeed(*f, target)) kept.push_back(f->name);
  }
  if (kept.empty()) return {};
  std::string note;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Three kept files a, b and c read "a, b and c stay Level I".
    if (i > 0) note += i + 1 == kept.size() ? " and " : ", ";
    note += kept[i];
  }
  return note + (kept.size() == 1 ? " stays Level I" : " stay Level I");
}

std::vector<std::uint8_t> RawAtSpeed(const TapeFile& file, TapeSpeed target) {
  // A target that SpeedRefusal rejects yields the file's own raw bytes and no error, so callers
  // must settle the speed beforehand.
  if (target == file.speed || SpeedRefusal(file, target)) return {file.raw.begin(), file.raw.end()};
  const std::span<const std::uint8_t> payload = ReadContent(file).payload;
  const SpeedDescriptor& row = Describe(target);
  // A framed target takes its whole stream from HighSpeedRaw. Otherwise the stream is put together
  // here: kLevel2LeaderBytes leader bytes, one sync byte, then the payload.
  if (row.framed) return HighSpeedRaw(payload);
  std::vector<std::uint8_t> raw(kLevel2LeaderBytes, row.leaderByte);
  raw.push_back(row.syncByte);
  raw.insert(raw.end(), payload.begin(), payload.end());
  return raw;
}

TapeAtSpeed AtSpeed(const TapeFile& file, const std::optional<TapeSpeed>& speed) {
  // Until a conversion replaces it, `bytes` views the file's own raw data, so the file must
  // outlive the result.
  TapeAtSpeed tape{{}, {file.raw.data(), file.raw.size()}, file.speed};
  if (speed && *speed != file.speed && !KeepsOwnSpeed(file, *speed)) {
    tape.converted = RawAtSpeed(file, *speed);
    // This views a vector in the same struct. Moving the struct keeps the view valid, because a
    // moved vector hands over its buffer; the `bytes` of a copy would still point into the
    // original's `converted`.
    tape.bytes = tape.converted;
    tape.speed = *speed;
  }
  return tape;
}

std::vector<std::string> BasicListingLines(TapeFile& file, const SaveOptions&) {
  return CollectLines(file, true);
}

std::vector<std::string> AssemblySourceLines(TapeFile& file, const SaveOptions& options) {
  // The program the Disassembly tab follows, as source an assembler takes.
  return disasm::AssemblySource(LoadedProgram(ReadContent(file)), {options.verbose, options.timing});
}

std::vector<std::string> AnalysisLines(TapeFile& file, const SaveOptions&) {
  return CollectLines(file, false);
}

std::vector<std::string> ExportLines(TapeFile& file, const SaveOptions& options) {
  const ExportKind& row = ExportKindOf(options.kind);
  return row.lines ? row.lines(file, options) : std::vector<std::string>{};
}

void WriteTextLines(const std::vector<std::string>& lines, bool trs80Text, OutputSink& out) {
  for (const std::string& line : lines) {
    // Every line gets its terminator, the last one included. TRS-80 lines go out byte for byte,
    // with no conversion.
    if (trs80Text) {
      out.Write(line.data(), line.size());
      out.Write("\r", 1);
    } else {
      const std::string text = Cp1252ToUtf8(line);
      out.Write(text.data(), text.size());
      out.Write("\n", 1);
    }
  }
}

bool WriteBasicFile(ExportFiles files, const SaveOptions&, OutputSink& out) {
  for (TapeFile* file : files) {
    const FileContent content = ReadContent(*file);
    out.Write(&kBasicFileMarker, 1);
    if (content.kind == ContentKind::Level2Basic) WriteSpan(content.program, out);
  }
  return true;
}

bool WriteLoadModule(ExportFiles files, const SaveOptions&, OutputSink& out) {
  for (TapeFile* file : files) {
    const FileContent content = ReadContent(*file);
    if (LoadsMachineCode(content.kind)) WriteCmd(content, out);
  }
  return true;
}

bool WriteBinaryImage(ExportFiles files, const SaveOptions&, OutputSink& out) {
  for (TapeFile* file : files) {
    const FileContent content = ReadContent(*file);
    // Asked first, so a file that loads code is written as its memory image whatever its
    // contentType; what is neither code nor BASIC goes out as its payload.
    if (LoadsMachineCode(content.kind)) {
      WriteSpan(MemoryImage(content), out);
    } else if (file->contentType == TapeContent::Basic) {
      WriteSpan(content.program, out);
    } else {
      WriteSpan(content.payload, out);
    }
  }
  return true;
}

void WriteExport(TapeFile& file, const SaveOptions& options, OutputSink& out) {
  TapeFile* const one[] = {&file};
  // The result is dropped: the text path and the three binary writers above return true on every
  // path.
  WriteExport(one, options, out);
}

std::optional<UserMessage> WriteFileExport(TapeFile& file, const SaveOptions& options,
                                           const std::string& path) {
  TapeFile* const one[] = {&file};
  return WriteOutput(one, options, path);
}

}  // namespace bitloom
