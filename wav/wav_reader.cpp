#include "wav/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <bit>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/ledger_array.h"
#include "base/parallel.h"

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
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatALaw = 6;
constexpr std::uint16_t kFormatMuLaw = 7;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kExtensibleLength = 24;
// Data is read in pieces of about this size, so the peak stays near the samples.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
// Conversion runs on several cores for recordings of more than this many
// frames a core; below it one core is done before others could start.
constexpr std::size_t kFramesPerWorker = std::size_t{2} << 20;
constexpr std::size_t kMaxWorkers = 8;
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

enum class Coding { Unsigned8, Signed16, TopOfInteger, Float32, Float64, ALaw, MuLaw };

struct Layout {
  Coding coding = Coding::Unsigned8;
  std::size_t container = 1;  // bytes of one channel's sample
  bool stereo = false;        // the first two channels are merged
  std::size_t stride = 1;     // the block alignment
  std::size_t frameBytes() const { return container * (stereo ? 2 : 1); }
  // Values are 16-bit wide (shown on the 16-bit scale) rather than 8-bit.
  bool sixteenBit = false;
};

// The encoding a format code names, when it is one the reader refuses.
const char* CompressedName(std::uint16_t code) {
  switch (code) {
    case 0x0002: return "ADPCM";
    case 0x0011: return "IMA ADPCM";
    case 0x0022: return "TrueSpeech";
    case 0x0031: return "GSM 6.10";
    case 0x0040: return "G.721 ADPCM";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG Layer 3";
    case 0x0064: return "G.726 ADPCM";
    case 0x0161: return "Windows Media Audio";
    case 0x2000: return "AC-3";
    case 0xF1AC: return "FLAC";
    default: return nullptr;
  }
}

bool Readable(std::uint16_t code) {
  return code == kFormatPcm || code == kFormatFloat || code == kFormatALaw || code == kFormatMuLaw;
}

std::string NotReadable(std::uint16_t code) {
  std::string s = "\nIs not a supported WAV file!\n";
  if (const char* name = CompressedName(code)) return s + name + " encoding cannot be read.";
  char number[8];
  std::snprintf(number, sizeof number, "%04X", code);
  return s + "encoding " + number + "h cannot be read.";
}

Layout LayoutOf(std::uint16_t code, std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits) {
  Layout l;
  l.stereo = channels >= 2;
  l.stride = blockAlign;
  l.sixteenBit = bits > 8;
  if (code == kFormatALaw || code == kFormatMuLaw) {
    // Companded bytes stand for 16-bit values.
    l.coding = code == kFormatALaw ? Coding::ALaw : Coding::MuLaw;
    l.container = 1;
    l.sixteenBit = true;
    return l;
  }
  l.container = bits <= 8 ? 1 : (bits + 7u) / 8u;
  const bool isFloat = code == kFormatFloat;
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

// The G.711 expansions of a companded byte to 16-bit linear.
constexpr std::int16_t MuLawValue(std::uint8_t byte) {
  const int u = ~byte & 0xFF;
  const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
  return static_cast<std::int16_t>(u & 0x80 ? -magnitude : magnitude);
}
constexpr std::int16_t ALawValue(std::uint8_t byte) {
  const int a = byte ^ 0x55;
  const int exponent = (a >> 4) & 7;
  int magnitude = (a & 0x0F) << 4;
  magnitude = exponent == 0 ? magnitude + 8 : (magnitude + 0x108) << (exponent - 1);
  return static_cast<std::int16_t>(a & 0x80 ? magnitude : -magnitude);
}
struct CompandTable {
  std::int16_t value[256];
  constexpr explicit CompandTable(bool aLaw) : value{} {
    for (int b = 0; b < 256; ++b) {
      value[b] = aLaw ? ALawValue(static_cast<std::uint8_t>(b)) : MuLawValue(static_cast<std::uint8_t>(b));
    }
  }
};
constexpr CompandTable kMuLaw(false);
constexpr CompandTable kALaw(true);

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
struct ReadCompanded {
  const CompandTable* table;
  std::int32_t At(const std::uint8_t* p) const { return table->value[p[0]]; }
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
    case Coding::ALaw: return ConvertAs<ReadCompanded, 1>(l, src, frames, ReadCompanded{&kALaw}, s);
    case Coding::MuLaw: return ConvertAs<ReadCompanded, 1>(l, src, frames, ReadCompanded{&kMuLaw}, s);
  }
}

// The values of a long recording are hundreds of MiB touched once, front to
// back; in 4 KiB pages much of a load is spent faulting them in. Asking for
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

