#include "decode/demodulator.h"

#include "decode/decoded_fields.h"
#include "decode/hi_decoder.h"
#include "decode/leader_detect.h"
#include "decode/pulse_decoder.h"
#include "decode/timing.h"
#include "decode/work_buffer.h"

namespace bitloom {
namespace {

struct StopPoint {
  DecodeEvent event;
  std::uint32_t pos;  // of the sample the decoder stopped on, or sampleCount
};

template <typename Decoder>
StopPoint RunDecoder(Decoder& decoder, const std::int16_t* values, std::uint32_t from,
                     std::uint32_t count) {
  for (std::uint32_t i = from; i < count; ++i) {
    const DecodeEvent e = decoder.Step(values[i], i + 1);
    if (e != DecodeEvent::None) return {e, i + 1};
  }
  return {DecodeEvent::None, count};
}

// The record gets an exact-size copy of the collected bytes.
std::uint32_t AppendRecord(const DecodedFields& f, std::uint32_t start, const WorkBuffer& buf,
                           TapeFileList& files) {
  LedgerBytes raw;
  if (!raw.AssignCopy(buf.data(), buf.size())) return f.endPos;
  TapeFile* file = files.AppendNew();
  if (!file) return f.endPos;
  file->raw = std::move(raw);
  file->speed = f.speed;
  file->scanStart = start;
  file->polarity = f.polarity;
  file->hiLevel = f.hiLevel;
  file->headerPos = f.headerPos;
  file->dataPos = f.dataPos;
  file->endPos = f.endPos;
  file->partialLastByte = f.partialLastByte;
  file->problemPos = f.problemPos;
  return f.endPos;
}

std::uint32_t Demodulate(const Recording& rec, std::uint32_t start, TapeFileList& files,
                         WorkBuffer& buf) {
  const std::uint32_t n = rec.sampleCount;
  if (start >= n) return n;
  const TimingLimits limits = TimingLimits::ForRate(rec.sampleRate);
  const Levels levels = Levels::From(rec);
  const std::int16_t* samples = rec.samples.data();
  const std::int16_t* deltas = rec.deltas.data();

  HiLeaderDetector hi(limits, levels.hiLevel);
  PulseLeaderDetector pulse(limits, rec.sampleRate, levels);
  HiLeaderDetector::Lock hiLock = HiLeaderDetector::Lock::None;
  bool pulseLock = false;
  std::uint32_t i = start;
  for (; i < n; ++i) {
    hiLock = hi.Step(samples[i], i + 1);
    if (hiLock != HiLeaderDetector::Lock::None) break;
    pulseLock = pulse.Step(deltas[i], i + 1);
    if (pulseLock) break;
  }
  // A lock on the last sample leaves nothing to decode.
  if (i + 1 >= n) return n;

  DecodedFields fields;
  if (pulseLock) {
    PulseDecoder decoder(pulse, limits, buf);
    const StopPoint stop = RunDecoder(decoder, deltas, i + 1, n);
    if (stop.event == DecodeEvent::GiveUp || !decoder.inData()) return stop.pos;
    decoder.Finish(stop.pos, fields);
  } else {
    HiDecoder decoder(hi, hiLock, limits, buf);
    const StopPoint stop = RunDecoder(decoder, samples, i + 1, n);
    if (stop.event == DecodeEvent::GiveUp || !decoder.synced()) return stop.pos;
    decoder.Finish(stop.pos, fields);
  }
  return AppendRecord(fields, start, buf, files);
}

}  // namespace

std::uint32_t DemodulateFrom(const Recording& rec, std::uint32_t start, TapeFileList& files) {
  WorkBuffer buf;
  // Without a work buffer nothing can be decoded from here on.
  if (!buf.Open()) return rec.sampleCount > start ? rec.sampleCount : start + 1;
  std::uint32_t next = Demodulate(rec, start, files, buf);
  buf.Close();
  // The load loop must always move forward, whatever the limits at odd rates.
  if (next <= start) next = start + 1;
  return next;
}

void DemodulateAll(const Recording& rec, TapeFileList& files) {
  std::uint32_t pos = 0;
  while (pos < rec.sampleCount) pos = DemodulateFrom(rec, pos, files);
}

}  // namespace bitloom
