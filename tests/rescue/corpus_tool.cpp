// Writes and degrades the rescue decoder's test corpus.
//   corpus_tool programs DIR         clean recordings of generated programs and
//                                    the sample tapes, variants that only a
//                                    synthesiser can make, and DIR/manifest.json
//   corpus_tool degrade HOW IN OUT [SEED]
//                                    a degradation sox has no effect for; IN is
//                                    16-bit mono, OUT 16-bit (stereo for the
//                                    channel cases)
// HOW: drift, wow, dropouts, dead-channel, inverted-channel, copies2, copies3.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decode/framing.h"
#include "decode/tape_format.h"
#include "samples/sample_tapes.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;
using enum bitloom::TapeSpeed;
using bitloom::TapeSpeed;

constexpr std::uint32_t kCleanRate = 22050;

void Put16(Bytes& o, std::uint32_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& o, std::uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// frames holds single samples, interleaved when channels is 2, so the data size is their number
// times the sample width and channels enters only the header. With bits 8 each value must lie in
// -128..127.
bool WriteWav(const std::string& path, const Samples& frames, std::uint32_t rate, unsigned channels,
              unsigned bits) {
  Bytes o;
  const std::uint32_t bytesPer = bits / 8;
  const auto data = static_cast<std::uint32_t>(frames.size() * bytesPer);
  o.insert(o.end(), {'R', 'I', 'F', 'F'});
  Put32(o, 36 + data);
  o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(o, 16);
  Put16(o, 1);
  Put16(o, channels);
  Put32(o, rate);
  Put32(o, rate * channels * bytesPer);
  Put16(o, channels * bytesPer);
  Put16(o, bits);
  o.insert(o.end(), {'d', 'a', 't', 'a'});
  Put32(o, data);
  for (std::int16_t s : frames) {
    if (bits == 8) o.push_back(static_cast<std::uint8_t>(s + 128));
    else Put16(o, static_cast<std::uint16_t>(s));
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
  return static_cast<bool>(f);
}

// ---- the signal the clean WAV writer plays, with the variants ----
// Values -128..127 (00h is -128, 80h is 0, FFh is 127).
struct Synth {
  Samples out;
  void Quiet(std::size_t n) { out.insert(out.end(), n, 0); }
  void PulseCell(bool one, std::size_t cell) {
    const std::size_t at = out.size();
    out.insert(out.end(), cell, 0);
    auto pulse = [&](std::size_t p) {
      for (std::size_t k = 0; k < 3; ++k) out[at + p + k] = 127;
      for (std::size_t k = 3; k < 6; ++k) out[at + p + k] = -128;
    };
    pulse(0);
    if (one) pulse(cell / 2);
  }
  void HiBit(bool one) {
    const std::size_t len = one ? 8 : 16;
    out.insert(out.end(), len / 2, -128);
    out.insert(out.end(), len / 2, 127);
  }
  // The low half of a short cycle after a high-speed file's last bit.
  void HiClose() { out.insert(out.end(), 4, -128); }
};

// Play's callers fill this by position, so the order of the fields matters. The defaults give the
// plain signal that WriteCleanWav compares with.
struct Options {
  bool margins = true;
  std::size_t rampCells = 0;  // L1: leader cells that speed up from fast to normal
  std::size_t gapAfterSync = 0;
};

void Play(Synth& s, TapeSpeed speed, const Bytes& raw, const Options& o = {}) {
  if (o.margins) s.Quiet(10);
  const std::size_t cell = speed == L1 ? 84 : 44;
  std::size_t bitIndex = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    for (int b = 7; b >= 0; --b, ++bitIndex) {
      const bool one = (raw[i] >> b) & 1;
      if (speed == HI) {
        s.HiBit(one);
      } else {
        std::size_t c = cell;
        if (bitIndex < o.rampCells) {
          // From 30 samples (faster than Level II) up to the Level I cell.
          c = 30 + (cell - 30) * bitIndex / o.rampCells;
        }
        s.PulseCell(one, c);
      }
    }
    if (speed == HI && i == bitloom::kHiStreamStart - 1 && o.gapAfterSync) s.Quiet(o.gapAfterSync);
  }
  if (speed == HI) s.HiClose();
  if (o.margins) s.Quiet(10);
}

// The clean-WAV writer's own recording of one file; the synthesiser above
// plays the same signal, so that its variants differ only where they mean to.
bool WriteCleanWav(const std::string& path, TapeSpeed speed, const Bytes& raw, const Samples& synth) {
  bitloom::MemorySink sink;
  bitloom::CleanWavWriter writer(sink);
  writer.BeginWav();
  writer.AddTapeFile(raw.data(), static_cast<std::uint32_t>(raw.size()), speed);
  writer.FinishWav();
  if (writer.failed() || sink.failed()) return false;
  const Bytes& wav = sink.bytes();
  // Lengths are compared first, so the loop can index both buffers. A difference returns before
  // the file is opened, and a recording already there stays untouched.
  if (wav.size() != bitloom::kCleanWavHeaderBytes + synth.size()) return false;
  for (std::size_t i = 0; i < synth.size(); ++i) {
    if (wav[bitloom::kCleanWavHeaderBytes + i] != static_cast<std::uint8_t>(synth[i] + 128)) return false;
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  return static_cast<bool>(f);
}

// ---- a deck, modelled apart from the clean writer ----
// What a machine writes (its own timing: Level I 125 us pulses in 3.84 ms
// cells, Level II 128 us + 128 us pulses in 2.0 ms cells and 2.11 ms at byte
// boundaries, a pause behind the sync byte; high speed as 374 and 758 us
// cycles, the first start bit after the sync longer) goes onto tape as
// magnetisation; the head reads its derivative through a band-limited,
// AC-coupled chain, so each edge comes back as a rounded doublet with ringing,
// the two edges unlike, on a slowly wandering baseline.
struct DeckShape {
  std::uint32_t rate;
  double level;      // peak, of full scale
  double bandHz;     // the head and amplifier's upper limit
  double ringHz;     // the playback chain's resonance
  double asymmetry;  // a falling edge's strength against a rising one's
};

std::vector<double> MachineSignal(TapeSpeed speed, const Bytes& raw, std::uint32_t rate,
                                  std::size_t rampCells, double baud) {
  std::vector<double> m;
  auto hold = [&](double seconds, double v) {
    const std::size_t n = static_cast<std::size_t>(std::lrint(seconds * rate));
    m.insert(m.end(), n, v);
  };
  hold(0.05, 0);
  std::size_t sync = 0;
  while (sync < raw.size() && raw[sync] == (speed == HI ? bitloom::kHiLeaderByte : 0)) ++sync;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    for (int b = 7; b >= 0; --b) {
      const bool one = (raw[i] >> b) & 1;
      if (speed == HI) {
        // The ROM holds the level while it readies the first byte: the first
        // start bit after the sync byte begins late.
        const double cycle = one ? 374e-6 : 758e-6;
        hold(cycle / 2 + (i == sync + 1 && b == 7 ? 1.05e-3 : 0), 1);
        hold(cycle / 2, -1);
        continue;
      }
      const double pulse = speed == L1 ? 125e-6 : 128e-6;
      // The time the ROM takes between bytes, and to work out the name after
      // the sync byte, comes after a cell's data pulse.
      double cell = baud > 0 ? 1.0 / baud : speed == L1 ? 3.84e-3 : 2.0e-3;
      double after = baud > 0 || speed != L2 || b != 0 ? 0 : i == sync ? 0.11e-3 + 1.03e-3 : 0.11e-3;
      const std::size_t bit = i * 8 + static_cast<std::size_t>(7 - b);
      // From 1.4 ms, faster than Level II, up to the cell.
      if (bit < rampCells)
        cell = 1.4e-3 + (cell - 1.4e-3) * static_cast<double>(bit) / static_cast<double>(rampCells);
      auto put = [&] {
        hold(pulse, 1);
        hold(pulse, -1);
      };
      const std::size_t at = m.size();
      put();
      if (one) {
        hold(cell / 2 - 2 * pulse, 0);
        put();
      }
      const double used = static_cast<double>(m.size() - at) / rate;
      hold(cell + after - used, 0);
    }
  }
  hold(0.05, 0);
  return m;
}

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  double Step(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  static Biquad Make(const char* kind, double hz, double q, std::uint32_t rate) {
    const double w = 2 * 3.14159265358979 * hz / rate, c = std::cos(w), al = std::sin(w) / (2 * q);
    Biquad f;
    double b0, b1, b2;
    const std::string k = kind;
    if (k == "low") b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    else if (k == "high") b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    else b0 = al, b1 = 0, b2 = -al;  // band
    const double a0 = 1 + al;
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * c / a0, f.a2 = (1 - al) / a0;
    return f;
  }
};

Samples DeckPlay(TapeSpeed speed, const Bytes& raw, const DeckShape& d, std::uint32_t seed,
                 std::size_t rampCells = 0, double baud = 0) {
  const std::vector<double> m = MachineSignal(speed, raw, d.rate, rampCells, baud);
  Biquad band = Biquad::Make("low", d.bandHz, 0.7, d.rate);
  Biquad ring = Biquad::Make("band", d.ringHz, 2.5, d.rate);
  Biquad ac = Biquad::Make("high", 40, 0.7, d.rate);
  std::mt19937 rng(seed);
  std::normal_distribution<double> hiss(0, 1);
  std::vector<double> y(m.size());
  // The playback amplifier's equalisation integrates the head's derivative
  // back, leakily: what remains of the flux is rounded and leans on its
  // baseline.
  const double leak = std::exp(-2 * 3.14159265358979 * 300.0 / d.rate);
  double prev = 0, flux = 0, top = 1e-9;
  for (std::size_t i = 0; i < m.size(); ++i) {
    double dm = m[i] - prev;
    prev = m[i];
    if (dm < 0) dm *= d.asymmetry;
    flux = leak * flux + dm;
    const double v = band.Step(0.7 * flux + 0.3 * dm * d.rate / (2 * 3.14159265358979 * d.bandHz));
    y[i] = ac.Step(v + 0.3 * ring.Step(v));
    top = std::max(top, std::fabs(y[i]));
  }
  Samples out;
  const double pi = 3.14159265358979;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double t = static_cast<double>(i) / d.rate;
    const double baseline = 0.08 * std::sin(2 * pi * 1.3 * t) + 0.05 * std::sin(2 * pi * 4.1 * t + 1);
    const double v = (y[i] / top + baseline + 0.01 * hiss(rng)) * d.level * 32767;
    out.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(v, -32767.0, 32767.0))));
  }
  return out;
}

