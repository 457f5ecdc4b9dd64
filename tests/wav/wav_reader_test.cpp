/*
 * Feeds WAV images to the reader and checks what comes out: the exact message and title on
 * failure, or the sample values, differences, extremes and ledger entries on success. Most images
 * are put together in memory and go through the Read helper to ReadWav; the file tests write
 * theirs to a temporary directory and call LoadWav, often with the in-memory result as the
 * reference. Two parameterised tables hold the refused layouts and the sample conversions, and the
 * remaining tests cover differences, chunk structure, long data and mapped files. The ledger is
 * shared by all recordings, so its counts hold only while no other loaded recording is alive.
 */
#include "wav/wav_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <vector>

#include "base/alloc_ledger.h"
#include "tests/support/recording_builder.h"
#include "tests/support/wav_bytes.h"
#include "wav/byte_source.h"

namespace bitloom {
namespace {

using test::FmtFields;
using test::WavBytes;
using Bytes = std::vector<std::uint8_t>;

// No file is opened under this name. It is handed to ReadWav for its messages, which begin with
// it.
constexpr const char* kPath = "C:\\tapes\\side a.wav";
constexpr const char* kWhat = "Bitloom WHAT?";

// Returns a message on failure and nothing on success, so a successful read is asserted with
// ASSERT_FALSE. MakeRecording has the opposite sense: it returns true when it succeeds.
std::optional<UserMessage> Read(const Bytes& bytes, Recording& rec, const WavReadOptions& o = {}) {
  MemorySource src(bytes);
  return ReadWav(src, kPath, rec, o);
}

std::vector<std::int16_t> Samples(const Recording& rec) { return {rec.samples.begin(), rec.samples.end()}; }
// Asks the recording for each difference in turn, so the tests see what delta(i) gives, including
// the 0 of the first frame.
std::vector<std::int16_t> Deltas(const Recording& rec) {
  std::vector<std::int16_t> d;
  for (std::uint32_t i = 0; i < rec.sampleCount; ++i) d.push_back(rec.delta(i));
  return d;
}

// The ledger count covers more than this recording: another loaded Recording in scope would make
// the last check fail even when rec itself is empty.
void ExpectEmpty(const Recording& rec) {
  EXPECT_EQ(rec.sampleCount, 0u);
  EXPECT_FALSE(rec.samples);
  EXPECT_FALSE(rec.summary);
  EXPECT_EQ(Ledger().Count(), 0u);
}

const FmtFields kMono16{};
// Field order is format code, channels, sample rate, block alignment in bytes, bits per sample.
// Two 16-bit channels make a frame of 4 bytes.
const FmtFields kStereo16{1, 2, 44100, 4, 16};
// Eight bytes of data: four frames when read as kMono16, two when read as kStereo16.
const Bytes kFrames = test::Le16({1, 2, 3, 4});

// ---- failures: bytes -> exact text and title --------------------------------

struct FailureCase {
  const char* name;
  Bytes bytes;
  std::string text;  // after the path
};

// Each row breaks one thing and names the message for the check it should stop at, so the table
// also pins the order of the checks. A row meant for a late check must be valid for the earlier
// ones: the encoding and alignment rows, for instance, carry a proper fmt and data chunk and an
// accepted rate.
std::vector<FailureCase> FailureCases() {
  const std::string notWav = "\nIs not a proper WAV file!\n";
  const std::string read8 = "\nUnable to read from file!\nError reading 8 first bytes";
  const std::string notRiff = notWav + "Doesn't start with RIFF.";
  const std::string seek = notWav + "Seek to next block failed.";
  const std::string noFmt = notWav + "fmt block expected but not found.";
  const std::string small = notWav + "fmt block too small required data not present.";
  const std::string noData = notWav + "data block expected but not found.";
  const std::string align = notWav + "block alignment too small for its samples.";
  // The limit is tried from outside on both ends, at 0 and at 262144, one above the highest rate
  // allowed. The row with 0xFFFFFFFF expects 4294967295 in the text, so the rate has to be printed
  // as an unsigned number; a signed one would show -1.
  const auto rate = [](unsigned hz) {
    return "\nIs not a supported WAV file!\nsample rate " + std::to_string(hz) +
           " Hz is out of range (1 to 262143).";
  };
  const auto encoding = [](const char* what) {
    return "\nIs not a supported WAV file!\n" + std::string(what) + " cannot be read.";
  };
  std::mt19937 rng(7);
  Bytes noise(300);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  // Keeps the random bytes from starting with RIFF by chance, whatever the generator yields.
  noise[0] = 'X';
  const Bytes body(40, 0);
  // Lengths near 4 GiB are there for the arithmetic: 0xFFFFFFFF plus an 8-byte chunk header is 7
  // in 32 bits, which would lead back into the file instead of past its end. FmtLengthNear4GiB has
  // its 16 needed bytes present, so it gets past the fmt check and fails at the search for data.
  // In the six-channel row, 5 bytes cannot hold even the two 24-bit samples that are merged, which
  // take 6.
  return {
      {"EmptyFile", {}, read8},
      {"SevenBytes", WavBytes().Tag("RIFF").Fill(3, 0x40).Build(), read8},
      {"RandomBytes", noise, notRiff},
      {"RifxTag", WavBytes().Tag("RIFX").U32(100).Wave().Fmt(kMono16).Data(kFrames).Build(), notRiff},
      {"RiffLength36", WavBytes().Riff(36).Wave().Fmt(kMono16).Data(kFrames).Build(), notRiff},
      {"RiffLength0", WavBytes().Riff(0).Wave().Fmt(kMono16).Data(kFrames).Build(), notRiff},
      {"EndsAfterRiff", WavBytes().Riff(100).Build(), seek},
      {"ChunkBeforeWavePastTheEnd", WavBytes().Riff(1000).Tag("JUNK").U32(500).Build(), seek},
      {"ChunkBeforeWaveOutgrowsRiff",
       WavBytes().Riff(60).Chunk("JUNK", body).Wave().Fmt(kMono16).Data(kFrames).Build(), seek},
      {"ChunkBeforeWaveLengthWraps", WavBytes().Riff(0xFFFFFFFF).Tag("JUNK").U32(0xFFFFFFFF).Fill(64).Build(),
       seek},
      {"ListBeforeFmt", WavBytes().Riff().Wave().Chunk("LIST", body).Fmt(kMono16).Data(kFrames).Build(),
       noFmt},
      {"EndsAfterWave", WavBytes().Riff(100).Wave().Build(), noFmt},
      {"Fmt14Bytes", WavBytes().Riff().Wave().Fmt(kMono16, 14).Data(kFrames).Build(), small},
      {"FmtBodyCutShort", WavBytes().Riff(100).Wave().ChunkHeader("fmt ", 16).Fill(10).Build(), small},
      {"FmtLengthNear4GiB",
       WavBytes().Riff().Wave().ChunkHeader("fmt ", 0xFFFFFFF0).Fill(16).Data(kFrames).Build(), noData},
      {"ListBetweenFmtAndData",
       WavBytes().Riff().Wave().Fmt(kMono16).Chunk("LIST", body).Data(kFrames).Build(), noData},
      {"NoDataChunk", WavBytes().Riff(100).Wave().Fmt(kMono16).Build(), noData},
      {"DataHeaderCutShort", WavBytes().Riff(100).Wave().Fmt(kMono16).Tag("data").Build(), noData},
      {"FactThenEnd", WavBytes().Riff(100).Wave().Fmt(kMono16).Chunk("fact", body).Build(), noData},
      {"FactLengthWraps",
       WavBytes().Riff().Wave().Fmt(kMono16).ChunkHeader("fact", 0xFFFFFFFF).Data(kFrames).Build(), noData},
      {"SampleRate0", WavBytes().Riff().Wave().Fmt({1, 1, 0, 2, 16}).Data(kFrames).Build(), rate(0)},
      {"SampleRateTooHigh", WavBytes().Riff().Wave().Fmt({1, 1, 262144, 2, 16}).Data(kFrames).Build(),
       rate(262144)},
      {"SampleRate4GHz", WavBytes().Riff().Wave().Fmt({1, 1, 0xFFFFFFFF, 2, 16}).Data(kFrames).Build(),
       rate(4294967295u)},
      {"Adpcm", WavBytes().Riff().Wave().Fmt({2, 1, 8000, 256, 4}).Data(kFrames).Build(),
       encoding("ADPCM encoding")},
      {"MpegLayer3", WavBytes().Riff().Wave().Fmt({0x55, 1, 44100, 1, 0}).Data(kFrames).Build(),
       encoding("MPEG Layer 3 encoding")},
      {"ExtensibleGsm",
       WavBytes().Riff().Wave().FmtExtensible({1, 1, 8000, 65, 0}, 0x31).Data(kFrames).Build(),
       encoding("GSM 6.10 encoding")},
      {"UnknownCodeByNumber", WavBytes().Riff().Wave().Fmt({0xA10F, 1, 8000, 2, 16}).Data(kFrames).Build(),
       encoding("encoding A10Fh")},
      {"CodeZero", WavBytes().Riff().Wave().Fmt({0, 1, 8000, 2, 16}).Data(kFrames).Build(),
       encoding("encoding 0000h")},
      {"BlockAlign0", WavBytes().Riff().Wave().Fmt({1, 1, 44100, 0, 16}).Data(kFrames).Build(), align},
      {"BlockAlign8BitStereo1", WavBytes().Riff().Wave().Fmt({1, 2, 44100, 1, 8}).Data(kFrames).Build(),
       align},
      {"BlockAlign16BitStereo3", WavBytes().Riff().Wave().Fmt({1, 2, 44100, 3, 16}).Data(kFrames).Build(),
       align},
      {"BlockAlign24BitMono2", WavBytes().Riff().Wave().Fmt({1, 1, 44100, 2, 24}).Data(kFrames).Build(),
       align},
      {"BlockAlignFloatStereo4", WavBytes().Riff().Wave().Fmt({3, 2, 44100, 4, 32}).Data(kFrames).Build(),
       align},
      {"BlockAlignSixChannels24Bit5",
       WavBytes().Riff().Wave().Fmt({1, 6, 44100, 5, 24}).Data(kFrames).Build(), align},
  };
}

class ReaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReaderFailure, GivesItsMessageAndLeavesNothing) {
  Recording rec;
  const auto failure = Read(GetParam().bytes, rec);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, std::string(kPath) + GetParam().text);
  EXPECT_EQ(failure->title, kWhat);
  EXPECT_EQ(failure->icon, MessageIcon::Stop);
  ExpectEmpty(rec);
}

