// The rescue decoder on small recordings built in code: the same bytes as the
// exact decoder on clean tape, what it does with a dropout, the checks that
// prove or refuse a repair, back-to-back files and merged copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/content_view.h"
#include "analysis/list_sink.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_format.h"
#include "rescue/exact_floor.h"
#include "rescue/hi_rescue.h"
#include "rescue/hi_template.h"
#include "rescue/merge.h"
#include "rescue/pulse_rescue.h"
#include "rescue/pulse_template.h"
#include "rescue/rescue.h"
#include "rescue/signal.h"
#include "rescue/structure.h"
#include "rescue/track_record.h"
#include "tests/decode/tape_signal.h"
#include "tests/support/tape_bytes.h"
#include "view/wave_nav.h"
#include "view/wave_render.h"
#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using Bytes = std::vector<std::uint8_t>;

Bytes SystemPayload() {
  return test::SystemTape("RESCUE", {{0x7000, Bytes(40, 0x11)}, {0x7028, test::Text("HELLO, TAPE")}}, 0x7000,
                          0);
}

Bytes BasicPayload() {
  const Bytes program = test::Level2Program(
      0x42E9, {{10, test::Text("\x93 RESCUE")}, {20, test::Text("\xB2 \"HI\"")}, {30, test::Text("\x80")}});
  return test::Level2BasicTape('R', program, 0);
}

Bytes Level1Payload() {
  const Bytes t = test::Level1Tape(0x4200, 0x4210, Bytes(16, 0x41), 0);
  return Bytes(t.begin() + 1, t.end());  // without A5h
}

Bytes PayloadOf(const TapeFile& f) {
  if (f.speed == HI) return Bytes(f.framed.begin(), f.framed.end());
  std::size_t i = 0;
  while (i < f.rawLength() && f.raw[i] == 0) ++i;
  return Bytes(f.raw.begin() + static_cast<std::ptrdiff_t>(i) + 1, f.raw.end());
}

// Files of the three speeds in turn, file k followed by gap(k) samples of
// silence.
template <typename Gap>
void PlayEverySpeed(test::RecordingBuilder& b, int files, const Gap& gap) {
  for (int k = 0; k < files; ++k) {
    switch (k % 3) {
      case 0: test::PlayCleanL2(b, test::PulseImage(256, BasicPayload())); break;
      case 1: test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(SystemPayload())), k % 2 == 0); break;
      default: test::PlayCleanL1(b, test::PulseImage(64, Level1Payload())); break;
    }
    b.Silence(gap(k));
  }
}

void Rescue(const test::RecordingBuilder& b, TapeFileList& files) {
  Recording rec;
  b.ToRecording(rec, false);
  RescueAll(rec, nullptr, files);
  for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
}

TEST(Rescue, CleanTapesComeBackAsTheExactDecoderReadsThem) {
  test::RecordingBuilder b(test::kCleanRate);
  test::PlayCleanL2(b, test::PulseImage(256, BasicPayload()));
  b.Silence(test::kCleanRate);
  test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(SystemPayload())));
  b.Silence(test::kCleanRate);
  test::PlayCleanL1(b, test::PulseImage(64, Level1Payload()));
  b.Silence(test::kCleanRate);
  test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(BasicPayload())), true);
  Recording rec;
  b.ToRecording(rec, false);
  TapeFileList rules, rescued;
  DemodulateAll(rec, rules);
  RescueAll(rec, nullptr, rescued);
  ASSERT_EQ(rules.size(), 4u);
  ASSERT_EQ(rescued.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TapeFile& a = *rules.Nth(i);
    TapeFile& r = *rescued.Nth(i);
    FrameAndClassify(a);
    FrameAndClassify(r);
    EXPECT_EQ(r.decoder, DecoderKind::Rescue);
    EXPECT_EQ(a.decoder, DecoderKind::Rules);
    EXPECT_EQ(r.speed, a.speed);
    EXPECT_EQ(PayloadOf(r), PayloadOf(a));
    EXPECT_EQ(r.polarity, a.polarity);
    EXPECT_EQ(r.contentType, a.contentType);
    EXPECT_EQ(r.ok, 1);
    EXPECT_TRUE(r.uncertain.empty());
    EXPECT_EQ(r.name, "file " + std::to_string(i + 1));
    // Positions within a few samples of the exact decoder's (the leader's
    // start is found a little differently at high speed).
    EXPECT_NEAR(r.dataPos, a.dataPos, 4.0);
    EXPECT_LE(r.headerPos, r.dataPos);
    EXPECT_LE(r.endPos, rec.sampleCount);
    // The sync byte and each byte after it where the exact decoder places
    // it, counted from the last (the two hear leaders of different lengths,
    // whose bytes are only spaced back by estimate).
    ASSERT_EQ(r.bytePositions.size(), r.rawLength());
    ASSERT_EQ(a.bytePositions.size(), a.rawLength());
    std::size_t sync = 0;
    while (sync < a.rawLength() && a.raw[sync] == (a.speed == HI ? kHiLeaderByte : 0)) ++sync;
    ASSERT_LT(sync, a.rawLength());
    const std::size_t tail = a.rawLength() - sync;
    ASSERT_LE(tail, r.rawLength());
    for (std::size_t k = 1; k <= tail; ++k) {
      EXPECT_NEAR(r.bytePositions[r.rawLength() - k], a.bytePositions[a.rawLength() - k], 4.0) << k;
    }
    EXPECT_TRUE(std::is_sorted(r.bytePositions.begin(), r.bytePositions.end()));
    EXPECT_GE(r.bytePositions[0], r.headerPos);
  }
}

// A recording long enough to be walked in stretches side by side, with files
// across the stretches' starts: every file once, as the exact decoder finds
// them, whatever the cut.
TEST(Rescue, ALongRecordingWalkedInStretchesGivesEveryFileOnce) {
  test::RecordingBuilder b(test::kCleanRate);
  PlayEverySpeed(b, 36, [](int k) { return test::kCleanRate / 3 + 977 * static_cast<std::uint32_t>(k); });
  ASSERT_GT(b.size(), 4 * 30 * test::kCleanRate);  // several stretches of half a minute
  Recording rec;
  b.ToRecording(rec, false);
  TapeFileList rules, rescued;
  DemodulateAll(rec, rules);
  RescueAll(rec, nullptr, rescued);
  ASSERT_EQ(rules.size(), 36u);
  ASSERT_EQ(rescued.size(), rules.size());
  std::uint32_t lastEnd = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(i);
    TapeFile& a = *rules.Nth(i);
    TapeFile& r = *rescued.Nth(i);
    FrameAndClassify(a);
    FrameAndClassify(r);
    EXPECT_EQ(r.speed, a.speed);
    EXPECT_EQ(PayloadOf(r), PayloadOf(a));
    EXPECT_NEAR(r.dataPos, a.dataPos, 4.0);
    EXPECT_GE(r.headerPos, lastEnd);
    lastEnd = r.endPos;
  }
}

// The walk shared out among threads in stretches, some shorter than a file
// (their walks start inside one and must be met or searched past), finds
// what a single walk finds, down to where each search started.
TEST(Rescue, TheFilesDoNotDependOnHowTheWalkIsShared) {
  test::RecordingBuilder b(test::kCleanRate);
  // Some files follow the last without a quiet moment between them.
  PlayEverySpeed(b, 24, [](int k) {
    return k % 4 == 3 ? 40u : test::kCleanRate / 3 + 977 * static_cast<std::uint32_t>(k);
  });
  Recording rec;
  b.ToRecording(rec, false);
  const WalkThreads single{1, 1};
  TapeFileList want;
  RescueAll(rec, nullptr, want, &single);
  ASSERT_GE(want.size(), 20u);
  const WalkThreads shapes[] = {{2, 2}, {3, 7}, {4, 40}, {2, 300}, {1, 9}};
  for (const WalkThreads& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.threads << " threads, " << shape.stretches << " stretches");
    TapeFileList got;
    RescueAll(rec, nullptr, got, &shape);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const TapeFile& w = *want.Nth(i);
      const TapeFile& g = *got.Nth(i);
      EXPECT_EQ(g.name, w.name);
      EXPECT_EQ(g.speed, w.speed);
      EXPECT_EQ(g.scanStart, w.scanStart);
      EXPECT_EQ(g.headerPos, w.headerPos);
      EXPECT_EQ(g.endPos, w.endPos);
      EXPECT_EQ(Bytes(g.raw.begin(), g.raw.end()), Bytes(w.raw.begin(), w.raw.end()));
      EXPECT_TRUE(std::equal(g.bytePositions.begin(), g.bytePositions.end(), w.bytePositions.begin(),
                             w.bytePositions.end()));
      EXPECT_EQ(g.uncertain.size(), w.uncertain.size());
    }
  }
}

TEST(Rescue, ADropoutIsCrossedAndItsBytesMarked) {
  for (TapeSpeed speed : {L2, HI}) {
    SCOPED_TRACE(SpeedLabel(speed));
    const Bytes payload = BasicPayload();
    test::RecordingBuilder b(test::kCleanRate);
    if (speed == L2) test::PlayCleanL2(b, test::PulseImage(256, payload));
    else test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(payload)));
    // 15 ms of nothing a third of the way into the data.
    std::vector<std::int16_t> v = b.values();
    const std::size_t at = v.size() - (v.size() - 0) / 12;
    const std::size_t gap = test::kCleanRate * 15 / 1000;
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(at - gap), v.begin() + static_cast<std::ptrdiff_t>(at),
              0);
    test::RecordingBuilder damaged(test::kCleanRate);
    damaged.Append(v);
    TapeFileList files;
    Rescue(damaged, files);
    ASSERT_EQ(files.size(), 1u);
    const TapeFile& f = *files.head();
    ASSERT_FALSE(f.uncertain.empty());
    EXPECT_EQ(f.ok, 0);  // a BASIC text byte cannot be proven
    const Bytes got = PayloadOf(f);
    ASSERT_GE(got.size(), payload.size());

    // Every wrong byte is marked, and the bytes after the gap are read again.
    const std::size_t lead = f.rawLength() - (speed == HI ? f.rawLength() - kHiStreamStart : got.size());
    for (std::size_t k = 0; k < payload.size(); ++k) {
      if (got[k] == payload[k]) continue;
      bool marked = false;
      for (const UncertainByte& u : f.uncertain) {
        const std::size_t off = u.offset - lead;
        if (speed == HI ? (off * 8 / 9 == k || (off * 8 + 7) / 9 == k) : off == k) marked = true;
      }
      EXPECT_TRUE(marked) << "byte " << k;
    }
    EXPECT_EQ(got[payload.size() - 1], payload.back());
    for (const UncertainByte& u : f.uncertain) {
      EXPECT_GE(u.pos, f.dataPos - 20);
      EXPECT_LE(u.pos, f.endPos);
    }
  }
}

