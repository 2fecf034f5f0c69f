// The rules a pack keeps. Portable.
#include "packformat/rules.h"

#include <cstring>
#include <utility>

#include "packformat/cp1251.h"

namespace packformat {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Windows opens these as devices whatever the folder and the extension ("nul.txt" included), and also
// with blanks before the extension ("CON .txt").
bool IsDeviceName(const std::string& name) {
  // For "CON .txt" the stem is "CON ", then "CON", then "con", which is in the list; a name
  // without "." is its own stem.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = FoldCase(stem);
  for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"}) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// In the checks here an empty optional means that the rule is kept, so this builds the opposite
// case; for RegistryNumber an empty result means failure.
std::optional<Finding> Found(Fault fault, std::string part = {}) { return Finding{fault, std::move(part)}; }

// The key path's levels: none may be empty (a "\" at either end or two together), and the path itself
// not either.
bool HasEmptyLevel(const std::string& keyPath) {
  if (keyPath.empty() || keyPath.front() == '\\' || keyPath.back() == '\\') return true;
  return keyPath.find("\\\\") != std::string::npos;
}

}  // namespace

std::optional<Finding> CheckName(const std::string& name) {
  if (HoldsTerminator(name)) return Found(Fault::Terminator);
  // find_first_not_of gives npos for an empty name as well as for blanks alone, so front() and
  // back() below have a character to read.
  if (name.find_first_not_of(' ') == std::string::npos) return Found(Fault::NameBlank);
  // Comes before the edge test, which would otherwise report ".." as a dot at the edge.
  if (!SafeFolderName(name)) return Found(Fault::NameLeadsOut);
  const auto edge = [](char c) { return c == ' ' || c == '.'; };
  if (edge(name.front()) || edge(name.back())) return Found(Fault::NameEdge);
  return std::nullopt;
}

std::optional<Finding> CheckPackName(const std::string& name) {
  // CheckName lets a "\" or "/" inside a name pass as a further folder level; the loop below
  // refuses both, so "A\B" passes here and fails there.
  if (auto finding = CheckName(name)) return finding;
  for (const char c : name) {
    // Without the cast, Cyrillic bytes could be negative as plain char and count as control
    // characters. A zero byte, which strchr would also match, is caught by the first test.
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      return Found(Fault::NameCharacter);
    }
  }
  return std::nullopt;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::strchr("\\/:<>\"|?*", c) != nullptr) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

std::optional<Finding> CheckFileEntry(const FileEntry& entry) {
  if (entry.baseName.empty()) return Found(Fault::DotFile);
  const std::string name = JoinName(entry);
  // The final name + ".bak" is never shorter than the packed name baseName + ".dat".
  if (name.size() > kMaxFileName) return Found(Fault::NameTooLong);
  // The length is tested on its own before this, because IsPlainFileName refuses a name that is
  // too long as well and NotPlainName would hide the reason. For {"setup", "exe"} both
  // "setup.exe", the installed name, and "setup.dat", the packed one, are tested.
  if (!IsPlainFileName(name) || !IsPlainFileName(entry.baseName + ".dat")) return Found(Fault::NotPlainName);
  return std::nullopt;
}

std::optional<Finding> CheckFilePath(const std::string& path) {
  const std::string name = FileNameOf(path);
  // FileNameOf cuts at "\" alone, so "C:/in/" arrives whole and is caught by its last character.
  // "." and ".." would otherwise be reported as DotFile.
  if (name.empty() || name.back() == '/' || name == "." || name == "..") return Found(Fault::NoFileName);
  // Only the name is searched, since DeployText writes no folder part: a terminator in a folder's
  // name does not reach the record.
  if (HoldsTerminator(name)) return Found(Fault::Terminator);
  if (auto finding = CheckFileEntry(SplitName(name))) return finding;
  // "notes." and "notes " would be installed as "notes", which is not the name given.
  if (!IsPlainFileName(name)) return Found(Fault::NotPlainName);
  return std::nullopt;
}

std::optional<Finding> CheckFileCount(int files) {
  if (files == 0) return Found(Fault::NoFiles);
  return std::nullopt;
}

std::optional<Finding> CheckRegistryItem(const std::string& item) {
  if (HoldsTerminator(item)) return Found(Fault::Terminator);
  // An item too long to be searched is too long for any registry.ini: the build's length check of the
  // whole file names it, and its fields cannot be cut.
  if (!Searchable(item)) return std::nullopt;
  // Cuts the item with the reader's own routine, so the rules are tested on the fields that
  // reading the pack will give.
  return CheckRegistryEntry(ReadRegistryRecord(item));
}

