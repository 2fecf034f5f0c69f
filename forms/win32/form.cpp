// The Form: makes the window and its controls from the FormSpec table, routes their messages to the
// handlers bound by control name, and keeps the window's fonts and brushes. Win32.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

const wchar_t kFormClass[] = L"forms.Form";

namespace {

constexpr int kFirstId = 1000;  // control ids: kFirstId + table row; clear of IDOK and IDCANCEL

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

// The shell's small folder icons, closed and open; none where the shell cannot give them.
HICON FolderIcon(bool open) {
  static HICON icons[2] = {};
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    for (int i = 0; i < 2; ++i) {
      SHFILEINFOW info{};
      const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | (i == 1 ? SHGFI_OPENICON : 0);
      if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) != 0) icons[i] = info.hIcon;
    }
  }
  return icons[open ? 1 : 0];
}

// One item of a directory list: indented by its depth, a folder icon (open on the path), the name.
void DrawFolderItem(const DRAWITEMSTRUCT& item, HFONT font) {
  const HDC dc = item.hDC;
  const RECT rc = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID == static_cast<UINT>(-1)) return;
  const int depth = LOWORD(item.itemData);
  const bool open = HIWORD(item.itemData) != 0;
  const int iconSize = GetSystemMetrics(SM_CXSMICON);
  int x = rc.left + 2 + depth * (iconSize / 2 + 2);
  if (const HICON icon = FolderIcon(open)) {
    DrawIconEx(dc, x, rc.top + (rc.bottom - rc.top - iconSize) / 2, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
  }
  x += iconSize + 4;
  const LRESULT length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
  std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
  const LRESULT got = SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT textRect{x, rc.top, rc.right, rc.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
}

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

// The slots of the control windows, by window. A table in the process rather than a window property:
// every message of every control looks its slot up, and under Wine each property lookup is a call to
// the server.
std::unordered_map<HWND, Slot*>& SlotsByWindow() {
  static std::unordered_map<HWND, Slot*> slots;
  return slots;
}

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

// ---- Form ------------------------------------------------------------------------------------------

Form::Form(const FormSpec& spec) : spec_(spec), impl_(std::make_unique<Impl>(*this)) {}

Form::~Form() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool Form::Visible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_) != FALSE; }

void Form::Create() {
  if (hwnd_ != nullptr || impl_->creating) return;
  impl_->CreateWindowAndControls();
  Load();
}

void Form::Show() {
  Create();
  if (hwnd_ == nullptr) return;  // Load unloaded it
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void Form::Show(Form& owner) {
  const HWND ownerWindow = owner.Created() ? owner.hwnd() : nullptr;
  impl_->ownerHint = ownerWindow;
  if (hwnd_ == nullptr) {
    Create();
  } else if (ownerWindow != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));
  }
  impl_->ownerHint = nullptr;
  Show();
}

void ShowModalWithin(Form& form, HWND owner) {
  Form::Impl& impl = *form.impl_;
  impl.ownerHint = owner;
  if (form.hwnd_ == nullptr) {
    form.Create();
  } else if (owner != nullptr) {
    SetWindowLongPtrW(form.hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  impl.ownerHint = nullptr;
  if (form.hwnd_ == nullptr) return;
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    impl.modalOwner = owner;
  }
  ShowWindow(form.hwnd_, SW_SHOW);
  UpdateWindow(form.hwnd_);
  while (form.hwnd_ != nullptr && IsWindowVisible(form.hwnd_)) {
    if (!PumpOne()) break;
  }
  if (impl.modalOwner != nullptr) {
    EnableWindow(impl.modalOwner, TRUE);
    impl.modalOwner = nullptr;
  }
}

void Form::ShowModal(Form& owner) { ShowModalWithin(*this, owner.Created() ? owner.hwnd() : nullptr); }

void Form::Hide() {
  if (hwnd_ == nullptr) return;
  // The owner is enabled before the window goes, so that Windows hands the activation back to it.
  if (impl_->modalOwner != nullptr) {
    EnableWindow(impl_->modalOwner, TRUE);
    impl_->modalOwner = nullptr;
  }
  ShowWindow(hwnd_, SW_HIDE);
}

void Form::Unload() {
  if (hwnd_ == nullptr) return;
  if (impl_->modalOwner != nullptr) {
    EnableWindow(impl_->modalOwner, TRUE);
    impl_->modalOwner = nullptr;
  }
  DestroyWindow(hwnd_);
}

void Form::SetIconFrom(const Form& other) {
  if (hwnd_ == nullptr || !other.Created()) return;
  for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
    const LRESULT icon = SendMessageW(other.hwnd(), WM_GETICON, size, 0);
    SendMessageW(hwnd_, WM_SETICON, size, icon);
  }
}

int Form::Left() const {
  RECT rc;
  return hwnd_ != nullptr && GetWindowRect(hwnd_, &rc) ? PixelsToTwipsX(rc.left) : 0;
}

int Form::Top() const {
  RECT rc;
  return hwnd_ != nullptr && GetWindowRect(hwnd_, &rc) ? PixelsToTwipsY(rc.top) : 0;
}

