#include "decode/demodulator.h"

#include <algorithm>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/decoded_fields.h"
#include "decode/hi_decoder.h"
#include "decode/leader_detect.h"
#include "decode/pulse_decoder.h"
#include "decode/timing.h"
#include "decode/work_buffer.h"
#include "wav/parallel.h"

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

// The record gets an exact-size copy of the collected bytes and their
// positions; where memory runs out, there is no record.
void AppendRecord(const DecodedFields& f, std::uint32_t start, const std::uint8_t* bytes,
                  const std::uint32_t* at, std::size_t size, TapeFileList& files) {
  LedgerBytes raw;
  LedgerArray<std::uint32_t> positions;
  if (!raw.AssignCopy(bytes, size) || !positions.AssignCopy(at, size)) return;
  TapeFile* file = files.AppendNew();
  if (!file) return;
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
}

// What one search from a start finds: where the next one starts and, when a
// file was read, its fields (its bytes are in the work buffer).
struct Found {
  std::uint32_t next = 0;
  bool record = false;
  DecodedFields fields;
  // The search went on to the last sample it was given: with more samples it
  // might have found something else.
  bool ranOut = false;
};
// A search that read no file and goes on from next.
Found NoFile(std::uint32_t next, bool ranOut = false) {
  Found f;
  f.next = next;
  f.ranOut = ranOut;
  return f;
}

// Searches samples [start, n), n at most the sample count, reading none
// beyond. Unless it ran out, the outcome is the one the whole recording gives.
Found Search(const Recording& rec, std::uint32_t start, std::uint32_t n, WorkBuffer& buf) {
  if (start >= n) return NoFile(n, true);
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
  if (i + 1 >= n) return NoFile(n, true);
  // The buffer is taken only at a lock: most searches end without one, and
  // its positions are large. Without it nothing can be decoded from here on.
  if (!buf.Open()) return NoFile(n);

  DecodedFields fields;
  bool ranOut = false;
  if (pulseLock) {
    PulseDecoder decoder(pulse, limits, buf, i + 1);
    const StopPoint stop = RunDecoder(decoder, samples, i + 1, n);
    ranOut = stop.event == DecodeEvent::None;
    if (stop.event == DecodeEvent::GiveUp || !decoder.inData()) return NoFile(stop.pos, ranOut);
    decoder.Finish(stop.pos, fields);
  } else {
    HiDecoder decoder(hi, hiLock, limits, buf);
    const StopPoint stop = RunDecoder(decoder, samples, i + 1, n);
    ranOut = stop.event == DecodeEvent::None;
    if (stop.event == DecodeEvent::GiveUp || !decoder.synced()) return NoFile(stop.pos, ranOut);
    decoder.Finish(samples, stop.pos, fields);
  }
  return {fields.endPos, true, fields, ranOut};
}

// The load loop must always move forward, whatever the limits at odd rates.
std::uint32_t Onward(std::uint32_t next, std::uint32_t start) { return next <= start ? start + 1 : next; }

// One search done ahead on another thread, kept until the calling thread
// reaches its start.
struct Ahead {
  std::uint32_t start;
  std::uint32_t next;
  bool record;
  DecodedFields fields;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint32_t> positions;
};

// The searches that follow one another from `from` until one starts at or
// beyond `to`, each as DemodulateFrom would make it, reading no sample from
// `stop` on. Ends early where a search would need more, or memory runs out, so
// nothing kept differs from what the calling thread would find.
void SearchAhead(const Recording& rec, std::uint32_t from, std::uint32_t to, std::uint32_t stop,
                 std::vector<Ahead>& out) {
  WorkBuffer buf(WorkBuffer::Kind::Unrecorded);
  try {
    for (std::uint32_t pos = from; pos < to;) {
      const Found f = Search(rec, pos, stop, buf);
      if (buf.refused() || (f.ranOut && stop < rec.sampleCount)) return;
      Ahead a{pos, Onward(f.next, pos), f.record, f.fields, {}, {}};
      if (f.record) {
        a.raw.assign(buf.data(), buf.data() + buf.size());
        a.positions.assign(buf.positions(), buf.positions() + buf.size());
      }
      out.push_back(std::move(a));
      pos = out.back().next;
    }
  } catch (const std::bad_alloc&) {
    // What was kept stays good; the calling thread searches on from there.
  }
}

