#include "decode/hi_decoder.h"

#include <algorithm>

namespace bitloom {

HiDecoder::HiDecoder(const HiLeaderDetector& lock, HiLeaderDetector::Lock mode, const TimingLimits& t,
                     WorkBuffer& buf)
    : buf_(buf),
      falling_(mode == HiLeaderDetector::Lock::Falling),
      level_(lock.peak / 10),
      minPeriod_(t.hiMinPeriod),
      shortSpan_(t.shortSpan),
      maxPeriod_(t.hiMaxPeriod),
      endPeriod_(t.hiEndPeriod),
      headerPos_(lock.crossingPos),
      // Rising mode starts inside a high half cycle, so the first boundary may
      // come early; a stray leader bit does not disturb the sync search.
      // Falling mode first waits for the signal to go below 0.
      phase_(falling_ ? Phase::SeekLow : Phase::Sync) {}

DecodeEvent HiDecoder::SyncBit(std::uint32_t pos) {
  reg_ = ((reg_ << 1) | Bit()) & 0xFF;
  if (count_ > maxPeriod_) return DecodeEvent::GiveUp;
  count_ = 1;
  if (reg_ != kHiSync) {
    boundaries_[boundaryCount_++ % 16] = pos;
    return DecodeEvent::None;
  }
  // The sync byte began at the boundary eight bits back, and the byte heard
  // before it as long before that; the standard leader the record starts with
  // is spaced back at that length, but never before the lock.
  const auto back = [&](std::uint32_t bits) {
    return boundaryCount_ >= bits ? boundaries_[(boundaryCount_ - bits) % 16] : headerPos_;
  };
  const std::uint32_t sync = std::max(back(8), headerPos_);
  const std::uint32_t byteLength = sync - std::max(std::min(back(16), sync), headerPos_);
  for (std::uint32_t k = 0; k < kHiLeaderBytes; ++k) {
    const std::uint64_t before = std::uint64_t{kHiLeaderBytes - k} * byteLength;
    const std::uint32_t at =
        before >= sync - headerPos_ ? headerPos_ : static_cast<std::uint32_t>(sync - before);
    if (!buf_.Push(kHiLeaderByte, at)) return DecodeEvent::GiveUp;
  }
  if (!buf_.Push(kHiSync, sync)) return DecodeEvent::GiveUp;
  byteStart_ = pos;
  phase_ = Phase::FirstBit;
  return DecodeEvent::None;
}

// The gap after the sync byte may be long; a cycle beyond the longest leader
// cycle is shortened by that much before it is judged.
void HiDecoder::FirstBit(std::uint32_t pos) {
  if (count_ > maxPeriod_) count_ = static_cast<std::uint16_t>(count_ - maxPeriod_);
  reg_ = Bit();
  bitsLeft_ = 7;
  count_ = 1;
  dataPos_ = pos;
  mask_ = 0x80;
  phase_ = Phase::Data;
}

// Nine stored bytes hold eight framed ones; the framing bit of the next stored
// byte moves one place right each time (80h ... 01h, then none).
DecodeEvent HiDecoder::StoreByte(std::uint32_t pos) {
  const auto byte = static_cast<std::uint8_t>(reg_);
  if (!problemSeen_ && (byte & mask_) != 0) {
    problemPos_ = pos;
    problemSeen_ = true;
  }
  mask_ = mask_ == 0 ? 0x80 : static_cast<std::uint8_t>(mask_ >> 1);
  reg_ = 0;
  bitsLeft_ = 8;
  if (!buf_.Push(byte, byteStart_)) return DecodeEvent::Ended;  // out of memory: keep what came
  lastBytePos_ = pos;
  byteStart_ = pos;
  return DecodeEvent::None;
}

// The bit of the cycle left open at the end, or -1 where it has none. It has
// one only where a second half of its own follows the turn: the signal goes
// promptly (within two shortest cycles) to at least halfway from the local
// middle to where the cycle before it swung, and stays there for a shortest
// cycle's time. What follows a closed last cycle (the writer's
// closing half, quiet that a DC offset or hum moves, ringing, noise, a deck's
// slow slide to its baseline) stays near the middle or gets there late.
// Where that second half ends before the data stop (the level drops back
// without crossing) the whole cycle tells the bit, else its first half: a
// deck's halves need not be equal.
int HiDecoder::OpenCycleBit(const std::int16_t* samples, std::uint32_t stopPos) const {
  // count_ has grown by one a sample since the turn.
  const std::uint32_t turn = stopPos + firstHalf_ - count_;
  const std::uint32_t begin = turn - firstHalf_;
  const std::uint32_t before = begin > maxPeriod_ ? begin - maxPeriod_ : 0;
  const std::uint32_t window = std::max<std::uint32_t>(minPeriod_, 1);
  if (begin == before) return -1;
  // Judged as if the first half were the high one.
  const std::int32_t sign = falling_ ? -1 : 1;
  std::int32_t near = -65536, far = 65536;
  for (std::uint32_t i = begin; i < turn; ++i) near = std::max(near, sign * samples[i]);
  for (std::uint32_t i = before; i < begin; ++i) far = std::min(far, sign * samples[i]);
  if (near <= far) return -1;
  // Halfway from the middle to far, (near + 3 far) / 4, over the window.
  const std::int64_t bound = std::int64_t{window} * (std::int64_t{near} + 3 * std::int64_t{far});
  const std::uint32_t latest = stopPos - turn > 3 * window ? turn + 3 * window : stopPos;
  std::int64_t sum = 0;
  bool held = false;
  for (std::uint32_t i = turn; i < stopPos; ++i) {
    sum += sign * samples[i];
    if (i >= turn + window) sum -= sign * samples[i - window];
    if (i + 1 < turn + window) continue;
    if (4 * sum <= bound) {
      held = true;
    } else if (held) {
      // The window's middle is about where the level left.
      const std::uint32_t length = i - window / 2 - begin;
      if (length <= maxPeriod_) return length <= shortSpan_ ? 1 : 0;
      break;
    } else if (i + 1 >= latest) {
      return -1;
    }
  }
  if (!held) return -1;
  return 2u * firstHalf_ <= shortSpan_ ? 1 : 0;
}

void HiDecoder::Finish(const std::int16_t* samples, std::uint32_t stopPos, DecodedFields& out) {
  // A recording that holds its level after the last bit never closes that
  // bit's cycle, yet the bit can be told.
  if (phase_ == Phase::Data && edge_ == Edge::Armed && 2u * firstHalf_ <= maxPeriod_) {
    const int bit = OpenCycleBit(samples, stopPos);
    if (bit >= 0) {
      reg_ = (reg_ << 1) | static_cast<unsigned>(bit);
      if (--bitsLeft_ == 0) StoreByte(stopPos);
    }
  }
  if (phase_ == Phase::FirstBit) {
    // The samples ended before the first data bit: the record still holds
    // one (empty) byte of stream, as every high-speed record does.
    dataPos_ = stopPos;
    if (buf_.Push(0x00, byteStart_)) lastBytePos_ = stopPos;
  } else if (bitsLeft_ < 8) {
    if (buf_.Push(static_cast<std::uint8_t>(reg_ << bitsLeft_), byteStart_)) lastBytePos_ = stopPos;
  }
  out.speed = TapeSpeed::HI;
  out.polarity = falling_ ? 1 : 0;
  out.hiLevel = static_cast<std::int16_t>(level_);
  out.headerPos = headerPos_;
  out.dataPos = dataPos_;
  out.endPos = lastBytePos_ ? lastBytePos_ : stopPos;
  out.partialLastByte = 0;
  out.problemPos = problemPos_;
}

}  // namespace bitloom
