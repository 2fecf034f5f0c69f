// A form's events: its window procedure, the commands and keys of its controls, its timers' ticks and
// its pinned size, each running the handler the page bound by the control's name. Win32.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

// Counts the handlers on the stack: while one runs, a form created frees no wrapper it may still hold.
struct DepthGuard {
  DepthGuard() { ++program().handlerDepth; }
  ~DepthGuard() { --program().handlerDepth; }
};

}  // namespace

// One window procedure for every form: the Form* arrives in lpCreateParams and is kept in the
// window's user data from WM_NCCREATE on. No C++ exception leaves it into the system's code.
LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Form* form;
  if (msg == WM_NCCREATE) {
    form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->hwnd_ = hwnd;
  } else {
    form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (form == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  Guarded([&] { result = form->impl_->Handle(hwnd, msg, wp, lp); });
  return result;
}

LRESULT Form::Impl::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, FormBrush());
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return ControlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), msg, wp, lp);
    case WM_COMMAND:
      if (lp != 0 && SlotOf(reinterpret_cast<HWND>(lp)) != nullptr) {
        Command(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      } else if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        DialogKey(LOWORD(wp) == IDOK);
      }
      return 0;
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_MEASUREITEM:
      if (MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return TRUE;
      break;
    case WM_TIMER:
      TimerTick(wp);
      return 0;
    case WM_CLOSE:
      if (form.QueryClose()) form.Unload();
      return 0;
    case WM_WINDOWPOSCHANGING:
      Pin(*reinterpret_cast<WINDOWPOS*>(lp));
      break;
    case WM_GETMINMAXINFO: {
      const FormSpec& spec = form.spec_;
      if (spec.pinWidth > 0 && spec.pinHeight > 0 && !IsIconic(hwnd)) {
        auto& info = *reinterpret_cast<MINMAXINFO*>(lp);
        info.ptMinTrackSize = info.ptMaxTrackSize = {TwipsToPixelsX(spec.pinWidth), TwipsToPixelsY(spec.pinHeight)};
        return 0;
      }
      break;
    }
    case WM_ACTIVATE:
      // Keeps the focus on the control that had it when the window was left, as a dialog does.
      if (LOWORD(wp) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) lastFocus = focus;
        return 0;
      }
      if (HIWORD(wp) == 0) {  // not minimised
        HWND target = lastFocus != nullptr && IsWindow(lastFocus) && IsChild(hwnd, lastFocus) ? lastFocus : nullptr;
        if (target == nullptr) target = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target != nullptr && IsWindowVisible(target) && IsWindowEnabled(target)) {
          SetFocus(target);
          return 0;
        }
      }
      break;
    case WM_NCDESTROY:
      Destroyed();
      form.hwnd_ = nullptr;
      break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Form::Impl::Command(WORD, WORD code, HWND child) {
  Slot* slot = SlotOf(child);
  if (slot == nullptr || !ready) return;
  switch (slot->spec->kind) {
    case Kind::CommandButton:
      if (code == BN_CLICKED) Run(*slot, &Handlers::click);
      break;
    case Kind::OptionButton:
      // A button reports the focus arriving at an unselected option as a click: not a choice.
      if (code == BN_CLICKED && !slot->inFocus) {
        CheckOption(*slot);
        Run(*slot, &Handlers::click);
      }
      break;
    case Kind::CheckBox:
      if (code == BN_CLICKED) {
        const LRESULT value = SendMessageW(child, BM_GETCHECK, 0, 0);
        SendMessageW(child, BM_SETCHECK, value == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        Run(*slot, &Handlers::click);
      }
      break;
    case Kind::Label:
    case Kind::PictureBox:
      if (code == STN_CLICKED) Run(*slot, &Handlers::click);
      break;
    case Kind::TextBox:
      if (code == EN_CHANGE && !slot->quietChange) Run(*slot, &Handlers::change);
      break;
    case Kind::ListBox:
      if (code == LBN_SELCHANGE) Run(*slot, &Handlers::click);
      break;
    case Kind::DirList:
      if (code == LBN_DBLCLK) {
        const auto item = static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0));
        static_cast<DirList&>(*slot->control).Open(item);
      }
      break;
    case Kind::DriveList:
      if (code == CBN_SELCHANGE) Run(*slot, &Handlers::change);
      break;
    default: break;
  }
}

