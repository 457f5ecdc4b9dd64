// What the save setup offers for each mix of chosen files.

#include "save/save_choices.h"

#include "save/file_export.h"

#include <gtest/gtest.h>

#include "tests/support/tape_bytes.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

using K = SaveKind;

// One file for each mix of speed and content the tests choose from. They hold only as many bytes
// as the choices need, since nothing is decoded or written here.
struct Files {
  TapeFile l2Basic, hiBasic, l1Basic, l2System, hiSystem, hiUnknown;
  Files() {
    const test::Bytes system = test::SystemTape("GAME", {{0x5000, {1}}}, 0x5000);
    test::FillTapeFile(l2Basic, L2, Basic, test::Bytes{0x00, 0xA5, 0xD3});
    test::FillTapeFile(hiBasic, HI, Basic, test::Bytes{0x55}, test::Bytes{0xD3});
    test::FillTapeFile(l1Basic, L1, Basic, test::Bytes{0x00, 0xA5});
    test::FillTapeFile(l2System, L2, System, system);
    test::FillTapeFile(hiSystem, HI, System, test::Bytes{0x55},
                       test::Bytes(system.begin() + 257, system.end()));
    test::FillTapeFile(hiUnknown, HI, Unknown, test::Bytes{0x55}, test::Bytes{0x01});
    int n = 1;
    for (TapeFile* f : {&l2Basic, &hiBasic, &l1Basic, &l2System, &hiSystem, &hiUnknown})
      f->name = "file " + std::to_string(n++);
  }
};

