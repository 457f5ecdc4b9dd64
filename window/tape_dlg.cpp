/*
 * Drives the main window: sets up its controls and menus, takes a path from the Open dialog, a
 * dropped file or the command line, and loads it. Each of these stores the path in rec_.wavPath
 * and calls LoadSequence, which decodes the file, redraws the wave and refills the file and zoom
 * lists. An empty wavPath marks that no recording is open. fileList_.currentFile points into
 * fileList_.files, so it is cleared before that list is replaced or emptied.
 */
#include "window/tape_dlg.h"

#include "base/alloc_ledger.h"
#include "content/tape_summary.h"
#include "deck/live_take.h"
#include "decode/tape_load.h"
#include "intake/tape_open.h"
#include "res/deck_resources.h"
#include "res/resources.h"
#include "rescue/rescue.h"
#include "ui/services.h"
#include "view/wave_nav.h"
#include "view/zoom.h"
#include "window/about_dlg.h"
#include "window/load_flow.h"
#include "window/record_dlg.h"

namespace bitloom {

namespace ids = res::tape;

namespace {

constexpr const char* kNoFileViaOpen = "No TRS-80 tape header detected\nfragments are not supported";
constexpr const char* kRescueMenuText = "Rescue decoding";
constexpr const char* kCopyMenuText = "Copy";

}  // namespace

CTapeDlg::CTapeDlg(std::string& commandLine, ui::Dialog* parent)
    : ui::Dialog(res::TapeDialogTemplate(), parent), appIcon_(&res::AppIcon()), commandLine_(commandLine) {}

bool CTapeDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  rec_.wavPath.clear();

  const char* aboutEntry = res::ResourceString(res::kAboutMenuString);
  if (HasSystemMenu() && *aboutEntry != '\0') {
    AppendSystemMenuItem(0, "");
    AppendSystemMenuItem(res::kAboutCommand, aboutEntry);
  }
  if (HasSystemMenu()) {
    AppendSystemMenuItem(res::kRescueCommand, kRescueMenuText);
    CheckSystemMenuItem(res::kRescueCommand, rescue_);
  }
  AddDeckCommands();
  SetIcon(*appIcon_);
  AppendContextMenuItem(res::kCopyCommand, kCopyMenuText);

  // The recording's arrays start absent (rec is empty until a load).
  if (!wave_.canvasDib.AssignCopy(res::CanvasBitmap().data(), res::CanvasBitmap().size())) {
    // Everything after set-up draws into the canvas: without it the window
    // cannot work, so say why and close at once.
    ui::ShowMessage(AllocLedger::ErrorMessage());
    // The return skips the bindings below and the post that opens the command line's file, since a
    // load would draw.
    EndDialog(ui::kIdCancel);
    return true;
  }

  GetCheckBox(ids::kLevels).SetCheck(true);

  listView_.tabCtrl = GetTabControl(ids::kViewTabs);
  listView_.tabCtrl.Insert(0, "---");

  ui::ListBox list = GetListBox(ids::kContentList);
  list.UseListFont();
  list.Add("<no data>");
  listView_.listCharWidth = static_cast<std::uint32_t>(ui::TextWidthInListFont(" "));
  // Nine characters is the length of "<no data>"; with a character 8 pixels wide the extent below
  // is 8 * 9 + 4 = 76.
  listView_.listWidthChars = 9;
  list.SetHorizontalExtent(static_cast<int>(listView_.listCharWidth * 9 + 4));

  fileList_.currentFile = nullptr;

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

// The low four bits of a Windows system command are for the system's own use, so the command is
// masked before it is compared. What is not handled here goes on to the base class.
void CTapeDlg::OnSysCommand(unsigned command, std::intptr_t param) {
  if ((command & res::kSysCommandMask) == res::kAboutCommand) {
    CAboutDlg about(this);
    about.RunModal();
    return;
  }
  if ((command & res::kSysCommandMask) == res::kRecordCommand) return OnRecordCommand();
  if ((command & res::kSysCommandMask) == res::kPlayCommand) return OnPlayCommand();
  if ((command & res::kSysCommandMask) == res::kCopyCommand) {
    OnCopyLines();
    return;
  }
  if ((command & res::kSysCommandMask) == res::kRescueCommand) {
    // A running take stops the switch before the flag or the check mark changes. With no recording
    // open just those two change, and the next load picks the decoder by the flag.
    if (RecordingRuns()) return;
    rescue_ = !rescue_;
    CheckSystemMenuItem(res::kRescueCommand, rescue_);
    // The recording shown is read again with the other decoder.
    if (!rec_.wavPath.empty()) LoadSequence(kNoHeaderDetected, false);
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
    // The button is captured by value, since jumps is gone by the time of a click. JumpFocus may
    // give no sample, and then the view stays where it is.
    BindClick(id, [this, button = button] {
      if (const auto focus = JumpFocus(button, !rec_.wavPath.empty(), fileList_.currentFile)) {
        wave_.focusSample = *focus;
        RenderWave();
      }
    });
  }
  BindUpDown(ids::kFileSpin, [this](int delta) { return OnFileSpin(delta); });
  BindUpDown(ids::kZoomSpin, [this](int delta) { return OnZoomSpin(delta); });
  BindSelChange(ids::kFileSelector, [this] { SelectFile(); });
  BindTabChange(ids::kViewTabs, [this] { return OnSelchangeViewTab(); });
  BindLineDoubleClick(ids::kContentList, [this](int line) { OnContentLineDoubleClick(line); });
  // The strip shows the bytes of the lines the user picks.
  BindSelChange(ids::kContentList, [this] { RenderWave(); });
  BindCopy(ids::kContentList, [this] { OnCopyLines(); });
}

void CTapeDlg::OnOpen() {
  if (RecordingRuns()) return;
  ui::FileDialogOptions options;
  options.owner = this;
  options.title = "Open (*.WAV)";
  options.filters = {{"Recordings, tapes and programs", "*.WAV;*.CAS;*.CMD;*.BAS;*.TXT"},
                     {"Audio file (*.wav)", "*.WAV"},
                     {"Cassette tape (*.cas)", "*.CAS"},
                     {"Load module (*.cmd)", "*.CMD"},
                     {"BASIC program (*.bas, *.txt)", "*.BAS;*.TXT"},
                     {"All files (*.*)", "*.*"}};
  options.filterIndex = 0;
  options.defaultExtension = "WAV";
  options.mustExist = false;  // the chosen name need not exist: the reader says so
  const std::optional<std::string> path = ui::ShowOpenFileDialog(options);
  if (!path) return;
  // Tested before wavPath is set, so a path refused here leaves the open recording as it is.
  if (const auto tooLong = PathTooLong(*path)) {
    ui::ShowMessage(*tooLong, this);
    return;
  }
  rec_.wavPath = *path;
  LoadSequence(kNoFileViaOpen);
}

void CTapeDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (RecordingRuns()) return;
  if (paths.size() != 1) {
    ui::ShowMessage({"Bitloom can accept\nonly one file at a time", kTitleHow, MessageIcon::Exclamation},
                    this);
    return;
  }
  if (const auto tooLong = PathTooLong(paths[0])) {
    ui::ShowMessage(*tooLong, this);
    return;
  }
  rec_.wavPath = paths[0];  // whatever its extension: the reader decides
  LoadSequence(kNoHeaderDetected);
}

