// A stand-in planted as regsvr32.exe (or, built with another KIT_PLANTED_MARK, notepad.exe) beside a
// program and in its current folder: when started, it leaves the mark planted-regsvr32.ran (or its
// KIT_PLANTED_MARK) in its own folder. The installer must never start it. Win32.
#include <windows.h>

#ifndef KIT_PLANTED_MARK
#define KIT_PLANTED_MARK L"planted-regsvr32.ran"
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[MAX_PATH + 32] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  wchar_t* slash = path + length;
  while (slash > path && *slash != L'\\') --slash;
  lstrcpyW(slash, L"\\" KIT_PLANTED_MARK);
  const HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
  return 0;
}