// The row names become part of the test names, so GoogleTest needs them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReaderFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReaderFailures, AFailureReleasesTheRecordingThatWasThere) {
  Recording rec;
  ASSERT_FALSE(Read(test::SimpleWav(kMono16, kFrames), rec));
  ASSERT_EQ(rec.sampleCount, 4u);
  // Four bytes fail at the very first read, before any header is known. The old recording must be
  // gone even then, so releasing it cannot wait until the new file has proved good.
  ASSERT_TRUE(Read(Bytes{'R', 'I', 'F', 'F'}, rec));
  ExpectEmpty(rec);
}

TEST(ReaderFailures, BuffersBeyondTheLimitGiveTheAllocationMessageWithoutPath) {
  Recording rec;
  // 10 bytes of 16-bit stereo: two frames and a partial one; D + 4 x 2.
  const Bytes data(10, 0);
  // The sum is 10 data bytes plus 4 bytes for each of the 2 whole frames, 18 in all; a limit of 17
  // is one byte short.
  const auto failure = Read(test::SimpleWav(kStereo16, data), rec, {.allocationLimit = 17});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "Unable to allocate buffers (18 bytes)");
  EXPECT_EQ(failure->title, "Bitloom SORRY?");
  ExpectEmpty(rec);
  // The limit is inclusive: a need of exactly 18 bytes passes. The same rec is used again after
  // its failure, so a failed read must leave it fit for another.
  EXPECT_FALSE(Read(test::SimpleWav(kStereo16, data), rec, {.allocationLimit = 18}));
}

