// The file-system seam over the C++ standard library, for the native command-line tools: Windows-form
// paths in code page 1251 are turned into the host's (UTF-8 names, "/" where the host separates with
// "/"). Portable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "fsys/filesystem.h"

namespace fsys {

// Names are matched as the host matches them: on Linux letter case counts, unlike on Windows. A
// read-only file is one without its owner's write permission; it is refused by Copy (as a target),
// Remove and Replace whatever rights the process has, as Windows refuses it to everyone. A new file is
// created exclusively (the host refuses it atomically when the name exists), and removed again when
// writing it fails; an existing file is replaced only by a new file beside it ("<name>.kit~<n>") that
// then takes its name in one rename, so a failure never leaves a half-written file under its name. Move
// renames without replacing, atomically on the host.
class StdFileSystem : public FileSystem {
 public:
  // A seam path in the host's form, or nothing when it holds the one byte code page 1251 leaves
  // unassigned.
  static std::optional<std::filesystem::path> ToHost(const std::string& path);
  // A host path in the seam's form, or nothing when its name holds a character code page 1251 has no
  // byte for.
  static std::optional<std::string> FromHost(const std::filesystem::path& path);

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
  bool Replace(const std::string& path, const Bytes& bytes) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
};

}  // namespace fsys
