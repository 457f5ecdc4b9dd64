#pragma once
// The write step of a save, shared by the window and the command-line tool:
// the selected files as an emulator cassette file or a clean WAV, put in place
// safely, and the output name proposed from the first selected file.

#include <cstdint>
#include <optional>
#include <string>

#include "app/user_message.h"
#include "decode/tape_file.h"

namespace bitloom {

enum class SaveKind : std::uint32_t { Cas = 0, Wav = 7 };

// Paths and proposed names fit the file dialog's 260-character buffer.
inline constexpr std::size_t kMaxSavePath = 259;

inline constexpr const char* kWavTooLarge =
    "The WAV file would be larger than 4 GiB\nchoose fewer files or a shorter pause";

// Writes the files whose `selected` is set, in list order; a WAV has a pause of
// pauseSeconds between each two of them (none when 0). nullopt on success; on
// failure the message to show, and an existing file at path is left as it was.
std::optional<UserMessage> WriteSave(const TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path);

// name, "(bad)" for a file that did not decode cleanly, the content and speed
// extensions, ".cas" or ".wav". A name that would pass kMaxSavePath is cut,
// keeping everything after it.
std::string ProposeSaveName(const TapeFile& firstSelected, SaveKind kind);

}  // namespace bitloom
