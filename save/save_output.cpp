/*
 * Names the outputs of a save, writes them and words the message that reports success. A write
 * goes from the files through the kind's limit check and WriteExport into a temporary OutputFile,
 * which replaces the target only at Commit; WriteCleanWavTo sends the WAV to the caller's sink
 * instead. Names are built as a base and a tail, so that shortening and numbering touch the base
 * while the extensions stay whole. The overloads that take a kind fill in default options and call
 * the ones that take options.
 */
#include "save/save_output.h"

#include <algorithm>
#include <set>

#include "base/ascii_case.h"
#include "content/file_content.h"
#include "decode/speed_table.h"
#include "save/clean_wav.h"
#include "save/file_export.h"
#include "save/output_file.h"

namespace bitloom {
namespace {

const char* ContentExtension(TapeContent content) {
  switch (content) {
    case TapeContent::Basic: return ".bas";
    case TapeContent::System: return ".sys";
    case TapeContent::SingleD3: return ".edt";
    case TapeContent::Level1Dump: return ".bin";
    case TapeContent::Unknown: break;
  }
  return "";
}

const char* SpeedExtension(TapeSpeed speed) { return Describe(speed).extension; }

struct NameParts {
  std::string base;
  std::string tail;
};

// The order of the tail is fixed: a System file that did not decode cleanly, saved with type
// extensions, gets "(bad)", then ".sys", then the speed's extension, then the kind's.
NameParts ProposeParts(const TapeFile& file, const SaveOptions& options) {
  NameParts parts;
  if (options.name == NameSource::FromWav) parts.base = ReadContent(file).name;
  // Also reached with FromWav when the content has no name, so the file's own name stands in.
  if (parts.base.empty()) parts.base = file.name;
  parts.base = SafeFileName(parts.base);
  if (!file.ok) parts.tail += "(bad)";
  if (options.typeExtensions) {
    parts.tail += ContentExtension(file.contentType);
    // The requested speed is named only if the output changes speed. For a kind with one output
    // per file, or a file that keeps its own speed, the extension is that of the file's speed.
    const bool converted =
        options.speed && !OneOutputPerFile(options.kind) && !KeepsOwnSpeed(file, *options.speed);
    parts.tail += SpeedExtension(converted ? *options.speed : file.speed);
  }
  parts.tail += KindExtension(options.kind);
  return parts;
}

std::string Joined(const NameParts& parts) {
  // The min keeps the unsigned subtraction from wrapping when the tail alone is longer than the
  // limit; the base is then dropped and the tail kept whole. With a tail of 12 characters the base
  // keeps at most kMaxPathLength - 12.
  return parts.base.substr(0, kMaxPathLength - std::min(parts.tail.size(), kMaxPathLength)) + parts.tail;
}

template <typename File, typename List>
std::vector<File> Selected(List& files) {
  std::vector<File> selected;
  for (File f = files.head(); f; f = f->next.get()) {
    if (f->selected) selected.push_back(f);
  }
  return selected;
}

}  // namespace

bool SpeedsMixed(std::span<const TapeSpeed> speeds) {
  // An empty span never enters the loop, so front() is not called on it and the answer is false.
  for (TapeSpeed s : speeds) {
    if (s != speeds.front()) return true;
  }
  return false;
}

std::vector<TapeFile*> SelectedFiles(TapeFileList& files) { return Selected<TapeFile*>(files); }
std::vector<const TapeFile*> SelectedFiles(const TapeFileList& files) {
  return Selected<const TapeFile*>(files);
}

std::optional<UserMessage> WriteOutput(ExportFiles files, const SaveOptions& options,
                                       const std::string& path) {
  const ExportKind& row = ExportKindOf(options.kind);
  // Checked before Open, so a refused save creates no temporary file.
  if (row.limit) {
    if (auto refused = row.limit(files, options)) return refused;
  }
  OutputFile out;
  if (auto failure = out.Open(path)) return failure;
  if (!WriteExport(files, options, out)) {
    out.Abandon();
    return UserMessage{kErrorWritingFile, kTitleWhatBang, MessageIcon::Exclamation};
  }
  // Write errors the file has remembered surface here, since the flush inside Commit fails once a
  // write has failed.
  return out.Commit();
}

std::optional<UserMessage> WriteSave(TapeFileList& files, const SaveOptions& options,
                                     const std::string& path) {
  return WriteOutput(SelectedFiles(files), options, path);
}

bool WriteCleanWavTo(const TapeFileList& files, const SaveOptions& options, OutputSink& out) {
  const std::vector<const TapeFile*> selected = SelectedFiles(files);
  if (CleanWavLimit(selected, options)) return false;
  return WriteCleanWav(selected, options, out) && !out.failed();
}

UserMessage SavedMessage(const TapeFileList& files, SaveKind kind, std::uintmax_t bytes,
                         const std::string& path) {
  std::size_t count = 0;
  const TapeFile* only = nullptr;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (!f->selected) continue;
    ++count;
    // Holds the last selected file, so it is read below only when the count is exactly 1; with
    // none selected it stays null.
    only = f;
  }
  std::string text = "Saved ";
  text += count == 1 ? only->name : std::to_string(count) + " files";
  text += std::string(" as ") + ExportKindOf(kind).phrase + " of ";
  text += std::to_string(bytes) + (bytes == 1 ? " byte to\n" : " bytes to\n") + path;
  return {text, kTitlePlain, MessageIcon::Information};
}