TEST(Rescue, FilesBackToBackAreSplitAtTheSecondLeader) {
  test::RecordingBuilder b(test::kCleanRate);
  Bytes both = test::PulseImage(256, SystemPayload());
  const Bytes second = test::PulseImage(256, BasicPayload());
  both.insert(both.end(), second.begin(), second.end());
  test::PlayCleanL2(b, both);
  TapeFileList files;
  Rescue(b, files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(PayloadOf(*files.Nth(0)), SystemPayload());
  EXPECT_EQ(PayloadOf(*files.Nth(1)), BasicPayload());
  EXPECT_EQ(files.Nth(1)->contentType, TapeContent::Basic);
  EXPECT_LT(files.Nth(0)->endPos, files.Nth(1)->dataPos);
}

// The zero-crossing walk skips to the next swing past its hysteresis in
// blocks; its crossings must be those of a walk that looks at every sample:
// samples exactly at and one past the hysteresis, quiet stretches that flip
// sign below it, digital silence, full-scale extremes, and stops and
// restarts at any sample.
// Writers of other programs and machines: the ROMs pause after the sync byte
// (about 1.03 ms on a Model I), and the low-speed format runs at other rates.
// The rescued reading itself must hold the bytes (where it did not, the exact
// decoder's reading would stand in its place, tagged as the rules').
TEST(Rescue, LowSpeedFilesAreReadAtTheirLeadersRateAndThroughAPauseAfterTheSync) {
  struct Case {
    TapeSpeed format;
    double baud;
    double pauseSeconds;
  };
  for (const Case c :
       {Case{L2, 500, 0.00103}, Case{L2, 500, 0.0025}, Case{L1, 262, 0.002}, Case{L2, 935, 0},
        Case{L2, 1000, 0.0005}, Case{L2, 1100, 0}, Case{L1, 200, 0}, Case{L1, 700, 0}, Case{L2, 300, 0}}) {
    SCOPED_TRACE(std::to_string(c.baud) + " baud, pause " + std::to_string(c.pauseSeconds));
    const Bytes payload = c.format == L1 ? Level1Payload() : BasicPayload();
    test::RecordingBuilder b(44100);
    b.Silence(2000);
    const auto cell = static_cast<std::uint32_t>(std::lround(44100 / c.baud));
    Bytes head(c.format == L1 ? 128 : 255, 0x00);
    head.push_back(kPulseSync);
    b.PulseBytes(head, cell);
    b.Silence(static_cast<std::uint32_t>(std::lround(c.pauseSeconds * 44100)));
    b.PulseBytes(payload, cell);
    b.Silence(4000);
    TapeFileList files;
    Rescue(b, files);
    ASSERT_EQ(files.size(), 1u);
    const TapeFile& f = *files.head();
    EXPECT_EQ(f.decoder, DecoderKind::Rescue);
    EXPECT_EQ(f.speed, c.format);
    EXPECT_EQ(PayloadOf(f), payload);
    EXPECT_TRUE(f.uncertain.empty());
    EXPECT_NEAR(f.baud, 44100 / cell, 44100 / cell / 50);
  }
}

// What decks and rooms do to a low-speed file around its pulses: noise that
// goes on past the file's end (no run-on into it), echoes 3 and 7 ms behind (a
// cell and a half, three and a half: they land halfway between the leader's
// pulses, and one of the sync byte's last clock pulse cancels part of the first
// data cell's), and a low-pass's lobe of the other sign halfway after each
// pulse (neither a pulse of the leader nor a data pulse).
TEST(Rescue, LowSpeedFilesHoldThroughEchoesLobesAndNoiseAfterTheEnd) {
  constexpr std::uint32_t kRate = 44100, kCell = 88;
  constexpr std::uint32_t kEchoPulseWidth = 5;
  const Bytes payload = BasicPayload();
  Bytes head(255, 0x00);
  head.push_back(kPulseSync);
  const std::uint32_t pause = kRate * 116 / 100000;  // as a Model I ROM leaves after the sync byte
  struct Case {
    const char* what;
    std::vector<std::int16_t> (*make)(const Bytes& head, const Bytes& payload, std::uint32_t pause);
  };
  static const auto played = [](const Bytes& h, const Bytes& p, std::uint32_t gap) {
    test::RecordingBuilder b(kRate);
    b.Silence(2000).PulseBytes(h, kCell).Silence(gap).PulseBytes(p, kCell);
    return b;
  };
  const Case cases[] = {
      {"noise throughout and after the end",
       [](const Bytes& h, const Bytes& p, std::uint32_t gap) {
         test::RecordingBuilder b = played(h, p, gap);
         b.Silence(3000);
         test::RecordingBuilder noise(kRate);
         noise.Noise(b.size(), 6000, 7);
         std::vector<std::int16_t> v = b.values();
         for (std::size_t i = 0; i < v.size(); ++i)
           v[i] = static_cast<std::int16_t>(v[i] + noise.values()[i]);
         return v;
       }},
      {"echoes 3 and 7 ms behind, at a third and a sixth",
       [](const Bytes& h, const Bytes& p, std::uint32_t gap) {
         // The ROMs' broader pulses, which their own echoes cancel in part.
         test::RecordingBuilder b(kRate);
         b.Silence(2000);
         const auto put = [&b](const Bytes& bytes) {
           for (std::uint8_t byte : bytes) {
             for (int k = 7; k >= 0; --k) b.PulseCell((byte >> k) & 1, kCell, 16000, kEchoPulseWidth);
           }
         };
         put(h);
         b.Silence(gap);
         put(p);
         b.Silence(4000);
         std::vector<std::int16_t> v = b.values();
         const std::vector<std::int16_t> dry = v;
         const std::size_t first = kRate * 3 / 1000, second = kRate * 7 / 1000;
         for (std::size_t i = first; i < v.size(); ++i) {
           double x = dry[i] + 0.3125 * dry[i - first];
           if (i >= second) x += 0.15625 * dry[i - second];
           v[i] = static_cast<std::int16_t>(std::clamp(x, -32767.0, 32767.0));
         }
         return v;
       }},
      {"one-signed pulses with a lobe of the other sign halfway after each",
       [](const Bytes& h, const Bytes& p, std::uint32_t gap) {
         std::vector<double> x(2000 + (h.size() + p.size()) * 8 * kCell + gap + 4000, 0.0);
         const auto hann = [&x](std::size_t centre, std::size_t width, double height) {
           for (std::size_t k = 0; k < width; ++k) {
             x[centre - width / 2 + k] +=
                 height * 0.5 *
                 (1 - std::cos(2 * std::numbers::pi * (static_cast<double>(k) + 0.5) /
                               static_cast<double>(width)));
           }
         };
         std::size_t at = 2000;
         const auto put = [&](const Bytes& bytes) {
           for (std::uint8_t byte : bytes) {
             for (int k = 7; k >= 0; --k, at += kCell) {
               for (std::size_t pulse : {at, at + kCell / 2}) {
                 if (pulse != at && !((byte >> k) & 1)) continue;
                 hann(pulse, 11, 12000);
                 hann(pulse + kCell / 2, 40, -4000);
               }
             }
           }
         };
         put(h);
         at += gap;
         put(p);
         std::vector<std::int16_t> v(x.size());
         std::transform(x.begin(), x.end(), v.begin(), [](double d) { return static_cast<std::int16_t>(d); });
         return v;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingBuilder b(kRate);
    b.Append(c.make(head, payload, pause));
    Recording rec;
    b.ToRecording(rec, true);
    TapeFileList files;
    RescueAll(rec, nullptr, files);
    ASSERT_EQ(files.size(), 1u);
    const TapeFile& f = *files.head();
    EXPECT_EQ(f.decoder, DecoderKind::Rescue);
    EXPECT_EQ(f.speed, L2);
    EXPECT_EQ(PayloadOf(f), payload);
  }
}

// A high-speed recording that holds its level after the last bit never closes
// that bit's cycle: its first half tells the bit, in either polarity, so rescue
// keeps the last byte whole as the exact decoder does. A closed last cycle
// adds no bit.
// A high-speed file at 44.1 kHz: a leader, the sync byte and `stream` (bytes
// of eight bits on the tape, framing bits among them), short and long half
// cycles of 16 and 32 samples.
void PlayHiStream(test::RecordingBuilder& b, const Bytes& stream, bool inverted) {
  std::vector<bool> bits;
  for (std::uint8_t byte : stream) {
    for (int k = 7; k >= 0; --k) bits.push_back((byte >> k) & 1);
  }
  const std::unique_ptr<bool[]> all(new bool[bits.size()]);
  std::copy(bits.begin(), bits.end(), all.get());
  b.HiBytes(test::Concat({test::Repeat(0x55, 256), Bytes{0x7F}}), 16, 32, 16000, inverted);
  b.HiBits(std::span<const bool>(all.get(), bits.size()), 16, 32, 16000, inverted);
}

TEST(Rescue, AHighSpeedFileKeepsTheLastBitOfACycleLeftOpen) {
  struct Row {
    std::uint8_t last;
    bool inverted;
    bool held;
  };
  for (const Row r : {Row{0x41, false, true}, Row{0x40, true, true}, Row{0x41, true, true},
                      Row{0x40, false, true}, Row{0x41, false, false}}) {
    SCOPED_TRACE(testing::Message() << int{r.last} << " " << r.inverted << " " << r.held);
    test::RecordingBuilder b(44100);
    b.Silence(2000);
    PlayHiStream(b, test::Concat({test::FrameHiStream(SystemPayload()), Bytes{r.last}}), r.inverted);
    const std::int16_t second = r.inverted ? -16000 : 16000;  // the last cycle's second half
    if (r.held) b.Level(second, 2000);
    b.Silence(4000);
    TapeFileList rules, files;
    Recording rec;
    b.ToRecording(rec);
    DemodulateAll(rec, rules);
    Rescue(b, files);
    ASSERT_EQ(rules.size(), 1u);
    ASSERT_EQ(files.size(), 1u);
    const TapeFile& f = *files.head();
    EXPECT_EQ(f.decoder, DecoderKind::Rescue);
    EXPECT_EQ(Bytes(f.raw.begin(), f.raw.end()), Bytes(rules.head()->raw.begin(), rules.head()->raw.end()));
    ASSERT_GE(f.rawLength(), 1u);
    EXPECT_EQ(f.raw[f.rawLength() - 1], r.last);
    EXPECT_TRUE(f.uncertain.empty());
  }
}
// Rescue never lists less than the exact decoder: the exact reading of a file
// it judges OK stands wherever no rescued reading holds the same bytes, and
// takes over one that holds them in doubt.
TEST(RescueFloor, EveryFileTheExactDecoderReadsOkIsListedWithItsBytes) {
  const Bytes good = BasicPayload();
  Bytes broken = good;
  broken[9] ^= 0x40;  // a text byte: the line chain still holds
  Bytes tail = good;
  tail.push_back(0x08);  // what a deck's ringing after the end reads as
  Bytes chainless = good;
  chainless[4] ^= 0x01;  // the first line's pointer: the analysis calls it Bad
  struct Record {
    Bytes payload;
    std::uint32_t from;  // data from here, 1,000 samples long
    bool doubted = false;
    std::vector<std::uint32_t> copies = {};
  };
  struct Case {
    const char* what;
    std::vector<Record> rescued, exact;
    std::vector<std::pair<DecoderKind, std::string>> listed;  // in order, with names
    bool firstSure = false;  // the first listed has no doubts left, and is OK
  };
  const std::vector<Case> cases = {
      {"a rescued reading unlike an OK exact one, in doubt, gives way",
       {{broken, 1000, true}},
       {{good, 1000}},
       {{DecoderKind::Rules, "file 1"}}},
      {"the same bytes in doubt: the exact reading settles the doubts",
       {{good, 1000, true}},
       {{good, 1000}},
       {{DecoderKind::Rescue, "file 1"}},
       true},
      {"the same file, the exact reading with a stray bit after its end: the rescued one",
       {{good, 1000, true}},
       {{tail, 1000}},
       {{DecoderKind::Rescue, "file 1"}},
       true},
      {"the same file, the rescued reading with more after its end: the exact one",
       {{tail, 1000, true}},
       {{good, 1000}},
       {{DecoderKind::Rules, "file 1"}}},
      {"the same bytes read surely: the rescued reading",
       {{good, 1000}},
       {{good, 1000}},
       {{DecoderKind::Rescue, "file 1"}}},
      {"a file only the exact decoder found, in its place",
       {{good, 1000}, {good, 9000}},
       {{good, 5000}},
       {{DecoderKind::Rescue, "file 1"}, {DecoderKind::Rules, "file 2"}, {DecoderKind::Rescue, "file 3"}}},
      {"an exact reading its analysis calls Bad adds nothing",
       {{broken, 1000, true}},
       {{chainless, 1000}},
       {{DecoderKind::Rescue, "file 1"}}},
      {"a merged file names its copies by their new numbers",
       {{broken, 1000, true}, {good, 3000, true}, {good, 3000, false, {1, 2}}},
       {{good, 1000}},
       {{DecoderKind::Rules, "file 1"},
        {DecoderKind::Rescue, "file 2"},
        {DecoderKind::Rescue, "file 3 (merged 1+2)"}}},
  };
  const auto make = [](TapeFileList& list, const Record& r, DecoderKind kind) {
    TapeFile& f = *list.AppendNew();
    Bytes raw(64, 0x00);
    raw.push_back(kPulseSync);
    raw.insert(raw.end(), r.payload.begin(), r.payload.end());
    f.raw.AssignCopy(raw.data(), raw.size());
    f.speed = L2;
    f.decoder = kind;
    f.headerPos = r.from - 500;
    f.dataPos = r.from;
    f.endPos = r.from + 1000;
    if (r.doubted) f.uncertain.push_back({70, r.from + 100});
    FrameAndClassify(f);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TapeFileList rescued, exact, out;
    std::vector<std::vector<std::uint32_t>> copiesOf;
    for (const Record& r : c.rescued) {
      make(rescued, r, DecoderKind::Rescue);
      copiesOf.push_back(r.copies);
    }
    for (const Record& r : c.exact) make(exact, r, DecoderKind::Rules);
    KeepExactReadings(rescued, copiesOf, exact, out);
    EXPECT_TRUE(rescued.empty() && exact.empty());
    ASSERT_EQ(out.size(), c.listed.size());
    for (std::size_t k = 0; k < c.listed.size(); ++k) {
      EXPECT_EQ(out.Nth(k)->decoder, c.listed[k].first) << k;
      EXPECT_EQ(out.Nth(k)->name, c.listed[k].second) << k;
    }
    if (c.firstSure) {
      EXPECT_TRUE(out.head()->uncertain.empty());
      EXPECT_EQ(out.head()->ok, 1);
    }
  }
}

// The walk restarts its pulse scanner past a leader that came to nothing and
// goes on scanning in steps that may still lie before it: the scanner waits
// where it was restarted, its envelope that of its own place.
// Noise of about normal spread (the sum of four uniform values), the same
// on every platform for a seed.
void AddNoise(std::vector<std::int16_t>& v, double sigma, std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 1;
  const auto uniform = [&x] {
    x = x * 1664525u + 1013904223u;
    return static_cast<double>(x >> 8) / static_cast<double>(1u << 24) - 0.5;
  };
  // Four uniform values of [-0.5, 0.5) have a spread of 1/sqrt(3).
  for (std::int16_t& s : v) {
    const double n = (uniform() + uniform() + uniform() + uniform()) * std::sqrt(3.0) * sigma;
    s = static_cast<std::int16_t>(std::clamp(s + n, -32768.0, 32767.0));
  }
}

// A pulse as a deck gives it back, a doublet with a ringing tail, and where
// `echo`, its echo at 0.4 of its height half a cell later.
void AddPulse(std::vector<std::int16_t>& v, std::size_t at, double height, bool echo, std::uint32_t period) {
  const double shape[] = {0.3, 0.8, 1.0, 0.6, -0.2, -0.9, -1.0, -0.5, 0.1, 0.25, 0.1, -0.05};
  for (std::size_t k = 0; k < std::size(shape) && at + k < v.size(); ++k) {
    v[at + k] = static_cast<std::int16_t>(v[at + k] + height * shape[k]);
  }
  if (echo) AddPulse(v, at + period / 2, 0.4 * height, false, period);
}

// The pulse's shape from a leader whose pulses are only roughly where they
// were found: each is then found where it lies, the same shape inverted is
// told apart, and what every pulse leaves in the cell after it is taken out
// of a data pulse's score (here an echo).
TEST(RescuePulseShape, TheLeadersPulsesGiveTheirShapeAndWhatTheyLeaveInTheCell) {
  constexpr std::uint32_t kPeriod = 88;
  constexpr double kHeight = 6000;
  std::vector<std::int16_t> v(200 * kPeriod, 0);
  std::vector<double> found;
  std::vector<std::size_t> truth;
  for (std::uint32_t k = 1; k < 60; ++k) {
    const std::size_t at = k * kPeriod + (k * 7) % 9;  // some wow
    truth.push_back(at);
    found.push_back(static_cast<double>(at) + static_cast<double>(static_cast<int>((k * 5) % 13) - 6));
    AddPulse(v, at, kHeight, true, kPeriod);
  }
  // A data pulse in the middle of a cell after the leader.
  const std::size_t cell = 70 * kPeriod;
  AddPulse(v, cell, kHeight, true, kPeriod);
  AddPulse(v, cell + kPeriod / 2, kHeight, true, kPeriod);
  AddPulse(v, cell + kPeriod, kHeight, true, kPeriod);
  AddPulse(v, cell + 2 * kPeriod, kHeight, true, kPeriod);
  AddNoise(v, 600, 3);
  std::optional<PulseTemplate> shape =
      PulseTemplate::Learn(v.data(), static_cast<std::uint32_t>(v.size()), 44100, kPeriod, found);
  ASSERT_TRUE(shape);
  // Every pulse at the same place against its start, within a sample.
  std::vector<double> offsets;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    offsets.push_back(shape->Max(found[i] - 9, found[i] + 9).pos - static_cast<double>(truth[i]));
  }
  const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
  EXPECT_LE(*hi - *lo, 2.0);
  // The same pulses, and the same inverted.
  std::vector<std::int16_t> inverted(v.size());
  std::transform(v.begin(), v.end(), inverted.begin(),
                 [](std::int16_t s) { return static_cast<std::int16_t>(-s); });
  const std::optional<PulseTemplate> same =
      PulseTemplate::Learn(v.data(), static_cast<std::uint32_t>(v.size()), 44100, kPeriod, found);
  const std::optional<PulseTemplate> other =
      PulseTemplate::Learn(inverted.data(), static_cast<std::uint32_t>(v.size()), 44100, kPeriod, found);
  ASSERT_TRUE(same && other);
  EXPECT_GT(shape->Likeness(*same, 3), 0.95f);
  EXPECT_LT(shape->Likeness(*other, 3), 0.5f);
  // An empty cell scores about nothing once what the clock pulse leaves
  // there is taken out, a data pulse as a clock pulse does.
  shape->LearnEmpty(found, kPeriod);
  const double c = static_cast<double>(cell);
  const float clock = shape->Max(c - 9, c + 9).level;
  const double p = shape->Max(c - 9, c + 9).pos;
  const float data = shape->MaxInCell(p, p + 0.4 * kPeriod, p + 0.6 * kPeriod).level;
  const double q = shape->Max(c + kPeriod - 9, c + kPeriod + 9).pos;
  const float empty = shape->MaxInCell(q, q + 0.4 * kPeriod, q + 0.6 * kPeriod).level;
  const float emptyPlain = shape->Max(q + 0.4 * kPeriod, q + 0.6 * kPeriod).level;
  EXPECT_GT(emptyPlain, 0.3f * clock);  // the echo
  EXPECT_LT(std::fabs(empty), 0.15f * clock);
  EXPECT_NEAR(data, clock, 0.15f * clock);
}

// What one reading of the first low-speed track makes of a recording: its
// bytes after the sync byte, none where no sync byte is found.
std::optional<Bytes> ReadPulseTrack(const ConditionedSignal& sig, PulseJudge judge) {
  PulseScanner scanner(sig);
  scanner.Restart(0);
  while (const std::optional<PulseLock> lock = scanner.Scan(sig.size())) {
    std::uint32_t giveUp = 0;
    if (const std::optional<SoftTrack> t = DecodePulseTrack(sig, *lock, giveUp, judge)) {
      Bytes bytes(t->bits.size() / 8);
      for (std::size_t i = 0; i < bytes.size() * 8; ++i) {
        bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] << 1 | t->bits[i].value);
      }
      return bytes;
    }
    scanner.Restart(std::max(giveUp, lock->lockPos + 1));
  }
  return std::nullopt;
}

