#pragma once
// Synthesises a clean recording from decoded tape bytes: ideal pulses at each
// file's own speed, 22050 samples per second, 8-bit unsigned mono PCM. A
// high-speed file ends with the low half of a short cycle, the edge that
// closes its last bit.

#include <cstdint>
#include <optional>
#include <span>

#include "base/user_message.h"
#include "decode/tape_file.h"
#include "save/export_kind.h"
#include "save/output_sink.h"

namespace bitloom {

inline constexpr std::uint32_t kCleanWavRate = 22050;
inline constexpr std::uint32_t kCleanWavHeaderBytes = 46;
// Both size fields are 32-bit: no clean WAV may be longer than this.
inline constexpr std::uint64_t kMaxCleanWavBytes = 0xFFFFFFFFu;

// Writes one WAV on one sink: BeginWav once, AddTapeFile per file with AddPause
// between files, FinishWav once. Write results are left to the sink.
class CleanWavWriter {
 public:
  explicit CleanWavWriter(OutputSink& out) : out_(out) {}

  void BeginWav();
  void AddTapeFile(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed);
  void AddPause(std::uint32_t seconds);
  void FinishWav();

  // Sample bytes written since BeginWav: the data chunk's size.
  std::uint64_t wavOutPos() const { return wavOutPos_; }
  // True when a cell pattern or the pause block could not be allocated.
  bool failed() const { return failed_; }

 private:
  OutputSink& out_;
  std::uint64_t wavOutPos_ = 0;
  bool failed_ = false;
};

// The quiet AddTapeFile writes before and after each file, and the samples
// of one bit's cell: where each byte of a file lies in what it writes.
inline constexpr std::uint32_t kCleanWavMarginSamples = 10;
std::uint32_t CleanWavBitSamples(TapeSpeed speed, bool one);

// Sample bytes AddTapeFile writes for these bytes at this speed.
std::uint64_t CleanWavSamples(const std::uint8_t* bytes, std::uint32_t length, TapeSpeed speed);
// The exact length of the clean WAV of the selected files, with a pause of
// pauseSeconds between each two of them.
std::uint64_t CleanWavSize(const TapeFileList& files, std::uint32_t pauseSeconds);

// The WAV of a save: each file at its own speed or at options.speed (the
// caller has checked that each can be written at it), with options.pauseSeconds
// between each two of them; false when memory ran out.
bool WriteCleanWav(std::span<const TapeFile* const> files, const SaveOptions& options, OutputSink& out);
// Its exact length.
std::uint64_t CleanWavSize(std::span<const TapeFile* const> files, const SaveOptions& options);
// kWavTooLarge when that length does not fit the size fields.
std::optional<UserMessage> CleanWavLimit(std::span<const TapeFile* const> files, const SaveOptions& options);

}  // namespace bitloom
