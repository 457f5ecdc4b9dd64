#pragma once
// A take being recorded, decoded as it grows. Frames are appended to a
// recording that keeps its level extremes and block summary up to date, and
// each Decode searches on from where the last file it settled ended. A search
// that runs on to the last frame held is left for the next Decode; one that
// ends before it gives what a load of the whole take gives, as long as the
// level extremes stay as they are. When they change, the files are searched
// for again from the start.

#include <cstddef>
#include <cstdint>

#include "decode/tape_file.h"
#include "wav/recording.h"

namespace bitloom {

// A recorder decodes its take this often: a file is reported well within a
// second of its end.
inline constexpr std::uint32_t kLiveDecodesPerSecond = 4;

// The take's recording and files are the caller's (the window shows them as
// they grow); the take empties both when it starts and leaves them filled.
class LiveTake {
 public:
  LiveTake(Recording& rec, TapeFileList& files, std::uint32_t sampleRate);
  ~LiveTake();
  LiveTake(const LiveTake&) = delete;
  LiveTake& operator=(const LiveTake&) = delete;

  // False when memory for the frames runs out (nothing of them is taken).
  bool Append(const std::int16_t* frames, std::size_t count);

  struct Progress {
    bool restarted = false;    // every file was searched for again: earlier ones may differ
    std::size_t firstNew = 0;  // files from here on are new since the last Decode
  };
  // Finds the files the frames so far settle; each is framed, classified and
  // named "file N".
  Progress Decode();

  const Recording& recording() const { return rec_; }
  Recording& recording() { return rec_; }
  TapeFileList& files() { return files_; }
  const TapeFileList& files() const { return files_; }
  std::size_t fileCount() const { return count_; }
  // Where the search goes on from: every file ending before it is settled.
  std::uint32_t settledUpTo() const { return resume_; }

  // Releases the frames and the files.
  void Release();

 private:
  bool Grow(std::size_t need);

  Recording& rec_;
  TapeFileList& files_;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  std::uint32_t resume_ = 0;
  LevelExtremes decodedWith_;
  LevelExtremes partial_;  // of the frames after the last whole summary block
};

}  // namespace bitloom
