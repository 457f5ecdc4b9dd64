#pragma once
// What every subcommand shares: where its output goes, and a recording loaded
// exactly as the window's load sequence loads it.

#include <cstddef>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "analysis/list_sink.h"
#include "base/user_message.h"
#include "decode/tape_file.h"
#include "intake/tape_image.h"
#include "wav/recording.h"

namespace bitloom {

inline constexpr int kExitUsage = 64;

// A subcommand's two streams: the terminal's, or buffers when several
// recordings are worked on at once and printed in argument order.
struct Io {
  std::ostream& out;
  std::ostream& err;
};

void PrintMessage(const UserMessage& m, Io io);

// "all" or a comma list of 1-based numbers; nullopt when the text is malformed.
std::optional<std::set<std::size_t>> ParseFileList(const std::string& text, std::size_t count);

// How a command reads its input: the decoder for a recording, the speed for
// a .cas or BASIC text.
struct ReadChoice {
  bool rescue = false;
  IntakeOptions intake;
};

// The recording and its decoded files: reader, demodulation from sample 0,
// framing per record, "file N" names.
struct Session {
  Recording rec;
  TapeFileList files;
  bool rescue = false;   // decode with the rescue decoder
  IntakeOptions intake;  // how a .cas, /CMD or BASIC file is read
  Session() = default;
  explicit Session(const ReadChoice& read) : rescue(read.rescue), intake(read.intake) {}
};

// 0 when at least one file was decoded, 1 when none was found, 2 when the
// reader failed; the messages go to err in the order the window shows them.
// A .cas, /CMD or BASIC file is opened as the window opens it.
int Load(const std::string& path, Session& s, Io io);

// What the window's list box would hold; the CLI has no font, so one pixel a
// character stands in for the measured width.
struct CapturedList {
  VectorListSink sink;
  ListContext context{sink, 1, 9};
  CapturedList() = default;
  CapturedList(const CapturedList&) = delete;
};

// Runs the producer of the file's default tab, as selecting it in the window
// does; the analysers may revise `ok` on the way.
void SelectAndFill(TapeFile& file, CapturedList& list);

}  // namespace bitloom
