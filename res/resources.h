#pragma once
// The program's resources: the dialog templates, the tooltips the dialogs
// attach, the string table, the strip's canvas bitmap and the program icon.

#include <cstdint>
#include <span>

#include "res/resource_ids.h"
#include "ui/dialog_template.h"
#include "ui/image.h"

namespace bitloom::res {

const ui::DialogTemplate& TapeDialogTemplate();       // 102
const ui::DialogTemplate& AboutDialogTemplate();      // 100
const ui::DialogTemplate& SaveSetupDialogTemplate();  // 130
const ui::DialogTemplate& RenameDialogTemplate();     // 131
const ui::DialogTemplate& ReplaceDialogTemplate();    // 132

struct ToolTipEntry {
  int control;
  const char* text;
};

// In the order the dialogs attach them.
std::span<const ToolTipEntry> TapeDialogToolTips();
std::span<const ToolTipEntry> SaveSetupToolTips();

// The string table; an unknown number gives the empty string.
const char* ResourceString(int id);

// Bitmap 129 as stored: a packed DIB of the strip's canvas (view/wave_canvas.h),
// uncompressed, its palette, every pixel background.
std::span<const std::uint8_t> CanvasBitmap();

// Icon 128: 32 x 32 and 16 x 16 images, 16 colours.
const ui::IconResource& AppIcon();

}  // namespace bitloom::res
