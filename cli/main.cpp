// bitloom-cli: the command-line front end over the core. It loads a recording
// exactly as the window does, so what it prints is what the window shows.

#include <CLI/CLI.hpp>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/content_view.h"
#include "analysis/cp1252.h"
#include "base/alloc_ledger.h"
#include "base/ascii_case.h"
#include "base/native_path.h"
#include "base/wildcard_args.h"
#include "cli/cli_session.h"
#include "cli/deck_commands.h"
#include "cli/extract.h"
#include "cli/parallel_runs.h"
#include "cli/scan_lines.h"
#include "content/file_content.h"
#include "content/tape_summary.h"
#include "decode/speed_table.h"
#include "decode/tape_file.h"
#include "intake/tape_open.h"
#include "rescue/rescue.h"
#include "save/file_export.h"
#include "save/save_output.h"

#if defined(__GNUC__)
#define BITLOOM_CLI_PRINTF __attribute__((format(printf, 2, 3)))
#else
#define BITLOOM_CLI_PRINTF
#endif

namespace bitloom {
namespace {

// With one recording the JSON is one indented document; with several, one
// compact object a line.
int Scan(const std::string& path, bool json, bool jsonLines, const ReadChoice& read, Io io) {
  Session s(read);
  const bool rescue = read.rescue;
  const int status = Load(path, s, io);
  // Only status 2 ends the scan here. With status 1 the lines or the JSON document are still
  // printed, and the 1 is returned at the end.
  if (status == 2) return status;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (TapeFile* f = s.files.head(); f; f = f->next.get()) {
    ScanFileOutput file = ScanFile(*f, s.rec.sampleRate, rescue);
    if (json) files.push_back(std::move(file.json));
    else io.out << file.line << "\n";
  }
  if (json) {
    nlohmann::ordered_json out = {{"path", path},
                                  {"sampleRate", s.rec.sampleRate},
                                  {"sampleCount", s.rec.sampleCount},
                                  {"sixteenBit", s.rec.sixteenBit},
                                  {"files", files}};
    io.out << (jsonLines ? out.dump() : out.dump(2)) << "\n";
  }
  return status;
}

// What the user typed for `save`, filled in by the parser and checked later by SaveOptionsFrom. An
// empty `out`, `as` or `speed` means the option was not given. `pause` is optional because 0
// seconds is a valid choice and has to differ from no choice.
struct SaveRequest {
  std::string out;
  std::string files = "1";
  std::string as;  // empty: CAS, or WAV with --wav
  bool wav = false;
  bool pcText = false;
  bool verbose = false;
  bool timing = false;
  std::string speed;
  std::string name = "set";
  bool singleExt = false;
  std::optional<std::uint32_t> pause;
  bool rescue = false;
};

// These four predicates are handed to CliNames as plain function pointers. The help texts and the
// error messages both draw their lists of kinds through them, so the two name the same kinds.
bool AnyKind(const ExportKind&) { return true; }
bool TextKind(const ExportKind& k) { return k.text(); }
bool DisassemblyKind(const ExportKind& k) { return k.disassemblyOptions; }
bool ConvertedKind(const ExportKind& k) { return !k.perFile; }

// "cas, wav, ... or analysis": the --as names of the kinds `which` picks.
std::string CliNames(bool (*which)(const ExportKind&), std::string_view conjunction = "and") {
  return ListedKinds(&ExportKind::cliName, which, conjunction);
}

// The label has to match exactly, case included: "L2" is found, "l2" gives nullopt. Callers turn
// nullopt into their own message, as they accept different speeds.
std::optional<TapeSpeed> ParseSpeed(const std::string& text) {
  for (const SpeedDescriptor& row : kSpeeds) {
    if (text == row.label) return row.speed;
  }
  return std::nullopt;
}

// The options as the save setup would hold them; a message on stderr and
// nullopt for a combination the dialog would not allow.
// speedReads: the input is a tape image or program, which --speed L1 or L2
// also says how to read; for a per-file kind that is all it says.
std::optional<SaveOptions> SaveOptionsFrom(const SaveRequest& r, bool speedReads, Io io) {
  SaveOptions o;
  // Without --as this first choice stands, so the checks further down also hold for the default:
  // --pc-text alone is tested against the CAS kind.
  o.kind = r.wav ? SaveKind::Wav : SaveKind::Cas;
  if (!r.as.empty()) {
    const ExportKind* asked = ExportKindNamed(r.as);
    if (!asked) {
      io.err << "bitloom-cli save: --as takes " << CliNames(AnyKind, "or") << "\n";
      return std::nullopt;
    }
    // --wav with --as wav passes, since both ask for the same kind; --wav with --as cas is
    // refused.
    if (r.wav && asked->kind != SaveKind::Wav) {
      io.err << "bitloom-cli save: --wav and --as " << r.as << " ask for two kinds\n";
      return std::nullopt;
    }
    o.kind = asked->kind;
  }
  const ExportKind& kind = ExportKindOf(o.kind);
  const char* kindText = kind.cliName;
  if (r.pcText && !kind.text()) {
    io.err << "bitloom-cli save: --pc-text applies to " << CliNames(TextKind) << ", not to " << kindText
           << "\n";
    return std::nullopt;
  }
  if ((r.verbose || r.timing) && !kind.disassemblyOptions) {
    io.err << "bitloom-cli save: " << (r.verbose ? "--verbose" : "--timing") << " applies to "
           << CliNames(DisassemblyKind) << ", not to " << kindText << "\n";
    return std::nullopt;
  }
  if (!r.speed.empty()) {
    o.speed = ParseSpeed(r.speed);
    if (!o.speed) {
      io.err << "bitloom-cli save: --speed takes L1, L2 or HI\n";
      return std::nullopt;
    }
    // A kind written per file has no output speed, so a speed passes only when it says how to read
    // the input. L1 with a .cas input is accepted; HI, or L1 with a WAV input, is refused.
    if (kind.perFile) {
      if (!speedReads || *o.speed == TapeSpeed::HI) {
        io.err << "bitloom-cli save: --speed applies to " << CliNames(ConvertedKind) << ", not to "
               << kindText << "\n";
        return std::nullopt;
      }
      // Nothing is lost by clearing it: Save takes the reading speed from the request itself. Left
      // set, it would be taken for an output speed and tested by ChosenSpeedRefusal.
      o.speed.reset();
    }
  }
  if (r.name != "set" && r.name != "tape") {
    io.err << "bitloom-cli save: --name takes tape or set\n";
    return std::nullopt;
  }
  // The request holds the exceptions and the options hold the defaults, hence the negation here
  // and for typeExtensions.
  o.trs80Text = !r.pcText;
  o.verbose = r.verbose;
  o.timing = r.timing;
  o.name = r.name == "tape" ? NameSource::FromWav : NameSource::AsSetHere;
  o.typeExtensions = !r.singleExt;
  return o;
}

// Writes the chosen files into one output or into one output each. Options are checked before
// loading, so a wrong one is reported without reading the whole recording. File numbers, kinds and
// speeds can be checked only when the files are known, and all of that is done before the first
// output is written.
int Save(const std::string& path, const SaveRequest& request, Io io) {
  const InputKind kind = DetectFileKind(path);
  // An input of unknown kind is treated like a WAV here: --speed then says only how to write, not
  // how to read.
  const bool speedReads = kind != InputKind::Wav && kind != InputKind::Unknown;
  std::optional<SaveOptions> options = SaveOptionsFrom(request, speedReads, io);
  if (!options) return kExitUsage;
  Session s;
  s.rescue = request.rescue;
  // HI is left out because it is an output speed only; with it, or with no speed, intake.speed
  // stays as the Session set it.
  if (speedReads && (request.speed == "L1" || request.speed == "L2"))
    s.intake.speed = ParseSpeed(request.speed);
  const int status = Load(path, s, io);
  if (status != 0) return status;
  const std::size_t count = s.files.size();
  auto chosen = ParseFileList(request.files, count);
  if (!chosen) {
    io.err << "bitloom-cli save: --files takes \"all\" or numbers such as 1,3\n";
    return kExitUsage;
  }
  // One wrong number stops the whole command: with 3 files, --files 1,4 reports file 4 and returns
  // before file 1 is written.
  for (std::size_t n : *chosen) {
    if (n < 1 || n > count) {
      io.err << "bitloom-cli save: there is no file " << n << " (the recording holds " << count
             << (count == 1 ? " file)\n" : " files)\n");
      return 1;
    }
  }
  std::vector<TapeSpeed> speeds;
  std::size_t n = 1;
  std::vector<TapeFile*> selected;
  for (TapeFile* f = s.files.head(); f; f = f->next.get(), ++n) {
    // The proposed name carries "(bad)" by the flag the user would see.
    ApplyVerdict(*f);
    // The flag is set or cleared on every file, not just on the chosen ones, because WriteSave is
    // given the whole list and learns the choice from these flags.
    f->selected = chosen->count(n) ? 1 : 0;
    if (!f->selected) continue;
    // Only the speeds of chosen files are gathered, so a file that is not saved has no say in the
    // proposed pause.
    speeds.push_back(f->speed);
    selected.push_back(f);
    // A kind the dialog would have greyed out for this file.
    if (const std::optional<std::string> why = KindRefusal(*f, options->kind)) {
      io.err << "bitloom-cli save: --as " << request.as << ": " << f->name << " " << *why << "\n";
      return kExitUsage;
    }
  }
  // SaveOptionsFrom has cleared the speed for kinds written per file, so this block concerns only
  // the converted kinds.
  if (options->speed) {
    const std::vector<const TapeFile*> chosenFiles(selected.begin(), selected.end());
    if (const std::optional<std::string> why = ChosenSpeedRefusal(chosenFiles, *options->speed)) {
      io.err << "bitloom-cli save: --speed " << request.speed << ": " << *why << "\n";
      return kExitUsage;
    }
    // Level I files among the others go out as they are; the user hears which.
    if (const std::string kept = KeptAtOwnSpeedNote(chosenFiles, *options->speed); !kept.empty())
      io.err << "bitloom-cli save: " << kept << "\n";
  }
  // Without a pause given, propose what the save dialog proposes.
  options->pauseSeconds = request.pause ? *request.pause : ProposedPause(SpeedsMixed(speeds));

  namespace fs = std::filesystem;
  std::error_code ec;
  // Reached by kinds that put all chosen files into one output, and by any kind when a single file
  // is chosen. OUT may then name a file or an existing folder. When several files share the
  // output, the proposed name is that of the first one chosen.
  if (!OneOutputPerFile(options->kind) || selected.size() == 1) {
    std::string out = request.out;
    const std::string proposed = ProposeSaveName(*selected.front(), *options);
    if (out.empty()) out = proposed;
    else if (fs::is_directory(out, ec)) out = (fs::path(out) / proposed).string();
    const std::optional<UserMessage> failure = OneOutputPerFile(options->kind)
                                                   ? WriteFileExport(*selected.front(), *options, out)
                                                   : WriteSave(s.files, *options, out);
    if (failure) {
      PrintMessage(*failure, io);
      return 1;
    }
    io.out << out << "\n";
    return 0;
  }

  // One output per file, side by side in a folder.
  const std::string folder = request.out.empty() ? "." : request.out;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    io.err << "bitloom-cli save: " << folder << " is not a folder, and several files go into one\n";
    return 1;
  }
  // names[i] belongs to selected[i], so `selected` must not be reordered between this call and the
  // loop.
  const std::vector<std::string> names =
      ProposeFolderNames(std::vector<const TapeFile*>(selected.begin(), selected.end()), *options);
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const std::string out = (fs::path(folder) / names[i]).string();
    // The first failure ends the command, unlike in extract. Files written before it stay on disk,
    // and their paths have already been printed.
    if (auto failure = WriteFileExport(*selected[i], *options, out)) {
      PrintMessage(*failure, io);
      return 1;
    }
    io.out << out << "\n";
  }
  return 0;
}

