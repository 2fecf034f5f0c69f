// The standard library file system's host calls on Windows. Win32.
#include "fsys/stdfs_platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace fsys {

std::FILE* OpenNewFile(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    if (fd < 0) CloseHandle(handle);
    else _close(fd);
    DeleteFileW(path.c_str());
  }
  return file;
}

// FILE_APPEND_DATA alone: every write goes to the end of the file, whatever the position.
std::FILE* OpenToAppend(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_APPEND | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "ab");
  if (file == nullptr) {
    if (fd < 0) CloseHandle(handle);
    else _close(fd);
    return nullptr;
  }
  setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// MoveFileW never replaces an existing file.
bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileW(from.c_str(), to.c_str()) != FALSE;
}

}  // namespace fsys
