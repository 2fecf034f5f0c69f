// The file-system seam over the C++ standard library. Portable.
#include "fsys/stdfs.h"

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include "fsys/stdfs_platform.h"
#include "packformat/cp1251.h"

namespace fsys {

namespace fs = std::filesystem;

namespace {

bool IsReadOnly(const fs::file_status& status) {
  return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// An existing regular file that may be replaced or deleted.
bool IsWritableFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::is_regular_file(status) && !IsReadOnly(status);
}

bool PathExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A name beside `target` that no other call of this process uses: "<name>.kit~<n>".
fs::path ScratchName(const fs::path& target) {
  static std::atomic<unsigned long long> counter{
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())};
  fs::path scratch = target;
  scratch += ".kit~" + std::to_string(counter++);
  return scratch;
}

void Discard(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Writes `bytes` to `file`, opened as the new file `path`, and closes it; a failure removes the file.
bool WriteAll(std::FILE* file, const fs::path& path, const Bytes& bytes) {
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) == 0 && written) return true;
  Discard(path);
  return false;
}

// Copies the file `source` to the new file `path` (the host's copy call, which creates it exclusively);
// a failure other than an existing `path` removes what was made of it.
bool CopyNew(const fs::path& source, const fs::path& path) {
  std::error_code ec;
  if (fs::copy_file(source, path, fs::copy_options::none, ec) && !ec) return true;
  if (ec != std::errc::file_exists) Discard(path);
  return false;
}

// Gives the file `scratch` the name `target`, replacing a file of that name.
bool PlaceOver(const fs::path& scratch, const fs::path& target) {
  std::error_code ec;
  fs::rename(scratch, target, ec);
  if (ec) Discard(scratch);
  return !ec;
}

// The file of a journal: one fwrite of an unbuffered stream, which is one write of the host's.
class StdAppendFile : public AppendFile {
 public:
  explicit StdAppendFile(std::FILE* file) : file_(file) {}
  ~StdAppendFile() override { (void)std::fclose(file_); }  // every write is made already: nothing to lose
  StdAppendFile(const StdAppendFile&) = delete;
  StdAppendFile& operator=(const StdAppendFile&) = delete;
  bool Append(const Bytes& bytes) override {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::optional<fs::path> StdFileSystem::ToHost(const std::string& path) {
  std::optional<std::string> utf8 = packformat::Cp1251ToUtf8(path);
  if (!utf8) return std::nullopt;
  if (fs::path::preferred_separator == '/') {
    for (char& c : *utf8) {
      if (c == '\\') c = '/';
    }
  }
  return fs::u8path(*utf8);
}

std::optional<std::string> StdFileSystem::FromHost(const fs::path& path) {
  std::string utf8 = path.u8string();
  if (fs::path::preferred_separator == '/') {
    for (char& c : utf8) {
      if (c == '/') c = '\\';
    }
  }
  return packformat::Utf8ToCp1251(utf8);
}

bool StdFileSystem::Exists(const std::string& path) {
  const auto host = ToHost(path);
  std::error_code ec;
  return host && fs::exists(fs::status(*host, ec));
}

bool StdFileSystem::IsFolder(const std::string& path) {
  const auto host = ToHost(path);
  std::error_code ec;
  return host && fs::is_directory(fs::status(*host, ec));
}

bool StdFileSystem::MakeFolder(const std::string& path) {
  const auto host = ToHost(path);
  if (!host) return false;
  std::error_code ec;
  return fs::create_directory(*host, ec) && !ec;
}

bool StdFileSystem::Copy(const std::string& from, const std::string& to, bool failIfExists) {
  const auto source = ToHost(from);
  const auto target = ToHost(to);
  if (!source || !target) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(*source, ec))) return false;
  if (!PathExists(*target)) return CopyNew(*source, *target);
  // An existing target is replaced only whole: the copy is made beside it and takes its name.
  if (failIfExists || !IsWritableFile(*target)) return false;
  const fs::path scratch = ScratchName(*target);
  return CopyNew(*source, scratch) && PlaceOver(scratch, *target);
}

bool StdFileSystem::Move(const std::string& from, const std::string& to) {
  const auto source = ToHost(from);
  const auto target = ToHost(to);
  if (!source || !target) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(*source, ec)) && RenameNew(*source, *target);
}

bool StdFileSystem::Remove(const std::string& path) {
  const auto host = ToHost(path);
  if (!host || !IsWritableFile(*host)) return false;
  std::error_code ec;
  return fs::remove(*host, ec) && !ec;
}

bool StdFileSystem::RemoveFolder(const std::string& path) {
  const auto host = ToHost(path);
  if (!host) return false;
  std::error_code ec;
  // Only a folder that is no symbolic link: remove() would take the link itself away. A folder that
  // holds anything is refused by the host's rmdir, atomically.
  const fs::file_status status = fs::symlink_status(*host, ec);
  if (ec || !fs::is_directory(status) || host->relative_path().empty()) return false;
  return fs::remove(*host, ec) && !ec;
}

bool StdFileSystem::Read(const std::string& path, Bytes& bytes) {
  return ReadAtMost(path, std::numeric_limits<std::size_t>::max(), bytes);
}

bool StdFileSystem::ReadAtMost(const std::string& path, std::size_t limit, Bytes& bytes) {
  const auto host = ToHost(path);
  if (!host) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(*host, ec))) return false;
  const std::uintmax_t size = fs::file_size(*host, ec);
  if (ec || size > limit || size > static_cast<std::uintmax_t>(std::numeric_limits<std::streamsize>::max())) {
    return false;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  Bytes read(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()));
  if (in.gcount() != static_cast<std::streamsize>(read.size())) return false;
  // A file that grew since its size was taken is read no further than the size it had: what was
  // read is a file of that size, and the limit holds.
  bytes.swap(read);
  return true;
}

bool StdFileSystem::WriteNew(const std::string& path, const Bytes& bytes) {
  const auto host = ToHost(path);
  return host && WriteAll(OpenNewFile(*host), *host, bytes);
}

bool StdFileSystem::Replace(const std::string& path, const Bytes& bytes) {
  const auto host = ToHost(path);
  if (!host) return false;
  if (PathExists(*host) && !IsWritableFile(*host)) return false;
  const fs::path scratch = ScratchName(*host);
  return WriteAll(OpenNewFile(scratch), scratch, bytes) && PlaceOver(scratch, *host);
}

std::unique_ptr<AppendFile> StdFileSystem::OpenAppend(const std::string& path) {
  const auto host = ToHost(path);
  if (!host || !IsWritableFile(*host)) return nullptr;
  std::FILE* file = OpenToAppend(*host);
  if (file == nullptr) return nullptr;
  return std::make_unique<StdAppendFile>(file);
}

}  // namespace fsys
