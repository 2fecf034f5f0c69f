// The installation record: what one installation did on this machine, kept in the target folder beside
// the uninstaller, so that the uninstaller can take it all off again and a later installation of the
// same product can update it. Portable: texts are ANSI code page bytes, as the pack's.
//
// The file is "uninstall.ini" beside "uninstall.exe" (a second product installed into the same folder
// gets "uninstall-2.ini" and "uninstall-2.exe", and so on). It is framed as the pack's description files
// are (each record its text, the terminator "`", CR LF), in the pack's code page, but it is the kit's own
// file: it has no limit of 255 records, its first record names its format, and its fields are escaped.
// Between two whole saves the installation appends a record per update (see ReadRecord for how a later
// record updates an earlier one), so the file grows as a journal does.
//
//   Ordalis installation record 1
//   company/<company>                 product/<product>               target/<target folder>
//   uninstaller/<file name of the uninstaller in the target folder>
//   entry/<hive>/<key>                 the entry in the system's list of installed programs
//   folder/<path>                      a folder of the target's chain that the installation created
//   file/<name>/<size>/<crc>           a file it created in the target folder, with the content it wrote
//   kept/<name>/<bak name>/<size>/<crc>   a file that was there already and was kept: the new version
//                                      was left as <bak name> with this content
//   key/<hive>/<key>                   a registry key it created
//   value/<hive>/<key>/<name>/<type>/<data>/<earlier>   a value it wrote; <earlier> is "-" when there
//                                      was none, else <type>:<data> of the value that was there before
//   library/<name>                     a library of the target folder it registered
//   group/<path>                       a Start menu folder it created for its shortcuts
//   shortcut/<path>                    a shortcut file it made
//
// Hives are written by their names (HKEY_CURRENT_USER); types as registry type numbers; data as hex
// digits of the stored bytes; sizes in decimal; checksums as eight hex digits of the CRC-32 (the one of
// zip and PNG). In every field "%", "/", "`" and bytes below 20 hex are written as "%" and two hex
// digits, so any name, path or earlier value is kept exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "install/regvalue.h"

namespace install {

constexpr char kRecordFormat[] = "Ordalis installation record 1";
// The largest record the uninstaller reads: far beyond what 253 files, 255 values and 255 libraries
// write, so a larger file is refused as damaged before anything is allocated for it.
constexpr std::size_t kMaxRecordBytes = 4 << 20;

struct RecordedFile {
  std::string name;  // a plain file name in the target folder
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

struct KeptFile {
  std::string name;     // the file that was there already, left as it was
  std::string bakName;  // the new version beside it
  std::uint64_t size = 0;
  std::uint32_t crc = 0;  // of the new version
};

struct RecordedKey {
  std::int32_t hive = 0;  // a predefined root key's handle value
  std::string path;
};

struct RecordedValue {
  std::int32_t hive = 0;
  std::string keyPath;
  std::string valueName;
  RegistryValue written;
  std::optional<RegistryValue> earlier;  // nothing when the value did not exist
};

struct InstallRecord {
  std::string company;
  std::string product;
  std::string target;       // the target folder, no trailing "\"
  std::string uninstaller;  // a plain file name in the target folder; empty until it is placed
  std::optional<RecordedKey> listEntry;
  std::vector<std::string> folders;  // shallowest first
  std::vector<RecordedFile> files;
  std::vector<KeptFile> kept;
  std::vector<RecordedKey> keys;  // in the order created, so parents before children
  std::vector<RecordedValue> values;
  std::vector<std::string> libraries;
  std::vector<std::string> groups;  // in the order created
  std::vector<std::string> shortcuts;
};

// The CRC-32 of `bytes` (the reflected polynomial EDB88320, as zip writes it).
std::uint32_t Crc32(const fsys::Bytes& bytes);

// The record's text, as it is saved.
std::string RecordText(const InstallRecord& record);

// The record a text holds, or nothing with `error` (UTF-8) saying what is wrong with it: another format,
// a record of an unknown kind, a field that is missing, too many or not of its form. A text that is not
// wholly a valid record is refused whole; nothing of it is used.
//
// The text is a whole record as RecordText writes it followed by the lines the keeper appended since:
// after the format line, company, product, target and uninstaller open it, each once, in this order;
// then come records of the other kinds (and uninstaller again) in any order. A later record updates the
// item it names: a file, a kept file (by its name) or a value (by root key, key and name; its earlier
// value included) replaces the earlier record of it in its place; a later uninstaller or list entry
// replaces the earlier one; a folder, key, library, group or shortcut already there is not added again.
// Names compare in any letter case, as Windows compares them. Text after the last line's end that is
// the beginning of a line (printable bytes, ending at most in "`" or "`" CR) is what a write cut off in
// the middle leaves, and is not read; anything else there refuses the whole text.
std::optional<InstallRecord> ReadRecord(const std::string& text, std::string& error);

// The record of an installation under way, in memory and in its file, kept as a journal: the record is
// saved whole through FileSystem::Replace by its first update and by Save (which the engine calls at its
// start and end), and between those each update appends the line of the entry it changed, in one write
// on a file kept open. So the file always reads as the record of what was done so far, also after a
// crash in the middle, and an update costs one write instead of a whole new file.
class RecordKeeper {
 public:
  // `path` is the record's file (ANSI), `program` the file name of its uninstaller in the target folder.
  RecordKeeper(fsys::FileSystem& files, std::string path, std::string program, InstallRecord record);

