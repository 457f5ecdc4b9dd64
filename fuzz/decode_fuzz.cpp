// Reader, demodulation and framing of an arbitrary recording. The first byte
// chooses how the rest is taken: as a WAV file, or (far more often reaching the
// decoders) directly as 8- or 16-bit samples at a rate given by the next three
// bytes. Every record must keep the record invariants, the search must always
// move forward, and a second search of the same recording must find the same
// files. The rescue decoder has a target of its own.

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
#include "fuzz/recording_input.h"
#include "wav/byte_source.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace {

using namespace bitloom::fuzz;

// The second search doubles a run's cost: one input in four makes it.
constexpr std::uint8_t kSearchTwice = 0x0C;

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
    if (data[0] & kSampleMode) {
      if (!SamplesToRecording(data, size, rec)) return 0;
    } else {
      bitloom::MemorySource source({data + 1, size - 1});
      if (bitloom::ReadWav(source, "fuzz.wav", rec)) return 0;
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
  }
  Require(bitloom::Ledger().Count() == held);
  return 0;
}
