// bitloom-cli: the command-line front end over the core. It loads a recording
// exactly as the window does, so what it prints is what the window shows.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/content_view.h"
#include "analysis/list_sink.h"
#include "base/alloc_ledger.h"
#include "base/native_path.h"
#include "base/user_message.h"
#include "analysis/cp1252.h"
#include "decode/tape_file.h"
#include "decode/tape_load.h"
#include "rescue/rescue.h"
#include "save/save_output.h"
#include "wav/recording.h"

namespace bitloom {
namespace {

constexpr int kExitUsage = 64;

void PrintMessage(const UserMessage& m) { std::cerr << m.title << ": " << m.text << "\n"; }

// The recording and its decoded files, loaded as the window loads them.
struct Session {
  Recording rec;
  TapeFileList files;
  bool rescue = false;  // decode with the rescue decoder
};

// 0 when at least one file was decoded, 1 when none was found, 2 when the
// reader failed; the messages go to stderr in the order the window shows them.
int Load(const std::string& path, Session& s) {
  const TapeLoad load =
      s.rescue ? RescueTapeFiles(path, s.rec, s.files) : LoadTapeFiles(path, s.rec, s.files);
  if (load.readFailure) PrintMessage(*load.readFailure);
  if (!load.found) PrintMessage(NoTapeFileMessage(kNoHeaderDetected));
  if (load.readFailure) return 2;
  return load.found ? 0 : 1;
}

// What the window's list box would hold; the CLI has no font, so one pixel a
// character stands in for the measured width.
struct CapturedList {
  VectorListSink sink;
  ListContext context{sink, 1, 9};
  CapturedList() = default;
  CapturedList(const CapturedList&) = delete;
};

// Runs the producer of the file's default tab, as selecting it in the window
// does; the analysers may revise `ok` on the way.
void SelectAndFill(TapeFile& file, CapturedList& list) {
  list.sink.Clear();
  ShowFileContent(&file, DefaultViewTab(&file), list.context);
}

std::string Hex(const LedgerBytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

int Scan(const std::string& path, bool json, bool rescue) {
  Session s;
  s.rescue = rescue;
  const int status = Load(path, s);
  if (status == 2) return status;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (TapeFile* f = s.files.head(); f; f = f->next.get()) {
    const bool classifiedOk = f->ok != 0;
    CapturedList list;
    SelectAndFill(*f, list);
    if (json) {
      files.push_back(
          {{"name", f->name},
           {"speed", SpeedLabel(f->speed)},
           {"contentType", static_cast<unsigned>(f->contentType)},
           {"kind", ContentLabel(f->contentType)},
           {"classifiedOk", classifiedOk},
           {"ok", f->ok != 0},
           {"scanStart", f->scanStart},
           {"headerPos", f->headerPos},
           {"dataPos", f->dataPos},
           {"endPos", f->endPos},
           {"headerSeconds", SampleSeconds(f->headerPos, s.rec.sampleRate)},
           {"dataSeconds", SampleSeconds(f->dataPos, s.rec.sampleRate)},
           {"endSeconds", SampleSeconds(f->endPos, s.rec.sampleRate)},
           {"problemPos", f->problemPos},
           {"polarity", f->polarity},
           {"hiLevel", f->speed == TapeSpeed::HI ? f->hiLevel : 0},
           {"partialLastByte", f->partialLastByte},
           {"raw", Hex(f->raw)},
           {"framed", f->framed ? nlohmann::ordered_json(Hex(f->framed)) : nlohmann::ordered_json(nullptr)}});
      if (rescue) {
        // Only with --rescue, so that the exact decoder's output stays as it was.
        nlohmann::ordered_json uncertain = nlohmann::ordered_json::array();
        for (const UncertainByte& u : f->uncertain)
          uncertain.push_back({{"offset", u.offset}, {"pos", u.pos}});
        files.back()["uncertain"] = uncertain;
        files.back()["decoder"] = DecoderLabel(f->decoder);
      }
    } else {
      const std::uint32_t rate = s.rec.sampleRate;
      std::printf("%-8s %s %s %-3s header %u (%s) data %u (%s) end %u (%s) problem %u raw %u bytes\n",
                  f->name.c_str(), SpeedLabel(f->speed), ContentLabel(f->contentType), f->ok ? "OK" : "Bad",
                  f->headerPos, SampleTime(f->headerPos, rate).c_str(), f->dataPos,
                  SampleTime(f->dataPos, rate).c_str(), f->endPos, SampleTime(f->endPos, rate).c_str(),
                  f->problemPos, f->rawLength());
    }
  }
  if (json) {
    nlohmann::ordered_json out = {{"path", path},
                                  {"sampleRate", s.rec.sampleRate},
                                  {"sampleCount", s.rec.sampleCount},
                                  {"sixteenBit", s.rec.sixteenBit},
                                  {"files", files}};
    std::cout << out.dump(2) << "\n";
  }
  return status;
}

// "all" or a comma list of 1-based numbers; nullopt when the text is malformed.
std::optional<std::set<std::size_t>> ParseFileList(const std::string& text, std::size_t count) {
  std::set<std::size_t> chosen;
  if (text == "all") {
    for (std::size_t i = 1; i <= count; ++i) chosen.insert(i);
    return chosen;
  }
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 9)
      return std::nullopt;
    chosen.insert(std::stoul(item));
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

int Save(const std::string& path, std::string out, const std::string& filesText, bool wav,
         std::optional<std::uint32_t> pause, bool rescue) {
  Session s;
  s.rescue = rescue;
  const int status = Load(path, s);
  if (status != 0) return status;
  const std::size_t count = s.files.size();
  auto chosen = ParseFileList(filesText, count);
  if (!chosen) {
    std::cerr << "bitloom-cli save: --files takes \"all\" or numbers such as 1,3\n";
    return kExitUsage;
  }
  for (std::size_t n : *chosen) {
    if (n < 1 || n > count) {
      std::cerr << "bitloom-cli save: there is no file " << n << " (the recording holds " << count
                << (count == 1 ? " file)\n" : " files)\n");
      return 1;
    }
  }
  std::vector<TapeSpeed> speeds;
  std::size_t n = 1;
  const TapeFile* first = nullptr;
  for (TapeFile* f = s.files.head(); f; f = f->next.get(), ++n) {
    // The proposed name carries "(bad)" by the flag the user would see.
    CapturedList list;
    SelectAndFill(*f, list);
    f->selected = chosen->count(n) ? 1 : 0;
    if (f->selected) {
      speeds.push_back(f->speed);
      if (!first) first = f;
    }
  }
  const SaveKind kind = wav ? SaveKind::Wav : SaveKind::Cas;
  // Without a pause given, propose what the save dialog proposes.
  const std::uint32_t pauseSeconds = pause ? *pause : ProposedPause(SpeedsMixed(speeds));
  if (out.empty()) out = ProposeSaveName(*first, kind);
  if (auto failure = WriteSave(s.files, kind, pauseSeconds, out)) {
    PrintMessage(*failure);
    return 1;
  }
  std::cout << out << "\n";
  return 0;
}

int Show(const std::string& path, std::size_t fileNumber, const std::optional<std::string>& tab, bool cp1252,
         bool tabsOnly, bool rescue) {
  Session s;
  s.rescue = rescue;
  const int status = Load(path, s);
  if (status != 0) return status;
  const std::size_t count = s.files.size();
  TapeFile* file = fileNumber >= 1 ? s.files.Nth(fileNumber - 1) : nullptr;
  if (!file) {
    std::cerr << "bitloom-cli show: there is no file " << fileNumber << " (the recording holds " << count
              << (count == 1 ? " file)\n" : " files)\n");
    return 1;
  }
  CapturedList list;
  SelectAndFill(*file, list);
  const FileStatusTexts fileStatus = StatusTexts(file);
  const std::vector<std::string> captions = ViewTabCaptions(file);
  int chosen = DefaultViewTab(file);
  if (tab) {
    chosen = -1;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      if (captions[i] == *tab) chosen = static_cast<int>(i);
    }
    if (chosen < 0 && !tab->empty() && tab->find_first_not_of("0123456789") == std::string::npos &&
        tab->size() < 4) {
      const int index = std::stoi(*tab);
      if (index < static_cast<int>(captions.size())) chosen = index;
    }
    if (chosen < 0) {
      std::cerr << "bitloom-cli show: file " << fileNumber << " has no tab \"" << *tab << "\"; its tabs are:";
      for (const std::string& c : captions) std::cerr << " \"" << c << "\"";
      std::cerr << "\n";
      return 1;
    }
  }
  auto print = [cp1252](std::string_view line) {
    const std::string text = cp1252 ? std::string(line) : Cp1252ToUtf8(line);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  };
  if (tabsOnly) {
    for (const std::string& c : captions) print(c);
    print(fileStatus.ok + " " + fileStatus.speed + " " + fileStatus.content);
    return 0;
  }
  if (chosen != DefaultViewTab(file)) {
    // A tab change refills the list only.
    list.sink.Clear();
    ShowFileContent(file, chosen, list.context);
  }
  for (const std::string& line : list.sink.lines) print(line);
  return 0;
}

int Run(int argc, char** argv) {
  CLI::App app{"Bitloom recovers TRS-80 cassette tapes from WAV recordings.", "bitloom-cli"};
  app.require_subcommand(1);

  std::string path;
  bool json = false;
  CLI::App* scan = app.add_subcommand("scan", "List the tape files found in a recording");
  scan->add_option("FILE", path, "the WAV recording")->required();
  scan->add_flag("--json", json, "write one JSON object with every field of every file");
  bool rescue = false;
  const char* rescueHelp = "decode with the rescue decoder (for worn tapes; marks uncertain bytes)";
  scan->add_flag("--rescue", rescue, rescueHelp);

  std::string out, filesText = "1";
  bool wav = false;
  std::optional<std::uint32_t> pause;
  CLI::App* save = app.add_subcommand("save", "Save decoded files as a .cas file or a clean WAV");
  save->add_option("FILE", path, "the WAV recording")->required();
  save->add_option("OUT", out, "the file to write (default: the proposed name, here)");
  save->add_option("--files", filesText, "which files: all, or numbers such as 1,3 (default 1)");
  save->add_flag("--wav", wav, "write a clean WAV recording instead of a .cas file");
  save->add_option("--pause", pause, "seconds of silence between files in a WAV")
      ->check(CLI::Range(0u, 100000u));
  save->add_flag("--rescue", rescue, rescueHelp);

  std::size_t fileNumber = 1;
  std::optional<std::string> tab;
  bool cp1252 = false, tabsOnly = false;
  CLI::App* show = app.add_subcommand("show", "Print a decoded file's view as the window lists it");
  show->add_option("FILE", path, "the WAV recording")->required();
  show->add_option("--file", fileNumber, "the file, counted from 1 (default 1)");
  show->add_option("--tab", tab, "the tab, by caption or by index from 0 (default: as selected)");
  show->add_flag("--cp1252", cp1252, "write the Windows-1252 bytes unchanged");
  show->add_flag("--tabs", tabsOnly, "print the tab captions and the three status texts");
  show->add_flag("--rescue", rescue, rescueHelp);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The error, then the usage of the subcommand it concerns (or of the tool).
    std::cerr << "bitloom-cli: " << e.what() << "\n\n";
    const CLI::App* about = &app;
    for (const CLI::App* sub : {scan, save, show}) {
      if (sub->parsed()) about = sub;
    }
    std::cerr << about->help();
    return kExitUsage;
  }

  // The ledger's error box reaches the user on stderr.
  Ledger().SetReporter(
      [] { std::cerr << AllocLedger::kErrorTitle << ": " << AllocLedger::kErrorText << "\n"; });
  int status = 0;
  if (scan->parsed()) status = Scan(path, json, rescue);
  if (save->parsed()) status = Save(path, out, filesText, wav, pause, rescue);
  if (show->parsed()) status = Show(path, fileNumber, tab, cp1252, tabsOnly, rescue);
  Ledger().CheckEmpty();
  return status;
}

}  // namespace
}  // namespace bitloom

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// Windows passes the arguments as UTF-16; the program's paths are UTF-8. What
// it prints is bytes, as anywhere else: no CR is put before each LF.
int wmain(int argc, wchar_t** wargv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args = bitloom::Utf8Arguments(argc, wargv);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return bitloom::Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return bitloom::Run(argc, argv); }
#endif
