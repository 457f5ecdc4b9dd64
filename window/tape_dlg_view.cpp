// The main window's content view: the file selector's choice made current,
// its status fields, tabs and list.

#include "analysis/content_view.h"
#include "analysis/list_sink.h"
#include "res/resources.h"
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

 private:
  ui::ListBox list_;
  LineOffsets& offsets_;
};

}  // namespace

void CTapeDlg::SelectFile() {
  const int index = GetComboBox(ids::kFileSelector).Selection();
  fileList_.currentFile = index < 0 ? nullptr : fileList_.files.Nth(static_cast<std::size_t>(index));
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
}

int CTapeDlg::OnSelchangeViewTab() {
  ShowFileContent();
  return 0;
}

}  // namespace bitloom
