#include "save/save_output.h"

#include "save/cas_output.h"
#include "save/clean_wav.h"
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

void WriteCleanWav(const TapeFileList& files, std::uint32_t pauseSeconds, CleanWavWriter& wav) {
  wav.BeginWav();
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (!f->selected) continue;
    wav.AddTapeFile(f->raw.data(), f->rawLength(), f->speed);
    bool more = false;
    for (const TapeFile* g = f->next.get(); g && !more; g = g->next.get()) more = g->selected;
    if (more && pauseSeconds > 0) wav.AddPause(pauseSeconds);
  }
  wav.FinishWav();
}

}  // namespace

bool SpeedsMixed(std::span<const TapeSpeed> speeds) {
  for (TapeSpeed s : speeds) {
    if (s != speeds.front()) return true;
  }
  return false;
}

std::optional<UserMessage> WriteSave(const TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path) {
  // The size fields are 32-bit: refuse before anything is written.
  if (kind != SaveKind::Cas && CleanWavSize(files, pauseSeconds) > kMaxCleanWavBytes) {
    return UserMessage{kWavTooLarge, kTitleWhatBang, MessageIcon::Exclamation};
  }
  OutputFile out;
  if (auto failure = out.Open(path)) return failure;
  bool ok = true;
  if (kind == SaveKind::Cas) {
    WriteCas(files, out);
  } else {
    CleanWavWriter wav(out);
    WriteCleanWav(files, pauseSeconds, wav);
    ok = !wav.failed();
  }
  if (!ok) {
    out.Abandon();
    return UserMessage{kErrorWritingFile, kTitleWhatBang, MessageIcon::Exclamation};
  }
  return out.Commit();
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
  text += kind == SaveKind::Cas ? " as a CAS file of " : " as a clean WAV of ";
  text += std::to_string(bytes) + (bytes == 1 ? " byte to\n" : " bytes to\n") + path;
  return {text, "Bitloom", MessageIcon::Information};
}

std::string ProposeSaveName(const TapeFile& file, SaveKind kind) {
  std::string tail;
  if (!file.ok) tail += "(bad)";
  tail += ContentExtension(file.contentType);
  tail += SpeedExtension(file.speed);
  tail += kind == SaveKind::Cas ? ".cas" : ".wav";
  std::string name = file.name.substr(0, kMaxPathLength - tail.size());
  return name + tail;
}

}  // namespace bitloom
