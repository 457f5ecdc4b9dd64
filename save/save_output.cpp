#include "save/save_output.h"

#include <algorithm>
#include <set>

#include "content/file_content.h"
#include "save/cas_output.h"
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

const char* SpeedExtension(TapeSpeed speed) {
  switch (speed) {
    case TapeSpeed::L1: return ".l1";
    case TapeSpeed::L2: return ".l2";
    case TapeSpeed::HI: return ".hi";
  }
  return "";
}

// One file of a CAS or WAV: the bytes a tape at that speed carries.
struct OutgoingFile {
  std::vector<std::uint8_t> converted;  // empty: the file's own raw
  const std::uint8_t* bytes;
  std::uint32_t length;
  TapeSpeed speed;
};

std::vector<OutgoingFile> Outgoing(const TapeFileList& files, const std::optional<TapeSpeed>& speed) {
  std::vector<OutgoingFile> out;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (!f->selected) continue;
    OutgoingFile o{{}, f->raw.data(), f->rawLength(), f->speed};
    if (speed && *speed != f->speed && !KeepsOwnSpeed(*f, *speed)) {
      o.converted = RawAtSpeed(*f, *speed);
      o.bytes = o.converted.data();
      o.length = static_cast<std::uint32_t>(o.converted.size());
      o.speed = *speed;
    }
    out.push_back(std::move(o));
  }
  return out;
}

std::uint64_t WavSize(const std::vector<OutgoingFile>& files, std::uint32_t pauseSeconds) {
  std::uint64_t size = kCleanWavHeaderBytes;
  for (const OutgoingFile& f : files) size += CleanWavSamples(f.bytes, f.length, f.speed);
  if (files.size() > 1) size += (files.size() - 1) * pauseSeconds * std::uint64_t{kCleanWavRate};
  return size;
}

void WriteCleanWav(const std::vector<OutgoingFile>& files, std::uint32_t pauseSeconds, CleanWavWriter& wav) {
  wav.BeginWav();
  for (std::size_t i = 0; i < files.size(); ++i) {
    wav.AddTapeFile(files[i].bytes, files[i].length, files[i].speed);
    if (i + 1 < files.size() && pauseSeconds > 0) wav.AddPause(pauseSeconds);
  }
  wav.FinishWav();
}

struct NameParts {
  std::string base;
  std::string tail;
};

NameParts ProposeParts(const TapeFile& file, const SaveOptions& options) {
  NameParts parts;
  if (options.name == NameSource::FromWav) parts.base = ReadContent(file).name;
  if (parts.base.empty()) parts.base = file.name;
  parts.base = SafeFileName(parts.base);
  if (!file.ok) parts.tail += "(bad)";
  if (options.typeExtensions) {
    parts.tail += ContentExtension(file.contentType);
    const bool converted =
        options.speed && !OneOutputPerFile(options.kind) && !KeepsOwnSpeed(file, *options.speed);
    parts.tail += SpeedExtension(converted ? *options.speed : file.speed);
  }
  parts.tail += KindExtension(options.kind);
  return parts;
}

std::string Joined(const NameParts& parts) {
  return parts.base.substr(0, kMaxPathLength - std::min(parts.tail.size(), kMaxPathLength)) + parts.tail;
}

std::string Folded(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// What a kind makes of a file, for the message after a save.
const char* KindPhrase(SaveKind kind) {
  switch (kind) {
    case SaveKind::Cas: return "a CAS file";
    case SaveKind::BasBinary: return "a BASIC file";
    case SaveKind::BasAscii: return "a BASIC listing";
    case SaveKind::Cmd: return "a load module";
    case SaveKind::Asm: return "disassembly source";
    case SaveKind::Bin: return "bare bytes";
    case SaveKind::Analysis: return "an analysis";
    case SaveKind::Wav: return "a clean WAV";
  }
  return "a file";
}

}  // namespace

bool SpeedsMixed(std::span<const TapeSpeed> speeds) {
  for (TapeSpeed s : speeds) {
    if (s != speeds.front()) return true;
  }
  return false;
}

