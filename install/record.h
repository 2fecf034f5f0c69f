// The installation record: what one installation did on this machine, kept in the target folder beside
// the uninstaller, so that the uninstaller can take it all off again and a later installation of the
// same product can update it. Portable: texts are ANSI code page bytes, as the pack's.
//
// The file is "uninstall.ini" beside "uninstall.exe" (a second product installed into the same folder
// gets "uninstall-2.ini" and "uninstall-2.exe", and so on). It is framed as the pack's description files
// are (each record its text, the terminator "`", CR LF), in the pack's code page, but it is the kit's own
// file: it has no limit of 255 records, its first record names its format, and its fields are escaped.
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
std::optional<InstallRecord> ReadRecord(const std::string& text, std::string& error);

}  // namespace install