// ---- conversions -------------------------------------------------------------

struct ConversionCase {
  const char* name;
  Bytes file;
  std::vector<std::int16_t> samples;
  // False in the 8-bit PCM rows alone. Mu-law and A-law also store 8 bits a sample but expand to
  // 16-bit values, so they count as sixteen bit.
  bool sixteenBit;
};

Bytes Wav(FmtFields f, const Bytes& data) { return test::SimpleWav(f, data); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// In the merged rows the first channel's sign decides: from zero up the larger of the two values
// is kept, below zero the smaller. So (100, -200) gives 100, (-5, 3) gives -5, (0, -7) gives 0 and
// (-5, -9) gives -9. Channels after the second have no effect. Wider integers keep their top 16
// bits, so 0x123456 becomes 0x1234 and a 32-bit 0xFFFF becomes 0. Floats are scaled by 32768,
// rounded with halves away from zero and clamped: 1.0 gives 32767, and NaN gives 0.
std::vector<ConversionCase> ConversionCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so rounding by adding a half
  // and cutting off would yield 1 instead of 0. The row divides it by 32768, a power of two, which
  // loses no bits, so scaling brings back this very number.
  const double belowHalf = std::nextafter(0.5, 0.0);
  return {
      {"EightBitMono", Wav({1, 1, 8000, 1, 8}, {128, 0, 255}), {0, -128, 127}, false},
      {"EightBitNoChannelsIsMono", Wav({1, 0, 8000, 1, 8}, {129, 127}), {1, -1}, false},
      {"EightBitStereoMerge", Wav({1, 2, 8000, 2, 8}, {228, 28, 120, 130, 128, 100}), {100, -8, 0}, false},
      {"SixteenBitMono", Wav(kMono16, test::Le16({32767, -32768, 0, -1})), {32767, -32768, 0, -1}, true},
      {"SixteenBitStereoMerge",
       Wav(kStereo16, test::Le16({100, -200, -5, 3, 0, -7, -5, -9})),
       {100, -5, 0, -9},
       true},
      {"TrailingPartialFrameDropped", Wav(kStereo16, Concat({test::Le16({7, 1, 8}), Bytes{1}})), {7}, true},
      {"TwelveBitInSixteen", Wav({1, 1, 44100, 2, 12}, test::Le16({0x7FF0, -16})), {0x7FF0, -16}, true},
      {"SixteenBitPaddedFrames",
       Wav({1, 1, 44100, 3, 16}, {0x34, 0x12, 0xEE, 0xFF, 0xFF, 0xEE, 0x02}),
       {0x1234, -1},
       true},
      {"TwentyFourBitMono",
       Wav({1, 1, 44100, 3, 24}, test::Le24({0x123456, -0x800000, -1, 0x7FFFFF})),
       {0x1234, -32768, -1, 32767},
       true},
      {"TwentyFourBitStereo",
       Wav({1, 2, 44100, 6, 24}, test::Le24({-0x000100, 0x000500, 0x000200, -0x000900})),
       {-1, 2},
       true},
      {"TwentyFourBitPaddedFrames",
       Wav({1, 1, 44100, 4, 24}, {0x56, 0x34, 0x12, 0xEE, 0x00, 0xFF, 0xFF, 0x7F}),
       {0x1234, -1},
       true},
      {"ThirtyTwoBitMono",
       Wav({1, 1, 44100, 4, 32}, test::Le32({0x7FFFFFFF, -0x80000000ll, 0x00010000, 0xFFFF})),
       {32767, -32768, 1, 0},
       true},
      {"FloatMono",
       Wav({3, 1, 44100, 4, 32},
           test::F32({0.5f, -1.0f, 1.0f, 2.0f, -2.0f, 1.0f / 65536, -1.0f / 65536, nan})),
       {16384, -32768, 32767, 32767, -32768, 1, -1, 0},
       true},
      {"FloatStereoMerge",
       Wav({3, 2, 44100, 8, 32}, test::F32({0.25f, -0.5f, -0.25f, -0.5f})),
       {8192, -16384},
       true},
      {"DoubleMono", Wav({3, 1, 44100, 8, 64}, test::F64({-0.5, 0.0001})), {-16384, 3}, true},
      // The largest value below half a step must not be rounded up by the addition itself.
      {"DoubleJustBelowHalfAStep",
       Wav({3, 1, 44100, 8, 64},
           test::F64({belowHalf / 32768, -belowHalf / 32768, 0.5 / 32768, 2.5 / 32768})),
       {0, 0, 1, 3},
       true},
      {"ExtensibleFloat",
       WavBytes()
           .Riff()
           .Wave()
           .FmtExtensible({1, 1, 48000, 4, 32}, 3)
           .Data(test::F32({0.5f, -0.125f}))
           .Build(),
       {16384, -4096},
       true},
      {"ExtensiblePcm",
       WavBytes().Riff().Wave().FmtExtensible({1, 1, 48000, 4, 32}, 1).Data(test::Le32({0x40000000})).Build(),
       {16384},
       true},
      // G.711: companded bytes expand to 16-bit values.
      {"MuLawMono",
       Wav({7, 1, 8000, 1, 8}, {0xFF, 0x7F, 0x00, 0x80, 0xF0, 0x8F}),
       {0, 0, -32124, 32124, 120, 16764},
       true},
      {"ALawStereoMerge",
       Wav({6, 2, 8000, 2, 8}, {0xD5, 0xAA, 0x2A, 0x55, 0xD4, 0x80}),
       {32256, -32256, 5504},
       true},
      {"ExtensibleMuLaw",
       WavBytes().Riff().Wave().FmtExtensible({1, 1, 8000, 1, 8}, 7).Data(Bytes{0x00, 0xFF}).Build(),
       {-32124, 0},
       true},
      {"ThreeChannelsMergeTheFirstTwo",
       Wav({1, 3, 44100, 6, 16}, test::Le16({-5, -9, -30000, 4, 2, 30000})),
       {-9, 4},
       true},
      {"SixChannels24Bit",
       Wav({1, 6, 44100, 18, 24}, Concat({test::Le24({0x000100, 0x000300}), Bytes(12, 0x7F)})),
       {3},
       true},
  };
}

class ReaderConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ReaderConversion, GivesTheMergedValuesAndAgreesWithTheReferenceDeltas) {
  Recording rec;
  ASSERT_FALSE(Read(GetParam().file, rec));
  EXPECT_EQ(Samples(rec), GetParam().samples);
  EXPECT_EQ(rec.sampleCount, GetParam().samples.size());
  EXPECT_EQ(rec.sixteenBit, GetParam().sixteenBit);
  // Two routes, one answer: the reader's extremes against those of the values.
  Recording ref;
  // Building the reference from the expected values rather than from rec.samples keeps the two
  // routes independent.
  ASSERT_TRUE(MakeRecording(GetParam().samples, rec.sampleRate, rec.sixteenBit, ref));
  EXPECT_EQ(rec.deltaMin, ref.deltaMin);
  EXPECT_EQ(rec.deltaMax, ref.deltaMax);
  EXPECT_EQ(rec.sampleMin, ref.sampleMin);
  EXPECT_EQ(rec.sampleMax, ref.sampleMax);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderConversion, ::testing::ValuesIn(ConversionCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReaderDeltas, SixteenBitDifferencesAreClampedAndTheFirstIsZero) {
  Recording rec;
  ASSERT_FALSE(Read(Wav(kMono16, test::Le16({5, 32767, -32768, 32767, 32760})), rec));
  // Traced: 32767 - 5 = 32762; -32768 - 32767 = -65535, clamped to -32768; 32767 + 32768 = 65535,
  // clamped to 32767; 32760 - 32767 = -7.
  EXPECT_EQ(Deltas(rec), (std::vector<std::int16_t>{0, 32762, -32768, 32767, -7}));
  EXPECT_EQ(rec.deltaMin, -32768);
  EXPECT_EQ(rec.deltaMax, 32767);
  EXPECT_EQ(rec.sampleMin, -32768);
  EXPECT_EQ(rec.sampleMax, 32767);
}

TEST(ReaderDeltas, EightBitDifferencesSpanTheirFullRange) {
  Recording rec;
  ASSERT_FALSE(Read(Wav({1, 1, 8000, 1, 8}, {255, 0, 255}), rec));
  // The bytes 255, 0, 255 are the samples 127, -128, 127. Their differences of -255 and 255 do not
  // fit in 8 bits and must come through without clamping to that range.
  EXPECT_EQ(Deltas(rec), (std::vector<std::int16_t>{0, -255, 255}));
}

// Rows long enough for the reader's vector loop (nine frames and more), with
// the highest and lowest sample planted inside it and no difference that
// saturates; every extreme must come out of the fast path, and the
// differences must match the plain ones.
TEST(ReaderDeltas, TheVectorisedPathFindsAllFourExtremes) {
  struct Row {
    std::size_t frames, high, low;  // where the highest and the lowest sample sit
  };
  // The two rows of 17 frames put the highest sample once before and once after the lowest. In
  // each row the two stand at least three frames apart, so neither is the other's neighbour and
  // each makes its own large differences.
  for (const Row row : {Row{9, 2, 5}, Row{17, 4, 11}, Row{17, 12, 3}, Row{4097, 1000, 3001}}) {
    SCOPED_TRACE(row.frames);
    std::vector<std::int16_t> values(row.frames);
    // The filler stays within -100 to 100, so the planted 8000 and -8000 are the sole extremes. A
    // step from filler to 8000 is at least 7900 and at most 8100, which clears the 7800 bound
    // below and is far from saturating.
    for (std::size_t i = 0; i < row.frames; ++i) values[i] = static_cast<std::int16_t>((i * 37) % 201) - 100;
    values[row.high] = 8000;
    values[row.low] = -8000;
    std::vector<std::int16_t> deltas(row.frames, 0);
    for (std::size_t i = 1; i < row.frames; ++i)
      deltas[i] = static_cast<std::int16_t>(values[i] - values[i - 1]);

    // The samples are written low byte first, as WAV stores them, whatever the byte order of the
    // machine running the test.
    Bytes data;
    for (std::int16_t v : values) {
      data.push_back(static_cast<std::uint8_t>(v));
      data.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    Recording rec;
    ASSERT_FALSE(Read(Wav(kMono16, data), rec));
    EXPECT_EQ(Samples(rec), values);
    EXPECT_EQ(Deltas(rec), deltas);
    EXPECT_EQ(rec.sampleMax, 8000);
    EXPECT_EQ(rec.sampleMin, -8000);
    EXPECT_EQ(rec.deltaMax, *std::max_element(deltas.begin(), deltas.end()));
    EXPECT_EQ(rec.deltaMin, *std::min_element(deltas.begin(), deltas.end()));
    EXPECT_GT(rec.deltaMax, 7800);  // into the planted samples, or out of the lowest
    EXPECT_LT(rec.deltaMin, -7800);
  }
}

// ---- structure ---------------------------------------------------------------

TEST(ReaderStructure, AcceptedLayoutsReadTheSameFrames) {
  const Bytes body(36, 0);
  const Bytes two = test::Le16({11, -22});
  // Each layout departs from the plain one in a way the reader must tolerate. A RIFF length of 37
  // is the first above the refused 36, and a data length beyond the file is cut to the bytes that
  // exist. The LIST chunk after the data would add 22 false frames (8 header and 36 body bytes, 2
  // bytes a frame) if reading ran on past the declared length.
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"riff length 37", WavBytes().Riff(37).Wave().Fmt(kMono16).Data(two).Build()},
      {"fmt of 18 bytes", WavBytes().Riff().Wave().Fmt(kMono16, 18).Data(two).Build()},
      {"fact chunks",
       WavBytes().Riff().Wave().Fmt(kMono16).Chunk("fact", body).Chunk("fact", {}).Data(two).Build()},
      {"chunk before WAVE", WavBytes().Riff().Chunk("JUNK", body).Wave().Fmt(kMono16).Data(two).Build()},
      {"data length 0", WavBytes().Riff().Wave().Fmt(kMono16).Data(two, 0).Build()},
      {"data longer than the file", WavBytes().Riff().Wave().Fmt(kMono16).Data(two, 0x7FFFFFF0).Build()},
      {"extensible without its extension",
       WavBytes().Riff().Wave().Fmt({0xFFFE, 1, 44100, 2, 16}).Data(two).Build()},
      {"chunk after data", WavBytes().Riff().Wave().Fmt(kMono16).Data(two).Chunk("LIST", body).Build()},
  };
  for (const auto& [name, file] : files) {
    Recording rec;
    // A data length of 0 and the trailing LIST chunk both stop being "data" only
    // where the declared length ends.
    const auto failure = Read(file, rec);
    // GoogleTest evaluates the streamed part only when the assertion fails, so failure->text is
    // read only when there is a message.
    ASSERT_FALSE(failure) << name << ": " << failure->text;
    EXPECT_EQ(rec.sampleRate, 44100u) << name;
    EXPECT_EQ(Samples(rec), (std::vector<std::int16_t>{11, -22})) << name;
  }
}

