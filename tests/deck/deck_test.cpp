// The tape deck's core: the take decoded as it grows, its writer, the signal
// Play sends and the level meter; the device choice of the sound interface.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/audio_io.h"
#include "deck/input_level.h"
#include "deck/live_take.h"
#include "deck/play_signal.h"
#include "deck/take_writer.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "samples/sample_tapes.h"
#include "wav/wav_reader.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace bitloom {
namespace {

// The sample tapes as decoded files, all selected.
void SampleFiles(TapeFileList& files) {
  for (const SampleTape& t : SampleTapes()) {
    TapeFile* f = files.AppendNew();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->raw.AssignCopy(t.raw.data(), t.raw.size()));
    f->speed = t.speed;
    f->selected = 1;
  }
}

// What Play would send for the sample tapes: a take as a sound card hands it over.
std::vector<std::int16_t> SampleTake(const PlayOptions& options = {}) {
  TapeFileList files;
  SampleFiles(files);
  PlayOptions o = options;
  o.save.pauseSeconds = kSamplePauseSeconds;
  const auto frames = PlaySignal(files, o);
  return frames ? *frames : std::vector<std::int16_t>{};
}

// A whole load of frames: the demodulator over all of them, then framing.
void WholeScan(const std::vector<std::int16_t>& frames, std::uint32_t rate, Recording& rec,
               TapeFileList& files) {
  ASSERT_TRUE(MakeRecording(frames, rate, true, rec));
  DemodulateAll(rec, files);
  for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
}

std::vector<std::uint8_t> Bytes(const TapeFile& f) { return {f.raw.begin(), f.raw.end()}; }

struct LivePace {
  const char* what;
  std::size_t blockFrames;  // a sound card's block
  bool realTime;            // blocks come at the pace of the tape
  std::size_t firstFrame;   // where the take starts in the sample's signal
  std::size_t lastFrame;    // where it ends (0: the whole)
};

class LiveTakeTest : public ::testing::TestWithParam<LivePace> {};

// Every file of a whole scan is reported, with its bytes, no later than a
// second after its end passed; once the take is in, the list is the scan's.
TEST_P(LiveTakeTest, ReportsEveryFileOfTheWholeScanWithinASecond) {
  const LivePace pace = GetParam();
  std::vector<std::int16_t> signal = SampleTake();
  ASSERT_FALSE(signal.empty());
  const std::size_t last = pace.lastFrame ? pace.lastFrame : signal.size();
  std::vector<std::int16_t> take(signal.begin() + static_cast<std::ptrdiff_t>(pace.firstFrame),
                                 signal.begin() + static_cast<std::ptrdiff_t>(last));
  take.insert(take.end(), kPlayRate, 0);  // the deck runs on after the tape's end
  Recording wholeRec;
  TapeFileList whole;
  WholeScan(take, kPlayRate, wholeRec, whole);
  ASSERT_FALSE(whole.empty());

  Recording liveRec;
  TapeFileList liveFiles;
  LiveTake live(liveRec, liveFiles, kPlayRate);
  struct Report {
    std::vector<std::uint8_t> bytes;
    double late;  // seconds after the file's end
  };
  std::vector<Report> reports;
  const auto start = std::chrono::steady_clock::now();
  std::size_t nextDecode = kPlayRate / kLiveDecodesPerSecond;
  for (std::size_t at = 0; at < take.size(); at += pace.blockFrames) {
    const std::size_t n = std::min(pace.blockFrames, take.size() - at);
    if (pace.realTime)
      std::this_thread::sleep_until(start + std::chrono::microseconds((at + n) * 1000000 / kPlayRate));
    ASSERT_TRUE(live.Append(take.data() + at, n));
    if (at + n < nextDecode && at + n < take.size()) continue;
    nextDecode += kPlayRate / kLiveDecodesPerSecond;
    const LiveTake::Progress p = live.Decode();
    // Late by the frames that came after the end, and by the wall time it
    // took to see them; at full speed only the frames count.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double heard = static_cast<double>(at + n) / kPlayRate;
    std::size_t i = 0;
    for (const TapeFile* f = live.files().head(); f && i < live.fileCount(); f = f->next.get(), ++i) {
      if (i < p.firstNew && i < reports.size()) continue;
      const double late =
          heard - static_cast<double>(f->endPos) / kPlayRate + (pace.realTime ? wall - heard : 0);
      if (i < reports.size()) reports[i] = {Bytes(*f), reports[i].late};
      else reports.push_back({Bytes(*f), late});
    }
  }
  ASSERT_EQ(live.fileCount(), whole.size());
  std::size_t i = 0;
  for (const TapeFile* f = whole.head(); f; f = f->next.get(), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].bytes, Bytes(*f));
    EXPECT_LE(reports[i].late, 1.0);
    const TapeFile* l = live.files().Nth(i);
    EXPECT_EQ(Bytes(*l), Bytes(*f));
    EXPECT_EQ(l->headerPos, f->headerPos);
    EXPECT_EQ(l->endPos, f->endPos);
    EXPECT_EQ(l->ok, f->ok);
    EXPECT_EQ(l->contentType, f->contentType);
    EXPECT_EQ(l->name, "file " + std::to_string(i + 1));
  }
  // The strip's summary grows with the take as a load would have made it.
  ASSERT_EQ(live.recording().summary.size(), wholeRec.summary.size());
  for (std::size_t b = 1; b < wholeRec.summary.size(); ++b) {
    EXPECT_EQ(live.recording().summary[b].sampleMax, wholeRec.summary[b].sampleMax);
    EXPECT_EQ(live.recording().summary[b].deltaMin, wholeRec.summary[b].deltaMin);
  }
}

