// The in-memory file system of the tests. Portable.
#include "memoryfs.h"

#include <utility>

namespace testsupport {

namespace {

// Bytes, not locale, decide the case: 0xC0 to 0xDF map to 0xE0 to 0xFF, while 0xA8 lies outside
// that block and needs its own line. Bytes of other letters come back as they are, so names that
// differ only in those letters' case stay two files.
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 0x20);  // А-Я in code page 1251
  if (c == 0xA8) return 0xB8;                                                // Ё
  return c;
}

// Expects the output of Key, where a bare drive has already gained its "\". The first character is
// not checked.
bool IsRootKey(const std::string& key) { return key.size() == 3 && key[1] == ':' && key[2] == '\\'; }

}  // namespace

MemoryFs::MemoryFs() { AddDrive('C'); }

// Every stored node goes through here and gets a fresh serial, even when it overwrites one under
// the same key. That is how an Appender notices that its file was replaced. The old node is
// dropped whole, with its bytes and its read-only flag.
void MemoryFs::Put(const std::string& key, Node node) {
  node.serial = ++serials_;
  nodes_[key] = std::move(node);
}

// Keeps the path and the serial instead of a pointer to the node, because the node may be erased
// between two appends. It refers to the MemoryFs, which must outlive it.
class MemoryFs::Appender : public fsys::AppendFile {
 public:
  Appender(MemoryFs& fs, std::string path, unsigned long serial) : fs_(fs), path_(std::move(path)), serial_(serial) {}
  bool Append(const fsys::Bytes& bytes) override {
    const auto it = fs_.nodes_.find(Key(path_));
    // Settled before the fault check, since a failing append also needs to know whether there is
    // still a file to write half into.
    const bool there = it != fs_.nodes_.end() && it->second.serial == serial_;
    if (fs_.Fails(Op::Append, path_)) {
      // The half rounds down: of 5 bytes 2 are written, of 1 byte none.
      if (there) it->second.bytes.insert(it->second.bytes.end(), bytes.begin(), bytes.begin() + bytes.size() / 2);
      return false;
    }
    if (!there) return false;
    it->second.bytes.insert(it->second.bytes.end(), bytes.begin(), bytes.end());
    return true;
  }

 private:
  MemoryFs& fs_;
  std::string path_;
  unsigned long serial_;
};

// Turns all spellings of a path into one map key: "C:\\Dir\\\\A.TXT\\" in plain characters loses
// its doubled and trailing backslashes and its capitals. An empty path gives an empty key, and "/"
// is not treated as a separator.
std::string MemoryFs::Key(const std::string& path) {
  std::string key;
  for (char c : path) {
    if (c == '\\' && !key.empty() && key.back() == '\\') continue;
    key += static_cast<char>(Fold(static_cast<unsigned char>(c)));
  }
  // "C:" and "C:\" must meet at the same root node.
  if (key.size() == 2 && key[1] == ':') key += '\\';
  while (key.size() > 1 && key.back() == '\\' && !IsRootKey(key)) key.pop_back();
  return key;
}

// "c:\a\b" gives "c:\a", and a name without a backslash gives an empty key.
std::string MemoryFs::ParentKey(const std::string& key) {
  if (IsRootKey(key)) return "";
  const auto slash = key.rfind('\\');
  if (slash == std::string::npos) return "";
  // For "c:\a" the cut keeps the backslash, as the drive's node is stored under "c:\" and "c:"
  // would not be found.
  if (slash == 2 && key[1] == ':') return key.substr(0, 3);
  return key.substr(0, slash);
}

