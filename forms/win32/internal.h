// What the files of the window layer share behind form.h: the form's private state, the control
// slots, and the program-wide pieces (DPI, class names, fatal errors). Win32.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "forms/tables.h"
#include "forms/win32/form.h"

namespace forms {

// The window class of every form.
extern const wchar_t kFormClass[];

// Program-wide state, set by InitProgram.
struct Program {
  std::string title;
  bool searchFlagsWork = false;  // the loader takes LOAD_LIBRARY_SEARCH_SYSTEM32
  int dpiX = 96;
  int dpiY = 96;
  HWND owner = nullptr;              // hidden window owning the forms that have no task-bar button
  const wchar_t* richEditClass = L"";  // RICHEDIT50W or RichEdit20W, whichever DLL loaded
  bool oleReady = false;
  int handlerDepth = 0;  // handlers running now, nested ones included
};
Program& program();

// A DLL of the system, loaded by name from System32 only.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The deadlines of the message loop (pacing.cpp). NowMs is a steady clock in fractional milliseconds.
double NowMs();
// Runs the ticks of the timers whose deadline has come and, when its time has come, a frame of held
// progress bar repaints; true when anything ran.
bool RunDue();
// Milliseconds until the next deadline, rounded up; INFINITE when there is none.
DWORD MsUntilNextDeadline();
// Sets a progress bar's position. The repaint this causes is held back to the next frame; a bar moved
// back makes the next frame come at once, after the handler that moved it, so that a bar starting over
// is drawn with whatever the handler shows of the new start.
void MoveBar(HWND bar, int position, bool forward);
// In a progress bar's WM_PAINT: true when the paint comes from moving the bar and is held back (the bar
// is validated and painted with the next frame); false when it is to be painted now, after which
// BarPainted says so.
bool HoldBarPaint(HWND bar);
void BarPainted(HWND bar);
// Paints the held bars now: a frame, or before a modal box hides the loop.
void PaintHeldBars();

// A programming error (a wrong control name or kind): says so and ends the program.
[[noreturn]] void Fatal(const std::string& message);

// One message of a modal loop (Tab, Enter and Esc handled as in a dialog); false once WM_QUIT came, which
// is posted again for the outer loop.
bool PumpOne();

// Runs a handler so that no C++ exception leaves it into the system's code.
void Guarded(const std::function<void()>& body);

// Files dropped on a list: reads an HDROP into UTF-8 paths.
std::vector<std::string> DroppedFiles(HDROP drop);
IDropTarget* NewDropTarget(Form& form, std::size_t slot);

struct Handlers {
  std::function<void()> click, change, mouseDown, tick;
  std::function<void(const std::vector<std::string>&)> files;
};

// One control of the table: its wrapper, its window and what the layer keeps beside them.
struct Slot {
  Form* form = nullptr;
  std::size_t index = 0;
  const ControlSpec* spec = nullptr;
  std::unique_ptr<Control> control;  // nullptr for a timer
  HWND hwnd = nullptr;
  WNDPROC oldProc = nullptr;
  Font font{};
  IDropTarget* dropTarget = nullptr;
  HBITMAP bitmap = nullptr;
  bool inFocus = false;      // option button: inside WM_SETFOCUS, whose pseudo-click is ignored
  bool quietChange = false;  // text box: a SetText in progress, which runs Change itself
  // label: the text last set through the layer, while no other WM_SETTEXT has come since
  std::wstring knownText;
  bool textKnown = false;
};

struct Form::Impl {
  explicit Impl(Form& f) : form(f) {}

  Form& form;
  std::map<std::string, Handlers, std::less<>> handlers;
  std::vector<Slot> slots;  // one per table row, in table order
  std::vector<std::unique_ptr<Timer>> timers;
  // Wrappers of a destroyed window: a handler may unload its own form while a wrapper method is still
  // on the stack, so they are freed only at the next creation or with the form.
  std::vector<std::unique_ptr<Control>> graveyard;
  std::vector<std::unique_ptr<Timer>> timerGraveyard;

  struct CachedFont {
    std::string face;
    float points;
    bool bold;
    HFONT font;
  };
  std::vector<CachedFont> fonts;
  std::map<Colour, HBRUSH> brushes;
  bool ready = false;     // all controls made: notifications are delivered from now on
  bool creating = false;
  HWND modalOwner = nullptr;  // the owner disabled by ShowModal
  HWND ownerHint = nullptr;   // the owner to centre on at creation
  HWND lastFocus = nullptr;

  // Building (create.cpp).
  void CreateWindowAndControls();
  void CreateControl(std::size_t i);
  void Destroyed();  // WM_NCDESTROY: frees what the window held

  // Looks (paint.cpp).
  HFONT GetFont(const Font& font);
  HBRUSH GetBrush(Colour colour);
  COLORREF Resolve(Colour colour) const;
  Colour FormBack() const;
  HBRUSH FormBrush() { return GetBrush(FormBack()); }
  LRESULT ControlColour(HDC dc, HWND child, UINT msg, WPARAM wp, LPARAM lp);  // WM_CTLCOLOR*
  void DrawItem(const DRAWITEMSTRUCT& item);
  bool MeasureItem(MEASUREITEMSTRUCT& measure);  // false for an item the layer does not draw

  // Events (events.cpp).
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Command(WORD id, WORD code, HWND child);
  void DialogKey(bool ok);
  void TimerTick(UINT_PTR id);  // WM_TIMER
  void RunTick(Timer& timer);   // the Tick handler, never inside another tick of the timer
  void Pin(WINDOWPOS& pos) const;
  void Run(const Slot& slot, std::function<void()> Handlers::*which);
  void FilesDropped(std::size_t slot, const std::vector<std::string>& files);
  void CheckOption(Slot& slot);  // selects an option and clears the others of its container

  // Lookup (form.cpp).
  Slot* SlotByName(std::string_view name);
  Slot* SlotOf(HWND child);
  Handlers* HandlersOf(const Slot& slot);
};

inline Form::Impl& ImplOf(Form& form) { return *form.impl_; }

// The control ids: kFirstId + table row; clear of IDOK and IDCANCEL.
constexpr int kFirstId = 1000;

// The slots of the control windows, by window: CreateControl adds a window, its WM_NCDESTROY removes it.
std::unordered_map<HWND, Slot*>& SlotsByWindow();
// The slot of a control window, or nullptr for a window the layer did not make.
Slot* SlotOfWindow(HWND hwnd);

// The window procedure of every form (events.cpp).
LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// ShowModal with an owner window, or none.
void ShowModalWithin(Form& form, HWND owner);
// A label's text changed (from `before`; nothing for a change of its font): sizes an auto-sized label,
// repaints what lies beneath a transparent one.
void LabelTextChanged(const Slot& slot, const std::wstring* before = nullptr);

// The control's window procedure, which every control window of a form is subclassed with
// (subclass.cpp).
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The directory list's items (dirlist.cpp): the height of one in the font selected into `dc`, and one
// drawn in `font`.
UINT FolderItemHeight(HDC dc);
void DrawFolderItem(const DRAWITEMSTRUCT& item, HFONT font);

}  // namespace forms
