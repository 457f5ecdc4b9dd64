// Templates 140 (Record) and 141 (Play), control by control in template
// order; positions in dialog units.

#include "res/deck_resources.h"

namespace bitloom::res {
namespace {

using K = ui::ControlKind;
using namespace ui;  // style bits
// Shared by the labels, so this number cannot pick out one of them; a control that code must reach
// needs an id of its own.
constexpr int kStatic = -1;

// clang-format off
const ControlTemplate kRecordControls[] = {
    {.kind = K::StaticText, .id = kStatic, .caption = "Input:", .rect = {5, 7, 30, 8}},
    {.kind = K::DropDownList, .id = record::kDevice, .rect = {38, 5, 167, 100}, .style = kStyleVScroll},
    {.kind = K::StaticText, .id = kStatic, .caption = "Folder:", .rect = {5, 23, 30, 8}},
    {.kind = K::StaticText, .id = record::kFolder, .caption = "", .rect = {38, 23, 135, 8}, .style = kStyleNoPrefix},
    {.kind = K::PushButton, .id = record::kChooseFolder, .caption = "&Folder...", .rect = {175, 20, 30, 13}},
    {.kind = K::StaticText, .id = kStatic, .caption = "Level:", .rect = {5, 39, 30, 8}},
    {.kind = K::StaticBitmap, .id = record::kMeter, .rect = {38, 38, 167, 10},
     .style = kStyleSunken | kStyleRealSize},
    {.kind = K::StaticText, .id = record::kHint, .caption = "", .rect = {38, 51, 167, 8}},
    {.kind = K::StaticText, .id = record::kStatus, .caption = "", .rect = {5, 64, 200, 8}, .style = kStyleNoPrefix},
    {.kind = K::PushButton, .id = record::kRecord, .caption = "&Record", .rect = {100, 79, 50, 14},
     .style = kStyleDefault},
    {.kind = K::PushButton, .id = record::kStop, .caption = "Close", .rect = {155, 79, 50, 14}},
};

// Control numbers count within one dialog only: 1002 is the device list here but the folder text
// in the Record panel. The level list takes its entries from kPlayLevels, whose order must stay in
// step with kPlayLevelDb: entry 3 is "-10 dB" and value 3 is -10.
const ControlTemplate kPlayControls[] = {
    {.kind = K::StaticText, .id = play::kWhat, .caption = "", .rect = {5, 5, 200, 8}, .style = kStyleNoPrefix},
    {.kind = K::StaticText, .id = kStatic, .caption = "Output:", .rect = {5, 21, 30, 8}},
    {.kind = K::DropDownList, .id = play::kDevice, .rect = {38, 19, 167, 100}, .style = kStyleVScroll},
    {.kind = K::StaticText, .id = kStatic, .caption = "Level:", .rect = {5, 37, 30, 8}},
    {.kind = K::DropDownList, .id = play::kLevel, .rect = {38, 35, 50, 100}, .style = kStyleVScroll,
     .entries = kPlayLevels},
    {.kind = K::CheckBox, .id = play::kInvert, .caption = "&Invert polarity", .rect = {100, 36, 105, 10}},
    {.kind = K::StaticBitmap, .id = play::kProgress, .rect = {5, 52, 200, 10}, .style = kStyleSunken | kStyleRealSize},
    {.kind = K::StaticText, .id = play::kTimeLeft, .caption = "", .rect = {5, 65, 200, 8}, .style = kStyleNoPrefix},
    {.kind = K::PushButton, .id = play::kPlay, .caption = "&Play", .rect = {100, 79, 50, 14}, .style = kStyleDefault},
    {.kind = K::PushButton, .id = play::kStop, .caption = "Close", .rect = {155, 79, 50, 14}},
};
// clang-format on

}  // namespace

// The buttons use ids 1 and 2, which Windows dialogs send for Enter (through the default button)
// and Esc, so Esc arrives as kStop.
const ui::DialogTemplate& RecordDialogTemplate() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const ui::DialogTemplate t{
      .id = kRecordDialog,
      .caption = "Record",
      .size = {210, 98},
      .controls = kRecordControls,
  };
  return t;
}

// Has the size of the Record panel and its two buttons at the same places. They end at 155 + 50 =
// 205 across and 79 + 14 = 93 down, leaving 5 units inside 210 by 98; a lower control needs a
// taller panel.
const ui::DialogTemplate& PlayDialogTemplate() {
  static const ui::DialogTemplate t{
      .id = kPlayDialog,
      .caption = "Play",
      .size = {210, 98},
      .controls = kPlayControls,
  };
  return t;
}

}  // namespace bitloom::res
