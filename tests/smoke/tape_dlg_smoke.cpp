// bitloom-smoke [FILE.wav]: the window program with a test script. When
// BITLOOM_SMOKE_STEPS names a directory, the window runs a short script of
// toolkit calls after the command-line load, for the smoke run under a
// virtual X server: the sample's tour of files and tabs, or with
// BITLOOM_SMOKE_SCRIPT=long the long listing's, whose steps mostly just
// report what the user's input (sent by the shell script) did. After each step it writes what the window
// shows to state-N.txt and waits until the script drops go-N beside it (after taking a screenshot), then
// takes the next step; done.txt follows the last one. The waiting is done by a helper thread that only posts
// the next step, so the window keeps painting meanwhile.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "res/resources.h"
#include "window/tape_app.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

namespace ids = res::tape;

constexpr unsigned kSmokeMessage = res::kOpenCommandLineMessage + 1;
constexpr int kMaxPolls = 1500;  // 30 s at 20 ms
constexpr auto kPollInterval = std::chrono::milliseconds(20);

class SmokeTapeDlg : public CTapeDlg {
 public:
  using CTapeDlg::CTapeDlg;

  bool OnInitDialog() override {
    const bool result = CTapeDlg::OnInitDialog();
    const char* dir = std::getenv("BITLOOM_SMOKE_STEPS");
    if (dir && *dir) {
      smokeDir_ = dir;
      // The steps start once the command-line load is done.
      BindMessage(res::kOpenCommandLineMessage, [this](std::uintptr_t, std::intptr_t) {
        OnOpenCommandLine();
        SmokeStep(0);
      });
      BindMessage(kSmokeMessage, [this](std::uintptr_t step, std::intptr_t) { SmokeStep(step); });
    }
    return result;
  }

 private:
  void SmokeStep(std::size_t step);
  std::optional<int> FaultLine() {
    ui::ListBox list = GetListBox(ids::kContentList);
    for (int i = 0; i < list.Count(); ++i) {
      for (const ui::TextMark& m : list.Marks(i)) {
        if (m.colour == ui::TextColour::Fault && m.begin == 0 && m.end == -1) return i;
      }
    }
    return std::nullopt;
  }

  std::string smokeDir_;
  std::jthread smokeWaiter_;  // stopped and joined before anything it could post to goes
};

