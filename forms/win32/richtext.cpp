// The rich-text box: whole files streamed into a RichEdit control, RTF formatted and plain text as
// text in the encoding it is written in (UTF-8, UTF-16 with its mark, or code page 1251). Win32.
#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"
#include "packformat/cp1251.h"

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

// Plain text as UTF-16. RichEdit ignores SF_USECODEPAGE and would decode bytes with the system's code
// page, so every plain text is turned into UTF-16 here and streamed as Unicode.
void StreamWide(HWND hwnd, const std::wstring& wide) {
  StreamIn(hwnd, wide.data(), wide.size() * sizeof(wchar_t), SF_TEXT | SF_UNICODE);
}

// A plain text file in the encoding it is written in (packformat::KindOfText), its byte order mark left out.
std::wstring PlainText(const std::string& bytes, packformat::TextKind kind) {
  const std::string body = bytes.substr(packformat::ByteOrderMarkLength(bytes, kind));
  switch (kind) {
    case packformat::TextKind::kUtf8: return Widen(body);
    case packformat::TextKind::kUtf16Le:
    case packformat::TextKind::kUtf16Be: {
      std::wstring wide;
      wide.reserve(body.size() / 2);
      const bool little = kind == packformat::TextKind::kUtf16Le;
      for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        const auto first = static_cast<unsigned char>(body[i]);
        const auto second = static_cast<unsigned char>(body[i + 1]);
        wide += static_cast<wchar_t>(little ? first | second << 8 : first << 8 | second);
      }
      return wide;
    }
    default: return text::AnsiToWide(body);
  }
}

}  // namespace

bool RichText::LoadFile(const std::string& path) {
  const HANDLE file = CreateFileW(text::AnsiToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
  const packformat::TextKind kind = packformat::KindOfText(bytes);
  if (kind != packformat::TextKind::kRtf || !StreamIn(hwnd_, bytes.data(), bytes.size(), SF_RTF)) {
    StreamWide(hwnd_, PlainText(bytes, kind == packformat::TextKind::kRtf ? packformat::TextKind::kCp1251 : kind));
  }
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
