// Drives the windows of another process from outside, as a user would: finds top-level windows by
// caption and controls by text, class and index or id, reads their texts and states, clicks, types,
// selects, answers message boxes and closes windows. Win32; texts are UTF-16 here.
//
// Every action sends the target's thread its message and then waits until that thread takes sent
// messages again (`Settle`): when an action returns, the target has either finished handling it or
// entered a modal loop (a message box opened by the handler); a handler still busy after a minute
// fails the action ("the program does not respond"). Reads give up on a window after 10 s. Waits stop
// early when what they wait for can no longer come (see "Waiting"). Nothing here throws; expected
// failures are values: an empty HWND, std::nullopt or a Result with the reason.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uidriver {

// The outcome of an action: ok, or the reason it was not done ("disabled", "not a list box").
struct Result {
  std::wstring error;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
  static Result Ok() { return {}; }
  static Result Fail(std::wstring why) { return {std::move(why)}; }
};

// ---- Processes -------------------------------------------------------------------------------------

// A process this driver started. Owns the process handle (closed by the destructor, which does not end
// the process); move-only.
class Process {
 public:
  Process() = default;
  Process(DWORD pid, HANDLE handle) : pid_(pid), handle_(handle) {}
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD pid() const { return pid_; }
  HANDLE handle() const { return handle_; }
  bool Running() const;
  // The exit code once the process has ended within `timeoutMs`; nullopt while it still runs. A message
  // box of the process stops the wait at once (the program waits for an answer, not to end), with the
  // reason in `error`, as for the waits below.
  std::optional<DWORD> WaitExit(int timeoutMs, std::wstring* error = nullptr) const;
  // Ends the process at once (TerminateProcess) and waits for it to be gone.
  void Kill(UINT exitCode = 1) const;

 private:
  DWORD pid_ = 0;
  HANDLE handle_ = nullptr;
};

// Starts `exe` (a path; relative paths are made absolute) with `args` appended to its quoted name as
// the command line, in the folder `dir`; an empty `dir` is the folder that holds the exe. nullopt, with
// `error` set, when the process cannot be created.
std::optional<Process> Start(const std::wstring& exe, const std::wstring& dir = L"",
                             const std::wstring& args = L"", std::wstring* error = nullptr);

// ---- Top-level windows -----------------------------------------------------------------------------

// The processes whose windows count; empty: every process. A scope of processes this driver started
// (Of(process), Add) also watches them: waits in it stop once every one of them has ended. It holds
// handles of its own to them, so a copy stays valid after the Process is gone.
struct Scope {
  std::vector<DWORD> pids;
  std::vector<std::shared_ptr<void>> watched;  // process handles, shared between copies
  bool Includes(DWORD pid) const;
  static Scope All() { return {}; }
  static Scope Of(DWORD pid) { return {{pid}, {}}; }
  static Scope Of(const Process& process);
  void Add(const Process& process);
};

// ---- Waiting ---------------------------------------------------------------------------------------
// A wait polls its condition until it holds or its limit passes, and gives up at once when the
// condition can no longer come:
//   - every process its scope watches has ended;
//   - a message box is open in a scope of named processes, and the wait is not for that box: the
//     program reports something instead of going on, and stays so until someone answers the box.
// The reasons are looked at only while the condition does not hold, so a lookup of something that is
// there never fails for them. A wait that gives up says why in its `error`, when one is given:
//   the program ended (exit code 3) while waiting for the window "Ordalis"
//   a message box is open: "Файл не найден." while waiting for ...
//   timed out after 10 s waiting for ...

// Why a wait in `scope` cannot succeed now ("the program ended (exit code 3)", "a message box is
// open: ..."); empty while it can. `boxes` false leaves message boxes out.
std::wstring WhyNot(const Scope& scope, bool boxes = true);
// Polls `condition` as described above (20 ms apart at first, up to a quarter second apart in a long
// wait), and once more at the limit; Ok once it holds, else the reason, naming `what` ("the end of the
// installation").
Result WaitFor(const std::wstring& what, const std::function<bool()>& condition, int timeoutMs,
               const Scope& scope, bool boxes = true);

struct WindowInfo {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  std::wstring caption;
  std::wstring className;
  bool visible = false;
};

// Top-level windows of the scope in Z order (topmost first), hidden ones too.
std::vector<WindowInfo> TopWindows(const Scope& scope = Scope::All());

// A caption pattern matches exactly; "*" in it stands for any run of characters ("* - Блокнот").
bool CaptionMatches(const std::wstring& pattern, const std::wstring& caption);

