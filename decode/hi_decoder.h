#pragma once
// High-speed decoding after a leader lock: one signal cycle per bit, a short
// cycle a 1 and a long one a 0, timed between like crossings. Finds the sync
// byte 7Fh, then collects the bit stream (framing bits included) until no bit
// boundary comes for about 1.5 ms, noting the first stored byte whose framing
// bit is 1.

#include <algorithm>
#include <cstdint>

#include "decode/decoded_fields.h"
#include "decode/leader_detect.h"
#include "decode/sample_scan.h"
#include "decode/tape_format.h"
#include "decode/timing.h"
#include "decode/work_buffer.h"

namespace bitloom {

class HiDecoder {
 public:
  enum class Phase : std::uint8_t { SeekLow, Sync, FirstBit, Data };
  enum class Edge : std::uint8_t { Armed, Fired };
  // It reads the samples themselves.
  static constexpr bool kOnDeltas = false;

  // Takes over from a high-speed detector that has just locked in `mode`.
  HiDecoder(const HiLeaderDetector& lock, HiLeaderDetector::Lock mode, const TimingLimits& t,
            WorkBuffer& buf);

  DecodeEvent Step(std::int32_t s, std::uint32_t pos) {
    switch (phase_) {
      case Phase::Data:
        if (Boundary(s)) return DataBit(Bit(), pos);
        return count_ > endPeriod_ ? DecodeEvent::Ended : DecodeEvent::None;
      case Phase::Sync:
        if (!Boundary(s)) return DecodeEvent::None;
        return SyncBit(pos);
      case Phase::FirstBit:
        if (Boundary(s)) FirstBit(pos);
        return DecodeEvent::None;
      case Phase::SeekLow:
        if (s < 0) {
          count_ = 1;
          edge_ = Edge::Fired;
          phase_ = Phase::Sync;
        }
        return DecodeEvent::None;
    }
    return DecodeEvent::None;
  }

  // Within a half cycle, a sample only advances Count. Returns the index of
  // the next sample from i that needs a full Step, with Count advanced over
  // the ones before it.
  std::uint32_t SkipQuiet(const std::int16_t* v, std::uint32_t i, std::uint32_t n) {
    std::uint32_t end = n;
    if (phase_ == Phase::Data) {
      // The data end when Count passes HiEndPeriod: stop where it would.
      if (count_ >= endPeriod_) return i;
      end = i + (endPeriod_ - count_);
      if (end > n || end < i) end = n;
    } else if (phase_ != Phase::Sync) {
      return i;
    }
    // The edge state moves on a sample below 0 (rising mode Fired, falling
    // mode Armed) or above Level (the other two).
    const bool watchLow = falling_ == (edge_ == Edge::Armed);
    const std::uint32_t j =
        watchLow ? FirstSampleBeyond<false>(v, i, end, 0) : FirstSampleBeyond<true>(v, i, end, level_);
    count_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(count_ + (j - i), 0xFFFF));
    return j;
  }

  // True once the sync byte has been found: the file is then recorded.
  bool synced() const { return phase_ == Phase::FirstBit || phase_ == Phase::Data; }

  // The data stopped at stopPos (a pause, or the end of the samples); the
  // samples are the ones Step was given, by position.
  void Finish(const std::int16_t* samples, std::uint32_t stopPos, DecodedFields& out);

 private:
  // Steps the edge state; true at a bit boundary, with count_ still holding
  // the length of the cycle that ended. Crossings closer than the shortest
  // cycle to the last boundary are ignored.
  bool Boundary(std::int32_t s) {
    if (edge_ == Edge::Fired) {
      if (falling_ ? s > level_ : s < 0) {
        edge_ = Edge::Armed;
        firstHalf_ = count_;
      }
    } else if ((falling_ ? s < 0 : s > level_) && count_ >= minPeriod_) {
      edge_ = Edge::Fired;
      return true;
    }
    SatInc(count_);
    return false;
  }
  unsigned Bit() const { return count_ <= shortSpan_ ? 1u : 0u; }
  int OpenCycleBit(const std::int16_t* samples, std::uint32_t stopPos) const;

  DecodeEvent SyncBit(std::uint32_t pos);
  void FirstBit(std::uint32_t pos);
  DecodeEvent DataBit(unsigned bit, std::uint32_t pos) {
    count_ = 1;
    reg_ = (reg_ << 1) | bit;
    if (--bitsLeft_ != 0) return DecodeEvent::None;
    return StoreByte(pos);
  }
  DecodeEvent StoreByte(std::uint32_t pos);

  WorkBuffer& buf_;
  bool falling_;
  std::int32_t level_;
  std::uint16_t minPeriod_, shortSpan_, maxPeriod_, endPeriod_;
  std::uint32_t headerPos_;

  Phase phase_;
  Edge edge_ = Edge::Armed;
  std::uint16_t count_ = 1;
  // Count when the current cycle turned to its second half.
  std::uint16_t firstHalf_ = 0;
  std::uint32_t reg_ = 0;
  unsigned bitsLeft_ = 8;
  std::uint8_t mask_ = 0x80;
  bool problemSeen_ = false;
  std::uint32_t problemPos_ = 0;
  std::uint32_t dataPos_ = 0;
  std::uint32_t lastBytePos_ = 0;
  // The latest bit boundaries of the sync search, to place the sync byte and
  // the leader before it; then the boundary where the current byte began.
  std::uint32_t boundaries_[16] = {};
  std::uint32_t boundaryCount_ = 0;
  std::uint32_t byteStart_ = 0;
};

}  // namespace bitloom
