/*
 * Works out which kinds, options and speeds a save may use for the files chosen, and moves options
 * that no longer fit back to ones that do. ChoicesFor fills the table from the export kind rows
 * and the speed table, and a speed is open exactly when its reason stays empty. Settled asks that
 * table about the kind first, then about the speed.
 */
#include "save/save_choices.h"

#include "decode/speed_table.h"
#include "save/file_export.h"

namespace bitloom {

SaveChoices ChoicesFor(const std::vector<const TapeFile*>& chosen, SaveKind kind) {
  SaveChoices c;
  for (const ExportKind& row : ExportKinds()) {
    bool all = row.perFile ? !chosen.empty() : true;
    for (const TapeFile* f : chosen) all = all && !(row.refusal && row.refusal(*f));
    c.kinds.at(static_cast<std::size_t>(row.kind)) = all;
  }
  const ExportKind& chosenKind = ExportKindOf(kind);
  c.trs80Text = chosenKind.text();
  c.verboseAndTiming = chosenKind.disassemblyOptions;
  c.pause = chosenKind.pause;
  for (const SpeedDescriptor& row : kSpeeds) {
    const TapeSpeed speed = row.speed;
    std::string& why = c.speedReasons[static_cast<std::size_t>(speed)];
    if (chosen.empty()) {
      why = "no file is chosen";
    } else if (chosenKind.perFile) {
      why = "only " +
            ListedKinds(
                &ExportKind::dialogName, [](const ExportKind& k) { return !k.perFile; }, "and") +
            " are converted";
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
  // The table is built again because the line above may have changed the kind, and the speeds
  // offered depend on it.
  if (options.speed && !ChoicesFor(chosen, options.kind).Speed(*options.speed)) options.speed.reset();
  return options;
}

}  // namespace bitloom
