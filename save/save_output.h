#pragma once
// The write step of a save, shared by the window and the command-line tool:
// the selected files as an emulator cassette file or a clean WAV, put in place
// safely, and the output name proposed from the first selected file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/path_name.h"
#include "base/user_message.h"
#include "decode/tape_file.h"

namespace bitloom {

// What a save writes. The values are the places of the two usable kind buttons
// among the eight of the save setup dialog.
enum class SaveKind : std::uint32_t {
  Cas = 0,  // an emulator cassette file: the raw bytes back to back
  Wav = 7,  // a clean recording made from the bytes
};

// Files of different speeds need a gap between them: a real machine has to
// be switched to the other speed before the next one starts.
inline constexpr std::uint32_t kMixedSpeedPause = 2;
// Whether files of these speeds mix speeds.
bool SpeedsMixed(std::span<const TapeSpeed> speeds);
// The pause proposed between files: kMixedSpeedPause when they mix speeds.
inline std::uint32_t ProposedPause(bool mixedSpeeds) { return mixedSpeeds ? kMixedSpeedPause : 0; }

inline constexpr const char* kWavTooLarge =
    "The WAV file would be larger than 4 GiB\nchoose fewer files or a shorter pause";

// Writes the files whose `selected` is set, in list order; a WAV has a pause of
// pauseSeconds between each two of them (none when 0). nullopt on success; on
// failure the message to show, and an existing file at path is left as it was.
std::optional<UserMessage> WriteSave(const TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path);

// name, "(bad)" for a file that did not decode cleanly, the content and speed
// extensions, ".cas" or ".wav". A name that would pass kMaxPathLength is cut,
// keeping everything after it.
std::string ProposeSaveName(const TapeFile& firstSelected, SaveKind kind);

// What a save that succeeded wrote where, for the user: the selected files
// (by name when there is one), the kind, the size of what was written, the path.
UserMessage SavedMessage(const TapeFileList& files, SaveKind kind, std::uintmax_t bytes,
                         const std::string& path);

}  // namespace bitloom