UserMessage FolderSavedMessage(SaveKind kind, std::size_t written, std::size_t kept,
                               const std::string& folder) {
  // Appended piece by piece: a literal put before a string trips GCC 12's
  // -Wrestrict at -O3.
  std::string text = "Saved ";
  text += std::to_string(written);
  text += written == 1 ? " file as " : " files, each as ";
  text += ExportKindOf(kind).phrase;
  text += ", into\n";
  text += folder;
  if (kept > 0) {
    text += "\n";
    text += std::to_string(kept);
    text += kept == 1 ? " file already there kept" : " files already there kept";
  }
  return {text, kTitlePlain, MessageIcon::Information};
}

std::optional<UserMessage> WriteSave(TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path) {
  SaveOptions options;
  options.kind = kind;
  options.pauseSeconds = pauseSeconds;
  return WriteSave(files, options, path);
}

std::uint64_t SaveWavSamples(const TapeFileList& files, const SaveOptions& options) {
  return CleanWavSize(SelectedFiles(files), options) - kCleanWavHeaderBytes;
}

std::string ProposeSaveName(const TapeFile& file, const SaveOptions& options) {
  return Joined(ProposeParts(file, options));
}

std::string ProposeSaveName(const TapeFile& file, SaveKind kind) {
  SaveOptions options;
  options.kind = kind;
  return ProposeSaveName(file, options);
}

std::string SafeFileName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    const auto b = static_cast<unsigned char>(c);
    // ':' would name a drive or a stream of another file on Windows; the
    // others are refused there in any file name.
    if (b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  // A device's name opens the device on Windows, whatever extension follows.
  std::string upper = AsciiUpper(safe.substr(0, safe.find('.')));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  // Compared with the part before the first dot, upper-cased and without trailing blanks: "con
  // .bas" gives "CON" and comes back as "_con .bas", while "console.bas" is left alone.
  static const std::set<std::string> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (kDevices.count(upper)) return std::string("_").append(safe);
  return safe;
}

std::vector<std::string> ProposeFolderNames(const std::vector<const TapeFile*>& files,
                                            const SaveOptions& options) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const TapeFile* f : files) {
    NameParts parts = ProposeParts(*f, options);
    std::string name = Joined(parts);
    const std::string base = parts.base;
    // Files named A, a and A with the tail ".cas" become "A.cas", "a (2).cas" and "A (3).cas".
    // Each try starts again from the unnumbered base, so the numbers do not pile up.
    for (int n = 2; taken.count(AsciiLower(name)); ++n) {
      // The number survives the cut to the path limit.
      const std::string number = " (" + std::to_string(n) + ")";
      // Without this room Joined could cut the number off and give the same taken name on every
      // pass.
      parts.base = base.substr(0, kMaxPathLength - parts.tail.size() - number.size()) + number;
      name = Joined(parts);
    }
    taken.insert(AsciiLower(name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace bitloom
