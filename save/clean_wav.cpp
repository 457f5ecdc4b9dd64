/*
 * Turns tape bytes into an 8-bit mono WAV by copying a prepared waveform cell for each bit. The
 * header goes out first with the sizes of an empty recording; files and pauses then add to a
 * running count of data bytes, and FinishWav writes the real sizes over the header's two fields.
 * BeginWav must therefore come first and FinishWav last. The size functions repeat the same
 * arithmetic without writing, so a change to what is written must be made in both places.
 */
#include "save/clean_wav.h"

#include <bit>
#include <cstring>
#include <vector>

#include "base/ledger_array.h"
#include "decode/speed_table.h"
#include "save/file_export.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

// 8-bit PCM samples are unsigned, so the middle line is 80h and not 0.
constexpr std::uint8_t kSilence = 0x80;
constexpr std::uint8_t kHigh = 0xFF;
constexpr std::uint8_t kLow = 0x00;
constexpr std::uint32_t kMarginSamples = kCleanWavMarginSamples;
// 4 bytes for "WAVE", 8 + 18 for the format chunk and 8 for the data chunk's header make 38.
constexpr std::uint32_t kRiffSizeBase = 38;  // header bytes after the RIFF size field
constexpr std::uint64_t kRiffSizeOffset = 4;
constexpr std::uint64_t kDataSizeOffset = 42;

// The low half of a short cycle closes the last cycle of a file.
std::size_t ClosingHalf(const CleanShapes& shape) { return shape.shortCycle / 2; }

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills 2 * half bytes from `at`, high half first; the cell must have room for both halves.
void Pulse(std::uint8_t* cell, std::size_t at, std::size_t half) {
  std::memset(cell + at, kHigh, half);
  std::memset(cell + at + half, kLow, half);
}

// The buffer holds kMarginSamples bytes, so count must not be larger than that.
void Silence(OutputSink& out, std::uint32_t count) {
  std::uint8_t quiet[kMarginSamples];
  std::memset(quiet, kSilence, sizeof quiet);
  out.Write(quiet, count);
}

}  // namespace

void CleanWavWriter::BeginWav() {
  std::uint8_t h[kCleanWavHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, kRiffSizeBase);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 18);  // a format chunk with an empty extension
  Put16(h + 20, 1);   // PCM
  Put16(h + 22, 1);   // mono
  Put32(h + 24, kCleanWavRate);
  Put32(h + 28, kCleanWavRate);  // bytes per second at one byte per frame
  Put16(h + 32, 1);
  Put16(h + 34, 8);
  Put16(h + 36, 0);
  std::memcpy(h + 38, "data", 4);
  Put32(h + 42, 0);
  out_.Write(h, sizeof h);
  // Counts data bytes only, without the header; at one byte per sample it is also the number of
  // samples.
  wavOutPos_ = 0;
}

void CleanWavWriter::AddTapeFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  Silence(out_, kMarginSamples);
  wavOutPos_ += kMarginSamples;

  // The cells are prepared once per file, so writing is one copy per bit.
  LedgerBytes zero, one;
  const std::uint8_t* cell0 = nullptr;
  const std::uint8_t* cell1 = nullptr;
  std::size_t len0 = 0, len1 = 0;
  const SpeedDescriptor& row = Describe(speed);
  const CleanShapes& shape = row.clean;
  switch (row.signal) {
    // A 0 is one long cycle and a 1 one short cycle, each low first and then high, so bits differ
    // in length.
    case SignalKind::Cycles: {
      // The short cycle is the middle of the long one.
      const std::size_t longCycle = shape.longCycle, shortCycle = shape.shortCycle;
      if (!zero.Allocate(longCycle)) {
        failed_ = true;
        return;
      }
      std::memset(zero.data(), kLow, longCycle / 2);
      std::memset(zero.data() + longCycle / 2, kHigh, longCycle / 2);
      cell0 = zero.data();
      len0 = longCycle;
      // Both cycles share the rising edge in the middle, so one block serves for both. With a long
      // cycle of 32 and a short one of 16, the 1 starts at byte 8: 8 low bytes, then 8 high ones.
      cell1 = zero.data() + (longCycle - shortCycle) / 2;
      len1 = shortCycle;
      break;
    }
    // Each bit takes a whole cell that starts with a pulse; only a 1 has a second pulse, so all
    // bits are equally long.
    case SignalKind::Pulses: {
      // The data pulse of a 1 sits in the middle of the cell.
      const std::size_t cell = shape.cell;
      if (!zero.Allocate(cell) || !one.Allocate(cell)) {
        failed_ = true;
        return;
      }
      std::memset(zero.data(), kSilence, cell);
      Pulse(zero.data(), 0, shape.pulseHalf);
      std::memcpy(one.data(), zero.data(), cell);
      Pulse(one.data(), cell / 2, shape.pulseHalf);
      cell0 = zero.data();
      cell1 = one.data();
      len0 = len1 = cell;
      break;
    }
  }

  std::uint64_t written = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const unsigned byte = bytes[i];
    // Bits go out from the highest to the lowest.
    for (unsigned bit = 0x80; bit; bit >>= 1) {
      if (byte & bit) {
        out_.Write(cell1, len1);
        written += len1;
      } else {
        out_.Write(cell0, len0);
        written += len0;
      }
    }
  }
  if (row.signal == SignalKind::Cycles) {
    // The machine times a bit from the edge that begins its cycle to the one
    // that begins the next: the last bit needs an edge after it.
    out_.Write(cell0, ClosingHalf(shape));
    // The cell before ended high, so these low bytes make the falling edge. They must be counted
    // here and in CleanWavSamples alike.
    written += ClosingHalf(shape);
  }
  wavOutPos_ += written;
  // cell0 and cell1 point into these blocks, so they are released only after the closing half is
  // written.
  zero.Release();
  one.Release();

  Silence(out_, kMarginSamples);
  wavOutPos_ += kMarginSamples;
}