// ---- programs ----
struct Program {
  std::string name;
  TapeSpeed speed;
  std::string kind;  // BAS, SYS
  Bytes payload;     // after the sync byte (HI: the data bytes)
};

// Puts the leader and sync byte in front of the payload: 128 zero bytes at Level I, 256 at Level
// II, then A5h. At high speed HighSpeedRaw does the framing.
Bytes RawOf(const Program& p) {
  if (p.speed == HI) return bitloom::HighSpeedRaw(p.payload);
  Bytes raw(p.speed == L1 ? 128 : 256, 0x00);
  raw.push_back(0xA5);
  raw.insert(raw.end(), p.payload.begin(), p.payload.end());
  return raw;
}

Bytes Level2Basic(std::mt19937& rng) {
  Bytes p = {0xD3, 0xD3, 0xD3, static_cast<std::uint8_t>('A' + rng() % 26)};
  std::uint32_t address = 0x42E9;
  const int lines = 6 + static_cast<int>(rng() % 12);
  for (int l = 0; l < lines; ++l) {
    Bytes text;
    const int len = 3 + static_cast<int>(rng() % 38);
    // Text bytes lie in 20h..5Ah or 80h..FAh, so none is 0 and the first 0 after a line's number
    // ends the line.
    for (int k = 0; k < len; ++k) {
      text.push_back(rng() % 3 == 0 ? static_cast<std::uint8_t>(0x80 + rng() % 0x7B)
                                    : static_cast<std::uint8_t>(0x20 + rng() % 0x3B));
    }
    // Points past the 4 bytes of pointer and number, the text and its closing 0. With 3 text bytes
    // the first line points to 42E9h + 8 = 42F1h.
    const std::uint32_t next = address + 4 + static_cast<std::uint32_t>(text.size()) + 1;
    const std::uint32_t number = 10u * static_cast<std::uint32_t>(l + 1);
    p.insert(p.end(), {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                       static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)});
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    address = next;
  }
  p.insert(p.end(), {0, 0});
  return p;
}

