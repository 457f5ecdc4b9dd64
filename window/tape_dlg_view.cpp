// The main window's content view: the file selector's choice made current,
// its status fields, tabs and list.

#include <algorithm>

#include "analysis/content_view.h"
#include "analysis/list_sink.h"
#include "res/resources.h"
#include "ui/services.h"
#include "view/wave_nav.h"
#include "window/tape_dlg.h"

namespace bitloom {

namespace ids = res::tape;

namespace {

// The content list box as the producers' output; where each line lies in
// the file's raw bytes is kept beside it.
class ListBoxSink : public ListSink {
 public:
  ListBoxSink(ui::ListBox list, LineOffsets& offsets) : list_(list), offsets_(offsets) {}
  void AddLine(std::string_view line) override {
    list_.Add(line);
    offsets_.LineAdded();
  }
  void SetHorizontalExtent(std::uint32_t pixels) override {
    list_.SetHorizontalExtent(static_cast<int>(pixels));
  }
  void MarkRawOffset(std::uint32_t offset) override { offsets_.Mark(offset); }
  void MarkFault(std::optional<RawSpan> bytes) override { offsets_.MarkFault(bytes); }
  bool WantsCells() const override { return true; }
  void MarkCells(std::span<const HexCell> cells) override { offsets_.MarkCells(cells); }

 private:
  ui::ListBox list_;
  LineOffsets& offsets_;
};

// How each line stands out: a line that reports a fault in red; in a hex
// dump, the bytes of failed blocks in red and uncertain bytes in magenta.
void MarkLines(ui::ListBox list, const LineOffsets& offsets, const std::vector<RawSpan>& faults,
               const TapeFile& file) {
  std::vector<ui::TextMark> marks;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    marks.clear();
    if (offsets.IsFault(i)) {
      marks.push_back({0, -1, ui::TextColour::Fault});
    } else {
      for (const HexCell& cell : offsets.CellsOf(i)) {
        ui::TextColour colour = ui::TextColour::Normal;
        for (const RawSpan& f : faults) {
          if (f.Meets(cell.raw)) colour = ui::TextColour::Fault;
        }
        if (colour == ui::TextColour::Normal) {
          const auto u =
              std::lower_bound(file.uncertain.begin(), file.uncertain.end(), cell.raw.first,
                               [](const UncertainByte& b, std::uint32_t o) { return b.offset < o; });
          if (u != file.uncertain.end() && u->offset <= cell.raw.last) colour = ui::TextColour::Uncertain;
        }
        if (colour != ui::TextColour::Normal) marks.push_back({cell.column, cell.column + 2, colour});
      }
    }
    if (!marks.empty()) list.SetMarks(static_cast<int>(i), marks);
  }
}

}  // namespace

void CTapeDlg::SelectFile() {
  const int index = GetComboBox(ids::kFileSelector).Selection();
  fileList_.currentFile = index < 0 ? nullptr : fileList_.files.Nth(static_cast<std::size_t>(index));
  // What the analysis finds at fault colours every view of the file.
  listView_.faults = fileList_.currentFile ? FileFaults(*fileList_.currentFile) : std::vector<RawSpan>{};
  BuildViewTabs();
  ShowFileContent();
  if (const TapeFile* f = fileList_.currentFile) {
    // After the fill: an analysis that has just judged the file bad shows at once.
    GetStaticText(ids::kStatusOk).SetText(StatusTexts(f).ok);
    wave_.focusSample = FocusForSelectedFile(*f);
  }
  RenderWave();
}

void CTapeDlg::BuildViewTabs() {
  const TapeFile* f = fileList_.currentFile;
  const FileStatusTexts texts = StatusTexts(f);
  ui::TabControl& tabs = listView_.tabCtrl;
  if (!f) {
    for (int status : {ids::kStatusOk, ids::kStatusSpeed, ids::kStatusKind})
      GetStaticText(status).SetText("");
  } else {
    GetStaticText(ids::kStatusSpeed).SetText(texts.speed);
    GetButton(ids::kGotoProblem).Enable(f->problemPos != 0 || !f->uncertain.empty());
    GetButton(ids::kGotoData).Enable(f->dataPos != 0);
    GetStaticText(ids::kStatusKind).SetText(texts.content);
  }
  tabs.DeleteAll();
  const std::vector<std::string> captions = ViewTabCaptions(f);
  for (std::size_t i = 0; i < captions.size(); ++i) tabs.Insert(static_cast<int>(i), captions[i]);
  // A tab control makes its first tab current when it gets one; the kinds
  // with an analysis start on it instead.
  tabs.SetCurrent(DefaultViewTab(f));
}

void CTapeDlg::ShowFileContent() {
  ui::ListBox list = GetListBox(ids::kContentList);
  list.Clear();
  listView_.lineOffsets.Clear();
  ListBoxSink sink(list, listView_.lineOffsets);
  ListContext context{sink, listView_.listCharWidth, listView_.listWidthChars};
  bitloom::ShowFileContent(fileList_.currentFile, listView_.tabCtrl.Current(), context);
  listView_.listWidthChars = context.listWidthChars;
  if (const TapeFile* f = fileList_.currentFile) MarkLines(list, listView_.lineOffsets, listView_.faults, *f);
}

std::optional<RawSpan> CTapeDlg::SelectedLineBytes() {
  const TapeFile* f = fileList_.currentFile;
  if (!f) return std::nullopt;
  ui::ListBox list = GetListBox(ids::kContentList);
  std::optional<RawSpan> span;
  for (int i = 0; i < list.Count(); ++i) {
    if (!list.IsSelected(i)) continue;
    const std::optional<RawSpan> bytes =
        listView_.lineOffsets.BytesOf(static_cast<std::size_t>(i), f->rawLength());
    if (!bytes) continue;
    if (!span) span = bytes;
    span->first = std::min(span->first, bytes->first);
    span->last = std::max(span->last, bytes->last);
  }
  return span;
}

void CTapeDlg::OnCopyLines() {
  ui::ListBox list = GetListBox(ids::kContentList);
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.IsSelected(i)) text.append(list.ItemText(i)).push_back('\n');
  }
  if (!text.empty()) ui::SetClipboardText(text);
}

int CTapeDlg::OnSelchangeViewTab() {
  ShowFileContent();
  return 0;
}

}  // namespace bitloom
