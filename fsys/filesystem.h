// The file operations of the installer's engine and folder walk and of the pack build, behind one seam:
// the programs use the Win32 implementation (fsys/win32), the native tools the standard library's
// (fsys/stdfs), tests an in-memory one that can fail any call. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fsys {

using Bytes = std::vector<std::uint8_t>;

// A file kept open to add bytes at its end, for a log that grows by whole lines. Closed when destroyed.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Writes `bytes` at the end of the file in one write, and nothing more: no flush to the disk. A
  // completed write survives the death of the process (the system holds it), but not a power loss.
  // False when not all of the bytes were written; then some of them may have been, and the caller
  // must not append after them.
  virtual bool Append(const Bytes& bytes) = 0;
};

// Paths are texts in the ANSI code page, in the form the description files and the pack build hold
// them ("C:\Program Files\Acme\writer.exe"); an implementation turns them into whatever its platform
// takes. No call throws: every failure is a false result, and a failing call changes nothing it was
// not asked to change (a failed Read leaves `bytes` as it was, a failed Move or Copy renames or
// replaces nothing).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when a file or a folder of that name exists.
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` names an existing folder (a drive root "C:\" included).
  virtual bool IsFolder(const std::string& path) = 0;
  // Creates one folder; its parent must exist. False when it cannot be created or exists already.
  virtual bool MakeFolder(const std::string& path) = 0;

  // Copies a whole file. With `failIfExists` an existing `to` is never touched and the call fails;
  // without it an existing `to` is replaced, unless it is read-only.
  virtual bool Copy(const std::string& from, const std::string& to, bool failIfExists) = 0;
  // Renames a file. Never replaces: fails when `to` exists.
  virtual bool Move(const std::string& from, const std::string& to) = 0;
  // Deletes a file (never a folder). Fails for a read-only file.
  virtual bool Remove(const std::string& path) = 0;
  // Deletes a folder that holds nothing; false for a folder that holds anything, a file or a drive root.
  virtual bool RemoveFolder(const std::string& path) = 0;

  // Replaces `bytes` with the whole content of the file; `bytes` is unchanged on failure.
  virtual bool Read(const std::string& path, Bytes& bytes) = 0;
  // The same for a file of an untrusted pack: fails, with `bytes` unchanged, when the file holds more
  // than `limit` bytes, so what its size claims is never allocated. This default reads the file whole
  // first; implementations over real files look at the size before reading.
  virtual bool ReadAtMost(const std::string& path, std::size_t limit, Bytes& bytes) {
    Bytes read;
    if (!Read(path, read) || read.size() > limit) return false;
    bytes.swap(read);
    return true;
  }
  // Writes `bytes` to a new file; fails, touching nothing, when `path` exists already.
  virtual bool WriteNew(const std::string& path, const Bytes& bytes) = 0;

  // Where WriteNewThenMove left the bytes.
  enum class Placed {
    kNowhere,    // `temporary` existed already or could not be written whole: nothing was written
    kTemporary,  // `path` exists, and was not touched: the bytes are the new file `temporary`
    kFinal,      // the bytes are the file `path`
  };
  // WriteNew of `temporary`, then Move of it to `path`, which never replaces: so `path` only ever
  // names the whole of the bytes. This default makes the two calls; the Win32 implementation renames
  // the new file through the handle it wrote it with, which spares opening it again.
  virtual Placed WriteNewThenMove(const std::string& temporary, const std::string& path, const Bytes& bytes) {
    if (!WriteNew(temporary, bytes)) return Placed::kNowhere;
    return Move(temporary, path) ? Placed::kFinal : Placed::kTemporary;
  }
  // Makes the file `path` hold exactly `bytes`, creating it or replacing it whole: the bytes go to a
  // new file beside it that then takes its place in one step, so a failure leaves the old file as it
  // was and no half-written file behind. A read-only file is never replaced.
  virtual bool Replace(const std::string& path, const Bytes& bytes) = 0;
  // Opens the existing file `path` to append to it; nothing when it does not exist, is a folder or is
  // read-only. Never creates a file. The file must be closed before it is replaced or moved: Windows
  // refuses to rename over an open file, and elsewhere the handle would go on writing to the old one.
  virtual std::unique_ptr<AppendFile> OpenAppend(const std::string& path) = 0;
};

}  // namespace fsys