Bytes SystemTape(std::mt19937& rng) {
  Bytes p = {0x55};
  for (int k = 0; k < 6; ++k) p.push_back(static_cast<std::uint8_t>('A' + rng() % 26));
  std::uint32_t address = 0x7000;
  const int blocks = 1 + static_cast<int>(rng() % 3);
  for (int b = 0; b < blocks; ++b) {
    // From 16 to 256 data bytes; 256 is stored as a count of 0.
    const auto count = static_cast<std::uint32_t>(16 + rng() % 241);
    p.insert(p.end(), {0x3C, static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(address),
                       static_cast<std::uint8_t>(address >> 8)});
    // The checksum covers both address bytes and the data but not the count. A block at 7010h
    // starts from 10h + 70h = 80h.
    std::uint32_t sum = (address & 0xFF) + (address >> 8);
    for (std::uint32_t k = 0; k < count; ++k) {
      const auto v = static_cast<std::uint8_t>(rng());
      p.push_back(v);
      sum += v;
    }
    p.push_back(static_cast<std::uint8_t>(sum));
    address += count;
  }
  p.insert(p.end(), {0x78, 0x00, 0x70});
  return p;
}

Bytes Level1(std::mt19937& rng, bool basic) {
  const std::uint16_t start = basic ? 0x4200 : 0x41FE;
  Bytes data;
  const int len = 40 + static_cast<int>(rng() % 200);
  for (int k = 0; k < len; ++k) {
    data.push_back(basic && rng() % 12 == 0 ? 0x0D
                                            : static_cast<std::uint8_t>(basic ? 0x20 + rng() % 0x3B : rng()));
  }
  // One past the last byte: 40 bytes from 4200h give 4228h. Both addresses are written high byte
  // first, unlike those of the other two formats here.
  const auto end = static_cast<std::uint16_t>(start + data.size());
  Bytes p = {static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
             static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)};
  std::uint32_t sum = 0;
  for (std::uint8_t b : data) sum += b;
  p.insert(p.end(), data.begin(), data.end());
  // Makes data and checksum add up to 0 modulo 256: a sum ending in 30h gives D0h, one ending in
  // 00h gives 100h, cut to 0. The addresses are left out.
  p.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  return p;
}

