/*
 * Holds a recording's frame values, in heap memory or in a mapped file, and derives the smallest
 * and largest levels and frame-to-frame differences from them. Once samples and their count are in
 * place, a summarising pass splits long input over threads, records the extremes of each whole
 * 1024-frame block and merges them into totals for the recording. Range queries then combine those
 * block entries with direct scans of the ragged ends. Differences are computed afresh from
 * neighbouring samples, so a scan that starts after frame 0 also reads the frame before it.
 */
#include "wav/recording.h"

#include "base/parallel.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bitloom {

// On success the size stays 0 until the caller reports through set_size how many values it filled.
// On failure the array is left empty, its former contents already released.
bool SampleArray::Allocate(std::size_t count) {
  Release();
  // A distinct block even for no frames, so the ledger can track it.
  owned_.reset(new (std::nothrow) std::int16_t[count ? count : 1]);
  if (!owned_) return false;
  data_ = owned_.get();
  size_ = 0;
  Ledger().Add(this, owned_.get());
  return true;
}

// The address must suit 16-bit access. Afterwards writable() returns null, since only owned_ backs
// it. The ledger entry is made last because block() reads data_.
void SampleArray::Adopt(FileMapping mapping, std::size_t count) {
  Release();
  mapping_ = std::move(mapping);
  data_ = reinterpret_cast<const std::int16_t*>(mapping_.data());
  size_ = count;
  Ledger().Add(this, block());
}

// Expects this holder to be empty already, so move assignment releases first. The old ledger entry
// has to go before data_ is exchanged, as block() would give null afterwards.
void SampleArray::TakeFrom(SampleArray& other) {
  if (other.data_) {
    Ledger().Remove(&other, other.block());
    owned_ = std::move(other.owned_);
    mapping_ = std::move(other.mapping_);
    data_ = std::exchange(other.data_, nullptr);
    Ledger().Add(this, block());
  }
  size_ = std::exchange(other.size_, 0);
}

// The ledger entry is removed while the address is still held, before the memory is freed or
// unmapped. A second call finds neither kind of block and only resets the fields.
void SampleArray::Release() {
  if (owned_) {
    Ledger().Remove(this, owned_.get());
    owned_.reset();
  } else if (mapping_) {
    Ledger().Remove(this, block());
    mapping_.Unmap();
  }
  data_ = nullptr;
  size_ = 0;
}

// With first above 0, s[first - 1] must be readable. Values 100, 300, 250 from frame 0 give 0,
// 200, -50; a step from -10000 to 30000 is held at 32767.
void DeltaBlock(const std::int16_t* s, std::size_t first, std::size_t n, std::int16_t* out) {
  std::size_t k = 0;
  // Moving k to 1 here also keeps the loops below from reading s[-1].
  if (first == 0 && n) out[k++] = 0;
#if defined(__SSE2__)
  // A 16-bit difference spans 17 bits and is clamped: a saturating subtraction.
  for (; k + 8 <= n; k += 8) {
    const std::size_t i = first + k;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_subs_epi16(v, before));
  }
#endif
  for (; k < n; ++k) out[k] = Difference(s[first + k], s[first + k - 1]);
}

namespace {

// Extremes of frames [from, to) and of their differences; frame 0's
// difference is 0.
LevelExtremes ExtremesOf(const std::int16_t* s, std::size_t from, std::size_t to) {
  LevelExtremes e;
  if (from >= to) return e;
  // The limits start reversed so that the first value compared replaces them.
  std::int16_t dMin = 32767, dMax = -32768, sMin = 32767, sMax = -32768;
  std::size_t i = from;
  if (i == 0) {
    dMin = dMax = 0;
    sMin = sMax = s[0];
    i = 1;
  }
#if defined(__SSE2__)
  __m128i dLo = _mm_set1_epi16(dMin), dHi = _mm_set1_epi16(dMax);
  __m128i sLo = _mm_set1_epi16(sMin), sHi = _mm_set1_epi16(sMax);
  // The first difference reaches back to s[from - 1], outside the range, so adjoining ranges
  // together miss no difference at their seam.
  for (; i + 8 <= to; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_subs_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1)));
    dLo = _mm_min_epi16(dLo, dv);
    dHi = _mm_max_epi16(dHi, dv);
    sLo = _mm_min_epi16(sLo, v);
    sHi = _mm_max_epi16(sHi, v);
  }
  alignas(16) std::int16_t lanes[4][8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), dLo);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), dHi);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), sLo);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[3]), sHi);
  // Each lane holds the extremes of every eighth frame only; folding them into the scalars lets
  // the loop below finish the last few frames.
  for (int k = 0; k < 8; ++k) {
    dMin = std::min(dMin, lanes[0][k]);
    dMax = std::max(dMax, lanes[1][k]);
    sMin = std::min(sMin, lanes[2][k]);
    sMax = std::max(sMax, lanes[3][k]);
  }
