// Writes a clean Level II recording of a 245-line BASIC program, long enough
// that its listing fills many screens and some lines run far past the list's
// right edge: the smoke tests scroll it both ways.
//   bitloom-make-long-listing OUT.wav

#include <cstdio>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "save/save_output.h"
#include "tests/support/tape_bytes.h"

int main(int argc, char** argv) {
  using namespace bitloom;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 64;
  }
  constexpr int kLines = 245;
  std::vector<test::BasicLine> lines;
  for (int i = 1; i <= kLines; ++i) {
    std::string text;
    if (i % 20 == 7) {  // a line far wider than the window
      text = "\xB2 \"LINE " + std::to_string(i * 10) + " IS LONG:";
      for (int k = 0; k < 12; ++k) text += " WORD" + std::to_string(k);
      text += " END OF LINE " + std::to_string(i * 10) + "\"";
    } else if (i % 5 == 0) {
      text = "\x93 SECTION " + std::to_string(i / 5);
    } else {
      text = "\xB2 \"THIS IS LINE " + std::to_string(i * 10) + "\"";
    }
    lines.push_back({static_cast<std::uint16_t>(i * 10), test::Text(text)});
  }
  const test::Bytes program = test::Level2Program(0x42E9, lines);
  const test::Bytes tape = test::Level2BasicTape('L', program);

  TapeFileList files;
  TapeFile* f = files.AppendNew();
  if (!f || !f->raw.AssignCopy(tape.data(), tape.size())) return 1;
  f->speed = TapeSpeed::L2;
  f->selected = 1;
  if (auto failure = WriteSave(files, SaveKind::Wav, 0, argv[1])) {
    std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->text.c_str());
    return 1;
  }
  return 0;
}
