#pragma once
// The loaded recording: one merged signed value per frame and the level
// extremes the demodulator and the strip scale by. The frame-to-frame
// differences are not stored: each user derives them from the values where it
// needs them (Delta, DeltaBlock), which costs less than reading a second array.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "base/ledger_array.h"
#include "wav/file_mapping.h"

namespace bitloom {

// The frame values: an array of their own, or the 16-bit mono data chunk of
// the file itself, mapped where it lies. Either way the block is recorded in
// the ledger under this holder while it is held.
class SampleArray {
 public:
  SampleArray() = default;
  ~SampleArray() { Release(); }
  SampleArray(const SampleArray&) = delete;
  SampleArray& operator=(const SampleArray&) = delete;
  // A move records the block under its new holder.
  SampleArray(SampleArray&& other) noexcept { TakeFrom(other); }
  SampleArray& operator=(SampleArray&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }

  // Room for count values, uninitialised, filled through writable().
  bool Allocate(std::size_t count);
  // Takes a mapping whose bytes are `count` little-endian 16-bit values.
  void Adopt(FileMapping mapping, std::size_t count);
  void Release();

  std::int16_t* writable() { return owned_.get(); }
  const std::int16_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  void set_size(std::size_t n) { size_ = n; }
  bool mapped() const { return static_cast<bool>(mapping_); }
  explicit operator bool() const { return data_ != nullptr; }
  std::int16_t operator[](std::size_t i) const { return data_[i]; }
  const std::int16_t* begin() const { return data_; }
  const std::int16_t* end() const { return data_ + size_; }

 private:
  // The ledger records the values' own address, mapped or not.
  const void* block() const { return data_; }
  void TakeFrom(SampleArray& other);

  std::unique_ptr<std::int16_t[]> owned_;
  FileMapping mapping_;
  const std::int16_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// The difference of two frame values as the demodulator sees it: computed in
// 32 bits and clamped to 16. 8-bit values (within -128..127) never reach the
// clamp.
inline std::int16_t Difference(std::int32_t value, std::int32_t before) {
  return static_cast<std::int16_t>(std::clamp(value - before, -32768, 32767));
}

// The difference at frame i of s: 0 at frame 0.
inline std::int16_t Delta(const std::int16_t* s, std::size_t i) { return i ? Difference(s[i], s[i - 1]) : 0; }

// Differences of frames [first, first + n) into out.
void DeltaBlock(const std::int16_t* s, std::size_t first, std::size_t n, std::int16_t* out);

struct LevelExtremes {
  std::int16_t deltaMin = 32767;
  std::int16_t deltaMax = -32768;
  std::int16_t sampleMin = 32767;
  std::int16_t sampleMax = -32768;
};

// The extremes of every whole block of this many frames are kept beside the
// recording, so a view of a long stretch reads blocks rather than samples.
inline constexpr std::size_t kSummaryBlock = 1024;

// The extremes of s[0, n) and of their differences, and those of each whole
// block into blocks (n / kSummaryBlock entries, or null). In parallel pieces
// on long recordings: the result is the same however it is split.
LevelExtremes ComputeExtremes(const std::int16_t* s, std::size_t n, LevelExtremes* blocks = nullptr);

struct Recording {
  std::uint32_t sampleRate = 0;
  bool sixteenBit = false;
  std::uint32_t sampleCount = 0;
  SampleArray samples;
  std::int16_t deltaMin = 32767;
  std::int16_t deltaMax = -32768;
  std::int16_t sampleMin = 32767;
  std::int16_t sampleMax = -32768;
  // The extremes of each whole block of kSummaryBlock frames.
  LedgerArray<LevelExtremes> summary;

  bool loaded() const { return static_cast<bool>(samples); }
  // Smallest and largest sample (or difference) of frames [begin, end), begin < end.
  void RangeExtremes(std::size_t begin, std::size_t end, bool differences, std::int16_t& lo,
                     std::int16_t& hi) const;
  // The extremes and the block summary, from the samples held.
  bool Summarise();
  std::int16_t delta(std::size_t i) const { return Delta(samples.data(), i); }
  void SetExtremes(const LevelExtremes& e);
  // Releases the samples (then the summary) and resets every field.
  void Release();
};

// Fills rec from frame values: samples and the extremes. Returns false when
// the array cannot be allocated (rec is then empty).
bool MakeRecording(std::span<const std::int16_t> values, std::uint32_t sampleRate, bool sixteenBit,
                   Recording& rec);

}  // namespace bitloom
