// Every hot path at two input sizes, four times apart, so that linear scaling
// shows in the per-item rates: the reader's conversion per layout, each leader
// detector stepped over busy tape, each decoder through one long file, the
// content producers at a quarter and at the whole of their largest input, and
// the CAS writer into memory and the clean-WAV writer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "analysis/hex_dump.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/list_sink.h"
#include "analysis/system_tape.h"
#include "bench/bench_tapes.h"
#include "decode/demodulator.h"
#include "decode/leader_detect.h"
#include "decode/tape_file.h"
#include "decode/timing.h"
#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "save/save_output.h"
#include "tests/support/recording_builder.h"
#include "tests/support/tape_bytes.h"
#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Level1Code;
using bench::Level1DumpTape;
using bench::Level1Program;
using bench::Level2Program;
using bench::Pattern;
using bench::RunProducer;
using bench::SystemTape;
constexpr std::uint32_t kRate = 44100;

// ---- the reader, per layout ----
// Both sizes leave the 32 MiB last-level cache: a smaller recording would
// measure the cache instead of the conversion.

struct Layout {
  // The format is the WAV header's code: 1 for integer PCM, 3 for IEEE floating point.
  std::uint16_t format, channels, bits;
};

// Builds a WAV file in memory: a 44-byte header, then `frames` frames of random data. The
// generator has a fixed seed, so a layout is measured on the same bytes in each run.
Bytes MakeWav(const Layout& l, std::uint32_t frames) {
  // Bytes per frame over all channels: 24-bit stereo gives 2 * 24 / 8 = 6.
  const std::uint16_t align = static_cast<std::uint16_t>(l.channels * l.bits / 8);
  Bytes out;
  const auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // WAV numbers are little-endian, so the low half goes first, and u16 in turn puts the low byte
  // first.
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  // Fits 32 bits at the sizes registered below: the largest, 32 Mi frames of 64-bit stereo, takes
  // 16 bytes a frame, 512 MiB in all.
  const std::uint32_t data = frames * align;
  // The RIFF size leaves out its own tag and size field, 8 bytes of the 44, hence 36 plus the
  // data. The comma operator runs these calls from left to right, which the byte order of the
  // header depends on.
  tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16);
  u16(l.format), u16(l.channels), u32(kRate), u32(kRate * align), u16(align), u16(l.bits);
  tag("data"), u32(data);
  std::mt19937 rng(5);
  const std::size_t at = out.size();
  out.resize(at + data);
  // Random bytes are valid integer samples at any width, so the integer layouts are done here; the
  // float layouts are written over below.
  for (std::size_t i = at; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(rng());
  // Floats stay finite and within -1..1.
  if (l.format == 3 && l.bits == 32) {
    for (std::size_t i = at; i + 4 <= out.size(); i += 4) {
      // The remainder is 0..65535, so the value runs from -32768 / 32768 = -1 up to 32767 / 32768,
      // just under 1.
      const float v = static_cast<float>(static_cast<int>(rng() % 65536) - 32768) / 32768.0f;
      // Copied bytewise, since a position in the byte vector need not be aligned for a float.
      std::memcpy(&out[i], &v, 4);
    }
  } else if (l.format == 3) {
    for (std::size_t i = at; i + 8 <= out.size(); i += 8) {
      const double v = static_cast<double>(static_cast<int>(rng() % 65536) - 32768) / 32768.0;
      std::memcpy(&out[i], &v, 8);
    }
  }
  return out;
}

