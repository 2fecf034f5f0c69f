// The silent installation of install.exe. Win32.
#include "install/win32/silentrun.h"

#include <windows.h>
#include <objbase.h>

#include "cmdline/arguments.h"
#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/win32/registry.h"
#include "install/win32/shell.h"
#include "install/silent.h"
#include "install/win32/system.h"
#include "kit_version.h"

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

// Writes to the standard output or error (`which`) the installer was started with, or else to the
// console of the program that started it; false when there is neither (started from the shell). Help
// and version go to the output, errors to the error stream, as kitwright-cli has them.
bool Tell(const std::string& utf8, DWORD which = STD_ERROR_HANDLE) {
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
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring wide = L"\r\n" + text::Widen(text);
  const bool told = WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != FALSE;
  CloseHandle(handle);
  return told;
}

// The log: a UTF-8 text file with a byte order mark (so Notepad shows the Cyrillic), written line by
// line as the installation goes, so that it tells how far an installation came that was cut off.
class LogFile {
 public:
  bool Open(const std::string& utf8Path) {
    handle_ = CreateFileW(text::Widen(utf8Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ != INVALID_HANDLE_VALUE && Write("\xEF\xBB\xBF");
  }
  ~LogFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  void Line(const std::string& utf8) {
    if (handle_ != INVALID_HANDLE_VALUE) (void)Write(WithCrLf(utf8) + "\r\n");
  }

 private:
  bool Write(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
           written == bytes.size();
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class Platform : public SilentPlatform {
 public:
  explicit Platform(LogFile& log) : log_(log) {}
  void Log(const std::string& line) override { log_.Line(line); }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return text::Utf8ToAnsiExact(utf8); }
  std::string CurrentFolder() override {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return text::PathToAnsi(std::wstring(folder, length));
  }

 private:
  LogFile& log_;
};

// The log file named on the line, also when another argument is wrong, so a wrong line is logged too.
std::optional<std::string> LogArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (option && option->name == "log" && !option->value.empty()) return option->value;
  }
  return std::nullopt;
}

}  // namespace

int RunSilent(const std::string& packFolder, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<SilentOptions> options = ParseSilentArguments(arguments, error);
  if (!options) {
    const std::string text = "install.exe: " + error + "\n\n" + kSilentHelp;
    (void)Tell(text);
    if (const std::optional<std::string> path = LogArgument(arguments)) {
      LogFile log;
      if (log.Open(*path)) log.Line(text);
    }
    return kSilentWrongArgument;
  }
  if (options->help || options->version) {
    const std::string text = options->help ? std::string(kSilentHelp) : "install.exe " KIT_VERSION "\n";
    if (!Tell(text, STD_OUTPUT_HANDLE)) forms::MsgBox(nullptr, text);
    return kSilentDone;
  }
  LogFile log;
  if (options->logFile && !log.Open(*options->logFile)) {
    (void)Tell("install.exe: не удалось создать журнал " + *options->logFile + ". Установка не начата.\n");
    return kSilentNotStarted;
  }
  // The shell's link objects are COM objects of this thread's apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Platform platform(log);
  // The installation page's services; unpaced, the engine never draws an interval.
  Win32EngineSystem system;
  ShellLinks links;
  fsys::Win32FileSystem files;
  Registry registry;
  const int status = SilentInstall(*options, packFolder, files, registry, system, links, platform);
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}

}  // namespace install