INSTANTIATE_TEST_SUITE_P(Paces, LiveTakeTest,
                         ::testing::ValuesIn(std::vector<LivePace>{
                             {"blocks of 50 ms, as fast as they come", kPlayRate / 20, false, 0, 0},
                             {"odd blocks of 1021 frames", 1021, false, 0, 0},
                             {"blocks of 100 ms", kPlayRate / 10, false, 0, 0},
                             // The high-speed file alone, in real time: a few seconds.
                             {"blocks of 50 ms at the tape's pace", kPlayRate / 20, true, kPlayRate * 8,
                              kPlayRate * 11}}));

// A louder stretch after a file changes the levels the search works with:
// the take is searched again, and the list still ends as the whole scan's.
TEST(LiveTake, SearchesAgainWhenTheLevelRises) {
  PlayOptions quiet;
  quiet.volumeDb = -12;
  std::vector<std::int16_t> take = SampleTake(quiet);
  const std::size_t firstLoud = take.size();
  const std::vector<std::int16_t> loud = SampleTake();
  take.insert(take.end(), loud.begin(), loud.end());
  take.insert(take.end(), kPlayRate, 0);
  Recording wholeRec;
  TapeFileList whole;
  WholeScan(take, kPlayRate, wholeRec, whole);

  Recording liveRec;
  TapeFileList liveFiles;
  LiveTake live(liveRec, liveFiles, kPlayRate);
  bool restarted = false;
  for (std::size_t at = 0; at < take.size(); at += kPlayRate / 4) {
    ASSERT_TRUE(live.Append(take.data() + at, std::min<std::size_t>(kPlayRate / 4, take.size() - at)));
    const LiveTake::Progress p = live.Decode();
    if (at > firstLoud && p.restarted) restarted = true;
  }
  EXPECT_TRUE(restarted);
  ASSERT_EQ(live.fileCount(), whole.size());
  std::size_t i = 0;
  for (const TapeFile* f = whole.head(); f; f = f->next.get(), ++i) {
    EXPECT_EQ(Bytes(*live.files().Nth(i)), Bytes(*f));
    EXPECT_EQ(live.files().Nth(i)->headerPos, f->headerPos);
  }
}