std::vector<Program> Programs() {
  std::vector<Program> out;
  // With a fixed seed and plain remainders, each run makes the same programs. They all draw from
  // this one generator, so adding or reordering a call shifts what is drawn after it.
  std::mt19937 rng(1979);
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    out.push_back({"l2bas" + n, L2, "BAS", Level2Basic(rng)});
    out.push_back({"l2sys" + n, L2, "SYS", SystemTape(rng)});
    out.push_back({"hibas" + n, HI, "BAS", Level2Basic(rng)});
    out.push_back({"hisys" + n, HI, "SYS", SystemTape(rng)});
    out.push_back({"l1bas" + n, L1, "BAS", Level1(rng, true)});
    out.push_back({"l1sys" + n, L1, "SYS", Level1(rng, false)});
  }
  int s = 0;
  for (const bitloom::SampleTape& t : bitloom::SampleTapes()) {
    Program p{"sample" + std::to_string(++s), t.speed, t.speed == HI ? "SYS" : "BAS", {}};
    if (t.speed == HI) {
      bitloom::TapeFile f;
      f.speed = HI;
      f.raw.AssignCopy(t.raw.data(), t.raw.size());
      bitloom::FrameAndClassify(f);
      // The data bytes exactly: the framed bytes hold one byte of fill at most.
      p.payload.assign(f.framed.begin(), f.framed.end());
      // Bytes are dropped from the end until framing the payload again gives exactly the sample's
      // raw bytes. If no prefix does, the loop leaves with an empty payload, on which pop_back
      // must not be called.
      while (bitloom::HighSpeedRaw(p.payload).size() > t.raw.size() ||
             bitloom::HighSpeedRaw(p.payload) != t.raw) {
        if (p.payload.empty()) break;
        p.payload.pop_back();
      }
    } else {
      std::size_t i = 0;
      while (i < t.raw.size() && t.raw[i] == 0) ++i;
      p.payload.assign(t.raw.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.raw.end());
    }
    out.push_back(p);
  }
  return out;
}

std::string Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::uint8_t v : b) {
    s.push_back(d[v >> 4]);
    s.push_back(d[v & 15]);
  }
  return s;
}

