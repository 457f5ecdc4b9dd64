#include "cli/cli_session.h"

#include "analysis/content_view.h"
#include "decode/tape_load.h"
#include "intake/tape_open.h"
#include "rescue/rescue.h"

namespace bitloom {

void PrintMessage(const UserMessage& m, Io io) { io.err << m.title << ": " << m.text << "\n"; }

int Load(const std::string& path, Session& s, Io io) {
  const AnyTapeLoad opened = LoadAnyTape(
      path, s.rec, s.files, s.intake, [&s](const std::string& p, Recording& rec, TapeFileList& files) {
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

}  // namespace bitloom