// Under noise of a third of the pulses' height, which the level follower
// lifts to their height after the file, the reading matched to the leader's
// own pulse reads every cell and ends the file where its pulses end, and
// rescue gives the file whole.
TEST(RescuePulseShape, AFileUnderHeavyNoiseEndsWhereItsPulsesDo) {
  for (const bool level1 : {false, true}) {
    SCOPED_TRACE(level1 ? "Level I" : "Level II");
    const Bytes payload = level1 ? Level1Payload() : SystemPayload();
    test::RecordingBuilder clean(44100);
    clean.Silence(2000);
    clean.PulseBytes(test::PulseImage(level1 ? 64 : 128, payload), level1 ? clean.L1Cell() : clean.L2Cell(),
                     8000);
    clean.Silence(20000);
    std::vector<std::int16_t> v = clean.values();
    AddNoise(v, 1500, 7);
    test::RecordingBuilder b(44100);
    b.Append(v);
    Recording rec;
    b.ToRecording(rec);
    ConditionedSignal sig;
    ASSERT_TRUE(Condition(rec, sig));
    EXPECT_EQ(ReadPulseTrack(sig, PulseJudge::Shape), payload);
    TapeFileList files;
    RescueAll(rec, nullptr, files);
    ASSERT_EQ(files.size(), 1u);
    FrameAndClassify(*files.head());
    EXPECT_EQ(PayloadOf(*files.head()), payload);
  }
}