  const InstallRecord& record() const { return record_; }
  const std::string& path() const { return path_; }
  const std::string& program() const { return program_; }
  // True when the last save reached the file; an update that could not be saved is saved with the next.
  bool saved() const { return saved_; }
  // True when the record was there before this installation (an earlier one of the same product).
  bool earlier() const { return earlier_; }
  void SetEarlier(bool earlier) { earlier_ = earlier; }

  // Saves the record whole over its file and opens it to append again; false when it could not be
  // replaced (the file then holds what it held before).
  bool Save();
  // Each makes its change, appends it (or saves whole, see above), and returns whether that succeeded. Names are compared as
  // Windows compares them (in any letter case); a path or key already recorded is not added again.
  bool SetUninstaller(const std::string& name);
  bool SetListEntry(const RecordedKey& key);
  bool AddFolder(const std::string& path);
  // A created file: replaces an entry of the same name (the file was written again).
  bool AddFile(const std::string& name, std::uint64_t size, std::uint32_t crc);
  // A kept file and its new version: replaces an entry of the same file.
  bool AddKept(const std::string& name, const std::string& bakName, std::uint64_t size, std::uint32_t crc);
  bool AddKey(std::int32_t hive, const std::string& path);
  // A written value: an entry of the same value keeps its earlier value (what was there before any
  // installation) and takes the new written one.
  bool AddValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                const RegistryValue& written, const std::optional<RegistryValue>& earlier);
  bool AddLibrary(const std::string& name);
  bool AddGroup(const std::string& path);
  bool AddShortcut(const std::string& path);

  // The recorded file of that name, or nothing.
  const RecordedFile* FindFile(const std::string& name) const;

 private:
  fsys::FileSystem& files_;
  std::string path_;
  std::string program_;
  InstallRecord record_;
  // Appends the line of one update, or saves whole when the journal is not open.
  bool Append(const std::string& line);
  std::unique_ptr<fsys::AppendFile> journal_;  // open after a whole save, until a write fails
  std::size_t journalBytes_ = 0;               // the file's length as the keeper wrote it
  bool saved_ = true;
  bool earlier_ = false;
};

// How many record names the target folder is searched for: uninstall.ini, then uninstall-2.ini and on.
constexpr int kRecordSlots = 99;

// The record of `company` and `product` in the target folder `target` (ANSI, no trailing "\"): the
// earlier installation's when one of its records is there, with earlier() set; else a new record under
// the first free name, where neither the record nor its uninstaller exists. A record of another product,
// a damaged one, or an uninstaller without its record is never touched: the next name is tried.
// Nothing when every name is taken. Only reads; the new record's file is first written by its first
// update.
std::optional<RecordKeeper> OpenRecord(fsys::FileSystem& files, const std::string& target,
                                       const std::string& company, const std::string& product);

}  // namespace install