void Form::Impl::CheckOption(Slot& chosen) {
  // The option buttons of one container form one group.
  for (Slot& slot : slots) {
    if (slot.hwnd == nullptr || slot.spec->kind != Kind::OptionButton) continue;
    const char* a = slot.spec->container;
    const char* b = chosen.spec->container;
    const bool sameGroup = (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    if (!sameGroup) continue;
    SendMessageW(slot.hwnd, BM_SETCHECK, &slot == &chosen ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void Form::Impl::DialogKey(bool ok) {
  // Enter on a focused button presses it; otherwise Enter presses the kDefault button and Esc the
  // kCancel one, if the table has them.
  Slot* focused = SlotOf(GetFocus());
  if (ok && focused != nullptr && focused->spec->kind == Kind::CommandButton) {
    static_cast<CommandButton&>(*focused->control).Click();
    return;
  }
  const unsigned wanted = ok ? kDefault : kCancel;
  for (Slot& slot : slots) {
    if (slot.hwnd != nullptr && slot.spec->kind == Kind::CommandButton && (slot.spec->style & wanted) &&
        IsWindowVisible(slot.hwnd) && IsWindowEnabled(slot.hwnd)) {
      static_cast<CommandButton&>(*slot.control).Click();
      return;
    }
  }
}

void Form::Impl::TimerTick(UINT_PTR id) {
  for (auto& t : timers) {
    if (t->id_ == id) {
      t->Expired();
      return;
    }
  }
}

void Form::Impl::RunTick(Timer& timer_) {
  Timer* timer = &timer_;
  if (!timer->enabled_) return;
  // A message box (or any modal loop) inside a tick goes on dispatching WM_TIMER to this window, and a
  // modal loop of the layer goes on keeping the timers' deadlines: the ticks arriving meanwhile are
  // dropped, so that a tick never starts while another one runs.
  if (timer->inTick_) return;
  Handlers* h = nullptr;
  if (const auto found = handlers.find(std::string_view(timer->spec().name)); found != handlers.end()) {
    h = &found->second;
  }
  if (h == nullptr || !h->tick) return;
  const std::function<void()> handler = h->tick;
  timer->inTick_ = true;
  struct Reset {
    Timer* timer;
    ~Reset() { timer->inTick_ = false; }
  } reset{timer};
  DepthGuard depth;
  handler();
}

void Form::Impl::Pin(WINDOWPOS& pos) const {
  const FormSpec& spec = form.spec_;
  if (spec.pinWidth <= 0 || spec.pinHeight <= 0 || (pos.flags & SWP_NOSIZE)) return;
  // A minimised window keeps the size Windows gives its icon; its normal size stays pinned.
  if (IsIconic(form.hwnd_)) return;
  pos.cx = TwipsToPixelsX(spec.pinWidth);
  pos.cy = TwipsToPixelsY(spec.pinHeight);
}

void Form::Impl::Run(const Slot& slot, std::function<void()> Handlers::*which) {
  if (!ready) return;
  Handlers* h = HandlersOf(slot);
  if (h == nullptr || !(h->*which)) return;
  // A copy: the handler may rebind or unload its own form while it runs.
  const std::function<void()> handler = h->*which;
  DepthGuard depth;
  handler();
}

void Form::Impl::FilesDropped(std::size_t index, const std::vector<std::string>& files) {
  if (!ready || index >= slots.size() || files.empty()) return;
  Handlers* h = HandlersOf(slots[index]);
  if (h == nullptr || !h->files) return;
  const auto handler = h->files;
  DepthGuard depth;
  handler(files);
}

}  // namespace forms
