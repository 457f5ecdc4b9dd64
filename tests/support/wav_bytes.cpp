/*
 * Each call appends bytes to one growing vector and returns the builder, so a chain of calls reads
 * in file order. PutLe turns numbers into little-endian bytes for both the header calls and the
 * sample helpers at the end. No stated length is checked against the bytes that follow it. Only
 * the RIFF length can be filled in later, by Build(), which works on a copy.
 */
#include "tests/support/wav_bytes.h"

#include <cstring>

namespace bitloom::test {
namespace {

template <typename T>
void PutLe(std::vector<std::uint8_t>& out, T v, int bytes) {
  // Widening sign-extends a negative value, so its low bytes stay two's complement: -2 in 2 bytes
  // gives FE FF. `bytes` must not exceed 8, or the shift would reach the 64-bit width.
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

WavBytes& WavBytes::Tag(std::string_view four) {
  for (char c : four.substr(0, 4)) bytes_.push_back(static_cast<std::uint8_t>(c));
  return *this;
}
WavBytes& WavBytes::U16(std::uint16_t v) {
  PutLe(bytes_, v, 2);
  return *this;
}
WavBytes& WavBytes::U32(std::uint32_t v) {
  PutLe(bytes_, v, 4);
  return *this;
}
WavBytes& WavBytes::Bytes(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}
WavBytes& WavBytes::Fill(std::size_t count, std::uint8_t value) {
  bytes_.insert(bytes_.end(), count, value);
  return *this;
}

WavBytes& WavBytes::Riff(std::optional<std::uint32_t> length) {
  // A length given by the caller, even 0, is left alone by Build().
  autoRiff_ = !length;
  return Tag("RIFF").U32(length.value_or(0));
}

WavBytes& WavBytes::Fmt(const FmtFields& f, std::uint32_t length) {
  std::vector<std::uint8_t> body;
  PutLe(body, f.format, 2);
  PutLe(body, f.channels, 2);
  PutLe(body, f.rate, 4);
  PutLe(body, std::uint64_t{f.rate} * f.blockAlign, 4);
  PutLe(body, f.blockAlign, 2);
  PutLe(body, f.bits, 2);
  // A length under 16 cuts fields off the end of the body; one above 16 adds zeros.
  body.resize(length, 0);
  ChunkHeader("fmt ", length);
  return Bytes(body);
}

WavBytes& WavBytes::FmtExtensible(const FmtFields& f, std::uint16_t subCode) {
  FmtFields e = f;
  e.format = 0xFFFE;
  Fmt(e, 16);
  // Fmt() has just written 8 header and 16 body bytes, so the length field starts 20 from the end.
  // Changing its low byte is enough to turn 16 into 40, and the 24 bytes appended below make that
  // true.
  bytes_[bytes_.size() - 20] = 40;  // the chunk length
  U16(22).U16(f.bits).U32(0x3);     // extension size, valid bits, channel mask
  U16(subCode);
  // The rest of the standard base GUID.
  const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return Bytes(rest);
}

WavBytes& WavBytes::ChunkHeader(std::string_view id, std::uint32_t length) { return Tag(id).U32(length); }

WavBytes& WavBytes::Chunk(std::string_view id, std::span<const std::uint8_t> body) {
  return ChunkHeader(id, static_cast<std::uint32_t>(body.size())).Bytes(body);
}

WavBytes& WavBytes::Data(std::span<const std::uint8_t> body, std::optional<std::uint32_t> declared) {
  return ChunkHeader("data", declared.value_or(static_cast<std::uint32_t>(body.size()))).Bytes(body);
}

std::vector<std::uint8_t> WavBytes::Build() const {
  std::vector<std::uint8_t> out = bytes_;
  // The length lands at offsets 4 to 7, so Riff() must be the first call. SimpleWav with 4 data
  // bytes makes 12 + 24 + 8 + 4 = 48 bytes and stores 40.
  if (autoRiff_ && out.size() >= 8) {
    const auto len = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(len >> (8 * i));
  }
  return out;
}

std::vector<std::uint8_t> SimpleWav(const FmtFields& f, std::span<const std::uint8_t> data) {
  return WavBytes().Riff().Wave().Fmt(f).Data(data).Build();
}

std::vector<std::uint8_t> Le16(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) PutLe(out, v, 2);
  return out;
}
std::vector<std::uint8_t> Le24(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) PutLe(out, v, 3);
  return out;
}
std::vector<std::uint8_t> Le32(std::initializer_list<std::int64_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) PutLe(out, v, 4);
  return out;
}
std::vector<std::uint8_t> F32(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float v : values) {
    std::uint32_t u;
    // Copies the bit pattern instead of converting the value: 1.0f is stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    PutLe(out, u, 4);
  }
  return out;
}
std::vector<std::uint8_t> F64(std::initializer_list<double> values) {
  std::vector<std::uint8_t> out;
  for (double v : values) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    PutLe(out, u, 8);
  }
  return out;
}

}  // namespace bitloom::test
