// The program's text encodings, converted here and nowhere else: UTF-8 inside the program, UTF-16 for
// the W functions, the ANSI code page (1251 on the target systems) for files and the registry. Win32.
#include <windows.h>

#include <string>

#include "forms/win32/form.h"

namespace forms {

namespace {

std::wstring ToWide(const std::string& bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return wide;
}

std::string FromWide(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  // No best-fit mapping into the ANSI code page: a character it lacks becomes "?", never a look-alike
  // such as "\" or "/" that would change what a path means.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

}  // namespace

std::wstring Widen(const std::string& utf8) { return ToWide(utf8, CP_UTF8); }
std::string Narrow(const std::wstring& wide) { return FromWide(wide, CP_UTF8); }
std::string AnsiToUtf8(const std::string& ansi) { return Narrow(ToWide(ansi, CP_ACP)); }
std::string Utf8ToAnsi(const std::string& utf8) { return FromWide(Widen(utf8), CP_ACP); }

}  // namespace forms