TEST(RescuePulseScanner, AScanShortOfARestartLeavesItWhereItWas) {
  test::RecordingBuilder b(44100);
  test::PlayCleanL2(b, test::PulseImage(256, BasicPayload()));
  Recording rec;
  b.ToRecording(rec, false);
  ConditionedSignal sig;
  ASSERT_TRUE(Condition(rec, sig));
  PulseScanner restarted(sig), fresh(sig);
  ASSERT_TRUE(restarted.Scan(sig.size() / 2));
  const std::uint32_t far = sig.size() / 2 + 1000;
  restarted.Restart(far);
  EXPECT_FALSE(restarted.Scan(far - 500));
  EXPECT_EQ(restarted.at(), far);
  fresh.Restart(far);
  // From there both find the same (none: the leader lies behind), at the same place.
  EXPECT_EQ(restarted.Scan(sig.size()).has_value(), fresh.Scan(sig.size()).has_value());
  EXPECT_EQ(restarted.at(), fresh.at());
}

TEST(RescueCrossings, TheZeroCrossingsAreThoseOfAWalkThatLooksAtEverySample) {
  std::vector<std::int16_t> y;
  const auto cycles = [&y](int count, int half, int level) {
    for (int c = 0; c < count; ++c) {
      for (int k = 0; k < 2 * half; ++k) {
        const double v = level * std::sin(3.14159265358979 * k / half);
        y.push_back(static_cast<std::int16_t>(std::lround(v)));
      }
    }
  };
  // At the hysteresis's least, 350: samples right at it (not past it), then
  // one past it.
  cycles(20, 4, 1000);
  for (int k = 0; k < 40; ++k) y.push_back(static_cast<std::int16_t>(k % 2 ? 350 : -350));
  for (int k = 0; k < 40; ++k) y.push_back(static_cast<std::int16_t>(k % 4 < 2 ? 351 : -351));
  cycles(40, 9, 7000);
  for (int k = 0; k < 301; ++k)
    y.push_back(static_cast<std::int16_t>(k % 3 == 0 ? -120 : 90));  // quiet, flipping
  cycles(12, 23, 30000);
  y.insert(y.end(), 517, 0);  // digital silence
  for (int k = 0; k < 33; ++k) y.push_back(k % 2 ? std::int16_t{32767} : std::int16_t{-32768});
  cycles(30, 13, 5000);
  y.insert(y.end(), 3, -1);

  // The rule, sample by sample.
  struct Reference {
    std::vector<Crossing> operator()(const std::vector<std::int16_t>& s, std::uint32_t from) const {
      std::vector<Crossing> out;
      int state = 0;
      double lastZero = from;
      float halfPeak = 0, peakEma = 0;
      for (std::uint32_t i = from; i < s.size(); ++i) {
        const float v = s[i];
        if (i > 0) {
          const float u = s[i - 1];
          if ((u < 0) != (v < 0)) lastZero = (i - 1) + static_cast<double>(u) / static_cast<double>(u - v);
        }
        halfPeak = std::max(halfPeak, std::fabs(v));
        const float h = std::max(350.0f, 0.25f * peakEma);
        const bool rising = state <= 0 && v > h;
        if (rising || (state >= 0 && v < -h)) {
          const bool known = state != 0;
          state = rising ? 1 : -1;
          peakEma = peakEma == 0 ? halfPeak : 0.8f * peakEma + 0.2f * halfPeak;
          halfPeak = 0;
          if (known) out.push_back({lastZero, rising});
        }
      }
      return out;
    }
  };
  ConditionedSignal sig;
  sig.rate = 44100;
  ASSERT_TRUE(sig.values.AssignCopy(y.data(), y.size()));
  for (std::uint32_t from : {0u, 5u, 190u, 1000u}) {
    for (std::uint32_t step : {1u, 7u, 64u, 100000u}) {
      SCOPED_TRACE("from " + std::to_string(from) + ", walked to every " + std::to_string(step));
      const std::vector<Crossing> want = Reference{}(y, from);
      ASSERT_GT(want.size(), 50u);
      std::vector<Crossing> got;
      CrossingFinder f(sig, from);
      for (std::uint32_t to = from; to < sig.size();) {
        to = std::min<std::uint32_t>(sig.size(), to + step);
        while (auto c = f.Next(to)) got.push_back(*c);
        EXPECT_EQ(f.at(), to);
      }
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].pos, want[k].pos) << k;
        EXPECT_EQ(got[k].rising, want[k].rising) << k;
      }
    }
  }
}

// A high-speed tape as a machine writes it at 44.1 kHz: 374 us cycles for a
// 1 and 758 us for a 0, the first framing bit after the sync byte held
// 1.05 ms longer where `held`; then band-limited by 2-pole low-passes at
// `lowPassHz` (none at 0) and given white noise `snrDb` below it (none when
// negative), from a fixed seed.
struct MachineHi {
  bool held = false;
  double lowPassHz = 0;
  int poles = 0;
  double snrDb = -1;
};

std::vector<std::int16_t> PlayMachineHi(const Bytes& image, const MachineHi& how) {
  constexpr double kRate = 44100;
  std::vector<double> x(static_cast<std::size_t>(0.05 * kRate), 0.0);
  double at = 0;  // where the next edge falls, in samples from the start of the bits
  const std::size_t start = x.size();
  const auto hold = [&](double seconds, double v) {
    at += seconds * kRate;
    while (static_cast<double>(x.size() - start) < at) x.push_back(v);
  };
  const std::size_t sync = kHiLeaderBytes;
  for (std::size_t i = 0; i < image.size(); ++i) {
    for (int b = 7; b >= 0; --b) {
      const double cycle = (image[i] >> b) & 1 ? 374e-6 : 758e-6;
      hold(cycle / 2 + (how.held && i == sync + 1 && b == 7 ? 1.05e-3 : 0), 0.5);
      hold(cycle / 2, -0.5);
    }
  }
  x.insert(x.end(), static_cast<std::size_t>(0.05 * kRate), 0.0);
  for (int p = 0; p < how.poles; p += 2) {
    // RBJ's 2-pole low-pass, Q 0.707.
    const double w = 2 * std::acos(-1.0) * how.lowPassHz / kRate, alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha, b0 = (1 - std::cos(w)) / 2 / a0, b1 = (1 - std::cos(w)) / a0;
    const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  if (how.snrDb >= 0) {
    double power = 0;
    for (double v : x) power += v * v;
    const double sigma = std::sqrt(power / static_cast<double>(x.size()) / std::pow(10.0, how.snrDb / 10));
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, sigma);
    for (double& v : x) v += noise(gen);
  }
  std::vector<std::int16_t> out;
  out.reserve(x.size());
  for (double v : x) out.push_back(static_cast<std::int16_t>(std::clamp(v * 20000, -32767.0, 32767.0)));
  return out;
}

