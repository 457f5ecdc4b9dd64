#pragma once
// Finds the tape files in a recording, one per call: both leader detectors run
// side by side from `start` until one locks, its decoder reads the file, and
// one record is appended to the list.

#include <cstddef>
#include <cstdint>

#include "decode/tape_file.h"
#include "wav/recording.h"

namespace bitloom {

// Returns the sample index where the next search starts: always above start;
// sampleCount once the recording is exhausted; the position where a decoder
// gave up (no record); or the new record's endPos.
std::uint32_t DemodulateFrom(const Recording& rec, std::uint32_t start, TapeFileList& files);

// DemodulateFrom on a recording that is still growing. False, with no record
// and next left alone, when the search ran on to the last sample held: more
// samples might change what it finds. True when the outcome is the one the
// whole recording gives (for the same level extremes).
bool DemodulateSettled(const Recording& rec, std::uint32_t start, TapeFileList& files, std::uint32_t& next);

// Searches the whole recording: from 0, then from each returned index until it
// reaches the end. A long recording is searched in stretches on several cores
// (DemodulateInStretches); the list is the same as one walk gives.
void DemodulateAll(const Recording& rec, TapeFileList& files);

// DemodulateAll with the recording cut into this many stretches, each later
// one searched ahead on a thread of its own; the list comes out the same
// whatever the count.
void DemodulateInStretches(const Recording& rec, TapeFileList& files, std::size_t stretches);

}  // namespace bitloom
