// Program-wide services of the window layer: safe DLL loading, the control DLLs, OLE, the message
// loop, message boxes and the screen's DPI. Win32.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

// Loads a DLL of the system by name from System32 only. With LOAD_LIBRARY_SEARCH_SYSTEM32 the loader
// still honours the manifest's side-by-side common controls 6, which a full path would bypass.
HMODULE LoadSystemDll(const wchar_t* name, bool searchFlagsWork) {
  if (searchFlagsWork) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) return nullptr;
  lstrcatW(path, L"\\");
  lstrcatW(path, name);
  return LoadLibraryW(path);
}

// The system's own libraries load these later by bare name: comctl32 takes uxtheme and msimg32 as the
// first themed window appears, uxtheme dwmapi, ole32 clbcatq, advapi32 ntmarta and cryptbase, the shell
// propsys and shfolder, and so on. Some of those lookups search the program's folder first whatever
// SetDefaultDllDirectories says, so a DLL of such a name planted beside install.exe would be taken.
// Loaded at start-up from the system folder by full path, they are found loaded by every later lookup.
// A name this system lacks fails to load, and nothing loads it later either.
const wchar_t* const kLoadedByTheSystem[] = {
    L"uxtheme.dll", L"dwmapi.dll",  L"msimg32.dll",  L"userenv.dll",     L"setupapi.dll", L"apphelp.dll",
    L"propsys.dll", L"cryptbase.dll", L"oleacc.dll", L"clbcatq.dll",     L"ntmarta.dll",  L"shfolder.dll",
    L"version.dll", L"textshaping.dll", L"riched20.dll", L"msftedit.dll",
};

void LoadFromSystemFolder(const wchar_t* name, bool searchFlagsWork) {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) return;
  lstrcatW(path, L"\\");
  lstrcatW(path, name);
  // Kept loaded for the program's life; a missing one is no error. Their own imports come from the system
  // folder too: by the default directories set above, or else by the search that starts in the DLL's
  // folder.
  (void)LoadLibraryExW(path, nullptr, searchFlagsWork ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool IsFormWindow(HWND hwnd) {
  wchar_t name[32];
  return hwnd != nullptr && GetClassNameW(hwnd, name, 32) > 0 && lstrcmpW(name, kFormClass) == 0;
}

// Tab, Enter and Esc in the form that holds the message's window, as in a dialog.
bool DialogMessage(MSG& msg) {
  const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  return IsFormWindow(root) && IsDialogMessageW(root, &msg);
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) { return LoadSystemDll(name, program().searchFlagsWork); }

Program& program() {
  static Program state;
  return state;
}

void Fatal(const std::string& message) {
  std::fprintf(stderr, "forms: %s\n", message.c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, Widen(message).c_str(), Widen(program().title).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(3);
}

void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& error) {
    Fatal(std::string("unhandled exception in an event handler: ") + error.what());
  } catch (...) {
    Fatal("unhandled exception in an event handler");
  }
}

