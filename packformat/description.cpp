// The description files: the installer's reading and the pack build's writing. Portable.
#include "packformat/description.h"

#include <cctype>
#include <cstddef>

namespace packformat {

namespace {

const std::string kTerminatorText(1, kTerminator);
const std::string kSeparatorText(1, kFieldSeparator);

// The text from the 1-based position `start` on; empty when `start` lies behind the end.
std::string From(const std::string& text, std::int32_t start) {
  // A start behind the end is an ordinary case: for "a`" CutRecords asks for position 5 of a
  // two-character text. The size test gives an empty text there, where substr alone would throw.
  const std::size_t offset = static_cast<std::size_t>(start - 1);
  return offset < text.size() ? text.substr(offset) : std::string();
}

// The first `count` characters.
std::string Before(const std::string& text, std::int32_t count) {
  return text.substr(0, static_cast<std::size_t>(count));
}

// The record cutting that all three files share.
void CutRecords(const std::string& text, RecordList& records) {
  records.fill(std::string());
  // Without this test a text of 32769 characters would find nothing on the first pass and lose two
  // characters; the second pass, now at 32767, could search it, and record 1 would land at
  // position 2 with its first two characters gone.
  if (!Searchable(text)) return;
  std::string remainder = text;
  for (int i = 1; i <= kMaxRecords; ++i) {
    const std::int32_t p = PosOfChar(remainder, kTerminatorText);
    if (p > 0) {
      // With "AB`", CR LF, "CD`" the terminator is at 3: the record is "AB" and the remainder
      // starts at position 6, with "C".
      records[static_cast<std::size_t>(i)] = Before(remainder, p - 1);
      // The two characters behind the terminator are dropped unseen: the writer puts CR LF there.
      remainder = From(remainder, p + 3);
    } else {
      // The remainder only shrinks from the front, so once no terminator is found none can follow;
      // the remaining passes use up the tail and their records stay empty.
      remainder = From(remainder, 3);
    }
  }
}

// One cut of a registry record: the field before the first "/" of `rest`, and `rest` loses it and
// the "/". Without a "/" the field is empty and `rest` stays whole.
std::string CutField(std::string& rest) {
  const std::int32_t p = PosOfChar(rest, kSeparatorText);
  if (p == 0) return std::string();
  std::string field = Before(rest, p - 1);
  rest = From(rest, p + 1);
  return field;
}

// The value of a decimal text: an optional "-" and at least one digit, nothing else. False when the
// text is not of that form or its value lies outside the signed 32-bit range.
bool DecimalValue(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Testing after each digit keeps a long run of digits from overflowing 64 bits. 2^31 itself
    // must pass here, because HKEY_CLASSES_ROOT is -2147483648; without the minus it is refused
    // below.
    if (magnitude > 2147483648LL) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > 2147483647LL) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

struct RootKey {
  const char* name;
  std::int32_t value;
};
const RootKey kRootKeys[] = {
    {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
    {"HKEY_USERS", kHkeyUsers},
    {"HKEY_PERFORMANCE_DATA", kHkeyPerformanceData},
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A level of dots and blanks with two dots or more: "..", and "...", ".. " that Windows may trim to it.
bool LeadsUp(const std::string& level) {
  // Blanks are skipped and dots counted, so ". ." leads up as ".." does, while ".", an empty level
  // and "..a" do not.
  int dots = 0;
  for (const char c : level) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

void readcfg(const std::string& deployText, RecordList& records) { CutRecords(deployText, records); }

void parsE(const RecordList& records, PackDescription& description) {
  description.files.fill(FileEntry());
  description.totalfilz = 0;
  for (int i = kFirstFileRecord; i <= kMaxRecords; ++i) {
    const std::string& record = records[static_cast<std::size_t>(i)];
    FileEntry& entry = description.files[static_cast<std::size_t>(i)];
    const std::int32_t p = PosOfChar(record, kSeparatorText);
    if (p > 0) {
      entry.baseName = Before(record, p - 1);
      entry.extension = From(record, p + 1);
    } else {
      entry.extension = record;
    }
    // A record such as "/txt" also leaves baseName empty and is not counted. The count reaches 253
    // at most, so it fits the 8-bit total.
    if (!entry.baseName.empty()) ++description.totalfilz;
  }
}

const char* RootKeyName(std::int32_t hive) {
  for (const RootKey& key : kRootKeys) {
    if (key.value == hive) return key.name;
  }
  return nullptr;
}

std::int32_t HiveValue(const std::string& hiveText) {
  for (const RootKey& key : kRootKeys) {
    if (hiveText == key.name) return key.value;
  }
  std::int32_t number = 0;
  // "-2147483646" becomes kHkeyLocalMachine; its unsigned form "2147483650" is outside the signed
  // range and gives 0.
  if (!DecimalValue(hiveText, number)) return 0;
  for (const RootKey& key : kRootKeys) {
    if (number == key.value) return number;
  }
  return 0;
}

RegistryEntry ReadRegistryRecord(const std::string& record) {
  RegistryEntry entry;
  std::string rest = record;
  // Once a cut finds no "/", none after it can: the fields it and they give are empty.
  entry.fields = 1;
  // The order of this list is the order of the fields in the record. "1/HKEY_USERS/A\B/N/x/y"
  // leaves "x/y" as the data with `fields` at 5; "1/x" gives type "1", data "x" and `fields` 2.
  for (std::string* field : {&entry.valueType, &entry.hiveText, &entry.keyPath, &entry.valueName}) {
    // Counted before the cut, since an empty result from CutField can mean either an empty field
    // or a missing "/".
    if (PosOfChar(rest, kSeparatorText) > 0) ++entry.fields;
    *field = CutField(rest);
  }
  entry.hive = HiveValue(entry.hiveText);
  entry.valueData = rest;
  return entry;
}

void readreg(const std::string& registryText, PackDescription& description) {
  RecordList records;
  CutRecords(registryText, records);
  description.registry.fill(RegistryEntry());
  description.totalregz = 0;
  for (int i = 1; i <= kMaxRecords; ++i) {
    const std::string& record = records[static_cast<std::size_t>(i)];
    // Counts records that are not empty, usable or not: one with an unknown hive is counted too
    // and keeps hive 0.
    if (!record.empty()) ++description.totalregz;
    description.registry[static_cast<std::size_t>(i)] = ReadRegistryRecord(record);
  }
}

void readlib(const std::string& librariesText, PackDescription& description) {
  RecordList records;
  CutRecords(librariesText, records);
  description.libraries.fill(LibraryEntry());
  description.totallibz = 0;
  for (int i = 1; i <= kMaxRecords; ++i) {
    const std::string& record = records[static_cast<std::size_t>(i)];
    description.libraries[static_cast<std::size_t>(i)].fileName = record;
    if (!record.empty()) ++description.totallibz;
  }
}

PackDescription LoadPackDescription(const std::string& deployText, const std::string& registryText,
                                    const std::string& librariesText) {
  PackDescription description;
  RecordList records;
  // Must come before the names and parsE, which take their records from this list; readreg and
  // readlib cut their own texts and do not depend on it.
  readcfg(deployText, records);
  description.CompanyName = records[1];
  description.ProductName = records[2];
  parsE(records, description);
  readreg(registryText, description);
  readlib(librariesText, description);
  return description;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SafeFolderName(const std::string& name) {
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return false;
  // std::isalpha is undefined for negative values other than EOF, and a Cyrillic byte can be
  // negative as a plain char, hence the cast.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  std::string level;
  // The loop goes one step past the last character so that the last level, which no separator
  // closes, is tested too: "a\.." is refused on that step.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      if (LeadsUp(level)) return false;
      level.clear();
    } else {
      level += name[i];
    }
  }
  return true;
}

FileEntry SplitName(const std::string& fileName) {
  const std::size_t dot = fileName.find('.');
  if (dot == std::string::npos) return {fileName, std::string()};
  return {fileName.substr(0, dot), fileName.substr(dot + 1)};
}

std::string JoinName(const FileEntry& entry) {
  return entry.extension.empty() ? entry.baseName : entry.baseName + "." + entry.extension;
}

std::string DeployText(const std::string& company, const std::string& program,
                       const std::vector<std::string>& filePaths) {
  // Both names are written even when empty, because the files must start at record 3. With "A",
  // "B" and "C:\in\x.tar.gz" the records are "A", "B" and "x/tar.gz".
  std::string text = company + kTerminator + kLineEnd + program + kTerminator;
  for (const std::string& path : filePaths) {
    if (path.empty()) continue;
    const FileEntry entry = SplitName(FileNameOf(path));
    if (entry.baseName.empty()) continue;
    text += kLineEnd + entry.baseName + kFieldSeparator + entry.extension + kTerminator;
  }
  return text + kLineEnd;
}

std::string RegistryText(const std::vector<std::string>& registryItems) {
  std::string text;
  for (const std::string& item : registryItems) {
    if (item.empty()) continue;
    // The text, not the item's index, tells whether a record stands before this one, since leading
    // items may be passed over. A CR LF at the start would become part of the first record.
    if (!text.empty()) text += kLineEnd;
    text += item + kTerminator;
  }
  return text + kLineEnd;
}

std::string RegistryItem(const std::string& valueType, const std::string& hiveText,
                         const std::string& keyPath, const std::string& valueName,
                         const std::string& valueData) {
  return valueType + kFieldSeparator + hiveText + kFieldSeparator + keyPath + kFieldSeparator +
         valueName + kFieldSeparator + valueData;
}

std::string LibrariesText(const std::vector<std::string>& libraryPaths) {
  std::string text;
  for (const std::string& path : libraryPaths) {
    const std::string name = FileNameOf(path);
    if (name.empty()) continue;
    if (!text.empty()) text += kLineEnd;
    text += name + kTerminator;
  }
  return text + kLineEnd;
}

bool HoldsTerminator(const std::string& text) { return text.find(kTerminator) != std::string::npos; }

}  // namespace packformat
