#include "rescue/rescue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/cores.h"
#include "base/parallel.h"
#include "base/stretch_walk.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "rescue/exact_floor.h"
#include "rescue/hi_rescue.h"
#include "rescue/hi_template.h"
#include "rescue/merge.h"
#include "rescue/pulse_rescue.h"
#include "rescue/signal.h"
#include "rescue/structure.h"
#include "rescue/track_record.h"
#include "wav/byte_source.h"

namespace bitloom {

namespace {

// Both detectors walk the recording side by side in steps of this length.
constexpr std::uint32_t kScanStepDivisor = 20;  // of the sample rate: 50 ms

// Leader cells the envelope must have followed before a lock that came to
// nothing is read again by the pulse's shape.
constexpr double kShapeLeaderCells = 64;

// Below this many samples left after a high-speed leader, starting a thread
// for the second reading costs more than it can save.
constexpr std::uint32_t kThreadSamples = 1u << 16;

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

// Whether reading `a` is to replace `b`: the one with fewer faults, except
// that where both hold their checks a reading of a known kind is not given up
// for one of no known kind, which has no checks to fail.
bool ReadsBetter(const SoftTrack& a, const SoftTrack& b) {
  const auto known = [](const SoftTrack& t) {
    RescuedFile r;
    r.track = t;
    RepairAndCheck(r);
    return KindOf(t.speed, r.payload) != PayloadKind::Other;
  };
  const std::size_t fa = Faults(a), fb = Faults(b);
  if (fa < 100000 && fb < 100000) {
    const bool ka = known(a), kb = known(b);
    if (ka != kb) return ka;
  }
  return fa < fb;
}

// How a Level I/II reading stands by its own bytes, to choose between two
// ways of judging its cells (lower is better): a kind of file over none, then
// fewer failing checks, then a length its structure gives. Their doubts are
// not weighed: each judge doubts on a scale of its own.
std::tuple<int, std::size_t, int> Standing(const SoftTrack& t) {
  RescuedFile r;
  r.track = t;
  RepairAndCheck(r);
  std::size_t failing = 0;
  for (const CheckedSpan& span : Checks(t.speed, r.payload)) failing += span.holds ? 0 : 1;
  const bool kind = KindOf(t.speed, r.payload) != PayloadKind::Other;
  const std::optional<std::size_t> length = kind ? StructuralLength(t.speed, r.payload) : std::nullopt;
  return {kind ? 0 : 1, failing, length == r.payload.size() ? 0 : 1};
}

// The cores the walk's threads are at work on: a high-speed file's second
// reading is given a thread of its own only where a core is left for it, as
// it is stopped unread wherever the first one is proven.
class WalkCores {
 public:
  explicit WalkCores(unsigned cores) : cores_(cores) {}
  // A walk's own thread, which holds its core whatever the others do.
  void Hold() { busy_.fetch_add(1, std::memory_order_relaxed); }
  bool Take() {
    for (unsigned busy = busy_.load(std::memory_order_relaxed); busy < cores_;) {
      if (busy_.compare_exchange_weak(busy, busy + 1, std::memory_order_relaxed)) return true;
    }
    return false;
  }
  void Give() { busy_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  const unsigned cores_;
  std::atomic<unsigned> busy_{0};
};

// Gives back a core taken for a reading, however the reading ends.
struct CoreGiven {
  WalkCores& cores;
  ~CoreGiven() { cores.Give(); }
};

struct Scanners {
  PulseScanner pulse;
  HiScanner hiZero;
  HiScanner hiSlicer;
  WalkCores& cores;
  Scanners(const ConditionedSignal& sig, WalkCores& walkCores)
      : pulse(sig),
        hiZero(sig, CrossingFinder::Mode::Zero),
        hiSlicer(sig, CrossingFinder::Mode::Slicer),
        cores(walkCores) {}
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
      // crossings' on a thread of its own where the file can be long enough
      // to pay for one. A zero-crossing reading that fails no check and
      // doubts no bit is kept whatever the slicer's reads, so that one is
      // then not needed: it is stopped, or not started.
      struct Reading {
        std::optional<SoftTrack> track;
        std::uint32_t stop = 0;
        bool locked = false;
      };
      std::atomic<bool> unwanted{false};
      auto read = [&](CrossingFinder::Mode mode, std::optional<HiLock> lock) {
        Reading r;
        if (!lock) {
          HiScanner again(sig, mode);
          again.Restart(header > from + sig.rate / 50 ? header - sig.rate / 50 : from);
          lock = again.Scan(std::min(n, hiAt + sig.rate / 2));
          if (!lock) return r;
        }
        r.locked = true;
        r.track =
            DecodeHiTrack(sig, *lock, r.stop, mode == CrossingFinder::Mode::Slicer ? &unwanted : nullptr);
        return r;
      };
      Reading readings[2];
      std::optional<std::size_t> zeroFaults;
      bool proven = false;
      const bool aside = n - std::min(n, header) >= kThreadSamples && sc.cores.Take();
      RunPieces(aside ? 2 : 1, [&](std::size_t piece) {
        if (piece == 1) {
          const CoreGiven given{sc.cores};
          readings[1] = read(CrossingFinder::Mode::Slicer, hs);
          return;
        }
        readings[0] = read(CrossingFinder::Mode::Zero, hz);
        // Repairs leave a bit read in doubt in doubt: only a reading without
        // one can be proven.
        if (readings[0].track && std::none_of(readings[0].track->bits.begin(), readings[0].track->bits.end(),
                                              [](const SoftBit& b) { return b.doubt != 0; })) {
          zeroFaults = Faults(*readings[0].track);
        }
        proven = zeroFaults == std::size_t{0};
        if (proven) unwanted.store(true, std::memory_order_relaxed);
      });
      if (!aside && !proven) readings[1] = read(CrossingFinder::Mode::Slicer, hs);
      std::optional<SoftTrack> best;
      if (proven) {
        best = std::move(readings[0].track);
      } else {
        // The first reading found is kept unless the other fails fewer checks.
        for (const Reading& r : readings) {
          if (r.locked && !r.track) giveUp = std::max(giveUp, r.stop);
        }
        if (readings[0].track) best = std::move(readings[0].track);
        if (readings[1].track &&
            (!best || Faults(*readings[1].track) < (zeroFaults ? *zeroFaults : Faults(*best)))) {
          best = std::move(readings[1].track);
        }
        // Neither crossing reading is proven, and the one kept doubts a bit
        // (one that doubts none read a clean signal, whose bytes are what
        // they are): the cycles' waveforms are read too, and kept where
        // their checks hold better.
        const bool doubted = !best || std::any_of(best->bits.begin(), best->bits.end(),
                                                  [](const SoftBit& b) { return b.doubt != 0; });
        if (std::optional<SoftTrack> wave =
                doubted ? DecodeHiByWaveform(sig, hz ? *hz : *hs) : std::nullopt) {
          // Where it guessed bits in a dropout, only by failing fewer checks:
          // copies of the file are merged by the crossings' bit counts.
          const bool guessed = std::any_of(wave->bits.begin(), wave->bits.end(),
                                           [](const SoftBit& b) { return b.doubt == 2; });
          const bool better = !best || (guessed ? Faults(*wave) / 100000 < Faults(*best) / 100000
                                                : ReadsBetter(*wave, *best));
          if (better) best = std::move(wave);
        }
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
      // Where the envelope's reading fails a check with bits in doubt (or
      // finds no sync byte), the cells are read again by the tape's own
      // pulse shape, and that reading is kept where its bytes stand better.
      // A sure reading whose structure fails is what the tape holds.
      const std::size_t faults = t ? Faults(*t) : 0;
      const bool doubted =
          !t || std::any_of(t->bits.begin(), t->bits.end(), [](const SoftBit& b) { return b.doubt != 0; });
      // A lock the envelope could not follow for a leader's worth of cells
      // is no leader to learn a pulse from.
      const bool followed = t || giveUp >= pl->lockPos + kShapeLeaderCells * pl->period;
      if (followed && (!t || (faults != 0 && doubted))) {
        std::uint32_t shapeGiveUp = 0;
        std::optional<SoftTrack> shaped = DecodePulseTrack(sig, *pl, shapeGiveUp, PulseJudge::Shape);
        if (shaped && (!t || Standing(*shaped) < Standing(*t))) {
          t = std::move(shaped);
        } else if (shaped && t) {
          // Two judges of the same cells: where one doubts a bit the other
          // reads surely, the sure reading stands; where both are sure and
          // differ, the bit is in doubt.
          SoftTrack both = *t;
          const double near = 0.25 * t->cell;
          std::size_t k = 0;
          for (SoftBit& b : both.bits) {
            while (k < shaped->bits.size() && shaped->bits[k].pos + near < b.pos) ++k;
            if (k == shaped->bits.size()) break;
            const SoftBit& o = shaped->bits[k];
            if (std::fabs(static_cast<double>(o.pos) - b.pos) > near || o.doubt == 2 || b.doubt == 2)
              continue;
            if (b.doubt == 1 && o.doubt == 0) {
              b = o;
            } else if (b.doubt == 0 && o.doubt == 0 && b.value != o.value) {
              b.doubt = 1;
            }
          }
          if (Standing(both) < Standing(*t)) t = std::move(both);
        }
      }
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
// One step of the walk over the recording: what a search from `from` found
// (files recorded back to back already apart) and where the next one starts.
// It depends on `from` alone, as each search starts its detectors afresh.
struct WalkStep {
  std::uint32_t from = 0;
  std::vector<SoftTrack> parts;
  std::uint32_t next = 0;
};

WalkStep StepFrom(const ConditionedSignal& sig, std::uint32_t from, Scanners& sc) {
  WalkStep step;
  step.from = from;
  Found f = DecodeNext(sig, from, sc);
  if (f.track) {
    step.parts = SplitBackToBack(std::move(*f.track));
    if (auto rest = CutAtProvenEnd(step.parts.back())) f.next = *rest;
    // The bits are held to the end of the load, beside the whole signal and
    // then the whole recording: no more room than they take.
    for (SoftTrack& t : step.parts) t.bits.shrink_to_fit();
  }
  step.next = std::min(sig.size(), std::max(f.next, from + 1));
  return step;
}

// A long recording is walked in stretches side by side: each stretch is
// walked from its own start, the threads taking the next stretch still to
// do, and the walk from the start then takes each stretch's steps over from
// the first search both make from the same place on. As a step depends on
// where it starts alone, the files are those a single walk finds, however
// many threads and stretches there are. One stretch a thread: each further
// one costs a search past its end (the step that meets the next stretch's
// walk), which more than eats what sharing finer gains.
constexpr std::uint32_t kMinStretchSeconds = 30;
// The walk's and the repairs' threads hold little memory: one a core.
constexpr unsigned kWalkThreads = 16;
constexpr std::uint32_t kStepsPast = 2;

// Where a stretch's walk ahead starts: the first quiet moment from `first`
// on, between files, where a search finds the next file as the walk from the
// start will (a search started inside a file can read on through it and the
// next). Only the time the walks take depends on it.
constexpr std::uint32_t kQuietDivisor = 50;  // of the sample rate: 20 ms
constexpr int kQuietLevel = static_cast<int>(kConditionedLevel / 8);

std::uint32_t QuietStart(const ConditionedSignal& sig, std::uint32_t first, std::uint32_t end) {
  const std::int16_t* y = sig.values.data();
  const std::uint32_t block = std::max<std::uint32_t>(16, sig.rate / kQuietDivisor);
  std::uint32_t run = 0;
  for (std::uint32_t i = first; i < end; ++i) {
    run = std::abs(int{y[i]}) < kQuietLevel ? run + 1 : 0;
    if (run == block) return i + 1 - block / 2;
  }
  return first;
}

// Where a stretch's walk has started its steps, as far as it has got: the
// walk of the stretch before stops past its end where it meets one of them.
class StepStarts {
 public:
  void Add(std::uint32_t from) {
    const std::lock_guard<std::mutex> hold(lock_);
    froms_.push_back(from);
  }
  bool Has(std::uint32_t from) const {
    const std::lock_guard<std::mutex> hold(lock_);
    return std::binary_search(froms_.begin(), froms_.end(), from);
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::uint32_t> froms_;  // rising, as the walk goes forward
};

std::vector<WalkStep> Walk(const ConditionedSignal& sig, unsigned threads, std::uint32_t stretches) {
  const std::uint32_t n = sig.size();
  stretches = std::max<std::uint32_t>(1, std::min(stretches, n));
  const std::uint32_t length = n / stretches;
  std::vector<std::uint32_t> bounds(stretches + 1);
  for (std::uint32_t k = 0; k < stretches; ++k) bounds[k] = k * length;
  bounds[stretches] = n;
  std::vector<std::vector<WalkStep>> ahead(stretches);
  std::vector<StepStarts> starts(stretches + 1);  // none for the stretch after the last
  std::atomic<std::uint32_t> nextStretch{0};
  WalkCores cores(UsableCores());
  const auto walkStretches = [&] {
    cores.Hold();
    Scanners sc(sig, cores);
    for (std::uint32_t k; (k = nextStretch.fetch_add(1, std::memory_order_relaxed)) < stretches;) {
      const std::uint32_t first = bounds[k], end = bounds[k + 1];
      std::vector<WalkStep>& out = ahead[k];
      try {
        // From a quiet moment, and past the stretch's end until the next
        // stretch's walk has started a step at the same place (a few steps at
        // most), so that the walk from the start meets the next stretch's
        // steps without searching itself.
        std::uint32_t past = 0;
        for (std::uint32_t pos = k == 0 ? 0 : QuietStart(sig, first, end);
             pos < n && (pos < end || (past < kStepsPast && !starts[k + 1].Has(pos)));) {
          past += pos >= end ? 1 : 0;
          starts[k].Add(pos);
          out.push_back(StepFrom(sig, pos, sc));
          pos = out.back().next;
        }
      } catch (const std::exception&) {
        out.clear();  // short of memory: the walk from the start goes through it alone
      }
    }
    cores.Give();
  };
  // Where fewer threads start, the stretches are shared among those there are.
  RunPieces(std::min<unsigned>(threads, stretches), [&](std::size_t) { walkStretches(); });
  std::vector<WalkStep> steps;
  std::optional<Scanners> sc;
  JoinStretchWalks(
      0, n, bounds, ahead,
      [&](WalkStep& step) {
        steps.push_back(std::move(step));
        return steps.back().next;
      },
      [&](std::uint32_t pos) {
        if (!sc) {
          cores.Hold();
          sc.emplace(sig, cores);
        }
        steps.push_back(StepFrom(sig, pos, *sc));
        return steps.back().next;
      });
  return steps;
}

std::vector<WalkStep> Walk(const ConditionedSignal& sig, const WalkThreads* shape) {
  if (shape) return Walk(sig, std::max(1u, shape->threads), shape->stretches);
  const unsigned hw = RescueThreads(kWalkThreads);
  const std::uint32_t minStretch = std::max<std::uint32_t>(1, kMinStretchSeconds * sig.rate);
  const std::uint32_t stretches = std::min<std::uint32_t>(hw, sig.size() / minStretch);
  return Walk(sig, stretches > 1 ? hw : 1, stretches);
}

// Each file's repairs and checks are its own: files are shared out among a
// few threads, every thread taking every so many.
constexpr std::size_t kThreadBits = std::size_t{1} << 16;
void RepairAll(std::vector<RescuedFile>& found) {
  const unsigned hw = RescueThreads(kWalkThreads);
  std::size_t bits = 0;
  for (const RescuedFile& r : found) bits += r.track.bits.size();
  // A few short files are repaired faster than a thread starts.
  const unsigned workers =
      bits < kThreadBits ? 1u : static_cast<unsigned>(std::min<std::size_t>(hw, found.size()));
  RunPieces(workers, [&found, workers](std::size_t w) {
    for (std::size_t i = w; i < found.size(); i += workers) RepairAndCheck(found[i]);
  });
}

// The aside (if any) runs once the conditioned signal is freed and is done
// before the records are listed: beside the repairs, the merges and the
// records' drafts, which hold no ledger blocks.
// The records go to `files` unnamed; copiesOf gets, for each, the record
// numbers (from 1) of the copies it was merged from.
template <typename Aside>
void DecodeAll(ConditionedSignal& sig, std::uint32_t sampleCount, TapeFileList& files,
               std::vector<std::vector<std::uint32_t>>& copiesOf, Aside aside,
               const WalkThreads* shape = nullptr) {
  std::vector<RescuedFile> found;
  for (WalkStep& step : Walk(sig, shape)) {
    for (SoftTrack& t : step.parts) {
      RescuedFile r;
      r.track = std::move(t);
      r.scanStart = step.from;
      found.push_back(std::move(r));
    }
  }
  std::vector<RescuedFile> merged;
  std::vector<RecordDraft> drafts;
  // The conditioned signal is freed before the aside loads anything, so that
  // the two are never held at once; the repairs need neither.
  RunPieces(aside ? 2 : 1, [&](std::size_t piece) {
    if (piece == 1) {
      sig.values.Release();
      (*aside)();
      return;
    }
    if (!aside) sig.values.Release();
    RepairAll(found);
    merged = MergeCopies(std::move(found));
    drafts.reserve(merged.size());
    for (RescuedFile& r : merged) {
      drafts.push_back(DraftRecord(r, sampleCount));
      // Drafted: its bits give way to the recording being loaded.
      r.track.bits = {};
    }
  });
  std::vector<std::uint32_t> recordOf(merged.size(), 0);  // by place in merged, from 1
  std::uint32_t number = 0;
  for (std::size_t m = 0; m < merged.size(); ++m) {
    RescuedFile& r = merged[m];
    // A record is listed only with its bytes and their positions.
    LedgerBytes raw;
    LedgerArray<std::uint32_t> positions;
    if (!AllocateRecord(drafts[m], raw, positions)) continue;
    TapeFile* file = files.AppendNew();
    if (!file) return;
    PlaceRecord(drafts[m], std::move(raw), std::move(positions), *file);
    recordOf[m] = ++number;
    std::vector<std::uint32_t>& copies = copiesOf.emplace_back();
    for (std::uint32_t c : r.mergedFrom) {
      if (c >= 1 && c <= m && recordOf[c - 1]) copies.push_back(recordOf[c - 1]);
    }
  }
}

void FrameAll(TapeFileList& files) {
  for (TapeFile* f = files.head(); f; f = f->next.get()) FrameAndClassify(*f);
}

// The exact decoder's reading of the recording, framed.
void DecodeExactly(const Recording& rec, TapeFileList& exact) {
  DemodulateAll(rec, exact);
  FrameAll(exact);
}

}  // namespace

void RescueAll(const Recording& rec, const WavFrames* frames, TapeFileList& files, const WalkThreads* shape) {
  TapeFileList rescued, exact;
  std::vector<std::vector<std::uint32_t>> copiesOf;
  ConditionedSignal sig;
  if (frames ? Condition(*frames, sig) : Condition(rec, sig)) {
    DecodeAll(sig, rec.sampleCount, rescued, copiesOf, static_cast<void (*)()>(nullptr), shape);
  }
  FrameAll(rescued);
  DecodeExactly(rec, exact);
  KeepExactReadings(rescued, copiesOf, exact, files);
}

TapeLoad RescueTapeFiles(const std::string& path, Recording& rec, TapeFileList& files) {
  TapeLoad load;
  if (!files.empty()) files.Clear();
  rec.Release();
  // The recording is loaded once the conditioned signal is freed, so that the
  // two are never held at once: beside the repairs and merges. The ledger is
  // not shared between threads: nothing else holds or frees ledger blocks then.
  TapeFileList rescued, exact;
  std::vector<std::vector<std::uint32_t>> copiesOf;
  const auto loadRecording = [&] { load.readFailure = LoadWav(path, rec); };
  bool loaded = false;
  {
    // The tape is read from the file's frames before the recording is
    // loaded. What cannot be read here fails again below, with the reader's
    // own message.
    FileSource file;
    WavFrames frames;
    ConditionedSignal sig;
    if (file.Open(path) && !OpenWavFrames(file, path, frames) && Condition(frames, sig)) {
      DecodeAll(sig, frames.count(), rescued, copiesOf, &loadRecording);
      loaded = true;
    }
  }
  if (!loaded) loadRecording();
  if (load.readFailure) {
    rescued.Clear();
    exact.Clear();
    return load;
  }
  // The exact decoder's reading, which rescue never falls below; after the
  // rescued tracks are freed, so that the load holds no more than before.
  DecodeExactly(rec, exact);
  FrameAll(rescued);
  KeepExactReadings(rescued, copiesOf, exact, files);
  for (TapeFile* f = files.head(); f; f = f->next.get()) f->sampleRate = rec.sampleRate;
  load.found = !files.empty();
  return load;
}

}  // namespace bitloom
