#pragma once
// bitloom-cli extract: every decoded file of a recording in the forms it is
// used in, into a folder of its own, with an index of what was written.

#include <string>

#include "cli/cli_session.h"

namespace bitloom {

// DIR/<recording name without .wav>: the name, for checking beforehand that
// no two recordings share a folder.
std::string ExtractFolder(const std::string& outDir, const std::string& recordingPath);

// Writes into ExtractFolder(outDir, path): per file the .cas and the natural
// forms of its kind, named from the tape with one extension, and index.json.
// The written paths go to out, one a line. Returns the load status (0, 1, 2),
// or 1 when something could not be written. With rescue, the rescue decoder
// reads the recording.
int ExtractRecording(const std::string& path, const std::string& outDir, bool pcText, const ReadChoice& read,
                     Io io);

}  // namespace bitloom
