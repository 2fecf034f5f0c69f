// What the installation engine needs of the system. Win32.
#include "install/win32/system.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "text/win32/encoding.h"

namespace install {

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string("C:\\Windows\\System32");
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<char> value(size);
  const DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::string();
  return std::string(value.data(), length);
}

// The program is named as the application, so the system runs exactly that file and never searches for
// it (a search would look in the installer's own folder, the pack, first). The handles are closed at
// once: the installer neither waits for the process nor looks at its outcome.
void StartProgram(const std::string& program, const std::string& commandLine, int showCommand) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION process = {};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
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

}  // namespace install
