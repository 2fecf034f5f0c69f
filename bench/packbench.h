// The pack build's benchmark, one source for both mains: kitwright::Build over as many of the payload's
// files as a pack holds, and its floor, encoding the same files in memory plus copying each with the
// system's copy call. Portable: the file system and the copy call are given by the main.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corpus.h"
#include "fsys/filesystem.h"
#include "kitwright/build.h"

namespace bench {

// The system's copy call: copies `from` to a new file `to` (host paths).
using CopyCall = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;
// A host path in the form the file-system seam takes.
using SeamPath = std::function<std::string(const std::filesystem::path&)>;

class PackBench {
 public:
  // Takes the first 253 files of the payload's list whose base names differ (letter case aside), as
  // one pack holds them, and reads them into memory. `work` is made afresh: the pack creator's folder
  // (with an install.exe) and the folder of the floor's copies. Throws std::runtime_error.
  PackBench(const std::string& payloadDir, const std::filesystem::path& work, fsys::FileSystem& files,
            SeamPath seam, CopyCall copy);
  ~PackBench();

  std::size_t fileCount() const { return paths_.size(); }
  // The files taken, in pack order (the installation benchmark builds and installs the same pack).
  const std::vector<std::filesystem::path>& paths() const { return paths_; }
  std::int64_t bytes() const { return bytes_; }

  // Untimed: the packs of earlier runs removed.
  void PrepareBuild();
  // The build; false, with `error` set, when it stopped.
  bool RunBuild(std::string& error);
  // Untimed: fresh in-memory copies of the files and an empty folder for the copies.
  void PrepareFloor();
  // Encodes every file in memory and copies it with the system's copy call.
  void RunFloor();

 private:
  std::vector<std::filesystem::path> paths_;
  std::vector<Bytes> contents_;
  std::vector<Bytes> buffers_;
  std::int64_t bytes_ = 0;
  std::filesystem::path work_, kit_, copies_;
  fsys::FileSystem& files_;
  CopyCall copy_;
  kitwright::BuildInput input_;
  kitwright::SeededRandom random_{1};
};

}  // namespace bench
