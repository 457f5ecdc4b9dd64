#pragma once
// Level I/II decoding after a leader lock: every bit cell starts with a clock
// pulse, and a data pulse about half a cell later makes the bit a 1. Follows
// the leader to the sync byte A5h, then collects the data bytes until no clock
// pulse comes for a quarter of a second.

#include <algorithm>
#include <cstdint>

#include "decode/decoded_fields.h"
#include "decode/leader_detect.h"
#include "decode/sample_scan.h"
#include "decode/tape_format.h"
#include "decode/timing.h"
#include "decode/work_buffer.h"

namespace bitloom {

class PulseDecoder {
 public:
  enum class Cell : std::uint8_t { AfterClock, InWindow, AwaitClock };
  // It reads the differences of the samples.
  static constexpr bool kOnDeltas = true;

  // Takes over from a pulse detector that has just locked at lockPos (the
  // lock pulse counts as a clock pulse).
  PulseDecoder(const PulseLeaderDetector& lock, const TimingLimits& t, WorkBuffer& buf,
               std::uint32_t lockPos);

  DecodeEvent Step(std::int32_t d, std::uint32_t pos) {
    SatInc(c_);
    if (c_ > endGap_) return data_ ? DecodeEvent::Ended : DecodeEvent::GiveUp;
    int bit = -1;
    if (c_ > windowClose_) {
      if (cell_ == Cell::InWindow) {
        bit = 0;
        cell_ = Cell::AwaitClock;
      } else if (cell_ == Cell::AwaitClock && IsPulse(d)) {
        c_ = 0;
        cell_ = Cell::AfterClock;
        clockPos_ = pos;
        if (data_) {
          endMark_ = pos + bitCell_;
          haveEndMark_ = true;
          maxD_ = minD_ = d;
        }
      }
    } else if (c_ > windowOpen_) {
      if (cell_ == Cell::AfterClock) {
        cell_ = Cell::InWindow;
      } else if (cell_ == Cell::InWindow && IsPulse(d)) {
        bit = 1;
        cell_ = Cell::AwaitClock;
      }
    }
    if (c_ < shortSpan_) {
      if (positive_) {
        if (d > maxD_) maxD_ = d;
      } else if (d < minD_) {
        minD_ = d;
      }
    } else if (c_ == shortSpan_) {
      AdaptThreshold();
    }
    if (bit < 0) return DecodeEvent::None;
    return data_ ? DataBit(static_cast<unsigned>(bit)) : SyncBit(static_cast<unsigned>(bit), pos);
  }

  // Between the pulses that matter, a sample only advances C (and, right
  // after a clock pulse, the pulse's extreme). Returns the index of the next
  // sample from i that needs a full Step, with the state advanced over the
  // ones before it.
  std::uint32_t SkipQuiet(const std::int16_t* s, std::uint32_t i, std::uint32_t n) {
    for (;;) {
      const std::uint32_t j = SkipRun(s, i, n);
      // Two steps of a cell follow from C alone, whatever the sample: the
      // threshold adapts at ShortSpan, and the window opens after WindowOpen.
      if (j >= n || cell_ != Cell::AfterClock || !ordered_ || (c_ + 1u != shortSpan_ && c_ != windowOpen_)) {
        return j;
      }
      SatInc(c_);
      if (c_ == shortSpan_) {
        AdaptThreshold();
      } else {
        cell_ = Cell::InWindow;
      }
      i = j + 1;
    }
  }

  bool inData() const { return data_; }

  // The data phase stopped at stopPos (a quarter second without a clock pulse,
  // or the end of the samples): stores a partial last byte and the end.
  void Finish(std::uint32_t stopPos, DecodedFields& out);

