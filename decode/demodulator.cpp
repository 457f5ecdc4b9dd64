#include "decode/demodulator.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The high-speed decoder reads the samples, the pulse decoder their differences.
template <typename Decoder>
StopPoint RunDecoder(Decoder& decoder, const std::int16_t* samples, std::uint32_t from, std::uint32_t count) {
  for (std::uint32_t i = from; i < count; ++i) {
    i = decoder.SkipQuiet(samples, i, count);
    if (i == count) break;
    const DecodeEvent e = decoder.Step(Decoder::kOnDeltas ? Delta(samples, i) : samples[i], i + 1);
    if (e != DecodeEvent::None) return {e, i + 1};
  }
  return {DecodeEvent::None, count};
}

// Wake bounds of both detectors: a sample or delta outside them needs a full
// step; inside them only counters advance (and the high-speed peak).
struct QuietBounds {
  std::int16_t sampleAbove, sampleBelow, deltaAbove, deltaBelow;
  bool Wakes(std::int16_t s, std::int16_t d) const {
    return s > sampleAbove || s < sampleBelow || d > deltaAbove || d < deltaBelow;
  }
};

// The end of the run of quiet samples from i, and the highest sample in it.
// Long stretches of tape between files are walked eight samples at a time.
std::uint32_t QuietRun(const std::int16_t* s, std::uint32_t i, std::uint32_t n, const QuietBounds& q,
                       std::int32_t& highest) {
  if (i >= n || q.Wakes(s[i], Delta(s, i))) return i;
  // From here on i > 0: every difference has a frame before it.
  std::int16_t top = s[i];
  ++i;
#if defined(__SSE2__)
  const __m128i sAbove = _mm_set1_epi16(q.sampleAbove), sBelow = _mm_set1_epi16(q.sampleBelow);
  const __m128i dAbove = _mm_set1_epi16(q.deltaAbove), dBelow = _mm_set1_epi16(q.deltaBelow);
  __m128i tops = _mm_set1_epi16(top);
  for (; n - i >= 8; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i d = _mm_subs_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1)));
    const __m128i wake = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(v, sAbove), _mm_cmplt_epi16(v, sBelow)),
                                      _mm_or_si128(_mm_cmpgt_epi16(d, dAbove), _mm_cmplt_epi16(d, dBelow)));
    if (_mm_movemask_epi8(wake)) break;
    tops = _mm_max_epi16(tops, v);
  }
  tops = _mm_max_epi16(tops, _mm_shuffle_epi32(tops, 0x4E));
  tops = _mm_max_epi16(tops, _mm_shuffle_epi32(tops, 0xB1));
  tops = _mm_max_epi16(tops, _mm_shufflelo_epi16(tops, 0xB1));
  top = static_cast<std::int16_t>(_mm_cvtsi128_si32(tops));
#endif
  for (; i < n && !q.Wakes(s[i], Difference(s[i], s[i - 1])); ++i) top = std::max(top, s[i]);
  highest = top;
  return i;
}

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// The record gets an exact-size copy of the collected bytes.
std::uint32_t AppendRecord(const DecodedFields& f, std::uint32_t start, const WorkBuffer& buf,
                           TapeFileList& files) {
  LedgerBytes raw;
  LedgerArray<std::uint32_t> positions;
  if (!raw.AssignCopy(buf.data(), buf.size()) || !positions.AssignCopy(buf.positions(), buf.size())) {
    return f.endPos;
  }
  TapeFile* file = files.AppendNew();
  if (!file) return f.endPos;
  file->raw = std::move(raw);
  file->bytePositions = std::move(positions);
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

std::uint32_t Demodulate(const Recording& rec, std::uint32_t start, TapeFileList& files, WorkBuffer& buf) {
  const std::uint32_t n = rec.sampleCount;
  if (start >= n) return n;
  const TimingLimits limits = TimingLimits::ForRate(rec.sampleRate);
  const Levels levels = Levels::From(rec);
  const std::int16_t* samples = rec.samples.data();

  HiLeaderDetector hi(limits, levels.hiLevel);
  PulseLeaderDetector pulse(limits, rec.sampleRate, levels);
  HiLeaderDetector::Lock hiLock = HiLeaderDetector::Lock::None;
  bool pulseLock = false;
  std::uint32_t i = start;
  for (; i < n; ++i) {
    // Between the samples that can change either detector's state, runs are
    // skipped: the long quiet between files, and the spacing of leader pulses.
    const PulseLeaderDetector::QuietSpan span = pulse.Quiet();
    if (span.samples > 0) {
      const QuietBounds q{Clamp16(hi.WakeAbove()), Clamp16(hi.WakeBelow()), Clamp16(span.above),
                          Clamp16(span.below)};
      const std::uint32_t end = span.samples >= n - i ? n : i + span.samples;
      std::int32_t highest = -32768;
      const std::uint32_t j = QuietRun(samples, i, end, q, highest);
      if (j != i) {
        hi.SkipQuiet(j - i, highest);
        pulse.SkipQuiet(j - i);
        i = j;
        if (i == n) break;
      }
    }
    hiLock = hi.Step(samples[i], i + 1);
    if (hiLock != HiLeaderDetector::Lock::None) break;
    pulseLock = pulse.Step(Delta(samples, i), i + 1);
    if (pulseLock) break;
  }
  // A lock on the last sample leaves nothing to decode.
  if (i + 1 >= n) return n;

  DecodedFields fields;
  if (pulseLock) {
    PulseDecoder decoder(pulse, limits, buf, i + 1);
    const StopPoint stop = RunDecoder(decoder, samples, i + 1, n);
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
