/*
 * Records from a sound input into a WAV file while decoding it, plays decoded files through a
 * sound output, and lists the devices. The constructor binds the command line to members and Run
 * hands them to one of three functions. Recording and playing both loop over small blocks and poll
 * one stop flag that the signal handler sets. Recording prints files as they are found, then loads
 * the finished WAV again and prints only what is new or different. Playing checks all its choices
 * and builds the whole signal before it opens a device.
 */
#include "cli/deck_commands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <sstream>

#include "audio/audio_io.h"
#include "cli/scan_lines.h"
#include "content/file_content.h"
#include "deck/input_level.h"
#include "deck/live_take.h"
#include "deck/play_signal.h"
#include "deck/take_writer.h"
#include "decode/speed_table.h"
#include "save/file_export.h"
#include "save/save_choices.h"

#ifdef _WIN32
#include <io.h>
// One name for the terminal test, which Windows and POSIX spell differently.
#define BITLOOM_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define BITLOOM_ISATTY(fd) isatty(fd)
#endif

namespace bitloom {
namespace {

// Set by the handler and polled between blocks by Record and Play, so a stop takes effect once the
// current block is done. The handler does nothing but set it, as little else is allowed inside a
// signal handler.
std::atomic<bool> g_stop{false};
extern "C" void OnInterrupt(int) { g_stop = true; }

// What a file holds, for telling whether a second decoding changed it.
std::string Holds(const TapeFile& f) {
  // Position and name are left out on purpose: a file found again a few samples later compares
  // equal, while a changed byte, speed, content type or verdict makes it differ.
  std::string holds = std::string(SpeedLabel(f.speed)) + ContentLabel(f.contentType) + (f.ok ? "+" : "-");
  holds.append(f.raw.begin(), f.raw.end());
  return holds;
}

// Prints the file as scan does (after its verdict, which may revise `ok`);
// returns what it holds.
std::string Print(TapeFile& f, std::uint32_t rate, bool json, Io io) {
  const ScanFileOutput out = ScanFile(f, rate, false);
  io.out << (json ? out.json.dump() : out.line) << "\n";
  // Flushed per file, so that a program reading the output through a pipe gets each file while the
  // recording still runs.
  io.out.flush();
  return Holds(f);
}

// A line on the terminal that is written over; nothing when stderr is not one.
class StatusLine {
 public:
  StatusLine() : on_(BITLOOM_ISATTY(2) != 0) {}
  void Show(const std::string& text) {
    if (!on_) return;
    // The text is padded and cut to 78 columns: a short text covers a longer one before it, and a
    // long one does not wrap on an 80-column terminal, where the carriage return could no longer
    // reach its start.
    std::fprintf(stderr, "\r%-78.78s", text.c_str());
    std::fflush(stderr);
    shown_ = true;
  }
  // Before any other line: the status line is cleared.
  void Clear() {
    if (!on_ || !shown_) return;
    std::fprintf(stderr, "\r%78s\r", "");
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool on_;
  bool shown_ = false;
};

// Null means the message has already been printed; the callers just return 2.
audio::System* SoundOrSay(Io io) {
  audio::System* system = audio::Installed();
  if (!system) io.err << "bitloom-cli: the sound system cannot be started\n";
  return system;
}

}  // namespace

// The options write straight into this object's members, so it must stay in place from here until
// Run has read them. device_ serves both record and play.
DeckCommands::DeckCommands(CLI::App& app) {
  record_ = app.add_subcommand("record", "Record a tape through the sound card, decoding it as it comes");
  record_->add_option("OUT", out_, "the WAV file the take is written to (replaced when it exists)")
      ->required();
  record_->add_option("--device", device_,
                      "the input device, by name or the start of one (default: the system's)");
  record_->add_option("--rate", rate_, "frames a second (default 44100)")->check(CLI::Range(8000u, 192000u));
  record_->add_option("--seconds", seconds_, "stop after this long (default: on Ctrl+C)")
      ->check(CLI::Range(0.0, 86400.0));
  record_->add_flag("--json", json_, "one JSON object a line for each file found, as scan --json has it");

  devices_ = app.add_subcommand("devices", "List the sound input and output devices");

  play_ = app.add_subcommand("play", "Play decoded files into a TRS-80's cassette input");
  play_->add_option("FILE", in_, "the recording")->required();
  play_->add_option("--files", files_, "which files: all (default), or numbers such as 1,3");
  play_->add_option("--speed", speed_, "play every Level II or high-speed file at L2 or HI");
  play_->add_option("--device", device_,
                    "the output device, by name or the start of one (default: the system's)");
  play_->add_option("--volume", volume_, "level in dB below full scale, 0 to -40 (default 0)")
      ->check(CLI::Range(kMinPlayVolumeDb, 0.0));
  play_->add_flag("--invert", invert_, "the other polarity (some machines want it)");
}

namespace {

int Devices(Io io) {
  audio::System* system = SoundOrSay(io);
  if (!system) return 2;
  for (const audio::Device& d : system->Devices()) {
    std::string role;
    if (d.defaultInput) role += " (default input)";
    if (d.defaultOutput) role += " (default output)";
    char counts[64];
    // The counts are padded to three places so that the device names line up.
    std::snprintf(counts, sizeof counts, "in %-3d out %-3d ", d.inputChannels, d.outputChannels);
    io.out << counts << d.name << role << "\n";
  }
  return 0;
}

// Returns 2 when sound, the file or the final reading fails, otherwise 0 or 1 for whether the
// finished file holds any decoded file. The device is opened before the output file, so a wrong
// device name leaves an existing recording untouched.
int Record(const std::string& out, const std::string& device, std::uint32_t rate,
           std::optional<double> seconds, bool json, Io io) {
  audio::System* system = SoundOrSay(io);
  if (!system) return 2;
  audio::AudioError error;
  std::unique_ptr<audio::Capture> capture = system->OpenCapture({device, rate}, error);
  if (!capture) {
    io.err << "bitloom-cli record: " << error.text << "\n";
    return 2;
  }
  TakeWriter writer;
  // The capture's own rate is used from here on, not the requested one, so that the WAV header and
  // the printed times agree with the frames delivered.
  if (const auto failure = writer.Open(out, capture->rate())) {
    PrintMessage(*failure, io);
    return 2;
  }
  // Cleared before the handlers are installed; the other way round, an interrupt arriving in
  // between would be lost.
  g_stop = false;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);