// Prints the lines that one tab of one file would show. The view code fills a captured list with
// the default tab first, and the list is filled again only when another tab was asked for.
int Show(const std::string& path, std::size_t fileNumber, const std::optional<std::string>& tab, bool cp1252,
         bool tabsOnly, const ReadChoice& read, Io io) {
  Session s(read);
  const int status = Load(path, s, io);
  if (status != 0) return status;
  const std::size_t count = s.files.size();
  // Files are counted from 1 here and from 0 in Nth. Without the test, file 0 would wrap around to
  // the largest index instead of ending at the message below.
  TapeFile* file = fileNumber >= 1 ? s.files.Nth(fileNumber - 1) : nullptr;
  if (!file) {
    io.err << "bitloom-cli show: there is no file " << fileNumber << " (the recording holds " << count
           << (count == 1 ? " file)\n" : " files)\n");
    return 1;
  }
  CapturedList list;
  SelectAndFill(*file, list);
  const FileStatusTexts fileStatus = StatusTexts(file);
  const std::vector<std::string> captions = ViewTabCaptions(file);
  int chosen = DefaultViewTab(file);
  if (tab) {
    // From here -1 means not found. The captions are tried first and the index after them, so the
    // default tab never stands in for a wrong --tab.
    chosen = -1;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      // The first caption that matches wins; the test on `chosen` keeps a later one with the same
      // letters from replacing it.
      if (chosen < 0 && SameLetters(captions[i], *tab)) chosen = static_cast<int>(i);
    }
    // Digits only and fewer than four of them, so std::stoi can neither throw nor overflow. "2" is
    // tried as an index; "-1" and "1000" go straight to the message.
    if (chosen < 0 && !tab->empty() && tab->find_first_not_of("0123456789") == std::string::npos &&
        tab->size() < 4) {
      const int index = std::stoi(*tab);
      if (index < static_cast<int>(captions.size())) chosen = index;
    }
    if (chosen < 0) {
      io.err << "bitloom-cli show: file " << fileNumber << " has no tab \"" << *tab << "\"; its tabs are:";
      for (const std::string& c : captions) io.err << " \"" << c << "\"";
      io.err << "\n";
      return 1;
    }
  }
  // The captured lines hold Windows-1252 bytes. They are converted to UTF-8 on the way out unless
  // --cp1252 asks for them unchanged.
  auto print = [cp1252, &io](std::string_view line) {
    const std::string text = cp1252 ? std::string(line) : Cp1252ToUtf8(line);
    io.out << text << '\n';
  };
  // This comes after the check of --tab, so a wrong tab is an error even when only the captions
  // are wanted.
  if (tabsOnly) {
    for (const std::string& c : captions) print(c);
    print(fileStatus.ok + " " + fileStatus.speed + " " + fileStatus.content);
    return 0;
  }
  // SelectAndFill has already put the default tab into the list. For another tab the list must be
  // emptied first, or its lines would follow those of the default one.
  if (chosen != DefaultViewTab(file)) {
    // A tab change refills the list only.
    list.sink.Clear();
    ShowFileContent(file, chosen, list.context);
  }
  for (const std::string& line : list.sink.lines) print(line);
  return 0;
}

