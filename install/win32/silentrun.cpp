// The silent installation of install.exe. Win32.
#include "install/win32/silentrun.h"

#include <windows.h>
#include <objbase.h>

#include "cmdline/arguments.h"
#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/win32/registry.h"
#include "install/win32/runlog.h"
#include "install/win32/shell.h"
#include "install/silent.h"
#include "install/win32/system.h"
#include "kit_version.h"

namespace install {

namespace {

class Platform : public SilentPlatform {
 public:
  explicit Platform(LogFile& log) : log_(log) {}
  void Log(const std::string& line) override { log_.Line(line); }
  // With a log the console stays quiet: the administrator chose where to read, and a tool that keeps
  // the console's output would get every line twice.
  void Report(const std::string& line) override {
    if (log_.IsOpen()) {
      log_.Line(line);
    } else {
      (void)Tell(line + "\n");
    }
  }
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