// Where a band limit bends the cycles, noise buries the crossings or the
// first framing bit is held long, the cycles' waveforms, learnt from the
// leader, still read every byte of the file and nothing after it.
TEST(RescueWaveform, ReadsTheFileWhereTheCrossingsDoNot) {
  struct Row {
    const char* name;
    MachineHi how;
    bool basic;
  };
  for (const Row& r : {
           Row{"held first framing bit", {true, 0, 0, -1}, true},
           Row{"low-pass 1.5 kHz, 4-pole", {false, 1500, 4, -1}, false},
           Row{"low-pass 1.5 kHz, 4-pole, held first framing bit", {true, 1500, 4, -1}, true},
           Row{"white noise 3 dB", {false, 0, 0, 3}, false},
           Row{"white noise 3 dB, held first framing bit", {true, 0, 0, 3}, true},
           Row{"low-pass 1.5 kHz, 2-pole, white noise 12 dB", {false, 1500, 2, 12}, false},
       }) {
    SCOPED_TRACE(r.name);
    const Bytes payload = r.basic ? BasicPayload() : SystemPayload();
    const std::vector<std::int16_t> samples =
        PlayMachineHi(test::HiImage(test::FrameHiStream(payload)), r.how);
    test::RecordingBuilder b(44100);
    b.Append(samples);
    Recording rec;
    b.ToRecording(rec);
    TapeFileList files;
    RescueAll(rec, nullptr, files);
    for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
    // The machines write whole bytes: the stream's last framed byte may be
    // followed by the zero bits that fill its tape byte.
    const auto exact = [&](const Bytes& got) {
      return got == payload || (got.size() == payload.size() + 1 &&
                                std::equal(payload.begin(), payload.end(), got.begin()) && got.back() == 0);
    };
    bool found = false;
    for (const TapeFile* f = files.head(); f; f = f->next.get()) found = found || exact(PayloadOf(*f));
    EXPECT_TRUE(found);

    // The waveform reading alone, from either crossings' lock on the leader.
    ConditionedSignal sig;
    ASSERT_TRUE(Condition(rec, sig));
    std::optional<HiLock> lock;
    for (CrossingFinder::Mode mode : {CrossingFinder::Mode::Zero, CrossingFinder::Mode::Slicer}) {
      HiScanner scanner(sig, mode);
      scanner.Restart(0);
      if (!lock) lock = scanner.Scan(sig.size());
    }
    ASSERT_TRUE(lock);
    const std::optional<SoftTrack> track = DecodeHiByWaveform(sig, *lock);
    ASSERT_TRUE(track);
    RescuedFile read;
    read.track = *track;
    RepairAndCheck(read);
    EXPECT_TRUE(exact(read.payload)) << read.payload.size() << " bytes, " << payload.size() << " written";
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(DecodeHiByWaveform(sig, *lock, &stop));
  }
}

// A high-speed reading whose result is no longer wanted stops with nothing;
// one that may go on reads the file as if it could not be stopped.
TEST(RescueCrossings, AReadingNoLongerWantedStops) {
  test::RecordingBuilder b(test::kCleanRate);
  b.Silence(test::kCleanRate / 10);
  test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(SystemPayload())));
  b.Silence(test::kCleanRate / 10);
  Recording rec;
  b.ToRecording(rec, false);
  ConditionedSignal sig;
  ASSERT_TRUE(Condition(rec, sig));
  for (CrossingFinder::Mode mode : {CrossingFinder::Mode::Zero, CrossingFinder::Mode::Slicer}) {
    SCOPED_TRACE(mode == CrossingFinder::Mode::Zero ? "zero crossings" : "slicer");
    HiScanner scanner(sig, mode);
    scanner.Restart(0);
    const std::optional<HiLock> lock = scanner.Scan(sig.size());
    ASSERT_TRUE(lock);
    std::uint32_t giveUp = 0;
    const std::optional<SoftTrack> alone = DecodeHiTrack(sig, *lock, giveUp);
    ASSERT_TRUE(alone);
    const std::atomic<bool> goOn{false}, stop{true};
    const std::optional<SoftTrack> wanted = DecodeHiTrack(sig, *lock, giveUp, &goOn);
    ASSERT_TRUE(wanted);
    EXPECT_EQ(RawOf(*wanted), RawOf(*alone));
    EXPECT_EQ(wanted->endPos, alone->endPos);
    EXPECT_FALSE(DecodeHiTrack(sig, *lock, giveUp, &stop));
  }
}

// Hiss after a high-speed file reads as a run of short cycles no tape holds
// (every byte has a framing 0): the reading ends with the file instead of
// running on through the hiss, and holds every byte.
TEST(RescueCrossings, AReadingEndsWhereHissFollowsTheFile) {
  test::RecordingBuilder clean(44100);
  clean.Silence(2000);
  PlayHiStream(clean, test::FrameHiStream(SystemPayload()), false);
  const std::size_t fileEnd = clean.values().size();
  clean.Silence(5 * 44100);
  std::vector<std::int16_t> v = clean.values();
  AddNoise(v, 3000, 11);  // hiss about 15 dB under the file
  test::RecordingBuilder b(44100);
  b.Append(v);
  Recording rec;
  b.ToRecording(rec);
  ConditionedSignal sig;
  ASSERT_TRUE(Condition(rec, sig));
  HiScanner scanner(sig);
  scanner.Restart(0);
  const std::optional<HiLock> lock = scanner.Scan(sig.size());
  ASSERT_TRUE(lock);
  std::uint32_t giveUp = 0;
  const std::optional<SoftTrack> track = DecodeHiTrack(sig, *lock, giveUp);
  ASSERT_TRUE(track);
  EXPECT_LT(track->endPos, fileEnd + 44100);  // of five seconds of hiss
  TapeFileList files;
  RescueAll(rec, nullptr, files);
  ASSERT_EQ(files.size(), 1u);
  FrameAndClassify(*files.head());
  EXPECT_EQ(PayloadOf(*files.head()), SystemPayload());
  EXPECT_TRUE(files.head()->uncertain.empty());
}

// A recording too short for the conditioning's lanes to start apart is
// conditioned as the start of a longer one, whose first lane runs from the
// first sample as well: lengths well below, just below and just above the
// point where the lanes part (three lanes' length past the settling time).
TEST(RescueSignal, AShortRecordingIsConditionedAsTheStartOfALongerOne) {
  constexpr std::uint32_t kRate = 8000;
  std::vector<std::int16_t> y(40 * kRate);
  std::uint32_t seed = 99;
  for (std::size_t k = 0; k < y.size(); ++k) {
    seed = seed * 1664525u + 1013904223u;
    const double tone =
        9000.0 * std::sin(static_cast<double>(k) * 0.9) * (1.0 + static_cast<double>(k % 7000) / 3000.0);
    y[k] =
        static_cast<std::int16_t>(std::clamp(tone + static_cast<int>(seed >> 22) - 512, -32768.0, 32767.0));
  }
  const auto conditioned = [&y](std::size_t count) {
    Recording rec;
    EXPECT_TRUE(
        MakeRecording(std::vector<std::int16_t>(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(count)),
                      kRate, true, rec));
    ConditionedSignal sig;
    EXPECT_TRUE(Condition(rec, sig));
    return std::vector<std::int16_t>(sig.values.begin(), sig.values.end());
  };
  const std::vector<std::int16_t> whole = conditioned(y.size());
  ASSERT_EQ(whole.size(), y.size());
  const auto firstLane = [](std::size_t count) {
    const std::size_t lane = (count + 3) / 4;
    return 3 * lane <= kRate ? count : lane;  // kRate: the settling time
  };
  for (std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{1001}, std::size_t{kRate + 3},
                            std::size_t{10664}, std::size_t{10676}, std::size_t{9 * kRate + 1}}) {
    SCOPED_TRACE("frames " + std::to_string(count));
    const std::vector<std::int16_t> part = conditioned(count);
    ASSERT_EQ(part.size(), count);
    const std::size_t shared = std::min(firstLane(count), firstLane(y.size()));
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(shared), whole.begin()));
  }
}

// The pulse envelope's peak, taken several windows at a time, against sums
// of every window: widths and spans on both sides of the block lengths, the
// recording's first sample, ties (the first window wins) and full-scale
// values.
TEST(RescueEnvelope, TheLargestWindowIsThatOfSummingEveryWindow) {
  std::vector<std::int16_t> y(6000);
  std::uint32_t seed = 12345;
  for (std::size_t k = 0; k < y.size(); ++k) {
    seed = seed * 1664525u + 1013904223u;
    y[k] = static_cast<std::int16_t>(static_cast<int>(seed >> 16) - 32768);
  }
  std::fill(y.begin() + 4000, y.begin() + 4600, std::int16_t{1000});  // every window alike: ties
  for (std::size_t k = 4600; k < 4700; ++k) y[k] = k % 2 ? std::int16_t{32767} : std::int16_t{-32768};
  const auto reference = [&y](std::uint32_t w, bool slope, std::int64_t lo, std::int64_t hi) {
    WindowPeak best{-1, 0};
    for (std::int64_t i = lo; i <= hi; ++i) {
      std::int64_t sum = 0;
      for (std::int64_t k = i - w + 1; k <= i; ++k)
        sum += slope ? (k > 0 ? std::abs(y[k] - y[k - 1]) : 0) : std::abs(y[k]);
      if (sum > best.sum) best = {sum, i};
    }
    return best;
  };
  struct Span {
    std::int64_t lo, length;
  };
  for (std::uint32_t w : {2u, 5u, 11u, 48u, 301u}) {
    for (bool slope : {false, true}) {
      for (Span span : {Span{w - 1, 1}, Span{w - 1, 40}, Span{700, 7}, Span{700, 8}, Span{701, 9},
                        Span{702, 10}, Span{703, 11}, Span{1000, 123}, Span{3990, 300}, Span{4001, 256},
                        Span{4001, 258}, Span{4550, 120}, Span{500, 2500}}) {
        const std::int64_t lo = std::max<std::int64_t>(span.lo, w - 1), hi = lo + span.length - 1;
        SCOPED_TRACE("width " + std::to_string(w) + (slope ? " slope" : " level") + " from " +
                     std::to_string(lo) + " to " + std::to_string(hi));
        const WindowPeak want = reference(w, slope, lo, hi);
        const WindowPeak got = LargestWindow(y.data(), w, slope, lo, hi);
        EXPECT_EQ(got.sum, want.sum);
        EXPECT_EQ(got.end, want.end);
      }
    }
  }
}

