// The file-system seam on the Win32 API, for the programs: paths in the ANSI code page, wide calls
// underneath; and the one routine in the project that replaces a file's contents. Win32.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fsys/filesystem.h"

namespace fsys {

// Makes the file `path` hold exactly the `size` bytes at `data`, creating it or replacing it whole. The
// bytes go to a new file of a unique name in the same folder (CREATE_NEW never takes over a file that
// exists), reach the disk, and then the new file takes the target's place in one rename, so a failure
// leaves an existing target as it was and removes the new file again. A read-only target is refused
// with ERROR_ACCESS_DENIED. Returns ERROR_SUCCESS or the code of the step that failed.
DWORD ReplaceWholeFile(const std::wstring& path, const void* data, std::size_t size);

// The seam's implementation for the programs. Every call is one or two Win32 calls (WriteNewThenMove a
// few); the last error is left as the failing call set it.
class Win32FileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  bool Copy(const std::string& from, const std::string& to, bool failIfExists) override;
  bool Move(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool Read(const std::string& path, Bytes& bytes) override;
  bool ReadAtMost(const std::string& path, std::size_t limit, Bytes& bytes) override;
  bool WriteNew(const std::string& path, const Bytes& bytes) override;
  Placed WriteNewThenMove(const std::string& temporary, const std::string& path, const Bytes& bytes) override;
  bool Replace(const std::string& path, const Bytes& bytes) override;
  // FILE_APPEND_DATA on the existing file; each Append is one WriteFile.
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
};

}  // namespace fsys