  const std::uint32_t actualRate = capture->rate();
  // Time is counted in frames: 2.5 seconds at 44100 Hz is 110250. Without --seconds the limit is
  // too large to be reached.
  const std::uint64_t limit = seconds ? static_cast<std::uint64_t>(*seconds * actualRate) : UINT64_MAX;
  Recording takeRec;
  TapeFileList takeFiles;
  LiveTake take(takeRec, takeFiles, actualRate);
  StatusLine status;
  std::vector<std::int16_t> block;
  std::uint64_t frames = 0, nextDecode = actualRate / kLiveDecodesPerSecond, nextCheckpoint = actualRate;
  std::uint32_t overruns = 0;
  std::size_t printed = 0;
  std::vector<std::string> reported;  // what each file printed held
  InputLevel level;
  int result = 0;
  io.err << "Recording from \"" << capture->deviceName() << "\" at " << actualRate << " Hz into " << out
         << (seconds ? "" : "; Ctrl+C stops") << "\n";
  while (!g_stop && frames < limit) {
    block.clear();
    if (!capture->Read(block)) {
      status.Clear();
      io.err << "bitloom-cli record: the sound input failed: " << capture->error() << "\n";
      result = 2;
      break;
    }
    // The last block is trimmed to end on the limit: with 110000 of 110250 frames taken, a block
    // of 441 is cut to 250.
    if (frames + block.size() > limit) block.resize(static_cast<std::size_t>(limit - frames));
    frames += block.size();
    level.Measure(block.data(), block.size());
    // The file gets the block before the decoder does, so running out of memory for the take does
    // not cost the block on disk.
    if (!writer.Write(block.data(), block.size())) break;
    if (!take.Append(block.data(), block.size())) {
      status.Clear();
      io.err << "bitloom-cli record: out of memory for the take; what was recorded is in " << out << "\n";
      break;
    }
    // The capture reports a running total, so it is compared with the last value seen and each
    // rise is told once.
    if (capture->overruns() != overruns) {
      overruns = capture->overruns();
      status.Clear();
      io.err << "bitloom-cli record: overrun at "
             << SampleTime(static_cast<std::uint32_t>(frames), actualRate) << ": frames were lost ("
             << overruns << " so far)\n";
    }
    if (frames >= nextDecode) {
      // The due time moves by a fixed step, not from the current frame, so long blocks do not make
      // the decodes drift later.
      nextDecode += actualRate / kLiveDecodesPerSecond;
      const LiveTake::Progress p = take.Decode();
      std::size_t n = 0;
      // n is the file's place in the list and also its index in reported; the two must stay in
      // step for the comparison below.
      for (TapeFile* f = take.files().head(); f && n < take.fileCount(); f = f->next.get(), ++n) {
        if (n < p.firstNew) continue;
        // A file found again after the level rose is printed again only
        // when what it holds changed, not for a shift of a sample or two.
        ApplyVerdict(*f);
        const std::string holds = Holds(*f);
        if (n < reported.size() && reported[n] == holds) continue;
        status.Clear();
        Print(*f, actualRate, json, io);
        if (n < reported.size()) reported[n] = holds;
        else reported.push_back(holds);
      }
      printed = reported.size();
    }
    if (frames >= nextCheckpoint) {
      nextCheckpoint += actualRate;
      if (!writer.Checkpoint()) break;
      const std::string hint = level.Hint();
      char text[128];
      std::snprintf(text, sizeof text, "Recording %s  level %5.1f dB  %zu file%s  %s",
                    SampleTime(static_cast<std::uint32_t>(frames), actualRate).c_str(), level.PeakDb(),
                    printed, printed == 1 ? "" : "s", hint.c_str());
      status.Show(text);
      // Starting afresh makes the peak shown cover only the time since the last status line, so an
      // early loud moment does not hide a level that has since dropped.
      level = {};
    }
  }
  status.Clear();
  capture.reset();
  // From here Ctrl+C has its default effect again and ends the process, even during the reading
  // below.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (const auto failure = writer.Close()) {
    PrintMessage(*failure, io);
    result = 2;
  }
  take.Release();
  // The whole take, as a scan of the file reads it: the files found after
  // the last report (a search cut off by the end of the take ends now).
  Session s;
  // The messages are held back and shown only when the file cannot be read. Finding no files is
  // not an error here: the closing line says 0 files and the exit code is 1.
  std::ostringstream quiet;
  const int loaded = Load(out, s, {quiet, quiet});
  if (loaded == 2) {
    io.err << quiet.str();
    return 2;
  }
  std::size_t n = 0;
  for (TapeFile* f = s.files.head(); f; f = f->next.get(), ++n) {
    ApplyVerdict(*f);
    // Compared by place in the list: if three files were reported and the full reading finds the
    // same three and a fourth, only the fourth is printed.
    if (n >= reported.size() || reported[n] != Holds(*f)) Print(*f, s.rec.sampleRate, json, io);
  }
  io.err << "Recorded " << SampleTime(static_cast<std::uint32_t>(writer.frames()), actualRate) << " into "
         << out << "; " << s.files.size() << (s.files.size() == 1 ? " file" : " files") << " found, "
         << overruns << (overruns == 1 ? " overrun\n" : " overruns\n");
  // A failure during the take outranks the files found, so a script sees 2 even when some were
  // decoded.
  if (result) return result;
  return s.files.empty() ? 1 : 0;
}

// Bad choices, refused speeds and a signal that cannot be made all return before any sound device
// is opened, so nothing is half played.
int Play(const std::string& in, const std::string& filesText, const std::string& speedText,
         const std::string& device, double volume, bool invert, Io io) {
  Session s;
  const int loaded = Load(in, s, io);
  if (loaded != 0) return loaded;
  const std::size_t count = s.files.size();
  const auto chosen = ParseFileList(filesText, count);
  if (!chosen) {
    io.err << "bitloom-cli play: --files takes \"all\" or numbers such as 1,3\n";
    return kExitUsage;
  }
  for (std::size_t n : *chosen) {
    // ParseFileList checks only the form of the text; 0 and numbers past the end are caught here.
    if (n < 1 || n > count) {
      io.err << "bitloom-cli play: there is no file " << n << " (the recording holds " << count
             << (count == 1 ? " file)\n" : " files)\n");
      return 1;
    }
  }
  PlayOptions options;
  options.invert = invert;
  options.volumeDb = volume;
  if (!speedText.empty()) {
    // Level I files stay Level I: only the other speeds are written.
    const SpeedDescriptor* target = nullptr;
    for (const SpeedDescriptor& row : kSpeeds) {
      if (speedText == row.label && !HasLevel1Layout(row.speed)) target = &row;
    }
    if (!target) {
      io.err << "bitloom-cli play: --speed takes L2 or HI\n";
      return kExitUsage;
    }
    options.save.speed = target->speed;
  }
  std::vector<TapeSpeed> speeds;
  std::size_t n = 1;
  for (TapeFile* f = s.files.head(); f; f = f->next.get(), ++n) {
    ApplyVerdict(*f);  // as the window's first showing of the file does
    f->selected = chosen->count(n) ? 1 : 0;
    // Files not chosen are skipped before the speed check, so one that could not be converted does
    // not block the others.
    if (!f->selected) continue;
    if (options.save.speed) {
      if (const auto why = SpeedRefusal(*f, *options.save.speed)) {
        io.err << "bitloom-cli play: --speed " << speedText << ": " << f->name << " " << *why << "\n";
        return kExitUsage;
      }
    }
    // These are the speeds as decoded, before any --speed conversion; the proposed pause depends
    // on whether they are mixed.
    speeds.push_back(f->speed);
  }
  options.save.kind = SaveKind::Wav;
  options.save.pauseSeconds = ProposedPause(SpeedsMixed(speeds));
  const auto signal = PlaySignal(s.files, options);
  if (!signal) {
    io.err << "bitloom-cli play: the signal for these files cannot be made\n";
    return 1;
  }
  audio::System* system = SoundOrSay(io);
  if (!system) return 2;
  audio::AudioError error;
  std::unique_ptr<audio::Playback> playback = system->OpenPlayback({device, kPlayRate}, error);
  if (!playback) {
    io.err << "bitloom-cli play: " << error.text << "\n";
    return 2;
  }
  g_stop = false;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  StatusLine status;
  const std::size_t total = signal->size();
  // A tenth of a second at a time, so that the stop flag, underruns and status line are looked at
  // between short writes.
  const std::size_t step = kPlayRate / 10;
  io.err << "Playing " << chosen->size() << (chosen->size() == 1 ? " file" : " files") << " ("
         << PlayTimeLeft(total, kPlayRate) << ") on \"" << playback->deviceName() << "\"; Ctrl+C stops\n";
  std::uint32_t underruns = 0;
  int result = 0;
  std::size_t at = 0;
  for (; at < total && !g_stop; at += step) {
    // The last piece may be shorter: a total of 10000 with a step of 4000 gives 4000, 4000 and
    // 2000.
    const std::size_t piece = std::min(step, total - at);
    if (!playback->Write(signal->data() + at, piece)) {
      status.Clear();
      io.err << "bitloom-cli play: the sound output failed: " << playback->error() << "\n";
      return 2;
    }
    if (playback->underruns() != underruns) {
      underruns = playback->underruns();
      status.Clear();
      io.err << "bitloom-cli play: underrun at " << SampleTime(static_cast<std::uint32_t>(at), kPlayRate)
             << ": the machine heard a gap\n";
    }
    // Counts the piece just written as played: in that example the second piece shows 80%.
    char text[96];
    std::snprintf(text, sizeof text, "Playing %3u%%  %s left",
                  static_cast<unsigned>(100 * (at + piece) / total),
                  PlayTimeLeft(total - at - piece, kPlayRate).c_str());
    status.Show(text);
  }
  // Waits for the queued sound only when the signal was written to its end; after Ctrl+C the wait
  // is skipped so that stopping is prompt.
  if (!g_stop && !playback->Drain()) {
    status.Clear();
    io.err << "bitloom-cli play: the sound output failed: " << playback->error() << "\n";
    result = 2;
  }
  status.Clear();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  io.err << (g_stop ? "Stopped" : "Played") << "; " << underruns
         << (underruns == 1 ? " underrun\n" : " underruns\n");
  // Stopping by hand is not a failure and still returns 0.
  return result;
}

}  // namespace

int DeckCommands::Run(Io io) {
  if (devices_->parsed()) return Devices(io);
  if (record_->parsed()) return Record(out_, device_, rate_, seconds_, json_, io);
  // Play is what remains when neither of the others was parsed, so Run must be called only after
  // one of the three subcommands was given.
  return Play(in_, files_, speed_, device_, volume_, invert_, io);
}

}  // namespace bitloom
