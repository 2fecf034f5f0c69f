// A file system in memory for the tests of the engine, the folder walk and the pack build: Windows
// paths matched without regard to letter case, read-only files, drives that can be missing, and a
// fault switch that makes any chosen call fail. Portable.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fsys/filesystem.h"

namespace testsupport {

class MemoryFs : public fsys::FileSystem {
 public:
  // The operations as the fault switch and the call log name them.
  enum class Op {
    Exists, IsFolder, MakeFolder, Copy, Move, Remove, RemoveFolder, Read, WriteNew, Replace, OpenAppend, Append
  };
  struct Call {
    Op op;
    std::string path;  // the first path argument
    std::string to;    // Copy and Move: the second
  };

  // Starts with the drive C:\ only.
  MemoryFs();

  // Setting up a scene, bypassing the fault switch and the log. Parent folders are made as needed.
  void AddDrive(char letter);
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const fsys::Bytes& bytes, bool readOnly = false);
  void AddFile(const std::string& path, const std::string& text, bool readOnly = false);

  // Looking at the result, also bypassing the switch and the log.
  bool HasFile(const std::string& path) const;
  bool HasFolder(const std::string& path) const;
  fsys::Bytes FileBytes(const std::string& path) const;  // empty when there is no such file
  // Every file and folder below `folder` (all of them when empty), by full path as first created,
  // folders ending in "\", in case-insensitive order of the path.
  std::vector<std::string> List(const std::string& folder = "") const;

  // The fault switch: call number `k` (1-based, counting every call of the interface, an AppendFile's
  // Append included) fails with no effect, but for an Append, which writes the first half of its bytes
  // as a write cut off in the middle does; 0 switches it off. `failWhen`, when set, fails every call for which it returns true.
  void FailCall(int k) { failCall_ = k; }
  std::function<bool(const Call&)> failWhen;
  const std::vector<Call>& calls() const { return calls_; }
  int callCount() const { return static_cast<int>(calls_.size()); }

  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  bool Copy(const std::string& from, const std::string& to, bool failIfExists) override;
  bool Move(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool Read(const std::string& path, fsys::Bytes& bytes) override;
  bool WriteNew(const std::string& path, const fsys::Bytes& bytes) override;
  bool Replace(const std::string& path, const fsys::Bytes& bytes) override;
  // The handle writes to the file it opened: once that file is replaced, moved or removed, its Append
  // fails, as the handle of a file that is gone writes nowhere anyone reads.
  std::unique_ptr<fsys::AppendFile> OpenAppend(const std::string& path) override;

 private:
  class Appender;
  struct Node {
    std::string path;  // as first created
    bool folder = false;
    bool readOnly = false;
    fsys::Bytes bytes;
    unsigned long serial = 0;  // tells this file from a later one of the same name
  };
  // Stores the node under `key`, as a new file or folder.
  void Put(const std::string& key, Node node);
  // Letter case folded (ASCII and the Cyrillic letters of code page 1251), doubled "\" collapsed and
  // a trailing "\" dropped, but for a drive root, which keeps it ("c:\").
  static std::string Key(const std::string& path);
  static std::string ParentKey(const std::string& key);  // empty for a drive root
  bool Fails(Op op, const std::string& path, const std::string& to = "");
  const Node* Find(const std::string& path) const;
  bool ParentIsFolder(const std::string& key) const;

  std::map<std::string, Node> nodes_;
  std::vector<Call> calls_;
  int failCall_ = 0;
  unsigned long serials_ = 0;
};

}  // namespace testsupport
