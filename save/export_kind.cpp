/*
 * Keeps the constant table that ties each export kind to its names and function pointers, with the
 * lookups over it. A row is found by enum value or by command-line name, and its optional hooks
 * are null where they do not apply. WriteExport takes the text path when the row has `lines` and
 * otherwise calls `write`, so a row needs one of the two. It asks neither `refusal` nor `limit`;
 * whoever starts a save has to do that first. The table is static, so the pointers and references
 * handed out stay valid.
 */
#include "save/export_kind.h"

#include <algorithm>
#include <array>

#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/file_export.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

// A row needs a function even for a fixed yes, since a null `extracted` means that extract never
// writes the kind.
bool Always(const TapeFile&) { return true; }

// In the order the command line lists them. Extract writes a file's binary
// forms first, then the texts made from them, each in this order.
constexpr ExportKind kExportKinds[] = {
    {.kind = SaveKind::Cas,
     .cliName = "cas",
     .dialogName = "CAS",
     .extension = ".cas",
     .fileType = "emulator cassette file",
     .phrase = "a CAS file",
     .perFile = false,
     .extracted = Always,
     .write = WriteCas},
    {.kind = SaveKind::Wav,
     .cliName = "wav",
     .dialogName = "WAV",
     .extension = ".wav",
     .fileType = "audio file",
     .phrase = "a clean WAV",
     .perFile = false,
     .pause = true,
     .write = [](ExportFiles files, const SaveOptions& options,
                 OutputSink& out) { return WriteCleanWav(files, options, out); },
     .limit = [](ExportFiles files, const SaveOptions& options) { return CleanWavLimit(files, options); }},
    {.kind = SaveKind::BasBinary,
     .cliName = "bas",
     .dialogName = "BAS binary",
     .extension = ".bas",
     .fileType = "file",
     .phrase = "a BASIC file",
     .perFile = true,
     .refusal = RefuseBasicFile,
     .extracted = Always,
     .write = WriteBasicFile},
    {.kind = SaveKind::BasAscii,
     .cliName = "bas-ascii",
     .dialogName = "BAS ASCII",
     .extension = ".txt",
     .fileType = "file",
     .phrase = "a BASIC listing",
     .perFile = true,
     .refusal = RefuseBasicListing,
     .extracted = Always,
     .lines = BasicListingLines},
    {.kind = SaveKind::Cmd,
     .cliName = "cmd",
     .dialogName = "CMD",
     .extension = ".cmd",
     .fileType = "file",
     .phrase = "a load module",
     .perFile = true,
     .refusal = RefuseLoadModule,
     .extracted = Always,
     .write = WriteLoadModule},
    {.kind = SaveKind::Asm,
     .cliName = "asm",
     .dialogName = "DisASM",
     .extension = ".asm",
     .fileType = "file",
     .phrase = "disassembly source",
     .perFile = true,
     .disassemblyOptions = true,
     .refusal = RefuseDisassembly,
     .extracted = Always,
     .lines = AssemblySourceLines},
    {.kind = SaveKind::Bin,
     .cliName = "bin",
     .dialogName = "DAT/Binary",
     .extension = ".bin",
     .fileType = "file",
     .phrase = "bare bytes",
     .perFile = true,
     .extracted = ExtractsBinaryImage,
     .write = WriteBinaryImage},
    {.kind = SaveKind::Analysis,
     .cliName = "analysis",
     .dialogName = "Analysis",
     .extension = ".txt",
     .fileType = "file",
     .phrase = "an analysis",
     .perFile = true,
     .refusal = RefuseAnalysis,
     .lines = AnalysisLines},
};
// Each kind needs exactly one row: with 8 rows, a repeated kind would leave another kind's slot
// null in ByKind, and ExportKindOf dereferences that slot.
static_assert(std::size(kExportKinds) == kExportKindCount);

// Indexed by SaveKind.
std::array<const ExportKind*, kExportKindCount> ByKind() {
  // The table's order differs from the enum's: Wav is the second row but goes to slot 7, BasBinary
  // is the third and goes to slot 1.
  std::array<const ExportKind*, kExportKindCount> rows{};
  for (const ExportKind& row : kExportKinds) rows[static_cast<std::size_t>(row.kind)] = &row;
  return rows;
}

}  // namespace

std::span<const ExportKind> ExportKinds() { return kExportKinds; }

const ExportKind& ExportKindOf(SaveKind kind) {
  static const std::array<const ExportKind*, kExportKindCount> rows = ByKind();
  return *rows[static_cast<std::size_t>(kind)];
}

const ExportKind* ExportKindNamed(std::string_view cliName) {
  for (const ExportKind& row : kExportKinds) {
    if (cliName == row.cliName) return &row;
  }
  return nullptr;
}

std::string ListedKinds(const char* ExportKind::*name, bool (*which)(const ExportKind&),
                        std::string_view conjunction) {
  std::vector<const char*> names;
  for (const ExportKind& row : kExportKinds) {
    if (which(row)) names.push_back(row.*name);
  }
  // Appended piece by piece: a literal put before a string trips GCC 12's
  // -Wrestrict at -O3.
  std::string text;
  // For cas, wav and bin with "or", i = 0 adds "cas", i = 1 adds ", wav" and i = 2, the last, adds
  // " or bin" with no comma. One name stands alone, and no names give an empty string.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i + 1 == names.size() && i > 0) {
      text += ' ';
      text += conjunction;
      text += ' ';
    } else if (i > 0) {
      text += ", ";
    }
    text += names[i];
  }
  return text;
}

bool WriteExport(ExportFiles files, const SaveOptions& options, OutputSink& out) {
  const ExportKind& row = ExportKindOf(options.kind);
  if (row.text()) {
    // WriteTextLines reports nothing back, so a text kind returns true here whatever became of the
    // writes.
    for (TapeFile* f : files) WriteTextLines(row.lines(*f, options), options.trs80Text, out);
    return true;
  }
  return row.write(files, options, out);
}

}  // namespace bitloom
