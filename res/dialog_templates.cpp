// Dialog templates 100, 102, 130 and 131, control by control in template
// order. Positions are x, y, width, height in dialog units. The bitmap and the
// icon they name are constant data, ready before these tables are built.

#include "res/resources.h"

#ifndef BITLOOM_VERSION_TEXT
// Used only when the build defines no version. A build that does must supply a quoted string
// literal, because the About text joins it to "Bitloom Version " as adjacent literals; a bare
// number would not compile there.
#define BITLOOM_VERSION_TEXT "0.0.0"
#endif

namespace bitloom::res {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using K = ControlKind;
using namespace ui;  // style bits

// The file selector's single entry as the template creates it. It is an array because a drop-down
// list takes its entries as a list, even when there is one.
constexpr const char* kNoneEntry[] = {"none"};
// The same for the zoom list: the template gives it this entry alone, and further zoom steps have
// to be added to the running control.
constexpr const char* kAllEntry[] = {"All"};
// Carried by labels, group boxes and the About icon alike, so a lookup by this id cannot tell them
// apart. The tooltip tables are keyed by control id, so a control needs its own number before it
// can have a tip.
constexpr int kStatic = -1;

// clang-format off
const ControlTemplate kTapeControls[] = {
    {.kind = K::PushButton, .id = tape::kOpen, .caption = "&Open", .rect = {3, 3, 48, 14}},
    {.kind = K::PushButton, .id = tape::kSave, .caption = "&Save", .rect = {167, 79, 26, 14},
     .style = kStyleDefault | kStyleDisabled, .grow = kGrowMoveYShare},
    {.kind = K::PushButton, .id = tape::kClose, .caption = "Close (ESC)", .rect = {3, 20, 48, 14}},
    {.kind = K::StaticBitmap, .id = tape::kWaveStrip, .rect = {54, 3, 303, 52},
     .style = kStyleSunken | kStyleBorder | kStyleRealSize, .bitmap = CanvasBitmap(), .grow = kGrowWidth | kGrowHeightShare},
    {.kind = K::HScrollBar, .id = tape::kWaveScroll, .rect = {54, 57, 303, 11}, .style = kStyleDisabled,
     .grow = kGrowWidth | kGrowMoveYShare},
    {.kind = K::DropDownList, .id = tape::kFileSelector, .rect = {6, 79, 60, 164}, .style = kStyleVScroll,
     .entries = kNoneEntry, .grow = kGrowMoveYShare},
    {.kind = K::ListBox, .id = tape::kContentList, .rect = {8, 110, 394, 128},
     .style = kStyleNoSel | kStyleVScroll | kStyleHScroll | kStyleNoIntegralHeight,
     .grow = kGrowWidth | kGrowHeight | kGrowMoveYShare},
    {.kind = K::TabControl, .id = tape::kViewTabs, .rect = {6, 96, 398, 144}, .grow = kGrowWidth | kGrowHeight | kGrowMoveYShare},
    {.kind = K::CheckBox, .id = tape::kFilter, .caption = "&Filter", .rect = {359, 12, 31, 10}, .grow = kGrowMoveX},
    {.kind = K::CheckBox, .id = tape::kLevels, .caption = "&Levels", .rect = {359, 32, 36, 10}, .grow = kGrowMoveX},
    {.kind = K::StaticText, .id = kStatic, .caption = "View L1/L2:", .rect = {359, 3, 40, 8}, .grow = kGrowMoveX},
    {.kind = K::StaticText, .id = kStatic, .caption = "Zoom:", .rect = {359, 23, 21, 8}, .grow = kGrowMoveX},
    {.kind = K::DropDownList, .id = tape::kZoom, .rect = {359, 52, 36, 191}, .style = kStyleVScroll,
     .entries = kAllEntry, .grow = kGrowMoveX},
    {.kind = K::StaticText, .id = kStatic, .caption = "Zoom time:", .rect = {359, 43, 38, 8}, .grow = kGrowMoveX},
    {.kind = K::StaticText, .id = tape::kStatusOk, .rect = {84, 83, 16, 8}, .style = kStyleCentre | kStyleSunken, .grow = kGrowMoveYShare},
    {.kind = K::StaticText, .id = tape::kStatusSpeed, .rect = {102, 83, 10, 8},
     .style = kStyleCentre | kStyleSunken, .grow = kGrowMoveYShare},
    {.kind = K::StaticText, .id = tape::kStatusKind, .rect = {115, 83, 16, 8},
     .style = kStyleCentre | kStyleSunken, .grow = kGrowMoveYShare},
    {.kind = K::PushButton, .id = tape::kRename, .caption = "Name", .rect = {138, 79, 26, 14},
     .style = kStyleDisabled, .grow = kGrowMoveYShare},
    {.kind = K::Edit, .id = tape::kFocusEdit, .rect = {3, 45, 48, 14},
     .style = kStyleBorder | kStyleNumber | kStyleAutoHScroll},
    {.kind = K::StaticText, .id = kStatic, .caption = "Focus point:", .rect = {3, 36, 40, 8}},
    {.kind = K::GroupBox, .id = kStatic, .caption = "Status Flags", .rect = {80, 71, 55, 25}, .grow = kGrowMoveYShare},
    {.kind = K::GroupBox, .id = kStatic, .caption = "WAV View", .rect = {197, 71, 70, 26}, .grow = kGrowMoveYShare},
    {.kind = K::PushButton, .id = tape::kGotoHeader, .caption = "[", .rect = {201, 80, 14, 14}, .grow = kGrowMoveYShare},
    {.kind = K::PushButton, .id = tape::kGotoProblem, .caption = "!?", .rect = {233, 80, 14, 14}, .grow = kGrowMoveYShare},
    {.kind = K::PushButton, .id = tape::kGotoEnd, .caption = "]", .rect = {249, 80, 14, 14}, .grow = kGrowMoveYShare},
    {.kind = K::GroupBox, .id = kStatic, .caption = "This file", .rect = {3, 66, 404, 177},
     .grow = kGrowWidth | kGrowHeight | kGrowMoveYShare},
    {.kind = K::UpDown, .id = tape::kFileSpin, .rect = {65, 79, 12, 12}, .style = kStyleWrap | kStyleArrowKeys, .grow = kGrowMoveYShare},
    {.kind = K::UpDown, .id = tape::kZoomSpin, .rect = {395, 52, 12, 12}, .style = kStyleArrowKeys,
     .grow = kGrowMoveX},
    {.kind = K::PushButton, .id = tape::kGotoData, .caption = "X", .rect = {217, 80, 14, 14}, .grow = kGrowMoveYShare},
};
// clang-format on

// clang-format off
const ToolTipEntry kTapeToolTips[] = {
    {tape::kOpen, "load a wav file"},
    {tape::kClose, "close Bitloom"},
    {tape::kFocusEdit, "current sample number (adjust to goto sample)"},
    {tape::kWaveScroll, "scroll time axis (horizontal)"},
    {tape::kLevels, "zoom level axis (vertical)"},
    {tape::kFilter, "see wav as L1/L2 algorithm does"},
    {tape::kZoom, "zoom time axis (horizontal), samples per pixel"},
    {tape::kZoomSpin, "zoom time axis (horizontal), samples per pixel"},
    {tape::kFileSelector, "select among decoded files"},
    {tape::kFileSpin, "select among decoded files"},
    {tape::kStatusOk, "ok or bad file"},
    {tape::kStatusSpeed, "L1, L2 or HI"},
    {tape::kStatusKind, "type recognized?"},
    {tape::kRename, "give this file a new name"},
    {tape::kSave, "Save a cas"},
    {tape::kGotoHeader, "wav view, goto header start"},
    {tape::kGotoData, "wav view, goto data start"},
    {tape::kGotoProblem, "wav view, goto problem area"},
    {tape::kGotoEnd, "wav view, goto data end"},
    {tape::kViewTabs, "select how to view data"},
    {tape::kContentList, "decoded data"},
};
// clang-format on

// clang-format off
const ControlTemplate kAboutControls[] = {
    {.kind = K::StaticIcon, .id = kStatic, .rect = {6, 6, 21, 20}, .icon = &AppIcon()},
    {.kind = K::StaticText, .id = kStatic, .caption = "Bitloom Version " BITLOOM_VERSION_TEXT,
     .rect = {34, 8, 110, 8}, .style = kStyleNoPrefix},
    {.kind = K::StaticText, .id = kStatic, .caption = "TRS-80 Model I/III/4 cassette recovery",
     .rect = {34, 20, 140, 8}, .style = kStyleNoPrefix},
    {.kind = K::StaticText, .id = kStatic, .caption = "Level I, Level II and high-speed tapes, from WAV",
     .rect = {3, 38, 180, 8}, .style = kStyleNoPrefix},
    {.kind = K::StaticText, .id = kStatic, .caption = "Copyright (C) the Bitloom developers",
     .rect = {3, 50, 180, 8}, .style = kStyleNoPrefix},
    {.kind = K::PushButton, .id = about::kOk, .caption = "OK", .rect = {150, 6, 32, 14},
     .style = kStyleDefault | kStyleGroup},
};
// clang-format on

// clang-format off
const ControlTemplate kSaveSetupControls[] = {
    {.kind = K::StaticText, .id = kStatic, .caption = "Select what to save:", .rect = {3, 3, 66, 8}},
    {.kind = K::ListBox, .id = save_setup::kFileList, .rect = {3, 13, 71, 122},
     .style = kStyleExtendedSel | kStyleNotify | kStyleVScroll | kStyleBorder | kStyleNoIntegralHeight},
    {.kind = K::GroupBox, .id = kStatic, .caption = "Save as type:", .rect = {78, 3, 105, 91}},
    {.kind = K::RadioButton, .id = save_setup::kKindCas, .caption = "CAS", .rect = {82, 13, 30, 10},
     .style = kStyleGroup},
    {.kind = K::RadioButton, .id = save_setup::kKindBasBinary, .caption = "BAS binary", .rect = {82, 23, 51, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindBasAscii, .caption = "BAS ASCII", .rect = {82, 33, 50, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindCmd, .caption = "CMD", .rect = {82, 43, 32, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindDisasm, .caption = "DisASM", .rect = {82, 53, 41, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindDat, .caption = "DAT/Binary", .rect = {82, 63, 53, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindAnalysis, .caption = "Analysis", .rect = {82, 73, 41, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kKindWav, .caption = "WAV", .rect = {82, 83, 33, 10}},
    {.kind = K::CheckBox, .id = save_setup::kTrs80Text, .caption = "TRS-80", .rect = {137, 13, 41, 10},
     .style = kStyleDisabled},
    {.kind = K::CheckBox, .id = save_setup::kVerbose, .caption = "Verbose", .rect = {137, 23, 42, 10},
     .style = kStyleDisabled},
    {.kind = K::CheckBox, .id = save_setup::kTiming, .caption = "Timing", .rect = {137, 33, 37, 10},
     .style = kStyleDisabled},
    {.kind = K::Edit, .id = save_setup::kPause, .rect = {137, 46, 28, 14},
     .style = kStyleDisabled | kStyleNumber | kStyleRight | kStyleAutoHScroll | kStyleBorder},
    {.kind = K::StaticText, .id = kStatic, .caption = "Sec", .rect = {167, 48, 14, 8}},
    {.kind = K::RadioButton, .id = save_setup::kConvertL1, .caption = "L1", .rect = {137, 63, 24, 10},
     .style = kStyleGroup | kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kConvertL2, .caption = "L2", .rect = {137, 73, 24, 10},
     .style = kStyleDisabled},
    {.kind = K::RadioButton, .id = save_setup::kConvertHi, .caption = "HI", .rect = {137, 83, 23, 10},
     .style = kStyleDisabled},
    {.kind = K::GroupBox, .id = kStatic, .caption = "Name:", .rect = {78, 94, 57, 41}, .style = kStyleGroup},
    {.kind = K::CheckBox, .id = save_setup::kNameFromWav, .caption = "from WAV", .rect = {82, 104, 48, 10},
     .style = kStyleDisabled},
    {.kind = K::CheckBox, .id = save_setup::kNameAsSet, .caption = "as set here", .rect = {82, 114, 51, 10},
     .style = kStyleDisabled},
    {.kind = K::CheckBox, .id = save_setup::kNameTypeExt, .caption = "type ext.s", .rect = {82, 124, 46, 10},
     .style = kStyleDisabled},
    {.kind = K::PushButton, .id = save_setup::kCancel, .caption = "&Cancel", .rect = {137, 102, 46, 14}},
    {.kind = K::PushButton, .id = save_setup::kSave, .caption = "&Save", .rect = {137, 121, 46, 14},
     .style = kStyleDefault},
};
// clang-format on

// clang-format off
const ToolTipEntry kSaveSetupToolTips[] = {
    {save_setup::kFileList, "Select one or more \"files\" to save"},
    {save_setup::kKindCas, "save in emulator cas format"},
    {save_setup::kKindBasBinary, "save basic tokenized/binary"},
    {save_setup::kKindBasAscii, "save basic as text"},
    {save_setup::kKindCmd, "convert to CMD (load format)"},
    {save_setup::kKindDisasm, "save disassembly text"},
    {save_setup::kKindDat, "save without header etc."},
    {save_setup::kKindAnalysis, "save analysis text"},
    {save_setup::kKindWav, "save a new clean wav"},
    {save_setup::kTrs80Text, "TRS-80 or PC text format"},
    {save_setup::kVerbose, "extended comments"},
    {save_setup::kTiming, "cpu timing in comments"},
    {save_setup::kPause, "pause between \"files\""},
    {save_setup::kConvertL1, "convert to level 1"},
    {save_setup::kConvertL2, "convert to level 2"},
    {save_setup::kConvertHi, "convert to highspeed"},
    {save_setup::kNameFromWav, "use name from wav"},
    {save_setup::kNameAsSet, "use name given in Bitloom"},
    {save_setup::kNameTypeExt, "use multiple extensions"},
};
// clang-format on

// clang-format off
const ControlTemplate kRenameControls[] = {
    {.kind = K::StaticText, .id = kStatic, .caption = "From:", .rect = {3, 3, 18, 8}},
    {.kind = K::StaticText, .id = rename::kOldName, .caption = "...", .rect = {23, 3, 100, 8},
     .style = kStyleNoPrefix},
    {.kind = K::StaticText, .id = kStatic, .caption = "To:", .rect = {3, 17, 12, 8}},
    {.kind = K::Edit, .id = rename::kNewName, .rect = {21, 15, 102, 14}, .style = kStyleAutoHScroll | kStyleBorder},
    {.kind = K::PushButton, .id = rename::kCancel, .caption = "Cancel", .rect = {58, 32, 30, 14}},
    {.kind = K::PushButton, .id = rename::kOk, .caption = "OK", .rect = {93, 32, 30, 14}, .style = kStyleDefault},
};
// clang-format on

// clang-format off
const ControlTemplate kReplaceControls[] = {
    {.kind = K::StaticText, .id = replacing::kQuestion, .caption = "", .rect = {6, 6, 218, 18},
     .style = kStyleNoPrefix},
    {.kind = K::PushButton, .id = replacing::kYes, .caption = "&Yes", .rect = {6, 30, 34, 14}, .style = kStyleDefault},
    {.kind = K::PushButton, .id = replacing::kYesToAll, .caption = "Yes to &all", .rect = {44, 30, 48, 14}},
    {.kind = K::PushButton, .id = replacing::kNo, .caption = "&No", .rect = {96, 30, 34, 14}},
    {.kind = K::PushButton, .id = replacing::kNoToAll, .caption = "N&o to all", .rect = {134, 30, 48, 14}},
    {.kind = K::PushButton, .id = replacing::kCancel, .caption = "Cancel", .rect = {186, 30, 38, 14}},
};
// clang-format on

}  // namespace

// The five buttons sit in one row with gaps of 4 units: Yes covers 6 to 40, Yes to all 44 to 92,
// No 96 to 130, No to all 134 to 182 and Cancel 186 to 224. That is also the right edge of the
// question (6 + 218), 6 units short of the dialog's 230, so a wider caption means moving its
// neighbours or widening all three. The underlined letters Y, A, N and O must stay different, or
// one key would serve two answers. The question shows an ampersand as itself, which a file name
// may contain.
const DialogTemplate& ReplaceDialogTemplate() {
  // Initialised once, on the first call, even if two threads make it together; later calls get the
  // same object.
  static const DialogTemplate t{
      .id = kReplaceDialog,
      .caption = "Bitloom",
      .size = {230, 50},
      .controls = kReplaceControls,
  };
  return t;
}

// The only template here that sets its own window style. The content list lies inside the tab
// control and that inside the "This file" box: their right edges are 402, 404 and 407, their
// bottoms 238, 240 and 243. All three carry the same grow flags, so change these together or the
// nesting breaks when the window is resized. The wave strip has a height-share flag instead, and
// the controls below it carry the matching move flag. The save and rename buttons and the wave
// scroll bar start disabled, so code must enable them.
const DialogTemplate& TapeDialogTemplate() {
  // The control table takes its bitmap from a function call and may be filled during start-up.
  // Calling this from another source file's static initialiser could therefore come before the
  // table is ready; call it once main has begun. The height of a drop-down list includes its
  // opened part: the file selector's 164 units from 79 reach down to 243, not the height of the
  // closed box.
  static const DialogTemplate t{
      .id = kTapeDialog,
      .caption = "Bitloom",
      .size = {410, 246},
      .style = kDialogSysMenu | kDialogModalFrame | kDialogAcceptFiles | kDialogAppWindow | kDialogResizable,
      .controls = kTapeControls,
  };
  return t;
}

// The version line runs from 34 to 144 and the OK button begins at 150, so a long version text is
// cut off or wrapped at 144 rather than running under the button. The next line is wider, to 174,
// but starts at 20, just where the button ends (6 + 14).
const DialogTemplate& AboutDialogTemplate() {
  static const DialogTemplate t{
      .id = kAboutDialog,
      .caption = "About Bitloom",
      .size = {186, 62},
      .controls = kAboutControls,
  };
  return t;
}

// Radio buttons are grouped by table order. The group style on CAS opens the set of save kinds,
// the one on L1 opens the speed set, and the one on the "Name:" box closes that. Moving a button
// across one of these marks changes which choices exclude each other. Of the save kinds only CAS
// and WAV start enabled; the other kinds, the check boxes, the pause and the speeds stay grey
// until code enables them.
const DialogTemplate& SaveSetupDialogTemplate() {
  // The list, the "Name:" box and the Save button all end at 135 (13 + 122, 94 + 41, 121 + 14), 3
  // units above the bottom of 138.
  static const DialogTemplate t{
      .id = kSaveSetupDialog,
      .caption = "Setup of Save",
      .size = {186, 138},
      .controls = kSaveSetupControls,
  };
  return t;
}

// The edit field and the OK button share the right edge 123 (21 + 102 and 93 + 30), which leaves 3
// units inside 126. OK is the default button, so Enter in the name field accepts the name. The old
// name is shown without prefix handling, so an ampersand in it appears instead of underlining the
// next letter.
const DialogTemplate& RenameDialogTemplate() {
  static const DialogTemplate t{
      .id = kRenameDialog,
      .caption = "Rename:",
      .size = {126, 49},
      .controls = kRenameControls,
  };
  return t;
}

// A view of a constant table, not a copy. Each entry names its control, so the order need not
// follow the template. A list and its spin buttons are separate controls and need an entry each,
// here with the same text. The wave strip is the one control with its own id that has no tip.
std::span<const ToolTipEntry> TapeDialogToolTips() { return kTapeToolTips; }
// Covers the file list and every option, but not the Save and Cancel buttons. A new option needs a
// line here as well as in the control table.
std::span<const ToolTipEntry> SaveSetupToolTips() { return kSaveSetupToolTips; }

// Each result is a string literal, so the pointer is never null, stays valid for the whole run and
// must not be freed. An id without a case takes the default and raises no error, so a forgotten
// case goes unnoticed.
const char* ResourceString(int id) {
  switch (id) {
    // In a menu the ampersand is not shown; it underlines the A and makes it the key for this
    // entry.
    case kAboutMenuString: return "&About Bitloom...";
    default: return "";
  }
}

}  // namespace bitloom::res