#endif
  for (; i < to; ++i) {
    const std::int16_t d = Difference(s[i], s[i - 1]);
    dMin = std::min(dMin, d);
    dMax = std::max(dMax, d);
    sMin = std::min(sMin, s[i]);
    sMax = std::max(sMax, s[i]);
  }
  return {dMin, dMax, sMin, sMax};
}

// A default LevelExtremes has reversed limits and so changes nothing when merged, which lets empty
// ranges and fresh totals pass through here.
void Merge(LevelExtremes& into, const LevelExtremes& e) {
  into.deltaMin = std::min(into.deltaMin, e.deltaMin);
  into.deltaMax = std::max(into.deltaMax, e.deltaMax);
  into.sampleMin = std::min(into.sampleMin, e.sampleMin);
  into.sampleMax = std::max(into.sampleMax, e.sampleMax);
}

// Frames [from, to), from a multiple of kSummaryBlock: each whole block's
// extremes into blocks (when given), and the extremes of them all.
LevelExtremes PieceExtremes(const std::int16_t* s, std::size_t from, std::size_t to, LevelExtremes* blocks) {
  if (!blocks) return ExtremesOf(s, from, to);
  LevelExtremes all;
  std::size_t at = from;
  for (; to - at >= kSummaryBlock; at += kSummaryBlock) {
    const LevelExtremes e = ExtremesOf(s, at, at + kSummaryBlock);
    blocks[at / kSummaryBlock] = e;
    Merge(all, e);
  }
  // The tail shorter than a block counts towards the total but gets no entry in blocks.
  Merge(all, ExtremesOf(s, at, to));
  return all;
}

}  // namespace

LevelExtremes ComputeExtremes(const std::int16_t* s, std::size_t n, LevelExtremes* blocks) {
  // Below a few million frames one core is done before others could start.
  const std::size_t pieces = PieceCount(n, std::size_t{4} << 20, 8);
  if (pieces <= 1) return PieceExtremes(s, 0, n, blocks);
  std::vector<LevelExtremes> found(pieces);
  // Pieces begin on block boundaries, so each block is summarised whole.
  const std::size_t step = n / pieces / kSummaryBlock * kSummaryBlock;
  // Each piece writes just its own slot of found and its own block entries, so no lock is needed.
  RunPieces(pieces, [&](std::size_t p) {
    // The last piece takes what rounding left over: 10,000,000 frames in 2 pieces give a step of
    // 4,999,168, and the second piece runs from there to the end.
    const std::size_t to = p + 1 == pieces ? n : (p + 1) * step;
    found[p] = PieceExtremes(s, p * step, to, blocks);
  });
  LevelExtremes all;
  for (const LevelExtremes& e : found) Merge(all, e);
  return all;
}

