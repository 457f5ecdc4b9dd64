#include "save/clean_wav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "save/output_sink.h"
#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using enum TapeSpeed;

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit value. The top byte is cast before its shift because a promoted int
// would reach the sign bit; the lower three bytes always fit. The caller must make sure that at +
// 3 is inside b.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// One file written whole; the size fields and the length must agree with the
// samples counted.
struct Written {
  Bytes bytes;
  // Counts samples only, margins included and header excluded.
  std::uint64_t wavOutPos;
};

// Runs a whole single-file session. The checks are EXPECT because gtest's ASSERT macros can't be
// used in a function that returns a value.
Written WriteOne(const Bytes& raw, TapeSpeed speed) {
  MemorySink sink;
  CleanWavWriter w(sink);
  w.BeginWav();
  w.AddTapeFile(raw.data(), static_cast<std::uint32_t>(raw.size()), speed);
  w.FinishWav();
  EXPECT_FALSE(sink.failed());
  EXPECT_FALSE(w.failed());
  return {sink.bytes(), w.wavOutPos()};
}

// The data size sits at offset 42. The RIFF size at offset 4 leaves out its own 8-byte chunk
// header, so it is 46 - 8 = 38 more than the sample count.
void ExpectSizesAgree(const Written& w) {
  EXPECT_EQ(w.bytes.size(), 46 + w.wavOutPos);
  EXPECT_EQ(U32At(w.bytes, 42), w.wavOutPos);
  EXPECT_EQ(U32At(w.bytes, 4), 38 + w.wavOutPos);
}

// Samples after the leading margin of the first file.
Bytes Cells(const Written& w) { return Bytes(w.bytes.begin() + 56, w.bytes.end() - 10); }

// Expands value and length pairs in order: {{0x00, 4}, {0xFF, 4}} gives four low samples, then
// four high.
Bytes Run(std::initializer_list<std::pair<std::uint8_t, std::size_t>> parts) {
  Bytes out;
  for (auto [v, n] : parts) out.insert(out.end(), n, v);
  return out;
}

TEST(CleanWav, AnEmptyWavIsTheFixedHeader) {
  MemorySink sink;
  CleanWavWriter w(sink);
  w.BeginWav();
  w.FinishWav();
  // With no samples the RIFF size is 38 and the data size 0. The bytes 0x22, 0x56 are 22050, which
  // appears as both sample rate and byte rate because a mono 8-bit sample is one byte.
  const Bytes expected = {'R', 'I', 'F', 'F', 38, 0, 0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                          18,  0,   0,   0,   1,  0, 1,   0,   0x22, 0x56, 0,   0,   0x22, 0x56, 0,   0,
                          1,   0,   8,   0,   0,  0, 'd', 'a', 't',  'a',  0,   0,   0,    0};
  EXPECT_EQ(sink.bytes(), expected);
}

TEST(CleanWav, ThreeHundredBytesAtLevelTwo) {
  // 300 bytes * 8 bits * 44 samples = 105600, plus two margins of 10 = 105620.
  const Written w = WriteOne(Bytes(300, 0x5A), L2);
  EXPECT_EQ(w.wavOutPos, 105620u);
  EXPECT_EQ(U32At(w.bytes, 42), 105620u);
  EXPECT_EQ(U32At(w.bytes, 4), 105658u);
  EXPECT_EQ(w.bytes.size(), 105666u);
}

// Cell shapes straight from the tape formats: a 3-high, 3-low pulse at the
// start of every L1/L2 cell, and another in the middle for a 1.
Bytes PulseCell(std::size_t cell, bool one) {
  Bytes c(cell, 0x80);
  // For a 0 the second pass writes the pulse at offset 0 again, which changes nothing. For a 1 in
  // a 44-sample cell the pulses start at 0 and 22.
  for (std::size_t at : {std::size_t{0}, one ? cell / 2 : std::size_t{0}}) {
    for (std::size_t i = 0; i < 3; ++i) c[at + i] = 0xFF, c[at + 3 + i] = 0x00;
  }
  return c;
}

struct CellCase {
  const char* name;
  TapeSpeed speed;
  Bytes raw;
  Bytes cells;
};

