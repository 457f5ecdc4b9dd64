/*
 * Keeps the user's choices in setup_, which Show returns on OK, and keeps the controls in step
 * with it. Handlers write a choice into setup_; those that change the files, the kind or the speed
 * then call ShowChoices, which settles the options on what the chosen files allow and sets the
 * controls to match. The file list is held by reference and the chosen files are pointers into it,
 * so it must not change while the dialog runs.
 */
#include "window/save_setup_dlg.h"

#include <string_view>

#include "decode/speed_table.h"
#include "res/resources.h"
#include "save/save_choices.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

namespace ids = res::save_setup;

// The speed buttons, in the order of the table of speeds.
constexpr int kSpeedButtons[] = {ids::kConvertL1, ids::kConvertL2, ids::kConvertHi};
// Catches a speed added to the table without a button. The order is not checked: a speed's enum
// value, cast to an index, picks its button, so the two must stay in step.
static_assert(std::size(kSpeedButtons) == kSpeeds.size());

const char* TemplateToolTip(int control) {
  for (const res::ToolTipEntry& tip : res::SaveSetupToolTips()) {
    if (tip.control == control) return tip.text;
  }
  return "";
}

// A kind's button is the template's radio button that bears the kind's name.
int KindButton(const ExportKind& kind) {
  for (const ui::ControlTemplate& c : res::SaveSetupDialogTemplate().controls) {
    if (c.kind == ui::ControlKind::RadioButton && std::string_view(c.caption) == kind.dialogName) return c.id;
  }
  // The callers use the id untested, so each export kind needs a radio button whose caption equals
  // its dialogName exactly.
  return -1;
}

}  // namespace

std::optional<SaveSetup> CSaveSetupDlg::Show(ui::Dialog& owner, const TapeFileList& files, int shown) {
  CSaveSetupDlg dlg(owner, files, shown);
  if (dlg.RunModal() != ui::kIdOk) return std::nullopt;
  return dlg.setup();
}

CSaveSetupDlg::CSaveSetupDlg(ui::Dialog& owner, const TapeFileList& files, int shown)
    : ui::Dialog(res::SaveSetupDialogTemplate(), &owner), files_(files), shown_(shown) {}

bool CSaveSetupDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  setup_ = {};
  pauseEdited_ = false;
  mixedSpeeds_ = false;

  ui::ListBox list = GetListBox(ids::kFileList);
  int entry = 0;
  for (const TapeFile* f = files_.head(); f; f = f->next.get(), ++entry) {
    list.Add(f->name);
    list.SetSelected(entry, entry == shown_);
  }
  OnSelectionChange();

  for (const res::ToolTipEntry& tip : res::SaveSetupToolTips())
    ui::AddToolTip(GetControl(tip.control), tip.text);

  GetCheckBox(ids::kTrs80Text).SetCheck(true);
  GetRadioButton(ids::kKindCas).SetCheck(true);
  GetCheckBox(ids::kNameAsSet).SetCheck(true);
  GetCheckBox(ids::kNameTypeExt).SetCheck(true);
  // Clears only the options; the selection that OnSelectionChange stored above stays, and
  // ShowChoices below needs it to find the chosen files.
  setup_.options = {};

  GetEdit(ids::kPause).SetText("0");
  setup_.options.pauseSeconds = 0;
  pauseEdited_ = false;
  mixedSpeeds_ = false;
  ShowChoices();

  BindSelChange(ids::kFileList, [this] { OnSelectionChange(); });
  for (const ExportKind& kind : ExportKinds())
    BindClick(KindButton(kind), [this, k = kind.kind] { OnKind(k); });
  for (const SpeedDescriptor& row : kSpeeds)
    BindClick(kSpeedButtons[static_cast<std::size_t>(row.speed)],
              [this, speed = row.speed] { OnSpeed(speed); });
  BindClick(ids::kTrs80Text, [this] { setup_.options.trs80Text = GetCheckBox(ids::kTrs80Text).IsChecked(); });
  BindClick(ids::kVerbose, [this] { setup_.options.verbose = GetCheckBox(ids::kVerbose).IsChecked(); });
  BindClick(ids::kTiming, [this] { setup_.options.timing = GetCheckBox(ids::kTiming).IsChecked(); });
  BindClick(ids::kNameFromWav, [this] { OnNameSource(GetCheckBox(ids::kNameFromWav).IsChecked()); });
  // This box means the opposite of fromWav, so its state is negated: clearing it passes true,
  // which selects FromWav and checks the other box.
  BindClick(ids::kNameAsSet, [this] { OnNameSource(!GetCheckBox(ids::kNameAsSet).IsChecked()); });
  BindClick(ids::kNameTypeExt,
            [this] { setup_.options.typeExtensions = GetCheckBox(ids::kNameTypeExt).IsChecked(); });
  BindEditChange(ids::kPause, [this] { OnPauseEdited(); });
  return true;
}

