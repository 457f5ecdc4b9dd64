#pragma once
// The export kinds as one table: a row per kind with its names, extension,
// which files can take it and why not, and its writer. The save setup's
// buttons, the command line's --as, extract's forms of each file and the
// proposed names all read it; a new kind is a new row and its writer (and, for
// the window, a radio button in template 130 with the row's dialog name).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/user_message.h"
#include "decode/tape_file.h"
#include "save/output_sink.h"

namespace bitloom {

// The places, counted from 0, of the eight kind buttons of the save setup.
enum class SaveKind : std::uint32_t {
  Cas = 0,
  BasBinary = 1,
  BasAscii = 2,
  Cmd = 3,
  Asm = 4,
  Bin = 5,
  Analysis = 6,
  Wav = 7,
};

// The rows of the table, one per SaveKind.
inline constexpr std::size_t kExportKindCount = 8;

struct SaveOptions;

// The files one output is made of, in list order: every chosen file for a kind
// that puts them together, one file for a per-file kind. The text kinds run the
// analysers, which may clear a file's `ok` as showing its tab does.
using ExportFiles = std::span<TapeFile* const>;

struct ExportKind {
  SaveKind kind;
  const char* cliName;     // save --as
  const char* dialogName;  // the caption of its button in the save setup
  const char* extension;
  const char* fileType;             // the save dialog's filter: "<fileType> (*<extension>)"
  const char* phrase;               // what the message after a save calls the output
  bool perFile;                     // one output per chosen file; else one for all of them
  bool disassemblyOptions = false;  // verbose and timing
  bool pause = false;               // seconds of silence between files
  // Why a file cannot be written as this kind, as a phrase that follows the
  // file's name ("is not a Level II BASIC program"); null: every file can.
  std::optional<std::string> (*refusal)(const TapeFile&) = nullptr;
  // Whether extract writes this kind for a file that can take it; null: never.
  bool (*extracted)(const TapeFile&) = nullptr;
  // A text kind: the lines of one file, as Windows-1252 bytes.
  std::vector<std::string> (*lines)(TapeFile&, const SaveOptions&) = nullptr;
  // A binary kind: the bytes of one output; false when memory ran out.
  bool (*write)(ExportFiles, const SaveOptions&, OutputSink&) = nullptr;
  // What stops the output before anything is written; null: nothing.
  std::optional<UserMessage> (*limit)(ExportFiles, const SaveOptions&) = nullptr;

  bool text() const { return lines != nullptr; }
};

// In the order the command line lists them.
std::span<const ExportKind> ExportKinds();
const ExportKind& ExportKindOf(SaveKind kind);
// nullptr for a name no row has.
const ExportKind* ExportKindNamed(std::string_view cliName);

// The names of the rows `which` picks, in table order, joined as a sentence
// does: "cas, wav or bin", "cas and wav".
std::string ListedKinds(const char* ExportKind::*name, bool (*which)(const ExportKind&),
                        std::string_view conjunction);

// CAS and WAV put every chosen file into one output; the others write one
// output per chosen file.
inline bool OneOutputPerFile(SaveKind kind) { return ExportKindOf(kind).perFile; }
// Text kinds come as TRS-80 text or as PC text.
inline bool IsTextKind(SaveKind kind) { return ExportKindOf(kind).text(); }
// The one extension of a kind: ".cas", ".bas", ".txt", ...
inline const char* KindExtension(SaveKind kind) { return ExportKindOf(kind).extension; }

// The bytes of one output of the options' kind, on out; false when memory ran
// out. What the window, save and extract write, before the file is put in place.
bool WriteExport(ExportFiles files, const SaveOptions& options, OutputSink& out);

}  // namespace bitloom
