// Writes a clean Level II recording of what a worn tape reads as: a SYSTEM
// tape whose second block fails its checksum, then a BASIC program. The
// smoke tests find the fault from the window.
//   bitloom-make-worn-tape OUT.wav

#include <cstdio>

#include "decode/tape_file.h"
#include "save/save_output.h"
#include "tests/support/tape_bytes.h"

int main(int argc, char** argv) {
  using namespace bitloom;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 64;
  }
  // The failed block is long enough that its line can be scrolled to the list's top.
  test::Bytes first(64), second(256);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(0x80 + i);
  test::Bytes system = test::SystemTape("WORN01", {{0x7000, first}, {0x7040, second}}, 0x7000);
  system[system.size() - 4] ^= 0x5A;  // the second block's checksum, before 78h and the entry
  const test::Bytes program = test::Level2Program(0x42E9, {{10, test::Text("\xB2 \"AFTER\"")}});
  TapeFileList files;
  for (const test::Bytes& raw : {system, test::Level2BasicTape('A', program)}) {
    TapeFile* f = files.AppendNew();
    if (!f || !f->raw.AssignCopy(raw.data(), raw.size())) return 1;
    f->speed = TapeSpeed::L2;
    f->selected = 1;
  }
  if (auto failure = WriteSave(files, SaveKind::Wav, 1, argv[1])) {
    std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->text.c_str());
    return 1;
  }
  return 0;
}