TEST(SaveChoices, KindsAndSpeedsAreOfferedOnlyWhenEveryChosenFileCanTakeThem) {
  const Files f;
  struct Row {
    std::vector<const TapeFile*> chosen;
    std::vector<K> kinds;
    std::vector<TapeSpeed> speeds;
  };
  // The kinds for several files are those that each of them could take alone: Basic with System
  // leaves Analysis but no listing, and Unknown removes Analysis too. With nothing chosen, CAS and
  // WAV remain but no speed.
  const Row rows[] = {
      {{}, {K::Cas, K::Wav}, {}},
      {{&f.l2Basic}, {K::Cas, K::BasBinary, K::BasAscii, K::Bin, K::Analysis, K::Wav}, {L2, HI}},
      {{&f.l2Basic, &f.hiBasic}, {K::Cas, K::BasBinary, K::BasAscii, K::Bin, K::Analysis, K::Wav}, {L2, HI}},
      // Level I among others stays Level I; the others are converted.
      {{&f.l1Basic, &f.l2Basic}, {K::Cas, K::BasAscii, K::Bin, K::Analysis, K::Wav}, {L2, HI}},
      {{&f.l1Basic}, {K::Cas, K::BasAscii, K::Bin, K::Analysis, K::Wav}, {L1}},
      {{&f.l2System, &f.hiSystem}, {K::Cas, K::Cmd, K::Asm, K::Bin, K::Analysis, K::Wav}, {L2, HI}},
      {{&f.l2Basic, &f.hiSystem}, {K::Cas, K::Bin, K::Analysis, K::Wav}, {L2, HI}},
      {{&f.hiUnknown, &f.l2System}, {K::Cas, K::Bin, K::Wav}, {L2, HI}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    // Asks with CAS because speeds are offered only for kinds that can be converted.
    const SaveChoices c = ChoicesFor(rows[i].chosen, K::Cas);
    for (const ExportKind& row : ExportKinds()) {
      const K k = row.kind;
      const bool offered = std::find(rows[i].kinds.begin(), rows[i].kinds.end(), k) != rows[i].kinds.end();
      EXPECT_EQ(c.Kind(k), offered) << static_cast<int>(k);
    }
    for (TapeSpeed s : {L1, L2, HI}) {
      const bool offered = std::find(rows[i].speeds.begin(), rows[i].speeds.end(), s) != rows[i].speeds.end();
      EXPECT_EQ(c.Speed(s), offered) << SpeedLabel(s);
      // A reason is given exactly when the speed is not offered.
      EXPECT_EQ(c.SpeedReason(s).empty(), offered) << c.SpeedReason(s);
    }
    EXPECT_EQ(c.names, !rows[i].chosen.empty());
  }
  // The reason names the file that stands in the way.
  EXPECT_EQ(ChoicesFor({&f.l1Basic}, K::Wav).SpeedReason(HI),
            "file 3 is a Level I file, and Level I files stay Level I");
  EXPECT_EQ(ChoicesFor({&f.l2Basic, &f.l1Basic}, K::Wav).SpeedReason(L1),
            "file 1 is not a Level I file, and only Level I files are written at L1");
  // The note lists the files that a conversion passes over.
  EXPECT_EQ(KeptAtOwnSpeedNote({&f.l2Basic, &f.l1Basic}, HI), "file 3 stays Level I");
  TapeFile another = {};
  another.speed = L1;
  another.name = "file 7";
  EXPECT_EQ(KeptAtOwnSpeedNote({&f.l1Basic, &f.l2Basic, &another}, L2), "file 3 and file 7 stay Level I");
  // At L1 nothing is held back from a conversion, so there is no note.
  EXPECT_EQ(KeptAtOwnSpeedNote({&f.l1Basic}, L1), "");
}

TEST(SaveChoices, OptionsServeTheKindsTheyApplyTo) {
  const Files f;
  const std::vector<const TapeFile*> chosen = {&f.hiSystem};
  struct Row {
    K kind;
    bool text, asmOptions, pause, speeds;
  };
  // The options follow the kind alone: BasAscii has its text choice here even though the chosen
  // System file cannot be saved as BASIC.
  for (const Row& r :
       {Row{K::Cas, false, false, false, true}, Row{K::Wav, false, false, true, true},
        Row{K::BasAscii, true, false, false, false}, Row{K::Analysis, true, false, false, false},
        Row{K::Asm, true, true, false, false}, Row{K::Cmd, false, false, false, false}}) {
    const SaveChoices c = ChoicesFor(chosen, r.kind);
    EXPECT_EQ(c.trs80Text, r.text) << static_cast<int>(r.kind);
    EXPECT_EQ(c.verboseAndTiming, r.asmOptions) << static_cast<int>(r.kind);
    EXPECT_EQ(c.pause, r.pause) << static_cast<int>(r.kind);
    // HI is the file's own speed, yet it is offered only for CAS and WAV.
    EXPECT_EQ(c.Speed(HI), r.speeds) << static_cast<int>(r.kind);
  }
  EXPECT_EQ(ChoicesFor(chosen, K::Cmd).SpeedReason(L2), "only CAS and WAV are converted");
}

TEST(SaveChoices, AChoiceNoLongerOfferedFallsBack) {
  const Files f;
  SaveOptions o;
  o.kind = K::BasBinary;
  o.speed = HI;
  // Settled returns the corrected options, and storing them clears the speed, so it is set again
  // for the WAV cases below.
  o = Settled(o, {&f.l2Basic});
  EXPECT_EQ(o.kind, K::BasBinary);
  EXPECT_FALSE(o.speed);  // a per-file kind converts nothing
  o.kind = K::Wav;
  o.speed = HI;
  EXPECT_EQ(Settled(o, {&f.l2Basic}).speed, HI);
  EXPECT_EQ(Settled(o, {&f.l2Basic, &f.l1Basic}).speed, HI);  // the Level I file is kept as it is
  o = Settled(o, {&f.l1Basic});
  EXPECT_EQ(o.kind, K::Wav);
  EXPECT_FALSE(o.speed);
  o.kind = K::BasBinary;
  // A System file cannot be saved as a BASIC program, so the kind falls back to CAS, which is
  // offered for any choice of files.
  EXPECT_EQ(Settled(o, {&f.l2System}).kind, K::Cas);
}

}  // namespace
}  // namespace bitloom
