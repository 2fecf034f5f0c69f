// A file system in memory for the tests of the engine, the folder walk and the pack build: Windows
// paths matched without regard to letter case, read-only files, drives that can be missing, and a
// fault switch that makes any chosen call fail. Portable.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fsys/filesystem.h"

namespace testsupport {

class MemoryFs : public fsys::FileSystem {
 public:
  // The operations as the fault switch and the call log name them.
  enum class Op { Exists, IsFolder, MakeFolder, Copy, Move, Remove, RemoveFolder, Read, WriteNew, Replace };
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

  // The fault switch: call number `k` (1-based, counting every call of the interface) fails with no
  // effect; 0 switches it off. `failWhen`, when set, fails every call for which it returns true.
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

 private:
  struct Node {
    std::string path;  // as first created
    bool folder = false;
    bool readOnly = false;
    fsys::Bytes bytes;
  };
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
};

}  // namespace testsupport
