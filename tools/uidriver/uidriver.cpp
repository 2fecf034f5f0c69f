// The UI driver library: finding, reading and operating the windows of another process. Win32.
#include "uidriver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace uidriver {
namespace {

// How long one message to the target may take before the target counts as not responding, and how
// long the handler of an action may run (compressing a large file takes a while).
constexpr UINT kSendTimeoutMs = 10000;
constexpr UINT kHandlerTimeoutMs = 60000;
constexpr int kPollMs = 20;
constexpr int kLongPollMs = 250;

bool SameClass(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// SendMessage that cannot hang the driver. Standard controls' messages with pointers (WM_GETTEXT,
// LB_GETTEXT ...) are marshalled between processes by the system.
bool SendTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result = nullptr) {
  DWORD_PTR value = 0;
  const bool ok = SendMessageTimeoutW(hwnd, msg, wparam, lparam, SMTO_NORMAL, kSendTimeoutMs, &value) != 0;
  if (result) *result = static_cast<LRESULT>(value);
  return ok;
}

LRESULT SendValue(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0, LRESULT fallback = -1) {
  LRESULT value = 0;
  return SendTimeout(hwnd, msg, wparam, lparam, &value) ? value : fallback;
}

LONG StyleOf(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }
bool IsEditClass(const std::wstring& cls) { return SameClass(cls, L"Edit"); }
bool IsRichEditClass(const std::wstring& cls) {
  return _wcsnicmp(cls.c_str(), L"RichEdit", 8) == 0;  // RICHEDIT50W, RichEdit20W/A
}
bool IsButtonClass(const std::wstring& cls) { return SameClass(cls, L"Button"); }
bool IsListBoxClass(const std::wstring& cls) { return SameClass(cls, L"ListBox") || SameClass(cls, L"ComboLBox"); }
bool IsComboClass(const std::wstring& cls) { return SameClass(cls, L"ComboBox"); }

// The button kinds of BS_TYPEMASK, in the names the tree shows.
const wchar_t* ButtonKind(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON: return L"push";
    case BS_DEFPUSHBUTTON: return L"defpush";
    case BS_CHECKBOX: return L"check";
    case BS_AUTOCHECKBOX: return L"autocheck";
    case BS_RADIOBUTTON: return L"radio";
    case BS_3STATE: return L"3state";
    case BS_AUTO3STATE: return L"auto3state";
    case BS_GROUPBOX: return L"group";
    case BS_AUTORADIOBUTTON: return L"autoradio";
    case BS_OWNERDRAW: return L"owner";
    default: return L"button";
  }
}

bool HasCheckState(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON: case BS_3STATE: case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

HWND TopOf(HWND hwnd) { return GetAncestor(hwnd, GA_ROOT); }

// Enumeration callbacks (stdcall, so no lambdas): collect every window, or stop at the first.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}
BOOL CALLBACK TakeFirstWindow(HWND hwnd, LPARAM param) {
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

// Some window of the thread, to send a message into the thread's queue; nullptr when it has none left.
HWND AnyWindowOfThread(DWORD tid) {
  HWND found = nullptr;
  EnumThreadWindows(tid, TakeFirstWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Sent messages reach a thread in the order they were sent, so a WM_NULL sent after an action returns
// only once the action's message has been handled, or once its handler runs a modal loop (a message
// box), which takes sent messages too. The window the action went to may be gone by then (a message
// box closed by its button): any window of the same thread serves.
Result SettleThread(DWORD tid, HWND preferred) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    HWND target = IsWindow(preferred) ? preferred : AnyWindowOfThread(tid);
    if (!target) return Result::Ok();  // the thread has no windows left: nothing is pending
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, kHandlerTimeoutMs, &ignored)) return Result::Ok();
    if (IsWindow(target)) return Result::Fail(L"the program does not respond");
    preferred = nullptr;  // destroyed while we waited: try another window of the thread
  }
  return Result::Ok();
}

// Delivers a message without waiting for its handler (which may open a modal loop and never return
// while the driver waits), then waits for the target to settle.
Result Deliver(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
  if (!SendNotifyMessageW(hwnd, msg, wparam, lparam)) return Result::Fail(L"the message could not be sent");
  return SettleThread(tid, TopOf(hwnd));
}

Result Reachable(HWND control) {
  if (!IsWindow(control)) return Result::Fail(L"no such window");
  if (!Visible(control)) return Result::Fail(L"the control is hidden");
  if (!Enabled(control)) return Result::Fail(L"the control is disabled");
  return Result::Ok();
}

void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  const int id = GetDlgCtrlID(control);
  SendNotifyMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// The window a real mouse click at `pt` (screen) on `control` would reach: a window that answers
