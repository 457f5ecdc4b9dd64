/*
 * Checks the program's built-in resources against each other and against fixed expected values.
 * The dialog tests walk the control templates and confirm, partly through Find, that ids,
 * rectangles and tooltips fit together. The bitmap tests parse or render the stored pictures and
 * compare layout, palette and pixels, so they exercise the conversion helpers as well. No test
 * changes shared data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "res/resources.h"
#include "view/wave_canvas.h"

namespace bitloom::res {
namespace {

// Only the dialogs listed here get the numbering and bounds checks, so a new template has to be
// added. Addresses are kept, so each function must return an object that outlives the tests.
const ui::DialogTemplate* const kTemplates[] = {&TapeDialogTemplate(), &AboutDialogTemplate(),
                                                &SaveSetupDialogTemplate(), &RenameDialogTemplate()};

TEST(Templates, ControlsAreUniquelyNumberedAndInsideTheirDialog) {
  for (const ui::DialogTemplate* t : kTemplates) {
    std::set<int> seen;
    for (const ui::ControlTemplate& c : t->controls) {
      // -1 may stand on several controls; any other id must occur once, since Find is given
      // nothing but the id.
      if (c.id != -1) {
        EXPECT_TRUE(seen.insert(c.id).second) << t->id << " repeats " << c.id;
      }
      EXPECT_GE(c.rect.x, 0);
      EXPECT_GE(c.rect.y, 0);
      EXPECT_LE(c.rect.x + c.rect.width, t->size.width) << t->id << " control " << c.id;
      if (c.kind != ui::ControlKind::DropDownList) {  // their height is the dropped list's
        EXPECT_LE(c.rect.y + c.rect.height, t->size.height) << t->id << " control " << c.id;
      }
    }
    EXPECT_NE(t->Find(kIdOk), nullptr) << t->id;  // every dialog can be confirmed
  }
}

TEST(Templates, TooltipsNameControlsOfTheirDialog) {
  struct Case {
    const ui::DialogTemplate& tmpl;
    std::span<const ToolTipEntry> tips;
    std::size_t count;
  };
  const Case cases[] = {{TapeDialogTemplate(), TapeDialogToolTips(), 21},
                        {SaveSetupDialogTemplate(), SaveSetupToolTips(), 19}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.tips.size(), c.count);
    std::set<int> controls;
    for (const ToolTipEntry& tip : c.tips) {
      EXPECT_NE(c.tmpl.Find(tip.control), nullptr) << c.tmpl.id << " has no " << tip.control;
      EXPECT_NE(std::string(tip.text), "");
      controls.insert(tip.control);
    }
    // The list has count entries, so a set of the same size means that no control appears twice.
    EXPECT_EQ(controls.size(), c.count) << "one tooltip per control";
  }
}

TEST(Bitmaps, CanvasIsA450By80FourBitBottomUpDibOfBackground) {
  const auto dib = ui::ParseDib4(CanvasBitmap());
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->width, kWaveWidth);
  EXPECT_EQ(dib->height, kWaveHeight);
  EXPECT_TRUE(dib->bottomUp);
  // 450 pixels of 4 bits take 225 bytes, and DIB rows are padded to a multiple of 4: 228.
  EXPECT_EQ(dib->stride, 228u);
  EXPECT_EQ(CanvasBitmap().size(), 40u + 64u + 228u * 80u);
  ASSERT_EQ(dib->palette.size(), 64u);
  const auto palette = kWavePalette;
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(dib->palette[i * 4], palette[i].b);
    EXPECT_EQ(dib->palette[i * 4 + 1], palette[i].g);
    EXPECT_EQ(dib->palette[i * 4 + 2], palette[i].r);
  }
  EXPECT_EQ(palette[4].b, 128);  // navy
  EXPECT_EQ(palette[11].r, 255);
  EXPECT_EQ(palette[11].g, 255);  // yellow
  const auto rgb = ui::DibToRgbTopDown(*dib);
  for (std::size_t px = 0; px < rgb.size(); px += 3) {
    ASSERT_EQ(rgb[px + 2], 128) << px / 3;
    ASSERT_EQ(rgb[px] + rgb[px + 1], 0) << px / 3;
  }
}

TEST(Bitmaps, IconHasBothSizesDrawnInThePalette) {
  const ui::IconResource& icon = AppIcon();
  ASSERT_EQ(icon.images.size(), 2u);
  for (const ui::IconImage& image : icon.images) {
    std::size_t opaque = 0;
    const auto rgba = ui::IconToRgba(image, icon.palette);
    for (std::size_t i = 3; i < rgba.size(); i += 4) opaque += rgba[i] == 255;
    for (const char* row : image.rows)
      for (const char* p = row; *p; ++p)
        EXPECT_TRUE(*p == '.' || std::isxdigit(static_cast<unsigned char>(*p)));
    // rgba.size() / 4 is the pixel count: at 32 by 32, 4096 / 4 / 2 asks for more than 512 opaque
    // pixels.
    EXPECT_GT(opaque, rgba.size() / 4 / 2) << image.size;  // a drawing, not an empty square
  }
  EXPECT_EQ(icon.images[0].size, 32);
  EXPECT_EQ(icon.images[1].size, 16);
}

TEST(Strings, AboutEntryAndNothingElse) {
  EXPECT_STREQ(ResourceString(kAboutMenuString), "&About Bitloom...");
  EXPECT_STREQ(ResourceString(4711), "");
}

}  // namespace
}  // namespace bitloom::res
