// Reader, demodulation and framing of an arbitrary recording. The first byte
// chooses how the rest is taken: as a WAV file, or (far more often reaching the
// decoders) directly as 8- or 16-bit samples at a rate given by the next three
// bytes. Every record must keep the record invariants, the search must always
// move forward, and a second search of the same recording must find the same
// files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "base/alloc_ledger.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "rescue/rescue.h"
#include "wav/byte_source.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace {

constexpr std::uint8_t kSampleMode = 0x01;
constexpr std::uint8_t kSixteenBit = 0x02;
// The second search doubles a run's cost: one input in four makes it.
constexpr std::uint8_t kSearchTwice = 0x0C;
constexpr std::uint8_t kRescue = 0x10;    // the rescue decoder too
constexpr std::size_t kSampleHeader = 4;  // mode byte and a 24-bit rate
// Rates of real recordings, used when the rate field holds no usable rate.
constexpr std::uint32_t kCommonRates[] = {11025, 22050, 44100, 48000, 8000, 96000, 32000, 16000};

// A broken invariant names its line and aborts, which the fuzzer reports.
#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// The conversion is the harness's own: its per-sample branches are left out of
// the coverage, and its buffer is kept from run to run.
__attribute__((no_sanitize("coverage"))) bool SamplesToRecording(const std::uint8_t* data, std::size_t size,
                                                                 bitloom::Recording& rec) {
  if (size < kSampleHeader) return false;
  std::uint32_t rate = data[1] | data[2] << 8 | std::uint32_t{data[3]} << 16;
  rate %= bitloom::kMaxWavSampleRate + 1;
  if (rate < 1000) rate = kCommonRates[rate % 8];
  const bool sixteenBit = (data[0] & kSixteenBit) != 0;
  const std::uint8_t* body = data + kSampleHeader;
  const std::size_t bodySize = size - kSampleHeader;
  static std::vector<std::int16_t> values;
  if (sixteenBit) {
    values.resize(bodySize / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<std::int16_t>(body[2 * i] | body[2 * i + 1] << 8);
    }
  } else {
    values.resize(bodySize);
    for (std::size_t i = 0; i < bodySize; ++i) values[i] = static_cast<std::int8_t>(body[i]);
  }
  return bitloom::MakeRecording(values, rate, sixteenBit, rec);
}

void CheckRecord(const bitloom::TapeFile& f, std::uint32_t start, std::uint32_t sampleCount) {
  Require(f.rawLength() > 0 && f.raw.data() != nullptr);
  Require(f.speed == bitloom::TapeSpeed::L1 || f.speed == bitloom::TapeSpeed::L2 ||
          f.speed == bitloom::TapeSpeed::HI);
  Require(f.scanStart == start);
  Require(f.headerPos >= f.scanStart);
  Require(f.endPos > f.scanStart && f.endPos <= sampleCount);
  Require(f.framedLength() == 0);
  if (f.speed == bitloom::TapeSpeed::HI) {
    Require(f.rawLength() >= 258);
    Require(f.problemPos == 0 || (f.problemPos >= f.dataPos && f.problemPos <= f.endPos));
  } else {
    Require(f.problemPos == 0);
  }
}

void CheckFramed(bitloom::TapeFile& f) {
  const std::uint32_t rawLength = f.rawLength();
  const bitloom::TapeContent content = bitloom::FrameAndClassify(f);
  Require(content == f.contentType);
  Require(content == bitloom::TapeContent::Basic || content == bitloom::TapeContent::System ||
          content == bitloom::TapeContent::SingleD3 || content == bitloom::TapeContent::Level1Dump ||
          content == bitloom::TapeContent::Unknown);
  Require(f.ok <= 1 && (f.ok == 0 || content != bitloom::TapeContent::Unknown));
  Require(f.rawLength() == rawLength);
  if (f.speed == bitloom::TapeSpeed::HI) {
    // Every whole group of nine stream bits after the leader gives one byte,
    // and so does a last group of two bits or more.
    Require(f.framedLength() == (rawLength * 8 - 2049) / 9);
    Require(content != bitloom::TapeContent::Level1Dump);
  } else {
    Require(f.framedLength() == 0);
  }
}