// WM_NCHITTEST with HTTRANSPARENT (a label without notification) lets the click through to the next
// sibling below it at that point, or to its parent.
HWND MouseTarget(HWND control, POINT pt) {
  HWND w = control;
  for (int guard = 0; guard < 64; ++guard) {
    LRESULT hit = HTCLIENT;
    SendTimeout(w, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(pt.x), static_cast<short>(pt.y)), &hit);
    if (hit != HTTRANSPARENT || !(StyleOf(w) & WS_CHILD)) return w;
    HWND below = nullptr;
    for (HWND s = GetWindow(w, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
      RECT r;
      if (IsWindowVisible(s) && GetWindowRect(s, &r) && PtInRect(&r, pt)) {
        below = s;
        break;
      }
    }
    w = below ? below : GetParent(w);
  }
  return w;
}

std::optional<int> StandardButtonId(const std::wstring& name) {
  static const struct { const wchar_t* name; int id; } kButtons[] = {
      {L"ok", IDOK},         {L"cancel", IDCANCEL}, {L"abort", IDABORT},         {L"retry", IDRETRY},
      {L"ignore", IDIGNORE}, {L"yes", IDYES},       {L"no", IDNO},               {L"close", IDCLOSE},
      {L"help", IDHELP},     {L"try again", IDTRYAGAIN}, {L"continue", IDCONTINUE},
  };
  for (const auto& b : kButtons) {
    if (_wcsicmp(name.c_str(), b.name) == 0) return b.id;
  }
  return std::nullopt;
}

bool TextMatches(const std::wstring& wanted, const std::wstring& text) {
  return text == wanted || StripMnemonics(text) == wanted;
}

std::wstring ShortForTree(const std::wstring& text) {
  constexpr std::size_t kMax = 60;
  std::wstring out;
  for (wchar_t c : text) {
    if (out.size() >= kMax) {
      out += L"...";
      break;
    }
    if (c == L'\r') out += L"\\r";
    else if (c == L'\n') out += L"\\n";
    else if (c == L'\t') out += L"\\t";
    else out += c;
  }
  return out;
}


// Which message boxes leave a wait alone, being part of what it waits for.
struct BoxRule {
  bool stop = true;                       // false: no message box stops the wait
  HWND except = nullptr;                  // the box is the window waited on
  const std::wstring* caption = nullptr;  // boxes of this caption are among the windows waited on
};

// An exit code as people look it up: small ones in decimal, crash codes (0xC0000005) in hex.
std::wstring ExitCodeText(DWORD code) {
  if (code < 0x10000) return std::to_wstring(code);
  wchar_t hex[16];
  swprintf(hex, std::size(hex), L"0x%08lX", static_cast<unsigned long>(code));
  return hex;
}

std::wstring SecondsText(int ms) {
  wchar_t text[32];
  if (ms % 1000 == 0) swprintf(text, std::size(text), L"%d s", ms / 1000);
  else swprintf(text, std::size(text), L"%.1f s", ms / 1000.0);
  return text;
}

std::wstring Reason(const Scope& scope, const BoxRule& rule) {
  if (!scope.watched.empty()) {
    std::wstring codes;
    bool allEnded = true;
    for (const auto& process : scope.watched) {
      if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
        allEnded = false;
        break;
      }
      DWORD code = 0;
      GetExitCodeProcess(process.get(), &code);
      codes += (codes.empty() ? L"" : L", ") + ExitCodeText(code);
    }
    if (allEnded) {
      return scope.watched.size() == 1 ? L"the program ended (exit code " + codes + L")"
                                       : L"the programs ended (exit codes " + codes + L")";
    }
  }
  // Every process's boxes would count in a scope of all processes, those of programs that have nothing
  // to do with the wait too (tests running beside it): only a scope that names its processes looks.
  if (rule.stop && !scope.pids.empty()) {
    for (const WindowInfo& w : TopWindows(scope)) {
      if (!w.visible || w.className != L"#32770" || w.hwnd == rule.except) continue;
      if (rule.caption && CaptionMatches(*rule.caption, w.caption)) continue;
      return L"a message box is open: \"" + ReadMessageBox(w.hwnd).text + L"\"";
    }
  }
  return {};
}

// The wait every Wait* function and WaitFor make: `condition` first, then the reasons to give up, then
// the limit. The polls start kPollMs apart and spread out as the wait goes on (a tenth of the time
// waited, at most kLongPollMs), so that a long wait for work takes little from the program doing it.
template <class Condition>
bool Watch(const std::wstring& what, Condition condition, int timeoutMs, const Scope& scope, const BoxRule& rule,
           std::wstring* error) {
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG end = start + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    if (condition()) return true;
    if (const std::wstring why = Reason(scope, rule); !why.empty()) {
      // What stopped the wait may have come with the condition (the window waited for opened its box
      // between the two looks).
      if (condition()) return true;
      if (error) *error = why + L" while waiting for " + what;
      return false;
    }
    if (GetTickCount64() >= end) {
      if (error) *error = L"timed out after " + SecondsText(std::max(timeoutMs, 0)) + L" waiting for " + what;
      return false;
    }
    const ULONGLONG waited = GetTickCount64() - start;
    Sleep(static_cast<DWORD>(std::clamp<ULONGLONG>(waited / 10, kPollMs, kLongPollMs)));
  }
}

