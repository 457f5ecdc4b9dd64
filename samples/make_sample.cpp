// Writes the bundled sample recording: a clean WAV made by Bitloom's own writer
// from the three sample tape images, one at each speed.

#include <cstdio>

#include "decode/tape_file.h"
#include "samples/sample_tapes.h"
#include "save/save_output.h"

int main(int argc, char** argv) {
  using namespace bitloom;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 64;
  }
  TapeFileList files;
  for (const SampleTape& tape : SampleTapes()) {
    TapeFile* f = files.AppendNew();
    if (!f || !f->raw.AssignCopy(tape.raw.data(), tape.raw.size())) return 1;
    f->speed = tape.speed;
    f->selected = 1;
  }
  if (auto failure = WriteSave(files, SaveKind::Wav, kSamplePauseSeconds, argv[1])) {
    std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->text.c_str());
    return 1;
  }
  return 0;
}
