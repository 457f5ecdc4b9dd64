#include "decode/pulse_decoder.h"

#include <algorithm>

namespace bitloom {

PulseDecoder::PulseDecoder(const PulseLeaderDetector& lock, const TimingLimits& t, WorkBuffer& buf,
                           std::uint32_t lockPos)
    : buf_(buf),
      speed_(lock.speed),
      positive_(lock.positive),
      windowOpen_(lock.speedLimits.windowOpen),
      windowClose_(lock.speedLimits.windowClose),
      shortSpan_(t.shortSpan),
      endGap_(t.endGap),
      bitCell_(lock.speedLimits.bitCell),
      posThreshold_(lock.posThreshold),
      negThreshold_(lock.negThreshold),
      threshold_(lock.positive ? lock.posThreshold : lock.negThreshold),
      maxD_(lock.maxD),
      minD_(lock.minD),
      headerPos_(lock.firstPulsePos),
      bitCount_(lock.pulseCount),
      ordered_(shortSpan_ < windowOpen_ && windowOpen_ < windowClose_ && windowClose_ < endGap_),
      clockPos_(lockPos) {}

// A clock pulse weaker than the lock's threshold lowers the threshold for the
// rest of its cell to a third of its own peak; tapes fade.
void PulseDecoder::AdaptThreshold() {
  std::int32_t offset = 0;
  if (positive_) {
    if (maxD_ / 3 < posThreshold_) offset = posThreshold_ - maxD_ / 3;
    threshold_ = posThreshold_ - offset;
  } else {
    if (minD_ / 3 > negThreshold_) offset = negThreshold_ - minD_ / 3;
    threshold_ = negThreshold_ - offset;
  }
}

// The leader is any number of 0 bits; the register may only ever hold a run
// of zeros followed by the first bits of A5h (1010 0101).
DecodeEvent PulseDecoder::SyncBit(unsigned bit, std::uint32_t pos) {
  reg_ = ((reg_ << 1) | bit) & 0xFF;
  ++bitCount_;
  bool fits;
  if (bit == 0) {
    fits = reg_ == 0x00 || reg_ == 0x02 || reg_ == 0x0A || reg_ == 0x14 || reg_ == 0x52;
  } else {
    fits = reg_ == kPulseSync || reg_ == 0x01 || reg_ == 0x05 || reg_ == 0x29;
  }
  if (!fits) return DecodeEvent::GiveUp;
  // Only the first 1 of A5h leaves the register at 01h.
  if (bit == 1 && reg_ == 0x01) syncStart_ = clockPos_;
  if (reg_ != kPulseSync) return DecodeEvent::None;

  // The bit count covers the counted leader pulses and the sync byte, so this
  // is the leader's length in bytes as far as it was followed. Its bytes are
  // placed a byte's cells apart back from the sync byte.
  const std::uint32_t leaderBytes = bitCount_ / 8;
  const std::uint32_t sync = std::max(syncStart_, headerPos_);
  for (std::uint32_t k = 0; k < leaderBytes; ++k) {
    const std::uint64_t back = std::uint64_t{leaderBytes - k} * 8 * bitCell_;
    const std::uint32_t at = back >= sync - headerPos_ ? headerPos_ : static_cast<std::uint32_t>(sync - back);
    if (!buf_.Push(kPulseLeaderByte, at)) return DecodeEvent::GiveUp;
  }
  if (!buf_.Push(kPulseSync, sync)) return DecodeEvent::GiveUp;
  // The first data bit is due one cell after the clock pulse of A5h's last bit.
  dataPos_ = pos - c_ + bitCell_;
  reg_ = 0;
  bitsLeft_ = 8;
  data_ = true;
  return DecodeEvent::None;
}

void PulseDecoder::Finish(std::uint32_t stopPos, DecodedFields& out) {
  out.partialLastByte = 0;
  if (bitsLeft_ < 8) {
    if (buf_.Push(static_cast<std::uint8_t>(reg_ << bitsLeft_), byteStart_)) out.partialLastByte = 1;
  }
  out.speed = speed_;
  out.polarity = positive_ ? 1 : 0;
  out.hiLevel = 0;
  out.headerPos = headerPos_;
  // A recording cut inside the last cell stops before the cell's end: the
  // file ends with the recording, not past it. With no clock pulse after the
  // sync byte, the file ends where the data phase stopped.
  out.dataPos = std::min(dataPos_, stopPos);
  out.endPos = haveEndMark_ ? std::min(endMark_, stopPos) : stopPos;
  out.problemPos = 0;
}

}  // namespace bitloom