// The rescue decoder's records: every position inside the recording, the
// searches in order, uncertain bytes inside raw and in order, and framing
// as for any record.
void CheckRescued(bitloom::TapeFileList& files, std::uint32_t sampleCount) {
  std::uint32_t lastStart = 0;
  for (bitloom::TapeFile* f = files.head(); f; f = f->next.get()) {
    Require(f->decoder == bitloom::DecoderKind::Rescue);
    Require(f->rawLength() > 0 && f->raw.data() != nullptr);
    Require(f->scanStart >= lastStart);
    lastStart = f->scanStart;
    Require(f->scanStart < sampleCount);
    Require(f->headerPos >= f->scanStart && f->headerPos <= sampleCount);
    Require(f->dataPos > f->scanStart && f->dataPos <= sampleCount);
    Require(f->endPos > f->scanStart && f->endPos <= sampleCount);
    if (f->speed == bitloom::TapeSpeed::HI) {
      Require(f->rawLength() >= 258);
      Require(f->problemPos == 0 || (f->problemPos >= f->dataPos && f->problemPos <= f->endPos));
    }
    // Each byte on the record's own stretch of tape, in order.
    Require(f->bytePositions.size() == f->rawLength());
    std::uint32_t lastByte = f->headerPos;
    for (std::uint32_t p : f->bytePositions) {
      Require(p >= lastByte && p <= std::max(f->headerPos, f->endPos));
      lastByte = p;
    }
    std::uint32_t lastOffset = 0;
    for (const bitloom::UncertainByte& u : f->uncertain) {
      Require(u.offset < f->rawLength());
      Require(u.offset >= lastOffset);
      lastOffset = u.offset;
      Require(u.pos <= sampleCount);
    }
    Require(!f->repairProven || !f->uncertain.empty());
    CheckFramed(*f);
    if (!f->uncertain.empty() && !f->repairProven) Require(f->ok == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bitloom::Ledger().SetReporter([] { std::abort(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t held = bitloom::Ledger().Count();
  {
    bitloom::Recording rec;
    bitloom::MemorySource frameSource({data + 1, size - 1});
    bitloom::WavFrames frames;
    bool haveFrames = false;
    if (data[0] & kSampleMode) {
      if (!SamplesToRecording(data, size, rec)) return 0;
    } else {
      bitloom::MemorySource source({data + 1, size - 1});
      if (bitloom::ReadWav(source, "fuzz.wav", rec)) return 0;
      // The rescue decoder reads a WAV's frames where they lie, as a load of the file does.
      haveFrames = !bitloom::OpenWavFrames(frameSource, "fuzz.wav", frames);
      Require(haveFrames && frames.count() == rec.sampleCount);
    }

    bitloom::TapeFileList files;
    std::uint32_t pos = 0;
    std::size_t count = 0;
    std::uint32_t lastHeader = 0;
    while (pos < rec.sampleCount) {
      const std::uint32_t next = bitloom::DemodulateFrom(rec, pos, files);
      Require(next > pos && next <= rec.sampleCount);
      const std::size_t now = files.size();
      Require(now == count || now == count + 1);
      if (now == count + 1) {
        const bitloom::TapeFile& f = *files.Nth(count);
        CheckRecord(f, pos, rec.sampleCount);
        Require(next == f.endPos);
        Require(count == 0 || f.headerPos > lastHeader);
        lastHeader = f.headerPos;
        count = now;
      }
      pos = next;
    }

    if ((data[0] & kSearchTwice) == kSearchTwice) {
      bitloom::TapeFileList again;
      bitloom::DemodulateAll(rec, again);
      Require(again.size() == count);
      const bitloom::TapeFile* b = again.head();
      for (const bitloom::TapeFile* a = files.head(); a; a = a->next.get(), b = b->next.get()) {
        Require(a->headerPos == b->headerPos && a->endPos == b->endPos && a->speed == b->speed);
        Require(a->rawLength() == b->rawLength());
        Require(std::memcmp(a->raw.data(), b->raw.data(), a->rawLength()) == 0);
      }
    }

    for (bitloom::TapeFile* f = files.head(); f; f = f->next.get()) CheckFramed(*f);

    if (data[0] & kRescue) {
      bitloom::TapeFileList rescued;
      bitloom::RescueAll(rec, haveFrames ? &frames : nullptr, rescued);
      CheckRescued(rescued, rec.sampleCount);
    }
  }
  Require(bitloom::Ledger().Count() == held);
  return 0;
}
