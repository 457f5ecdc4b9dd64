#include "wav/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/ledger_array.h"

namespace bitloom {
namespace {

constexpr const char* kUnableToOpen = "\nUnable to open file!";
constexpr const char* kShortStart = "\nUnable to read from file!\nError reading 8 first bytes";
constexpr const char* kNotRiff = "\nIs not a proper WAV file!\nDoesn't start with RIFF.";
constexpr const char* kSeekFailed = "\nIs not a proper WAV file!\nSeek to next block failed.";
constexpr const char* kNoFmt = "\nIs not a proper WAV file!\nfmt block expected but not found.";
constexpr const char* kFmtTooSmall =
    "\nIs not a proper WAV file!\nfmt block too small required data not present.";
constexpr const char* kNoData = "\nIs not a proper WAV file!\ndata block expected but not found.";
constexpr const char* kAlignTooSmall =
    "\nIs not a proper WAV file!\nblock alignment too small for its samples.";

// The RIFF length must leave room for the WAVE tag, a 16-byte fmt chunk and a
// data chunk header.
constexpr std::uint32_t kMinRiffLength = 36;
constexpr std::uint32_t kFmtBodyLength = 16;
// WAVE_FORMAT_EXTENSIBLE keeps its real format code at the head of a GUID.
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kExtensibleLength = 24;
// Data is read in pieces of about this size, so the peak stays near the arrays.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// A data chunk's length field is 32-bit; "to the end of the file" is held to it.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu;

constexpr std::uint32_t Tag(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

// Reads little-endian fields; the first short read or failed skip makes every
// later field 0 and ok() false, so a stage reads all its fields and checks once.
class Cursor {
 public:
  explicit Cursor(ByteSource& src) : src_(src) {}
  bool ok() const { return ok_; }

  std::uint16_t U16() {
    std::uint8_t b[2];
    Take(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t U32() {
    std::uint8_t b[4];
    Take(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  // Fails when it would pass the end of the data.
  void Skip(std::uint64_t n) {
    if (!ok_) return;
    const std::uint64_t pos = src_.Tell();
    if (n > src_.Size() - pos || !src_.Seek(pos + n)) ok_ = false;
  }

 private:
  void Take(std::uint8_t* out, std::size_t n) {
    if (ok_ && src_.Read(out, n) == n) return;
    ok_ = false;
    std::memset(out, 0, n);
  }

  ByteSource& src_;
  bool ok_ = true;
};

enum class Coding { Unsigned8, Signed16, TopOfInteger, Float32, Float64 };

struct Layout {
  Coding coding = Coding::Unsigned8;
  std::size_t container = 1;  // bytes of one channel's sample
  bool stereo = false;        // the first two channels are merged
  std::size_t stride = 1;     // the block alignment
  std::size_t frameBytes() const { return container * (stereo ? 2 : 1); }
};

Layout LayoutOf(std::uint16_t code, std::uint16_t subCode, std::uint16_t channels, std::uint16_t blockAlign,
                std::uint16_t bits) {
  Layout l;
  l.container = bits <= 8 ? 1 : (bits + 7u) / 8u;
  l.stereo = channels >= 2;
  l.stride = blockAlign;
  const bool isFloat = code == kFormatFloat || (code == kFormatExtensible && subCode == kFormatFloat);
  if (bits <= 8) {
    l.coding = Coding::Unsigned8;
  } else if (isFloat && bits == 32) {
    l.coding = Coding::Float32;
  } else if (isFloat && bits == 64) {
    l.coding = Coding::Float64;
  } else if (l.container == 2) {
    l.coding = Coding::Signed16;
  } else {
    l.coding = Coding::TopOfInteger;
  }
  return l;
}

// Differences and the four extremes over the frame values, carried from block
// to block. A block is a few thousand frames just converted, still in cache.
// A 16-bit difference spans 17 bits and is clamped, which is exactly a
// saturating subtraction; 8-bit ones (within +-255) never saturate.
struct LevelTracker {
  std::int16_t prev = 0;
  std::int16_t dMin = 32767, dMax = -32768, sMin = 32767, sMax = -32768;

  static std::int16_t Diff(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>(std::clamp(a - b, -32768, 32767));
  }
  inline void Step(std::int16_t v, std::int16_t& d) {
    d = Diff(v, prev);
    prev = v;
    dMin = std::min(dMin, d);
    dMax = std::max(dMax, d);
    sMin = std::min(sMin, v);
    sMax = std::max(sMax, v);
  }

  void Block(const std::int16_t* s, std::int16_t* d, std::size_t n) {
    if (n == 0) return;
    Step(s[0], d[0]);
    std::size_t i = 1;
#if defined(__SSE2__)
    __m128i dLo = _mm_set1_epi16(dMin), dHi = _mm_set1_epi16(dMax);
    __m128i sLo = _mm_set1_epi16(sMin), sHi = _mm_set1_epi16(sMax);
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1));
      const __m128i dv = _mm_subs_epi16(v, before);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), dv);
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
    for (int k = 0; k < 8; ++k) {
      dMin = std::min(dMin, lanes[0][k]);
      dMax = std::max(dMax, lanes[1][k]);
      sMin = std::min(sMin, lanes[2][k]);
      sMax = std::max(sMax, lanes[3][k]);
    }
    prev = s[i - 1];
#endif
    for (; i < n; ++i) Step(s[i], d[i]);
  }
};

// The larger of the two when left is 0 or positive, else the smaller; chosen by
// a mask, as the sign of real audio flips too often to predict.
inline std::int32_t Merge(std::int32_t left, std::int32_t right) {
  // Take right when it is larger and left is not negative, or smaller and it is.
  const std::int32_t takeRight = -static_cast<std::int32_t>((right > left) != (left < 0));
  return (right & takeRight) | (left & ~takeRight);
}

inline std::int32_t Word(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// round(x * 32768) clamped to 16 bits, half away from zero, without a branch
// (a float recording's sign changes unpredictably); NaN is silence. The
// largest double below 0.5 is added, as adding 0.5 itself rounds that very
// value up to 1 before the truncation.
constexpr double kJustBelowHalf = 0.49999999999999994;

inline std::int32_t FloatToScale(double x) {
  const double y = x * 32768.0;
  const double c = std::min(32767.0, std::max(-32768.0, y));  // NaN gives -32768 here
  const std::int32_t v = static_cast<std::int32_t>(c + std::copysign(kJustBelowHalf, c));
  return v & -static_cast<std::int32_t>(y == y);
}

struct ReadU8 {
  std::int32_t At(const std::uint8_t* p) const { return static_cast<std::int32_t>(p[0]) - 128; }
};
struct ReadS16 {
  std::int32_t At(const std::uint8_t* p) const { return Word(p); }
};
// Wider integers keep their top 16 bits: the last two bytes of the container.
struct ReadTop {
  std::size_t offset;
  std::int32_t At(const std::uint8_t* p) const { return Word(p + offset); }
};
struct ReadF32 {
  std::int32_t At(const std::uint8_t* p) const {
    float x;
    std::memcpy(&x, p, sizeof x);
    return FloatToScale(x);
  }
};
struct ReadF64 {
  std::int32_t At(const std::uint8_t* p) const {
    double x;
    std::memcpy(&x, p, sizeof x);
    return FloatToScale(x);
  }
};

template <bool kStereo, std::size_t kStride, typename Reader>
void ConvertRun(const std::uint8_t* __restrict src, std::size_t frames, std::size_t stride,
                std::size_t second, Reader rd, std::int16_t* __restrict s) {
  const std::size_t step = kStride ? kStride : stride;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* p = src + i * step;
    std::int32_t v = rd.At(p);
    if constexpr (kStereo) v = Merge(v, rd.At(p + second));
    s[i] = static_cast<std::int16_t>(v);
  }
}

template <typename Reader, std::size_t kNatural>
void ConvertAs(const Layout& l, const std::uint8_t* src, std::size_t frames, Reader rd, std::int16_t* s) {
  // The common packed layouts get a constant stride the compiler can unroll.
  if (l.stereo) {
    if (kNatural && l.stride == 2 * kNatural)
      ConvertRun<true, 2 * kNatural>(src, frames, 0, l.container, rd, s);
    else ConvertRun<true, 0>(src, frames, l.stride, l.container, rd, s);
  } else {
    if (kNatural && l.stride == kNatural) ConvertRun<false, kNatural>(src, frames, 0, 0, rd, s);
    else ConvertRun<false, 0>(src, frames, l.stride, 0, rd, s);
  }
}

// Frame values of src[0, frames) into s.
void ConvertValues(const Layout& l, const std::uint8_t* src, std::size_t frames, std::int16_t* s) {
  switch (l.coding) {
    case Coding::Unsigned8: return ConvertAs<ReadU8, 1>(l, src, frames, {}, s);
    case Coding::Signed16: return ConvertAs<ReadS16, 2>(l, src, frames, {}, s);
    case Coding::TopOfInteger: return ConvertAs<ReadTop, 0>(l, src, frames, ReadTop{l.container - 2}, s);
    case Coding::Float32: return ConvertAs<ReadF32, 4>(l, src, frames, {}, s);
    case Coding::Float64: return ConvertAs<ReadF64, 8>(l, src, frames, {}, s);
  }
}

// One pass over a piece, a cache-sized block at a time: values, then their
// differences and extremes while the values are still in cache.
constexpr std::size_t kBlockFrames = 4096;

void Convert(const Layout& l, const std::uint8_t* src, std::size_t frames, LevelTracker& t, std::int16_t* s,
             std::int16_t* d) {
  for (std::size_t at = 0; at < frames; at += kBlockFrames) {
    const std::size_t n = std::min(kBlockFrames, frames - at);
    ConvertValues(l, src + at * l.stride, n, s + at);
    t.Block(s + at, d + at, n);
  }
}

// The arrays of a long recording are hundreds of MiB touched once, front to
// back; in 4 KiB pages most of a load is spent faulting them in. Asking for
// huge pages is only advice: where it is not available nothing changes.
void AdviseHugePages(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

UserMessage Message(std::string_view path, std::string_view text, const char* title) {
  std::string s;
  s.reserve(path.size() + text.size());
  s.append(path).append(text);
  return {std::move(s), title, MessageIcon::Stop};
}

}  // namespace

std::optional<UserMessage> ReadWav(ByteSource& source, std::string_view path, Recording& rec,
                                   const WavReadOptions& options) {
  rec.Release();
  const auto fail = [&](std::string_view text) {
    rec.Release();
    return std::optional<UserMessage>(Message(path, text, kTitleWhat));
  };
  Cursor c(source);

  const std::uint32_t riff = c.U32();
  const std::uint32_t riffLength = c.U32();
  if (!c.ok()) return fail(kShortStart);
  if (riff != Tag("RIFF") || riffLength <= kMinRiffLength) return fail(kNotRiff);

  // Chunks ahead of the form tag are skipped while they fit the RIFF length.
  std::uint64_t budget = riffLength;
  for (;;) {
    const std::uint32_t id = c.U32();
    if (!c.ok()) return fail(kSeekFailed);
    if (id == Tag("WAVE")) break;
    const std::uint64_t length = c.U32();
    c.Skip(length);
    if (!c.ok() || budget <= length + kMinRiffLength) return fail(kSeekFailed);
    budget -= length + 8;
  }

  const std::uint32_t fmtId = c.U32();
  const std::uint32_t fmtLength = c.U32();
  if (!c.ok() || fmtId != Tag("fmt ")) return fail(kNoFmt);
  if (fmtLength < kFmtBodyLength) return fail(kFmtTooSmall);
  const std::uint16_t code = c.U16();
  const std::uint16_t channels = c.U16();
  const std::uint32_t sampleRate = c.U32();
  c.U32();  // bytes per second: not used
  const std::uint16_t blockAlign = c.U16();
  const std::uint16_t bits = c.U16();
  if (!c.ok()) return fail(kFmtTooSmall);
  std::uint64_t extension = fmtLength - kFmtBodyLength;
  std::uint16_t subCode = 0;
  if (code == kFormatExtensible && extension >= kExtensibleLength) {
    c.Skip(8);  // extension size, valid bits, channel mask
    subCode = c.U16();
    c.Skip(kExtensibleLength - 10);
    extension -= kExtensibleLength;
  }
  // An fmt chunk that runs past the end leaves no data chunk to find.
  c.Skip(extension);

  std::uint32_t id = c.U32();
  std::uint64_t length = c.U32();
  while (c.ok() && id == Tag("fact")) {
    c.Skip(length);
    id = c.U32();
    length = c.U32();
  }
  if (!c.ok() || id != Tag("data")) return fail(kNoData);

  if (sampleRate == 0 || sampleRate > kMaxWavSampleRate) {
    return fail("\nIs not a supported WAV file!\nsample rate " + std::to_string(sampleRate) +
                " Hz is out of range (1 to " + std::to_string(kMaxWavSampleRate) + ").");
  }
  const Layout layout = LayoutOf(code, subCode, channels, blockAlign, bits);
  if (blockAlign == 0 || blockAlign < layout.frameBytes()) return fail(kAlignTooSmall);

  // A header may claim more data than the file holds: only what is there counts,
  // so a lying length never makes a huge allocation.
  const std::uint64_t left = source.Size() - source.Tell();
  std::uint64_t dataBytes = length == 0 ? left : std::min(length, left);
  dataBytes = std::min(dataBytes, kMaxDataBytes);
  const std::uint32_t count = static_cast<std::uint32_t>(dataBytes / blockAlign);
  const std::uint64_t total = dataBytes + 4ull * count;

  const std::size_t pieceFrames = std::max<std::size_t>(1, kPieceBytes / blockAlign);
  const std::size_t pieceBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(dataBytes, pieceFrames * blockAlign));
  LedgerBytes piece;
  if (total > options.allocationLimit || !piece.Allocate(pieceBytes) || !rec.samples.Allocate(count) ||
      !rec.deltas.Allocate(count)) {
    piece.Release();
    rec.Release();
    return UserMessage{"Unable to allocate buffers (" + std::to_string(total) + " bytes)", kTitleSorry,
                       MessageIcon::Stop};
  }
  AdviseHugePages(rec.samples.data(), std::size_t{count} * 2);
  AdviseHugePages(rec.deltas.data(), std::size_t{count} * 2);

  LevelTracker tracker;
  std::uint32_t done = 0;
  std::uint64_t remaining = dataBytes;
  while (done < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, pieceBytes));
    const std::size_t got = source.Read(piece.data(), want);
    const std::uint32_t frames =
        static_cast<std::uint32_t>(std::min<std::size_t>(got / blockAlign, count - done));
    if (frames == 0) break;
    if (done == 0) {
      // The difference before frame 0 is taken against frame 0 itself.
      ConvertValues(layout, piece.data(), 1, &tracker.prev);
    }
    Convert(layout, piece.data(), frames, tracker, rec.samples.data() + done, rec.deltas.data() + done);
    done += frames;
    remaining -= got;
    if (got < want) break;  // the file ended early: keep the frames read
  }
  piece.Release();

  rec.sampleRate = sampleRate;
  rec.sixteenBit = bits > 8;
  rec.sampleCount = done;
  rec.samples.set_size(done);
  rec.deltas.set_size(done);
  rec.deltaMin = tracker.dMin;
  rec.deltaMax = tracker.dMax;
  rec.sampleMin = tracker.sMin;
  rec.sampleMax = tracker.sMax;
  return std::nullopt;
}

std::optional<UserMessage> LoadWav(const std::string& path, Recording& rec, const WavReadOptions& options) {
  rec.Release();
  FileSource file;
  if (!file.Open(path)) return Message(path, kUnableToOpen, kTitleHow);
  return ReadWav(file, path, rec, options);
}

}  // namespace bitloom