// One second of silence is prepared and written `seconds` times, so memory use does not grow with
// the pause.
void CleanWavWriter::AddPause(std::uint32_t seconds) {
  LedgerBytes second;
  if (!second.Allocate(kCleanWavRate)) {
    failed_ = true;
    return;
  }
  std::memset(second.data(), kSilence, kCleanWavRate);
  for (std::uint32_t i = 0; i < seconds; ++i) out_.Write(second.data(), kCleanWavRate);
  wavOutPos_ += std::uint64_t{seconds} * kCleanWavRate;
}

void CleanWavWriter::FinishWav() {
  // Sizes past 32 bits are refused before a save starts (CleanWavSize).
  std::uint8_t field[4];
  // With 1000 data bytes the RIFF field becomes 1038 and the data field 1000.
  Put32(field, static_cast<std::uint32_t>(kRiffSizeBase + wavOutPos_));
  out_.WriteAt(kRiffSizeOffset, field, 4);
  Put32(field, static_cast<std::uint32_t>(wavOutPos_));
  out_.WriteAt(kDataSizeOffset, field, 4);
}

// The length of one bit alone, without the margins or the closing half cycle.
std::uint32_t CleanWavBitSamples(TapeSpeed speed, bool one) {
  const SpeedDescriptor& row = Describe(speed);
  if (row.signal == SignalKind::Cycles) {
    return static_cast<std::uint32_t>(one ? row.clean.shortCycle : row.clean.longCycle);
  }
  return static_cast<std::uint32_t>(row.clean.cell);
}

// Must equal what AddTapeFile adds to wavOutPos_: both margins, the bits and, for cycles, the
// closing half, which even an empty file gets.
std::uint64_t CleanWavSamples(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed) {
  std::uint64_t n = 2 * kMarginSamples;
  const CleanShapes& shape = Describe(speed).clean;
  switch (Describe(speed).signal) {
    case SignalKind::Cycles: {
      std::uint64_t ones = 0;
      for (std::uint32_t i = 0; i < length; ++i) ones += static_cast<unsigned>(std::popcount(bytes[i]));
      // The length of a cycle file depends on its content: the byte 81h has two 1 bits and takes 6
      // long and 2 short cycles.
      n += shape.longCycle * (8ull * length - ones) + shape.shortCycle * ones + ClosingHalf(shape);
      break;
    }
    case SignalKind::Pulses: n += 8ull * shape.cell * length; break;
  }
  return n;
}

std::uint64_t CleanWavSize(const TapeFileList& files, std::uint32_t pauseSeconds) {
  SaveOptions options;
  options.pauseSeconds = pauseSeconds;
  return CleanWavSize(SelectedFiles(files), options);
}

bool WriteCleanWav(std::span<const TapeFile* const> files, const SaveOptions& options, OutputSink& out) {
  CleanWavWriter wav(out);
  wav.BeginWav();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TapeAtSpeed tape = AtSpeed(*files[i], options.speed);
    wav.AddTapeFile(tape.bytes.data(), static_cast<std::uint32_t>(tape.bytes.size()), tape.speed);
    // Pauses go only between files, so none follows the last one.
    if (i + 1 < files.size() && options.pauseSeconds > 0) wav.AddPause(options.pauseSeconds);
  }
  wav.FinishWav();
  return !wav.failed();
}

std::uint64_t CleanWavSize(std::span<const TapeFile* const> files, const SaveOptions& options) {
  std::uint64_t size = kCleanWavHeaderBytes;
  for (const TapeFile* f : files) {
    const TapeAtSpeed tape = AtSpeed(*f, options.speed);
    size += CleanWavSamples(tape.bytes.data(), static_cast<std::uint32_t>(tape.bytes.size()), tape.speed);
  }
  // The test also keeps size() - 1 from wrapping around for an empty list. Three files with a 5
  // second pause add 2 * 5 seconds of samples.
  if (files.size() > 1) size += (files.size() - 1) * options.pauseSeconds * std::uint64_t{kCleanWavRate};
  return size;
}

std::optional<UserMessage> CleanWavLimit(std::span<const TapeFile* const> files, const SaveOptions& options) {
  // The size fields are 32-bit: refuse before anything is written.
  if (CleanWavSize(files, options) > kMaxCleanWavBytes)
    return UserMessage{kWavTooLarge, kTitleWhatBang, MessageIcon::Exclamation};
  return std::nullopt;
}

}  // namespace bitloom