// The load from a file: the recording for the views and the files the rescue
// decoder finds in it, or the reader's failure and nothing.
TEST(RescueLoad, AFileGivesItsRecordingAndFilesOrTheReadersFailure) {
  test::RecordingBuilder b(test::kCleanRate);
  b.Silence(3000);
  test::PlayCleanL2(b, test::PulseImage(256, BasicPayload()));
  b.Silence(5000);
  test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(SystemPayload())), false);
  b.Silence(4000);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string good = (dir / "bitloom-rescue-load-test.wav").string();
  const std::string bad = (dir / "bitloom-rescue-load-test.bin").string();
  const Bytes wav = b.ToWav(16, 1);
  std::ofstream(good, std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  std::ofstream(bad, std::ios::binary) << "RIFX, not a recording";

  Recording expected;
  b.ToRecording(expected, false);
  TapeFileList want;
  RescueAll(expected, nullptr, want);
  ASSERT_EQ(want.size(), 2u);
  for (int round = 0; round < 2; ++round) {
    Recording rec;
    TapeFileList files;
    const TapeLoad load = RescueTapeFiles(good, rec, files);
    EXPECT_FALSE(load.readFailure.has_value());
    EXPECT_TRUE(load.found);
    ASSERT_EQ(rec.sampleCount, expected.sampleCount);
    EXPECT_TRUE(std::equal(rec.samples.begin(), rec.samples.end(), expected.samples.begin()));
    ASSERT_EQ(files.size(), want.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      FrameAndClassify(*want.Nth(i));
      EXPECT_EQ(PayloadOf(*files.Nth(i)), PayloadOf(*want.Nth(i)));
      EXPECT_EQ(files.Nth(i)->dataPos, want.Nth(i)->dataPos);
    }
    // A file that is no recording: the reader's message, nothing loaded, and
    // what an earlier load held is gone.
    const TapeLoad failed = RescueTapeFiles(bad, rec, files);
    ASSERT_TRUE(failed.readFailure.has_value());
    Recording other;
    EXPECT_EQ(failed.readFailure->text, LoadWav(bad, other)->text);
    EXPECT_FALSE(failed.found);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(rec.sampleCount, 0u);
  }
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

TEST(RescueStructure, LengthsAndChecks) {
  const Bytes sys = SystemPayload();
  EXPECT_EQ(StructuralLength(L2, sys), sys.size());
  std::vector<CheckedSpan> spans = Checks(L2, sys);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_TRUE(spans[0].holds && spans[1].holds);
  Bytes bad = sys;
  bad[12] ^= 0x04;  // inside the first block
  spans = Checks(L2, bad);
  EXPECT_FALSE(spans[0].holds);
  EXPECT_TRUE(spans[1].holds);

  const Bytes basic = BasicPayload();
  EXPECT_EQ(StructuralLength(HI, basic), basic.size());
  Bytes broken = basic;
  broken[4] ^= 0x01;  // the first line's pointer
  EXPECT_FALSE(StructuralLength(HI, broken).has_value());

  // A reading that runs on into a file recorded right after (before the two
  // are split) is judged by its own structure: what follows its end changes
  // neither its length nor its checks, so such a reading can still be proven.
  const Bytes next = test::Concat({Bytes(64, 0x55), Bytes{0x7F}, SystemPayload()});
  for (const Bytes& alone : {sys, basic}) {
    SCOPED_TRACE(alone == sys ? "SYSTEM" : "BASIC");
    const Bytes onward = test::Concat({alone, next});
    EXPECT_EQ(StructuralLength(HI, onward), alone.size());
    const std::vector<CheckedSpan> want = Checks(HI, alone), got = Checks(HI, onward);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_TRUE(got[k].holds) << k;
      EXPECT_EQ(got[k].first, want[k].first) << k;
      EXPECT_EQ(got[k].end, want[k].end) << k;
    }
  }

  const Bytes l1 = Level1Payload();
  EXPECT_EQ(StructuralLength(L1, l1), l1.size());
  Bytes l1bad = l1;
  l1bad[6] ^= 0x10;
  EXPECT_FALSE(Checks(L1, l1bad).front().holds);
  EXPECT_EQ(KindOf(L1, Bytes{0x12, 0x34}), PayloadKind::Other);
}

// A track read from a payload, its bytes 40 samples apart from `at` on.
RescuedFile FromPayload(TapeSpeed speed, const Bytes& payload, std::uint32_t at = 100) {
  RescuedFile r;
  r.track.speed = speed;
  r.track.leaderBits = 2048;
  std::vector<std::uint32_t> positions;
  for (std::size_t k = 0; k < payload.size(); ++k)
    positions.push_back(at + 40 * static_cast<std::uint32_t>(k));
  r.track.bits = BitsForPayload(speed, payload, Bytes(payload.size(), 0), positions);
  r.track.headerPos = at - std::min<std::uint32_t>(at, 2000);
  r.track.dataPos = at;
  r.track.endPos = at + 40 * static_cast<std::uint32_t>(payload.size());
  r.scanStart = r.track.headerPos;
  return r;
}

TEST(RescueRepair, OneDoubtfulBitThatMendsTheChecksumIsProven) {
  for (TapeSpeed speed : {L2, HI}) {
    SCOPED_TRACE(SpeedLabel(speed));
    const Bytes sys = SystemPayload();
    RescuedFile r = FromPayload(speed, sys);
    const std::size_t bit = (speed == HI ? 20 * 9 + 1 : 20 * 8) + 3;  // a data byte of block 1
    r.track.bits[bit].value ^= 1;
    r.track.bits[bit].doubt = 1;
    r.track.bits[bit + 9].doubt = 1;  // another doubtful bit that must stay
    RepairAndCheck(r);
    EXPECT_EQ(r.payload, sys);
    TapeFile f;
    ASSERT_TRUE(FillRecord(r, 100000, f));
    EXPECT_FALSE(f.uncertain.empty());
    EXPECT_TRUE(f.repairProven);
    FrameAndClassify(f);
    EXPECT_EQ(f.ok, 1);
  }
}

TEST(RescueRepair, GuessedBytesAreNotRepairedAndLeaveTheFileBad) {
  const Bytes sys = SystemPayload();
  RescuedFile r = FromPayload(L2, sys);
  for (std::size_t i = 20 * 8; i < 22 * 8; ++i) {
    r.track.bits[i].value = 0;
    r.track.bits[i].doubt = 2;
  }
  RepairAndCheck(r);
  TapeFile f;
  ASSERT_TRUE(FillRecord(r, 100000, f));
  ASSERT_EQ(f.uncertain.size(), 2u);
  const std::size_t lead = f.rawLength() - sys.size();
  EXPECT_EQ(f.uncertain[0].offset, lead + 20);
  EXPECT_FALSE(f.repairProven);
  FrameAndClassify(f);
  EXPECT_EQ(f.ok, 0);
}

// A reading that runs on past the file's end into what the deck plays after it
// reads bytes it doubts: where the structure ends before them and its checks
// hold, they go. Sure bytes after the end, a broken check, or a guessed byte
// inside leave the reading as it is; so does a high-speed file's one byte of
// zero fill.
TEST(RescueRepair, DoubtedBytesPastTheStructuresEndAreNoPartOfTheFile) {
  enum Damage { None, SureTail, BrokenCheck, Guess };
  struct Row {
    TapeSpeed speed;
    Bytes tail;
    bool doubted;
    Damage damage;
    bool dropped;
  };
  const Row rows[] = {
      {L2, {0x00, 0x00, 0x7F}, true, None, true},
      {HI, {0xFF, 0x75, 0xDF}, true, None, true},
      {L1, {0x3C}, true, None, true},
      {L2, {0x00, 0x00, 0x7F}, false, None, false},
      {L2, {0x00, 0x00, 0x7F}, true, SureTail, false},
      {L2, {0x00, 0x00, 0x7F}, true, BrokenCheck, false},
      {L2, {0x00, 0x00, 0x7F}, true, Guess, false},
      {HI, {0x00}, true, None, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << SpeedLabel(r.speed) << " " << r.tail.size() << " " << r.doubted << " "
                                    << r.damage);
    const Bytes file = r.speed == L1 ? Level1Payload() : SystemPayload();
    RescuedFile f = FromPayload(r.speed, test::Concat({file, r.tail}));
    const std::size_t group = r.speed == HI ? 9 : 8;
    for (std::size_t i = file.size() * group; i < f.track.bits.size(); ++i) f.track.bits[i].doubt = r.doubted;
    if (r.damage == SureTail) {
      for (std::size_t i = (file.size() + 1) * group; i < f.track.bits.size(); ++i) f.track.bits[i].doubt = 0;
    }
    if (r.damage == BrokenCheck) f.track.bits[20 * group + 3].value ^= 1;
    if (r.damage == Guess) f.track.bits[30 * group + 3].doubt = 2;
    const Bytes before = test::Concat({file, r.tail});
    RepairAndCheck(f);
    if (r.dropped) {
      EXPECT_EQ(f.payload, file);
    } else if (r.damage != BrokenCheck) {
      EXPECT_EQ(f.payload, before);
    } else {
      EXPECT_EQ(f.payload.size(), before.size());
    }
  }
}

