#pragma once
// High speed read by the cycles' waveforms rather than their zero crossings.
// A bit is one cycle, short for 1 and long for 0, so the tape is the run of
// short and long cycles that best matches the signal. The waveforms of both
// are learnt from the leader (hundreds of alternating cycles, whose average
// holds what a band limit, a deck or an echo did to them), kept per bit
// before, as a low-pass makes a cycle lean on its neighbour, and followed
// through the file. Each cycle is taken as the one that, with the best cycle
// after it, fits the signal best, its length following the speed. Where
// nothing fits for a while the signal is searched for where cycles fit again
// (a dropout: the bits between are guesses) or the file has ended.

#include <atomic>
#include <optional>

#include "rescue/hi_rescue.h"
#include "rescue/signal.h"
#include "rescue/soft_bits.h"

namespace bitloom {

// Reads the file a lock was made on (by either kind of crossing). Nullopt
// when no sync byte follows the leader, or once `stop` is set.
std::optional<SoftTrack> DecodeHiByWaveform(const ConditionedSignal& sig, const HiLock& lock,
                                            const std::atomic<bool>* stop = nullptr);

}  // namespace bitloom
