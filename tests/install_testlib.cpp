// A library for the installer's tests of library registration: its DllRegisterServer leaves a mark, the
// file <library>.registered, and its DllUnregisterServer another, <library>.unregistered, each holding
// the command line of the program that called it. The marks lie beside the library, or, when the
// environment names one in KIT_TESTLIB_MARKS, in that folder (an uninstallation's test must find the
// target folder as the installation left it). Win32.
#include <windows.h>

namespace {

HMODULE self = nullptr;

HRESULT LeaveMark(const wchar_t* suffix) {
  wchar_t path[2 * MAX_PATH + 16] = {};
  wchar_t library[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(self, library, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  const DWORD folder = GetEnvironmentVariableW(L"KIT_TESTLIB_MARKS", path, MAX_PATH);
  if (folder > 0 && folder < MAX_PATH) {
    const wchar_t* name = library;
    for (const wchar_t* c = library; *c != L'\0'; ++c) {
      if (*c == L'\\') name = c + 1;
    }
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
  } else {
    lstrcpyW(path, library);
  }
  lstrcatW(path, suffix);
  const HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark == INVALID_HANDLE_VALUE) return E_FAIL;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(mark, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(mark);
  return S_OK;
}

}  // namespace

// Built a second time without it, as a library regsvr32 cannot register.
#ifndef KIT_TESTLIB_NO_REGISTER
extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() { return LeaveMark(L".registered"); }
#endif

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() { return LeaveMark(L".unregistered"); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}