void Form::Move(int left, int top) {
  if (hwnd_ == nullptr) return;
  SetWindowPos(hwnd_, nullptr, TwipsToPixelsX(left), TwipsToPixelsY(top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::QueryClose() { EndProgram(); }

void Form::Bind(std::string_view control, const char* event) {
  for (std::size_t i = 0; i < spec_.controlCount; ++i) {
    if (control == spec_.controls[i].name) return;
  }
  Fatal(std::string(spec_.name) + ": no control " + std::string(control) + " to bind " + event + " to");
}

void Form::OnClick(std::string_view control, std::function<void()> handler) {
  Bind(control, "Click");
  impl_->handlers[std::string(control)].click = std::move(handler);
}

void Form::OnChange(std::string_view control, std::function<void()> handler) {
  Bind(control, "Change");
  impl_->handlers[std::string(control)].change = std::move(handler);
}

void Form::OnMouseDown(std::string_view control, std::function<void()> handler) {
  Bind(control, "MouseDown");
  impl_->handlers[std::string(control)].mouseDown = std::move(handler);
}

void Form::OnTick(std::string_view timer, std::function<void()> handler) {
  Bind(timer, "Tick");
  impl_->handlers[std::string(timer)].tick = std::move(handler);
}

void Form::OnFilesDropped(std::string_view list, std::function<void(const std::vector<std::string>&)> handler) {
  Bind(list, "FilesDropped");
  impl_->handlers[std::string(list)].files = std::move(handler);
}

namespace {

template <typename T>
T& Typed(const char* formName, Slot* slot, std::string_view name, Kind kind, const char* kindName) {
  if (slot == nullptr) Fatal(std::string(formName) + ": no control " + std::string(name));
  if (slot->spec->kind != kind) Fatal(std::string(formName) + ": " + std::string(name) + " is not a " + kindName);
  return static_cast<T&>(*slot->control);
}

}  // namespace

Control& Form::control(std::string_view name) {
  Create();
  Slot* slot = impl_->SlotByName(name);
  if (slot == nullptr || slot->control == nullptr) {
    Fatal(std::string(spec_.name) + ": no control " + std::string(name) + " (or the form is not created)");
  }
  return *slot->control;
}

Label& Form::label(std::string_view name) {
  Create();
  return Typed<Label>(spec_.name, impl_->SlotByName(name), name, Kind::Label, "label");
}
TextBox& Form::textBox(std::string_view name) {
  Create();
  return Typed<TextBox>(spec_.name, impl_->SlotByName(name), name, Kind::TextBox, "text box");
}
CommandButton& Form::button(std::string_view name) {
  Create();
  return Typed<CommandButton>(spec_.name, impl_->SlotByName(name), name, Kind::CommandButton, "command button");
}
OptionButton& Form::option(std::string_view name) {
  Create();
  return Typed<OptionButton>(spec_.name, impl_->SlotByName(name), name, Kind::OptionButton, "option button");
}
CheckBox& Form::checkBox(std::string_view name) {
  Create();
  return Typed<CheckBox>(spec_.name, impl_->SlotByName(name), name, Kind::CheckBox, "check box");
}
ListBox& Form::listBox(std::string_view name) {
  Create();
  return Typed<ListBox>(spec_.name, impl_->SlotByName(name), name, Kind::ListBox, "list box");
}
ProgressBar& Form::progressBar(std::string_view name) {
  Create();
  return Typed<ProgressBar>(spec_.name, impl_->SlotByName(name), name, Kind::ProgressBar, "progress bar");
}
RichText& Form::richText(std::string_view name) {
  Create();
  return Typed<RichText>(spec_.name, impl_->SlotByName(name), name, Kind::RichText, "rich-text box");
}
DriveList& Form::driveList(std::string_view name) {
  Create();
  return Typed<DriveList>(spec_.name, impl_->SlotByName(name), name, Kind::DriveList, "drive list");
}
DirList& Form::dirList(std::string_view name) {
  Create();
  return Typed<DirList>(spec_.name, impl_->SlotByName(name), name, Kind::DirList, "directory list");
}

Timer& Form::timer(std::string_view name) {
  Create();
  for (auto& timer : impl_->timers) {
    if (name == timer->spec().name) return *timer;
  }
  Fatal(std::string(spec_.name) + ": no timer " + std::string(name));
}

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

// ---- Looks -------------------------------------------------------------------------------------------

namespace {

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

// ---- Events ------------------------------------------------------------------------------------------

Slot* Form::Impl::SlotByName(std::string_view name) {
  for (Slot& slot : slots) {
    if (slot.spec != nullptr && name == slot.spec->name) return &slot;
  }
  return nullptr;
}

Slot* SlotOfWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  const auto& slots = SlotsByWindow();
  const auto found = slots.find(hwnd);
  return found != slots.end() ? found->second : nullptr;
}

Slot* Form::Impl::SlotOf(HWND child) {
  Slot* slot = SlotOfWindow(child);
  if (slot == nullptr || slot->index >= slots.size() || &slots[slot->index] != slot) return nullptr;
  return slot;
}

Handlers* Form::Impl::HandlersOf(const Slot& slot) {
  const auto found = handlers.find(std::string_view(slot.spec->name));
  return found != handlers.end() ? &found->second : nullptr;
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
    case WM_MEASUREITEM: {
      // Sent while the directory list is being created, before it has a slot: found by its id.
      auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      const std::size_t index = measure.CtlID - kFirstId;
      if (measure.CtlType == ODT_LISTBOX && index < slots.size()) {
        const HDC dc = GetDC(hwnd);
        const HGDIOBJ old = SelectObject(dc, GetFont(slots[index].font));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        measure.itemHeight = static_cast<UINT>(std::max<LONG>(metrics.tmHeight + 2, GetSystemMetrics(SM_CYSMICON) + 2));
        return TRUE;
      }
      break;
    }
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

// ---- The control windows' procedure ------------------------------------------------------------------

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
