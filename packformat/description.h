// The pack's description files deploy.ini, registry.ini and libraries.ini: their records and fields,
// the installer's reading and the pack build's writing, kept in one unit so the two sides cannot drift
// apart. Portable: every text is a std::string of ANSI code page bytes (1251 for Cyrillic systems).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "packformat/posofchar.h"

namespace packformat {

// Every record of a description file is its text followed by the terminator; records are joined by
// CR LF and the file ends with CR LF. Nothing is escaped: a record text never holds the terminator.
constexpr char kTerminator = '`';
constexpr char kLineEnd[] = "\r\n";
// Fields within a record (file records, registry records) are cut at "/".
constexpr char kFieldSeparator = '/';

// Tables have positions 0 to 255 and are used from position 1 (the file table from 3): the installer
// reads at most 255 records of each file, so a pack holds at most 253 files, 255 registry values and
// 255 libraries.
constexpr int kTableSize = 256;
constexpr int kMaxRecords = 255;
constexpr int kFirstFileRecord = 3;
constexpr int kMaxFiles = kMaxRecords - kFirstFileRecord + 1;

// The longest description text the loaders can cut: they search it with PosOfChar. The installer
// checks each loaded text with Searchable() and refuses a longer file, naming it. Given a longer text
// anyway, the loaders below read no record from it at all (as from an empty file): cutting it blindly
// would put every record in the wrong place.
constexpr std::int32_t kMaxDescriptionText = kMaxSearchableLength;

// Handle values of the predefined registry root keys, as signed 32-bit numbers (only the Win32
// registry writer turns them into handles).
constexpr std::int32_t kHkeyClassesRoot = -2147483647 - 1;  // 0x80000000
constexpr std::int32_t kHkeyCurrentUser = -2147483647;      // 0x80000001
constexpr std::int32_t kHkeyLocalMachine = -2147483646;     // 0x80000002
constexpr std::int32_t kHkeyUsers = -2147483645;            // 0x80000003
constexpr std::int32_t kHkeyPerformanceData = -2147483644;  // 0x80000004

// A file record of deploy.ini: the packed file is data\<baseName>.dat, installed as
// <baseName>.<extension>.
struct FileEntry {
  std::string baseName;
  std::string extension;
};

// A record of registry.ini, type/hive/path/name/value. `valueType` is "1" (string), "2" (DWORD) or
// "3" (binary); with any other text the engine does not write the entry. `hive` is 0 when the record
// names no root key, and the value is then not written. `hiveText` is the hive as the record writes it,
// and `fields` how many of the five fields the record held: a record with fewer than four "/" has its
// last part in valueData and the fields between empty (entries made in code hold all five).
struct RegistryEntry {
  std::string valueType;
  std::int32_t hive = 0;
  std::string keyPath;
  std::string valueName;
  std::string valueData;
  std::string hiveText = {};
  int fields = 5;
};

// A record of libraries.ini: the bare file name of a library to register.
struct LibraryEntry {
  std::string fileName;
};

// The records of one description file by number, 1 to 255; position 0 stays empty.
using RecordList = std::array<std::string, kTableSize>;

// The installer's loaded description. Consumers take files[3 .. totalfilz + 2], registry[1 ..
// totalregz] and libraries[1 .. totallibz]; position 0, and positions 1 and 2 of the file table, stay
// empty.
struct PackDescription {
  std::string CompanyName;
  std::string ProductName;
  std::uint8_t totalfilz = 0;
  std::uint8_t totalregz = 0;
  std::uint8_t totallibz = 0;
  std::array<FileEntry, kTableSize> files;
  std::array<RegistryEntry, kTableSize> registry;
  std::array<LibraryEntry, kTableSize> libraries;
};

// ---- Reading, as the installer's start-up does it. Each routine depends only on its arguments and
// replaces only the outputs it names.

// Cuts deploy.ini's text into records 1 to 255. For each record the first terminator of the remainder
// is searched; the record is the text before it, and the terminator and the two characters behind it
// (the writer's CR LF, never looked at) are dropped. Without a terminator the record stays empty and
// the remainder loses two characters. Text behind the last terminator is never a record. So a file
// with single-character line ends loses the first character of every record after the first; packs
// already written rely on the CR LF.
void readcfg(const std::string& deployText, RecordList& records);

// Fills description.files at positions 3 to 255 from the records, each cut at its first "/"
// (a record without "/" gives an empty baseName and the whole record as extension), and sets
// description.totalfilz to the number of entries with a non-empty baseName. An empty record between
// two file records is therefore not counted but still holds its position, which puts the last file
// out of the consumers' reach; the installer has always read packs so.
void parsE(const RecordList& records, PackDescription& description);

// One record of registry.ini as the installer reads it. Four cuts, each at the first "/" of what is
// left, give valueType, the hive text, keyPath and valueName; where no "/" is left the field is empty
// and the rest stays whole. What is left after the fourth cut is valueData, "/" included.
RegistryEntry ReadRegistryRecord(const std::string& record);

// Fills description.registry at positions 1 to 255 from registry.ini's text, each record read with
// ReadRegistryRecord, and sets totalregz to the number of non-empty records.
void readreg(const std::string& registryText, PackDescription& description);

// Fills description.libraries at positions 1 to 255 from libraries.ini's text and sets totallibz to
// the number of non-empty records.
void readlib(const std::string& librariesText, PackDescription& description);

// The handle value a registry record's hive text stands for: one of the five root key names, written
// exactly so (letter case included), or the decimal text of one of their five values
// ("-2147483647" is HKEY_CURRENT_USER). Anything else, any other number included, gives 0: a value
// that is not a predefined root key must never reach the registry as a key handle.
std::int32_t HiveValue(const std::string& hiveText);

// The name of the root key a handle value stands for ("HKEY_CURRENT_USER"), or nullptr for a value that
// is none of the five.
const char* RootKeyName(std::int32_t hive);

// The whole start-up load: readcfg, the two names, parsE, readreg, readlib.
PackDescription LoadPackDescription(const std::string& deployText, const std::string& registryText,
                                    const std::string& librariesText);

// ---- Names, as the pack build takes them from the paths of the author's files.

// The text after the last "\" of `path` (all of it when there is none; empty when it ends with "\").
std::string FileNameOf(const std::string& path);

// True when `name` (a company or product name) can stand in a folder path, as the installer's target
// folder proposal and program group and the pack build's pack directory make it: no ".." level (nor a
// level of dots and blanks only, which Windows may read as one), no drive ("C:") and no network path
// ("\\server") at its start. A "\" or "/" inside is allowed: the name then makes several levels below
// the folder it is put in. The installer refuses to start with such a name, so the build refuses it.
bool SafeFolderName(const std::string& name);

// Cuts a file name at its first ".": baseName before it, extension all after it (further dots
// included). A name beginning with "." has an empty baseName and is left out of a pack. A name without
// any "." keeps its whole text as baseName and gets an empty extension: its record is "<name>/", read
// back exactly so, and JoinName gives the name again.
FileEntry SplitName(const std::string& fileName);

// The name a file entry is installed under: baseName + "." + extension, or baseName alone when the
// extension is empty (a name that had no "."; Windows opens "<name>." as "<name>" anyway).
std::string JoinName(const FileEntry& entry);

// ---- Writing, as the pack build frames the records.

// deploy.ini: the company and the program name as records 1 and 2, then one record
// <baseName>/<extension> per file path in list order. Empty paths are passed over, and so are files
// whose baseName is empty.
std::string DeployText(const std::string& company, const std::string& program,
                       const std::vector<std::string>& filePaths);

// registry.ini: one record per registry item (type/hive/path/name/value), written unchanged; empty
// items are passed over. No items give CR LF alone.
std::string RegistryText(const std::vector<std::string>& registryItems);

// A registry item: the five fields joined by "/". The reader gets them back only when the first four
// hold no "/" (valueData may).
std::string RegistryItem(const std::string& valueType, const std::string& hiveText,
                         const std::string& keyPath, const std::string& valueName,
                         const std::string& valueData);

// libraries.ini: one record per library path, its FileNameOf. Empty paths are passed over, and so are
// paths that end with "\" (they name no file: an empty record would not be counted by the installer
// and would put the last library out of its reach). No libraries give CR LF alone.
std::string LibrariesText(const std::vector<std::string>& libraryPaths);

// The writer frames any text, but the installer reads a record back as written only when the text
// holds no terminator (a terminator ends the record early and makes the rest a record of its own).
bool HoldsTerminator(const std::string& text);

}  // namespace packformat