// Visible top-level windows of the scope whose caption matches, topmost first. Pages of a wizard that
// are only hidden keep their caption, so hidden windows never match.
std::vector<HWND> FindTopWindows(const std::wstring& caption, const Scope& scope = Scope::All());
// The first of them, waiting up to `timeoutMs` for one to appear; nullptr when none came, with the
// reason in `error`.
HWND WaitTopWindow(const std::wstring& caption, int timeoutMs, const Scope& scope = Scope::All(),
                   std::wstring* error = nullptr);
// Waits until no visible window of the scope matches `caption` (hidden or destroyed); false when one is
// still there. A message box that matches the caption is one of the windows waited for, not a reason to
// stop.
bool WaitTopWindowGone(const std::wstring& caption, int timeoutMs, const Scope& scope = Scope::All(),
                       std::wstring* error = nullptr);
// Waits until `hwnd` is hidden or destroyed; false when it was not. Another message box of the window's
// process stops the wait.
bool WaitHidden(HWND hwnd, int timeoutMs, std::wstring* error = nullptr);

// Waits until the thread of `hwnd` takes sent messages again (a WM_NULL round trip): its handlers
// have returned or it is in a modal loop. false when it did not within `timeoutMs` or the window died.
bool Settle(HWND hwnd, int timeoutMs = 10000);

// ---- Controls --------------------------------------------------------------------------------------

// How a control is named:
//   "id=1001"       its control id
//   "Button#2"      the second (1-based) descendant of that window class, class compared without case
//   "text=Далее >"  exactly this text
//   anything else   its text: exactly, or else with the "&" mnemonic markers taken out ("&OK" is "OK")
// Texts can repeat; a visible control is then preferred to a hidden one.
struct Selector {
  enum class Kind { Text, ClassIndex, Id };
  Kind kind = Kind::Text;
  std::wstring text;       // Text: the text; ClassIndex: the class name
  int number = 0;          // ClassIndex: the 1-based index; Id: the control id
  static Selector Parse(const std::wstring& spec);
};

// Every descendant of `top` (children, their children, ...), depth first in the order the system keeps
// them, which is the creation order for controls.
std::vector<HWND> Descendants(HWND top);

HWND FindControl(HWND top, const Selector& selector);
// Looks in each visible window matching `caption`, topmost first, and returns the first hit.
HWND FindControl(const std::wstring& caption, const Selector& selector, const Scope& scope = Scope::All());
// Retries FindControl until it hits or `timeoutMs` have passed; nullptr, with the reason in `error`,
// when it did not.
HWND WaitControl(const std::wstring& caption, const Selector& selector, int timeoutMs,
                 const Scope& scope = Scope::All(), std::wstring* error = nullptr);

std::wstring ClassName(HWND hwnd);
// The text as the control reports it to WM_GETTEXT (RichEdit: its plain text, CR LF kept).
std::wstring Text(HWND hwnd);
// Text with "&" markers removed and "&&" read as "&".
std::wstring StripMnemonics(const std::wstring& text);
// Enabled as a user sees it: the control and every window above it up to its top-level window are
// enabled (a modal dialog disables its owner).
bool Enabled(HWND hwnd);
// Visible as a user sees it: the control and every window above it are visible.
bool Visible(HWND hwnd);
// BM_GETCHECK: 0 unchecked, 1 checked, 2 indeterminate; nullopt for anything that is not a check box
// or an option button.
std::optional<int> CheckState(HWND hwnd);
// The items of a list box or combo box, in order; nullopt for any other control.
std::optional<std::vector<std::wstring>> Items(HWND hwnd);
// The selected item of a list box or combo box: -1 when none; nullopt for any other control.
std::optional<int> SelectedIndex(HWND hwnd);
// Position of a progress bar (msctls_progress32) and its range; nullopt for any other control.
struct Progress { int pos = 0; int low = 0; int high = 0; double percent() const; };
std::optional<Progress> ProgressOf(HWND hwnd);

// Geometry in pixels.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};
// The client area of a window: its top-left corner on the screen and its size.
Rect ClientRect(HWND hwnd);
// The outer rectangle of a window on the screen (title bar and border included).
Rect WindowRect(HWND hwnd);
// A control's outer rectangle relative to the client area of its top-level window.
Rect ControlRect(HWND control);

// ---- Actions ---------------------------------------------------------------------------------------
// Every action refuses a control that is hidden or disabled (a user could not reach it either).