TEST(RescueMerge, CopiesDamagedInDifferentPlacesMergeIntoTheWholeFile) {
  const Bytes sys = SystemPayload();
  std::vector<RescuedFile> files;
  for (std::size_t damaged : {20u, 60u}) {
    RescuedFile r = FromPayload(L2, sys, damaged == 20 ? 3000 : 60000);
    for (std::size_t i = damaged * 8; i < damaged * 8 + 8; ++i) {
      r.track.bits[i].value ^= 1;
      r.track.bits[i].doubt = 2;
    }
    RepairAndCheck(r);
    files.push_back(r);
  }
  files.push_back(FromPayload(L2, BasicPayload(), 30000));  // another file in between stays
  RepairAndCheck(files.back());
  std::swap(files[1], files[2]);
  const std::vector<RescuedFile> out = MergeCopies(files);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3].mergedFrom, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(out[3].payload, sys);
  for (std::uint8_t d : out[3].doubt) EXPECT_EQ(d, 0);
  // The merged record lies where its last copy does, every byte of it too.
  TapeFile merged;
  ASSERT_TRUE(FillRecord(out[3], 100000, merged));
  EXPECT_EQ(merged.headerPos, files[2].track.headerPos);
  ASSERT_EQ(merged.bytePositions.size(), merged.rawLength());
  for (std::uint32_t p : merged.bytePositions) {
    EXPECT_GE(p, merged.headerPos);
    EXPECT_LE(p, merged.endPos);
  }
  EXPECT_EQ(merged.bytePositions[merged.rawLength() - 1], 60000 + 40 * (sys.size() - 1));

  // Copies alike and sure need no merge.
  std::vector<RescuedFile> alike = {FromPayload(HI, sys), FromPayload(HI, sys)};
  for (RescuedFile& r : alike) RepairAndCheck(r);
  EXPECT_EQ(MergeCopies(alike).size(), 2u);
}

// A Level I file long enough for a few dropouts, its bytes unlike.
Bytes LongLevel1Payload() {
  Bytes data;
  for (unsigned k = 0; k < 64; ++k) data.push_back(static_cast<std::uint8_t>(k * 37 + 11));
  const Bytes t = test::Level1Tape(0x4200, 0x4240, data, 0);
  return Bytes(t.begin() + 1, t.end());  // without A5h
}

// A copy read through a dropout: at bit `at`, `lost` bits of the file are
// gone and `guessed` bits of no signal stand in their place, so the reading
// is out of step with the file after it.
void Dropout(RescuedFile& r, std::size_t at, std::size_t lost, std::size_t guessed) {
  auto& b = r.track.bits;
  const std::uint32_t pos = b[at].pos;
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + lost));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), guessed, SoftBit{0, 2, pos});
}

// Copies whose dropouts gained or lost bits meet again where they read the
// same; a dropout over one copy's header (the name or the kind in doubt, or
// its bits a few out of step) still leaves it a copy; one copy's run-on past
// the file's end is no part of the merged file; of three copies, two that
// read a bit surely alike outvote the third.
TEST(RescueMerge, CopiesOutOfStepAfterADropoutMergeIntoTheWholeFile) {
  enum Damage { OutOfStep, EdgeRunsOver, NameInDoubt, HeaderOutOfStep, RunOn, Outvoted };
  struct Row {
    const char* what;
    TapeSpeed speed;
    Damage damage;
  };
  const Row rows[] = {
      {"L2 copies lose 5 and gain 3 bits", L2, OutOfStep},
      {"L1 copies lose 5 and gain 3 bits", L1, OutOfStep},
      {"HI copies lose 5 and gain 3 bits", HI, OutOfStep},
      {"L2 doubted bits past a dropout's count", L2, EdgeRunsOver},
      {"HI doubted bits past a dropout's count", HI, EdgeRunsOver},
      {"L2 SYSTEM name in doubt in one copy", L2, NameInDoubt},
      {"HI BASIC header in doubt in one copy", HI, NameInDoubt},
      {"L2 header bits 3 out of step", L2, HeaderOutOfStep},
      {"HI header bits 4 out of step", HI, HeaderOutOfStep},
      {"L2 run-on past the end", L2, RunOn},
      {"HI run-on past the end", HI, RunOn},
      {"L2 outvoted", L2, Outvoted},
      {"HI outvoted", HI, Outvoted},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes file = row.speed == L1                                ? LongLevel1Payload()
                       : row.damage == NameInDoubt && row.speed == HI ? BasicPayload()
                                                                      : SystemPayload();
    const std::size_t group = row.speed == HI ? 9 : 8;
    const int count = row.damage == Outvoted ? 3 : 2;
    std::vector<RescuedFile> files;
    for (int c = 0; c < count; ++c) files.push_back(FromPayload(row.speed, file, 3000 + 40000 * c));
    switch (row.damage) {
      case OutOfStep:
        Dropout(files[0], 10 * group + 2, 7, 2);
        Dropout(files[1], 30 * group + 5, 2, 5);
        break;
      case EdgeRunsOver: {
        // The dropout's own count is right, but a few bits read in doubt
        // by its edge are bits of no signal too.
        Dropout(files[0], 20 * group + 1, 8, 8);
        auto& b = files[0].track.bits;
        const std::size_t at = 20 * group + 9 + 6;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), 3, SoftBit{1, 1, b[at].pos});
        Dropout(files[1], 40 * group + 1, 8, 8);
        break;
      }
      case NameInDoubt:
        for (std::size_t i = 0; i < 2 * group; ++i) files[1].track.bits[i].doubt = 2;
        for (std::size_t i = 0; i < 2 * group; ++i) files[1].track.bits[i].value ^= 1;
        Dropout(files[0], 30 * group + 1, 8, 8);
        break;
      case HeaderOutOfStep:
        Dropout(files[1], 1, row.speed == HI ? 4 : 3, 0);
        Dropout(files[0], 30 * group + 1, 8, 8);
        break;
      case RunOn:
        for (unsigned v : {0x4Eu, 0x21u, 0x9Cu, 0x3Au, 0x71u, 0xE5u}) {
          if (group == 9) files[1].track.bits.push_back({0, 0, 90000});
          for (int b = 7; b >= 0; --b)
            files[1].track.bits.push_back({static_cast<std::uint8_t>(v >> b & 1u), 0, 90000});
        }
        Dropout(files[0], 30 * group + 1, 8, 8);
        break;
      case Outvoted:
        // A bit each copy reads surely, one of them wrong; a dropout in
        // each of the other two so that no copy is whole.
        files[2].track.bits[12 * group + 4].value ^= 1;
        Dropout(files[0], 30 * group + 1, 8, 8);
        Dropout(files[1], 40 * group + 1, 8, 8);
        break;
    }
    for (RescuedFile& r : files) RepairAndCheck(r);
    const std::vector<RescuedFile> out = MergeCopies(files);
    ASSERT_EQ(out.size(), files.size() + 1);
    const RescuedFile& merged = out.back();
    EXPECT_EQ(merged.mergedFrom.size(), files.size());
    Bytes got = merged.payload;
    if (row.speed == HI && got.size() == file.size() + 1 && got.back() == 0) got.pop_back();  // zero fill
    EXPECT_EQ(got, file);
    for (std::uint8_t d : merged.doubt) EXPECT_EQ(d, 0);
    // The merged record lies where its last copy does.
    TapeFile record;
    ASSERT_TRUE(FillRecord(merged, 200000, record));
    EXPECT_EQ(record.headerPos, files.back().track.headerPos);
    EXPECT_GE(record.bytePositions[record.rawLength() - 1], files.back().track.dataPos);
  }
}

// Files of two names, or of lengths further apart than copies' are, are not
// copies, however alike the rest.
TEST(RescueMerge, FilesOfAnotherNameOrLengthAreNoCopies) {
  const Bytes sys = SystemPayload();
  Bytes renamed = sys;
  renamed[3] = 'X';
  std::vector<RescuedFile> files = {FromPayload(L2, sys, 3000), FromPayload(L2, renamed, 40000)};
  Dropout(files[0], 30 * 8, 8, 8);
  for (RescuedFile& r : files) RepairAndCheck(r);
  EXPECT_EQ(MergeCopies(files).size(), 2u);

  // A block more: the same name, a longer file.
  const Bytes longer = test::SystemTape(
      "RESCUE", {{0x7000, Bytes(40, 0x11)}, {0x7028, test::Text("HELLO, TAPE")}, {0x7100, Bytes(8, 0x22)}},
      0x7000, 0);
  files = {FromPayload(L2, sys, 3000), FromPayload(L2, longer, 40000)};
  Dropout(files[1], 20 * 8, 8, 8);
  for (RescuedFile& r : files) RepairAndCheck(r);
  EXPECT_EQ(MergeCopies(files).size(), 2u);
}