void BM_ReadLayout(benchmark::State& state, Layout layout) {
  const auto frames = static_cast<std::uint32_t>(state.range(0));
  const Bytes bytes = MakeWav(layout, frames);
  for (auto _ : state) {
    // A new source for each pass, so that reading starts at the header again.
    MemorySource src(bytes);
    Recording rec;
    if (ReadWav(src, "bench.wav", rec)) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(rec.samples.data());
  }
  // The items are frames, not samples or bytes, so a stereo layout's rate stands for twice the
  // samples of a mono one.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}
// The variable arguments carry format, channels and bits through the macro with their commas, to
// become one braced Layout. The two sizes are counts of frames, 8,388,608 and 33,554,432.
#define BITLOOM_LAYOUT(name, ...)                             \
  BENCHMARK_CAPTURE(BM_ReadLayout, name, Layout{__VA_ARGS__}) \
      ->Arg(8 << 20)                                          \
      ->Arg(32 << 20)                                         \
      ->Unit(benchmark::kMillisecond)
BITLOOM_LAYOUT(u8_mono, 1, 1, 8);
BITLOOM_LAYOUT(u8_stereo, 1, 2, 8);
BITLOOM_LAYOUT(s16_mono, 1, 1, 16);
BITLOOM_LAYOUT(s16_stereo, 1, 2, 16);
BITLOOM_LAYOUT(s24_mono, 1, 1, 24);
BITLOOM_LAYOUT(s24_stereo, 1, 2, 24);
BITLOOM_LAYOUT(s32_mono, 1, 1, 32);
BITLOOM_LAYOUT(s32_stereo, 1, 2, 32);
BITLOOM_LAYOUT(f32_mono, 3, 1, 32);
BITLOOM_LAYOUT(f32_stereo, 3, 2, 32);
BITLOOM_LAYOUT(f64_mono, 3, 1, 64);
BITLOOM_LAYOUT(f64_stereo, 3, 2, 64);

// ---- the leader detectors ----

// Busy tape neither detector locks on: cycles and pulses of random lengths.
std::unique_ptr<Recording> BusyTape(std::uint32_t samples) {
  test::RecordingBuilder b(kRate);
  std::minstd_rand rng(11);
  // Gives 0 to n - 1, so the calls below draw 8 to 47 for a cycle, levels of 6000 to 13999, and
  // silences of 20 to 139 samples.
  const auto next = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  while (b.size() < samples) {
    if (next(2)) {
      b.Cycle(8 + next(40), static_cast<std::int16_t>(6000 + next(8000)));
    } else {
      b.Pulse(static_cast<std::int16_t>(6000 + next(8000))).Silence(20 + next(120));
    }
  }
  // The last piece may run past the length asked for; the copy has exactly `samples` values, which
  // keeps the two sizes exactly four times apart.
  test::RecordingBuilder cut(kRate);
  cut.Append(std::span(b.values()).first(samples));
  auto rec = std::make_unique<Recording>();
  cut.ToRecording(*rec);
  return rec;
}

void BM_HiLeaderDetector(benchmark::State& state) {
  const auto rec = BusyTape(static_cast<std::uint32_t>(state.range(0)));
  const TimingLimits limits = TimingLimits::ForRate(rec->sampleRate);
  const Levels levels = Levels::From(*rec);
  // Summed over all passes and reported as a counter: zero shows that the tape kept the detector
  // searching from end to end, as this benchmark needs.
  std::int64_t locks = 0;
  for (auto _ : state) {
    HiLeaderDetector hi(limits, levels.hiLevel);
    for (std::uint32_t i = 0; i < rec->sampleCount; ++i) {
      // The position handed over is i + 1, the number of samples taken so far with this one
      // included.
      if (hi.Step(rec->samples[i], i + 1) != HiLeaderDetector::Lock::None) {
        ++locks;
        // After a lock a new detector takes over, so the rest of the tape is still stepped by one
        // that is searching.
        hi = HiLeaderDetector(limits, levels.hiLevel);
      }
    }
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rec->sampleCount);
  state.counters["locks"] = static_cast<double>(locks);
}
// At 44.1 kHz these are about 95 and 380 seconds of tape.
BENCHMARK(BM_HiLeaderDetector)->Arg(1 << 22)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

void BM_PulseLeaderDetector(benchmark::State& state) {
  const auto rec = BusyTape(static_cast<std::uint32_t>(state.range(0)));
  const TimingLimits limits = TimingLimits::ForRate(rec->sampleRate);
  const Levels levels = Levels::From(*rec);
  std::int64_t locks = 0;
  for (auto _ : state) {
    PulseLeaderDetector pulse(limits, rec->sampleRate, levels);
    for (std::uint32_t i = 0; i < rec->sampleCount; ++i) {
      // This detector is fed rec->delta(i), where the high-speed one gets the sample itself; the
      // loop is otherwise the same, so the two rates can be compared.
      if (pulse.Step(rec->delta(i), i + 1)) {
        ++locks;
        pulse = PulseLeaderDetector(limits, rec->sampleRate, levels);
      }
    }
    benchmark::DoNotOptimize(pulse);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rec->sampleCount);
  state.counters["locks"] = static_cast<double>(locks);
}
BENCHMARK(BM_PulseLeaderDetector)->Arg(1 << 22)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

// ---- the decoders: one long file each, from its leader to its end ----

std::unique_ptr<Recording> OneFile(TapeSpeed speed, std::size_t payload) {
  // The recording is a tenth of a second of noise, the leader, the sync byte, the payload and half
  // a second of noise. The noise behind keeps the recording from stopping right at the last data
  // byte.
  test::RecordingBuilder b(kRate);
  b.Noise(kRate / 10, 300, 3);
  const Bytes data = Pattern(payload);
  if (speed == TapeSpeed::HI) {
    b.HiBytes(test::Concat({test::Repeat(0x55, 256), Bytes{0x7F}, data}), 16, 32, 12000);
  } else {
    const Bytes image =
        test::Concat({test::Repeat(0x00, speed == TapeSpeed::L1 ? 64 : 256), Bytes{0xA5}, data});
    b.PulseBytes(image, speed == TapeSpeed::L1 ? b.L1Cell() : b.L2Cell(), 12000);
  }
  b.Noise(kRate / 2, 300, 4);
  auto rec = std::make_unique<Recording>();
  b.ToRecording(*rec);
  return rec;
}

void BM_Decode(benchmark::State& state, TapeSpeed speed) {
  const auto payload = static_cast<std::size_t>(state.range(0));
  const auto rec = OneFile(speed, payload);
  std::uint32_t raw = 0;
  for (auto _ : state) {
    TapeFileList list;
    DemodulateFrom(*rec, 0, list);
    // The list goes at the end of the pass, so the length is copied out for the check below; no
    // file found counts as zero.
    raw = list.empty() ? 0 : list.head()->rawLength();
    benchmark::DoNotOptimize(list.head());
  }
  // Checked once after the loop, outside the timing. A decoder that gave up early would look fast,
  // so a first file shorter than its payload is an error. More than the payload is accepted.
  if (raw < payload) state.SkipWithError("file not decoded");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rec->sampleCount);
  // The length of the tape itself, to set against the time per pass.
  state.counters["seconds"] = static_cast<double>(rec->sampleCount) / kRate;
}
BENCHMARK_CAPTURE(BM_Decode, l1, TapeSpeed::L1)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, l2, TapeSpeed::L2)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, hi, TapeSpeed::HI)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