TEST(ReaderStructure, DataLengthZeroTakesEverythingToTheEnd) {
  Recording rec;
  const Bytes tail = test::Le16({1, 2, 3});
  ASSERT_FALSE(Read(WavBytes().Riff().Wave().Fmt(kMono16).Data(tail, 0).Fill(1, 9).Build(), rec));
  EXPECT_EQ(Samples(rec), (std::vector<std::int16_t>{1, 2, 3}));  // the odd byte is a partial frame
}

TEST(ReaderStructure, NoFramesSucceedsWithTheStartingExtremes) {
  // An empty data chunk after a 16-byte fmt makes a RIFF length of 36, which is
  // refused; the longer fmt leaves room for it.
  for (const Bytes& data : {Bytes{}, Bytes{7}}) {
    Recording rec;
    ASSERT_FALSE(Read(WavBytes().Riff().Wave().Fmt(kMono16, 18).Data(data).Build(), rec));
    EXPECT_EQ(rec.sampleCount, 0u);
    // With no frame to narrow them, the minimum stays above the maximum. Code that uses these
    // extremes has to look at sampleCount first.
    EXPECT_EQ(rec.sampleMin, 32767);
    EXPECT_EQ(rec.sampleMax, -32768);
    EXPECT_EQ(rec.deltaMin, 32767);
    EXPECT_EQ(rec.deltaMax, -32768);
  }
}

