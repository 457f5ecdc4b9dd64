#include "rescue/signal.h"

#if BITLOOM_HAVE_LIQUID
#include <liquid/liquid.h>
#endif

#include <algorithm>
#include <atomic>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <vector>

#include "base/cores.h"
#include "base/parallel.h"

namespace bitloom {
namespace {

// Rumble, DC and mains hum lie below this; the tape's energy lies above it.
constexpr float kHighPassHz = 250.0f;
// Hiss above this carries nothing of the tape.
constexpr float kLowPassHz = 6000.0f;
// The level follower: instant attack, a release of about 60 ms, and a floor a
// fixed ratio below the loudest level of the last seconds, so silence is not
// raised to full level.
constexpr float kReleaseSeconds = 0.06f;
constexpr float kLoudReleaseSeconds = 3.0f;
constexpr float kFloorRatio = 1.0f / 30.0f;
// The signal is conditioned in pieces of this many frames, each started this
// many frames early so its filters and level have settled; pieces run in
// parallel, and the result does not depend on how many threads there are.
constexpr std::uint32_t kPieceFrames = 1u << 21;
constexpr std::uint32_t kSettleSeconds = 1;
// Each lane's frames are read a short stretch at a time, so a thread holds
// little beside the signal it writes: one a core.
constexpr std::uint32_t kFeedFrames = 1u << 13;
constexpr unsigned kConditionThreads = 16;

struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float z1 = 0, z2 = 0;
  inline float Step(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

enum class Band { LowPass, HighPass };

#if BITLOOM_HAVE_LIQUID
// Butterworth sections from the library's designer.
std::vector<Biquad> Design(Band band, unsigned order, float cutoff) {
  const unsigned sections = (order + 1) / 2;
  std::vector<float> b(3 * sections), a(3 * sections);
  liquid_iirdes(LIQUID_IIRDES_BUTTER, band == Band::LowPass ? LIQUID_IIRDES_LOWPASS : LIQUID_IIRDES_HIGHPASS,
                LIQUID_IIRDES_SOS, order, cutoff, 0.0f, 1.0f, 60.0f, b.data(), a.data());
  std::vector<Biquad> out(sections);
  for (unsigned k = 0; k < sections; ++k) {
    out[k].b0 = b[3 * k];
    out[k].b1 = b[3 * k + 1];
    out[k].b2 = b[3 * k + 2];
    out[k].a1 = a[3 * k + 1];
    out[k].a2 = a[3 * k + 2];
  }
  return out;
}
#else
// Where the library is not to be had (the Windows cross build): the same
// Butterworth sections of an even order, by the prewarped bilinear transform.
std::vector<Biquad> Design(Band band, unsigned order, float cutoff) {
  constexpr double kPi = 3.14159265358979323846;
  const double k = std::tan(kPi * cutoff);
  std::vector<Biquad> out(order / 2);
  for (unsigned s = 0; s < out.size(); ++s) {
    const double q = 1.0 / (2.0 * std::cos(kPi * (2 * s + 1) / (2.0 * order)));
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double b0 = band == Band::LowPass ? k * k * norm : norm;
    out[s].b0 = static_cast<float>(b0);
    out[s].b1 = static_cast<float>(band == Band::LowPass ? 2 * b0 : -2 * b0);
    out[s].b2 = static_cast<float>(b0);
    out[s].a1 = static_cast<float>(2.0 * (k * k - 1.0) * norm);
    out[s].a2 = static_cast<float>((1.0 - k / q + k * k) * norm);
  }
  return out;
}
#endif

struct Chain {
  std::vector<Biquad> stages;
  float release = 0, loudRelease = 0;
  float env = 0, loud = 0;
};

Chain MakeChain(std::uint32_t rate) {
  Chain c;
  const float r = static_cast<float>(rate);
  if (kHighPassHz / r < 0.45f) c.stages = Design(Band::HighPass, 4, kHighPassHz / r);
  if (kLowPassHz / r < 0.42f) {
    for (const Biquad& b : Design(Band::LowPass, 2, kLowPassHz / r)) c.stages.push_back(b);
  }
  c.release = std::exp(-1.0f / (kReleaseSeconds * r));
  c.loudRelease = std::exp(-1.0f / (kLoudReleaseSeconds * r));
  return c;
}

// Four stretches of a piece are filtered side by side, one in each lane of a
// vector, so that the filters' recurrences do not hold each other up; where
// the processor has wide vectors, two pieces at once. Each lane is a chain of
// its own: which lanes share a vector does not change the result.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define BITLOOM_WIDE_LANES 1
#else
#define BITLOOM_WIDE_LANES 0
#endif
constexpr std::uint32_t kPieceLanes = 4;
constexpr std::uint32_t kMaxAtOnce = 2;
constexpr std::size_t kStages = 3;

template <std::uint32_t kLanes>
struct LaneTypes;
template <>
struct LaneTypes<4> {
  using Lanes = float __attribute__((vector_size(16)));
  using Ints = std::int32_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<8> {
  using Lanes = float __attribute__((vector_size(32)));
  using Ints = std::int32_t __attribute__((vector_size(32)));
};

// The chain on every lane at once. A missing stage passes the signal through.
template <std::uint32_t kLanes>
struct LaneChain {
  using Lanes = typename LaneTypes<kLanes>::Lanes;
  using Ints = typename LaneTypes<kLanes>::Ints;
  Lanes b0[kStages], b1[kStages], b2[kStages], a1[kStages], a2[kStages], z1[kStages] = {}, z2[kStages] = {};
  Lanes release, loudRelease, floorRatio, one, target;
  Lanes env = {}, loud = {};

  explicit LaneChain(const Chain& chain)
      : release(Lanes{} + chain.release),
        loudRelease(Lanes{} + chain.loudRelease),
        floorRatio(Lanes{} + kFloorRatio),
        one(Lanes{} + 1.0f),
        target(Lanes{} + kConditionedLevel) {
    for (std::size_t k = 0; k < kStages; ++k) {
      const Biquad q = k < chain.stages.size() ? chain.stages[k] : Biquad{};
      b0[k] = Lanes{} + q.b0, b1[k] = Lanes{} + q.b1, b2[k] = Lanes{} + q.b2;
      a1[k] = Lanes{} + q.a1, a2[k] = Lanes{} + q.a2;
    }
  }

  inline __attribute__((always_inline)) void Step(Lanes& x) {
#pragma GCC unroll 3
    for (std::size_t k = 0; k < kStages; ++k) {
      const Lanes y = b0[k] * x + z1[k];
      z1[k] = b1[k] * x - a1[k] * y + z2[k];
      z2[k] = b2[k] * x - a2[k] * y;
      x = y;
    }
    // The sign bit cleared: |x| in one step (a -0 read as +0 loses to any decayed level alike).
    const Lanes mag = (Lanes)((Ints)x & 0x7fffffff);
    const Lanes decayed = env * release;
    env = mag > decayed ? mag : decayed;
    const Lanes loudDecayed = loud * loudRelease;
    loud = env > loudDecayed ? env : loudDecayed;
    const Lanes quiet = loud * floorRatio;
    Lanes level = env > quiet ? env : quiet;
    level = level > one ? level : one;
    // |x| never exceeds its level, so the result stays within the target.
    x = x * (target / level);
  }
};

#if BITLOOM_WIDE_LANES
// Eight rows of eight 16-bit values turned into eight columns.
inline __attribute__((always_inline)) void Transpose8(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4), r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5), r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6), r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7), r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Steps t to end - (end - t) % 8 of the bulk stretch, where every lane
// reads and writes, eight steps at a time: eight samples of each lane read at
// once and turned so that each vector holds one step of every lane, and the
// results turned back and written eight to a lane. Step t is read at
// in[l][t - base]. Returns the next step.
__attribute__((target("avx"))) std::uint32_t BulkEights(LaneChain<8>& chain, const std::int16_t* const* in,
                                                        std::int16_t* const* to, std::uint32_t t,
                                                        std::uint32_t end, std::uint32_t base) {
  using Lanes = LaneTypes<8>::Lanes;
  LaneChain<8> k = chain;
  // The low half of each 32-bit value, as a cast to 16 bits keeps it.
  const __m128i halves = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  for (; end - t >= 8; t += 8) {
    __m128i rows[8];
#pragma GCC unroll 8
    for (std::uint32_t l = 0; l < 8; ++l)
      rows[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[l] + (t - base)));
    Transpose8(rows);
#pragma GCC unroll 8
    for (std::uint32_t s = 0; s < 8; ++s) {
      const __m128i low = _mm_cvtepi16_epi32(rows[s]), high = _mm_cvtepi16_epi32(_mm_srli_si128(rows[s], 8));
      Lanes x = (Lanes)_mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
      k.Step(x);
      const __m256i v = _mm256_cvttps_epi32((__m256)x);
      rows[s] = _mm_unpacklo_epi64(_mm_shuffle_epi8(_mm256_castsi256_si128(v), halves),
                                   _mm_shuffle_epi8(_mm256_extractf128_si256(v, 1), halves));
    }
    Transpose8(rows);
#pragma GCC unroll 8
    for (std::uint32_t l = 0; l < 8; ++l) _mm_storeu_si128(reinterpret_cast<__m128i*>(to[l] + t), rows[l]);
  }
  chain = k;
  return t;
}
#endif

