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

void HiDecoder::Finish(std::uint32_t stopPos, DecodedFields& out) {
  // A recording that holds its level after the last bit never closes that
  // bit's cycle; its first half alone tells a 0 from a 1.
  if (phase_ == Phase::Data && edge_ == Edge::Armed && 2u * firstHalf_ <= maxPeriod_) {
    reg_ = (reg_ << 1) | (2u * firstHalf_ <= shortSpan_ ? 1u : 0u);
    if (--bitsLeft_ == 0) StoreByte(stopPos);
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