int WritePrograms(const std::string& dir) {
  const std::vector<Program> programs = Programs();
  std::string manifest = "[\n";
  auto entry = [&](const std::string& wav, const std::string& condition, std::vector<const Program*> ps,
                   const std::string& source = "own") {
    if (manifest.size() > 2) manifest += ",\n";
    manifest += "{\"wav\": \"" + wav + "\", \"condition\": \"" + condition + "\", \"source\": \"" + source +
                "\", \"files\": [";
    for (std::size_t k = 0; k < ps.size(); ++k) {
      manifest += (k ? ", " : "") + std::string("{\"name\": \"") + ps[k]->name + "\", \"speed\": \"" +
                  bitloom::SpeedLabel(ps[k]->speed) + "\", \"kind\": \"" + ps[k]->kind +
                  "\", \"payload\": \"" + Hex(ps[k]->payload) + "\"}";
    }
    manifest += "]}";
  };
  for (const Program& p : programs) {
    Synth s;
    Play(s, p.speed, RawOf(p));
    if (!WriteCleanWav(dir + "/" + p.name + ".wav", p.speed, RawOf(p), s.out)) {
      std::fprintf(stderr, "%s: the clean-WAV writer's recording differs from the synthesiser's\n",
                   p.name.c_str());
      return 1;
    }
    entry(p.name + ".wav", "", {&p});
    if (p.speed == L1) {
      Synth r;
      Play(r, p.speed, RawOf(p), {true, 400, 0});
      WriteWav(dir + "/" + p.name + ".ramp.wav", r.out, kCleanRate, 1, 8);
      entry(p.name + ".ramp.wav", "ramp", {&p});
    }
    if (p.speed == HI) {
      Synth g;
      Play(g, p.speed, RawOf(p), {true, 0, 22});  // 1 ms
      WriteWav(dir + "/" + p.name + ".gap.wav", g.out, kCleanRate, 1, 8);
      entry(p.name + ".gap.wav", "gap", {&p});
    }
  }
  // The deck's recordings: every program through one of several decks.
  const DeckShape decks[] = {{44100, 0.5, 6000, 3500, 0.75},
                             {22050, 0.2, 4500, 2800, 0.6},
                             {48000, 0.9, 8000, 4500, 0.85},
                             {44100, 0.05, 5000, 3000, 0.7}};
  for (std::size_t k = 0; k < programs.size(); ++k) {
    const Program& p = programs[k];
    const DeckShape& d = decks[k % std::size(decks)];
    const std::string name = "deck-" + p.name + ".wav";
    WriteWav(dir + "/" + name, DeckPlay(p.speed, RawOf(p), d, static_cast<std::uint32_t>(k + 1)), d.rate, 1,
             16);
    entry(name, "", {&p}, "deck");
    if (p.speed == L1) {
      // A leader that starts fast, as a deck coming up to speed plays it.
      const std::string ramp = "deck-" + p.name + ".ramp.wav";
      WriteWav(dir + "/" + ramp, DeckPlay(p.speed, RawOf(p), d, static_cast<std::uint32_t>(k + 1), 400),
               d.rate, 1, 16);
      entry(ramp, "ramp", {&p}, "deck");
    }
  }
  // The low-speed format at other rates, as some writers and modified ROMs
  // make it: the Level I and II programs in turn at each.
  const double rates[] = {200, 300, 700, 935, 1000, 1100};
  std::size_t nextRate = 0;
  for (std::size_t k = 0; k < programs.size(); ++k) {
    const Program& p = programs[k];
    if (p.speed == HI) continue;
    const double baud = rates[nextRate++ % std::size(rates)];
    const std::string name = "deck-" + p.name + ".baud" + std::to_string(static_cast<int>(baud)) + ".wav";
    const DeckShape& d = decks[k % std::size(decks)];
    WriteWav(dir + "/" + name, DeckPlay(p.speed, RawOf(p), d, static_cast<std::uint32_t>(k + 7), 0, baud),
             d.rate, 1, 16);
    entry(name, "baud", {&p}, "deck");
  }
  // Back to back: each program followed at once by the next of its speed.
  for (std::size_t i = 0; i < programs.size(); ++i) {
    for (std::size_t j = i + 1; j < programs.size(); ++j) {
      if (programs[j].speed != programs[i].speed) continue;
      Synth s;
      s.Quiet(10);
      Play(s, programs[i].speed, RawOf(programs[i]), {false, 0, 0});
      Play(s, programs[j].speed, RawOf(programs[j]), {false, 0, 0});
      s.Quiet(10);
      const std::string name = programs[i].name + "+" + programs[j].name + ".wav";
      WriteWav(dir + "/" + name, s.out, kCleanRate, 1, 8);
      entry(name, "b2b", {&programs[i], &programs[j]});
      break;
    }
  }
  std::ofstream(dir + "/manifest.json") << manifest << "\n]\n";
  return 0;
}