// Frames [from, to) read piece by piece into `piece` and converted into s.
// Returns the end of the frames read: `to`, or less where the file ended early.
std::size_t ConvertFrames(const ByteSource& source, std::uint64_t dataStart, const Layout& l,
                          std::size_t from, std::size_t to, std::uint8_t* piece, std::size_t pieceFrames,
                          std::int16_t* s) {
  for (std::size_t at = from; at < to;) {
    const std::size_t want = std::min(pieceFrames, to - at);
    const std::size_t got = source.ReadAt(dataStart + std::uint64_t{at} * l.stride, piece, want * l.stride);
    const std::size_t frames = got / l.stride;
    ConvertValues(l, piece, frames, s + at);
    at += frames;
    if (frames < want) return at;
  }
  return to;
}

UserMessage Message(std::string_view path, std::string_view text, const char* title) {
  std::string s;
  s.reserve(path.size() + text.size());
  s.append(path).append(text);
  return {std::move(s), title, MessageIcon::Stop};
}

// Where the frames lie and how they are coded, as the header says.
struct Header {
  Layout layout;
  std::uint32_t sampleRate = 0;
  std::uint64_t dataStart = 0;
  std::uint64_t dataBytes = 0;
  std::uint32_t count = 0;
};

// The header's checks, in the order of the file; the message of the first
// that fails.
std::optional<UserMessage> ReadHeader(ByteSource& source, std::string_view path, Header& h) {
  const auto fail = [&](std::string_view text) {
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
  std::uint16_t code = c.U16();
  const std::uint16_t channels = c.U16();
  const std::uint32_t sampleRate = c.U32();
  c.U32();  // bytes per second: not used
  const std::uint16_t blockAlign = c.U16();
  const std::uint16_t bits = c.U16();
  if (!c.ok()) return fail(kFmtTooSmall);
  std::uint64_t extension = fmtLength - kFmtBodyLength;
  if (code == kFormatExtensible && extension >= kExtensibleLength) {
    c.Skip(8);       // extension size, valid bits, channel mask
    code = c.U16();  // the subformat GUID begins with the format code
    c.Skip(kExtensibleLength - 10);
    extension -= kExtensibleLength;
  } else if (code == kFormatExtensible) {
    // No subformat to tell the encoding: the samples are taken as plain.
    code = kFormatPcm;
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

  if (!Readable(code)) return fail(NotReadable(code));
  if (sampleRate == 0 || sampleRate > kMaxWavSampleRate) {
    return fail("\nIs not a supported WAV file!\nsample rate " + std::to_string(sampleRate) +
                " Hz is out of range (1 to " + std::to_string(kMaxWavSampleRate) + ").");
  }
  const Layout layout = LayoutOf(code, channels, blockAlign, bits);
  if (blockAlign == 0 || blockAlign < layout.frameBytes()) return fail(kAlignTooSmall);

  // A header may claim more data than the file holds: only what is there counts,
  // so a lying length never makes a huge allocation.
  const std::uint64_t dataStart = source.Tell();
  const std::uint64_t left = source.Size() - dataStart;
  std::uint64_t dataBytes = length == 0 ? left : std::min(length, left);
  dataBytes = std::min(dataBytes, kMaxDataBytes);
  h.layout = layout;
  h.sampleRate = sampleRate;
  h.dataStart = dataStart;
  h.dataBytes = dataBytes;
  h.count = static_cast<std::uint32_t>(dataBytes / blockAlign);
  return std::nullopt;
}

}  // namespace

std::optional<UserMessage> ReadWav(ByteSource& source, std::string_view path, Recording& rec,
                                   const WavReadOptions& options) {
  rec.Release();
  Header h;
  if (auto failure = ReadHeader(source, path, h)) {
    rec.Release();
    return failure;
  }
  const Layout& layout = h.layout;
  const std::uint32_t sampleRate = h.sampleRate;
  const std::uint64_t dataStart = h.dataStart;
  const std::uint64_t dataBytes = h.dataBytes;
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(layout.stride);
  const std::uint32_t count = h.count;
  const std::uint64_t total = dataBytes + 4ull * count;
  const auto refuse = [&] {
    rec.Release();
    return UserMessage{"Unable to allocate buffers (" + std::to_string(total) + " bytes)", kTitleSorry,
                       MessageIcon::Stop};
  };
  if (total > options.allocationLimit) return refuse();

  // Packed 16-bit mono little-endian values at an even offset are the samples
  // already: they are used where they lie in the file.
  std::size_t done = 0;
  if (layout.coding == Coding::Signed16 && !layout.stereo && layout.stride == 2 && count > 0 &&
      dataStart % 2 == 0 && std::endian::native == std::endian::little) {
    if (FileMapping mapped = source.Map(dataStart, std::size_t{count} * 2)) {
      rec.samples.Adopt(std::move(mapped), count);
      done = count;
    }
  }

  if (!rec.samples) {
    const std::size_t workers = PieceCount(count, kFramesPerWorker, kMaxWorkers);
    const std::size_t pieceFrames = std::max<std::size_t>(1, kPieceBytes / blockAlign);
    const std::size_t pieceBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(dataBytes, pieceFrames * blockAlign));
    // Each worker has a piece buffer of its own, recorded here on the calling
    // thread, as the ledger is not shared between threads.
    std::vector<LedgerBytes> pieces(workers);
    for (LedgerBytes& piece : pieces) {
      if (!piece.Allocate(pieceBytes)) return refuse();
    }
    if (!rec.samples.Allocate(count)) return refuse();
    std::int16_t* s = rec.samples.writable();
    AdviseHugePages(s, std::size_t{count} * 2);

    // Pieces of frames in order; where a file ends early, the frames before
    // the first gap are kept, as one read front to back would.
    const std::size_t share = (count + workers - 1) / workers;
    std::vector<std::size_t> reached(workers);
    const auto run = [&](std::size_t w) {
      const std::size_t from = std::min<std::size_t>(count, w * share);
      const std::size_t to = std::min<std::size_t>(count, from + share);
      reached[w] = ConvertFrames(source, dataStart, layout, from, to, pieces[w].data(), pieceFrames, s);
    };
    RunPieces(workers, run);
    done = count;
    for (std::size_t w = 0; w < workers; ++w) {
      if (reached[w] < std::min<std::size_t>(count, (w + 1) * share)) {
        done = reached[w];
        break;
      }
    }
    for (LedgerBytes& piece : pieces) piece.Release();
  }

  rec.sampleRate = sampleRate;
  rec.sixteenBit = layout.sixteenBit;
  rec.sampleCount = static_cast<std::uint32_t>(done);
  rec.samples.set_size(done);
  if (!rec.Summarise()) return refuse();
  return std::nullopt;
}

