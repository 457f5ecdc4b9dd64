#pragma once
// Opening any file a tape can come from: a WAV recording goes to the
// recording's own loader unchanged; a .cas, /CMD or BASIC file is read into
// tape images, and the recording is the clean one the WAV writer makes of
// them, so the strip shows what a saved WAV would hold and every position
// points into it.

#include <functional>
#include <string>
#include <vector>

#include "base/user_message.h"
#include "decode/tape_load.h"
#include "intake/tape_image.h"

namespace bitloom {

// Larger than any collection of tapes: a file above it is not read whole.
inline constexpr std::uint64_t kMaxTapeImageBytes = 1u << 20;

struct AnyTapeLoad {
  TapeLoad load;
  InputKind kind = InputKind::Unknown;
  std::vector<UserMessage> notes;  // to show after the load, which went ahead
};

// The kind of the file at path, from its content (Unknown when it cannot be read).
InputKind DetectFileKind(const std::string& path);

using RecordingLoader = std::function<TapeLoad(const std::string&, Recording&, TapeFileList&)>;

// Releases files and rec, then loads path into them.
AnyTapeLoad LoadAnyTape(const std::string& path, Recording& rec, TapeFileList& files,
                        const IntakeOptions& options, const RecordingLoader& loadRecording);

// The tape files of images, as if decoded from their clean recording: rec
// holds that recording, each file's positions point into it. False when
// memory runs out (rec and files are then empty).
bool OpenTapeImages(const std::vector<TapeImage>& images, std::string_view path, Recording& rec,
                    TapeFileList& files);

}  // namespace bitloom
