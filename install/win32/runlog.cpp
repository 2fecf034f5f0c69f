// The silent runs' console and log. Win32.
#include "install/win32/runlog.h"

#include "cmdline/arguments.h"
#include "text/win32/encoding.h"

namespace install {

namespace {

// Lines end with CR LF in the log and on the console, whatever a message holds.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The console of the program that started this one, attached and opened at the first line told and
// kept for the rest of the run: a process has at most one console, and attaching a second time fails.
// The first line gets a line break before it, since the shell has written its prompt already.
HANDLE ParentConsole() {
  static const HANDLE console = [] {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    const HANDLE opened =
        CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (opened != INVALID_HANDLE_VALUE) (void)WriteConsoleW(opened, L"\r\n", 2, &written, nullptr);
    return opened;
  }();
  return console;
}

}  // namespace

bool Tell(const std::string& utf8, DWORD which) {
  const std::string text = WithCrLf(utf8);
  DWORD written = 0;
  DWORD mode = 0;
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    if (GetConsoleMode(handle, &mode)) {
      const std::wstring wide = text::Widen(text);
      return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != FALSE;
    }
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  }
  const HANDLE console = ParentConsole();
  if (console == INVALID_HANDLE_VALUE) return false;
  const std::wstring wide = text::Widen(text);
  return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != FALSE;
}

bool LogFile::Open(const std::string& utf8Path) {
  handle_ = CreateFileW(text::Widen(utf8Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ != INVALID_HANDLE_VALUE && Write("\xEF\xBB\xBF");
}

LogFile::~LogFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

void LogFile::Line(const std::string& utf8) {
  if (handle_ != INVALID_HANDLE_VALUE) (void)Write(WithCrLf(utf8) + "\r\n");
}

bool LogFile::Write(const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
         written == bytes.size();
}

std::optional<std::string> LogArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (option && option->name == "log" && !option->value.empty()) return option->value;
  }
  return std::nullopt;
}

}  // namespace install