// Play's signal decodes to the files it was made from, at their own speed
// or converted, in either polarity and at a lower level.
struct PlayCase {
  const char* what;
  std::optional<TapeSpeed> speed;
  bool invert;
  double volumeDb;
};
class PlaySignalTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlaySignalTest, DecodesToTheFilesTheSaveWouldWrite) {
  const PlayCase c = GetParam();
  TapeFileList files;
  SampleFiles(files);
  if (c.speed) files.head()->next->next->selected = 0;  // Level I stays Level I
  PlayOptions options;
  options.save.speed = c.speed;
  options.save.pauseSeconds = kSamplePauseSeconds;
  options.invert = c.invert;
  options.volumeDb = c.volumeDb;
  const auto signal = PlaySignal(files, options);
  ASSERT_TRUE(signal);
  // The save's clean WAV of the same choice, read as a file would be.
  MemorySink wav;
  ASSERT_TRUE(WriteCleanWavTo(files, options.save, wav));
  Recording savedRec;
  TapeFileList saved;
  {
    MemorySource source(wav.bytes());
    ASSERT_FALSE(ReadWav(source, "saved.wav", savedRec));
    DemodulateAll(savedRec, saved);
  }
  Recording rec;
  TapeFileList played;
  WholeScan(*signal, kPlayRate, rec, played);
  ASSERT_EQ(played.size(), saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(Bytes(*played.Nth(i)), Bytes(*saved.Nth(i)));
    EXPECT_EQ(played.Nth(i)->speed, saved.Nth(i)->speed);
    if (played.Nth(i)->speed == TapeSpeed::HI) {
      EXPECT_EQ(played.Nth(i)->polarity != saved.Nth(i)->polarity, c.invert);
    }
  }
  const double peak = std::max(-static_cast<double>(rec.sampleMin), static_cast<double>(rec.sampleMax));
  EXPECT_NEAR(20 * std::log10(peak / 32767.0), c.volumeDb, 0.2);
  // Half a second of quiet at either end.
  for (std::size_t i : {std::size_t{0}, std::size_t{kPlayQuietFrames} - 1, signal->size() - kPlayQuietFrames,
                        signal->size() - 1})
    EXPECT_EQ((*signal)[i], 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, PlaySignalTest,
                         ::testing::ValuesIn(std::vector<PlayCase>{
                             {"as recorded", std::nullopt, false, 0},
                             {"at high speed, inverted", TapeSpeed::HI, true, -6},
                             {"at Level II, quiet", TapeSpeed::L2, false, -30}}));

TEST(PlaySignal, NothingWhenNoFileIsChosen) {
  TapeFileList files;
  SampleFiles(files);
  for (TapeFile* f = files.head(); f; f = f->next.get()) f->selected = 0;
  EXPECT_FALSE(PlaySignal(files, {}));
  EXPECT_EQ(PlayTimeLeft(kPlayRate * 61 + 1, kPlayRate), "1:02");
}

std::filesystem::path TempPath(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("bitloom_deck_") + std::to_string(::getpid()) + name);
}

std::vector<std::int16_t> Frames(const std::filesystem::path& path, std::uint32_t& rate) {
  Recording rec;
  EXPECT_FALSE(LoadWav(path.string(), rec));
  rate = rec.sampleRate;
  return {rec.samples.begin(), rec.samples.end()};
}

