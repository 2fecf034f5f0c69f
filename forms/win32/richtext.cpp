// The rich-text box: whole files streamed into a RichEdit control, RTF formatted and plain text as
// text. Win32.
#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

struct Source {
  const char* data;
  std::size_t size;
  std::size_t pos;
};

DWORD CALLBACK ReadSource(DWORD_PTR cookie, LPBYTE buffer, LONG want, LONG* got) {
  auto& source = *reinterpret_cast<Source*>(cookie);
  const std::size_t left = source.size - source.pos;
  const std::size_t n = left < static_cast<std::size_t>(want) ? left : static_cast<std::size_t>(want);
  std::memcpy(buffer, source.data + source.pos, n);
  source.pos += n;
  *got = static_cast<LONG>(n);
  return 0;
}

bool StreamIn(HWND hwnd, const void* data, std::size_t size, WPARAM format) {
  Source source{static_cast<const char*>(data), size, 0};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadSource};
  SendMessageW(hwnd, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError == 0;
}

// Plain text in the ANSI code page. RichEdit ignores SF_USECODEPAGE and would decode the bytes as it
// likes; they are turned into UTF-16 here and streamed as Unicode.
void StreamPlain(HWND hwnd, const std::string& ansi) {
  const std::wstring wide = text::AnsiToWide(ansi);
  StreamIn(hwnd, wide.data(), wide.size() * sizeof(wchar_t), SF_TEXT | SF_UNICODE);
}

bool IsRtf(const std::string& bytes) { return bytes.compare(0, 5, "{\\rtf") == 0; }

}  // namespace

bool RichText::LoadFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != FALSE && got == bytes.size());
  }
  CloseHandle(file);
  if (!ok) return false;

  // A file that claims to be RTF and is not is shown as the text it holds.
  if (!IsRtf(bytes) || !StreamIn(hwnd_, bytes.data(), bytes.size(), SF_RTF)) StreamPlain(hwnd_, bytes);
  fileText_ = std::move(bytes);
  return true;
}

void RichText::SetRtf(const std::string& rtf) {
  // Characters beyond ASCII go in as \uN? escapes (N the signed UTF-16 unit), which every RichEdit reads
  // whatever code page the source declares.
  std::string escaped;
  escaped.reserve(rtf.size());
  for (wchar_t unit : Widen(rtf)) {
    if (unit < 0x80) {
      escaped += static_cast<char>(unit);
    } else {
      escaped += "\\u" + std::to_string(static_cast<short>(unit)) + "?";
    }
  }
  StreamIn(hwnd_, escaped.data(), escaped.size(), SF_RTF);
}

}  // namespace forms