// Gives frames [first, first + n) of the recording to condition; called from
// the conditioning threads at once. Taken by reference to any kind of fill,
// so that the lanes' code is built once, not once for each.
class FrameFeed {
 public:
  template <typename Fill>
  explicit FrameFeed(const Fill& fill)
      : fill_(&fill), call_([](const void* f, std::uint32_t first, std::uint32_t n, std::int16_t* values) {
          (*static_cast<const Fill*>(f))(first, n, values);
        }) {}
  void operator()(std::uint32_t first, std::uint32_t n, std::int16_t* values) const {
    call_(fill_, first, n, values);
  }

 private:
  const void* fill_;
  void (*call_)(const void*, std::uint32_t, std::uint32_t, std::int16_t*);
};

// A piece: frames [begin, end) of out, conditioned from frame `from` on.
struct Piece {
  std::uint32_t from, begin, end;
};

// Conditions kAtOnce pieces (a piece given twice is conditioned twice to the
// same frames). Each of a piece's lanes starts early by the settling length
// (the first at `from`, the others within the piece), and reads its frames
// from the feed a stretch at a time as it goes.
template <std::uint32_t kAtOnce>
inline __attribute__((always_inline)) void ConditionGroup(const Chain& chain, const Piece* pieces,
                                                          std::uint32_t settle, const FrameFeed& feed,
                                                          std::int16_t* out) {
  constexpr std::uint32_t kLanes = kPieceLanes * kAtOnce;
  using Lanes = typename LaneTypes<kLanes>::Lanes;
  using LaneInts = typename LaneTypes<kLanes>::Ints;
  std::uint32_t start[kLanes], first[kLanes], stop[kLanes];
  std::int16_t* to[kLanes];
  std::uint32_t steps = 0, common = ~0u, warm = 0;
  for (std::uint32_t l = 0; l < kLanes; ++l) {
    const Piece& p = pieces[l / kPieceLanes];
    const std::uint32_t lane = l % kPieceLanes;
    const std::uint32_t part = (p.end - p.begin + kPieceLanes - 1) / kPieceLanes;
    first[l] = std::min(p.end, p.begin + lane * part);
    stop[l] = std::min(p.end, first[l] + part);
    start[l] = lane == 0 ? p.from : std::max(p.begin, first[l] > settle ? first[l] - settle : 0);
  }
  // A piece too short for its lanes to start apart has every lane start where
  // the first does, computing the same frames as it: each then runs over the
  // whole piece, so that no lane ends early and none takes the checked steps.
  for (std::uint32_t q = 0; q < kAtOnce; ++q) {
    bool together = true;
    for (std::uint32_t l = q * kPieceLanes; l < (q + 1) * kPieceLanes; ++l)
      together = together && start[l] == pieces[q].from;
    if (!together) continue;
    for (std::uint32_t l = q * kPieceLanes; l < (q + 1) * kPieceLanes; ++l) {
      first[l] = pieces[q].begin;
      stop[l] = pieces[q].end;
    }
  }
  for (std::uint32_t l = 0; l < kLanes; ++l) {
    steps = std::max(steps, stop[l] - start[l]);
    common = std::min(common, stop[l] - start[l]);
    warm = std::max(warm, first[l] - start[l]);
    to[l] = out + start[l];
  }
  // Each lane's frames of the stretch in hand: step t at in[l][t - base].
  // Lanes that run over the same frames (a short piece's, a piece given
  // twice) share them, and a stretch is no longer than the longest lane.
  const std::uint32_t chunk = std::min(kFeedFrames, steps);
  std::int16_t* into[kLanes] = {};
  const std::int16_t* in[kLanes];
  // The first lane over the same frames as lane l.
  const auto alike = [&](std::uint32_t l) {
    std::uint32_t same = 0;
    while (same < l && (start[same] != start[l] || stop[same] != stop[l])) ++same;
    return same;
  };
  std::uint32_t feeders = 0;
  for (std::uint32_t l = 0; l < kLanes; ++l) feeders += alike(l) == l ? 1 : 0;
  const auto fed = std::make_unique_for_overwrite<std::int16_t[]>(std::size_t{feeders} * chunk);
  for (std::uint32_t l = 0, k = 0; l < kLanes; ++l) {
    const std::uint32_t same = alike(l);
    if (same == l) into[l] = fed.get() + std::size_t{k++} * chunk;
    in[l] = into[same];
  }
  LaneChain<kLanes> c(chain);
  // Where every lane has settled and none has ended, each reads and writes
  // without a check; while lanes settle, every lane still reads and only the
  // writes are checked; past the shortest lane's end both are.
  const std::uint32_t bulkTo = common, bulkFrom = std::min(warm, common);
  for (std::uint32_t base = 0; base < steps; base += chunk) {
    const std::uint32_t end = std::min(steps, base + chunk);
    for (std::uint32_t l = 0; l < kLanes; ++l) {
      const std::uint32_t length = stop[l] - start[l];
      if (into[l] && base < length) feed(start[l] + base, std::min(end, length) - base, into[l]);
    }
    std::uint32_t t = base;
    {
      LaneChain<kLanes> k = c;
      for (; t < std::min(end, bulkFrom); ++t) {
        Lanes x;
#pragma GCC unroll 8
        for (std::uint32_t l = 0; l < kLanes; ++l) x[l] = static_cast<float>(in[l][t - base]);
        k.Step(x);
        const LaneInts v = __builtin_convertvector(x, LaneInts);
#pragma GCC unroll 8
        for (std::uint32_t l = 0; l < kLanes; ++l) {
          if (start[l] + t >= first[l]) to[l][t] = static_cast<std::int16_t>(v[l]);
        }
      }
      c = k;
    }
    {
      // The hot stretch keeps the chain's state in registers: a local copy.
      LaneChain<kLanes> k = c;
      const std::uint32_t bulkEnd = std::min(end, bulkTo);
#if BITLOOM_WIDE_LANES
      if constexpr (kLanes == 8) {
        if (t < bulkEnd) t = BulkEights(k, in, to, t, bulkEnd, base);
      }
#endif
      for (; t < bulkEnd; ++t) {
        Lanes x;
#pragma GCC unroll 8
        for (std::uint32_t l = 0; l < kLanes; ++l) x[l] = static_cast<float>(in[l][t - base]);
        k.Step(x);
        const LaneInts v = __builtin_convertvector(x, LaneInts);
#pragma GCC unroll 8
        for (std::uint32_t l = 0; l < kLanes; ++l) to[l][t] = static_cast<std::int16_t>(v[l]);
      }
      c = k;
    }
    for (; t < end; ++t) {
      Lanes x;
      for (std::uint32_t l = 0; l < kLanes; ++l)
        x[l] = start[l] + t < stop[l] ? static_cast<float>(in[l][t - base]) : 0.0f;
      c.Step(x);
      for (std::uint32_t l = 0; l < kLanes; ++l) {
        const std::uint32_t at = start[l] + t;
        if (at >= first[l] && at < stop[l]) to[l][t] = static_cast<std::int16_t>(x[l]);
      }
    }
  }
}