// The file is a readable WAV after every checkpoint, as a crash would leave
// it, and whole after Close.
TEST(TakeWriter, EveryCheckpointLeavesAReadableWav) {
  const auto path = TempPath("take.wav");
  const auto copy = TempPath("crash.wav");
  std::vector<std::int16_t> frames(22050 * 2);
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
  TakeWriter w;
  ASSERT_FALSE(w.Open(path.string(), 22050));
  ASSERT_TRUE(w.Write(frames.data(), 22050));
  ASSERT_TRUE(w.Checkpoint());
  ASSERT_TRUE(w.Write(frames.data() + 22050, 1000));  // after the checkpoint: not yet counted
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  std::uint32_t rate = 0;
  const std::vector<std::int16_t> crashed = Frames(copy, rate);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(crashed, std::vector<std::int16_t>(frames.begin(), frames.begin() + 22050));
  ASSERT_TRUE(w.Write(frames.data() + 23050, frames.size() - 23050));
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(Frames(path, rate), frames);
  std::filesystem::remove(path);
  std::filesystem::remove(copy);
}

TEST(TakeWriter, CannotCreateSaysWhere) {
  TakeWriter w;
  const auto failure = w.Open("/no/such/folder/take.wav", 44100);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->text.find("Cannot create the recording\n/no/such/folder/take.wav"), std::string::npos);
}

#ifndef _WIN32
// A file that cannot grow (a full disk; here a file-size limit, which fails
// the same writes) stops the take with a message, and the file holds what
// the last checkpoint counted.
TEST(TakeWriter, AFullDiskStopsWithAMessageAndKeepsTheTakeSoFar) {
  const auto path = TempPath("full.wav");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  TakeWriter w;
  ASSERT_FALSE(w.Open(path.string(), 44100));
  std::vector<std::int16_t> second(44100, 1234);
  rlimit limit = before;
  limit.rlim_cur = kTakeHeaderBytes + 44100 * 2 * 2 + 5000;  // room for two seconds and a bit
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int seconds = 0;
  for (; seconds < 5 && w.Write(second.data(), second.size()) && w.Checkpoint(); ++seconds) {
  }
  const std::optional<UserMessage> failure = w.Close();
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(seconds, 2);
  ASSERT_TRUE(failure);
  EXPECT_EQ(
      failure->text.rfind("The disk is full: the recording stopped\nthe take up to 0:02.000 is in\n", 0), 0u)
      << failure->text;
  std::uint32_t rate = 0;
  EXPECT_EQ(Frames(path, rate).size(), 2u * 44100);
  EXPECT_EQ(std::filesystem::file_size(path), kTakeHeaderBytes + 2u * 44100 * 2);
  std::filesystem::remove(path);
}
#endif

TEST(InputLevel, HintsAtClippingAndAtALowLevel) {
  struct Case {
    std::int16_t peak;
    const char* hint;
  };
  for (const Case c :
       {Case{0, "Level low: turn it up"}, Case{900, "Level low: turn it up"}, Case{16000, ""},
        Case{32767, "Clipping! Turn the level down"}, Case{-32768, "Clipping! Turn the level down"}}) {
    std::vector<std::int16_t> frames(100, 0);
    frames[50] = c.peak;
    InputLevel level;
    level.Measure(frames.data(), frames.size());
    EXPECT_EQ(level.Hint(), c.hint) << c.peak;
  }
  InputLevel half;
  const std::int16_t f = 16384;
  half.Measure(&f, 1);
  EXPECT_NEAR(half.PeakDb(), -6.02, 0.01);
}

TEST(PickDevice, ByWholeNameFirstThenByItsStartInEitherCase) {
  const std::vector<audio::Device> devices = {
      {"pulse monitor", 2, 0, false, false}, {"Pulse", 2, 2, true, true}, {"USB deck", 2, 0, false, false}};
  EXPECT_EQ(audio::PickDevice(devices, "pulse", true), 1u);
  EXPECT_EQ(audio::PickDevice(devices, "usb", true), 2u);
  EXPECT_EQ(audio::PickDevice(devices, "PULSE M", true), 0u);
  EXPECT_EQ(audio::PickDevice(devices, "usb", false), std::nullopt);  // no outputs
  EXPECT_EQ(audio::PickDevice(devices, "hdmi", true), std::nullopt);
}

}  // namespace
}  // namespace bitloom
