#pragma once
// Writes a take to disk while it is recorded: a 16-bit mono WAV whose header
// is brought up to date at every Checkpoint (the recorder calls it once a
// second), flushed to the disk, so that a crash or a pulled plug leaves a
// readable WAV of everything up to the last checkpoint. A write that fails
// (a full disk) stops the writer with a message; the file then holds the take
// up to the last checkpoint, its header saying so.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/user_message.h"

namespace bitloom {

inline constexpr std::uint32_t kTakeHeaderBytes = 44;
// Both size fields are 32-bit.
inline constexpr std::uint64_t kMaxTakeDataBytes = 0xFFFFFFFFu - (kTakeHeaderBytes - 8);

class TakeWriter {
 public:
  TakeWriter() = default;
  ~TakeWriter() { Close(); }
  TakeWriter(const TakeWriter&) = delete;
  TakeWriter& operator=(const TakeWriter&) = delete;

  // Creates (or replaces) path with an empty WAV of this rate.
  std::optional<UserMessage> Open(const std::string& path, std::uint32_t sampleRate);
  // Appends frames. After a failure nothing more is written and the message
  // is kept for failure().
  bool Write(const std::int16_t* frames, std::size_t count);
  // Header brought up to date and everything flushed to the disk.
  bool Checkpoint();
  // A last checkpoint, then the file is closed. The message when it failed.
  std::optional<UserMessage> Close();

  const std::optional<UserMessage>& failure() const { return failure_; }
  std::uint64_t frames() const { return frames_; }
  // Frames the header counts: those safe on disk.
  std::uint64_t checkpointed() const { return checkpointed_; }
  const std::string& path() const { return path_; }

 private:
  bool Fail(int error);
  bool WriteHeader(std::uint64_t dataBytes);
  bool Flush();

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;  // frames not yet handed to the system
  std::string path_;
  std::uint32_t rate_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t checkpointed_ = 0;
  std::optional<UserMessage> failure_;
};

// The name of a take begun at this local time: "take YYYY-MM-DD HH-MM-SS.wav".
std::string TakeFileName(const std::tm& local);

}  // namespace bitloom