// ---- degradations ----
int Degrade(const std::string& how, const std::string& in, const std::string& out, std::uint32_t seed) {
  bitloom::Recording rec;
  if (auto failure = bitloom::LoadWav(in, rec)) {
    std::fprintf(stderr, "%s\n", failure->text.c_str());
    return 1;
  }
  const std::uint32_t rate = rec.sampleRate;
  const Samples x(rec.samples.begin(), rec.samples.end());
  std::mt19937 rng(seed);
  auto clip = [](double v) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(v, -32767.0, 32767.0)));
  };
  // Dropouts of 3, 10 and 30 ms at places chosen by the seed, in the last
  // two thirds (past the leader).
  auto dropouts = [&](Samples& s, std::size_t first, std::size_t end) {
    for (double ms : {3.0, 10.0, 30.0}) {
      const std::size_t len = static_cast<std::size_t>(ms * rate / 1000);
      const std::size_t span = end - first;
      const std::size_t lo = first + span / 3;
      // A dropout that does not fit is skipped. Past this test end - lo - len is at least 1, so
      // the unsigned subtraction cannot wrap and the remainder is not taken by 0.
      if (end < lo + len + 1) continue;
      const std::size_t at = lo + rng() % (end - lo - len);
      for (std::size_t k = at; k < at + len; ++k) s[k] = 0;
    }
  };
  Samples y;
  unsigned channels = 1;
  if (how == "drift") {
    // The level falls by 12 dB from start to end.
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double db = -12.0 * static_cast<double>(i) / static_cast<double>(x.size());
      y.push_back(clip(x[i] * std::pow(10.0, db / 20)));
    }
  } else if (how == "wow") {
    // Slow wobble of 3% at 0.6 Hz and flutter of 1% at 11 Hz.
    double t = 0;
    const double pi = 3.14159265358979;
    while (t + 1 < static_cast<double>(x.size())) {
      const auto i = static_cast<std::size_t>(t);
      const double f = t - static_cast<double>(i);
      // Interpolates between neighbours: t = 10.25 gives 0.75 * x[10] + 0.25 * x[11]. The loop's
      // condition keeps i + 1 inside the recording.
      y.push_back(clip(x[i] * (1 - f) + x[i + 1] * f));
      const double sec = t / rate;
      // The step stays between 0.96 and 1.04, so t always moves forward and the loop ends.
      t += 1 + 0.03 * std::sin(2 * pi * 0.6 * sec) + 0.01 * std::sin(2 * pi * 11 * sec);
    }
  } else if (how == "dropouts") {
    y = x;
    dropouts(y, 0, y.size());
  } else if (how == "dead-channel" || how == "inverted-channel") {
    channels = 2;
    for (std::int16_t v : x) {
      y.push_back(v);
      y.push_back(how == "dead-channel" ? static_cast<std::int16_t>(static_cast<int>(rng() % 41) - 20)
                                        : clip(-static_cast<double>(v)));
    }
  } else if (how == "copies2" || how == "copies3") {
    const int copies = how == "copies2" ? 2 : 3;
    for (int c = 0; c < copies; ++c) {
      const std::size_t first = y.size();
      y.insert(y.end(), x.begin(), x.end());
      // first limits the damage to this copy. The generator runs on, so places are drawn anew for
      // each copy.
      dropouts(y, first, y.size());
      y.insert(y.end(), rate, 0);
    }
  } else {
    std::fprintf(stderr, "unknown degradation %s\n", how.c_str());
    return 64;
  }
  return WriteWav(out, y, rate, channels, 16) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "programs") return WritePrograms(a[1]);
  if ((a.size() == 4 || a.size() == 5) && a[0] == "degrade") {
    return Degrade(a[1], a[2], a[3], a.size() == 5 ? static_cast<std::uint32_t>(std::stoul(a[4])) : 1u);
  }
  std::fprintf(stderr, "usage: corpus_tool programs DIR | degrade HOW IN OUT [SEED]\n");
  return 64;
}
