#pragma once
// The opt-in rescue decoder: finds the tape files of a recording as the exact
// decoder does, but reads them from a conditioned signal, follows the bit
// clock through speed errors, wow and dropouts, splits files recorded back to
// back, repairs what the files' own checks can prove, marks the bytes it is
// unsure of, and offers a merged file where it finds copies of one file.

#include <cstdint>
#include <string>

#include "decode/tape_file.h"
#include "decode/tape_load.h"
#include "wav/recording.h"
#include "wav/wav_reader.h"

namespace bitloom {

// How the walk over the recording is shared out: the threads, and the
// stretches they take in turn. The files found do not depend on it; by
// default a stretch for each of up to sixteen threads, none shorter than half a
// minute.
struct WalkThreads {
  unsigned threads = 1;
  std::uint32_t stretches = 1;
};

// Appends every file found to `files` (named and framed), in the order of the
// recording, merged files after the last of their copies; every file the
// exact decoder reads OK from `rec` is among them with the exact decoder's
// bytes. The signal is read from `frames` when given (the two channels of a
// stereo recording weighed apart), else from the recording's merged samples.
void RescueAll(const Recording& rec, const WavFrames* frames, TapeFileList& files,
               const WalkThreads* shape = nullptr);

// The load sequence with the rescue decoder in place of the exact one: the
// rescue decoder over the file's frames, then the reader and the exact
// decoder, framing and classification, and the files as RescueAll lists
// them. Read failures are the reader's.
TapeLoad RescueTapeFiles(const std::string& path, Recording& rec, TapeFileList& files);

}  // namespace bitloom
