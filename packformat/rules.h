// The rules a pack keeps, in one place: the pack build refuses what breaks them, the pack check flags
// it in a pack, and the installer refuses or skips it, so a pack the build makes is one the check passes
// and the installer installs. Portable: every text checked is in the ANSI code page, as the pack holds
// it; the reasons are Russian UTF-8 texts, as the programs show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "packformat/description.h"

namespace packformat {

// What is wrong.
enum class Fault : std::uint8_t {
  Terminator,        // a text holds the record terminator "`"
  // Company and program names.
  NameBlank,         // empty, or blanks only
  NameEdge,          // begins or ends with a blank or a dot
  NameLeadsOut,      // not a SafeFolderName
  NameCharacter,     // a character the pack directory's name cannot hold (the build's own rule)
  // Files of the pack: the path as the author gives it, or the entry as the pack holds it.
  NoFileName,        // the path ends with "\", "/", "." or ".." and names a folder
  DotFile,           // the name begins with ".": nothing before the dot to pack it under
  NotPlainName,      // not an IsPlainFileName, as the final file or as the packed file
  NameTooLong,       // the final name with ".bak" is longer than a name can be
  NoFiles,           // the pack has no file at all
  // Registry items.
  RegistryParts,     // fewer than five parts (fewer than four "/")
  RegistryType,      // part: the type, not 1, 2 or 3
  RegistryHive,      // part: the hive, not one of the five root keys
  RegistryKeyLevel,  // part: the key path, empty or with an empty level
  RegistryKeySlash,  // part: the key path, of one level, with a "/" in the value after it
  RegistryNumber,    // part: the value of a DWORD or binary item, no whole 32-bit number
};

struct Finding {
  Fault fault;
  std::string part;  // the part at fault where the fault names one (ANSI), else empty
};

// The longest name of one folder entry, and the longest name a file of the pack can have: the installer
// writes it first as name + ".bak".
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxFileName = kMaxNameLength - 4;

// ---- Company and program names (deploy.ini records 1 and 2).

// What every side refuses: a terminator; an empty or blank name; a blank or a dot at either end (Windows
// strips them from a folder's name, so the folder would not be the one named); and what SafeFolderName
// refuses. The installer refuses to start with such a name.
std::optional<Finding> CheckName(const std::string& name);

// The build's rule: CheckName, and none of the characters "\ / : * ? " < > |" nor a control character,
// since the name is also part of the pack directory's name, one folder name. The installer takes a
// name with "\" (it makes levels), and leaves a name with another of them to the folders and shortcuts
// it cannot make.
std::optional<Finding> CheckPackName(const std::string& name);

// ---- Files.

// A file of the pack as the author gives it, a full path with "\" between the folders, its name the
// FileNameOf: a path that names a folder (it ends with "\", "/", "\." or "\.."), a name beginning with
// ".", a terminator in the name, and what CheckFileEntry refuses of the name's record; the name itself
// must be an IsPlainFileName too ("notes." would be installed as "notes").
std::optional<Finding> CheckFilePath(const std::string& path);

// A file entry as the pack holds it: an empty baseName (DotFile); the final name (JoinName) and the
// packed file baseName + ".dat" must both be IsPlainFileName; the final name must leave room for the
// ".bak" of its unpacking (at most kMaxFileName characters).
std::optional<Finding> CheckFileEntry(const FileEntry& entry);

// A pack holds at least one file: the installer has nothing to install otherwise.
std::optional<Finding> CheckFileCount(int files);

// True when `name` is one plain file name that Windows keeps as it is, inside the folder it is joined
// to. False for anything that would name another place or another thing: an empty name; a "\" or "/"
// (so "..\..\x" and UNC paths); a ":" (drive letters and alternate data streams); a character Windows
// does not allow in names (< > " | ? *) or a control character; a trailing "." or blank, which Windows
// strips ("." and ".." included); a device name such as CON, NUL, COM1 or LPT1, with or without an
// extension; and a name longer than the 255 characters a folder entry can have. Library names are
// checked with it alone.
bool IsPlainFileName(const std::string& name);

// ---- Registry items.

// An item as the author types it, type/hive/path/name/value: a terminator, then CheckRegistryEntry of
// what the installer reads from it (ReadRegistryRecord). An item longer than any description file can
// be is left to the build's check of the file's length.
std::optional<Finding> CheckRegistryItem(const std::string& item);

// An entry as the pack holds it: all five fields; type "1", "2" or "3"; a hive the installer knows
// (HiveValue); a key path of levels separated by "\", none empty; for types 2 and 3 a RegistryNumber.
// A key path of a single level under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS followed by a
// value holding "/" is taken for a path typed with "/" between its levels ("Software/Acme/Name/x" puts
// the value Acme = "Name/x" straight into Software): values are not kept at the top of those hives, and
// nothing can tell the two apart once the fields are cut. Under HKEY_CLASSES_ROOT such an item is
// common ("1/HKEY_CLASSES_ROOT/.txt/Content Type/text/plain") and is taken as it stands.
std::optional<Finding> CheckRegistryEntry(const RegistryEntry& entry);

// The number a DWORD or binary registry record holds: a whole decimal number, optionally signed, with
// blanks (spaces and tabs) around it ignored, within the signed 32-bit range. Anything else (an empty
// text, fractions, exponents, grouping separators, hexadecimal, a number out of range) is nothing.
std::optional<std::int32_t> RegistryNumber(const std::string& text);

// ---- The words.

// Why a finding is one, in Russian (UTF-8), to follow "...: " in a message; `part` is the finding's
// part as the message shows it (UTF-8), for the faults that name one. No full stop at the end.
std::string FaultText(Fault fault, const std::string& part = "");

}  // namespace packformat