std::vector<const TapeFile*> CSaveSetupDlg::Chosen() const {
  std::vector<const TapeFile*> chosen;
  std::size_t n = 0;
  for (const TapeFile* f = files_.head(); f; f = f->next.get(), ++n) {
    // Position n in the list matches selected[n]; a file beyond the end of the vector counts as
    // not chosen.
    if (n < setup_.selected.size() && setup_.selected[n]) chosen.push_back(f);
  }
  return chosen;
}

void CSaveSetupDlg::OnSelectionChange() {
  ui::ListBox list = GetListBox(ids::kFileList);
  setup_.selected.clear();
  std::vector<TapeSpeed> speeds;
  int entry = 0;
  for (const TapeFile* f = files_.head(); f; f = f->next.get(), ++entry) {
    const bool selected = list.IsSelected(entry);
    setup_.selected.push_back(selected);
    if (selected) speeds.push_back(f->speed);
  }
  const bool mixed = SpeedsMixed(speeds);
  const bool wasMixed = mixedSpeeds_;
  mixedSpeeds_ = mixed;

  // Once the user has typed a pause it is theirs until the dialog closes.
  if (!pauseEdited_) {
    ui::Edit pause = GetEdit(ids::kPause);
    const std::uint32_t shown = pause.Unsigned();
    // Only a change between mixed and unmixed speeds touches the box. Turning mixed replaces a 0
    // with kMixedSpeedPause; turning back restores the 0 only if the box still shows that value. A
    // selection that was mixed and stays mixed leaves it alone.
    if (mixed && !wasMixed && shown == 0) {
      pause.SetText(std::to_string(kMixedSpeedPause));
      setup_.options.pauseSeconds = kMixedSpeedPause;
    } else if (!mixed && wasMixed && shown == kMixedSpeedPause) {
      pause.SetText("0");
      setup_.options.pauseSeconds = 0;
    }
  }
  // speeds has one entry per selected file, so Save is off when nothing is selected.
  GetButton(ids::kSave).Enable(!speeds.empty());
  ShowChoices();
}

void CSaveSetupDlg::OnKind(SaveKind kind) {
  setup_.options.kind = kind;
  ShowChoices();
}

void CSaveSetupDlg::OnSpeed(TapeSpeed speed) {
  setup_.options.speed = speed;
  ShowChoices();
}

// "from WAV" and "as set here" name the file one way or the other: checking
// one clears the other, and clearing one checks the other.
void CSaveSetupDlg::OnNameSource(bool fromWav) {
  setup_.options.name = fromWav ? NameSource::FromWav : NameSource::AsSetHere;
  GetCheckBox(ids::kNameFromWav).SetCheck(fromWav);
  GetCheckBox(ids::kNameAsSet).SetCheck(!fromWav);
}

void CSaveSetupDlg::OnPauseEdited() {
  setup_.options.pauseSeconds = GetEdit(ids::kPause).Unsigned();
  pauseEdited_ = true;
}

// Settles first and asks ChoicesFor second, so the controls are enabled for the kind that was
// settled on, not for one the files may have ruled out.
void CSaveSetupDlg::ShowChoices() {
  const std::vector<const TapeFile*> chosen = Chosen();
  // Kept to tell whether settling changed the kind; only then are the kind buttons rewritten,
  // since a click already shows the kind it picked.
  const SaveOptions before = setup_.options;
  setup_.options = Settled(setup_.options, chosen);
  const SaveChoices c = ChoicesFor(chosen, setup_.options.kind);

  for (const ExportKind& kind : ExportKinds()) {
    const int id = KindButton(kind);
    // A kind no longer offered has fallen back to CAS.
    if (setup_.options.kind != before.kind) GetRadioButton(id).SetCheck(kind.kind == setup_.options.kind);
    GetControl(id).Enable(c.Kind(kind.kind));
  }
  GetControl(ids::kTrs80Text).Enable(c.trs80Text);
  GetControl(ids::kVerbose).Enable(c.verboseAndTiming);
  GetControl(ids::kTiming).Enable(c.verboseAndTiming);
  GetControl(ids::kPause).Enable(c.pause);
  for (const SpeedDescriptor& row : kSpeeds) {
    const TapeSpeed speed = row.speed;
    const int id = kSpeedButtons[static_cast<std::size_t>(speed)];
    GetControl(id).Enable(c.Speed(speed));
    GetRadioButton(id).SetCheck(setup_.options.speed == speed);
    // The button says why it cannot be pressed.
    const std::string why = c.SpeedReason(speed);
    // Starts from the template's text each time, so a reason from an earlier selection does not
    // stay in the tip.
    ui::AddToolTip(GetControl(id), why.empty() ? std::string(TemplateToolTip(id))
                                               : std::string(TemplateToolTip(id)) + "\n" + why);
  }
  GetControl(ids::kNameFromWav).Enable(c.names);
  GetControl(ids::kNameAsSet).Enable(c.names);
  GetControl(ids::kNameTypeExt).Enable(c.typeExtensions);
}

}  // namespace bitloom