void SmokeTapeDlg::SmokeStep(std::size_t step) {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ui::TabControl tabs = GetTabControl(ids::kViewTabs);
  auto selectTab = [this, &tabs](int tab) {
    tabs.SetCurrent(tab);
    DispatchTabChange(ids::kViewTabs);
  };
  ui::ListBox list = GetListBox(ids::kContentList);
  const auto nothing = [] {};
  // The long listing's script: its listing, then the shell scrolls, resizes
  // and clicks between the reports; step 5 puts the listing's middle in view.
  const std::vector<std::function<void()>> longSteps = {
      [&] { selectTab(2); },
      nothing,
      nothing,
      nothing,
      nothing,
      [&] { list.SetTopIndex(list.Count() / 2 - 10); },
      nothing,
      nothing,
      nothing,
      nothing,
  };
  // Each through the toolkit, as a user's action arrives.
  const std::vector<std::function<void()>> sampleSteps = {
      [] {},                                        // 0: as loaded, "All" on file 1
      [&] { DispatchUpDown(ids::kFileSpin, +1); },  // 1: file 2
      [&] { selectTab(0); },                        // 2: its binary dump
      [&] { DispatchUpDown(ids::kFileSpin, +1); },  // 3: file 3
      [&] { selectTab(2); },                        // 4: its listing
      [&] {                                         // 5: file 1 again, its listing
        selector.Select(0);
        DispatchSelChange(ids::kFileSelector);
        selectTab(2);
      },
      [&] {  // 6: 1:1 around the file's data
        zoom.Select(zoom.Count() - 1);
        DispatchSelChange(ids::kZoom);
      },
  };
  // The worn tape's script: the shell turns the wheel over the strip, clicks
  // it, double-clicks the red line put at the list's top, and copies lines.
  const std::vector<std::function<void()>> wornSteps = {
      nothing,
      nothing,
      nothing,
      [&] {
        if (const std::optional<int> line = FaultLine()) list.SetTopIndex(*line);
      },
      nothing,
      [&] {  // back to "All" for a double click on the strip
        zoom.Select(0);
        DispatchSelChange(ids::kZoom);
      },
      nothing,
  };
  const char* script = std::getenv("BITLOOM_SMOKE_SCRIPT");
  const std::string scriptName = script ? script : "";
  const auto& steps = scriptName == "long" ? longSteps : scriptName == "worn" ? wornSteps : sampleSteps;
  if (step >= steps.size()) {
    std::ofstream(std::filesystem::path(smokeDir_) / "done.txt") << "done\n";
    return;
  }
  steps[step]();

  std::ofstream out(std::filesystem::path(smokeDir_) / ("state-" + std::to_string(step) + ".txt"));
  out << "title: " << GetWindowText() << "\n";
  out << "files:";
  for (int i = 0; i < selector.Count(); ++i) out << " [" << selector.ItemText(i) << "]";
  out << "\nselected: " << selector.Text() << "\ntabs:";
  for (int i = 0; i < tabs.Count(); ++i) out << " [" << tabs.Caption(i) << "]";
  out << "\ntab: " << tabs.Caption(tabs.Current()) << "\n";
  out << "status: " << GetStaticText(ids::kStatusOk).Text() << " " << GetStaticText(ids::kStatusSpeed).Text()
      << " " << GetStaticText(ids::kStatusKind).Text() << "\n";
  out << "zoom: " << zoom.Text() << "\nfocus: " << GetEdit(ids::kFocusEdit).Text() << "\n";
  out << "lines: " << list.Count() << "\nfirst: " << list.ItemText(0) << "\n";
  // Where things are, in client pixels, and what the list shows at its top.
  const auto rect = [](const ui::Rect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
  };
  out << "samples: " << recording().sampleCount << "\n";
  out << "client: " << ClientSize().width << " " << ClientSize().height << "\n";
  out << "list: " << rect(list.Geometry()) << "\nstrip: " << rect(GetStaticBitmap(ids::kWaveStrip).Geometry())
      << "\n";
  out << "top: " << list.TopIndex() << "\n";
  const std::optional<std::uint32_t> offset = lineOffsets().Of(static_cast<std::size_t>(list.TopIndex()));
  const TapeFile* f = currentFile();
  if (f && offset && *offset < f->bytePositions.size()) {
    out << "top-line-sample: " << f->bytePositions[*offset] << "\n";
  } else {
    out << "top-line-sample: none\n";
  }
  // The first line drawn red, and where its bytes start on the tape.
  if (const std::optional<int> line = FaultLine()) {
    out << "fault-line: " << *line << "\n";
    const std::optional<std::uint32_t> at = lineOffsets().Of(static_cast<std::size_t>(*line));
    if (f && at && *at < f->bytePositions.size()) out << "fault-sample: " << f->bytePositions[*at] << "\n";
  } else {
    out << "fault-line: none\n";
  }
  int selected = 0;
  for (int i = 0; i < list.Count(); ++i) selected += list.IsSelected(i) ? 1 : 0;
  out << "selected-lines: " << selected << "\n";
  out.close();

  const std::filesystem::path go = std::filesystem::path(smokeDir_) / ("go-" + std::to_string(step));
  smokeWaiter_ = std::jthread([this, go, step](std::stop_token stop) {
    for (int polls = 0; polls < kMaxPolls && !stop.stop_requested(); ++polls) {
      if (std::filesystem::exists(go)) {
        PostMessage(kSmokeMessage, step + 1, 0);
        return;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  });
}

}  // namespace
}  // namespace bitloom

namespace {

// As the application object starts the window, with the script's window instead.
void RunSmokeWindow(std::string& commandLine) {
  bitloom::InstallLedgerReporter();
  bitloom::SmokeTapeDlg dlg(commandLine);
  dlg.RunModal();
}

}  // namespace

#ifdef _WIN32
#include <vector>

#include "base/native_path.h"
#include "ui/win32/win32_backend.h"

int wmain(int argc, wchar_t** wargv) {
  const std::vector<std::string> args = bitloom::Utf8Arguments(argc, wargv);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::string commandLine = bitloom::CommandLineFromArguments(argc, argv.data());
  return bitloom::ui::win32::RunApplication([&commandLine] { RunSmokeWindow(commandLine); });
}
#else
#include "ui/wx/wx_backend.h"

int main(int argc, char** argv) {
  std::string commandLine = bitloom::CommandLineFromArguments(argc, argv);
  return bitloom::ui::wx::RunApplication(argc, argv, [&commandLine] { RunSmokeWindow(commandLine); });
}
#endif
