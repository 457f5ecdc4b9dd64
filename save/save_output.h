#pragma once
// The write step of a save, shared by the window and the command-line tool:
// the selected files as an emulator cassette file or a clean WAV (at their own
// speed or converted), put in place safely, and the output names proposed for
// every kind and naming choice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_name.h"
#include "base/user_message.h"
#include "decode/tape_file.h"
#include "save/export_kind.h"
#include "save/output_sink.h"

namespace bitloom {

enum class NameSource { AsSetHere, FromWav };

struct SaveOptions {
  SaveKind kind = SaveKind::Cas;
  std::uint32_t pauseSeconds = 0;  // between files of a WAV
  bool trs80Text = true;           // text kinds: 0Dh line ends and the list's bytes
  bool verbose = false;            // DisASM: comments on ROM entry points
  bool timing = false;             // DisASM: T-states
  std::optional<TapeSpeed> speed;  // CAS and WAV: write every file at this speed
  NameSource name = NameSource::AsSetHere;
  bool typeExtensions = true;  // the chain of content, speed and kind extensions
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

// The files whose `selected` is set, in list order.
std::vector<TapeFile*> SelectedFiles(TapeFileList& files);
std::vector<const TapeFile*> SelectedFiles(const TapeFileList& files);

// One output of the options' kind from these files, put in place safely at
// path: nullopt on success; on failure the message to show, and an existing
// file at path is left as it was. The kinds that put files together take every
// file; a per-file kind takes one.
std::optional<UserMessage> WriteOutput(ExportFiles files, const SaveOptions& options,
                                       const std::string& path);

// Writes the files whose `selected` is set, in list order, as CAS or WAV; a WAV
// has a pause of pauseSeconds between each two of them (none when 0). With a
// speed, each file goes out at that speed (the caller has checked that each
// can). nullopt on success; on failure the message to show, and an existing
// file at path is left as it was.
std::optional<UserMessage> WriteSave(TapeFileList& files, const SaveOptions& options,
                                     const std::string& path);
std::optional<UserMessage> WriteSave(TapeFileList& files, SaveKind kind, std::uint32_t pauseSeconds,
                                     const std::string& path);
// The clean WAV WriteSave writes for these options (whatever their kind), onto
// a sink: for playing it rather than saving it. False when it would be too
// large or a pattern could not be allocated.
bool WriteCleanWavTo(const TapeFileList& files, const SaveOptions& options, OutputSink& out);
// The sample bytes of the WAV WriteSave writes for these options.
std::uint64_t SaveWavSamples(const TapeFileList& files, const SaveOptions& options);

// The name the save proposes for a file: its Bitloom name or the tape's own
// (as options.name says), made safe as a file name, "(bad)" for a file that did
// not decode cleanly, then with typeExtensions the content and speed
// extensions and the kind's, else only the kind's. A name that would pass
// kMaxPathLength is cut, keeping everything after it.
std::string ProposeSaveName(const TapeFile& file, const SaveOptions& options);
std::string ProposeSaveName(const TapeFile& firstSelected, SaveKind kind);

// What a save that succeeded wrote where, for the user: the selected files
// (by name when there is one), the kind, the size of what was written, the path.
UserMessage SavedMessage(const TapeFileList& files, SaveKind kind, std::uintmax_t bytes,
                         const std::string& path);
// The same for files of a per-file kind written into a folder: how many were
// written, and how many that were there already the user kept.
UserMessage FolderSavedMessage(SaveKind kind, std::size_t written, std::size_t kept,
                               const std::string& folder);

// Path separators, control characters and the characters Windows refuses in
// a file name become '_'; a Windows device name (CON, NUL, COM1, ...) gets a
// leading '_'.
std::string SafeFileName(std::string_view name);

// Proposed names for writing these files side by side into one folder: a name
// an earlier file already has (letters compared regardless of case) gets " (2)",
// " (3)", ... after its base name.
std::vector<std::string> ProposeFolderNames(const std::vector<const TapeFile*>& files,
                                            const SaveOptions& options);

}  // namespace bitloom