std::optional<UserMessage> WriteSave(const TapeFileList& files, const SaveOptions& options,
                                     const std::string& path) {
  const std::vector<OutgoingFile> outgoing = Outgoing(files, options.speed);
  // The size fields are 32-bit: refuse before anything is written.
  if (options.kind == SaveKind::Wav && WavSize(outgoing, options.pauseSeconds) > kMaxCleanWavBytes) {
    return UserMessage{kWavTooLarge, kTitleWhatBang, MessageIcon::Exclamation};
  }
  OutputFile out;
  if (auto failure = out.Open(path)) return failure;
  bool ok = true;
  if (options.kind == SaveKind::Wav) {
    CleanWavWriter wav(out);
    WriteCleanWav(outgoing, options.pauseSeconds, wav);
    ok = !wav.failed();
  } else {
    for (const OutgoingFile& f : outgoing) WriteCasFile(f.bytes, f.length, f.speed, out);
  }
  if (!ok) {
    out.Abandon();
    return UserMessage{kErrorWritingFile, kTitleWhatBang, MessageIcon::Exclamation};
  }
  return out.Commit();
}

bool WriteCleanWavTo(const TapeFileList& files, const SaveOptions& options, OutputSink& out) {
  const std::vector<OutgoingFile> outgoing = Outgoing(files, options.speed);
  if (WavSize(outgoing, options.pauseSeconds) > kMaxCleanWavBytes) return false;
  CleanWavWriter wav(out);
  WriteCleanWav(outgoing, options.pauseSeconds, wav);
  return !wav.failed() && !out.failed();
}

UserMessage SavedMessage(const TapeFileList& files, SaveKind kind, std::uintmax_t bytes,
                         const std::string& path) {
  std::size_t count = 0;
  const TapeFile* only = nullptr;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (!f->selected) continue;
    ++count;
    only = f;
  }
  std::string text = "Saved ";
  text += count == 1 ? only->name : std::to_string(count) + " files";
  text += std::string(" as ") + KindPhrase(kind) + " of ";
  text += std::to_string(bytes) + (bytes == 1 ? " byte to\n" : " bytes to\n") + path;
  return {text, "Bitloom", MessageIcon::Information};
}

UserMessage FolderSavedMessage(SaveKind kind, std::size_t written, std::size_t kept,
                               const std::string& folder) {
  // Appended piece by piece: a literal put before a string trips GCC 12's
  // -Wrestrict at -O3.
  std::string text = "Saved ";
  text += std::to_string(written);
  text += written == 1 ? " file as " : " files, each as ";
  text += KindPhrase(kind);
  text += ", into\n";
  text += folder;
  if (kept > 0) {
    text += "\n";
    text += std::to_string(kept);
    text += kept == 1 ? " file already there kept" : " files already there kept";
  }
  return {text, "Bitloom", MessageIcon::Information};
}

std::optional<UserMessage> WriteSave(const TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path) {
  SaveOptions options;
  options.kind = kind;
  options.pauseSeconds = pauseSeconds;
  return WriteSave(files, options, path);
}

std::uint64_t SaveWavSamples(const TapeFileList& files, const SaveOptions& options) {
  return WavSize(Outgoing(files, options.speed), options.pauseSeconds) - kCleanWavHeaderBytes;
}

std::string ProposeSaveName(const TapeFile& file, const SaveOptions& options) {
  return Joined(ProposeParts(file, options));
}

std::string ProposeSaveName(const TapeFile& file, SaveKind kind) {
  SaveOptions options;
  options.kind = kind;
  return ProposeSaveName(file, options);
}

const char* KindExtension(SaveKind kind) {
  switch (kind) {
    case SaveKind::Cas: return ".cas";
    case SaveKind::BasBinary: return ".bas";
    case SaveKind::BasAscii: return ".txt";
    case SaveKind::Cmd: return ".cmd";
    case SaveKind::Asm: return ".asm";
    case SaveKind::Bin: return ".bin";
    case SaveKind::Analysis: return ".txt";
    case SaveKind::Wav: return ".wav";
  }
  return "";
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
  std::string upper = safe.substr(0, safe.find('.'));
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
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
    for (int n = 2; taken.count(Folded(name)); ++n) {
      // The number survives the cut to the path limit.
      const std::string number = " (" + std::to_string(n) + ")";
      parts.base = base.substr(0, kMaxPathLength - parts.tail.size() - number.size()) + number;
      name = Joined(parts);
    }
    taken.insert(Folded(name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace bitloom