namespace {

// Smallest and largest of p[0, n), n > 0, in independent lanes the compiler
// keeps in vector registers.
void MinMax(const std::int16_t* p, std::size_t n, std::int16_t& lo, std::int16_t& hi) {
  constexpr std::size_t kLanes = 32;
  std::size_t i = 0;
  std::int16_t l = p[0];
  std::int16_t h = p[0];
  if (n >= kLanes) {
    std::int16_t ll[kLanes];
    std::int16_t hh[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) ll[j] = hh[j] = p[j];
    // The first 32 values seeded the lanes. For n = 100 this loop covers 32 to 95, and the scalar
    // loop at the end takes 96 to 99.
    for (i = kLanes; i + kLanes <= n; i += kLanes) {
      const std::int16_t* q = p + i;
      for (std::size_t j = 0; j < kLanes; ++j) {
        ll[j] = q[j] < ll[j] ? q[j] : ll[j];
        hh[j] = q[j] > hh[j] ? q[j] : hh[j];
      }
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
      l = ll[j] < l ? ll[j] : l;
      h = hh[j] > h ? hh[j] : h;
    }
  }
  for (; i < n; ++i) {
    l = p[i] < l ? p[i] : l;
    h = p[i] > h ? p[i] : h;
  }
  lo = l;
  hi = h;
}

// The same over the differences of frames [begin, end).
void DeltaMinMax(const std::int16_t* s, std::size_t begin, std::size_t end, std::int16_t& lo,
                 std::int16_t& hi) {
  constexpr std::size_t kChunk = 512;
  std::int16_t d[kChunk];
  lo = 32767;
  hi = -32768;
  // DeltaBlock looks back one frame at each chunk's start, so cutting into chunks loses no
  // difference.
  for (std::size_t at = begin; at < end; at += kChunk) {
    const std::size_t n = std::min(kChunk, end - at);
    DeltaBlock(s, at, n, d);
    std::int16_t l, h;
    MinMax(d, n, l, h);
    lo = std::min(lo, l);
    hi = std::max(hi, h);
  }
}

void StretchExtremes(const std::int16_t* s, std::size_t begin, std::size_t end, bool differences,
                     std::int16_t& lo, std::int16_t& hi) {
  // MinMax reads p[0] unconditionally, so an empty stretch has to stop here. Otherwise lo and hi
  // are widened, not replaced, letting the caller accumulate several stretches.
  if (begin >= end) return;
  std::int16_t l, h;
  if (differences) {
    DeltaMinMax(s, begin, end, l, h);
  } else {
    MinMax(s + begin, end - begin, l, h);
  }
  lo = std::min(lo, l);
  hi = std::max(hi, h);
}

}  // namespace

void Recording::RangeExtremes(std::size_t begin, std::size_t end, bool differences, std::int16_t& lo,
                              std::int16_t& hi) const {
  lo = 32767;
  hi = -32768;
  const std::int16_t* s = samples.data();
  // The start rounds up and the end rounds down to whole blocks. Frames [1000, 5000) use blocks 1
  // to 3, with [1000, 1024) and [4096, 5000) scanned directly.
  const std::size_t firstBlock = (begin + kSummaryBlock - 1) / kSummaryBlock;
  const std::size_t endBlock = std::min(end / kSummaryBlock, summary.size());
  // Without a whole block inside, the range is scanned directly. For [100, 500) the head stretch
  // below would otherwise run on to frame 1024, past the end.
  if (firstBlock >= endBlock) {
    StretchExtremes(s, begin, end, differences, lo, hi);
    return;
  }
  StretchExtremes(s, begin, firstBlock * kSummaryBlock, differences, lo, hi);
  for (std::size_t b = firstBlock; b < endBlock; ++b) {
    const LevelExtremes& e = summary[b];
    lo = std::min(lo, differences ? e.deltaMin : e.sampleMin);
    hi = std::max(hi, differences ? e.deltaMax : e.sampleMax);
  }
  StretchExtremes(s, endBlock * kSummaryBlock, end, differences, lo, hi);
}

// Needs samples and sampleCount set beforehand. On failure the samples stay held, and
// MakeRecording then releases the whole recording.
bool Recording::Summarise() {
  const std::size_t blocks = sampleCount / kSummaryBlock;
  if (!summary.Allocate(blocks)) return false;
  summary.set_size(blocks);
  SetExtremes(ComputeExtremes(samples.data(), sampleCount, summary.data()));
  return true;
}

void Recording::SetExtremes(const LevelExtremes& e) {
  deltaMin = e.deltaMin;
  deltaMax = e.deltaMax;
  sampleMin = e.sampleMin;
  sampleMax = e.sampleMax;
}

void Recording::Release() {
  samples.Release();
  summary.Release();
  sampleRate = 0;
  sixteenBit = false;
  sampleCount = 0;
  SetExtremes({});
}

// The values must not lie in rec's own samples, because those are released before the copy is
// made.
bool MakeRecording(std::span<const std::int16_t> values, std::uint32_t sampleRate, bool sixteenBit,
                   Recording& rec) {
  rec.Release();
  if (!rec.samples.Allocate(values.size())) {
    rec.Release();
    return false;
  }
  rec.sampleRate = sampleRate;
  rec.sixteenBit = sixteenBit;
  rec.sampleCount = static_cast<std::uint32_t>(values.size());
  rec.samples.set_size(values.size());
  if (!values.empty()) std::memcpy(rec.samples.writable(), values.data(), values.size() * 2);
  if (!rec.Summarise()) {
    rec.Release();
    return false;
  }
  return true;
}

}  // namespace bitloom
