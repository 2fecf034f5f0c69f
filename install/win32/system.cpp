// What the installation engine needs of the system. Win32.
#include "install/win32/system.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "forms/win32/form.h"
#include "text/win32/encoding.h"

namespace install {

std::string SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? text::PathToAnsi(std::wstring(folder, length))
                                         : std::string("C:\\Windows\\System32");
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const std::wstring wideName = text::AnsiToWide(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size);
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::string();
  // A value the code page cannot hold names no folder the engine could use: as if it were empty.
  return text::WideToAnsiExact(std::wstring(value.data(), length)).value_or(std::string());
}

namespace {

// Starts the program named as the application, so the system runs exactly that file and never searches
// for it (a search would look in the installer's own folder, the pack, first); its window shown as
// `showCommand` says. The process's handle, or nothing when it did not start; the thread's handle is
// closed at once.
HANDLE Launch(const std::string& program, const std::string& commandLine, int showCommand) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION process = {};
  std::wstring line = text::AnsiToWide(commandLine);
  line.push_back(L'\0');
  if (!CreateProcessW(text::AnsiToWide(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace

// The installer neither waits for the process nor looks at its outcome.
void StartProgram(const std::string& program, const std::string& commandLine, int showCommand) {
  if (const HANDLE process = Launch(program, commandLine, showCommand)) CloseHandle(process);
}

namespace {

// Waits for `object` for at most `limitMs` while the program's message loop runs, so that its windows
// keep painting and answering (the window layer starts no tick of a timer whose tick is still running,
// so the one that waits is not entered again). The loop looks at the object at least every 100 ms.
bool WaitPumping(HANDLE object, int limitMs) {
  return forms::PumpUntil([object] { return WaitForSingleObject(object, 0) == WAIT_OBJECT_0; }, limitMs);
}

}  // namespace

std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine, int limitMs,
                                        bool pumpMessages) {
  const HANDLE process = Launch(program, commandLine, SW_SHOWMINIMIZED);
  if (process == nullptr) return std::nullopt;
  std::optional<std::uint32_t> code;
  DWORD exitCode = 0;
  // A process still running at the limit is left to itself: ending it halfway could leave its work
  // half done, which is worse than leaving it.
  const bool ended = pumpMessages ? WaitPumping(process, limitMs)
                                  : WaitForSingleObject(process, static_cast<DWORD>(limitMs)) == WAIT_OBJECT_0;
  if (ended && GetExitCodeProcess(process, &exitCode)) code = exitCode;
  CloseHandle(process);
  return code;
}

void StartMinimized(const std::string& program, const std::string& commandLine) {
  StartProgram(program, commandLine, SW_SHOWMINIMIZED);
}

void Win32EngineSystem::SeedFromClock() {
  random_.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)) ^ GetTickCount());
}

std::string Win32EngineSystem::ToText(const std::string& ansi) { return text::AnsiToUtf8(ansi); }

std::string Win32EngineSystem::SystemFolder() { return install::SystemFolder(); }

std::optional<std::string> Win32EngineSystem::Environment(const std::string& name) { return EnvironmentValue(name); }

void Win32EngineSystem::StartProcess(const std::string& program, const std::string& commandLine) {
  StartMinimized(program, commandLine);
}

// The silent installation's waits: it has no window to keep live.
std::optional<std::uint32_t> Win32EngineSystem::RunAndWait(const std::string& program, const std::string& commandLine,
                                                           int limitMs) {
  return install::RunAndWait(program, commandLine, limitMs);
}

// The module's path in a buffer grown until it fits; in the ANSI code page, as the file seam takes
// paths (a path the code page cannot hold gives nothing: it would name another file).
std::string Win32EngineSystem::OwnProgram() {
  std::vector<wchar_t> path(MAX_PATH);
  for (int attempt = 0; attempt < 6; ++attempt, path.resize(path.size() * 4)) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      const std::wstring wide(path.data(), length);
      const std::string ansi = text::WideToAnsi(wide);
      return text::AnsiToWide(ansi) == wide ? ansi : std::string();
    }
  }
  return std::string();
}

std::string Win32EngineSystem::Today() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  char date[16] = {};
  (void)std::snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

double Win32EngineSystem::Random() {
  return static_cast<double>(random_() - std::minstd_rand::min()) /
         (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0);
}

std::string Win32UninstallSystem::ToText(const std::string& ansi) { return text::AnsiToUtf8(ansi); }

std::string Win32UninstallSystem::SystemFolder() { return install::SystemFolder(); }

std::optional<std::uint32_t> Win32UninstallSystem::RunAndWait(const std::string& program,
                                                              const std::string& commandLine, int limitMs) {
  return install::RunAndWait(program, commandLine, limitMs, pumpMessages_);
}

}  // namespace install
