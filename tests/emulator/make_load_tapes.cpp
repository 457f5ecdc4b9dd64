// Writes the recordings the emulated machines load, one tape file each, and
// manifest.json with what each must put into memory, taken from the bytes the
// tape was built from (never from what Bitloom decodes):
//   bitloom-make-load-tapes OUTDIR
// The tapes cover every speed and kind at 22.05, 44.1 and 48 kHz, 8 and 16
// bits, both polarities at HI, leaders shorter than the ROM's, high-speed
// streams that end on and off a byte boundary, and recordings that close
// their last cycle or hold their level after it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "decode/tape_format.h"
#include "samples/sample_tapes.h"
#include "tests/support/recording_builder.h"
#include "tests/support/tape_bytes.h"

namespace {

using namespace bitloom;
using namespace bitloom::test;
using nlohmann::ordered_json;

constexpr std::uint16_t kModel1BasicStart = 0x42E9;  // where a Model I keeps a Level II program
constexpr std::uint16_t kMarkerAddress = 0x6FF0;     // the entry stubs leave their mark here
constexpr std::uint16_t kBasicReady = 0x1A19;        // back to BASIC, on both ROMs

// How a high-speed recording ends after its last bit's second half.
enum class Tail { Closed, Held };

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A repeatable byte pattern, so that every tape carries different data.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// Level II lines as the ROM tokenises them: PRINT "...", REM ..., and a FOR loop.
std::vector<BasicLine> Level2Lines(int count, int seed) {
  std::vector<BasicLine> lines;
  for (int i = 0; i < count; ++i) {
    const auto number = static_cast<std::uint16_t>(10 * (i + 1) + seed);
    Bytes text;
    switch ((i + seed) % 4) {
      case 0: text = Concat({Text("\xB2 \"LINE "), Text(std::to_string(i + seed)), Text("\"")}); break;
      case 1: text = Concat({Text("\x93 TAPE "), Text(std::to_string(seed * 7 + i))}); break;
      case 2:
        text = Text(
            "\x81 I\xD5"
            "1 \xBD 5:\xB2 I;:\x87 I");
        break;
      default:
        text = Concat({Text("A\xD5"), Text(std::to_string(i * 3 + 1)),
                       Text("\xCD"
                            "2")});
        break;
    }
    lines.push_back({number, text});
  }
  return lines;
}

Bytes Level1Program(int count, int seed) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    const auto number = static_cast<std::uint16_t>(10 * (i + 1) + seed);
    out.push_back(static_cast<std::uint8_t>(number));
    out.push_back(static_cast<std::uint8_t>(number >> 8));
    const std::string text =
        i % 2 ? "PRINT \"LEVEL I " + std::to_string(seed + i) + "\"" : "A=" + std::to_string(i);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0x0D);
  }
  return out;
}

// The high-speed signal of a stream of data bytes: the leader, 7Fh, then each
// byte after its 0 framing bit, bit by bit with nothing padded after the last.
void PlayHi(RecordingBuilder& b, const Bytes& data, std::int16_t amplitude, bool inverted, Tail tail) {
  const std::uint32_t shortCycle = (b.rate() * 363 + 500000) / 1000000;  // 363 us, a 1
  const std::uint32_t longCycle = (b.rate() * 726 + 500000) / 1000000;   // 726 us, a 0
  b.Silence(b.rate() / 5);
  b.HiBytes(Concat({Repeat(kHiLeaderByte, kHiLeaderBytes), Bytes{kHiSync}}), shortCycle, longCycle, amplitude,
            inverted);
  std::vector<char> stream;  // not vector<bool>: it has no span
  for (std::uint8_t byte : data) {
    stream.push_back(0);
    for (int bit = 7; bit >= 0; --bit) stream.push_back(static_cast<char>((byte >> bit) & 1));
  }
  const std::unique_ptr<bool[]> bits(new bool[stream.size()]);
  for (std::size_t i = 0; i < stream.size(); ++i) bits[i] = stream[i] != 0;
  b.HiBits(std::span<const bool>(bits.get(), stream.size()), shortCycle, longCycle, amplitude, inverted);
  // The last cycle's second half is high (low when inverted).
  const auto second = static_cast<std::int16_t>(inverted ? -amplitude : amplitude);
  if (tail == Tail::Closed) b.Level(static_cast<std::int16_t>(-second), shortCycle / 2);
  else b.Level(second, b.rate() / 10);
  b.Silence(b.rate() / 2);
}

