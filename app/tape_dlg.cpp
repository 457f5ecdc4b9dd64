/*
 * Drives the main window: sets up its controls, takes a WAV path from the open dialog, a drop or
 * the command line, and loads it. The three entry points check the path, store it in rec.wavPath
 * and meet in LoadSequence, which drops the old recording, reads and demodulates the new one and
 * refills the selectors. fileList.currentFile is a plain pointer to a record of fileList.files, so
 * it is cleared before that list is. Closing the window releases the same state and then checks
 * the allocation ledger.
 */
#include "app/tape_dlg.h"

#include "app/about_dlg.h"
#include "app/alloc_ledger.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "res/resources.h"
#include "ui/services.h"
#include "view/wave_nav.h"
#include "view/zoom.h"
#include "wav/load_flow.h"
#include "wav/wav_reader.h"

namespace bitloom {

namespace ids = res::tape;

namespace {

constexpr const char* kNoFileViaOpen = "No TRS-80 tape header detected\nfragments are not supported";
constexpr const char* kNoFileViaDropOrCommandLine = "No header detected";

UserMessage What(std::string text) { return {std::move(text), "Bitloom WHAT?", MessageIcon::Exclamation}; }

}  // namespace

CTapeDlg::CTapeDlg(std::string& commandLine, ui::Dialog* parent)
    : ui::Dialog(res::TapeDialogTemplate(), parent), appIcon(&res::AppIcon()), commandLine_(commandLine) {}

// Handlers are bound before the command-line message is posted, so the message finds its receiver.
// If the canvas copy fails, set-up stops there with the dialog already told to end, and the
// remaining controls are left untouched.
bool CTapeDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  rec.wavPath.clear();

  const char* aboutEntry = res::ResourceString(res::kAboutMenuString);
  // An empty menu text leaves out the About entry together with its separator.
  if (HasSystemMenu() && *aboutEntry != '\0') {
    AppendSystemMenuItem(0, "");
    AppendSystemMenuItem(res::kAboutCommand, aboutEntry);
  }
  SetIcon(*appIcon);

  // The recording's arrays start absent (rec is empty until a load).
  if (!wave.canvasDib.AssignCopy(res::CanvasBitmap().data(), res::CanvasBitmap().size())) {
    // Everything after set-up draws into the canvas: without it the window
    // cannot work, so say why and close at once.
    ui::ShowMessage({AllocLedger::kErrorText, AllocLedger::kErrorTitle, MessageIcon::Exclamation});
    EndDialog(ui::kIdCancel);
    return true;
  }

  GetCheckBox(ids::kLevels).SetCheck(true);

  listView.tabCtrl = GetTabControl(ids::kViewTabs);
  listView.tabCtrl.Insert(0, "---");

  ui::ListBox list = GetListBox(ids::kContentList);
  list.UseListFont();
  list.Add("<no data>");
  listView.listCharWidth = static_cast<std::uint32_t>(ui::TextWidthInListFont(" "));
  // "<no data>" is 9 characters long; at 8 pixels each the extent becomes 9 * 8 + 4 = 76.
  listView.listWidthChars = 9;
  list.SetHorizontalExtent(static_cast<int>(listView.listCharWidth * 9 + 4));

  fileList.currentFile = nullptr;

  BindMessage(res::kOpenCommandLineMessage, [this](std::uintptr_t, std::intptr_t) { OnOpenCommandLine(); });
  BindClick(ids::kSave, [this] { OnSave(); });
  BindClick(ids::kRename, [this] { OnRename(); });
  BindLoadAndView();
  // Posted, not sent: the file is opened once the window runs.
  if (!commandLine_.empty()) PostMessage(res::kOpenCommandLineMessage);

  GetComboBox(ids::kFileSelector).Select(0);
  GetComboBox(ids::kZoom).Select(0);

  for (const res::ToolTipEntry& tip : res::TapeDialogToolTips())
    ui::AddToolTip(GetControl(tip.control), tip.text);
  return true;
}

// Windows uses the low four bits of a system command itself, so the command is masked before the
// comparison; everything but About goes on to the base class.
void CTapeDlg::OnSysCommand(unsigned command, std::intptr_t param) {
  if ((command & res::kSysCommandMask) == res::kAboutCommand) {
    CAboutDlg about(this);
    about.RunModal();
    return;
  }
  ui::Dialog::OnSysCommand(command, param);
}

void CTapeDlg::BindLoadAndView() {
  BindClick(ids::kOpen, [this] { OnOpen(); });
  BindClick(ids::kLevels, [this] { RenderWave(); });
  BindClick(ids::kFilter, [this] { RenderWave(); });
  BindSelChange(ids::kZoom, [this] { OnZoomChange(); });
  BindScroll(ids::kWaveScroll, [this](ui::ScrollCode code, int pos) { OnWaveScroll(code, pos); });
  BindEditChange(ids::kFocusEdit, [this] { OnFocusEdit(); });
  const std::pair<int, JumpButton> jumps[] = {{ids::kGotoHeader, JumpButton::HeaderStart},
                                              {ids::kGotoData, JumpButton::DataStart},
                                              {ids::kGotoProblem, JumpButton::ProblemArea},
                                              {ids::kGotoEnd, JumpButton::DataEnd}};
  for (const auto& [id, button] : jumps) {
    // The init-capture copies the button, since the table and the loop variable are gone when the
    // click arrives; C++17 also forbids capturing a structured binding by its plain name.
    BindClick(id, [this, button = button] {
      // An empty result means there is nowhere to jump, and the view stays as it is.
      if (const auto focus = JumpFocus(button, !rec.wavPath.empty(), fileList.currentFile)) {
        wave.focusSample = *focus;
        RenderWave();
      }
    });
  }
  BindUpDown(ids::kFileSpin, [this](int delta) { return OnFileSpin(delta); });
  BindUpDown(ids::kZoomSpin, [this](int delta) { return OnZoomSpin(delta); });
  BindSelChange(ids::kFileSelector, [this] { SelectFile(); });
  BindTabChange(ids::kViewTabs, [this] { return OnSelchangeViewTab(); });
}

