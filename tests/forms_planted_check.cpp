// Runs beside planted copies of msftedit.dll, riched20.dll, comctl32.dll and wtsapi32.dll, with Wine
// told to prefer DLLs found on the search path (native first), as Windows would. Win32.
//
//   forms_planted_check control   without InitProgram, a plain LoadLibrary by name: must load the planted
//                                 msftedit.dll and wtsapi32.dll (so the set-up can detect planting at all)
//   forms_planted_check           after InitProgram: no planted DLL is loaded, neither by InitProgram
//                                 nor by a later plain LoadLibrary; the real ones are
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "forms/win32/form.h"

namespace {

bool IsPlanted(HMODULE module) {
  return module != nullptr && GetProcAddress(module, "KitPlanted") != nullptr;
}

void Where(const char* what, HMODULE module) {
  wchar_t path[MAX_PATH] = L"(not loaded)";
  if (module != nullptr) GetModuleFileNameW(module, path, MAX_PATH);
  std::printf("%s: %s%s\n", what, forms::Narrow(path).c_str(), IsPlanted(module) ? "  <- PLANTED" : "");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  if (std::strstr(commandLine, "control") != nullptr) {
    const HMODULE richEdit = LoadLibraryW(L"msftedit.dll");
    Where("msftedit.dll, plain load", richEdit);
    const HMODULE terminal = LoadLibraryW(L"wtsapi32.dll");
    Where("wtsapi32.dll, plain load", terminal);
    std::fflush(stdout);
    return IsPlanted(richEdit) && IsPlanted(terminal) ? 0 : 1;
  }

  forms::InitProgram("planted");
  int failures = 0;
  const wchar_t* const names[] = {L"msftedit.dll", L"riched20.dll", L"comctl32.dll"};
  for (const wchar_t* name : names) {
    const HMODULE loaded = GetModuleHandleW(name);
    Where(forms::Narrow(name).c_str(), loaded);
    if (IsPlanted(loaded)) ++failures;
    const HMODULE again = LoadLibraryW(name);
    Where("  and by a later plain load", again);
    if (IsPlanted(again) || again == nullptr) ++failures;
  }
  if (GetModuleHandleW(L"msftedit.dll") == nullptr && GetModuleHandleW(L"riched20.dll") == nullptr) ++failures;
  // A DLL InitProgram did not load itself: a plain load by name later on takes System32's too. (Not
  // version.dll: Wine's own user32 imports it, and Wine resolves that before the program runs.)
  const HMODULE terminal = LoadLibraryW(L"wtsapi32.dll");
  Where("wtsapi32.dll, plain load after InitProgram", terminal);
  if (terminal == nullptr || IsPlanted(terminal)) ++failures;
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
  std::printf("%d failure(s)\n", failures);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