// ---- the content producers, at a quarter and at the whole of their largest input ----

void BM_HexDump(benchmark::State& state) {
  const Bytes bytes = Pattern(static_cast<std::size_t>(state.range(0)));
  // The bytes just count from 0 to 255 over and over and form no tape format, so the check for a
  // sound input is turned off.
  RunProducer(
      state, bytes, TapeSpeed::L2, TapeContent::Unknown,
      [](TapeFile& f, ListContext& c) { HexDump(true, f.raw.data(), f.rawLength(), 0, c); }, false);
}
BENCHMARK(BM_HexDump)->Arg(16 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

void BM_Level2Basic(benchmark::State& state) {
  const Bytes bytes = Level2Program(static_cast<std::size_t>(state.range(0)));
  // RunProducer calls its producer with the file and the context alone, so the lambda supplies the
  // leading flag. The check for a sound input stays on: a listing that is empty or ends in "bad"
  // is reported as an error.
  RunProducer(state, bytes, TapeSpeed::L2, TapeContent::Basic,
              [](TapeFile& f, ListContext& c) { ListLevel2Basic(true, f, c); });
}
BENCHMARK(BM_Level2Basic)->Arg(4 << 10)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

void BM_SystemTape(benchmark::State& state) {
  const Bytes bytes = SystemTape(static_cast<std::size_t>(state.range(0)));
  RunProducer(state, bytes, TapeSpeed::L2, TapeContent::System,
              [](TapeFile& f, ListContext& c) { AnalyseSystemTape(f, c); });
}
// At 256 bytes a block these are tapes of 16 and 64 blocks.
BENCHMARK(BM_SystemTape)->Arg(4 << 10)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

void BM_Level1Basic(benchmark::State& state) {
  const Bytes bytes = Level1Program(static_cast<std::size_t>(state.range(0)));
  RunProducer(state, bytes, TapeSpeed::L1, TapeContent::Basic,
              [](TapeFile& f, ListContext& c) { ListLevel1Basic(true, f, c); });
}
// 3840 and 15360 bytes, again exactly four times apart.
BENCHMARK(BM_Level1Basic)->Arg(0x0F00)->Arg(0x3C00)->Unit(benchmark::kMillisecond);

void BM_Level1Code(benchmark::State& state) {
  const Bytes bytes = Level1Code(static_cast<std::size_t>(state.range(0)));
  RunProducer(state, bytes, TapeSpeed::L1, TapeContent::System,
              [](TapeFile& f, ListContext& c) { AnalyseLevel1Code(f, c); });
}
BENCHMARK(BM_Level1Code)->Arg(0x0F00)->Arg(0x3C00)->Unit(benchmark::kMillisecond);

void BM_Level1Dump(benchmark::State& state) {
  const Bytes bytes = Level1DumpTape(static_cast<std::size_t>(state.range(0)));
  // The smaller dump is incomplete, which its analysis calls "bad".
  RunProducer(
      state, bytes, TapeSpeed::L1, TapeContent::Level1Dump,
      [](TapeFile& f, ListContext& c) { AnalyseLevel1Dump(f, c); }, false);
}
// The analysis is a fixed 4K ROM listing plus a checksum pass: it does not grow with the dump.
BENCHMARK(BM_Level1Dump)->Arg(0xCE00)->Arg(0x10000)->Unit(benchmark::kMillisecond);

// ---- the writers ----

// Counts and drops the bytes, so the figure is the writer's own and not the
// growth of a 70 MB buffer.
class CountingSink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t n) override {
    // Makes the pointer count as used, so the compiler cannot drop the work of filling the
    // writer's buffer although nobody reads it.
    benchmark::DoNotOptimize(data);
    written += n;
  }
  // Dropped without being counted: `written` is the sum of the sequential writes alone.
  void WriteAt(std::uint64_t, const void*, std::size_t) override {}
  // Nothing is stored, so there is nothing that could fail, and the writer runs to its end.
  bool failed() const override { return false; }
  std::uint64_t written = 0;
};

