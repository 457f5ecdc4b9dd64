/*
 * Loads an input for a subcommand and turns the outcome into messages and an exit code, lists one
 * decoded file's content, and reads the file numbers a user typed. Load fills the Session whose
 * files the callers then walk.
 */
#include "cli/cli_session.h"

#include <sstream>

#include "analysis/content_view.h"
#include "decode/tape_load.h"
#include "intake/tape_open.h"
#include "rescue/rescue.h"

namespace bitloom {

void PrintMessage(const UserMessage& m, Io io) { io.err << m.title << ": " << m.text << "\n"; }

int Load(const std::string& path, Session& s, Io io) {
  const AnyTapeLoad opened = LoadAnyTape(
      path, s.rec, s.files, s.intake, [&s](const std::string& p, Recording& rec, TapeFileList& files) {
        // The Session's flag picks the decoder at the moment LoadAnyTape asks for one.
        return s.rescue ? RescueTapeFiles(p, rec, files) : LoadTapeFiles(p, rec, files);
      });
  const TapeLoad& load = opened.load;
  // A file that could not be read says why; that no header was found would
  // only hide it.
  if (load.readFailure) {
    PrintMessage(*load.readFailure, io);
    return 2;
  }
  for (const UserMessage& note : opened.notes) PrintMessage(note, io);
  if (!load.found) PrintMessage(NoTapeFileMessage(kNoHeaderDetected), io);
  return load.found ? 0 : 1;
}

void SelectAndFill(TapeFile& file, CapturedList& list) {
  list.sink.Clear();
  ShowFileContent(&file, DefaultViewTab(&file), list.context);
}

std::optional<std::set<std::size_t>> ParseFileList(const std::string& text, std::size_t count) {
  std::set<std::size_t> chosen;
  if (text == "all") {
    for (std::size_t i = 1; i <= count; ++i) chosen.insert(i);
    return chosen;
  }
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // Nine digits at most keep stoul within a 32-bit unsigned long. "1,,2" is malformed, "2,1,2"
    // gives {1, 2}, and 0 or a number above count passes, so callers check the range.
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 9)
      return std::nullopt;
    chosen.insert(std::stoul(item));
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace bitloom
