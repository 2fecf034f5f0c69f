// Runs where DLLs of the names given on the command line are planted (beside the program, or in its
// current folder), with Wine told to prefer DLLs found on the search path (native first), as Windows
// would. One process handles every name. Win32.
//
//   forms_planted_check control <names...>  without InitProgram, a plain LoadLibrary of each name: every
//                                           one must take the planted copy, so the set-up detects
//                                           planting at all
//   forms_planted_check check <names...>    InitProgram, then a window with the controls the programs
//                                           use, shown and painted: no planted DLL is loaded, neither by
//                                           InitProgram nor by the system's libraries as the window
//                                           appears, nor by a later plain LoadLibrary
// version.dll is never among the names: Wine's own user32 imports it, so a planted one is loaded before
// the program's first instruction, out of any program's reach (InitProgram still loads the system's
// first, for Windows).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "forms/tables.h"
#include "forms/win32/form.h"

namespace {

using forms::Kind;

bool IsPlanted(HMODULE module) { return module != nullptr && GetProcAddress(module, "KitPlanted") != nullptr; }

std::string Where(HMODULE module) {
  wchar_t path[MAX_PATH] = L"(not loaded)";
  if (module != nullptr) GetModuleFileNameW(module, path, MAX_PATH);
  return forms::Narrow(path) + (IsPlanted(module) ? "  <- PLANTED" : "");
}

// One control of each kind whose class lives in comctl32 or RichEdit, or that the theme draws.
const forms::ControlSpec kControls[] = {
    {"Label1", Kind::Label, "Метка", {120, 120, 2000, 300}},
    {"Text1", Kind::TextBox, "текст", {120, 480, 2000, 300}},
    {"Command1", Kind::CommandButton, "Кнопка", {120, 840, 1200, 375}},
    {"Check1", Kind::CheckBox, "Флажок", {120, 1320, 2000, 300}},
    {"pro1", Kind::ProgressBar, "", {120, 1680, 2000, 300}},
    {"Rich1", Kind::RichText, "", {2400, 120, 2000, 1800}},
    {"List1", Kind::ListBox, "<сюда>", {120, 2100, 2000, 900}},
};
const forms::FormSpec kForm = {
    "Form1", "planted", 4800, 3300, forms::Border::FixedDialog, false, false, true,
    forms::StartPosition::CentreScreen, 0, 0, forms::kNoColour, 0, kControls, sizeof kControls / sizeof kControls[0],
};

// Dispatches whatever the window's appearing queued: painting, theme changes, the IME.
void Pump() {
  for (int round = 0; round < 20; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: forms_planted_check control|check <dll names...>\n");
    return 2;
  }
  std::vector<std::wstring> names;
  for (int i = 2; i < argc; ++i) names.push_back(forms::Widen(std::string(argv[i]) + ".dll"));
  int failures = 0;

  if (std::strcmp(argv[1], "control") == 0) {
    for (const std::wstring& name : names) {
      const HMODULE loaded = LoadLibraryW(name.c_str());
      std::printf("%s, plain load: %s\n", forms::Narrow(name).c_str(), Where(loaded).c_str());
      if (!IsPlanted(loaded)) ++failures;
    }
    std::printf("%d name(s) not taken from the planted copies\n", failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
  }

  forms::InitProgram("planted");
  forms::Form form(kForm);
  form.Show();
  RedrawWindow(form.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  for (const std::wstring& name : names) {
    const HMODULE loaded = GetModuleHandleW(name.c_str());
    const HMODULE again = LoadLibraryW(name.c_str());
    std::printf("%s: %s; a later plain load: %s\n", forms::Narrow(name).c_str(), Where(loaded).c_str(),
                Where(again).c_str());
    if (IsPlanted(loaded) || IsPlanted(again)) ++failures;
  }
  // Loading by name from System32 still honours the manifest: the common controls are version 6, the
  // side-by-side copy (Wine's reports version 5.81 for every copy, so its place tells).
  wchar_t comctl[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), comctl, MAX_PATH);
  CharLowerW(comctl);
  struct Version {
    DWORD size, major, minor, build, platform;
  } controls{sizeof(Version), 0, 0, 0, 0};
  using GetVersion = HRESULT(CALLBACK*)(Version*);
  const auto get = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "DllGetVersion")));
  if (get == nullptr || FAILED(get(&controls))) ++failures;
  if (controls.major < 6 && std::wcsstr(comctl, L"\\winsxs\\x86_microsoft.windows.common-controls_") == nullptr) ++failures;
  std::printf("common controls %lu.%lu\n", controls.major, controls.minor);
  // The rich-text box of the window is the system's.
  if (GetModuleHandleW(L"msftedit.dll") == nullptr && GetModuleHandleW(L"riched20.dll") == nullptr) ++failures;
  std::printf("version.dll: left out, Wine's user32 loads it before the program starts\n");
  std::printf("%d failure(s)\n", failures);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
