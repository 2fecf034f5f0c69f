// The system of kitwright-cli.exe: the Win32 file system, the ANSI code page for the pack's texts,
// the console for its messages. Win32.
#include "kitcli/system.h"

#include <windows.h>

#include "fsys/win32/win32fs.h"
#include "text/win32/encoding.h"

namespace kitcli {

namespace {

// Milliseconds since midnight, the clock the wizard seeds the pack numbers from.
std::uint32_t ClockSeed() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

class Win32Host : public Host {
 public:
  Win32Host() : random_(ClockSeed()) {}

  fsys::FileSystem& Files() override { return files_; }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return text::Utf8ToAnsiExact(utf8); }
  std::string FromAnsi(const std::string& ansi) override { return text::AnsiToUtf8(ansi); }
  std::string ShownPath(const std::string& path) override { return text::AnsiToUtf8(path); }
  std::string ProgramFolder() override {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) return "";
    std::wstring folder(path, length);
    folder.resize(folder.rfind(L'\\') == std::wstring::npos ? 0 : folder.rfind(L'\\'));
    return Seam(folder);
  }
  std::string CurrentFolder() override {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(std::size(path)), path);
    if (length == 0 || length >= std::size(path)) return "";
    std::wstring folder(path, length);
    if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return Seam(folder);
  }
  kitwright::RandomSource& Random() override { return random_; }

 private:
  // A folder whose name the code page cannot hold is left empty: paths are then taken as relative
  // ones, from the process's current folder.
  std::string Seam(const std::wstring& folder) {
    const auto ansi = ToAnsi(text::Narrow(folder));
    return ansi ? *ansi : std::string();
  }

  fsys::Win32FileSystem files_;
  kitwright::SeededRandom random_;
};

// A console shows the characters themselves; a file or a pipe gets the UTF-8 bytes.
void Write(DWORD which, const std::string& utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || utf8.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = text::Widen(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

}  // namespace

std::unique_ptr<Host> SystemHost() { return std::make_unique<Win32Host>(); }

void WriteOut(const std::string& utf8) { Write(STD_OUTPUT_HANDLE, utf8); }
void WriteErr(const std::string& utf8) { Write(STD_ERROR_HANDLE, utf8); }

}  // namespace kitcli
