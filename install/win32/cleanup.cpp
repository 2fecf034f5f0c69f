// The cleanup copy of the uninstaller. Win32.
#include "install/win32/cleanup.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "cmdline/arguments.h"
#include "text/win32/encoding.h"

namespace install {

namespace {

// How long the copy waits for the uninstaller to end: it ends as soon as the copy has started, so
// this is only a process's exit on a slow, busy machine, with room to spare.
constexpr DWORD kUninstallerEndMs = 60000;
// The system may hold an ended program's file a moment longer (its image still mapped); deleting is
// tried again for this long.
constexpr DWORD kFileReleaseMs = 20000;
// More folders than any target chain has.
constexpr int kMaxLevels = 64;

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  return full;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

// The folder holding `path`; empty when there is none.
std::wstring ParentOf(const std::wstring& path) {
  const std::wstring trimmed = WithoutTrailingBackslash(path);
  const std::size_t slash = trimmed.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : trimmed.substr(0, slash);
}

// A drive root ("C:", "C:\") or a share ("\\server\share", "\\server"): never removed.
bool IsRoot(const std::wstring& folder) {
  const std::wstring path = WithoutTrailingBackslash(folder);
  if (path.size() <= 2) return true;
  if (path.rfind(L"\\\\", 0) != 0) return false;
  const std::size_t server = path.find(L'\\', 2);
  return server == std::wstring::npos || path.find(L'\\', server + 1) == std::wstring::npos;
}

std::optional<std::string> ReadWhole(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> bytes;
  LARGE_INTEGER size = {};
  // An uninstaller is well under a gigabyte; anything larger is no copy of this program.
  if (GetFileSizeEx(file, &size) && size.QuadPart < (1 << 30)) {
    std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
                         read == data.size())) {
      bytes = std::move(data);
    }
  }
  CloseHandle(file);
  return bytes;
}

bool DeleteWithin(const std::wstring& path, DWORD limitMs) {
  const DWORD start = GetTickCount();
  DWORD pause = 20;
  for (;;) {
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(pause);
    pause = pause < 250 ? pause * 2 : 250;
  }
}

std::optional<std::uint64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

bool StartCleanup(const std::string& uninstaller, int levels) {
  const std::wstring self = ModulePath();
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
  if (self.empty() || tempLength == 0 || tempLength > MAX_PATH) return false;
  // A name of this process's id and the clock, numbered on when taken: the copy never replaces a file.
  std::wstring copy;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) return false;
    copy = std::wstring(temp) + L"ordalis-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount() + static_cast<DWORD>(attempt)) + L".exe";
    if (CopyFileW(self.c_str(), copy.c_str(), TRUE)) break;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  HANDLE inheritable = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &inheritable, SYNCHRONIZE,
                       TRUE, 0)) {
    (void)DeleteFileW(copy.c_str());
    return false;
  }
  std::wstring line = L"\"" + copy + L"\" \"/CLEANUP=" + text::Widen(uninstaller) + L"\" /UP=" +
                      std::to_wstring(levels) + L" /WAIT=" +
                      std::to_wstring(static_cast<std::uint64_t>(reinterpret_cast<ULONG_PTR>(inheritable)));
  line.push_back(L'\0');
  // The copy inherits that one handle and no other: the standard handles the uninstaller was started
  // with (a pipe a script reads its output through) must close when the uninstaller ends.
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  SIZE_T listSize = 0;
  (void)InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> list(listSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  const bool listed = listSize != 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
                      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inheritable,
                                                sizeof inheritable, nullptr, nullptr);
  if (listed) startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process = {};
  // The copy's current folder is the temporary folder, so that it holds none of the folders it removes.
  const bool started =
      CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, listed ? EXTENDED_STARTUPINFO_PRESENT : 0,
                     nullptr, temp, &startup.StartupInfo, &process) != FALSE;
  if (listed) DeleteProcThreadAttributeList(attributes);
  CloseHandle(inheritable);
  if (!started) {
    (void)DeleteFileW(copy.c_str());
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool IsCleanup(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (option && option->name == "cleanup") return true;
  }
  return false;
}

int RunCleanup(const std::vector<std::string>& arguments) {
  std::optional<std::string> target;
  std::optional<std::uint64_t> levels;
  std::optional<std::uint64_t> wait;
  for (const std::string& argument : arguments) {
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (!option) return 2;
    if (option->name == "cleanup" && !option->value.empty()) {
      target = option->value;
    } else if (option->name == "up") {
      levels = Number(option->value);
      if (!levels || *levels > kMaxLevels) return 2;
    } else if (option->name == "wait") {
      wait = Number(option->value);
      if (!wait) return 2;
    } else {
      return 2;
    }
  }
  if (!target) return 2;
  if (wait) {
    const HANDLE uninstaller = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(*wait));
    // A handle that is no process of ours fails the wait at once; the byte check below still guards.
    (void)WaitForSingleObject(uninstaller, kUninstallerEndMs);
    CloseHandle(uninstaller);
  }
  const std::wstring self = ModulePath();
  const std::wstring file = FullPath(text::Widen(*target));
  int status = 1;
  if (!self.empty() && !file.empty() && lstrcmpiW(self.c_str(), file.c_str()) != 0) {
    const std::optional<std::string> own = ReadWhole(self);
    const std::optional<std::string> theirs = ReadWhole(file);
    if (own && theirs && *own == *theirs && DeleteWithin(file, kFileReleaseMs)) status = 0;
  }
  if (status == 0) {
    std::wstring folder = ParentOf(file);
    for (std::uint64_t level = 0; level < levels.value_or(0); ++level) {
      if (folder.empty() || IsRoot(folder) || !RemoveDirectoryW(folder.c_str())) break;
      folder = ParentOf(folder);
    }
  }
  // The copy's own file goes at the next restart; the program runs as administrator, which the system
  // asks for to note it.
  (void)MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return status;
}

}  // namespace install