 private:
  std::uint32_t SkipRun(const std::int16_t* s, std::uint32_t i, std::uint32_t n) {
    std::uint32_t c = c_;
    if (c >= endGap_) return i;
    if (c + 1 < shortSpan_) return FollowPulse(s, i, n);
    if (c < shortSpan_) return i;
    std::uint32_t limit;  // the highest C a skipped sample may reach
    bool watch;           // whether a pulse ends the run
    switch (cell_) {
      case Cell::AfterClock:
        limit = windowOpen_;
        watch = false;
        break;
      case Cell::InWindow:
        watch = c >= windowOpen_;
        limit = watch ? windowClose_ : windowOpen_;
        break;
      default:
        if (c < windowClose_) {
          limit = windowClose_;
          watch = false;
        } else {
          limit = endGap_;
          watch = true;
        }
        break;
    }
    if (limit > endGap_) limit = endGap_;
    if (c >= limit) return i;
    std::uint32_t end = i + (limit - c);
    if (end > n || end < i) end = n;
    std::uint32_t j = end;
    if (watch) {
      j = positive_ ? FirstDeltaBeyond<true>(s, i, end, threshold_)
                    : FirstDeltaBeyond<false>(s, i, end, threshold_);
    }
    c_ = static_cast<std::uint16_t>(c + (j - i));
    return j;
  }

  // Right after a clock pulse (C below ShortSpan happens only then, in
  // AfterClock) a sample changes nothing but the pulse's extreme of the locked
  // polarity, until C reaches ShortSpan, where the threshold adapts.
  std::uint32_t FollowPulse(const std::int16_t* s, std::uint32_t i, std::uint32_t n) {
    std::uint32_t limit = shortSpan_ - 1u;
    if (cell_ != Cell::AfterClock || limit > windowOpen_ || limit > windowClose_ || limit > endGap_) return i;
    std::uint32_t end = i + (limit - c_);
    if (end > n || end < i) end = n;
    if (end <= i) return i;
    if (positive_) {
      maxD_ = std::max<std::int32_t>(maxD_, DeltaExtreme<true>(s, i, end));
    } else {
      minD_ = std::min<std::int32_t>(minD_, DeltaExtreme<false>(s, i, end));
    }
    c_ = static_cast<std::uint16_t>(c_ + (end - i));
    return end;
  }

  bool IsPulse(std::int32_t d) const { return positive_ ? d > threshold_ : d < threshold_; }
  void AdaptThreshold();
  DecodeEvent SyncBit(unsigned bit, std::uint32_t pos);
  DecodeEvent DataBit(unsigned bit) {
    // A byte starts at the clock pulse of its first bit's cell.
    if (bitsLeft_ == 8) byteStart_ = clockPos_;
    reg_ = (reg_ << 1) | bit;
    if (--bitsLeft_ != 0) return DecodeEvent::None;
    const bool stored = buf_.Push(static_cast<std::uint8_t>(reg_), byteStart_);
    reg_ = 0;
    bitsLeft_ = 8;
    // Out of memory: the file ends with what was collected.
    return stored ? DecodeEvent::None : DecodeEvent::Ended;
  }

  WorkBuffer& buf_;
  TapeSpeed speed_;
  bool positive_;
  std::uint16_t windowOpen_, windowClose_, shortSpan_, endGap_;
  std::uint32_t bitCell_;
  std::int32_t posThreshold_, negThreshold_;
  std::int32_t threshold_;  // of the locked polarity, less the offset
  std::int32_t maxD_, minD_;
  std::uint32_t headerPos_;
  std::uint32_t dataPos_ = 0;

  std::uint16_t c_ = 0;
  Cell cell_ = Cell::AfterClock;
  bool data_ = false;
  std::uint32_t reg_ = 0;
  std::uint32_t bitCount_;
  unsigned bitsLeft_ = 8;
  std::uint32_t endMark_ = 0;
  bool haveEndMark_ = false;
  // The limits in their usual order, ShortSpan < WindowOpen < WindowClose <
  // EndGap, as at every rate the decoder supports.
  bool ordered_;
  std::uint32_t clockPos_;       // of the latest clock pulse
  std::uint32_t syncStart_ = 0;  // the clock pulse of A5h's first bit
  std::uint32_t byteStart_ = 0;  // the clock pulse of the current byte's first bit
};

}  // namespace bitloom