std::wstring SelectorText(const Selector& selector) {
  switch (selector.kind) {
    case Selector::Kind::Id: return L"id=" + std::to_wstring(selector.number);
    case Selector::Kind::ClassIndex: return selector.text + L"#" + std::to_wstring(selector.number);
    case Selector::Kind::Text: break;
  }
  return selector.text;
}
}  // namespace

// ---- Processes -------------------------------------------------------------------------------------

Process::~Process() {
  if (handle_) CloseHandle(handle_);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), handle_(std::exchange(other.handle_, nullptr)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (handle_) CloseHandle(handle_);
    pid_ = std::exchange(other.pid_, 0);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool Process::Running() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::WaitExit(int timeoutMs, std::wstring* error) const {
  if (!handle_) {
    if (error) *error = L"no process";
    return std::nullopt;
  }
  // The process's end is the condition; its message boxes are what can hold it up.
  const bool ended = Watch(
      L"process " + std::to_wstring(pid_) + L" to end",
      [&] { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }, timeoutMs, Scope::Of(pid_), BoxRule{},
      error);
  if (!ended) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(handle_, &code);
  return code;
}

void Process::Kill(UINT exitCode) const {
  if (!handle_) return;
  TerminateProcess(handle_, exitCode);
  WaitForSingleObject(handle_, 10000);
}

std::optional<Process> Start(const std::wstring& exe, const std::wstring& dir, const std::wstring& args,
                             std::wstring* error) {
  wchar_t full[MAX_PATH * 4];
  wchar_t* namePart = nullptr;
  const DWORD n = GetFullPathNameW(exe.c_str(), static_cast<DWORD>(std::size(full)), full, &namePart);
  if (n == 0 || n >= std::size(full)) {
    if (error) *error = L"bad program path: " + exe;
    return std::nullopt;
  }
  std::wstring folder = dir;
  if (folder.empty()) folder.assign(full, namePart ? namePart : full + n);
  std::wstring commandLine = L"\"" + std::wstring(full) + L"\"";
  if (!args.empty()) commandLine += L" " + args;

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(full, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    if (error) *error = L"cannot start " + std::wstring(full) + L" (error " + std::to_wstring(GetLastError()) + L")";
    return std::nullopt;
  }
  CloseHandle(pi.hThread);
  return Process(pi.dwProcessId, pi.hProcess);
}

// ---- Top-level windows -----------------------------------------------------------------------------

bool Scope::Includes(DWORD pid) const {
  return pids.empty() || std::find(pids.begin(), pids.end(), pid) != pids.end();
}

Scope Scope::Of(const Process& process) {
  Scope scope;
  scope.Add(process);
  return scope;
}

void Scope::Add(const Process& process) {
  pids.push_back(process.pid());
  HANDLE copy = nullptr;
  if (process.handle() && DuplicateHandle(GetCurrentProcess(), process.handle(), GetCurrentProcess(), &copy, 0,
                                          FALSE, DUPLICATE_SAME_ACCESS)) {
    watched.emplace_back(copy, CloseHandle);
  }
}

// ---- Waiting ---------------------------------------------------------------------------------------

std::wstring WhyNot(const Scope& scope, bool boxes) { return Reason(scope, BoxRule{boxes}); }

Result WaitFor(const std::wstring& what, const std::function<bool()>& condition, int timeoutMs,
               const Scope& scope, bool boxes) {
  std::wstring error;
  if (Watch(what, condition, timeoutMs, scope, BoxRule{boxes}, &error)) return Result::Ok();
  return Result::Fail(error);
}

std::vector<WindowInfo> TopWindows(const Scope& scope) {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  std::vector<WindowInfo> out;
  for (HWND hwnd : all) {
    WindowInfo info;
    info.hwnd = hwnd;
    GetWindowThreadProcessId(hwnd, &info.pid);
    if (!scope.Includes(info.pid)) continue;
    // GetWindowText of another process's window reads the caption the system keeps, without sending a
    // message: a hung program cannot stall the enumeration.
    wchar_t buffer[512];
    const int len = GetWindowTextW(hwnd, buffer, static_cast<int>(std::size(buffer)));
    info.caption.assign(buffer, std::max(len, 0));
    info.className = ClassName(hwnd);
    info.visible = IsWindowVisible(hwnd) != FALSE;
    out.push_back(std::move(info));
  }
  return out;
}

bool CaptionMatches(const std::wstring& pattern, const std::wstring& caption) {
  // Glob with "*" only; iterative, with backtracking to the last star.
  std::size_t p = 0, c = 0, star = std::wstring::npos, mark = 0;
  while (c < caption.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = c;
    } else if (p < pattern.size() && pattern[p] == caption[c]) {
      ++p;
      ++c;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      c = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::vector<HWND> FindTopWindows(const std::wstring& caption, const Scope& scope) {
  std::vector<HWND> out;
  for (const WindowInfo& w : TopWindows(scope)) {
    if (w.visible && CaptionMatches(caption, w.caption)) out.push_back(w.hwnd);
  }
  return out;
}

HWND WaitTopWindow(const std::wstring& caption, int timeoutMs, const Scope& scope, std::wstring* error) {
  HWND found = nullptr;
  // A message box of the caption waited for is what the wait may be for (a start that fails says so
  // in a box of the program's title).
  BoxRule boxes;
  boxes.caption = &caption;
  Watch(
      L"the window \"" + caption + L"\"",
      [&] {
        const auto windows = FindTopWindows(caption, scope);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      timeoutMs, scope, boxes, error);
  return found;
}

bool WaitTopWindowGone(const std::wstring& caption, int timeoutMs, const Scope& scope, std::wstring* error) {
  BoxRule boxes;
  boxes.caption = &caption;
  return Watch(
      L"the window \"" + caption + L"\" to go", [&] { return FindTopWindows(caption, scope).empty(); }, timeoutMs,
      scope, boxes, error);
}

bool WaitHidden(HWND hwnd, int timeoutMs, std::wstring* error) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  BoxRule boxes;
  boxes.except = hwnd;
  // The caption as the system keeps it: no message to a window that may be busy.
  wchar_t caption[256] = L"";
  GetWindowTextW(hwnd, caption, static_cast<int>(std::size(caption)));
  return Watch(
      L"the window \"" + std::wstring(caption) + L"\" to be hidden",
      [&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); }, timeoutMs, pid ? Scope::Of(pid) : Scope::All(),
      boxes, error);
}

bool Settle(HWND hwnd, int timeoutMs) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(std::max(timeoutMs, 0)),
                             &ignored) != 0;
}