// One piece at a time, or two where the processor has wide vectors.
void RunNarrow(const Chain& chain, const Piece* pieces, std::uint32_t settle, const FrameFeed& feed,
               std::int16_t* out) {
  ConditionGroup<1>(chain, pieces, settle, feed, out);
}
#if BITLOOM_WIDE_LANES
__attribute__((target("avx"))) void RunWide(const Chain& chain, const Piece* pieces, std::uint32_t settle,
                                            const FrameFeed& feed, std::int16_t* out) {
  ConditionGroup<2>(chain, pieces, settle, feed, out);
}
#endif

// Conditions frames [0, count) into out, a piece or two at a time on a thread
// a core; fill(first, n, values) gives the frames to condition, and is called
// from the threads at once.
template <typename Fill>
void RunAll(const Fill& fill, std::uint32_t count, std::uint32_t rate, std::int16_t* out) {
  const Chain chain = MakeChain(rate);
  const FrameFeed feed(fill);
  const std::uint32_t settle = kSettleSeconds * rate;
  const std::uint32_t pieces = (count + kPieceFrames - 1) / kPieceFrames;
#if BITLOOM_WIDE_LANES
  const std::uint32_t atOnce = __builtin_cpu_supports("avx") ? 2 : 1;
#else
  const std::uint32_t atOnce = 1;
#endif
  const std::uint32_t groups = (pieces + atOnce - 1) / atOnce;
  const unsigned hw = RescueThreads(kConditionThreads);
  const unsigned workers = std::min<unsigned>(hw, groups);
  std::atomic<std::uint32_t> nextGroup{0};
  auto work = [&] {
#if defined(__SSE2__)
    // Decaying filter states must not fall into slow denormal arithmetic.
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040);  // flush to zero, denormals are zero
#endif
    // Each thread takes the next group still to do, so that none waits on
    // another's last groups.
    for (std::uint32_t g; (g = nextGroup.fetch_add(1, std::memory_order_relaxed)) < groups;) {
      Piece group[kMaxAtOnce];
      for (std::uint32_t k = 0; k < atOnce; ++k) {
        // Past the last piece, the group's last piece again.
        const std::uint32_t p = std::min(pieces - 1, g * atOnce + k);
        Piece& piece = group[k];
        piece.begin = p * kPieceFrames;
        piece.end = std::min(count, piece.begin + kPieceFrames);
        piece.from = piece.begin > settle ? piece.begin - settle : 0;
      }
#if BITLOOM_WIDE_LANES
      if (atOnce == 2) {
        RunWide(chain, group, settle, feed, out);
        continue;
      }
#endif
      RunNarrow(chain, group, settle, feed, out);
    }
#if defined(__SSE2__)
    _mm_setcsr(csr);
#endif
  };
  // A worker no thread could be started for finds every group taken.
  RunPieces(workers, [&work](std::size_t) { work(); });
}

}  // namespace

