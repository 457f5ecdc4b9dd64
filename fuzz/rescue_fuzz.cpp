// The rescue decoder over an arbitrary recording, taken as the decode target
// takes it (a WAV file, whose frames it reads where they lie as a load of the
// file does, or samples at a given rate). Every record must lie inside the
// recording, in the order of the searches, with one position per byte on its
// own stretch of tape, its uncertain bytes inside it and in order, and
// framing that keeps the record invariants. And rescue is never below the
// exact decoder: every file the exact decoder reads with the verdict OK (its
// analysis run, as a load shows it) is among the rescued files with the same
// bytes after the sync byte, or starts the first rescued file of its stretch
// (files recorded back to back, split).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "analysis/content_view.h"
#include "analysis/list_sink.h"
#include "base/alloc_ledger.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "fuzz/recording_input.h"
#include "rescue/rescue.h"
#include "rescue/structure.h"

namespace {

using namespace bitloom::fuzz;

class NoLines : public bitloom::ListSink {
 public:
  void AddLine(std::string_view) override {}
  void SetHorizontalExtent(std::uint32_t) override {}
};

std::span<const std::uint8_t> AfterSync(const bitloom::TapeFile& f) {
  std::span<const std::uint8_t> raw(f.raw.data(), f.raw.size());
  if (f.speed == bitloom::TapeSpeed::HI) return raw.size() > 257 ? raw.subspan(257) : raw;
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == 0) ++i;
  return i < raw.size() && raw[i] == 0xA5 ? raw.subspan(i + 1) : raw;
}

// The bytes of the file itself, up to where the exact reading's structure
// ends, are the same (what follows a file's end is no part of it).
bool SameUpToItsEnd(const bitloom::TapeFile& r, const bitloom::TapeFile& e) {
  const auto payload = [](const bitloom::TapeFile& f) {
    return f.speed == bitloom::TapeSpeed::HI ? std::span<const std::uint8_t>(f.framed.data(), f.framed.size())
                                             : AfterSync(f);
  };
  const auto want = payload(e), got = payload(r);
  const auto length = bitloom::StructuralLength(e.speed, want);
  return length && *length <= got.size() && std::equal(want.begin(), want.begin() + *length, got.begin());
}

void CheckNotBelowExact(const bitloom::Recording& rec, bitloom::TapeFileList& rescued) {
  bitloom::TapeFileList exact;
  bitloom::DemodulateAll(rec, exact);
  NoLines lines;
  bitloom::ListContext context{lines, 8, 0};
  for (bitloom::TapeFile* e = exact.head(); e; e = e->next.get()) {
    bitloom::FrameAndClassify(*e);
    bitloom::ShowFileContent(e, bitloom::DefaultViewTab(e), context);
    if (!e->ok) continue;
    const auto want = AfterSync(*e);
    bool found = false;
    const bitloom::TapeFile* first = nullptr;
    for (const bitloom::TapeFile* r = rescued.head(); r && !found; r = r->next.get()) {
      if (r->speed != e->speed) continue;
      const auto got = AfterSync(*r);
      found = std::equal(got.begin(), got.end(), want.begin(), want.end()) || SameUpToItsEnd(*r, *e);
      if (!first && r->dataPos < e->endPos && e->dataPos < r->endPos) first = r;
    }
    if (!found && first) {
      const auto part = AfterSync(*first);
      found = part.size() < want.size() && std::equal(part.begin(), part.end(), want.begin());
    }
    if (!found) {
      std::fprintf(stderr, "exact file %s at %u..%u, %zu bytes after the sync byte, not rescued:\n",
                   bitloom::SpeedLabel(e->speed), e->dataPos, e->endPos, want.size());
      for (std::uint8_t b : e->framed) std::fprintf(stderr, " %02x", b);
      std::fprintf(stderr, " (framed, kind %s)\n", bitloom::ContentLabel(e->contentType));
      for (const bitloom::TapeFile* r = rescued.head(); r; r = r->next.get()) {
        std::fprintf(stderr, "  %s %s %u..%u, %zu bytes, ok %d\n", bitloom::DecoderLabel(r->decoder),
                     bitloom::SpeedLabel(r->speed), r->dataPos, r->endPos, AfterSync(*r).size(), r->ok);
      }
    }
    Require(found);
  }
}

void CheckRescued(bitloom::TapeFileList& files, std::uint32_t sampleCount) {
  std::uint32_t lastStart = 0;
  for (bitloom::TapeFile* f = files.head(); f; f = f->next.get()) {
    // A record the exact decoder made stands where rescue read worse.
    if (f->decoder == bitloom::DecoderKind::Rules) {
      Require(f->uncertain.empty() && !f->repairProven);
      continue;
    }
    Require(f->rawLength() > 0 && f->raw.data() != nullptr);
    Require(f->speed == bitloom::TapeSpeed::L1 || f->speed == bitloom::TapeSpeed::L2 ||
            f->speed == bitloom::TapeSpeed::HI);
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
      haveFrames = !bitloom::OpenWavFrames(frameSource, "fuzz.wav", frames);
      Require(haveFrames && frames.count() == rec.sampleCount);
    }
    bitloom::TapeFileList rescued;
    bitloom::RescueAll(rec, haveFrames ? &frames : nullptr, rescued);
    CheckRescued(rescued, rec.sampleCount);
    CheckNotBelowExact(rec, rescued);
  }
  Require(bitloom::Ledger().Count() == held);
  return 0;
}