TEST(ReaderStructure, OnlyTheSamplesAndTheirSummaryStayInTheLedger) {
  {
    Recording rec;
    ASSERT_FALSE(Read(Wav(kMono16, kFrames), rec));
    // One entry for the samples and one for the summary. A working buffer kept after the read
    // would show up as a third.
    EXPECT_EQ(Ledger().Count(), 2u);
    EXPECT_EQ(Ledger().OwnerOf(rec.samples.data()), &rec.samples);
    EXPECT_EQ(Ledger().OwnerOf(rec.summary.data()), &rec.summary);
  }
  // The inner scope has destroyed the recording by now, so this checks that its destructor gives
  // both entries back.
  EXPECT_EQ(Ledger().Count(), 0u);
}

// Data that spans several read pieces and workers, at a stride that does not
// divide a piece.
TEST(ReaderStructure, LongDataReadsInPiecesWithoutASeam) {
  std::mt19937 rng(3);
  std::vector<std::int16_t> values(5000001);
  for (auto& v : values) v = static_cast<std::int16_t>(rng());
  Bytes data;
  for (auto v : values) {
    const auto u = static_cast<std::uint16_t>(v);
    // The third byte of each frame is padding that the reader must skip. If a piece began off a
    // frame boundary, 0xAB would land in a sample and the comparison with values would fail.
    data.insert(data.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), 0xAB});
  }
  Recording rec;
  ASSERT_FALSE(Read(Wav({1, 1, 44100, 3, 16}, data), rec));
  // Stops here on a mismatch, since comparing extremes means nothing once the samples differ.
  ASSERT_EQ(Samples(rec), values);
  Recording ref;
  ASSERT_TRUE(MakeRecording(values, 44100, true, ref));
  // Each worker sees only its own stretch, so the totals are right only if the partial extremes
  // are joined and the difference across each seam is counted.
  EXPECT_EQ(rec.deltaMin, ref.deltaMin);
  EXPECT_EQ(rec.deltaMax, ref.deltaMax);
  EXPECT_EQ(rec.sampleMin, ref.sampleMin);
  EXPECT_EQ(rec.sampleMax, ref.sampleMax);
}

