#include "decode/hi_decoder.h"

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

DecodeEvent HiDecoder::SyncBit() {
  reg_ = ((reg_ << 1) | Bit()) & 0xFF;
  if (count_ > maxPeriod_) return DecodeEvent::GiveUp;
  count_ = 1;
  if (reg_ != kHiSync) return DecodeEvent::None;
  // The record always starts with a standard leader, whatever length was heard.
  if (!buf_.PushRepeated(kHiLeaderByte, kHiLeaderBytes) || !buf_.Push(kHiSync)) {
    return DecodeEvent::GiveUp;
  }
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
  if (!buf_.Push(byte)) return DecodeEvent::Ended;  // out of memory: keep what came
  lastBytePos_ = pos;
  return DecodeEvent::None;
}

void HiDecoder::Finish(std::uint32_t stopPos, DecodedFields& out) {
  if (phase_ == Phase::FirstBit) {
    // The samples ended before the first data bit: the record still holds
    // one (empty) byte of stream, as every high-speed record does.
    dataPos_ = stopPos;
    if (buf_.Push(0x00)) lastBytePos_ = stopPos;
  } else if (bitsLeft_ < 8) {
    if (buf_.Push(static_cast<std::uint8_t>(reg_ << bitsLeft_))) lastBytePos_ = stopPos;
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