std::optional<Finding> CheckRegistryEntry(const RegistryEntry& entry) {
  // Must be the first test: in a short record the last part lies in valueData, and the later tests
  // would blame the wrong field.
  if (entry.fields < 5) return Found(Fault::RegistryParts);
  const std::string& type = entry.valueType;
  if (type != "1" && type != "2" && type != "3") return Found(Fault::RegistryType, type);
  if (entry.hive == 0) return Found(Fault::RegistryHive, entry.hiveText);
  if (HasEmptyLevel(entry.keyPath)) return Found(Fault::RegistryKeyLevel, entry.keyPath);
  const bool valuesBelowTop =
      entry.hive == kHkeyCurrentUser || entry.hive == kHkeyLocalMachine || entry.hive == kHkeyUsers;
  // Catches a path written with "/": "1/HKEY_CURRENT_USER/Software/A/B/N/x" is cut to the path
  // "Software", the name "A" and the data "B/N/x". Either sign alone is allowed, such as a "/" in
  // the data below "Software\A".
  if (valuesBelowTop && entry.keyPath.find('\\') == std::string::npos &&
      entry.valueData.find(kFieldSeparator) != std::string::npos) {
    return Found(Fault::RegistryKeySlash, entry.keyPath);
  }
  if (type != "1" && !RegistryNumber(entry.valueData)) return Found(Fault::RegistryNumber, entry.valueData);
  return std::nullopt;
}

std::optional<std::int32_t> RegistryNumber(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool negative = false;
  // The sign is read and stepped over at once: " -12 " leaves "12" with `negative` set. Blanks
  // behind the sign are not skipped, so "- 12" is refused in the loop.
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
  if (begin == end) return std::nullopt;
  // The magnitude may reach 2^31 for the negative end of the range; anything larger is refused as soon
  // as it is seen, so long runs of digits cannot overflow.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // "2147483648" reaches 214748364 after nine digits and 2147483648 after the tenth, which is
    // over the limit; with a "-" in front the same digits are accepted.
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// `part` shows only in the registry texts that quote it; for the other faults it is ignored. A new
// Fault needs its own case here, or it ends at the empty text below the switch.
std::string FaultText(Fault fault, const std::string& part) {
  const std::string quoted = "«" + part + "»";
  switch (fault) {
    case Fault::Terminator:
      return "есть знак «`», которым в описании пакета заканчивается каждая запись";
    case Fault::NameBlank:
      return "оно пустое или из одних пробелов";
    case Fault::NameEdge:
      return "оно начинается или оканчивается пробелом или точкой, а Windows отбрасывает их в именах папок";
    case Fault::NameLeadsOut:
      return "оно ведёт за пределы папки, в которой создаётся";
    case Fault::NameCharacter:
      return "в нём есть один из знаков \\ / : * ? \" < > |, которых не может быть в имени папки пакета";
    case Fault::NoFileName:
      return "путь оканчивается знаком «\\», «/» или «.» и называет папку, а не файл";
    case Fault::DotFile:
      return "имя файла начинается с точки: до точки нет имени, под которым файл упаковывается";
    case Fault::NotPlainName:
      return "это не простое имя файла (знак \\ / : * ? \" < > |, управляющий знак, точка или пробел в конце, "
             "имя устройства вроде CON или NUL)";
    case Fault::NameTooLong:
      return "имя файла длиннее " + std::to_string(kMaxFileName) +
             " знаков: установщик пишет файл сначала под этим именем с «.bak», а имя в Windows не длиннее " +
             std::to_string(kMaxNameLength) + " знаков";
    case Fault::NoFiles:
      return "в пакете нет ни одного файла";
    case Fault::RegistryParts:
      return "частей меньше пяти (тип/улей/путь/имя/значение, не меньше четырёх «/»)";
    case Fault::RegistryType:
      return "тип " + quoted + " не 1 (строка), 2 (DWORD) и не 3 (двоичный)";
    case Fault::RegistryHive:
      return "улей " + quoted +
             " не HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS или HKEY_PERFORMANCE_DATA";
    case Fault::RegistryKeyLevel:
      return "путь ключа " + quoted + " пуст или в нём пустой уровень (знак «\\» в начале, в конце или два подряд)";
    case Fault::RegistryKeySlash:
      return "путь ключа " + quoted +
             " из одного уровня, а в значении за ним есть «/»: уровни пути разделяются знаком «\\», а не «/»";
    case Fault::RegistryNumber:
      return "значение " + quoted + " не целое число от -2147483648 до 2147483647";
  }
  return "";
}

}  // namespace packformat
