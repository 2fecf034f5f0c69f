// Building a form: its window as the FormSpec describes it, and each control's window as its table
// row and its kind's row below describe it; and freeing them again. Win32.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

const wchar_t kFormClass[] = L"forms.Form";

namespace {

bool RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

RECT WorkArea() {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

}  // namespace

// ---- The kinds of control ----------------------------------------------------------------------------

namespace {

// A control's window before it is made: its styles and its place in its parent, in pixels.
struct Window {
  DWORD style;
  DWORD exStyle;
  int x;
  int y;
  int width;
  int height;
};

enum KindFlag : unsigned {
  // Labels and lines are drawn on the form itself in the layout the tables come from: they lie beneath
  // every windowed control and show the window's background where they have no text.
  kDrawnOnForm = 1u << 0,
  kNoText = 1u << 1,  // made without the table's text (a rich-text box takes it once made)
  kNoFont = 1u << 2,  // shows no text in the table's font
};

// One kind of control: the standard window class it is made of, the styles every control of the kind
// has, its wrapper, and hooks for the few kinds that need more: `shape` adjusts the window from the
// table's row before it is made, `init` gives the new control its first state.
struct KindSpec {
  Kind kind;
  const wchar_t* windowClass;  // nullptr: the RichEdit class that InitProgram loaded
  DWORD style;
  DWORD exStyle;
  unsigned flags;
  std::unique_ptr<Control> (*make)(Form& form, const ControlSpec& spec, HWND hwnd);
  void (*shape)(const ControlSpec& spec, Window& window);
  void (*init)(Slot& slot);
};

template <typename T>
std::unique_ptr<Control> Make(Form& form, const ControlSpec& spec, HWND hwnd) {
  return std::make_unique<T>(form, spec, hwnd);
}

void ShapeLabel(const ControlSpec& c, Window& window) {
  // Sized to its text on one line, a label does not wrap, and so has nothing to centre in.
  if ((c.style & kAutoSize) && !(c.style & kWordWrap)) window.style = (window.style & ~SS_CENTER) | SS_LEFTNOWORDWRAP;
  // A transparent label is not clipped by the labels it overlaps, or their rectangles would hide its
  // text; the others are.
  if (!(c.style & kTransparent)) window.style |= WS_CLIPSIBLINGS;
}

void ShapePicture(const ControlSpec& c, Window& window) {
  if (c.value != 0) window.style |= SS_BITMAP;
}

// The place holds the end points: (left, top) to (left + width, top + height).
void ShapeLine(const ControlSpec& c, Window& window) {
  const int x2 = TwipsToPixelsX(c.place.left + c.place.width);
  const int y2 = TwipsToPixelsY(c.place.top + c.place.height);
  window.x = std::min(window.x, x2);
  window.y = std::min(window.y, y2);
  window.width = std::abs(x2 - TwipsToPixelsX(c.place.left)) + 1;
  window.height = std::abs(y2 - TwipsToPixelsY(c.place.top)) + 1;
}

void ShapeDriveList(const ControlSpec&, Window& window) {
  window.height += TwipsToPixelsY(3000);  // the height of the open list; the closed box takes its font's height
}

void InitLabel(Slot& slot) {
  if (slot.spec->style & kAutoSize) LabelTextChanged(slot);
}

void InitOption(Slot& slot) {
  if (slot.spec->style & kChecked) SendMessageW(slot.hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void InitCheckBox(Slot& slot) {
  SendMessageW(slot.hwnd, BM_SETCHECK, static_cast<WPARAM>(std::clamp(slot.spec->value, 0, 2)), 0);
}

// A list's text is its first item. A list that takes files takes them both ways the shell drops them.
void InitList(Slot& slot) {
  const ControlSpec& c = *slot.spec;
  if (c.text != nullptr && *c.text != '\0') {
    SendMessageW(slot.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(c.text).c_str()));
  }
  if (!(c.style & kAcceptFiles)) return;
  DragAcceptFiles(slot.hwnd, TRUE);
  if (!program().oleReady) return;
  slot.dropTarget = NewDropTarget(*slot.form, slot.index);
  if (FAILED(RegisterDragDrop(slot.hwnd, slot.dropTarget))) {
    slot.dropTarget->Release();
    slot.dropTarget = nullptr;
  }
}

void InitPicture(Slot& slot) {
  const int bitmap = slot.spec->value;
  if (bitmap == 0) return;
  slot.bitmap = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (slot.bitmap == nullptr) return;
  SendMessageW(slot.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(slot.bitmap));
  // The box takes the picture's size.
  BITMAP info{};
  GetObjectW(slot.bitmap, sizeof info, &info);
  SetWindowPos(slot.hwnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitProgressBar(Slot& slot) {
  // Hundredths of a per cent, so that fractional values move the bar.
  SendMessageW(slot.hwnd, PBM_SETRANGE32, 0, 10000);
  SendMessageW(slot.hwnd, PBM_SETPOS, 0, 0);
}

void InitRichText(Slot& slot) {
  const ControlSpec& c = *slot.spec;
  if (c.back != kNoColour) SendMessageW(slot.hwnd, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ImplOf(*slot.form).Resolve(c.back)));
  SendMessageW(slot.hwnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  // A box that is never shown only reads files: it need not wrap lines. Wrapping a long unbroken
  // line into a box a few pixels wide took half a minute under Wine.
  if (c.style & kHidden) SendMessageW(slot.hwnd, EM_SETTARGETDEVICE, 0, 1);
  if (c.text != nullptr && *c.text != '\0') slot.control->SetText(c.text);
}

constexpr DWORD kListStyle = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
constexpr DWORD kDriveListStyle = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
constexpr DWORD kRichTextStyle = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_SAVESEL;

// One row per kind, in the order of Kind.
constexpr KindSpec kKinds[] = {
  // kind               class            styles                                      extended styles      flags                             wrapper              shape           init
  {Kind::Label,         L"STATIC",       SS_NOPREFIX | SS_NOTIFY,                    0,                   kDrawnOnForm,                     Make<Label>,         ShapeLabel,     InitLabel},
  {Kind::TextBox,       L"EDIT",         WS_TABSTOP | ES_AUTOHSCROLL,                WS_EX_CLIENTEDGE,    0,                                Make<TextBox>,       nullptr,        nullptr},
  {Kind::CommandButton, L"BUTTON",       WS_TABSTOP | BS_MULTILINE | BS_PUSHBUTTON,  0,                   0,                                Make<CommandButton>, nullptr,        nullptr},
  // Not BS_AUTORADIOBUTTON: the layer selects the option itself on a real click, so that focus
  // arriving at an option (which the button reports as a click) never selects it.
  {Kind::OptionButton,  L"BUTTON",       WS_TABSTOP | BS_RADIOBUTTON | BS_MULTILINE, 0,                   0,                                Make<OptionButton>,  nullptr,        InitOption},
  // Three states shown, two chosen by the user: a click toggles between checked and unchecked, grey
  // is set by the program only.
  {Kind::CheckBox,      L"BUTTON",       WS_TABSTOP | BS_3STATE | BS_MULTILINE,      0,                   0,                                Make<CheckBox>,      nullptr,        InitCheckBox},
  {Kind::ListBox,       L"LISTBOX",      kListStyle,                                 WS_EX_CLIENTEDGE,    0,                                Make<ListBox>,       nullptr,        InitList},
  {Kind::PictureBox,    L"STATIC",       SS_NOTIFY | SS_LEFT,                        WS_EX_CONTROLPARENT, kNoText | kNoFont,                Make<PictureBox>,    ShapePicture,   InitPicture},
  {Kind::Frame,         L"BUTTON",       BS_GROUPBOX,                                WS_EX_CONTROLPARENT, 0,                                Make<Frame>,         nullptr,        nullptr},
  {Kind::Line,          L"STATIC",       SS_OWNERDRAW,                               0,                   kDrawnOnForm | kNoText | kNoFont, Make<Line>,          ShapeLine,      nullptr},
  {Kind::DriveList,     L"COMBOBOX",     kDriveListStyle,                            0,                   kNoText,                          Make<DriveList>,     ShapeDriveList, nullptr},
  {Kind::DirList,       L"LISTBOX",      kListStyle | LBS_OWNERDRAWFIXED,            WS_EX_CLIENTEDGE,    kNoText,                          Make<DirList>,       nullptr,        nullptr},
  // A timer has no window: CreateControl makes a Timer instead.
  {Kind::Timer,         nullptr,         0,                                          0,                   0,                                nullptr,             nullptr,        nullptr},
  {Kind::ProgressBar,   PROGRESS_CLASSW, 0,                                          0,                   kNoText | kNoFont,                Make<ProgressBar>,   nullptr,        InitProgressBar},
  {Kind::RichText,      nullptr,         kRichTextStyle,                             WS_EX_CLIENTEDGE,    kNoText,                          Make<RichText>,      nullptr,        InitRichText},
};

constexpr bool InKindOrder() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (kKinds[i].kind != static_cast<Kind>(i)) return false;
  }
  return std::size(kKinds) == static_cast<std::size_t>(Kind::RichText) + 1;
}
static_assert(InKindOrder(), "kKinds has one row per Kind, in the order of the enum, RichText last");

const KindSpec& KindOf(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

bool DrawnOnForm(Kind kind) { return (KindOf(kind).flags & kDrawnOnForm) != 0; }

// The table's style bits as window styles, for the kinds that honour them; `cleared` are styles of the
// kind that the bit takes away.
struct StyleBit {
  Kind kind;
  unsigned bit;
  DWORD style;
  DWORD cleared = 0;
  DWORD exStyle = 0;
};

const StyleBit kStyleBits[] = {
  // kind               bit            styles                                         cleared         extended styles
  {Kind::Label,         kCentred,      SS_CENTER},
  {Kind::Label,         kPathEllipsis, SS_PATHELLIPSIS},
  {Kind::TextBox,       kMultiLine,    ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, ES_AUTOHSCROLL},
  {Kind::TextBox,       kScrollBars,   WS_VSCROLL},
  {Kind::TextBox,       kReadOnly,     ES_READONLY},
  {Kind::TextBox,       kCentred,      ES_CENTER},
  {Kind::CommandButton, kGraphical,    BS_OWNERDRAW},
  {Kind::ListBox,       kAcceptFiles,  0,                                             0,              WS_EX_ACCEPTFILES},
  {Kind::RichText,      kScrollBars,   WS_VSCROLL},
  {Kind::RichText,      kReadOnly,     ES_READONLY},
};

// The window of a table row: its kind's styles, those of the row's style bits, then the kind's hook.
Window WindowOf(const ControlSpec& c, const KindSpec& kind) {
  Window window{WS_CHILD | kind.style, kind.exStyle, TwipsToPixelsX(c.place.left), TwipsToPixelsY(c.place.top),
                TwipsToPixelsX(c.place.width), TwipsToPixelsY(c.place.height)};
  if ((c.style & kHidden) == 0) window.style |= WS_VISIBLE;
  if (c.style & kDisabled) window.style |= WS_DISABLED;
  if (!(kind.flags & kDrawnOnForm)) window.style |= WS_CLIPSIBLINGS;
  for (const StyleBit& bit : kStyleBits) {
    if (bit.kind != c.kind || !(c.style & bit.bit)) continue;
    window.style = (window.style & ~bit.cleared) | bit.style;
    window.exStyle |= bit.exStyle;
  }
  if (kind.shape != nullptr) kind.shape(c, window);
  return window;
}

const wchar_t* WindowClassOf(const KindSpec& kind) {
  if (kind.windowClass != nullptr) return kind.windowClass;
  if (*program().richEditClass == L'\0') Fatal("no RichEdit control could be loaded");
  return program().richEditClass;
}

}  // namespace

// ---- Building ----------------------------------------------------------------------------------------

void Form::Impl::CreateWindowAndControls() {
  if (!RegisterFormClass()) Fatal("cannot register the window class");
  creating = true;
  if (program().handlerDepth == 0) {
    graveyard.clear();
    timerGraveyard.clear();
  }
  const FormSpec& spec = form.spec_;

  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  switch (spec.border) {
    case Border::FixedDialog: exStyle |= WS_EX_DLGMODALFRAME; break;
    case Border::FixedSingle: break;
    case Border::Sizable: style |= WS_THICKFRAME; break;
  }
  if (spec.minButton) style |= WS_MINIMIZEBOX;
  if (spec.maxButton) style |= WS_MAXIMIZEBOX;
  // A window owned by another one has no task-bar button unless it asks for one; the forms without
  // one are owned by the program's hidden window.
  HWND owner = ownerHint;
  if (spec.taskbar) {
    exStyle |= WS_EX_APPWINDOW;
  } else if (owner == nullptr) {
    owner = program().owner;
  }

  RECT rc{0, 0, TwipsToPixelsX(spec.clientWidth), TwipsToPixelsY(spec.clientHeight)};
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  int width = rc.right - rc.left;
  int height = rc.bottom - rc.top;
  if (spec.pinWidth > 0 && spec.pinHeight > 0) {
    width = TwipsToPixelsX(spec.pinWidth);
    height = TwipsToPixelsY(spec.pinHeight);
  }
  int x = 0;
  int y = 0;
  RECT centreOn = WorkArea();
  RECT ownerRect;
  if (spec.start == StartPosition::CentreOwner && ownerHint != nullptr && IsWindowVisible(ownerHint) &&
      GetWindowRect(ownerHint, &ownerRect)) {
    centreOn = ownerRect;
  }
  if (spec.start == StartPosition::Manual) {
    // The table places the client area; the frame lies around it.
    x = TwipsToPixelsX(spec.left) + rc.left;
    y = TwipsToPixelsY(spec.top) + rc.top;
  } else {
    x = (centreOn.left + centreOn.right - width) / 2;
    y = (centreOn.top + centreOn.bottom - height) / 2;
  }

  const HWND hwnd = CreateWindowExW(exStyle, kFormClass, Widen(spec.caption ? spec.caption : "").c_str(), style, x,
                                    y, width, height, owner, nullptr, GetModuleHandleW(nullptr), &form);
  if (hwnd == nullptr) Fatal(std::string(spec.name) + ": cannot create the window");

  if (spec.icon != 0) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto big = LoadImageW(instance, MAKEINTRESOURCEW(spec.icon), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                GetSystemMetrics(SM_CYICON), LR_SHARED);
    const auto small = LoadImageW(instance, MAKEINTRESOURCEW(spec.icon), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    if (big != nullptr) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small != nullptr) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }

  slots.clear();
  slots.resize(spec.controlCount);  // never resized again: the windows keep pointers to their slots
  for (std::size_t i = 0; i < spec.controlCount; ++i) CreateControl(i);

  // Z order. Windowed controls keep the table's order (which is the tab order), except that a control
  // lying over an earlier one is raised above it, as the layout expects (the "Обзор" button over the
  // right end of its text box). Labels and lines go beneath all of them.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& a = slots[i];
    if (a.hwnd == nullptr || DrawnOnForm(a.spec->kind)) continue;
    RECT ra;
    GetWindowRect(a.hwnd, &ra);
    for (std::size_t j = 0; j < i; ++j) {
      const Slot& b = slots[j];
      if (b.hwnd == nullptr || DrawnOnForm(b.spec->kind) || GetParent(b.hwnd) != GetParent(a.hwnd)) continue;
      RECT rb;
      RECT overlap;
      GetWindowRect(b.hwnd, &rb);
      // Neighbours that only share a rounded edge pixel (the installer pages' buttons) keep table order.
      if (!IntersectRect(&overlap, &ra, &rb) || overlap.right - overlap.left < 2 || overlap.bottom - overlap.top < 2) continue;
      const HWND above = GetWindow(b.hwnd, GW_HWNDPREV);
      SetWindowPos(a.hwnd, above != nullptr ? above : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    }
  }
  for (const Slot& slot : slots) {
    if (slot.hwnd != nullptr && DrawnOnForm(slot.spec->kind)) {
      SetWindowPos(slot.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }

  for (auto& timer : timers) timer->Arm();
  ready = true;
  creating = false;
}

void Form::Impl::CreateControl(std::size_t i) {
  const FormSpec& spec = form.spec_;
  const ControlSpec& c = spec.controls[i];
  Slot& slot = slots[i];
  slot.form = &form;
  slot.index = i;
  slot.spec = &c;
  slot.font = c.font != nullptr ? *c.font : spec.font;
  const UINT_PTR id = kFirstId + i;

  if (c.kind == Kind::Timer) {
    timers.push_back(std::make_unique<Timer>(form, c, id));
    return;
  }

  HWND parent = form.hwnd_;
  if (c.container != nullptr) {
    Slot* holder = SlotByName(c.container);
    if (holder == nullptr || holder->hwnd == nullptr) {
      Fatal(std::string(spec.name) + ": the container " + c.container + " of " + c.name +
            " must come before it in the table");
    }
    parent = holder->hwnd;
  }

  const KindSpec& kind = KindOf(c.kind);
  const Window window = WindowOf(c, kind);
  const wchar_t* windowClass = WindowClassOf(kind);
  const std::wstring text = (kind.flags & kNoText) ? std::wstring() : Widen(c.text != nullptr ? c.text : "");
  const HWND hwnd = CreateWindowExW(window.exStyle, windowClass, text.c_str(), window.style, window.x, window.y,
                                    window.width, window.height, parent, reinterpret_cast<HMENU>(id),
                                    GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) Fatal(std::string(spec.name) + ": cannot create the control " + c.name);
  slot.hwnd = hwnd;
  SlotsByWindow()[hwnd] = &slot;
  slot.oldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
  if (!(kind.flags & kNoFont)) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont(slot.font)), FALSE);
  slot.control = kind.make(form, c, hwnd);
  if (kind.init != nullptr) kind.init(slot);
}

void Form::Impl::Destroyed() {
  for (Slot& slot : slots) {
    if (slot.control != nullptr) graveyard.push_back(std::move(slot.control));
    if (slot.bitmap != nullptr) DeleteObject(slot.bitmap);
  }
  slots.clear();
  for (auto& timer : timers) {
    timer->Disarm();
    timerGraveyard.push_back(std::move(timer));
  }
  timers.clear();
  for (const CachedFont& font : fonts) DeleteObject(font.font);
  fonts.clear();
  for (const auto& [colour, brush] : brushes) {
    if (!IsSystemColour(colour)) DeleteObject(brush);
  }
  brushes.clear();
  if (modalOwner != nullptr) {
    EnableWindow(modalOwner, TRUE);
    modalOwner = nullptr;
  }
  lastFocus = nullptr;
  ready = false;
}

}  // namespace forms