std::vector<CellCase> CellCases() {
  const auto pulses = [](std::size_t cell, std::initializer_list<int> bits) {
    Bytes out;
    for (int b : bits) {
      const Bytes c = PulseCell(cell, b != 0);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  };
  const Bytes longCycle = Run({{0x00, 8}, {0xFF, 8}});
  const Bytes shortCycle = Run({{0x00, 4}, {0xFF, 4}});
  // A high-speed file ends with the low half that closes its last cycle.
  const auto cycles = [&](std::initializer_list<int> bits) {
    Bytes out;
    for (int b : bits)
      out.insert(out.end(), (b ? shortCycle : longCycle).begin(), (b ? shortCycle : longCycle).end());
    out.insert(out.end(), 4, 0x00);
    return out;
  };
  return {
      {"A5AtL1", L1, {0xA5}, pulses(84, {1, 0, 1, 0, 0, 1, 0, 1})},
      {"A5AtL2", L2, {0xA5}, pulses(44, {1, 0, 1, 0, 0, 1, 0, 1})},
      {"TwoBytesAtL2", L2, {0x01, 0x80}, pulses(44, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"55AtHi", HI, {0x55}, cycles({0, 1, 0, 1, 0, 1, 0, 1})},
      // A partial last byte is zero-filled: its low bits play as 0 bits.
      {"PartialLastByteAtHi", HI, {0x7F, 0xC0}, cycles({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})},
      {"PartialLastByteAtL1", L1, {0x80}, pulses(84, {1, 0, 0, 0, 0, 0, 0, 0})},
  };
}

class CleanWavCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(CleanWavCells, EachBitIsItsCellBetweenTenQuietSamples) {
  const Written w = WriteOne(GetParam().raw, GetParam().speed);
  ExpectSizesAgree(w);
  // 66 is the header plus two margins; anything shorter would put the iterators below out of
  // range.
  ASSERT_GE(w.bytes.size(), 66u);
  EXPECT_EQ(Bytes(w.bytes.begin() + 46, w.bytes.begin() + 56), Bytes(10, 0x80));
  EXPECT_EQ(Bytes(w.bytes.end() - 10, w.bytes.end()), Bytes(10, 0x80));
  EXPECT_EQ(Cells(w), GetParam().cells);
  // The size computed ahead of writing must equal the samples really written, margins included.
  EXPECT_EQ(CleanWavSamples(GetParam().raw.data(), static_cast<std::uint32_t>(GetParam().raw.size()),
                            GetParam().speed),
            w.wavOutPos);
}

// gtest needs each name to be unique and free of spaces and punctuation, so new rows must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Table, CleanWavCells, ::testing::ValuesIn(CellCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CleanWav, HiByte55IsNinetySixSamplesAndTheClosingHalf) {
  EXPECT_EQ(Cells(WriteOne({0x55}, HI)).size(), 96u + 4u);
}

TEST(CleanWav, APauseBetweenTwoFilesIsMarginSilenceMargin) {
  MemorySink sink;
  CleanWavWriter w(sink);
  w.BeginWav();
  const Bytes a = {0xFF}, b = {0x00};
  w.AddTapeFile(a.data(), 1, L2);
  w.AddPause(2);
  w.AddTapeFile(b.data(), 1, HI);
  w.FinishWav();
  const Bytes& out = sink.bytes();
  ASSERT_EQ(w.wavOutPos(), 10 + 352 + 10 + 44100 + 10 + 128 + 4 + 10u);
  ASSERT_EQ(out.size(), 46 + w.wavOutPos());
  const std::size_t endOfFirst = 46 + 10 + 352;
  // The last cell of the first file ends in quiet, so the run of 80h reaches back into it.
  EXPECT_EQ(Bytes(out.begin() + endOfFirst, out.begin() + endOfFirst + 10 + 44100 + 10),
            Bytes(10 + 44100 + 10, 0x80));
  EXPECT_EQ(out[endOfFirst + 10 + 44100 + 10], 0x00);  // the second file's first long cycle
  EXPECT_EQ(U32At(out, 42), w.wavOutPos());
}

// The patterns live in the ledger only while their file is written.
class LedgerWatchingSink final : public OutputSink {
 public:
  void Write(const void*, std::size_t n) override {
    // Samples the live block count at the moment of the write, while the writer still holds its
    // patterns.
    counts.push_back(Ledger().Count());
    written += n;
  }
  void WriteAt(std::uint64_t, const void*, std::size_t) override { counts.push_back(Ledger().Count()); }
  bool failed() const override { return false; }
  std::vector<std::size_t> counts;
  std::uint64_t written = 0;
};

TEST(CleanWav, CellPatternsAreInTheLedgerOnlyWhileTheirFileIsWritten) {
  LedgerWatchingSink sink;
  CleanWavWriter w(sink);
  const Bytes raw = {0x0F};
  for (auto [speed, blocks] : {std::pair{L1, 2u}, {L2, 2u}, {HI, 1u}}) {
    sink.counts.clear();
    w.AddTapeFile(raw.data(), 1, speed);
    // margin, eight cells (and at HI the closing half), margin
    ASSERT_EQ(sink.counts.size(), speed == HI ? 11u : 10u);
    for (std::size_t i = 1; i + 1 < sink.counts.size(); ++i)
      EXPECT_EQ(sink.counts[i], blocks) << SpeedLabel(speed);
    EXPECT_EQ(Ledger().Count(), 0u);
  }
  sink.counts.clear();
  w.AddPause(3);
  EXPECT_EQ(sink.counts, (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_EQ(Ledger().Count(), 0u);
}

// What the writer makes, the reader takes back sample for sample.
TEST(CleanWav, TheReaderReadsBackEverySample) {
  MemorySink sink;
  CleanWavWriter w(sink);
  const Bytes l1 = {0x00, 0xA5, 0x3C}, hi = {0x55, 0x7F, 0x81};
  w.BeginWav();
  w.AddTapeFile(l1.data(), 3, L1);
  w.AddPause(1);
  w.AddTapeFile(hi.data(), 3, HI);
  w.FinishWav();
  MemorySource src(sink.bytes());
  Recording rec;
  // ReadWav's result converts to false on success.
  ASSERT_FALSE(ReadWav(src, "clean.wav", rec));
  EXPECT_EQ(rec.sampleRate, 22050u);
  EXPECT_FALSE(rec.sixteenBit);
  ASSERT_EQ(rec.sampleCount, w.wavOutPos());
  for (std::uint32_t i = 0; i < rec.sampleCount; ++i) {
    // The reader recentres unsigned samples on zero, so 0x80 becomes 0, 0xFF becomes 127 and 0x00
    // becomes -128.
    ASSERT_EQ(rec.samples[i], sink.bytes()[46 + i] - 128) << i;
  }
  EXPECT_EQ(rec.sampleMin, -128);
  EXPECT_EQ(rec.sampleMax, 127);
}

}  // namespace
}  // namespace bitloom
