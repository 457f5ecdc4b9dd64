#include "save/save_choices.h"

#include "save/file_export.h"

namespace bitloom {

SaveChoices ChoicesFor(const std::vector<const TapeFile*>& chosen, SaveKind kind) {
  SaveChoices c;
  for (SaveKind k : kAllSaveKinds) {
    bool all = OneOutputPerFile(k) ? !chosen.empty() : true;
    for (const TapeFile* f : chosen) all = all && !KindRefusal(*f, k);
    c.kinds[static_cast<std::size_t>(k)] = all;
  }
  c.trs80Text = IsTextKind(kind);
  c.verboseAndTiming = kind == SaveKind::Asm;
  c.pause = kind == SaveKind::Wav;
  for (TapeSpeed speed : {TapeSpeed::L1, TapeSpeed::L2, TapeSpeed::HI}) {
    std::string& why = c.speedReasons[static_cast<std::size_t>(speed)];
    if (chosen.empty()) {
      why = "no file is chosen";
    } else if (OneOutputPerFile(kind)) {
      why = "only CAS and WAV are converted";
    } else {
      why = ChosenSpeedRefusal(chosen, speed).value_or("");
    }
    c.speeds[static_cast<std::size_t>(speed)] = why.empty();
  }
  c.names = !chosen.empty();
  c.typeExtensions = true;
  return c;
}

SaveOptions Settled(SaveOptions options, const std::vector<const TapeFile*>& chosen) {
  if (!ChoicesFor(chosen, options.kind).Kind(options.kind)) options.kind = SaveKind::Cas;
  if (options.speed && !ChoicesFor(chosen, options.kind).Speed(*options.speed)) options.speed.reset();
  return options;
}

}  // namespace bitloom