void InitProgram(const std::string& title) {
  // First of all: DLLs load from System32 only, never from the exe's folder or the current folder, so
  // a DLL planted beside install.exe in a downloads folder is never loaded. Looked up at run time, as
  // a Windows 7 without its loader update lacks the function.
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const auto setDirectories =
      reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  const bool searchFlagsWork = setDirectories != nullptr && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
  SetDllDirectoryW(L"");  // the current folder leaves the search order too

  Program& state = program();
  state.title = title;
  state.searchFlagsWork = searchFlagsWork;

  // Before any window exists, and before the common controls, which take some of these as they load.
  for (const wchar_t* name : kLoadedByTheSystem) LoadFromSystemFolder(name, searchFlagsWork);

  // The common controls are not a KnownDLL: they are loaded here, by name from System32, rather than
  // imported.
  if (const HMODULE comctl = LoadSystemDll(L"comctl32.dll", searchFlagsWork)) {
    using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init =
        reinterpret_cast<InitControls>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
    if (init != nullptr) init(&controls);
  }
  if (LoadSystemDll(L"msftedit.dll", searchFlagsWork) != nullptr) {
    state.richEditClass = L"RICHEDIT50W";
  } else if (LoadSystemDll(L"riched20.dll", searchFlagsWork) != nullptr) {
    state.richEditClass = L"RichEdit20W";
  }
  state.oleReady = SUCCEEDED(OleInitialize(nullptr));

  const HDC screen = GetDC(nullptr);
  state.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
  state.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (state.dpiX <= 0) state.dpiX = 96;
  if (state.dpiY <= 0) state.dpiY = 96;

  if (state.owner == nullptr) {
    // Forms without a task-bar button are owned by this hidden window.
    WNDCLASSEXW owner{};
    owner.cbSize = sizeof owner;
    owner.lpfnWndProc = DefWindowProcW;
    owner.hInstance = GetModuleHandleW(nullptr);
    owner.lpszClassName = L"forms.Owner";
    RegisterClassExW(&owner);
    state.owner = CreateWindowExW(0, L"forms.Owner", Widen(title).c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  }
}

namespace {

// The exit code of the WM_QUIT that ended a loop, for the loop outside it.
int quitCode = 0;

// Handles what is waiting: one message, or else the timers that are due (a timer's tick comes after the
// messages that wait, paints included, as WM_TIMER does). Waits up to `waitMs` (INFINITE for no limit),
// and no longer than the next deadline, when there is neither. False once WM_QUIT came.
bool Pump(DWORD waitMs) {
  MSG msg;
  if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    if (!DialogMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return true;
  }
  if (RunDue()) return true;
  MsgWaitForMultipleObjectsEx(0, nullptr, std::min(waitMs, MsUntilNextDeadline()), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  return true;
}

}  // namespace

int RunMessageLoop() {
  while (Pump(INFINITE)) {
  }
  return quitCode;
}

// Called from the modal loops: false when WM_QUIT arrived (it is posted again for the outer loop).
bool PumpOne() {
  if (Pump(INFINITE)) return true;
  PostQuitMessage(quitCode);
  return false;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    if (!Pump(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100)))) {
      PostQuitMessage(quitCode);
      return done();
    }
  }
}

void EndProgram(int exitCode) {
  // At once, as the programs' windows promise: nothing is undone and no other window is asked.
  if (program().oleReady) OleUninitialize();
  ExitProcess(static_cast<UINT>(exitCode));
}

const std::string& ProgramTitle() { return program().title; }

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash != std::wstring::npos) path.resize(slash);
  return text::PathToAnsi(path);
}

void MsgBox(const Form* owner, const std::string& text, MsgIcon icon) {
  (void)MsgBox(owner, text, icon, MsgButtons::Ok);
}

MsgAnswer MsgBox(const Form* owner, const std::string& text, MsgIcon icon, MsgButtons buttons) {
  UINT type = buttons == MsgButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MsgIcon::None: break;
    case MsgIcon::Information: type |= MB_ICONINFORMATION; break;
    case MsgIcon::Exclamation: type |= MB_ICONEXCLAMATION; break;
    case MsgIcon::Critical: type |= MB_ICONERROR; break;
    case MsgIcon::Question: type |= MB_ICONQUESTION; break;
  }
  HWND parent = owner != nullptr && owner->Created() ? owner->hwnd() : GetActiveWindow();
  // The box's own loop keeps no frames: the bars show where they stand before it opens.
  PaintHeldBars();
  switch (MessageBoxW(parent, Widen(text).c_str(), Widen(program().title).c_str(), type)) {
    case IDYES: return MsgAnswer::Yes;
    case IDNO: return MsgAnswer::No;
    default: return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  }
}

void Beep() { MessageBeep(MB_OK); }

void RemoveCloseMenu(const Form& form) {
  if (!form.Created()) return;
  const HMENU menu = GetSystemMenu(form.hwnd(), FALSE);
  // Results are not looked at: a menu without these items stays as it is.
  (void)RemoveMenu(menu, 6, MF_BYPOSITION);
  (void)RemoveMenu(menu, 5, MF_BYPOSITION);
}

int TwipsToPixelsX(int twips) { return TwipsToPixels(twips, program().dpiX); }
int TwipsToPixelsY(int twips) { return TwipsToPixels(twips, program().dpiY); }
int PixelsToTwipsX(int pixels) { return MulDiv(pixels, 1440, program().dpiX); }
int PixelsToTwipsY(int pixels) { return MulDiv(pixels, 1440, program().dpiY); }

}  // namespace forms