void PlayPulses(RecordingBuilder& b, const Bytes& image, bool level1, std::int16_t amplitude) {
  b.Silence(b.rate() / 5);
  b.PulseBytes(image, level1 ? b.L1Cell() : b.L2Cell(), amplitude);
  b.Silence(b.rate());
}

struct Maker {
  std::filesystem::path dir;
  ordered_json tapes = ordered_json::array();
  int n = 0;

  void Write(const RecordingBuilder& b, unsigned bits, ordered_json entry) {
    char name[32];
    std::snprintf(name, sizeof name, "tape%02d.wav", ++n);
    const std::vector<std::uint8_t> wav = b.ToWav(bits);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    entry["wav"] = name;
    entry["rate"] = b.rate();
    entry["bits"] = bits;
    tapes.push_back(entry);
  }

  // The Level II program from its first line's pointer to the end marker.
  void Level2Basic(TapeSpeed speed, char name, int lines, std::uint32_t rate, unsigned bits,
                   std::size_t leader = 256, std::int16_t amplitude = 16000, bool inverted = false,
                   Tail tail = Tail::Closed) {
    const std::vector<BasicLine> l = Level2Lines(lines, n);
    const Bytes program = Level2Program(kModel1BasicStart, std::span<const BasicLine>(l.data(), l.size()));
    RecordingBuilder b(rate);
    if (speed == TapeSpeed::HI) PlayHi(b, Level2BasicTape(name, program, 0), amplitude, inverted, tail);
    else PlayPulses(b, Level2BasicTape(name, program, leader), false, amplitude);
    Write(b, bits,
          {{"speed", speed == TapeSpeed::HI ? "HI" : "L2"},
           {"kind", "basic"},
           {"name", std::string(1, name)},
           {"program", Hex(program)},
           {"lines", lines},
           {"dataBytes", 4 + program.size()},
           {"inverted", inverted},
           {"held", tail == Tail::Held},
           {"leader", leader}});
  }

