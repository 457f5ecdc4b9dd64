/*
 * Turns one recording into a folder of exports with an index.json. The recording is loaded into a
 * Session, whose linked list of files is then walked twice: the first walk applies the verdicts
 * and gathers the files so that their names can be proposed together, the second writes the
 * exports and adds one index entry per file. Both walks keep the list order, so a position n means
 * the same file in the names, the verdicts and the index. A failed export is reported and makes
 * the status 1, but the walk goes on.
 */
#include "cli/extract.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/ascii_case.h"
#include "content/file_content.h"
#include "decode/tape_file.h"
#include "save/file_export.h"
#include "save/output_file.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

namespace fs = std::filesystem;

const std::string_view kWavExtension = KindExtension(SaveKind::Wav);
const std::string_view kCasExtension = KindExtension(SaveKind::Cas);

// The size test has to come first, because the subtraction would wrap around for a name shorter
// than the extension.
bool EndsWithWav(const std::string& name) {
  return name.size() >= kWavExtension.size() &&
         AsciiLower(name.substr(name.size() - kWavExtension.size())) == kWavExtension;
}

// Returns the message of the step that failed, Open or Commit, and nullopt when both went through.
std::optional<UserMessage> WriteText(const std::string& path, const std::string& text) {
  OutputFile out;
  if (auto failure = out.Open(path)) return failure;
  out.Write(text.data(), text.size());
  return out.Commit();
}

}  // namespace

std::string ExtractFolder(const std::string& outDir, const std::string& recordingPath) {
  std::string name = fs::path(recordingPath).filename().string();
  // "Side1.WAV" gives the folder "Side1". A recording named just ".wav" keeps its name, since
  // cutting it would leave nothing and put the exports straight into outDir.
  if (EndsWithWav(name) && name.size() > kWavExtension.size())
    name.resize(name.size() - kWavExtension.size());
  return (fs::path(outDir) / name).string();
}

int ExtractRecording(const std::string& path, const std::string& outDir, bool pcText, const ReadChoice& read,
                     Io io) {
  Session s(read);
  const bool rescue = read.rescue;
  const int status = Load(path, s, io);
  if (status != 0) return status;

  const std::string folder = ExtractFolder(outDir, path);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // This check decides, not the error code above: a folder that was already there will do, while a
  // plain file of that name is refused.
  if (!fs::is_directory(folder, ec)) {
    io.err << "bitloom-cli extract: cannot make the folder " << folder << "\n";
    return 1;
  }

  std::vector<const TapeFile*> order;
  std::vector<std::optional<Verdict>> verdicts;
  for (TapeFile* f = s.files.head(); f; f = f->next.get()) {
    // Names carry "(bad)" by the flag the user would see after the analysis.
    verdicts.push_back(ApplyVerdict(*f));
    order.push_back(f);
  }
  // Names are asked for as .cas names without type extensions, so that each ends in one known
  // extension.
  SaveOptions naming;
  naming.kind = SaveKind::Cas;
  naming.name = NameSource::FromWav;
  naming.typeExtensions = false;
  const std::vector<std::string> casNames = ProposeFolderNames(order, naming);

  int result = 0;
  nlohmann::ordered_json index = nlohmann::ordered_json::array();
  std::size_t n = 0;
  for (TapeFile* f = s.files.head(); f; f = f->next.get(), ++n) {
    // "GAME.cas" gives the base "GAME", to which each export kind below adds its own extension.
    const std::string base = casNames[n].substr(0, casNames[n].size() - kCasExtension.size());
    nlohmann::ordered_json written = nlohmann::ordered_json::array();
    auto done = [&](const std::string& name, std::optional<UserMessage> failure) {
      if (failure) {
        PrintMessage(*failure, io);
        result = 1;
        return;
      }
      io.out << (fs::path(folder) / name).string() << "\n";
      written.push_back(name);
    };

    // The forms the file is used in first, then the texts made from them.
    for (const bool text : {false, true}) {
      for (const ExportKind& kind : ExportKinds()) {
        // The test that `extracted` is set must stand before its call, since not every kind need
        // have one.
        if (kind.text() != text || !kind.extracted || !kind.extracted(*f) || KindRefusal(*f, kind.kind))
          continue;
        SaveOptions options;
        options.kind = kind.kind;
        options.trs80Text = !pcText;
        const std::string name = base + kind.extension;
        done(name, WriteFileExport(*f, options, (fs::path(folder) / name).string()));
      }
    }

    // The number counts from 1, as save --files and show --file do. A file without a verdict gets
    // null, so the key is still there.
    index.push_back({{"number", n + 1},
                     {"name", f->name},
                     {"tapeName", ReadContent(*f).name},
                     {"speed", SpeedLabel(f->speed)},
                     {"kind", ContentLabel(f->contentType)},
                     {"status", f->ok ? "OK" : "Bad"},
                     {"verdict", verdicts[n] ? nlohmann::ordered_json(VerdictText(*verdicts[n]))
                                             : nlohmann::ordered_json(nullptr)},
                     {"headerPos", f->headerPos},
                     {"dataPos", f->dataPos},
                     {"endPos", f->endPos},
                     {"headerSeconds", SampleSeconds(f->headerPos, s.rec.sampleRate)},
                     {"dataSeconds", SampleSeconds(f->dataPos, s.rec.sampleRate)},
                     {"endSeconds", SampleSeconds(f->endPos, s.rec.sampleRate)},
                     {"problemPos", f->problemPos},
                     {"written", written}});
    if (rescue) {
      // As scan --json gives them, and only with --rescue.
      nlohmann::ordered_json uncertain = nlohmann::ordered_json::array();
      for (const UncertainByte& u : f->uncertain) uncertain.push_back({{"offset", u.offset}, {"pos", u.pos}});
      // index.back() is the entry pushed just above, so this has to follow the push.
      index.back()["uncertain"] = uncertain;
      index.back()["decoder"] = DecoderLabel(f->decoder);
    }
  }
  const nlohmann::ordered_json doc = {{"path", path}, {"files", index}};
  // By default dump throws on bytes that are not valid UTF-8, which a name could hold; `replace`
  // substitutes them, and the index still gets written.
  if (auto failure =
          WriteText((fs::path(folder) / "index.json").string(),
                    doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")) {
    PrintMessage(*failure, io);
    result = 1;
  } else {
    io.out << (fs::path(folder) / "index.json").string() << "\n";
  }
  return result;
}

}  // namespace bitloom
