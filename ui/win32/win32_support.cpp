// Text conversion, the dialog template in memory, icons and the list font.

#include "ui/win32/win32_support.h"

namespace bitloom::ui::win32 {
namespace {

constexpr UINT kAnsiCodePage = 1252;
// Controls that are never addressed get numbers from here up, so that each
// still has one of its own.
constexpr int kFirstPrivateId = 0xE000;

std::wstring Convert(UINT codePage, DWORD flags, std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string ConvertBack(UINT codePage, std::wstring_view text, bool* lossy) {
  if (text.empty()) return {};
  BOOL usedDefault = FALSE;
  BOOL* used = lossy ? &usedDefault : nullptr;
  const DWORD flags = lossy ? WC_NO_BEST_FIT_CHARS : 0;
  const int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, used);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      used);
  if (lossy) *lossy = usedDefault != FALSE;
  return out;
}

// Dialog template records: 16-bit words, 32-bit words, zero-ended UTF-16 text.
class TemplateWriter {
 public:
  void Word(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Dword(std::uint32_t v) {
    Word(static_cast<std::uint16_t>(v));
    Word(static_cast<std::uint16_t>(v >> 16));
  }
  void Short(int v) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void Text(std::string_view text) {
    for (wchar_t c : Wide(text)) Word(static_cast<std::uint16_t>(c));
    Word(0);
  }
  void WideText(const wchar_t* text) {
    for (; *text; ++text) Word(static_cast<std::uint16_t>(*text));
    Word(0);
  }
  void AlignDword() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct ItemStyle {
  DWORD style = 0;
  DWORD exStyle = 0;
  std::uint16_t atom = 0;              // a predefined class by number...
  const wchar_t* className = nullptr;  // ...or a class by name
};

ItemStyle StyleOf(const ControlTemplate& c) {
  ItemStyle s;
  const std::uint32_t st = c.style;
  auto has = [st](std::uint32_t bit) { return (st & bit) != 0; };
  constexpr std::uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083,
                          kScrollBar = 0x0084, kComboBox = 0x0085;
  switch (c.kind) {
    case ControlKind::PushButton:
      s.atom = kButton;
      s.style = (has(kStyleDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
      break;
    case ControlKind::CheckBox:
      s.atom = kButton;
      s.style = BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case ControlKind::RadioButton:
      s.atom = kButton;
      s.style = BS_AUTORADIOBUTTON | (has(kStyleGroup) ? WS_GROUP | WS_TABSTOP : 0);
      break;
    case ControlKind::DropDownList:
      s.atom = kComboBox;
      s.style = CBS_DROPDOWNLIST | WS_TABSTOP | (has(kStyleVScroll) ? WS_VSCROLL : 0);
      break;
    case ControlKind::ListBox:
      s.atom = kListBox;
      // Notify always: a double click on a line is heard whatever the template.
      // A list "without selection" (the content view) still shows the lines
      // the user picks to copy them, and draws them itself in colour.
      s.style = LBS_NOTIFY | WS_TABSTOP | (has(kStyleExtendedSel) || has(kStyleNoSel) ? LBS_EXTENDEDSEL : 0) |
                (has(kStyleNoSel) ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0) |
                (has(kStyleVScroll) ? WS_VSCROLL : 0) | (has(kStyleHScroll) ? WS_HSCROLL : 0) |
                (has(kStyleNoIntegralHeight) ? LBS_NOINTEGRALHEIGHT : 0);
      s.exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::TabControl:
      s.className = WC_TABCONTROLW;
      s.style = WS_TABSTOP;
      break;
    case ControlKind::HScrollBar:
      s.atom = kScrollBar;
      s.style = SBS_HORZ;
      break;
    case ControlKind::UpDown:
      s.className = UPDOWN_CLASSW;
      s.style = (has(kStyleWrap) ? UDS_WRAP : 0) | (has(kStyleArrowKeys) ? UDS_ARROWKEYS : 0);
      break;
    case ControlKind::Edit:
      s.atom = kEdit;
      s.style = WS_TABSTOP | (has(kStyleAutoHScroll) ? ES_AUTOHSCROLL : 0) |
                (has(kStyleNumber) ? ES_NUMBER : 0) | (has(kStyleRight) ? ES_RIGHT : ES_LEFT);
      if (has(kStyleBorder)) s.exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::StaticText:
      s.atom = kStatic;
      s.style = (has(kStyleCentre)  ? SS_CENTER
                 : has(kStyleRight) ? SS_RIGHT
                                    : SS_LEFT) |
                (has(kStyleNoPrefix) ? SS_NOPREFIX : 0) | (has(kStyleSunken) ? SS_SUNKEN : 0) |
                // A tooltip watches its control's mouse messages, which a static
                // without this style passes through to the dialog.
                (c.id != -1 ? SS_NOTIFY : 0);
      break;
    case ControlKind::StaticBitmap:
      s.atom = kStatic;
      s.style = SS_OWNERDRAW | SS_NOTIFY | (has(kStyleSunken) ? SS_SUNKEN : 0) |
                (has(kStyleBorder) ? WS_BORDER : 0);
      break;
    case ControlKind::StaticIcon:
      s.atom = kStatic;
      s.style = SS_ICON;
      break;
    case ControlKind::GroupBox:
      s.atom = kButton;
      s.style = BS_GROUPBOX;
      break;
  }
  // Frames lie under what they enclose (the backend puts them at the bottom);
  // clipping keeps them from painting over it.
  if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::TabControl) s.style |= WS_CLIPSIBLINGS;
  s.style |= WS_CHILD | WS_VISIBLE | (has(kStyleDisabled) ? WS_DISABLED : 0);
  return s;
}

}  // namespace

std::wstring Wide(std::string_view text) {
  std::wstring utf8 = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  if (!utf8.empty() || text.empty()) return utf8;
  return Convert(kAnsiCodePage, 0, text);
}

std::string Narrow(std::wstring_view text) {
  bool lossy = false;
  std::string ansi = ConvertBack(kAnsiCodePage, text, &lossy);
  return lossy ? ConvertBack(CP_UTF8, text, nullptr) : ansi;
}

std::string PathText(std::wstring_view path) { return ConvertBack(CP_UTF8, path, nullptr); }

Rect TemplatePixels(HWND dialog, const Rect& du) {
  RECT place{du.x, du.y, 0, 0};
  RECT size{0, 0, du.width, du.height};
  MapDialogRect(dialog, &place);
  MapDialogRect(dialog, &size);
  return {place.left, place.top, size.right, size.bottom};
}

int WindowId(const ControlTemplate& tmpl, std::size_t index) {
  return tmpl.id == -1 ? kFirstPrivateId + static_cast<int>(index) : tmpl.id;
}

// An extended dialog template: the header, the font, then one item per
// control, each on a 32-bit boundary. Sizes and places stay in dialog units;
// the dialog manager maps them with the font's metrics.
std::vector<std::uint8_t> BuildDialogTemplate(const DialogTemplate& tmpl) {
  TemplateWriter w;
  DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
  DWORD exStyle = WS_EX_DLGMODALFRAME;
  if (tmpl.style & kDialogSysMenu) style |= WS_SYSMENU;
  if (tmpl.style & kDialogAppWindow) {
    style |= WS_MINIMIZEBOX;
    exStyle |= WS_EX_APPWINDOW;
  }
  if (tmpl.style & kDialogAcceptFiles) exStyle |= WS_EX_ACCEPTFILES;
  if (tmpl.style & kDialogResizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  w.Word(1);       // version
  w.Word(0xFFFF);  // extended
  w.Dword(0);      // help id
  w.Dword(exStyle);
  w.Dword(style);
  w.Word(static_cast<std::uint16_t>(tmpl.controls.size()));
  w.Short(0);
  w.Short(0);
  w.Short(tmpl.size.width);
  w.Short(tmpl.size.height);
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(tmpl.caption);
  w.Word(static_cast<std::uint16_t>(tmpl.fontPoints));
  w.Word(FW_NORMAL);
  w.Word(0x0100);  // not italic; DEFAULT_CHARSET
  w.Text(tmpl.fontName);
  for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
    const ControlTemplate& c = tmpl.controls[i];
    const ItemStyle s = StyleOf(c);
    w.AlignDword();
    w.Dword(0);  // help id
    w.Dword(s.exStyle);
    w.Dword(s.style);
    w.Short(c.rect.x);
    w.Short(c.rect.y);
    w.Short(c.rect.width);
    w.Short(c.rect.height);
    w.Dword(static_cast<std::uint32_t>(WindowId(c, i)));
    if (s.className) {
      w.WideText(s.className);
    } else {
      w.Word(0xFFFF);
      w.Word(s.atom);
    }
    // Pictures are set once the window stands; a text caption goes here.
    if (c.kind == ControlKind::StaticBitmap || c.kind == ControlKind::StaticIcon) {
      w.Word(0);
    } else {
      w.Text(c.caption);
    }
    w.Word(0);  // no creation data
  }
  return w.Take();
}

// A colour image with its alpha channel and an empty mask: the system draws
// transparent pixels from the alpha.
HICON MakeIcon(const IconImage& image, std::span<const Rgb> palette) {
  const std::vector<std::uint8_t> rgba = IconToRgba(image, palette);
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = image.size;
  h.bV5Height = -image.size;  // top-down
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour =
      CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!colour || !bits) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = rgba[i + 3];
  }
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((image.size + 15) / 16 * 2 * image.size), 0);
  HBITMAP mask = CreateBitmap(image.size, image.size, 1, 1, clear.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

HFONT ListFont() { return static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)); }

}  // namespace bitloom::ui::win32
