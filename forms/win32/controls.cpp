// The control wrappers: each method is one or two messages to the control's window. Win32.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

void SizeToText(const Slot& slot) {
  std::wstring text = WindowText(slot.hwnd);
  if (text.empty()) text = L" ";
  RECT current;
  GetWindowRect(slot.hwnd, &current);
  const bool wrap = (slot.spec->style & kWordWrap) != 0;
  RECT rc{0, 0, wrap ? current.right - current.left : 0, 0};
  const HDC dc = GetDC(slot.hwnd);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(slot.hwnd, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(slot.hwnd, dc);
  SetWindowPos(slot.hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The area a control covers, in its parent's client coordinates.
RECT RectInParent(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The height the text takes at the top of the label (labels draw their text from the top), at most the
// label's own.
int TextHeight(const Slot& slot, const std::wstring& text) {
  RECT label;
  GetClientRect(slot.hwnd, &label);
  if (text.empty()) return 0;
  RECT rc{0, 0, label.right, 0};
  const HDC dc = GetDC(slot.hwnd);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(slot.hwnd, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(slot.hwnd, dc);
  return std::min<int>(rc.bottom - rc.top, label.bottom);
}

}  // namespace

void LabelTextChanged(const Slot& slot, const std::wstring* before) {
  const RECT placeBefore = RectInParent(slot.hwnd);
  if (slot.spec->style & kAutoSize) SizeToText(slot);
  if (slot.spec->style & kTransparent) {
    // A transparent label does not erase its own background (its brush is the null brush), so the old
    // text would stay under the new one: the parent repaints the area, then the controls on it. Only
    // the lines the old or the new text covers: a status line above a progress bar that its rectangle
    // overlaps leaves the bar alone.
    RECT area = RectInParent(slot.hwnd);
    UnionRect(&area, &area, &placeBefore);
    if (before != nullptr && !(slot.spec->style & kAutoSize)) {
      const int lines = std::max(TextHeight(slot, *before), TextHeight(slot, WindowText(slot.hwnd)));
      area.bottom = std::min<LONG>(area.bottom, area.top + lines);
    }
    if (area.bottom > area.top) {
      RedrawWindow(GetParent(slot.hwnd), &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  }
}

// ---- Control ------------------------------------------------------------------------------------------

std::string Control::Text() const { return Narrow(WindowText(hwnd_)); }

void Control::SetText(const std::string& text) { SetWindowTextW(hwnd_, Widen(text).c_str()); }

bool Control::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

// The control's own visibility, also while its window is hidden.
bool Control::Visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

void Control::SetFontSize(float points) {
  Slot* slot = SlotOfWindow(hwnd_);
  if (slot == nullptr) return;
  slot->font.points = points;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ImplOf(form_).GetFont(slot->font)), TRUE);
  if (spec_.kind == Kind::Label) LabelTextChanged(*slot);
}

void Control::SetFocus() { ::SetFocus(hwnd_); }

// Setting the text a label shows already changes and repaints nothing. The layer remembers the text it
// set, so that a page setting the same status on every tick costs no message; a text set from outside
// the layer (WM_SETTEXT) makes it ask the window again.
void Label::SetText(const std::string& text) {
  const std::wstring wide = Widen(text);
  Slot* slot = SlotOfWindow(hwnd_);
  const std::wstring before = slot != nullptr && slot->textKnown ? slot->knownText : WindowText(hwnd_);
  if (before == wide) return;
  SetWindowTextW(hwnd_, wide.c_str());
  if (slot == nullptr) return;
  slot->knownText = wide;
  slot->textKnown = true;
  LabelTextChanged(*slot, &before);
}

void TextBox::SetText(const std::string& text) {
  const std::wstring wide = Widen(text);
  if (WindowText(hwnd_) == wide) return;
  Slot* slot = SlotOfWindow(hwnd_);
  if (slot == nullptr) return;
  // The edit control reports WM_SETTEXT as a change on one line and not on several: the change is run
  // here instead, once, whatever the style.
  slot->quietChange = true;
  SetWindowTextW(hwnd_, wide.c_str());
  slot->quietChange = false;
  ImplOf(form_).Run(*slot, &Handlers::change);
}

void TextBox::SetSelection(int start, int length) {
  const int end = length < 0 ? -1 : start + length;
  SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CommandButton::Click() {
  if (!IsWindowEnabled(hwnd_)) return;
  if (const Slot* slot = SlotOfWindow(hwnd_)) ImplOf(form_).Run(*slot, &Handlers::click);
}

bool OptionButton::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void OptionButton::SetChecked(bool checked) {
  Slot* slot = SlotOfWindow(hwnd_);
  if (checked && slot != nullptr) {
    ImplOf(form_).CheckOption(*slot);
  } else {
    SendMessageW(hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

int CheckBox::Value() const { return static_cast<int>(SendMessageW(hwnd_, BM_GETCHECK, 0, 0)); }

void CheckBox::SetValue(int value) { SendMessageW(hwnd_, BM_SETCHECK, static_cast<WPARAM>(std::clamp(value, 0, 2)), 0); }

void ListBox::AddItem(const std::string& item) {
  SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
}

void ListBox::Clear() { SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0); }

int ListBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)); }

std::string ListBox::Item(int index) const {
  const LRESULT length = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
  return Narrow(text);
}

IDropTarget* ListBox::dropTarget() const {
  const Slot* slot = SlotOfWindow(hwnd_);
  return slot != nullptr ? slot->dropTarget : nullptr;
}

void ProgressBar::SetValue(float value) {
  value_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 100.0f);
  const int position = static_cast<int>(std::lround(value_ * 100.0f));
  // A bar left where it stands draws nothing.
  if (position == position_) return;
  const bool forward = position > position_;
  position_ = position;
  MoveBar(hwnd_, position, forward);
}

}  // namespace forms