// ---- Controls --------------------------------------------------------------------------------------

Selector Selector::Parse(const std::wstring& spec) {
  Selector s;
  if (spec.rfind(L"text=", 0) == 0) {
    s.text = spec.substr(5);
    return s;
  }
  if (spec.rfind(L"id=", 0) == 0 && spec.size() > 3 &&
      std::all_of(spec.begin() + 3, spec.end(), [](wchar_t c) { return std::iswdigit(c) || c == L'-'; })) {
    s.kind = Kind::Id;
    s.number = _wtoi(spec.c_str() + 3);
    return s;
  }
  const std::size_t hash = spec.rfind(L'#');
  if (hash != std::wstring::npos && hash > 0 && hash + 1 < spec.size()) {
    const bool classLike = std::all_of(spec.begin(), spec.begin() + static_cast<std::ptrdiff_t>(hash),
                                       [](wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'.' || c == L'#'; });
    const bool number = std::all_of(spec.begin() + static_cast<std::ptrdiff_t>(hash) + 1, spec.end(),
                                    [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (classLike && number && spec[hash + 1] != L'0') {
      s.kind = Kind::ClassIndex;
      s.text = spec.substr(0, hash);
      s.number = _wtoi(spec.c_str() + hash + 1);
      return s;
    }
  }
  s.text = spec;
  return s;
}

std::vector<HWND> Descendants(HWND top) {
  std::vector<HWND> out;
  EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

HWND FindControl(HWND top, const Selector& selector) {
  const std::vector<HWND> all = Descendants(top);
  switch (selector.kind) {
    case Selector::Kind::Id:
      for (HWND h : all) {
        if (GetDlgCtrlID(h) == selector.number) return h;
      }
      return nullptr;
    case Selector::Kind::ClassIndex: {
      int seen = 0;
      for (HWND h : all) {
        if (_wcsicmp(ClassName(h).c_str(), selector.text.c_str()) == 0 && ++seen == selector.number) return h;
      }
      return nullptr;
    }
    case Selector::Kind::Text: {
      HWND hidden = nullptr;
      for (HWND h : all) {
        if (!TextMatches(selector.text, Text(h))) continue;
        if (IsWindowVisible(h)) return h;
        if (!hidden) hidden = h;
      }
      return hidden;
    }
  }
  return nullptr;
}

HWND FindControl(const std::wstring& caption, const Selector& selector, const Scope& scope) {
  for (HWND top : FindTopWindows(caption, scope)) {
    if (HWND h = FindControl(top, selector)) return h;
  }
  return nullptr;
}

HWND WaitControl(const std::wstring& caption, const Selector& selector, int timeoutMs, const Scope& scope,
                 std::wstring* error) {
  HWND found = nullptr;
  Watch(
      L"the control \"" + SelectorText(selector) + L"\" in \"" + caption + L"\"",
      [&] { return (found = FindControl(caption, selector, scope)) != nullptr; }, timeoutMs, scope, BoxRule{}, error);
  return found;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256];
  const int len = GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return std::wstring(buffer, std::max(len, 0));
}

std::wstring Text(HWND hwnd) {
  LRESULT len = 0;
  if (!SendTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0, &len) || len <= 0) return {};
  // WM_GETTEXTLENGTH may overstate (it can count ANSI bytes); the copy's own count is what holds.
  std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
  LRESULT copied = 0;
  if (!SendTimeout(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied)) return {};
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, len)));
  return text;
}

