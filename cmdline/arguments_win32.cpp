// The command line on Windows: the wide command line, converted to UTF-8. Win32.
#include "cmdline/arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace cmdline {

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length -1 makes the size include the closing null, so 1 means an empty text and 0 a failed
  // conversion; both give an empty string.
  if (size <= 1) return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  // Drops the closing null: "abc" was converted with size 4.
  result.resize(static_cast<std::size_t>(size - 1));
  return result;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  // CommandLineToArgvW returns one block holding the pointers and the texts, so a single call
  // frees it all.
  LocalFree(wide);
  return arguments;
}

}  // namespace cmdline
