// The standard library file system's host calls on Linux. POSIX.
#include "fsys/stdfs_platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fsys {

std::FILE* OpenNewFile(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(path.c_str());
  }
  return file;
}

std::FILE* OpenToAppend(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "ab");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to) {
  // renameat2 with RENAME_NOREPLACE (1) is refused atomically when `to` exists. A file system that
  // does not know it gets a hard link of the new name instead, which is just as atomic.
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  if (unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());
  return false;
}

}  // namespace fsys
