// How a form looks: its fonts and brushes, the colours its controls are drawn in, and the controls it
// draws itself (lines, graphical buttons, the directory list's items through dirlist.cpp). Win32.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

// The text colour a control gets when the table gives none: the usual one, unless it would vanish in
// the back colour. Layouts made for the classic colour scheme use system colours such as the caption
// text (&H80000009&, white there) as a back colour; on systems where that colour is black, text in the
// default black would not be seen.
COLORREF ReadableOn(COLORREF back, COLORREF usual) {
  auto luminance = [](COLORREF c) { return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000; };
  const int difference = std::abs(luminance(back) - luminance(usual));
  if (difference >= 96) return usual;
  return luminance(back) < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontExists(const std::wstring& face) {
  LOGFONTW query{};
  query.lfCharSet = RUSSIAN_CHARSET;
  lstrcpynW(query.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  const HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

HFONT Form::Impl::GetFont(const Font& font) {
  const std::string face = font.face != nullptr ? font.face : "MS Sans Serif";
  for (const CachedFont& cached : fonts) {
    if (cached.face == face && cached.points == font.points && cached.bold == font.bold) return cached.font;
  }
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(font.points * static_cast<float>(program().dpiY) / 72.0f));
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = RUSSIAN_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  std::wstring wface = Widen(face);
  // Faces a machine may lack (Wine has no Arial or Arial Black of its own): the nearest face it has,
  // instead of whatever the font mapper picks.
  if (!FontExists(wface)) {
    const bool heavy = wface == L"Arial Black";
    if (heavy) lf.lfWeight = FW_HEAVY;
    static const wchar_t* const kFallbacks[] = {L"Arial", L"Liberation Sans", L"Tahoma", L"DejaVu Sans"};
    static const wchar_t* const kMonoFallbacks[] = {L"Courier New", L"Liberation Mono", L"DejaVu Sans Mono",
                                                    L"Courier"};
    const bool mono = wface.find(L"Courier") != std::wstring::npos;
    for (const wchar_t* candidate : mono ? kMonoFallbacks : kFallbacks) {
      if (FontExists(candidate)) {
        wface = candidate;
        break;
      }
    }
    if (mono) lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  }
  lstrcpynW(lf.lfFaceName, wface.c_str(), LF_FACESIZE);
  HFONT handle = CreateFontIndirectW(&lf);
  if (handle == nullptr) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts.push_back({face, font.points, font.bold, handle});
  return handle;
}

COLORREF Form::Impl::Resolve(Colour colour) const {
  if (IsSystemColour(colour)) return GetSysColor(SystemColourIndex(colour));
  return static_cast<COLORREF>(colour & 0x00FFFFFFu);
}

HBRUSH Form::Impl::GetBrush(Colour colour) {
  const auto found = brushes.find(colour);
  if (found != brushes.end()) return found->second;
  const HBRUSH brush =
      IsSystemColour(colour) ? GetSysColorBrush(SystemColourIndex(colour)) : CreateSolidBrush(Resolve(colour));
  brushes.emplace(colour, brush);
  return brush;
}

Colour Form::Impl::FormBack() const { return form.spec_.back == kNoColour ? kSysButtonFace : form.spec_.back; }

LRESULT Form::Impl::ControlColour(HDC dc, HWND child, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = form.hwnd_;
  Slot* slot = SlotOf(child);
  if (slot == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  const ControlSpec& c = *slot->spec;
  Colour back = c.back;
  Colour fore = c.fore;
  // What lies beneath: the container's colour, or the window's.
  Colour below = FormBack();
  if (c.container != nullptr) {
    if (const Slot* holder = SlotByName(c.container); holder != nullptr && holder->spec->back != kNoColour) {
      below = holder->spec->back;
    }
  }
  switch (c.kind) {
    case Kind::Label:
      if (fore == kNoColour) fore = kSysWindowText;
      SetTextColor(dc, Resolve(fore));
      // A transparent label paints only its text: the null brush leaves the background as the parent
      // erased it (the label's text changes redraw the parent beneath it).
      if (c.style & kTransparent) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      if (back == kNoColour) back = below;
      if (c.fore == kNoColour) SetTextColor(dc, ReadableOn(Resolve(back), Resolve(fore)));
      break;
    case Kind::OptionButton:
    case Kind::CheckBox:
    case Kind::Frame:
    case Kind::PictureBox:
    case Kind::CommandButton:
      if (back == kNoColour) back = below;
      SetTextColor(dc, fore != kNoColour ? Resolve(fore) : ReadableOn(Resolve(back), GetSysColor(COLOR_BTNTEXT)));
      break;
    default:
      // Text boxes and lists: the class's own colours unless the table gives some.
      if (fore == kNoColour && back == kNoColour) return DefWindowProcW(hwnd, msg, wp, lp);
      if (fore == kNoColour) fore = kSysWindowText;
      if (back == kNoColour) back = msg == WM_CTLCOLORSTATIC ? kSysButtonFace : kSysWindow;
      SetTextColor(dc, Resolve(fore));
      break;
  }
  SetBkColor(dc, Resolve(back));
  return reinterpret_cast<LRESULT>(GetBrush(back));
}

bool Form::Impl::MeasureItem(MEASUREITEMSTRUCT& measure) {
  // Sent while the directory list is being created, before it has a slot: found by its id.
  const std::size_t index = measure.CtlID - kFirstId;
  if (measure.CtlType != ODT_LISTBOX || index >= slots.size()) return false;
  const HWND hwnd = form.hwnd_;
  const HDC dc = GetDC(hwnd);
  const HGDIOBJ old = SelectObject(dc, GetFont(slots[index].font));
  measure.itemHeight = FolderItemHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return true;
}

void Form::Impl::DrawItem(const DRAWITEMSTRUCT& item) {
  Slot* slot = SlotOf(item.hwndItem);
  if (slot == nullptr) return;
  const ControlSpec& c = *slot->spec;
  const HDC dc = item.hDC;
  RECT rc = item.rcItem;
  if (c.kind == Kind::Line) {
    // From the table's first point to its second, whichever way the extent runs.
    const int w = rc.right - rc.left - 1;
    const int h = rc.bottom - rc.top - 1;
    const int x1 = c.place.width >= 0 ? 0 : w;
    const int y1 = c.place.height >= 0 ? 0 : h;
    const HPEN pen = CreatePen(PS_SOLID, 1, Resolve(c.fore != kNoColour ? c.fore : kSysWindowText));
    const HGDIOBJ old = SelectObject(dc, pen);
    FillRect(dc, &rc, GetBrush(FormBack()));
    MoveToEx(dc, rc.left + x1, rc.top + y1, nullptr);
    LineTo(dc, rc.left + w - x1, rc.top + h - y1);
    SetPixel(dc, rc.left + w - x1, rc.top + h - y1, Resolve(c.fore != kNoColour ? c.fore : kSysWindowText));
    SelectObject(dc, old);
    DeleteObject(pen);
    return;
  }
  if (c.kind == Kind::DirList) {
    DrawFolderItem(item, GetFont(slot->font));
    return;
  }
  if (c.kind != Kind::CommandButton) return;
  // A graphical button: its back colour, a raised edge (sunken while pressed), the text centred in
  // the table's font, grey while disabled.
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const Colour back = c.back != kNoColour ? c.back : kSysButtonFace;
  FillRect(dc, &rc, GetBrush(back));
  DrawEdge(dc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  InflateRect(&rc, -4, -4);
  const int length = GetWindowTextLengthW(item.hwndItem);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(item.hwndItem, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  const HGDIOBJ oldFont = SelectObject(dc, GetFont(slot->font));
  RECT measure = rc;
  DrawTextW(dc, text.c_str(), length, &measure, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  RECT place = rc;
  place.top += std::max(0L, ((rc.bottom - rc.top) - (measure.bottom - measure.top)) / 2);
  if (pressed) OffsetRect(&place, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    OffsetRect(&place, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextW(dc, text.c_str(), length, &place, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    OffsetRect(&place, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, c.fore != kNoColour ? Resolve(c.fore) : ReadableOn(Resolve(back), GetSysColor(COLOR_BTNTEXT)));
  }
  DrawTextW(dc, text.c_str(), length, &place, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace forms