// Every recording through job, at most `jobs` at a time, the outputs in
// argument order; the status is the highest of theirs.
int ForEachRecording(const std::vector<std::string>& paths, unsigned jobs,
                     const std::function<int(const std::string&, Io)>& job,
                     const std::function<void(const std::string&)>& header = {}) {
  int status = 0;
  // Each job writes to the Io it is given, not to the terminal. The second callback gets the
  // collected text of one recording at a time, so the output of jobs that run side by side does
  // not mix.
  RunInOrder(
      paths.size(), jobs, [&](std::size_t i, Io io) { return job(paths[i], io); },
      [&](std::size_t i, const RunOutput& r) {
        if (header) header(paths[i]);
        std::cout << r.out;
        // Flushed before the messages are written, so that on a shared terminal a recording's
        // output stands above its own errors.
        std::cout.flush();
        // With several recordings a message says which one it is about.
        std::istringstream err(r.err);
        // The text is split so that the path goes before each line; a message of several lines
        // then names its recording on every one.
        for (std::string line; std::getline(err, line);)
          std::cerr << (paths.size() > 1 ? paths[i] + ": " : std::string()) << line << "\n";
        status = std::max(status, r.status);
      });
  return status;
}

// Declares the commands, parses the arguments into the local variables bound to them, checks the
// reading speed and runs the one command that was given. The parser writes through references, so
// these variables have to live as long as `app` is used.
int Run(int argc, char** argv) {
  CLI::App app{"Bitloom recovers TRS-80 cassette tapes from WAV recordings.", "bitloom-cli"};
  // Exactly one command is required. That is why several commands can share variables such as
  // `paths`, `path`, `rescue` and `readSpeed`.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("bitloom-cli ") + BITLOOM_VERSION);

  std::vector<std::string> paths;
  std::string path;
  bool json = false;
  unsigned jobs = DefaultJobs();
  CLI::App* scan = app.add_subcommand("scan", "List the tape files found in recordings");
  scan->add_option("FILE", paths, "the WAV recordings")->required();
  scan->add_flag("--json", json, "write JSON with every field of every file (one object a line for several)");
  scan->add_option("-j", jobs, "work on N recordings at once (default: the number of cores)")
      ->check(CLI::Range(1u, 1024u));
  bool rescue = false;
  const char* rescueHelp = "decode with the rescue decoder (for worn tapes; marks uncertain bytes)";
  scan->add_flag("--rescue", rescue, rescueHelp);
  std::string readSpeed;
  const char* readSpeedHelp = "L1 or L2: read a .cas tape's low-speed files and BASIC text at this speed";
  scan->add_option("--speed", readSpeed, readSpeedHelp);

  SaveRequest request;
  CLI::App* save =
      app.add_subcommand("save", "Save decoded files as .cas, clean WAV, or in the forms they are used in");
  save->add_option("FILE", path, "the WAV recording")->required();
  save->add_option(
      "OUT", request.out,
      "the file to write, or a folder for the proposed names (default: the proposed name, here)");
  save->add_option("--files", request.files, "which files: all, or numbers such as 1,3 (default 1)");
  save->add_option("--as", request.as, CliNames(AnyKind, "or") + " (default cas)");
  save->add_flag("--wav", request.wav, "the same as --as wav");
  save->add_flag("--pc-text", request.pcText, "text kinds: UTF-8 with LF line ends, not TRS-80 text");
  save->add_flag("--verbose", request.verbose, CliNames(DisassemblyKind) + ": comments on ROM entry points");
  save->add_flag("--timing", request.timing, CliNames(DisassemblyKind) + ": T-states in the comments");
  save->add_option("--speed", request.speed,
                   CliNames(ConvertedKind) +
                       ": write every file at L2 or HI (Level I stays L1); L1 or L2 also reads a .cas "
                       "tape's low-speed files and BASIC text at it, whatever the kind");
  save->add_option("--name", request.name, "tape: the tape's own name, set: the name in Bitloom (default)");
  save->add_flag("--single-ext", request.singleExt,
                 "one extension for the kind, not the chain of extensions");
  save->add_option("--pause", request.pause, "seconds of silence between files in a WAV")
      ->check(CLI::Range(0u, 100000u));
  save->add_flag("--rescue", request.rescue, rescueHelp);

  std::string outDir = ".";
  bool pcText = false, trs80Text = false;
  CLI::App* extract =
      app.add_subcommand("extract", "Write every decoded file in the forms it is used in, with an index");
  extract->add_option("FILE", paths, "the WAV recordings")->required();
  extract->add_option("--out", outDir, "the folder that gets one folder per recording (default: here)");
  extract->add_option("-j", jobs, "work on N recordings at once (default: the number of cores)")
      ->check(CLI::Range(1u, 1024u));
  // A batch for the PC: its text files are PC text unless asked otherwise.
  CLI::Option* trs80TextFlag = extract->add_flag(
      "--trs80-text", trs80Text, "text files as TRS-80 text (0Dh line ends), not UTF-8 with LF");
  // The choice rests on trs80Text alone, as extraction is passed its negation. --pc-text spells
  // out the default, and giving both flags is an error.
  extract->add_flag("--pc-text", pcText, "text files in UTF-8 with LF line ends (the default)")
      ->excludes(trs80TextFlag);
  extract->add_flag("--rescue", rescue, rescueHelp);
  extract->add_option("--speed", readSpeed, readSpeedHelp);

  std::size_t fileNumber = 1;
  // Optional, so that leaving out --tab selects the default tab while an empty caption is looked
  // up like any other.
  std::optional<std::string> tab;
  bool cp1252 = false, tabsOnly = false;
  CLI::App* show = app.add_subcommand("show", "Print a decoded file's view as the window lists it");
  show->add_option("FILE", path, "the WAV recording")->required();
  show->add_option("--file", fileNumber, "the file, counted from 1 (default 1)");
  show->add_option("--tab", tab, "the tab, by caption (any case) or by index from 0 (default: as selected)");
  show->add_flag("--cp1252", cp1252, "write the Windows-1252 bytes unchanged");
  show->add_flag("--tabs", tabsOnly, "print the tab captions and the three status texts");
  show->add_flag("--rescue", rescue, rescueHelp);
  show->add_option("--speed", readSpeed, readSpeedHelp);

  // The deck commands have to be added before the parse. The object is kept because deck.Run later
  // acts on what was parsed.
  DeckCommands deck(app);

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Print the usage of the tool or of one command");
  help->add_option("COMMAND", helpTopic, "scan, save, extract, show, record, devices or play");

  // Used to look up a usage text by name and to find the command an error concerns. `help` is not
  // in it, so "help help" ends at the message for an unknown command.
  std::vector<CLI::App*> commands = {scan, save, extract, show};
  for (CLI::App* c : deck.commands()) commands.push_back(c);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version arrive here as exceptions. CLI::Success is itself a ParseError, so this
    // handler must stand before the next one, or asking for help would be reported as an error.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The error, then the usage of the subcommand it concerns (or of the tool).
    std::cerr << "bitloom-cli: " << e.what() << "\n\n";
    const CLI::App* about = &app;
    for (const CLI::App* sub : commands) {
      // A command counts as parsed once its name was met, even if its options then failed. With a
      // bad option of `scan` the usage of `scan` is shown; with an unknown command it stays that
      // of the tool.
      if (sub->parsed()) about = sub;
    }
    std::cerr << about->help();
    return kExitUsage;
  }
  if (help->parsed()) {
    // The tool's own usage: app.help() would give the usage of "help", the
    // command that was parsed.
    const std::string usage =
        app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    if (helpTopic.empty()) {
      std::cout << usage;
      return 0;
    }
    for (const CLI::App* sub : commands) {
      if (sub->get_name() == helpTopic) {
        std::cout << sub->help(app.get_name());
        return 0;
      }
    }
    std::cerr << "bitloom-cli help: there is no command \"" << helpTopic << "\"\n\n" << usage;
    return kExitUsage;
  }

  // The ledger's error box reaches the user on stderr.
  Ledger().SetReporter(
      [] { std::cerr << AllocLedger::kErrorTitle << ": " << AllocLedger::kErrorText << "\n"; });
  const Io terminal{std::cout, std::cerr};
  ReadChoice read;
  read.rescue = rescue;
  // Checked once for scan, extract and show, which share readSpeed; save has its own string in the
  // request and its own rules.
  if (!readSpeed.empty()) {
    read.intake.speed = ParseSpeed(readSpeed);
    // HI is a label ParseSpeed knows, so it has to be refused separately: it is not a speed to
    // read at.
    if (!read.intake.speed || *read.intake.speed == TapeSpeed::HI) {
      std::cerr << "bitloom-cli: --speed takes L1 or L2 (the speed a .cas tape or BASIC text is read at)\n";
      return kExitUsage;
    }
  }
  int status = 0;
  if (scan->parsed()) {
    // A single recording writes straight to the terminal while it is scanned. Several go through
    // ForEachRecording, and jsonLines is then true, so that each JSON document takes one line.
    if (paths.size() == 1) {
      status = Scan(paths.front(), json, false, read, terminal);
    } else {
      std::function<void(const std::string&)> header;
      // With --json the header stays empty and ForEachRecording skips it: a "==>" line would break
      // output meant to be read as one JSON object a line, and each object carries its path
      // anyway.
      if (!json) header = [](const std::string& p) { std::cout << "==> " << p << " <==\n"; };
      status = ForEachRecording(
          paths, jobs, [json, &read](const std::string& p, Io io) { return Scan(p, json, true, read, io); },
          header);
    }
  }
  if (extract->parsed()) {
    std::set<std::string> folders;
    for (const std::string& p : paths) {
      // Checked for all recordings before any work starts, as two jobs could otherwise write into
      // one folder at the same time. a/side1.wav and b/side1.WAV both give the folder "side1", so
      // they are refused together.
      if (!folders.insert(ExtractFolder(outDir, p)).second) {
        std::cerr << "bitloom-cli extract: two recordings would both be written into "
                  << ExtractFolder(outDir, p) << "\n";
        return kExitUsage;
      }
    }
    status = ForEachRecording(paths, jobs, [&](const std::string& p, Io io) {
      return ExtractRecording(p, outDir, !trs80Text, read, io);
    });
  }
  if (save->parsed()) status = Save(path, request, terminal);
  if (show->parsed()) status = Show(path, fileNumber, tab, cp1252, tabsOnly, read, terminal);
  if (deck.parsed()) status = deck.Run(terminal);
  // This has to come after the commands: the Session in Scan, Save, Show and ExtractRecording is a
  // local of each, and its memory is given back only when they return.
  Ledger().CheckEmpty();
  return status;
}

}  // namespace
}  // namespace bitloom

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "audio/win32/wave_backend.h"

// Windows passes the arguments as UTF-16; the program's paths are UTF-8. What
// it prints is bytes, as anywhere else: no CR is put before each LF.
int wmain(int argc, wchar_t** wargv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The shell leaves wildcards to the program.
  std::vector<std::string> args = bitloom::ExpandWildcardArguments(bitloom::Utf8Arguments(argc, wargv));
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so `args` must not be changed or destroyed until
  // Run has returned.
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null that C programs expect after the arguments; it is not counted, since Run gets
  // args.size().
  argv.push_back(nullptr);
  // The function itself is passed, not a finished audio system. It has to be in place before Run,
  // where the deck commands do their work.
  bitloom::audio::Install(bitloom::audio::MakeWaveSystem);
  return bitloom::Run(static_cast<int>(args.size()), argv.data());
}
#else
#include "audio/portaudio/portaudio_backend.h"

// Here the shell has already expanded the wildcards, so the arguments go to Run as they came and
// only the audio backend is chosen.
int main(int argc, char** argv) {
  bitloom::audio::Install(bitloom::audio::MakePortAudioSystem);
  return bitloom::Run(argc, argv);
}
#endif
