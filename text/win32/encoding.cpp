// The programs' text encodings. Win32.
#include "text/win32/encoding.h"

#include <windows.h>

namespace text {

namespace {

// The conversions all pass through UTF-16. ToWide and FromWide ask Windows for the length first
// and convert on a second call, and the functions below differ in the code page they hand over;
// AnsiToUtf8 and Utf8ToAnsi chain two of them. Empty input, or input Windows will not convert,
// gives an empty string. The Exact forms learn of a loss by converting back and comparing, and
// PathToAnsi builds on that test.
std::wstring ToWide(const std::string& bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return wide;
}

std::string FromWide(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  // For CP_UTF8 Windows accepts no best-fit flag and would fail the call with it, so the flag goes
  // only to the other code page.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

}  // namespace

std::wstring Widen(const std::string& utf8) { return ToWide(utf8, CP_UTF8); }
std::string Narrow(const std::wstring& wide) { return FromWide(wide, CP_UTF8); }
std::wstring AnsiToWide(const std::string& ansi) { return ToWide(ansi, kPackCodePage); }
std::string WideToAnsi(const std::wstring& wide) { return FromWide(wide, kPackCodePage); }
std::string AnsiToUtf8(const std::string& ansi) { return Narrow(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(const std::string& utf8) { return WideToAnsi(Widen(utf8)); }

std::optional<std::string> WideToAnsiExact(const std::wstring& wide) {
  std::string ansi = WideToAnsi(wide);
  if (AnsiToWide(ansi) != wide) return std::nullopt;
  return ansi;
}

std::string PathToAnsi(const std::wstring& path) {
  if (std::optional<std::string> exact = WideToAnsiExact(path)) return *exact;
  // Without a buffer the call returns the size with the ending NUL, or 0 on failure; the second
  // call returns the length without it. A length not below size means that the short path grew
  // between the calls.
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size > 0) {
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    if (length > 0 && length < size) {
      shortPath.resize(length);
      if (std::optional<std::string> exact = WideToAnsiExact(shortPath)) return *exact;
    }
  }
  return WideToAnsi(path);
}

// A character the code page lacks comes back as another one ("?"): the text does not survive the
// round trip.
std::optional<std::string> Utf8ToAnsiExact(const std::string& utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(ansi) != utf8) return std::nullopt;
  return ansi;
}

}  // namespace text
