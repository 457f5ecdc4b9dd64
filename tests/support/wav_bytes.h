#pragma once
// Lays out RIFF WAVE bytes field by field, so a reader test can state any
// header (lying lengths, chunks out of order, odd layouts) in one expression.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bitloom::test {

struct FmtFields {
  std::uint16_t format = 1;  // PCM
  std::uint16_t channels = 1;
  std::uint32_t rate = 44100;
  std::uint16_t blockAlign = 2;
  std::uint16_t bits = 16;
};

class WavBytes {
 public:
  WavBytes& Tag(std::string_view four);  // exactly four characters
  WavBytes& U16(std::uint16_t v);
  WavBytes& U32(std::uint32_t v);
  WavBytes& Bytes(std::span<const std::uint8_t> bytes);
  WavBytes& Fill(std::size_t count, std::uint8_t value = 0);

  // "RIFF" and its length; without a length Build() puts in the file length - 8.
  WavBytes& Riff(std::optional<std::uint32_t> length = std::nullopt);
  WavBytes& Wave() { return Tag("WAVE"); }
  // "fmt ", the length, then the 16-byte body cut or zero-extended to `length`.
  WavBytes& Fmt(const FmtFields& f, std::uint32_t length = 16);
  // An extensible fmt chunk (40 bytes) whose subformat GUID starts with subCode.
  WavBytes& FmtExtensible(const FmtFields& f, std::uint16_t subCode);
  WavBytes& ChunkHeader(std::string_view id, std::uint32_t length);
  WavBytes& Chunk(std::string_view id, std::span<const std::uint8_t> body);
  // "data", the declared length (the body's size unless given) and the body.
  WavBytes& Data(std::span<const std::uint8_t> body, std::optional<std::uint32_t> declared = std::nullopt);

  std::vector<std::uint8_t> Build() const;

 private:
  std::vector<std::uint8_t> bytes_;
  bool autoRiff_ = false;
};

// A whole file: RIFF, WAVE, a 16-byte fmt chunk and the data chunk.
std::vector<std::uint8_t> SimpleWav(const FmtFields& f, std::span<const std::uint8_t> data);

// Little-endian sample bytes for building data bodies.
std::vector<std::uint8_t> Le16(std::initializer_list<std::int32_t> values);
std::vector<std::uint8_t> Le24(std::initializer_list<std::int32_t> values);
std::vector<std::uint8_t> Le32(std::initializer_list<std::int64_t> values);
std::vector<std::uint8_t> F32(std::initializer_list<float> values);
std::vector<std::uint8_t> F64(std::initializer_list<double> values);

}  // namespace bitloom::test