// A button (push, check box, option button) gets BM_CLICK. Any other control gets a mouse click at
// its centre: button down and up, sent to the window the point hits (a label without notification is
// transparent to the mouse, so its parent gets the click).
Result Click(HWND control);
// A double click at the centre of any control (two presses; the second is WM_LBUTTONDBLCLK for a
// window class that takes double clicks).
Result DoubleClick(HWND control);
// A double click on an item of a list box: the item is selected as by Select, then the parent hears
// LBN_DBLCLK, as from a list made with LBS_NOTIFY (a folder list opens the folder on it).
Result DoubleClick(HWND list, int index);
Result DoubleClick(HWND list, const std::wstring& item);
// Replaces the text of an edit control (EDIT, RichEdit, the edit of a combo box) as typing does:
// everything is selected, then each character arrives as WM_CHAR; "\n" arrives as Enter. The control
// then notifies its parent (EN_CHANGE) as for a user.
Result Type(HWND control, const std::wstring& text);
// Sets the text at once with WM_SETTEXT. The parent hears of the change as after typing: a single-line
// EDIT sends EN_CHANGE itself; for a multi-line one (which stays silent on WM_SETTEXT) this driver sends
// EN_CHANGE, and for a combo box CBN_EDITCHANGE. A RichEdit notifies as its event mask says.
Result SetText(HWND control, const std::wstring& text);
// Selects an item of a list box or combo box and sends the parent the notifications a user's choice
// gives (LBN_SELCHANGE; CBN_SELCHANGE and CBN_SELENDOK).
Result Select(HWND control, int index);
Result Select(HWND control, const std::wstring& item);  // the first item with exactly this text
// Closes a top-level window as a mouse click on its title bar's close button does: the button is
// pressed and released (WM_NCLBUTTONDOWN on HTCLOSE, then the release its tracking loop waits for), and
// the window's default handling turns that into SC_CLOSE. A window without a close button, or whose
// system menu has no enabled Close command, refuses: its button does nothing.
Result Close(HWND top);

// Drops files on a control as the desktop shell does: the cursor is put on the control's centre and
// an OLE drag of a data object carrying CF_HDROP with the full paths is dropped there, which the
// control's registered drop target receives (also across processes). Fails when the control is hidden
// or disabled, or its drop target refuses the files.
Result DropFiles(HWND control, const std::vector<std::wstring>& paths);
// The data object such a drop carries (reference count 1: the caller releases it), for tests that hand
// it to a drop target themselves. Without `withFiles` it offers no CF_HDROP at all, as a drag of
// something else than files.
IDataObject* NewFileDataObject(const std::vector<std::wstring>& paths, bool withFiles = true);
// An HDROP as the shell makes it (GlobalAlloc'ed: whoever takes it, DragFinish or the drop's receiver,
// frees it), nullptr when memory runs out.
HGLOBAL NewHdrop(const std::vector<std::wstring>& paths);

// ---- Message boxes ---------------------------------------------------------------------------------

struct MessageBoxButton {
  HWND hwnd = nullptr;
  int id = 0;          // IDOK, IDCANCEL, IDYES, IDNO ...
  std::wstring text;   // as shown, with its "&" marker
};
struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::wstring caption;
  std::wstring text;   // the message; several text lines come joined with "\n"
  std::vector<MessageBoxButton> buttons;
};

// Visible dialogs of the standard dialog class "#32770" in the scope, topmost first.
std::vector<HWND> FindMessageBoxes(const Scope& scope = Scope::All());
// The topmost of them, waiting up to `timeoutMs`; nullopt when none came, with the reason in `error`
// (only the end of the watched processes stops this wait early).
std::optional<MessageBoxInfo> WaitMessageBox(int timeoutMs, const Scope& scope = Scope::All(),
                                             std::wstring* error = nullptr);
MessageBoxInfo ReadMessageBox(HWND box);
// Presses the button whose text matches (as a control text selector does) or, failing that, the
// standard button of that English name, letter case ignored ("OK", "Cancel", "Yes", "No", "Abort",
// "Retry", "Ignore", "Close", "Try Again", "Continue"), whatever the language of its label.
Result Press(const MessageBoxInfo& box, const std::wstring& button);
Result Press(const MessageBoxInfo& box, int id);

// ---- Layout dump -----------------------------------------------------------------------------------

struct ControlInfo {
  HWND hwnd = nullptr;
  int depth = 1;             // 1: child of the top-level window, 2: grandchild ...
  std::wstring className;
  std::wstring selector;     // "Button#3": names the control for FindControl
  int id = 0;
  std::wstring kind;         // button styles ("push", "radio", "check", "group" ...), edit styles
  std::wstring text;
  Rect rect;                 // relative to the top-level window's client area
  bool enabled = false;      // its own flag; Enabled() also looks at the parents
  bool visible = false;      // its own flag
  std::optional<int> check;  // buttons with a check state
  std::optional<int> selected;
  std::optional<int> itemCount;
  std::optional<Progress> progress;
};
std::vector<ControlInfo> DescribeControls(HWND top);
// The window and its controls as text, one line each: the window's caption, class, client rectangle,
// then per control its selector, id, kind, text, rectangle and states, indented by depth.
std::wstring Tree(HWND top);

// ---- Texts -----------------------------------------------------------------------------------------

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace uidriver
