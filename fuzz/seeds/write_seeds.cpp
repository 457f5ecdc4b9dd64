// Writes the seed corpora of the WAV, decode, save and rescue fuzz targets,
// made by our own writers and the test recording builder: short tapes at each
// speed as clean WAVs and as sample streams at several rates (for both
// decoders, which take their input alike), WAV files of every layout the
// reader converts, and small file lists for the save path.
//   bitloom_fuzz_seeds <wav folder> <decode folder> <save folder> <rescue folder>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "tests/support/recording_builder.h"
#include "tests/support/wav_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bitloom::test::RecordingBuilder;

bool failed = false;

void Write(const std::string& folder, const std::string& name, std::span<const std::uint8_t> prefix,
           std::span<const std::uint8_t> body) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
    failed = true;
  }
}

Bytes Cat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Short tape images: a leader just long enough to lock, sync, a header, a few bytes.
Bytes PulseTape(std::size_t leader, std::span<const std::uint8_t> body) {
  return Cat({Bytes(leader, 0x00), Bytes{0xA5}, body});
}
Bytes HiTape(std::span<const std::uint8_t> stream) { return Cat({Bytes(24, 0x55), Bytes{0x7F}, stream}); }
// Data bytes each after a 0 framing bit, packed most significant bit first.
Bytes Framed(std::span<const std::uint8_t> data) {
  Bytes out((data.size() * 9 + 7) / 8, 0);
  std::size_t bit = 0;
  for (std::uint8_t b : data) {
    ++bit;  // the framing bit
    for (int k = 7; k >= 0; --k, ++bit) {
      if ((b >> k) & 1) out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
  }
  return out;
}

Bytes CleanWav(std::span<const std::uint8_t> image, bitloom::TapeSpeed speed) {
  bitloom::MemorySink sink;
  bitloom::CleanWavWriter wav(sink);
  wav.BeginWav();
  wav.AddTapeFile(image.data(), static_cast<std::uint32_t>(image.size()), speed);
  wav.FinishWav();
  return sink.bytes();
}

Bytes SampleHeader(std::uint32_t rate, bool sixteenBit) {
  // Sample mode, searched twice.
  return {static_cast<std::uint8_t>(sixteenBit ? 0x0F : 0x0D), static_cast<std::uint8_t>(rate),
          static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate >> 16)};
}

Bytes Samples8(const RecordingBuilder& b) {
  Bytes out;
  for (std::int16_t v : b.values()) out.push_back(static_cast<std::uint8_t>(v / 256));
  return out;
}
Bytes Samples16(const RecordingBuilder& b) {
  Bytes out;
  for (std::int16_t v : b.values()) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  return out;
}

struct Tape {
  const char* name;
  bitloom::TapeSpeed speed;
  Bytes image;
};

void WriteWavSeeds(const std::string& folder, const std::vector<Tape>& tapes) {
  using namespace bitloom::test;
  const Bytes zero{0};
  for (const Tape& t : tapes) Write(folder, std::string("clean_") + t.name, zero, CleanWav(t.image, t.speed));
  RecordingBuilder b(8000);
  b.Silence(4).Pulse(9000).Silence(6).Cycle(8).Cycle(4).Noise(16, 3000);
  Write(folder, "pcm8_mono", zero, b.ToWav(8, 1));
  Write(folder, "pcm16_stereo", zero, b.ToWav(16, 2));
  const Bytes body24 = Le24({0, 8388607, -8388608, 1000, -1000, 5});
  Write(folder, "pcm24", zero, SimpleWav({1, 1, 8000, 3, 24}, body24));
  Write(folder, "pcm32_stereo", zero,
        SimpleWav({1, 2, 8000, 8, 32}, Le32({1, -1, 2147483647, -2147483648LL, 7, 9})));
  Write(folder, "float32", zero, SimpleWav({3, 1, 8000, 4, 32}, F32({0.f, 1.f, -1.f, 0.5f, 2.f, -3.f})));
  Write(folder, "float64", zero, SimpleWav({3, 1, 8000, 8, 64}, F64({0.0, 1.0, -1.0, 0.25})));
  Write(folder, "extensible16", zero,
        WavBytes()
            .Riff()
            .Wave()
            .FmtExtensible({0xFFFE, 2, 8000, 4, 16}, 1)
            .Data(Le16({1, 2, -3, 4, 30000, -30000}))
            .Build());
  Write(folder, "fact_chunk", zero,
        WavBytes()
            .Riff()
            .Wave()
            .Fmt({1, 1, 8000, 1, 8}, 18)
            .ChunkHeader("fact", 4)
            .U32(6)
            .Data(Bytes{0x80, 0xFF, 0x00, 0x80, 0x10, 0xF0})
            .Build());
  Write(folder, "lying_length", zero,
        WavBytes().Riff().Wave().Fmt({1, 1, 8000, 2, 16}).Data(Le16({100, -100}), 0x7FFFFFF0u).Build());
  Write(folder, "junk_first", zero,
        WavBytes()
            .Riff()
            .ChunkHeader("JUNK", 4)
            .U32(0)
            .Wave()
            .Fmt({1, 1, 8000, 1, 8})
            .Data(Bytes{1, 2, 3})
            .Build());
}

