#include "rescue/rescue.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "decode/framing.h"
#include "rescue/hi_rescue.h"
#include "rescue/merge.h"
#include "rescue/pulse_rescue.h"
#include "rescue/signal.h"
#include "rescue/structure.h"
#include "rescue/track_record.h"
#include "wav/byte_source.h"

namespace bitloom {

using enum TapeSpeed;
namespace {

// Both detectors walk the recording side by side in steps of this length.
constexpr std::uint32_t kScanStepDivisor = 20;  // of the sample rate: 50 ms

struct Found {
  std::optional<SoftTrack> track;
  std::uint32_t next = 0;
};

// How badly a reading fails its own checks: failing checks first, then the
// bits read in doubt; lower is better.
std::size_t Faults(const SoftTrack& t) {
  RescuedFile r;
  r.track = t;
  RepairAndCheck(r);
  std::size_t failing = 0;
  for (const CheckedSpan& span : Checks(t.speed, r.payload)) failing += span.holds ? 0 : 1;
  if (KindOf(t.speed, r.payload) != PayloadKind::Other && !StructuralLength(t.speed, r.payload)) ++failing;
  std::size_t doubtful = 0;
  for (const SoftBit& b : r.track.bits) doubtful += b.doubt ? 1 : 0;
  return failing * 100000 + doubtful;
}

struct Scanners {
  PulseScanner pulse;
  HiScanner hiZero;
  HiScanner hiSlicer;
  explicit Scanners(const ConditionedSignal& sig)
      : pulse(sig), hiZero(sig, CrossingFinder::Mode::Zero), hiSlicer(sig, CrossingFinder::Mode::Slicer) {}
};

Found DecodeNext(const ConditionedSignal& sig, std::uint32_t from, Scanners& sc) {
  const std::uint32_t n = sig.size();
  const std::uint32_t step = std::max<std::uint32_t>(64, sig.rate / kScanStepDivisor);
  sc.pulse.Restart(from);
  sc.hiZero.Restart(from);
  sc.hiSlicer.Restart(from);
  for (std::uint32_t e = std::min(n, from + step);; e = std::min(n, e + step)) {
    std::optional<PulseLock> pl = sc.pulse.Scan(e);
    std::optional<HiLock> hz = sc.hiZero.Scan(e);
    std::optional<HiLock> hs = sc.hiSlicer.Scan(e);
    const std::uint32_t hiAt = std::min(hz ? hz->finder.at() : n, hs ? hs->finder.at() : n);
    if ((hz || hs) && (!pl || hiAt <= pl->lockPos)) {
      // High speed: read with both kinds of crossing (the other one locked
      // on the same leader, if it can) and keep the reading its checks like
      // best.
      const std::uint32_t header = (hz ? *hz : *hs).headerPos;
      std::uint32_t giveUp = hiAt + 1;
      // The two readings are independent: the slicer's runs beside the zero
      // crossings' on a thread of its own where one can be started.
      struct Reading {
        std::optional<SoftTrack> track;
        std::uint32_t stop = 0;
        bool locked = false;
      };
      auto read = [&](int mode, std::optional<HiLock> lock) {
        Reading r;
        if (!lock) {
          HiScanner again(sig, mode == 0 ? CrossingFinder::Mode::Zero : CrossingFinder::Mode::Slicer);
          again.Restart(header > from + sig.rate / 50 ? header - sig.rate / 50 : from);
          lock = again.Scan(std::min(n, hiAt + sig.rate / 2));
          if (!lock) return r;
        }
        r.locked = true;
        r.track = DecodeHiTrack(sig, *lock, r.stop);
        return r;
      };
      Reading readings[2];
      std::thread slicer;
      try {
        slicer = std::thread([&] { readings[1] = read(1, hs); });
      } catch (const std::system_error&) {
        readings[1] = read(1, hs);
      }
      readings[0] = read(0, hz);
      if (slicer.joinable()) slicer.join();
      std::optional<SoftTrack> best;
      for (Reading& r : readings) {
        if (!r.locked) continue;
        if (!r.track) {
          giveUp = std::max(giveUp, r.stop);
          continue;
        }
        if (!best || Faults(*r.track) < Faults(*best)) best = std::move(r.track);
      }
      if (best) {
        const std::uint32_t next = std::max(best->endPos, from + 1);
        return {std::move(best), next};
      }
      // Nothing here after all: both high-speed walks go on after it.
      sc.hiZero.Restart(giveUp);
      sc.hiSlicer.Restart(giveUp);
    } else if (pl) {
      std::uint32_t giveUp = 0;
      std::optional<SoftTrack> t = DecodePulseTrack(sig, *pl, giveUp);
      if (t) {
        const std::uint32_t next = std::max(t->endPos, from + 1);
        return {std::move(t), next};
      }
      sc.pulse.Restart(std::max(giveUp, pl->lockPos + 1));
    }
    if (e >= n && !pl && !hz && !hs) break;
  }
  return {std::nullopt, n};
}

// Decodes the conditioned signal (released once read) into files.
void DecodeAll(ConditionedSignal& sig, std::uint32_t sampleCount, TapeFileList& files) {
  const std::uint32_t n = sig.size();
  Scanners scanners(sig);
  std::vector<RescuedFile> found;
  std::uint32_t pos = 0;
  while (pos < n) {
    Found f = DecodeNext(sig, pos, scanners);
    if (f.track) {
      std::vector<SoftTrack> parts = SplitBackToBack(std::move(*f.track));
      if (auto rest = CutAtProvenEnd(parts.back())) f.next = *rest;
      for (SoftTrack& t : parts) {
        RescuedFile r;
        r.track = std::move(t);
        r.scanStart = pos;
        found.push_back(std::move(r));
      }
    }
    pos = std::min(n, std::max(f.next, pos + 1));
  }
  sig.values.Release();
  for (RescuedFile& r : found) RepairAndCheck(r);
  std::vector<RescuedFile> merged = MergeCopies(found);
  std::size_t number = 1;
  for (RescuedFile& r : merged) {
    // A record is listed only with its bytes and their positions.
    LedgerBytes raw;
    LedgerArray<std::uint32_t> positions;
    const std::vector<std::uint8_t> bytes = RawOf(r.track);
    const std::vector<std::uint32_t> at = BytePositionsOf(r.track, bytes.size());
    if (!raw.AssignCopy(bytes.data(), bytes.size()) || !positions.AssignCopy(at.data(), at.size())) continue;
    TapeFile* file = files.AppendNew();
    if (!file) return;
    FillRecord(r, sampleCount, std::move(raw), std::move(positions), *file);
    std::string name = "file ";
    name.append(std::to_string(number));
    if (!r.mergedFrom.empty()) {
      name.append(" (merged");
      for (std::size_t k = 0; k < r.mergedFrom.size(); ++k) {
        name.push_back(k ? '+' : ' ');
        name.append(std::to_string(r.mergedFrom[k]));
      }
      name.push_back(')');
    }
    file->SetName(name);
    ++number;
  }
}

}  // namespace

void RescueAll(const Recording& rec, const WavFrames* frames, TapeFileList& files) {
  ConditionedSignal sig;
  if (!(frames ? Condition(*frames, sig) : Condition(rec, sig))) return;
  DecodeAll(sig, rec.sampleCount, files);
}

TapeLoad RescueTapeFiles(const std::string& path, Recording& rec, TapeFileList& files) {
  TapeLoad load;
  if (!files.empty()) files.Clear();
  rec.Release();
  {
    // The tape is read from the file's frames before the recording is
    // loaded, so the conditioned signal and the samples are never held at
    // once. What cannot be read here fails again below, with the reader's
    // own message.
    FileSource file;
    WavFrames frames;
    ConditionedSignal sig;
    if (file.Open(path) && !OpenWavFrames(file, path, frames) && Condition(frames, sig)) {
      DecodeAll(sig, frames.count(), files);
    }
  }
  if ((load.readFailure = LoadWav(path, rec))) {
    files.Clear();
    return load;
  }
  for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
  load.found = !files.empty();
  return load;
}

}  // namespace bitloom