// A search takes about half a nanosecond a sample: below this many a stretch
// is done before another thread could start.
constexpr std::size_t kSamplesPerStretch = std::size_t{4} << 20;
constexpr std::size_t kMostStretches = 8;

}  // namespace

std::uint32_t DemodulateFrom(const Recording& rec, std::uint32_t start, TapeFileList& files) {
  WorkBuffer buf;
  const Found f = Search(rec, start, rec.sampleCount, buf);
  if (f.record) AppendRecord(f.fields, start, buf.data(), buf.positions(), buf.size(), files);
  buf.Close();
  return Onward(f.next, start);
}

bool DemodulateSettled(const Recording& rec, std::uint32_t start, TapeFileList& files, std::uint32_t& next) {
  WorkBuffer buf;
  const Found f = Search(rec, start, rec.sampleCount, buf);
  if (f.ranOut) return false;
  if (f.record) AppendRecord(f.fields, start, buf.data(), buf.positions(), buf.size(), files);
  buf.Close();
  next = Onward(f.next, start);
  return true;
}

void DemodulateInStretches(const Recording& rec, TapeFileList& files, std::size_t stretches) {
  const std::uint32_t n = rec.sampleCount;
  stretches = std::clamp<std::size_t>(stretches, 1, std::max<std::uint32_t>(n, 1));
  // Stretch k starts at bounds[k]. Each later stretch is searched ahead from
  // its start while this thread searches the first one; a search's outcome
  // depends on nothing but where it starts, so once this thread's chain of
  // starts meets one of a stretch's, the rest of that stretch is taken as it
  // was found there. Where the chains never meet, this thread searches on.
  // A search ahead reads at most a quarter stretch past its stretch: one that
  // needs more (a file running on, or quiet to the end) is left to this thread.
  std::uint32_t pos = 0;
  std::vector<std::uint32_t> bounds;
  std::vector<std::vector<Ahead>> ahead;
  if (stretches > 1) {
    try {
      bounds.resize(stretches + 1);
      ahead.resize(stretches);
    } catch (const std::bad_alloc&) {
      stretches = 1;
    }
  }
  if (stretches <= 1) {
    while (pos < n) pos = DemodulateFrom(rec, pos, files);
    return;
  }
  for (std::size_t k = 0; k <= stretches; ++k) {
    bounds[k] = static_cast<std::uint32_t>(std::uint64_t{n} * k / stretches);
  }
  RunPieces(stretches, [&](std::size_t k) {
    if (k == 0) {
      while (pos < bounds[1]) pos = DemodulateFrom(rec, pos, files);
    } else {
      const std::uint64_t reach = std::uint64_t{bounds[k + 1]} + (bounds[k + 1] - bounds[k]) / 4;
      SearchAhead(rec, bounds[k], bounds[k + 1],
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(reach, n)), ahead[k]);
    }
  });
  std::size_t k = 1;
  std::size_t at = 0;
  while (pos < n) {
    while (k + 1 < stretches && pos >= bounds[k + 1]) {
      ++k;
      at = 0;
    }
    const std::vector<Ahead>& found = ahead[k];
    while (at < found.size() && found[at].start < pos) ++at;
    if (at < found.size() && found[at].start == pos) {
      const Ahead& a = found[at++];
      if (a.record) AppendRecord(a.fields, a.start, a.raw.data(), a.positions.data(), a.raw.size(), files);
      pos = a.next;
    } else {
      pos = DemodulateFrom(rec, pos, files);
    }
  }
}

void DemodulateAll(const Recording& rec, TapeFileList& files) {
  DemodulateInStretches(rec, files, PieceCount(rec.sampleCount, kSamplesPerStretch, kMostStretches));
}

}  // namespace bitloom
