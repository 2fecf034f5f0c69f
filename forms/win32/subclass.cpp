// The procedure every control window of a form is subclassed with: what the standard classes do not
// do as the layer's controls promise (frames passing notifications on, held progress bar paints, Esc in
// edit boxes, mouse-down handlers, dropped files), and the slot's end with its window. Win32.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Slot* slot = SlotOfWindow(hwnd);
  if (slot == nullptr || slot->oldProc == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  const WNDPROC old = slot->oldProc;
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    Form& form = *slot->form;
    Form::Impl& impl = *form.impl_;
    const Kind kind = slot->spec->kind;
    switch (msg) {
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_DRAWITEM:
      case WM_MEASUREITEM:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX:
        // A frame or picture box holding controls passes their notifications on to the form.
        if (kind == Kind::Frame || kind == Kind::PictureBox) {
          result = SendMessageW(form.hwnd(), msg, wp, lp);
          handled = true;
        }
        break;
      case WM_ERASEBKGND:
        // A group box paints only its frame: its inside is erased here, so that a transparent label in
        // it can change its text.
        if (kind == Kind::Frame) {
          RECT rc;
          GetClientRect(hwnd, &rc);
          FillRect(reinterpret_cast<HDC>(wp), &rc,
                   impl.GetBrush(slot->spec->back != kNoColour ? slot->spec->back : impl.FormBack()));
          result = 1;
          handled = true;
        }
        break;
      case WM_KEYDOWN:
      case WM_CHAR:
        // Esc in a multi-line edit or rich-text box that the dialog manager drives posts WM_CLOSE to the
        // form, which would end the program: here it presses the cancel button, if any, and nothing else.
        if (wp == VK_ESCAPE && (kind == Kind::TextBox || kind == Kind::RichText)) {
          if (msg == WM_KEYDOWN) impl.DialogKey(false);
          handled = true;
        }
        break;
      case WM_PAINT:
        if (kind == Kind::ProgressBar) {
          if (HoldBarPaint(hwnd)) {
            handled = true;
          } else {
            result = CallWindowProcW(old, hwnd, msg, wp, lp);
            handled = true;
            BarPainted(hwnd);
          }
        }
        break;
      case WM_SETTEXT:
        slot->textKnown = false;
        break;
      case WM_SETFOCUS:
        if (kind == Kind::OptionButton) {
          slot->inFocus = true;
          result = CallWindowProcW(old, hwnd, msg, wp, lp);
          slot->inFocus = false;
          handled = true;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // The control takes the click (focus, caret) first, then the page's MouseDown runs.
        result = CallWindowProcW(old, hwnd, msg, wp, lp);
        handled = true;
        impl.Run(*slot, &Handlers::mouseDown);
        break;
      case WM_DROPFILES:
        if (slot->spec->style & kAcceptFiles) {
          const auto drop = reinterpret_cast<HDROP>(wp);
          const std::vector<std::string> files = DroppedFiles(drop);
          DragFinish(drop);
          handled = true;
          impl.FilesDropped(slot->index, files);
        }
        break;
      case WM_DESTROY:
        if (slot->dropTarget != nullptr) {
          RevokeDragDrop(hwnd);
          slot->dropTarget->Release();
          slot->dropTarget = nullptr;
        }
        break;
      case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        SlotsByWindow().erase(hwnd);
        slot->hwnd = nullptr;
        break;
      default: break;
    }
  });
  return handled ? result : CallWindowProcW(old, hwnd, msg, wp, lp);
}

}  // namespace forms