std::wstring StripMnemonics(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') out += L'&';
      else continue;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Enabled(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  for (HWND w = hwnd; w && w != GetDesktopWindow(); w = GetAncestor(w, GA_PARENT)) {
    if (!IsWindowEnabled(w)) return false;
  }
  return true;
}

bool Visible(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }

std::optional<int> CheckState(HWND hwnd) {
  if (!IsButtonClass(ClassName(hwnd)) || !HasCheckState(StyleOf(hwnd))) return std::nullopt;
  const LRESULT state = SendValue(hwnd, BM_GETCHECK);
  if (state < 0) return std::nullopt;
  return static_cast<int>(state);
}

std::optional<std::vector<std::wstring>> Items(HWND hwnd) {
  const std::wstring cls = ClassName(hwnd);
  UINT getCount, getLen, getText;
  if (IsListBoxClass(cls)) {
    getCount = LB_GETCOUNT, getLen = LB_GETTEXTLEN, getText = LB_GETTEXT;
  } else if (IsComboClass(cls)) {
    getCount = CB_GETCOUNT, getLen = CB_GETLBTEXTLEN, getText = CB_GETLBTEXT;
  } else {
    return std::nullopt;
  }
  const LRESULT count = SendValue(hwnd, getCount);
  if (count < 0) return std::nullopt;
  std::vector<std::wstring> items;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT len = SendValue(hwnd, getLen, static_cast<WPARAM>(i));
    std::wstring item;
    if (len > 0) {
      item.assign(static_cast<std::size_t>(len) + 1, L'\0');
      const LRESULT copied = SendValue(hwnd, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, len)));
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<int> SelectedIndex(HWND hwnd) {
  const std::wstring cls = ClassName(hwnd);
  if (IsListBoxClass(cls)) {
    if (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      // The first selected item of a multiple-selection list.
      const LRESULT count = SendValue(hwnd, LB_GETCOUNT);
      for (LRESULT i = 0; i < count; ++i) {
        if (SendValue(hwnd, LB_GETSEL, static_cast<WPARAM>(i)) > 0) return static_cast<int>(i);
      }
      return -1;
    }
    return static_cast<int>(SendValue(hwnd, LB_GETCURSEL));
  }
  if (IsComboClass(cls)) return static_cast<int>(SendValue(hwnd, CB_GETCURSEL));
  return std::nullopt;
}

double Progress::percent() const {
  if (high <= low) return 0.0;
  return 100.0 * (pos - low) / (high - low);
}

std::optional<Progress> ProgressOf(HWND hwnd) {
  if (!SameClass(ClassName(hwnd), PROGRESS_CLASSW)) return std::nullopt;
  Progress p;
  p.pos = static_cast<int>(SendValue(hwnd, PBM_GETPOS, 0, 0, 0));
  p.low = static_cast<int>(SendValue(hwnd, PBM_GETRANGE, TRUE, 0, 0));
  p.high = static_cast<int>(SendValue(hwnd, PBM_GETRANGE, FALSE, 0, 0));
  return p;
}

Rect ClientRect(HWND hwnd) {
  RECT r = {};
  GetClientRect(hwnd, &r);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  return {origin.x, origin.y, r.right - r.left, r.bottom - r.top};
}

Rect WindowRect(HWND hwnd) {
  RECT r = {};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Rect ControlRect(HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, TopOf(control), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// ---- Actions ---------------------------------------------------------------------------------------

namespace {

// Presses the left button at the centre of `control` `times` times in a row, as the mouse does: a
// second press in quick succession reaches a window whose class takes double clicks as
// WM_LBUTTONDBLCLK.
Result MouseClicks(HWND control, int times) {
  RECT r;
  GetWindowRect(control, &r);
  const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HWND target = MouseTarget(control, centre);
  POINT local = centre;
  ScreenToClient(target, &local);
  const LPARAM at = MAKELPARAM(static_cast<short>(local.x), static_cast<short>(local.y));
  const bool takesDouble = (GetClassLongW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
  const DWORD tid = GetWindowThreadProcessId(target, nullptr);
  for (int i = 0; i < times; ++i) {
    const UINT down = i == 1 && takesDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    if (!SendNotifyMessageW(target, down, MK_LBUTTON, at) || !SendNotifyMessageW(target, WM_LBUTTONUP, 0, at)) {
      return Result::Fail(L"the click could not be sent");
    }
  }
  return SettleThread(tid, TopOf(target));
}

}  // namespace

Result Click(HWND control) {
  if (Result r = Reachable(control); !r) return r;
  if (IsButtonClass(ClassName(control))) return Deliver(control, BM_CLICK, 0, 0);
  return MouseClicks(control, 1);
}

Result DoubleClick(HWND control) {
  if (Result r = Reachable(control); !r) return r;
  return MouseClicks(control, 2);
}

Result Type(HWND control, const std::wstring& text) {
  if (Result r = Reachable(control); !r) return r;
  HWND edit = control;
  const std::wstring cls = ClassName(control);
  if (IsComboClass(cls)) {
    edit = FindWindowExW(control, nullptr, L"Edit", nullptr);
    if (!edit) return Result::Fail(L"the combo box has no edit field");
  } else if (!IsEditClass(cls) && !IsRichEditClass(cls)) {
    return Result::Fail(L"not an edit control: " + cls);
  }
  if (!SendTimeout(edit, EM_SETSEL, 0, -1)) return Result::Fail(L"the program does not respond");
  const DWORD tid = GetWindowThreadProcessId(edit, nullptr);
  if (text.empty()) {
    SendNotifyMessageW(edit, WM_CHAR, VK_BACK, 1);  // deletes the selection: the whole text
  }
  for (wchar_t c : text) {
    if (c == L'\n') {
      // Enter as the keyboard gives it: a RichEdit breaks the line on the key, an EDIT on the character.
      SendNotifyMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      SendNotifyMessageW(edit, WM_CHAR, L'\r', 0x001C0001);
      SendNotifyMessageW(edit, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
    } else {
      SendNotifyMessageW(edit, WM_CHAR, c, 1);
    }
  }
  return SettleThread(tid, TopOf(edit));
}

Result SetText(HWND control, const std::wstring& text) {
  if (Result r = Reachable(control); !r) return r;
  if (!SendTimeout(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()))) {
    return Result::Fail(L"the program does not respond");
  }
  const std::wstring cls = ClassName(control);
  // A single-line EDIT has sent EN_CHANGE itself; a multi-line one and a combo box stay silent on
  // WM_SETTEXT although the user's typing would have notified.
  if (IsEditClass(cls) && (StyleOf(control) & ES_MULTILINE)) Notify(control, EN_CHANGE);
  else if (IsComboClass(cls)) Notify(control, CBN_EDITCHANGE);
  return SettleThread(GetWindowThreadProcessId(control, nullptr), TopOf(control));
}

Result Select(HWND control, int index) {
  if (Result r = Reachable(control); !r) return r;
  const std::wstring cls = ClassName(control);
  const auto items = Items(control);
  if (!items) return Result::Fail(L"not a list: " + cls);
  if (index < 0 || index >= static_cast<int>(items->size())) {
    return Result::Fail(L"no item " + std::to_wstring(index) + L" (" + std::to_wstring(items->size()) + L" items)");
  }
  const LONG style = StyleOf(control);
  if (IsComboClass(cls)) {
    if (SendValue(control, CB_SETCURSEL, static_cast<WPARAM>(index)) != index) return Result::Fail(L"not selected");
    Notify(control, CBN_SELCHANGE);
    Notify(control, CBN_SELENDOK);
  } else {
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      SendValue(control, LB_SETSEL, FALSE, -1);
      SendValue(control, LB_SETSEL, TRUE, index);
      SendValue(control, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    } else if (SendValue(control, LB_SETCURSEL, static_cast<WPARAM>(index)) != index) {
      return Result::Fail(L"not selected");
    }
    // A list box tells its parent of the user's choice only when it was made with LBS_NOTIFY.
    if (style & LBS_NOTIFY) Notify(control, LBN_SELCHANGE);
  }
  return SettleThread(GetWindowThreadProcessId(control, nullptr), TopOf(control));
}

Result Select(HWND control, const std::wstring& item) {
  const auto items = Items(control);
  if (!items) return Result::Fail(L"not a list: " + ClassName(control));
  const auto it = std::find(items->begin(), items->end(), item);
  if (it == items->end()) return Result::Fail(L"no item \"" + item + L"\"");
  return Select(control, static_cast<int>(it - items->begin()));
}

Result DoubleClick(HWND list, int index) {
  if (!IsListBoxClass(ClassName(list))) return Result::Fail(L"not a list box: " + ClassName(list));
  if (Result r = Select(list, index); !r) return r;
  // The second press of a double click: a list box reports it only when made with LBS_NOTIFY.
  if (StyleOf(list) & LBS_NOTIFY) Notify(list, LBN_DBLCLK);
  return SettleThread(GetWindowThreadProcessId(list, nullptr), TopOf(list));
}

Result DoubleClick(HWND list, const std::wstring& item) {
  const auto items = Items(list);
  if (!items) return Result::Fail(L"not a list: " + ClassName(list));
  const auto it = std::find(items->begin(), items->end(), item);
  if (it == items->end()) return Result::Fail(L"no item \"" + item + L"\"");
  return DoubleClick(list, static_cast<int>(it - items->begin()));
}

Result Close(HWND top) {
  if (!IsWindow(top)) return Result::Fail(L"no such window");
  if (!IsWindowVisible(top)) return Result::Fail(L"the window is hidden");
  if (!IsWindowEnabled(top)) return Result::Fail(L"the window is disabled (a modal window is open)");
  // The close button's place: along the middle of the title bar, from the right edge inwards, the
  // first point the window itself reports as HTCLOSE.
  TITLEBARINFO bar = {};
  bar.cbSize = sizeof bar;
  RECT outer;
  if (!GetTitleBarInfo(top, &bar) || !GetWindowRect(top, &outer)) return Result::Fail(L"no title bar");
  std::optional<POINT> button;
  const int y = (bar.rcTitleBar.top + bar.rcTitleBar.bottom) / 2;
  for (int x = outer.right - 1; x > outer.right - 120 && x > outer.left; x -= 2) {
    LRESULT hit = HTNOWHERE;
    if (!SendTimeout(top, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(x), static_cast<short>(y)), &hit)) {
      return Result::Fail(L"the program does not respond");
    }
    if (hit == HTCLOSE) {
      button = POINT{x, y};
      break;
    }
  }
  if (!button) return Result::Fail(L"the window has no close button");

  // Press and release the button as the mouse does. The window tracks a pressed close button in a
  // modal loop holding the mouse capture, and closes on the button's release. A window whose system
  // menu lacks an enabled Close command ignores the press and takes no capture: the release is then
  // not sent, as it would only reach the window as a stray click.
  const DWORD tid = GetWindowThreadProcessId(top, nullptr);
  const LPARAM at = MAKELPARAM(static_cast<short>(button->x), static_cast<short>(button->y));
  if (!SendNotifyMessageW(top, WM_NCLBUTTONDOWN, HTCLOSE, at)) return Result::Fail(L"the click could not be sent");
  if (Result r = SettleThread(tid, top); !r) return r;
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  if (!GetGUIThreadInfo(tid, &gui) || gui.hwndCapture != top) {
    return Result::Fail(L"the close button does nothing (no enabled Close command)");
  }
  POINT local = *button;
  ScreenToClient(top, &local);
  PostMessageW(top, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<short>(local.x), static_cast<short>(local.y)));
  return SettleThread(tid, top);
}

// ---- Message boxes ---------------------------------------------------------------------------------

std::vector<HWND> FindMessageBoxes(const Scope& scope) {
  std::vector<HWND> out;
  for (const WindowInfo& w : TopWindows(scope)) {
    if (w.visible && w.className == L"#32770") out.push_back(w.hwnd);
  }
  return out;
}

std::optional<MessageBoxInfo> WaitMessageBox(int timeoutMs, const Scope& scope, std::wstring* error) {
  HWND box = nullptr;
  if (!Watch(
          L"a message box",
          [&] {
            const auto boxes = FindMessageBoxes(scope);
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
          },
          timeoutMs, scope, BoxRule{false}, error)) {
    return std::nullopt;
  }
  return ReadMessageBox(box);
}

MessageBoxInfo ReadMessageBox(HWND box) {
  MessageBoxInfo info;
  info.hwnd = box;
  info.caption = Text(box);
  for (HWND h : Descendants(box)) {
    const std::wstring cls = ClassName(h);
    if (SameClass(cls, L"Static")) {
      if ((StyleOf(h) & SS_TYPEMASK) == SS_ICON) continue;
      const std::wstring text = Text(h);
      if (text.empty()) continue;
      if (!info.text.empty()) info.text += L"\n";
      info.text += text;
    } else if (IsButtonClass(cls) && IsWindowVisible(h)) {
      info.buttons.push_back({h, GetDlgCtrlID(h), Text(h)});
    }
  }
  return info;
}

Result Press(const MessageBoxInfo& box, const std::wstring& button) {
  for (const MessageBoxButton& b : box.buttons) {
    if (TextMatches(button, b.text)) return Click(b.hwnd);
  }
  if (const auto id = StandardButtonId(button)) return Press(box, *id);
  return Result::Fail(L"no button \"" + button + L"\"");
}

Result Press(const MessageBoxInfo& box, int id) {
  for (const MessageBoxButton& b : box.buttons) {
    if (b.id == id) return Click(b.hwnd);
  }
  return Result::Fail(L"no button with id " + std::to_wstring(id));
}

// ---- Layout dump -----------------------------------------------------------------------------------

std::vector<ControlInfo> DescribeControls(HWND top) {
  std::vector<ControlInfo> out;
  std::vector<std::pair<std::wstring, int>> perClass;  // class name (lower case) -> seen so far
  for (HWND h : Descendants(top)) {
    ControlInfo c;
    c.hwnd = h;
    for (HWND p = GetParent(h); p && p != top; p = GetParent(p)) ++c.depth;
    c.className = ClassName(h);
    std::wstring key = c.className;
    std::transform(key.begin(), key.end(), key.begin(), [](wchar_t ch) { return std::towlower(ch); });
    auto it = std::find_if(perClass.begin(), perClass.end(), [&](const auto& e) { return e.first == key; });
    if (it == perClass.end()) it = perClass.insert(perClass.end(), {key, 0});
    c.selector = c.className + L"#" + std::to_wstring(++it->second);
    c.id = GetDlgCtrlID(h);
    const LONG style = StyleOf(h);
    if (IsButtonClass(c.className)) {
      c.kind = ButtonKind(style);
    } else if (IsEditClass(c.className) || IsRichEditClass(c.className)) {
      if (style & ES_MULTILINE) c.kind += L"multiline";
      if (style & ES_READONLY) c.kind += c.kind.empty() ? L"readonly" : L",readonly";
      if (style & ES_PASSWORD) c.kind += c.kind.empty() ? L"password" : L",password";
    } else if (SameClass(c.className, L"Static")) {
      switch (style & SS_TYPEMASK) {
        case SS_ICON: c.kind = L"icon"; break;
        case SS_BITMAP: c.kind = L"bitmap"; break;
        case SS_CENTER: c.kind = L"centre"; break;
        case SS_RIGHT: c.kind = L"right"; break;
        default: break;
      }
      if (style & SS_NOTIFY) c.kind += c.kind.empty() ? L"notify" : L",notify";
    }
    c.text = Text(h);
    c.rect = ControlRect(h);
    c.enabled = IsWindowEnabled(h) != FALSE;
    c.visible = (style & WS_VISIBLE) != 0;
    c.check = CheckState(h);
    if (auto items = Items(h)) {
      c.itemCount = static_cast<int>(items->size());
      c.selected = SelectedIndex(h);
    }
    c.progress = ProgressOf(h);
    out.push_back(std::move(c));
  }
  return out;
}

std::wstring Tree(HWND top) {
  auto rectText = [](const Rect& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.width) + L"x" +
           std::to_wstring(r.height);
  };
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  const Rect client = ClientRect(top);
  std::wstring out = L"\"" + ShortForTree(Text(top)) + L"\" class=" + ClassName(top) + L" pid=" +
                     std::to_wstring(pid) + L" client=" + rectText(client);
  if (!IsWindowVisible(top)) out += L" hidden";
  if (!IsWindowEnabled(top)) out += L" disabled";
  out += L"\n";
  for (const ControlInfo& c : DescribeControls(top)) {
    std::wstring line(static_cast<std::size_t>(c.depth) * 2, L' ');
    line += c.selector + L" id=" + std::to_wstring(c.id);
    if (!c.kind.empty()) line += L" " + c.kind;
    line += L" \"" + ShortForTree(c.text) + L"\" " + rectText(c.rect);
    if (!c.visible) line += L" hidden";
    if (!c.enabled) line += L" disabled";
    if (c.check) line += L" check=" + std::to_wstring(*c.check);
    if (c.itemCount) line += L" items=" + std::to_wstring(*c.itemCount) + L" sel=" + std::to_wstring(c.selected.value_or(-1));
    if (c.progress) {
      line += L" pos=" + std::to_wstring(c.progress->pos) + L" range=" + std::to_wstring(c.progress->low) + L".." +
              std::to_wstring(c.progress->high);
    }
    out += line + L"\n";
  }
  return out;
}

// ---- Texts -----------------------------------------------------------------------------------------

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace uidriver