// A failing sum settles the bits a dropout lost where only one setting of
// them makes it hold: a whole byte, or a byte's worth across two; the bits
// stay marked and the file Bad, as no check is left over them. Two bytes
// lost under one sum, or a BASIC program's (no sum), stay as read.
TEST(RescueRepair, ASumGivesBackTheBitsADropoutLostWhereOnlyOneSettingHolds) {
  struct Row {
    const char* what;
    TapeSpeed speed;
    bool level1;
    bool basic;
    std::size_t first, count;  // the lost bits, from the payload's first
    bool restored;
  };
  const Row rows[] = {
      {"L1 one byte lost", L1, true, false, 10 * 8, 8, true},
      {"L2 SYSTEM block, one byte lost", L2, false, false, 20 * 8, 8, true},
      {"L2 SYSTEM block, a byte's worth over two bytes", L2, false, false, 20 * 8 + 3, 8, true},
      {"HI SYSTEM block, one byte lost", HI, false, false, 20 * 9 + 1, 8, true},
      {"L2 SYSTEM block, its sum byte lost", L2, false, false, 51 * 8, 8, true},
      {"L1 two bytes lost", L1, true, false, 10 * 8, 16, false},
      {"L2 BASIC, one byte lost", L2, false, true, 12 * 8, 8, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes file = row.level1 ? Level1Payload() : row.basic ? BasicPayload() : SystemPayload();
    RescuedFile r = FromPayload(row.speed, file);
    for (std::size_t i = row.first; i < row.first + row.count; ++i) {
      if (row.speed == HI && i % 9 == 0) continue;  // framing bits are known
      r.track.bits[i].value = 0;
      r.track.bits[i].doubt = 2;
    }
    RepairAndCheck(r);
    const Bytes read = r.payload;
    ASSERT_NE(read, file);
    std::vector<RescuedFile> out = MergeCopies({r});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].payload == file, row.restored);
    if (!row.restored) {
      EXPECT_EQ(out[0].payload, read);
    }
    TapeFile f;
    ASSERT_TRUE(FillRecord(out[0], 100000, f));
    EXPECT_FALSE(f.uncertain.empty());
    EXPECT_FALSE(f.repairProven);
  }
}

TEST(RescueChannels, TheMixFollowsTheChannelsThatCarryTheTape) {
  test::RecordingBuilder b(test::kCleanRate);
  test::PlayCleanHi(b, test::HiImage(test::FrameHiStream(SystemPayload())));
  const std::vector<std::int16_t>& v = b.values();
  const auto n = static_cast<std::uint32_t>(v.size());
  std::vector<std::int16_t> silent(n, 0), inverted(n), late(n, 0);
  for (std::size_t i = 0; i < n; ++i) inverted[i] = static_cast<std::int16_t>(-v[i]);
  for (std::size_t i = 3; i < n; ++i) late[i] = v[i - 3];
  ChannelMix m = ChooseMix(v.data(), silent.data(), n);
  EXPECT_EQ(m.rightWeight, 0.0f);
  m = ChooseMix(silent.data(), v.data(), n);
  EXPECT_EQ(m.leftWeight, 0.0f);
  m = ChooseMix(v.data(), inverted.data(), n);
  EXPECT_LT(m.rightWeight, 0.0f);
  m = ChooseMix(v.data(), late.data(), n);
  EXPECT_GT(m.rightWeight, 0.0f);
  EXPECT_EQ(m.rightLag, 3);
}

// The frames read where they lie are the load's merged values, or each
// channel alone; at every layout and from any frame on.
TEST(RescueChannels, FramesReadWhereTheyLieAreTheLoadsOrEachChannel) {
  test::RecordingBuilder b(test::kCleanRate);
  b.Noise(70000, 3000, 7);
  for (unsigned bits : {8u, 16u}) {
    for (unsigned channels : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels");
      const Bytes wav = b.ToWav(bits, channels);
      MemorySource loaded(wav), kept(wav);
      Recording rec;
      WavFrames frames;
      ASSERT_FALSE(ReadWav(loaded, "x.wav", rec).has_value());
      ASSERT_FALSE(OpenWavFrames(kept, "x.wav", frames).has_value());
      ASSERT_EQ(frames.count(), rec.sampleCount);
      EXPECT_EQ(frames.stereo(), channels == 2);
      EXPECT_EQ(frames.sampleRate(), rec.sampleRate);
      for (std::size_t first : {std::size_t{0}, std::size_t{12345}}) {
        const std::size_t n = rec.sampleCount - first;
        std::vector<std::int16_t> merged(n), left(n), right(n);
        ASSERT_EQ(frames.Read(first, n + 5, -1, merged.data()), n);
        ASSERT_EQ(frames.Read(first, n, 0, left.data()), n);
        ASSERT_EQ(frames.Read(first, n, 1, right.data()), n);
        EXPECT_TRUE(std::equal(merged.begin(), merged.end(), rec.samples.begin() + first));
        // Both channels carry the same values here; 8-bit values as the reader scales them.
        EXPECT_EQ(left, right);
        if (channels == 1) {
          EXPECT_EQ(left, merged);
        }
      }
    }
  }
  // A header the reader refuses is refused alike.
  const Bytes junk = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  MemorySource a(junk), c(junk);
  Recording rec;
  WavFrames frames;
  const auto loadFailure = ReadWav(a, "x.wav", rec);
  const auto framesFailure = OpenWavFrames(c, "x.wav", frames);
  ASSERT_TRUE(loadFailure && framesFailure);
  EXPECT_EQ(framesFailure->text, loadFailure->text);
  EXPECT_EQ(frames.count(), 0u);
}

// A stereo recording with one channel dead or inverted is read by the
// channels that carry the tape, through the frames.
TEST(RescueChannels, StereoRecordingsAreReadByTheChannelsThatCarryTheTape) {
  test::RecordingBuilder mono(test::kCleanRate);
  test::PlayCleanL2(mono, test::PulseImage(256, BasicPayload()));
  mono.Silence(test::kCleanRate / 4);
  test::PlayCleanHi(mono, test::HiImage(test::FrameHiStream(SystemPayload())));
  const std::vector<std::int16_t>& v = mono.values();
  for (int right : {0, -1, 1}) {
    SCOPED_TRACE(right);
    std::vector<std::uint8_t> wav = mono.ToWav(16, 2);
    // Frames of two 16-bit samples after the 44-byte header: the right one replaced.
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto r =
          static_cast<std::uint16_t>(right * v[i] + (right == 0 ? static_cast<int>(i % 7) - 3 : 0));
      wav[44 + 4 * i + 2] = static_cast<std::uint8_t>(r);
      wav[44 + 4 * i + 3] = static_cast<std::uint8_t>(r >> 8);
    }
    MemorySource loaded(wav), kept(wav);
    Recording rec;
    WavFrames frames;
    ASSERT_FALSE(ReadWav(loaded, "x.wav", rec).has_value());
    ASSERT_FALSE(OpenWavFrames(kept, "x.wav", frames).has_value());
    TapeFileList files;
    RescueAll(rec, &frames, files);
    ASSERT_EQ(files.size(), 2u);
    for (TapeFile* f = files.head(); f; f = f->next.get()) {
      FrameAndClassify(*f);
      EXPECT_EQ(f->ok, 1);
      EXPECT_TRUE(f->uncertain.empty());
    }
    EXPECT_EQ(PayloadOf(*files.head()), BasicPayload());
  }
}

}  // namespace
}  // namespace bitloom

namespace bitloom {
namespace {

TEST(RescueViews, TheAnalysisEndsWithTheUncertainBytesAndTheProblemButtonFindsTheFirst) {
  TapeFile f;
  const Bytes raw = test::PulseImage(4, BasicPayload());
  test::FillTapeFile(f, TapeSpeed::L2, TapeContent::Basic, raw);
  f.decoder = DecoderKind::Rescue;
  f.headerPos = 10;
  f.dataPos = 400;
  f.endPos = 9000;
  VectorListSink sink;
  ListContext context{sink, 1, 9};
  ShowFileContent(&f, DefaultViewTab(&f), context);
  const std::size_t plain = sink.lines.size();
  EXPECT_EQ(JumpFocus(JumpButton::ProblemArea, true, &f), std::nullopt);

  EXPECT_EQ(sink.lines.back(), "read by the rescue decoder");

  f.uncertain = {{0x0B, 0x1234}, {0x0C, 0x1300}};
  sink.Clear();
  ShowFileContent(&f, DefaultViewTab(&f), context);
  ASSERT_EQ(sink.lines.size(), plain + 1);
  const std::size_t line = sink.lines.size() - 2;
  // The sample in decimal, as the focus box takes it; its time once the rate is known.
  EXPECT_EQ(sink.lines[line], "2 uncertain bytes, the first at 000Bh in the raw bytes (sample 4660)");
  EXPECT_EQ(sink.offsets.Of(line), 0x0Bu);  // a double click leads to it
  EXPECT_EQ(JumpFocus(JumpButton::ProblemArea, true, &f), 0x1234u);
  f.repairProven = true;
  f.sampleRate = 22050;
  sink.Clear();
  ShowFileContent(&f, DefaultViewTab(&f), context);
  EXPECT_EQ(
      sink.lines[line],
      "2 uncertain bytes, the first at 000Bh in the raw bytes (sample 4660, 0:00.211), all proven by the "
      "checks");
  // The hex dump tab says nothing of it.
  sink.Clear();
  ShowFileContent(&f, 0, context);
  EXPECT_EQ(sink.lines.back().find("uncertain"), std::string::npos);
}

}  // namespace
}  // namespace bitloom

namespace bitloom {
namespace {

TEST(RescueViews, TheStripMarksTheSpansOfUncertainBytes) {
  TapeFile f;
  f.speed = TapeSpeed::L2;
  // 44100 Hz: a Level II byte is 705 samples; two neighbours join, one stands apart.
  f.uncertain = {{10, 10000}, {11, 10705}, {40, 30000}};
  const std::vector<HighlightSpan> spans = UncertainSpans(f, 44100);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].first, 10000u);
  EXPECT_EQ(spans[0].last, 10705u + 704);
  EXPECT_EQ(spans[1].first, 30000u);

  test::RecordingBuilder b(44100);
  b.Noise(45000, 2000, 3);
  Recording rec;
  b.ToRecording(rec);
  WaveRenderInput in;
  in.recording = &rec;
  in.uncertain = spans;  // "All": 100 samples a column
  const WaveImage image = RenderWave(in);
  ASSERT_TRUE(image.drawn);
  for (int x = 0; x < kWaveWidth; ++x) {
    const std::uint32_t first = static_cast<std::uint32_t>(x * 100), last = first + 99;
    const bool under = (first <= spans[0].last && last >= spans[0].first) ||
                       (first <= spans[1].last && last >= spans[1].first);
    EXPECT_EQ(image.canvas.Pixel(x, 5) == kWaveUncertain, under) << x;
  }
}

}  // namespace
}  // namespace bitloom
