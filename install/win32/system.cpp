// What the installation engine needs of the system. Win32.
#include "install/win32/system.h"

#include <windows.h>

#include <ctime>
#include <vector>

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

// The program is named as the application, so the system runs exactly that file and never searches for
// it (a search would look in the installer's own folder, the pack, first). The handles are closed at
// once: the installer neither waits for the process nor looks at its outcome.
void StartProgram(const std::string& program, const std::string& commandLine, int showCommand) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION process = {};
  std::wstring line = text::AnsiToWide(commandLine);
  if (CreateProcessW(text::AnsiToWide(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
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

double Win32EngineSystem::Random() {
  return static_cast<double>(random_() - std::minstd_rand::min()) /
         (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0);
}

}  // namespace install