// Damaged headers and cut files: never a crash or an over-read (the sanitizer
// build watches), always either a clean failure or frames within the file.
TEST(ReaderStructure, MangledFilesFailCleanlyOrReadWithinTheirBytes) {
  const Bytes good = WavBytes()
                         .Riff()
                         .Wave()
                         .Fmt(kStereo16, 18)
                         .Chunk("fact", Bytes(4, 1))
                         .Data(test::Le16({1, -2, 3, -4, 5, -6}))
                         .Build();
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    Bytes b = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    // About one file in three is also cut, to any length from 0 up to one byte short of the whole.
    if (rng() % 3 == 0) b.resize(rng() % b.size());
    Recording rec;
    if (Read(b, rec)) {
      ExpectEmpty(rec);
    } else {
      // A loose bound that holds for whatever format the damaged header declares, since a frame
      // takes at least one byte of the file.
      EXPECT_LE(rec.sampleCount, b.size());
      EXPECT_EQ(Ledger().Count(), 2u);
    }
  }
}

// ---- files ---------------------------------------------------------------------

class ReaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the directory, so tests of this fixture that run in parallel do
    // not remove each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("bitloom-wav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // The test body has returned by now and its local recordings are gone, so no mapping made there
  // still refers to the files being removed.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const char* name, const Bytes& bytes) {
    const auto path = (dir_ / name).string();
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file before its path is returned for loading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(ReaderFiles, PathsThatNameNoReadableFileCannotBeOpened) {
  // On POSIX systems a directory can be opened for reading, so an error from the open call alone
  // would not give this result; the kind of file has to be looked at too.
  for (const std::string& path : {(dir_ / "missing.wav").string(), dir_.string()}) {
    Recording rec;
    const auto failure = LoadWav(path, rec);
    ASSERT_TRUE(failure) << path;
    EXPECT_EQ(failure->text, path + "\nUnable to open file!");
    EXPECT_EQ(failure->title, "Bitloom HOW?");
    ExpectEmpty(rec);
  }
}

TEST_F(ReaderFiles, AFileOnDiskReadsAsTheSameBytesInMemory) {
  test::RecordingBuilder b(22050);
  b.Noise(5000, 9000).PulseBytes(std::vector<std::uint8_t>{0xA5, 0x3C}, b.L2Cell());
  for (unsigned bits : {8u, 16u}) {
    for (unsigned channels : {1u, 2u}) {
      const Bytes bytes = b.ToWav(bits, channels);
      Recording fromFile, fromMemory;
      // Each pass rewrites the same file. The recordings are local to the pass, so a mapping from
      // the pass before is gone before its file is truncated.
      ASSERT_FALSE(LoadWav(Write("take.wav", bytes), fromFile));
      ASSERT_FALSE(Read(bytes, fromMemory));
      EXPECT_EQ(fromFile.sampleRate, 22050u);
      EXPECT_EQ(fromFile.sampleCount, b.size());
      EXPECT_EQ(Samples(fromFile), Samples(fromMemory));
      // With 8 bits the low part of each value is lost, so only the 16-bit files can give back the
      // builder's own values. The two-channel ones must do so as well, after merging.
      if (bits == 16) {
        EXPECT_EQ(Samples(fromFile), b.values());
      }
    }
  }
  const auto empty = Write("empty.wav", {});
  Recording rec;
  const auto failure = LoadWav(empty, rec);
  ASSERT_TRUE(failure);
  // An empty file does open, so the failure belongs to the first read and not to the opening.
  EXPECT_EQ(failure->text, empty + "\nUnable to read from file!\nError reading 8 first bytes");
}

#ifdef _WIN32
constexpr bool kFilesAreMapped = false;  // every recording is read there
#else
constexpr bool kFilesAreMapped = true;
#endif