// Cancelling or an overlong path returns before rec.wavPath changes, so the recording on show
// stays loaded.
void CTapeDlg::OnOpen() {
  ui::FileDialogOptions options;
  options.owner = this;
  options.title = "Open (*.WAV)";
  options.filters = {{"Audio file (*.wav)", "*.WAV"}, {"All files (*.*)", "*.*"}};
  options.filterIndex = 0;
  options.defaultExtension = "WAV";
  options.mustExist = false;  // the chosen name need not exist: the reader says so
  const std::optional<std::string> path = ui::ShowOpenFileDialog(options);
  if (!path) return;
  if (const auto tooLong = PathTooLong(*path)) {
    ui::ShowMessage(*tooLong, this);
    return;
  }
  rec.wavPath = *path;
  LoadSequence(kNoFileViaOpen);
}

// A drop of several files loads none of them and leaves the current recording alone.
void CTapeDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.size() != 1) {
    ui::ShowMessage({"Bitloom can accept\nonly one file at a time", "Bitloom HOW?", MessageIcon::Exclamation},
                    this);
    return;
  }
  if (const auto tooLong = PathTooLong(paths[0])) {
    ui::ShowMessage(*tooLong, this);
    return;
  }
  rec.wavPath = paths[0];  // whatever its extension: the reader decides
  LoadSequence(kNoFileViaDropOrCommandLine);
}

void CTapeDlg::OnOpenCommandLine() {
  const CommandLineOpen open = OpenCommandLine(commandLine_);
  commandLine_ = PathFromCommandLine(commandLine_);  // the path alone, as the load flow leaves it
  if (open.failure) {
    ui::ShowMessage(*open.failure, this);
    // At once: nothing is released and the ledger is not checked.
    ui::ExitProcess(1);
    return;
  }
  SetWindowText(open.title);
  rec.wavPath = open.wavPath;
  // The title was already set from OpenCommandLine's result, so LoadSequence is told not to
  // replace it.
  LoadSequence(kNoFileViaDropOrCommandLine, false);
  StartSmokeSteps();
}

// Expects rec.wavPath to be set. A failed read does not return early: with no files in the list,
// the rest of the sequence disables Save and Rename, puts "none" in the selector and rebuilds the
// zoom list, so no control still describes the previous recording.
void CTapeDlg::LoadSequence(const char* noFileMessage, bool setTitle) {
  if (setTitle) SetWindowText(WindowTitle(NamePart(rec.wavPath)));

  // The shown file goes with its list: the first drawing below must not
  // highlight a released record.
  fileList.currentFile = nullptr;
  if (!fileList.files.empty()) fileList.files.Clear();
  rec.recording.Release();

  if (const std::optional<UserMessage> failure = LoadWav(rec.wavPath, rec.recording)) {
    ui::ShowMessage(*failure, this);
    rec.wavPath.clear();
  } else {
    wave.focusSample = 0;
    GetCheckBox(ids::kFilter).SetCheck(false);
    ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
    bar.SetRange(0, kScrollRange);
    bar.SetPos(0);
    bar.Enable(false);
    // Comes before demodulation, so the wave is rendered before the files in it are known;
    // currentFile is still null here.
    RenderWave();
    DemodulateAll(rec.recording, fileList.files);
  }

  const bool found = !fileList.files.empty();
  GetButton(ids::kSave).Enable(found);
  GetButton(ids::kRename).Enable(found);

  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  selector.Clear();
  if (!found) {
    ui::ShowMessage(What(noFileMessage), this);
    selector.Add("none");
  } else {
    int n = 1;
    // The list owns its records through next, and f only borrows them. Names are added in list
    // order, so selector entry 0 is "file 1", the head of the list.
    for (TapeFile* f = fileList.files.head(); f; f = f->next.get(), ++n) {
      FrameAndClassify(*f);
      const std::string name = "file " + std::to_string(n);
      f->SetName(name);
      selector.Add(name);
    }
  }
  selector.Select(0);
  fileList.currentFile = fileList.files.head();

  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  zoom.Clear();
  for (const std::string& label : ZoomListFor(rec.recording.sampleCount)) zoom.Add(label);
  zoom.Select(0);

  // Comes last, when the current file, the selector and the zoom list all belong to the new
  // recording.
  SelectFile();
}

// The releases must come before CheckEmpty, which would otherwise meet allocations that are still
// in use.
bool CTapeDlg::DestroyWindow() {
  fileList.currentFile = nullptr;
  if (!fileList.files.empty()) fileList.files.Clear();
  rec.recording.Release();  // samples, then deltas
  rec.wavPath.clear();
  wave.waveBitmap.reset();
  // The canvas can be absent here, as when its copy failed in OnInitDialog.
  if (wave.canvasDib) wave.canvasDib.Release();
  Ledger().CheckEmpty();
  return ui::Dialog::DestroyWindow();
}

}  // namespace bitloom