// The pointer leads into the map and holds until that node is erased.
const MemoryFs::Node* MemoryFs::Find(const std::string& path) const {
  const auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

// False for a drive that was not added and for a path with no folder part, so the operations that
// create something fail there as they do in a missing folder.
bool MemoryFs::ParentIsFolder(const std::string& key) const {
  const auto it = nodes_.find(ParentKey(key));
  return it != nodes_.end() && it->second.folder;
}

// The call is logged before the decision, so failed calls count too: after 3 logged calls,
// FailCall(4) hits the next one. Each interface operation must call this exactly once and first,
// or the numbering shifts and a fault could leave effects behind.
bool MemoryFs::Fails(Op op, const std::string& path, const std::string& to) {
  calls_.push_back({op, path, to});
  if (failCall_ != 0 && callCount() == failCall_) return true;
  return failWhen && failWhen(calls_.back());
}

void MemoryFs::AddDrive(char letter) {
  const std::string root = std::string(1, letter) + ":\\";
  Put(Key(root), Node{root, true, false, {}});
}

// Recurses upwards until it meets a key that exists, then creates the levels on the way back. For
// "D:\A\B" without a drive D the root is created as well, so a test of a missing drive must not
// add anything on it.
void MemoryFs::AddFolder(const std::string& path) {
  // The stored path has no trailing backslash because List appends its own.
  std::string trimmed = path;
  while (trimmed.size() > 3 && trimmed.back() == '\\') trimmed.pop_back();
  const std::string key = Key(trimmed);
  if (key.empty() || nodes_.count(key) != 0) return;
  const auto slash = trimmed.rfind('\\');
  if (slash != std::string::npos && !IsRootKey(key)) AddFolder(trimmed.substr(0, slash == 2 ? 3 : slash));
  Put(key, Node{trimmed, true, false, {}});
}

// Overwrites what is there, read-only or not, and the new serial cuts off handles opened earlier.
void MemoryFs::AddFile(const std::string& path, const fsys::Bytes& bytes, bool readOnly) {
  const auto slash = path.rfind('\\');
  if (slash != std::string::npos) AddFolder(path.substr(0, slash == 2 ? 3 : slash));
  Put(Key(path), Node{path, false, readOnly, bytes});
}

void MemoryFs::AddFile(const std::string& path, const std::string& text, bool readOnly) {
  AddFile(path, fsys::Bytes(text.begin(), text.end()), readOnly);
}

bool MemoryFs::HasFile(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && !node->folder;
}

bool MemoryFs::HasFolder(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->folder;
}

fsys::Bytes MemoryFs::FileBytes(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && !node->folder ? node->bytes : fsys::Bytes();
}

std::vector<std::string> MemoryFs::List(const std::string& folder) const {
  // The closing backslash keeps "c:\ab" out of the list of "c:\a". A root key already ends in one.
  const std::string prefix = folder.empty() ? "" : Key(folder) + (IsRootKey(Key(folder)) ? "" : "\\");
  std::vector<std::string> paths;
  for (const auto& [key, node] : nodes_) {
    if (key.compare(0, prefix.size(), prefix) != 0 || key == Key(folder)) continue;
    if (IsRootKey(key)) continue;
    paths.push_back(node.folder ? node.path + "\\" : node.path);
  }
  return paths;
}

bool MemoryFs::Exists(const std::string& path) {
  if (Fails(Op::Exists, path)) return false;
  return Find(path) != nullptr;
}

bool MemoryFs::IsFolder(const std::string& path) {
  if (Fails(Op::IsFolder, path)) return false;
  return HasFolder(path);
}

bool MemoryFs::MakeFolder(const std::string& path) {
  if (Fails(Op::MakeFolder, path)) return false;
  const std::string key = Key(path);
  // Only the last level is made, and an existing file or folder of that name is a failure.
  if (key.empty() || nodes_.count(key) != 0 || !ParentIsFolder(key)) return false;
  Put(key, Node{path, true, false, {}});
  return true;
}

bool MemoryFs::Copy(const std::string& from, const std::string& to, bool failIfExists) {
  if (Fails(Op::Copy, from, to)) return false;
  const Node* source = Find(from);
  if (source == nullptr || source->folder) return false;
  const std::string key = Key(to);
  if (!ParentIsFolder(key)) return false;
  const auto target = nodes_.find(key);
  if (target != nodes_.end() && (failIfExists || target->second.folder || target->second.readOnly)) return false;
  const fsys::Bytes bytes = source->bytes;
  // An overwritten file keeps its first spelling: copying to "c:\a.TXT" over "C:\A.txt" still
  // lists "C:\A.txt". The copy is writable even if the source is read-only.
  Put(key, Node{target != nodes_.end() ? target->second.path : to, false, false, bytes});
  return true;
}

bool MemoryFs::Move(const std::string& from, const std::string& to) {
  if (Fails(Op::Move, from, to)) return false;
  const auto source = nodes_.find(Key(from));
  const std::string key = Key(to);
  // Moves files only, and only to a free name. A rename that changes nothing but letter case
  // fails, as both names have the same key.
  if (source == nodes_.end() || source->second.folder || nodes_.count(key) != 0 || !ParentIsFolder(key)) {
    return false;
  }
  // Copied out before the erase, which destroys the source node. The read-only flag travels along,
  // but Put gives a new serial, so a handle opened before the move fails even if the file is moved
  // back.
  Node moved = source->second;
  moved.path = to;
  nodes_.erase(source);
  Put(key, moved);
  return true;
}

bool MemoryFs::Remove(const std::string& path) {
  if (Fails(Op::Remove, path)) return false;
  const auto it = nodes_.find(Key(path));
  if (it == nodes_.end() || it->second.folder || it->second.readOnly) return false;
  nodes_.erase(it);
  return true;
}

bool MemoryFs::RemoveFolder(const std::string& path) {
  if (Fails(Op::RemoveFolder, path)) return false;
  const std::string key = Key(path);
  const auto it = nodes_.find(key);
  if (it == nodes_.end() || !it->second.folder || IsRootKey(key)) return false;
  // What a folder holds has keys that start with its key and a "\".
  const std::string below = key + "\\";
  // Looking at the folder's next key would not do: "c:\a b" sorts between "c:\a" and "c:\a\x",
  // because a space comes before the backslash.
  const auto inside = nodes_.lower_bound(below);
  if (inside != nodes_.end() && inside->first.compare(0, below.size(), below) == 0) return false;
  nodes_.erase(it);
  return true;
}

// On failure `bytes` keeps what the caller had in it.
bool MemoryFs::Read(const std::string& path, fsys::Bytes& bytes) {
  if (Fails(Op::Read, path)) return false;
  const Node* node = Find(path);
  if (node == nullptr || node->folder) return false;
  bytes = node->bytes;
  return true;
}

bool MemoryFs::WriteNew(const std::string& path, const fsys::Bytes& bytes) {
  if (Fails(Op::WriteNew, path)) return false;
  const std::string key = Key(path);
  if (nodes_.count(key) != 0 || !ParentIsFolder(key)) return false;
  Put(key, Node{path, false, false, bytes});
  return true;
}

// Creates the file or overwrites a writable one. Even with equal bytes it counts as a new file for
// open handles.
bool MemoryFs::Replace(const std::string& path, const fsys::Bytes& bytes) {
  if (Fails(Op::Replace, path)) return false;
  const std::string key = Key(path);
  const auto it = nodes_.find(key);
  if (!ParentIsFolder(key) || (it != nodes_.end() && (it->second.folder || it->second.readOnly))) return false;
  Put(key, Node{it != nodes_.end() ? it->second.path : path, false, false, bytes});
  return true;
}

std::unique_ptr<fsys::AppendFile> MemoryFs::OpenAppend(const std::string& path) {
  if (Fails(Op::OpenAppend, path)) return nullptr;
  const Node* node = Find(path);
  if (node == nullptr || node->folder || node->readOnly) return nullptr;
  // The serial ties the handle to the file as it is now. Nothing is created here, so a missing
  // file gives null.
  return std::make_unique<Appender>(*this, path, node->serial);
}

}  // namespace testsupport
