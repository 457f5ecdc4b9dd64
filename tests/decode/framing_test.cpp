/*
 * Checks how raw tape bytes become framed bytes, a content type and an ok flag in
 * FrameAndClassify. High-speed cases start from one correct bit stream, push it out of alignment
 * by a bit or two, and expect either a repair that restores it or a refusal that leaves it alone.
 * Level 1 and level 2 cases are built byte by byte around an A5h and expect a classification with
 * no framed bytes. Two tables drive the parameterised tests, and a last test runs HighSpeedRaw and
 * the de-framing against each other.
 */
#include "decode/framing.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/decode/tape_signal.h"
#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

using test::Concat;
using test::Repeat;
using Bytes = std::vector<std::uint8_t>;

void Fill(TapeFile& f, TapeSpeed speed, const Bytes& raw) {
  f.speed = speed;
  f.raw.AssignCopy(raw.data(), raw.size());
}

Bytes Framed(const TapeFile& f) { return Bytes(f.framed.begin(), f.framed.end()); }
// Needs at least kHiStreamStart raw bytes, otherwise the first iterator lies past the end.
Bytes Stream(const TapeFile& f) { return Bytes(f.raw.begin() + kHiStreamStart, f.raw.end()); }

// The stream as bits, to build misaligned copies of it.
std::vector<bool> Bits(const Bytes& bytes) {
  std::vector<bool> bits;
  for (std::uint8_t b : bytes)
    for (int k = 7; k >= 0; --k) bits.push_back((b >> k) & 1);
  return bits;
}
// The result has exactly length bytes: bits beyond it are dropped and positions without a bit stay
// 0.
Bytes Pack(const std::vector<bool>& bits, std::size_t length) {
  Bytes out(length, 0);
  for (std::size_t i = 0; i < bits.size() && i < length * 8; ++i)
    if (bits[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

// Nine stream bits give one framed byte. 265 raw bytes leave 8 stream bytes, 64 bits: seven
// groups, and the one bit left over adds nothing. 267 leave 80 bits: eight groups, and the eight
// bits left over count as a ninth byte.
TEST(Framing, FramedLengthFromRawLength) {
  const struct {
    std::size_t raw, framed;
  } cases[] = {{258, 1}, {265, 7}, {266, 8}, {267, 9}, {257 + 9 * 20, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    TapeFile f;
    Fill(f, HI, Concat({Repeat(0x55, 256), Bytes{0x7F}, Repeat(0x00, c.raw - 257)}));
    FrameAndClassify(f);
    EXPECT_EQ(f.framedLength(), c.framed);
    EXPECT_EQ(Framed(f), Repeat(0x00, c.framed));
  }
}

// Framing bits belong at stream bits 0, 9, 18 and so on, and must be 0. ShiftInOneBit puts a 1
// after the leading bit: 53 69 B4 becomes 69 B4 DA, and the last bit falls out, so B5 at the end
// gives the same result. DropTwoBits moves everything two bits forward: 5A 6D 36 98 becomes 69 B4
// DA 60. A 1 where a framing bit would land makes either one return false with the bytes
// unchanged.
TEST(Framing, RepairsWorkInPlace) {
  const struct {
    bool shift;
    Bytes in, out;
    bool applied;
  } cases[] = {
      {true, {0x53, 0x69, 0xB4}, {0x69, 0xB4, 0xDA}, true},
      // A 1 under the last byte's mask is tolerated.
      {true, {0x53, 0x69, 0xB5}, {0x69, 0xB4, 0xDA}, true},
      {true, {0x53, 0xE9, 0xB4}, {0x53, 0xE9, 0xB4}, false},  // 80h set in s1
      {false, {0x5A, 0x6D, 0x36, 0x98}, {0x69, 0xB4, 0xDA, 0x60}, true},
      {false, {0x5A, 0x6D, 0x3E, 0x98}, {0x5A, 0x6D, 0x3E, 0x98}, false},  // 08h set in s2
  };
  for (const auto& c : cases) {
    Bytes b = c.in;
    const bool applied =
        c.shift ? ShiftInOneBit(b.data(), b.data() + b.size()) : DropTwoBits(b.data(), b.data() + b.size());
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(b, c.out);
  }
  // An empty range has nothing to repair and must be refused without a read.
  Bytes none;
  EXPECT_FALSE(DropTwoBits(none.data(), none.data()));
}

// High-speed streams, built from framed bytes and then misaligned as tapes
// misalign them.
struct HiCase {
  const char* name;
  Bytes stream;
  TapeContent content;
  std::uint8_t ok;
  // Only the start is compared, because padding bits can add a byte after the data.
  Bytes framedPrefix;
};

const Bytes kBasic = {0xD3, 0xD3, 0xD3, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49};
// Has to stand below kBasic, since constants of one file are initialised in the order they are
// defined.
const Bytes kClean = test::FrameHiStream(kBasic);  // 108 bits, 14 bytes

// The first 1 of the first D3h lost: 53h, then the rest one bit early.
Bytes LostBit(std::size_t extraOneAt = 0) {
  // Bit 0 is the framing bit, so bit 1 is the top bit of D3h. Read unrepaired, the group 0 1010011
  // 0 gives A6h, the value the refused case expects.
  std::vector<bool> bits = Bits(kClean);
  bits.erase(bits.begin() + 1);
  Bytes s = Pack(bits, kClean.size());
  // Zero means no extra bit, so stream byte 0 cannot be chosen.
  if (extraOneAt) s[extraOneAt] |= 0x01;  // the shifted mask of byte 8 is 01h
  return s;
}
// Two bits before the first framing bit.
Bytes TwoEarlyBits(std::size_t extraOneAt = 0) {
  std::vector<bool> bits = Bits(kClean);
  // The 108 bits grow to 110 and still fit the 112 of 14 bytes, so no data bit is lost. The stream
  // now starts with 5Ah and de-frames to B4h if left alone.
  bits.insert(bits.begin(), {false, true});
  Bytes s = Pack(bits, kClean.size());
  if (extraOneAt) s[extraOneAt] |= 0x02;  // the dropped mask of byte 4 is 02h
  return s;
}

class HiClassify : public ::testing::TestWithParam<HiCase> {};

TEST_P(HiClassify, FramesAndClassifies) {
  const HiCase& c = GetParam();
  TapeFile f;
  Fill(f, HI, test::HiImage(c.stream));
  EXPECT_EQ(FrameAndClassify(f), c.content);
  EXPECT_EQ(f.contentType, c.content);
  EXPECT_EQ(f.ok, c.ok);
  const Bytes framed = Framed(f);
  // Must stop the test here, as the next line would otherwise read past the end of framed.
  ASSERT_GE(framed.size(), c.framedPrefix.size());
  EXPECT_EQ(Bytes(framed.begin(), framed.begin() + c.framedPrefix.size()), c.framedPrefix);
}

std::vector<HiCase> HiCases() {
  const std::size_t badAt[] = {5};
  const Bytes misframed = test::FrameHiStream(kBasic, badAt);
  // Each copy changes one of the first two bytes, which is enough to change the content type.
  Bytes system = kBasic, single = kBasic, unknown = kBasic;
  system[0] = 0x55;
  single[1] = 0x41;
  unknown[0] = 0x12;
  return {
      {"clean_basic", kClean, Basic, 1, kBasic},
      {"framing_error_clears_ok", misframed, Basic, 0, kBasic},
      {"system", test::FrameHiStream(system), System, 1, system},
      {"single_d3", test::FrameHiStream(single), SingleD3, 1, single},
      {"unknown", test::FrameHiStream(unknown), Unknown, 0, unknown},
      {"lost_bit_repaired", LostBit(), Basic, 1, kBasic},
      // 0x01 under the shifted mask of stream byte 8: left as it is, and the
      // unrepaired stream de-frames to A6h ...
      {"lost_bit_refused", LostBit(8), Unknown, 0, {0xA6}},
      {"two_early_bits_dropped", TwoEarlyBits(), Basic, 1, kBasic},
      {"two_early_bits_refused", TwoEarlyBits(4), Unknown, 0, {0xB4}},
      // A stream that ends inside its first group.
      {"one_byte_stream", {0x69}, Unknown, 0, {0xD2}},
  };
}

INSTANTIATE_TEST_SUITE_P(Streams, HiClassify, ::testing::ValuesIn(HiCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Framing, RefusedRepairLeavesTheStream) {
  for (const Bytes& s : {LostBit(8), TwoEarlyBits(4)}) {
    TapeFile f;
    Fill(f, HI, test::HiImage(s));
    FrameAndClassify(f);
    EXPECT_EQ(Stream(f), s);
  }
  TapeFile repaired;
  Fill(repaired, HI, test::HiImage(LostBit()));
  FrameAndClassify(repaired);
  // Shifting the lost 1 back in pushes out only a padding zero, so the repaired raw bytes equal
  // the clean stream exactly.
  EXPECT_EQ(Stream(repaired), kClean);
}

struct PulseCase {
  const char* name;
  TapeSpeed speed;
  Bytes raw;
  TapeContent content;
  std::uint8_t ok;
};

class PulseClassify : public ::testing::TestWithParam<PulseCase> {};

TEST_P(PulseClassify, Classifies) {
  const PulseCase& c = GetParam();
  TapeFile f;
  Fill(f, c.speed, c.raw);
  EXPECT_EQ(FrameAndClassify(f), c.content);
  EXPECT_EQ(f.ok, c.ok);
  EXPECT_FALSE(f.framed);
  EXPECT_EQ(f.framedLength(), 0u);
}

// Lays out zeros, A5h, start and end address with the high byte first, the data and a checksum.
// The data count is not derived from the addresses, so callers must keep it equal to end minus
// start where the file should be consistent.
Bytes Level1(std::uint16_t start, std::uint16_t end, std::size_t dataBytes, int checksumError,
             std::size_t cut = 0) {
  Bytes raw = Concat(
      {Repeat(0x00, 40), Bytes{0xA5, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
                               static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)}});
  unsigned sum = 0;
  for (std::size_t i = 0; i < dataBytes; ++i) {
    raw.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    sum += raw.back();
  }
  // Data and checksum add up to 0 modulo 256. For 16 data bytes the sum is 856, which is 88 modulo
  // 256, so the checksum is A8h; a non-zero checksumError breaks the balance.
  raw.push_back(static_cast<std::uint8_t>(-static_cast<int>(sum) + checksumError));
  // Cuts from the end, so a cut of 1 removes just the checksum.
  for (std::size_t k = 0; k < cut; ++k) raw.pop_back();
  return raw;
}

// A damaged level 1 file keeps its content type and only loses ok, while unusable addresses give
// Unknown.
std::vector<PulseCase> PulseCases() {
  const Bytes lead = Repeat(0x00, 20);
  return {
      {"l2_system", L2, Concat({lead, Bytes{0xA5, 0x55, 0x10}}), System, 1},
      {"l2_single_d3", L2, Concat({lead, Bytes{0xA5, 0xD3, 0x41}}), SingleD3, 1},
      {"l2_basic", L2, Concat({lead, Bytes{0xA5, 0xD3, 0xD3, 0xD3, 0x41}}), Basic, 1},
      {"l2_basic_header_cut_short", L2, Concat({lead, Bytes{0xA5, 0xD3, 0xD3}}), SingleD3, 1},
      {"l2_unknown", L2, Concat({lead, Bytes{0xA5, 0x12}}), Unknown, 0},
      {"l2_nothing_after_sync", L2, Concat({lead, Bytes{0xA5}}), Unknown, 0},
      {"l2_no_sync", L2, Concat({lead, Bytes{0x5A, 0x55}}), Unknown, 0},
      {"l2_only_zeros", L2, lead, Unknown, 0},
      {"l1_basic", L1, Level1(0x4200, 0x4210, 16, 0), Basic, 1},
      {"l1_basic_bad_checksum", L1, Level1(0x4200, 0x4210, 16, 1), Basic, 0},
      {"l1_code", L1, Level1(0x41FE, 0x4300, 0x102, 0), System, 1},
      {"l1_dump", L1, Level1(0x4200, 0x4200, 0, 0), Level1Dump, 1},
      {"l1_dump_bad_checksum", L1, Level1(0x4200, 0x4200, 0, 3), Level1Dump, 0},
      {"l1_end_below_start", L1, Level1(0x4200, 0x4100, 0, 0), Unknown, 0},
      {"l1_code_end_equal_start", L1, Level1(0x41FE, 0x41FE, 0, 0), Unknown, 0},
      {"l1_other_start", L1, Level1(0x4300, 0x4310, 16, 0), Unknown, 0},
      {"l1_data_past_raw", L1, Level1(0x4200, 0x4210, 16, 0, 1), Basic, 0},
      {"l1_addresses_cut_short", L1, Concat({lead, Bytes{0xA5, 0x42, 0x00, 0x42}}), Unknown, 0},
      {"l1_no_sync", L1, Concat({lead, Bytes{0x42, 0x00}}), Unknown, 0},
  };
}

// The names become part of the test names, so they must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, PulseClassify, ::testing::ValuesIn(PulseCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Framing bytes as a tape carries them and de-framing them again are inverse:
// the data come back, followed by at most one zero byte from the padding.
TEST(Framing, HighSpeedRawFramesBackToItsData) {
  // Lengths 7 and 8 fill 63 and 72 bits, leaving one padding bit or none; length 1 fills 9 of 16
  // bits and leaves seven.
  for (std::size_t length : {1u, 3u, 7u, 8u, 9u, 64u}) {
    std::vector<std::uint8_t> data(length);
    // Starts D3h, F0h, so a second D3h never follows the first and the type stays SingleD3.
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(0xD3 + 29 * i);
    const std::vector<std::uint8_t> raw = HighSpeedRaw(data);
    ASSERT_EQ(raw.size(), kHiStreamStart + (length * 9 + 7) / 8);
    TapeFile file;
    file.speed = HI;
    ASSERT_TRUE(file.raw.AssignCopy(raw.data(), raw.size()));
    FrameAndClassify(file);
    // Guards the comparison below, which reads length bytes from framed.
    ASSERT_GE(file.framedLength(), length) << length;
    EXPECT_LE(file.framedLength(), length + 1) << length;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.framed.data())) << length;
    if (file.framedLength() > length) {
      EXPECT_EQ(file.framed[length], 0) << length;
    }
    EXPECT_EQ(file.contentType, SingleD3) << length;
    EXPECT_EQ(file.ok, 1) << length;
  }
}

}  // namespace
}  // namespace bitloom
