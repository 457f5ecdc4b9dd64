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

// Appends every file found to `files` (named; framing is the caller's), in the
// order of the recording, merged files after the last of their copies.
// `channels` may be null or hold the two channels of a stereo recording
// (used up by the decoder).
void RescueAll(const Recording& rec, ChannelSamples* channels, TapeFileList& files);

// The load sequence with the rescue decoder in place of the exact one: the
// reader (keeping both channels of a stereo recording for the decoder), the
// rescue decoder, framing and classification, and the names.
TapeLoad RescueTapeFiles(const std::string& path, Recording& rec, TapeFileList& files);

}  // namespace bitloom
