#include "rescue/signal.h"

#include <liquid/liquid.h>

#include <algorithm>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#include <cmath>
#include <thread>
#include <vector>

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

// Butterworth sections from the library's designer.
std::vector<Biquad> Design(liquid_iirdes_bandtype type, unsigned order, float cutoff) {
  const unsigned sections = (order + 1) / 2;
  std::vector<float> b(3 * sections), a(3 * sections);
  liquid_iirdes(LIQUID_IIRDES_BUTTER, type, LIQUID_IIRDES_SOS, order, cutoff, 0.0f, 1.0f, 60.0f, b.data(),
                a.data());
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

struct Chain {
  std::vector<Biquad> stages;
  float release = 0, loudRelease = 0;
  float env = 0, loud = 0;
};

Chain MakeChain(std::uint32_t rate) {
  Chain c;
  const float r = static_cast<float>(rate);
  if (kHighPassHz / r < 0.45f) c.stages = Design(LIQUID_IIRDES_HIGHPASS, 4, kHighPassHz / r);
  if (kLowPassHz / r < 0.42f) {
    for (const Biquad& b : Design(LIQUID_IIRDES_LOWPASS, 2, kLowPassHz / r)) c.stages.push_back(b);
  }
  c.release = std::exp(-1.0f / (kReleaseSeconds * r));
  c.loudRelease = std::exp(-1.0f / (kLoudReleaseSeconds * r));
  return c;
}

// Four stretches of a piece are filtered side by side, one in each lane of
// a vector, so that the filters' recurrences do not hold each other up.
constexpr std::uint32_t kLanes = 4;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
constexpr std::size_t kStages = 3;

// Conditions [begin, end) of out from src. Each lane starts early by the
// settling length (the first at `from`, the others within the piece, so a
// piece reads only its own samples and what src gives before begin).
template <typename Source>
void RunPiece(const Chain& chain, const Source& src, std::uint32_t from, std::uint32_t begin,
              std::uint32_t end, std::uint32_t settle, std::int16_t* out) {
  const std::uint32_t part = (end - begin + kLanes - 1) / kLanes;
  std::uint32_t start[kLanes], first[kLanes], stop[kLanes];
  std::uint32_t steps = 0;
  for (std::uint32_t l = 0; l < kLanes; ++l) {
    first[l] = std::min(end, begin + l * part);
    stop[l] = std::min(end, first[l] + part);
    start[l] = l == 0 ? from : std::max(begin, first[l] > settle ? first[l] - settle : 0);
    steps = std::max(steps, stop[l] - start[l]);
  }
  // A missing stage passes the signal through.
  Lanes b0[kStages], b1[kStages], b2[kStages], a1[kStages], a2[kStages], z1[kStages] = {}, z2[kStages] = {};
  for (std::size_t k = 0; k < kStages; ++k) {
    const Biquad q = k < chain.stages.size() ? chain.stages[k] : Biquad{};
    b0[k] = Lanes{} + q.b0, b1[k] = Lanes{} + q.b1, b2[k] = Lanes{} + q.b2;
    a1[k] = Lanes{} + q.a1, a2[k] = Lanes{} + q.a2;
  }
  const Lanes release = Lanes{} + chain.release, loudRelease = Lanes{} + chain.loudRelease;
  const Lanes floorRatio = Lanes{} + kFloorRatio, one = Lanes{} + 1.0f, target = Lanes{} + kConditionedLevel;
  Lanes env = {}, loud = {};
  for (std::uint32_t t = 0; t < steps; ++t) {
    Lanes x;
    for (std::uint32_t l = 0; l < kLanes; ++l) {
      const std::uint32_t at = start[l] + t;
      x[l] = at < stop[l] ? src(at) : 0.0f;
    }
    for (std::size_t k = 0; k < kStages; ++k) {
      const Lanes y = b0[k] * x + z1[k];
      z1[k] = b1[k] * x - a1[k] * y + z2[k];
      z2[k] = b2[k] * x - a2[k] * y;
      x = y;
    }
    const Lanes mag = x < 0 ? -x : x;
    const Lanes decayed = env * release;
    env = mag > decayed ? mag : decayed;
    const Lanes loudDecayed = loud * loudRelease;
    loud = env > loudDecayed ? env : loudDecayed;
    const Lanes quiet = loud * floorRatio;
    Lanes level = env > quiet ? env : quiet;
    level = level > one ? level : one;
    // |x| never exceeds its level, so the result stays within the target.
    const Lanes v = x * (target / level);
    for (std::uint32_t l = 0; l < kLanes; ++l) {
      const std::uint32_t at = start[l] + t;
      if (at >= first[l] && at < stop[l]) out[at] = static_cast<std::int16_t>(v[l]);
    }
  }
}

// With src null, out is conditioned in place: each piece's settling stretch
// (the end of the piece before) is kept aside before any piece is written.
template <typename Source>
void RunAll(const Source* src, std::uint32_t count, std::uint32_t rate, std::int16_t* out) {
  const Chain chain = MakeChain(rate);
  const std::uint32_t settle = kSettleSeconds * rate;
  const std::uint32_t pieces = (count + kPieceFrames - 1) / kPieceFrames;
  std::vector<std::vector<std::int16_t>> before(src ? 0 : pieces);
  for (std::uint32_t p = 1; p < before.size(); ++p) {
    const std::uint32_t begin = p * kPieceFrames;
    before[p].assign(out + (begin > settle ? begin - settle : 0), out + begin);
  }
  const unsigned hw = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
  const unsigned workers = std::min<unsigned>(hw, pieces);
  auto work = [&](unsigned w) {
#if defined(__SSE2__)
    // Decaying filter states must not fall into slow denormal arithmetic.
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040);  // flush to zero, denormals are zero
#endif
    for (std::uint32_t p = w; p < pieces; p += workers) {
      const std::uint32_t begin = p * kPieceFrames;
      const std::uint32_t end = std::min(count, begin + kPieceFrames);
      const std::uint32_t from = begin > settle ? begin - settle : 0;
      if (src) {
        RunPiece(chain, *src, from, begin, end, settle, out);
      } else {
        const std::int16_t* kept = before[p].data();
        auto own = [&](std::uint32_t i) { return static_cast<float>(i < begin ? kept[i - from] : out[i]); };
        RunPiece(chain, own, from, begin, end, settle, out);
      }
    }
#if defined(__SSE2__)
    _mm_setcsr(csr);
#endif
  };
  if (workers <= 1) {
    work(0);
    return;
  }
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work, w);
  work(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace

ChannelMix ChooseMix(const std::int16_t* left, const std::int16_t* right, std::uint32_t count) {
  constexpr int kMaxLag = 6;
  constexpr std::uint32_t kBlock = 2048;
  const std::uint32_t stride = std::max<std::uint32_t>(kBlock, count / 128);
  double el = 0, er = 0;
  double cross[2 * kMaxLag + 1] = {};
  // First differences: DC and hum vanish and the tape's edges dominate.
  for (std::uint32_t at = kMaxLag + 1; at + kBlock + kMaxLag < count; at += stride) {
    for (std::uint32_t i = at; i < at + kBlock; ++i) {
      const double l = left[i] - left[i - 1];
      el += l * l;
      const double r = right[i] - right[i - 1];
      er += r * r;
      for (int k = -kMaxLag; k <= kMaxLag; ++k) {
        const double rk = right[i + k] - right[i + k - 1];
        cross[k + kMaxLag] += l * rk;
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

bool Condition(const Recording& rec, ChannelSamples* channels, ConditionedSignal& out) {
  const std::uint32_t n = rec.sampleCount;
  out.rate = rec.sampleRate;
  out.values.Release();
  using NoSource = float (*)(std::uint32_t);
  if (channels && channels->stereo() && channels->left.size() == n && channels->right.size() == n) {
    // The mix goes into the left channel's array and the right one is let go
    // at once, so a stereo recording costs no more than its two channels.
    const ChannelMix mix = ChooseMix(channels->left.data(), channels->right.data(), n);
    std::int16_t* l = channels->left.data();
    const std::int16_t* r = channels->right.data();
    const std::int64_t last = static_cast<std::int64_t>(n) - 1;
    const float scale = mix.leftWeight != 0 && mix.rightWeight != 0 ? 0.5f : 1.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int64_t j = std::clamp<std::int64_t>(static_cast<std::int64_t>(i) + mix.rightLag, 0, last);
      const float v =
          scale * (mix.leftWeight * static_cast<float>(l[i]) + mix.rightWeight * static_cast<float>(r[j]));
      l[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    channels->right.Release();
    out.values = std::move(channels->left);
    if (n) RunAll<NoSource>(nullptr, n, rec.sampleRate, out.values.data());
    return true;
  }
  if (!out.values.Allocate(n)) return false;
  out.values.set_size(n);
  if (n == 0) return true;
  const std::int16_t* s = rec.samples.data();
  auto src = [s](std::uint32_t i) { return static_cast<float>(s[i]); };
  RunAll(&src, n, rec.sampleRate, out.values.data());
  return true;
}

}  // namespace bitloom