// 16-bit mono data at an even offset is used where it lies; other offsets and
// layouts are read into an array of their own. Both give the same recording.
TEST_F(ReaderFiles, SixteenBitMonoIsUsedInPlaceWhereItIsAligned) {
  std::mt19937 rng(5);
  Bytes data(20000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // The plain header takes 44 bytes, so its data lies at an even offset. A fmt body of 17 bytes
  // moves the data to 45, where 16-bit values are misaligned. Stereo is aligned but needs merged
  // values, which do not lie in the file as an array.
  const struct {
    const char* name;
    Bytes file;
    bool inPlace;
  } cases[] = {
      {"aligned", test::SimpleWav(kMono16, data), true},
      {"odd offset", WavBytes().Riff().Wave().Fmt(kMono16, 17).Data(data).Build(), false},
      {"stereo", test::SimpleWav(kStereo16, data), false},
  };
  for (const auto& c : cases) {
    Recording fromFile, fromMemory;
    ASSERT_FALSE(LoadWav(Write("take.wav", c.file), fromFile)) << c.name;
    ASSERT_FALSE(Read(c.file, fromMemory)) << c.name;
    EXPECT_EQ(fromFile.samples.mapped(), c.inPlace && kFilesAreMapped) << c.name;
    EXPECT_EQ(Samples(fromFile), Samples(fromMemory)) << c.name;
    EXPECT_EQ(fromFile.deltaMin, fromMemory.deltaMin) << c.name;
    EXPECT_EQ(fromFile.sampleMax, fromMemory.sampleMax) << c.name;
    // Mapped samples are entered in the ledger under their owner just as allocated ones are, so
    // this holds for all three cases.
    EXPECT_EQ(Ledger().OwnerOf(fromFile.samples.data()), &fromFile.samples) << c.name;
  }
}

// A file read in pieces by several workers at once, each at a place of its
// own, gives what the same bytes give from memory.
TEST_F(ReaderFiles, LongDataFromAFileReadsInPiecesAsFromMemory) {
  std::mt19937 rng(7);
  Bytes data(3 * 6500001);  // three workers of two Mi frames
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Three bytes a frame rule out using the samples in place, so this goes through the reading path
  // on every platform.
  const Bytes file = Wav({1, 1, 44100, 3, 16}, data);
  Recording fromFile, fromMemory;
  ASSERT_FALSE(LoadWav(Write("long.wav", file), fromFile));
  ASSERT_FALSE(Read(file, fromMemory));
  EXPECT_EQ(fromFile.sampleCount, 6500001u);
  EXPECT_EQ(Samples(fromFile), Samples(fromMemory));
  EXPECT_EQ(fromFile.deltaMin, fromMemory.deltaMin);
  EXPECT_EQ(fromFile.deltaMax, fromMemory.deltaMax);
}

#ifndef _WIN32
// Another program may cut the file short while its samples are mapped: what
// was lost reads as silence instead of ending the process with a bus error.
TEST_F(ReaderFiles, AFileCutShortUnderItsMappingReadsAsSilenceFromTheCut) {
  std::vector<std::int16_t> values(200000, 1234);
  Bytes data;
  for (std::int16_t v : values)
    data.insert(data.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  const std::string path = Write("cut.wav", test::SimpleWav(kMono16, data));
  Recording rec;
  ASSERT_FALSE(LoadWav(path, rec));
  // Without a mapping, the cut below would not touch the samples and the test would prove nothing.
  ASSERT_TRUE(rec.samples.mapped());
  std::filesystem::resize_file(path, 8192);
  std::int64_t sum = 0;
  for (std::uint32_t i = 0; i < rec.sampleCount; ++i) sum += rec.samples[i];
  // The first two pages stay: 44 header bytes, then (8192 - 44) / 2 samples.
  EXPECT_EQ(sum, 1234 * ((8192 - 44) / 2));
  EXPECT_EQ(rec.samples[rec.sampleCount - 1], 0);
  EXPECT_EQ(rec.sampleCount, values.size());
}

// A FIFO (or a device) is no file with a size: it is refused at once, without
// waiting for a writer that may never come.
TEST_F(ReaderFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
  const auto fifo = (dir_ / "pipe.wav").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The load runs on a thread of its own so that the test can time it. The async policy matters: a
  // deferred call would not start before get(), and wait_for would never report it ready.
  auto load = std::async(std::launch::async, [&] {
    Recording rec;
    return LoadWav(fifo, rec);
  });
  const bool prompt = load.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!prompt) {
    // Let the waiting open go on, so that the test ends with its failure.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_TRUE(prompt) << "opening a FIFO waited for a writer";
  const auto failure = load.get();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, fifo + "\nUnable to open file!");
  EXPECT_EQ(failure->title, "Bitloom HOW?");
}
#endif

}  // namespace
}  // namespace bitloom