void CTapeDlg::OnOpenCommandLine() {
  // OpenCommandLine needs the whole line, so it runs before the line is cut down to the path.
  const CommandLineOpen open = OpenCommandLine(commandLine_);
  commandLine_ = PathFromCommandLine(commandLine_);  // the path alone, as the load flow leaves it
  if (open.failure) {
    ui::ShowMessage(*open.failure, this);
    // At once: nothing is released and the ledger is not checked.
    ui::ExitProcess(1);
    return;
  }
  SetWindowText(open.title);
  rec_.wavPath = open.wavPath;
  LoadSequence(kNoHeaderDetected, false);
}

// The caller has already put the path in rec_.wavPath. setTitle is false when the title is in
// place; it is then still adjusted for the decoder in use. A failed read does not return early:
// the lists below are rebuilt in that case too, so the selector loses its old entries.
void CTapeDlg::LoadSequence(const char* noFileMessage, bool setTitle) {
  if (setTitle) SetWindowText(WindowTitle(NamePart(rec_.wavPath)));
  // The decoder in use shows where the user looks first: it can turn a good
  // program Bad.
  SetWindowText(TitleForDecoder(GetWindowText(), rescue_));

  // The shown file goes with its list: the first drawing below must not
  // highlight a released record.
  fileList_.currentFile = nullptr;
  // The lambda looks at rescue_ when it is called, and either decoder fills the same recording and
  // file list.
  const AnyTapeLoad opened =
      LoadAnyTape(rec_.wavPath, rec_.recording, fileList_.files, {readSpeed_},
                  [this](const std::string& path, Recording& rec, TapeFileList& files) {
                    return rescue_ ? RescueTapeFiles(path, rec, files) : LoadTapeFiles(path, rec, files);
                  });
  const TapeLoad& load = opened.load;
  if (load.readFailure) {
    ui::ShowMessage(*load.readFailure, this);
    // With the path cleared, a later switch of the decoder does not try the failed file again.
    rec_.wavPath.clear();
  } else {
    wave_.focusSample = 0;
    GetCheckBox(ids::kFilter).SetCheck(false);
    ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
    bar.SetRange(0, kScrollRange);
    bar.SetPos(0);
    bar.Enable(false);
    RenderWave();
  }

  GetButton(ids::kSave).Enable(load.found);
  GetButton(ids::kRename).Enable(load.found);

  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  selector.Clear();
  if (!load.found) {
    ui::ShowMessage(NoTapeFileMessage(noFileMessage), this);
    selector.Add("none");
  } else {
    // Entries follow list order, so entry 0 is the head of the list, the file made current below.
    for (const TapeFile* f = fileList_.files.head(); f; f = f->next.get())
      selector.Add(SelectorEntry(f->name, TapeSummaryText(SummariseTape(*f))));
  }
  selector.Select(0);
  fileList_.currentFile = fileList_.files.head();
  for (const UserMessage& note : opened.notes) ui::ShowMessage(note, this);

  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  // The zoom steps depend on the recording's sample count, so the list is rebuilt on each load.
  zoom.Clear();
  for (const std::string& label : ZoomListFor(rec_.recording.sampleCount)) zoom.Add(label);
  zoom.Select(0);

  // Comes last, when the selector, the zoom list and currentFile all belong to the new load.
  SelectFile();
}

// The order matters: the deck is closed while the recording and the list still exist, currentFile
// is cleared before the records it points into, and the ledger is checked after the releases, so
// that the window's own memory is not counted as left over.
bool CTapeDlg::DestroyWindow() {
  CloseDeck();
  fileList_.currentFile = nullptr;
  if (!fileList_.files.empty()) fileList_.files.Clear();
  rec_.recording.Release();  // samples, then their summary
  rec_.wavPath.clear();
  wave_.waveBitmap.reset();
  // Set-up closes the window when the canvas cannot be copied, so there may be none to release.
  if (wave_.canvasDib) wave_.canvasDib.Release();
  Ledger().CheckEmpty();
  return ui::Dialog::DestroyWindow();
}

}  // namespace bitloom