std::optional<UserMessage> OpenWavFrames(ByteSource& source, std::string_view path, WavFrames& frames) {
  frames = WavFrames{};
  Header h;
  if (auto failure = ReadHeader(source, path, h)) return failure;
  frames.source_ = &source;
  frames.dataStart_ = h.dataStart;
  frames.sampleRate_ = h.sampleRate;
  frames.count_ = h.count;
  frames.coding_ = static_cast<std::uint8_t>(h.layout.coding);
  frames.container_ = h.layout.container;
  frames.stride_ = h.layout.stride;
  frames.stereo_ = h.layout.stereo;
  frames.sixteenBit_ = h.layout.sixteenBit;
  return std::nullopt;
}

std::size_t WavFrames::Read(std::size_t first, std::size_t n, int channel, std::int16_t* out) const {
  if (!source_ || first >= count_) return 0;
  n = std::min<std::size_t>(n, count_ - first);
  Layout l;
  l.coding = static_cast<Coding>(coding_);
  l.container = container_;
  l.stride = stride_;
  l.stereo = stereo_;
  l.sixteenBit = sixteenBit_;
  // A channel alone is read as a mono frame that starts at its sample.
  std::size_t offset = 0;
  if (channel >= 0 && stereo_) {
    l.stereo = false;
    offset = static_cast<std::size_t>(std::min(channel, 1)) * container_;
  }
  const std::size_t pieceFrames = std::max<std::size_t>(1, kPieceBytes / stride_);
  std::vector<std::uint8_t> piece(std::min(n, pieceFrames) * stride_);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(pieceFrames, n - done);
    const std::size_t got =
        source_->ReadAt(dataStart_ + std::uint64_t{first + done} * stride_, piece.data(), want * stride_);
    // The last frame read whole holds the chosen channel whole too.
    const std::size_t frames = got / stride_;
    ConvertValues(l, piece.data() + offset, frames, out + done);
    done += frames;
    if (frames < want) break;
  }
  return done;
}

std::optional<UserMessage> LoadWav(const std::string& path, Recording& rec, const WavReadOptions& options) {
  rec.Release();
  FileSource file;
  if (!file.Open(path)) return Message(path, kUnableToOpen, kTitleHow);
  return ReadWav(file, path, rec, options);
}

}  // namespace bitloom