unsigned RescueThreads(unsigned most) { return std::max(1u, std::min(most, UsableCores())); }

namespace {

constexpr int kMaxLag = 6;
constexpr std::uint32_t kMixBlock = 2048;

// The mix from blocks spread over the recording; read(first, n, left, right)
// gives the two channels of frames [first, first + n).
template <typename ReadBlock>
ChannelMix MixFromBlocks(std::uint32_t count, const ReadBlock& read) {
  const std::uint32_t stride = std::max<std::uint32_t>(kMixBlock, count / 128);
  const std::uint32_t span = kMixBlock + 2 * kMaxLag + 1;
  std::vector<std::int16_t> left(span), right(span);
  double el = 0, er = 0;
  double cross[2 * kMaxLag + 1] = {};
  // First differences: DC and hum vanish and the tape's edges dominate.
  for (std::uint32_t at = kMaxLag + 1; at + kMixBlock + kMaxLag < count; at += stride) {
    const std::uint32_t first = at - kMaxLag - 1;
    read(first, span, left.data(), right.data());
    const std::int16_t* l = left.data() - first;
    const std::int16_t* r = right.data() - first;
    for (std::uint32_t i = at; i < at + kMixBlock; ++i) {
      const double dl = l[i] - l[i - 1];
      el += dl * dl;
      const double dr = r[i] - r[i - 1];
      er += dr * dr;
      for (int k = -kMaxLag; k <= kMaxLag; ++k) {
        const double rk = r[i + k] - r[i + k - 1];
        cross[k + kMaxLag] += dl * rk;
      }
    }
  }
  ChannelMix mix;
  if (er <= el * 1e-4) return mix;  // right dead: left alone
  if (el <= er * 1e-4) {
    mix.leftWeight = 0;
    mix.rightWeight = 1;
    return mix;
  }
  int best = 0;
  for (int k = -kMaxLag; k <= kMaxLag; ++k) {
    if (std::fabs(cross[k + kMaxLag]) > std::fabs(cross[best + kMaxLag])) best = k;
  }
  const double rho = cross[best + kMaxLag] / std::sqrt(el * er);
  if (std::fabs(rho) >= 0.35) {
    // The same tape on both: add them in step, the right scaled to the left.
    mix.rightWeight = static_cast<float>((rho < 0 ? -1.0 : 1.0) * std::sqrt(el / er));
    mix.rightLag = best;
    return mix;
  }
  // Unlike signals: the one with more energy at the tape's frequencies.
  if (er > el) {
    mix.leftWeight = 0;
    mix.rightWeight = 1;
  }
  return mix;
}

// The signal is written once through and freed whole: on Linux it is asked
// for in large pages, which take a fraction of the faults to fill and of the
// time to give back.
void PreferLargePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (at + kLarge - 1) & ~(kLarge - 1), last = (at + bytes) & ~(kLarge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

template <typename Fill>
bool ConditionBy(std::uint32_t count, std::uint32_t rate, const Fill& fill, ConditionedSignal& out) {
  out.rate = rate;
  out.values.Release();
  if (!out.values.Allocate(count)) return false;
  out.values.set_size(count);
  PreferLargePages(out.values.data(), std::size_t{count} * sizeof(std::int16_t));
  if (count) RunAll(fill, count, rate, out.values.data());
  return true;
}

}  // namespace

ChannelMix ChooseMix(const std::int16_t* left, const std::int16_t* right, std::uint32_t count) {
  return MixFromBlocks(count, [&](std::uint32_t first, std::uint32_t n, std::int16_t* l, std::int16_t* r) {
    std::copy(left + first, left + first + n, l);
    std::copy(right + first, right + first + n, r);
  });
}

bool Condition(const Recording& rec, ConditionedSignal& out) {
  const std::int16_t* s = rec.samples.data();
  const auto fill = [s](std::uint32_t first, std::uint32_t n, std::int16_t* values) {
    std::copy(s + first, s + first + n, values);
  };
  return ConditionBy(rec.sampleCount, rec.sampleRate, fill, out);
}

bool Condition(const WavFrames& frames, ConditionedSignal& out) {
  const std::uint32_t n = frames.count();
  // A frame the source no longer holds reads as silence.
  const auto read = [&frames](std::uint32_t first, std::uint32_t count, int channel, std::int16_t* values) {
    const std::size_t got = frames.Read(first, count, channel, values);
    std::fill(values + got, values + count, std::int16_t{0});
  };
  if (!frames.stereo()) {
    return ConditionBy(
        n, frames.sampleRate(),
        [&](std::uint32_t first, std::uint32_t count, std::int16_t* v) { read(first, count, -1, v); }, out);
  }
  const ChannelMix mix =
      MixFromBlocks(n, [&](std::uint32_t first, std::uint32_t count, std::int16_t* l, std::int16_t* r) {
        read(first, count, 0, l);
        read(first, count, 1, r);
      });
  if (mix.rightWeight == 0 || mix.leftWeight == 0) {
    const int channel = mix.rightWeight == 0 ? 0 : 1;
    return ConditionBy(
        n, frames.sampleRate(),
        [&](std::uint32_t first, std::uint32_t count, std::int16_t* v) { read(first, count, channel, v); },
        out);
  }
  // Both channels, the right one in step with the left: its frames are read
  // from where the lag puts them, the recording's ends held at its first and
  // last frame.
  const auto both = [&](std::uint32_t first, std::uint32_t count, std::int16_t* v) {
    read(first, count, 0, v);
    const std::int64_t last = static_cast<std::int64_t>(n) - 1;
    const auto at = [&](std::int64_t i) { return std::clamp<std::int64_t>(i + mix.rightLag, 0, last); };
    const std::int64_t lo = at(first), hi = at(std::int64_t{first} + count - 1);
    std::vector<std::int16_t> right(static_cast<std::size_t>(hi - lo + 1));
    read(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(right.size()), 1, right.data());
    for (std::uint32_t i = 0; i < count; ++i) {
      const float r = static_cast<float>(right[static_cast<std::size_t>(at(std::int64_t{first} + i) - lo)]);
      const float m = 0.5f * (mix.leftWeight * static_cast<float>(v[i]) + mix.rightWeight * r);
      v[i] = static_cast<std::int16_t>(std::clamp(m, -32768.0f, 32767.0f));
    }
  };
  return ConditionBy(n, frames.sampleRate(), both, out);
}

}  // namespace bitloom