// The decode and rescue targets' longest input; seeds longer than that would be cut.
constexpr std::size_t kDecodeMaxLen = 16384;

void WriteDecodeSeeds(const std::string& folder, const std::vector<Tape>& tapes) {
  const Bytes wavMode{0x0C};
  for (const Tape& t : tapes)
    Write(folder, std::string("clean_") + t.name, wavMode, CleanWav(t.image, t.speed));
  // The same tapes as sample streams at rates where the cells are a few samples long.
  for (const Tape& t : tapes) {
    const bool hi = t.speed == bitloom::TapeSpeed::HI;
    // Pulses three samples wide need cells of about 40 samples or more.
    const std::uint32_t low = t.speed == bitloom::TapeSpeed::L2 ? 22050u : 11025u;
    for (std::uint32_t rate : {low, 2 * low}) {
      RecordingBuilder b(rate);
      b.Silence(8);
      if (hi) {
        const std::uint32_t shortCycle = rate / 2756 ? rate / 2756 : 1;  // about 363 us
        b.HiBytes(t.image, shortCycle, 2 * shortCycle);
      } else {
        b.PulseBytes(t.image, t.speed == bitloom::TapeSpeed::L1 ? b.L1Cell() : b.L2Cell());
      }
      // The gap that ends a pulse file, where it fits; the end of the
      // recording ends the file otherwise.
      if (b.size() + rate / 4 + 8 + 4 <= kDecodeMaxLen) b.Silence(rate / 4 + 8);
      const std::string name = std::string(t.name) + "_" + std::to_string(rate);
      if (b.size() + 4 > kDecodeMaxLen) continue;
      Write(folder, name + "_8", SampleHeader(rate, false), Samples8(b));
      if (rate == low && 2 * b.size() + 4 <= kDecodeMaxLen) {
        Write(folder, name + "_16", SampleHeader(rate, true), Samples16(b));
      }
    }
  }
}

void WriteSaveSeeds(const std::string& folder, const std::vector<Tape>& tapes) {
  // A list: pause byte, then per file flags, name length, raw length, name, raw.
  Bytes list{1};
  for (const Tape& t : tapes) {
    const std::string name = t.name;
    const auto flags = static_cast<std::uint8_t>(static_cast<unsigned>(t.speed) | 0x04 | 0x08);
    const auto length = static_cast<std::uint16_t>(t.image.size());
    list.insert(list.end(), {flags, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(length),
                             static_cast<std::uint8_t>(length >> 8)});
    list.insert(list.end(), name.begin(), name.end());
    list.insert(list.end(), t.image.begin(), t.image.end());
    Write(folder, std::string("one_") + t.name, {},
          Cat({Bytes{0, flags, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(length),
                     static_cast<std::uint8_t>(length >> 8)},
               Bytes(name.begin(), name.end()), t.image}));
  }
  Write(folder, "all", {}, list);
  Write(folder, "long_name", {}, Cat({Bytes{2, 0x8E, 200, 3, 0}, Bytes(400, 'N'), Bytes{1, 2, 3}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <wav folder> <decode folder> <save folder> <rescue folder>\n", argv[0]);
    return 2;
  }
  const Bytes basic{0xD3, 0xD3, 0xD3, 'A', 0xE9, 0x42, 0x00, 0x00, 0x00};
  const Bytes system{0x55, 'G',  'A', 'M', 'E', '0',  '1',  0x3C, 3,
                     0x00, 0x52, 1,   2,   3,   0x56, 0x78, 0x00, 0x52};
  const Bytes level1{0x42, 0x00, 0x42, 0x04, 1, 2, 3, 4, 0xF6};
  const std::vector<Tape> tapes = {
      {"l1basic", bitloom::TapeSpeed::L1, PulseTape(8, level1)},
      {"l2basic", bitloom::TapeSpeed::L2, PulseTape(8, basic)},
      {"l2system", bitloom::TapeSpeed::L2, PulseTape(8, system)},
      {"hibasic", bitloom::TapeSpeed::HI, HiTape(Framed(basic))},
      {"hisystem", bitloom::TapeSpeed::HI, HiTape(Framed(system))},
  };
  WriteWavSeeds(argv[1], tapes);
  WriteDecodeSeeds(argv[2], tapes);
  WriteSaveSeeds(argv[3], tapes);
  WriteDecodeSeeds(argv[4], tapes);
  return failed ? 1 : 0;
}