  // A stub at the entry leaves a mark and returns to BASIC, so that running
  // the tape shows the entry was loaded; the other blocks carry a pattern.
  void System(TapeSpeed speed, const std::string& name, std::vector<std::size_t> sizes, std::uint32_t rate,
              unsigned bits, std::size_t leader = 256, std::int16_t amplitude = 16000, bool inverted = false,
              Tail tail = Tail::Closed) {
    const auto mark = static_cast<std::uint8_t>(0x40 + n);
    // The entry's high byte ends the stream: 70h ends it with a 0 bit, 71h with a 1.
    const auto entry = static_cast<std::uint16_t>(n / 2 % 2 ? 0x7100 : 0x7000);
    Bytes stub{0x3E,
               mark,
               0x32,
               kMarkerAddress & 0xFF,
               kMarkerAddress >> 8,
               0xC3,
               kBasicReady & 0xFF,
               kBasicReady >> 8};
    std::vector<SystemBlock> blocks{{entry, stub}};
    std::uint16_t at = 0x7200;
    for (std::size_t size : sizes) {
      blocks.push_back({at, Pattern(size, static_cast<std::uint32_t>(n * 31 + size))});
      at = static_cast<std::uint16_t>(at + size + 0x10);
    }
    // The name field is six characters, blank-filled.
    const std::string field = (name + "      ").substr(0, 6);
    Bytes data{kSystemHeader};
    data.insert(data.end(), field.begin(), field.end());
    ordered_json jb = ordered_json::array();
    for (const SystemBlock& blk : blocks) {
      const Bytes bb = SystemBlockBytes(blk);
      data.insert(data.end(), bb.begin(), bb.end());
      jb.push_back({{"address", blk.address}, {"data", Hex(blk.data)}});
    }
    data.insert(data.end(), {0x78, static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry >> 8)});
    RecordingBuilder b(rate);
    if (speed == TapeSpeed::HI) {
      PlayHi(b, data, amplitude, inverted, tail);
    } else {
      PlayPulses(b, Concat({Repeat(kPulseLeaderByte, leader), Bytes{kPulseSync}, data}), false, amplitude);
    }
    Write(b, bits,
          {{"speed", speed == TapeSpeed::HI ? "HI" : "L2"},
           {"kind", "system"},
           {"name", name},
           {"blocks", jb},
           {"entry", entry},
           {"marker", {{"address", kMarkerAddress}, {"value", mark}}},
           {"dataBytes", data.size()},
           {"inverted", inverted},
           {"held", tail == Tail::Held},
           {"leader", leader}});
  }

  // A Level I tape loads its payload from the start address to the end address.
  void Level1(std::uint16_t start, const Bytes& payload, std::uint32_t rate, unsigned bits,
              std::size_t leader, const char* kind, int lines = 0) {
    const auto end = static_cast<std::uint16_t>(start + payload.size());
    RecordingBuilder b(rate);
    PlayPulses(b, Level1Tape(start, end, payload, leader), true, 16000);
    Write(b, bits,
          {{"speed", "L1"},
           {"kind", kind},
           {"start", start},
           {"payload", Hex(payload)},
           {"lines", lines},
           {"leader", leader}});
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bitloom-make-load-tapes OUTDIR\n");
    return 64;
  }
  Maker m;
  m.dir = argv[1];
  std::filesystem::create_directories(m.dir);
  using enum TapeSpeed;

  // Level II BASIC: rates, sample sizes, a short leader, a long program.
  m.Level2Basic(L2, 'A', 3, 22050, 8);
  m.Level2Basic(L2, 'B', 12, 44100, 16, 64);
  m.Level2Basic(L2, 'C', 5, 48000, 16, 256, 6000);
  m.Level2Basic(L2, 'D', 60, 44100, 8);
  // SYSTEM at Level II: one block, several, a full 256-byte block, a short leader.
  m.System(L2, "ONE", {7}, 44100, 16);  // 40 bytes: at HI the stream ends on a byte boundary
  m.System(L2, "THREE", {40, 77}, 22050, 8, 80);
  m.System(L2, "FULL", {256, 1}, 48000, 16);
  m.System(L2, "SIXSIX", {200, 120, 9}, 44100, 16);
  // High-speed BASIC and SYSTEM. The stream after the sync byte is nine bits
  // a byte: dataBytes % 8 == 0 ends it on a byte boundary of the raw stream.
  for (int lines = 2; lines <= 5; ++lines) {
    const bool inverted = lines % 2 == 1;
    m.Level2Basic(HI, static_cast<char>('E' + lines), lines, lines == 4 ? 48000 : 44100, 16, 0, 16000,
                  inverted, lines >= 4 ? Tail::Held : Tail::Closed);
  }
  // SYSTEM tapes whose stream ends at every bit offset of a raw byte, each
  // closed and held: 23 bytes around one block of `size` take 28 + size.
  for (unsigned offset = 0; offset < 8; ++offset) {
    const std::size_t size = (offset + 8 - 28 % 8) % 8 + 24 * offset + 8;
    const std::uint32_t rate = offset % 3 == 0 ? 22050 : offset % 3 == 1 ? 44100 : 48000;
    m.System(HI, "HS" + std::to_string(offset), {size}, rate, offset % 4 == 3 ? 8 : 16, 256, 16000,
             offset % 2 == 1, Tail::Held);
    m.System(HI, "HZ" + std::to_string(offset), {size}, rate, 16, 256, 12000, offset % 2 == 0, Tail::Closed);
  }
  m.System(HI, "BIG", {256, 255, 3}, 44100, 16, 256, 16000, false, Tail::Held);
  // Level I BASIC, leaders below and at what the ROM writes, and a block of bytes.
  m.Level1(kLevel1BasicStart, Level1Program(4, 1), 22050, 8, 64, "basic", 4);
  m.Level1(kLevel1BasicStart, Level1Program(9, 2), 44100, 16, 128, "basic", 9);
  m.Level1(kLevel1BasicStart, Level1Program(20, 3), 48000, 16, 200, "basic", 20);
  m.Level1(kLevel1BasicStart, Level1Program(3, 4), 44100, 16, 16, "basic", 3);
  m.Level1(0x4800, Pattern(300, 77), 44100, 16, 128, "memory");

  // The bundled sample's files, by the images it was made from; the test reads
  // them from the sample recording itself.
  ordered_json sample = ordered_json::array();
  for (const SampleTape& t : SampleTapes()) {
    sample.push_back({{"speed", t.speed == L1 ? "L1" : t.speed == L2 ? "L2" : "HI"}, {"raw", Hex(t.raw)}});
  }

  std::ofstream(m.dir / "manifest.json")
      << ordered_json{{"tapes", m.tapes}, {"sample", sample}}.dump(1) << "\n";
  std::printf("%d tapes in %s\n", m.n, argv[1]);
  return 0;
}