// Adds one file for each speed, all with the same bytes, so a pass of a writer covers the three
// speeds in one export.
void MakeFiles(TapeFileList& list, std::size_t size) {
  const Bytes raw = Pattern(size);
  for (TapeSpeed speed : {TapeSpeed::L2, TapeSpeed::HI, TapeSpeed::L1}) {
    TapeFile* f = list.AppendNew();
    f->raw.AssignCopy(raw.data(), raw.size());
    f->speed = speed;
    // The writers are handed what SelectedFiles returns, so each file has to be marked as selected
    // to take part.
    f->selected = 1;
  }
}

// The CAS as a save writes it, through the table of export kinds.
void BM_WriteCas(benchmark::State& state) {
  TapeFileList files;
  MakeFiles(files, static_cast<std::size_t>(state.range(0)));
  // These pointers lead into `files`, which therefore has to outlive them and stay unchanged while
  // the loop runs.
  const std::vector<TapeFile*> selected = SelectedFiles(files);
  SaveOptions options;
  options.kind = SaveKind::Cas;
  for (auto _ : state) {
    // A new sink in each pass, so growing its memory is part of this figure; the WAV benchmark
    // below counts instead of storing.
    MemorySink sink;
    WriteExport(selected, options, sink);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CasSize(selected, options)));
}
BENCHMARK(BM_WriteCas)->Arg(16 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

void BM_CleanWav(benchmark::State& state) {
  TapeFileList files;
  MakeFiles(files, static_cast<std::size_t>(state.range(0)));
  const std::vector<TapeFile*> selected = SelectedFiles(files);
  SaveOptions options;
  options.kind = SaveKind::Wav;
  for (auto _ : state) {
    CountingSink sink;
    WriteExport(selected, options, sink);
    // Reading the total here keeps the counting itself from being optimised away.
    benchmark::DoNotOptimize(sink.written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CleanWavSize(files, 0)));
}
BENCHMARK(BM_CleanWav)->Arg(16 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bitloom
