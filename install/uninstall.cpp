// The uninstaller's steps. Portable.
#include "install/uninstall.h"

#include <utility>

#include "install/silent.h"
#include "packformat/rules.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace install {

namespace {

constexpr const char* kLibraryStage = "Отмена регистрации библиотек";
constexpr const char* kShortcutStage = "Удаление ярлыков";
constexpr const char* kRegistryStage = "Восстановление системного реестра";
constexpr const char* kFileStage = "Удаление файлов";
constexpr const char* kFolderStage = "Удаление папок";
constexpr const char* kEntryStage = "Удаление программы из списка установленных программ";

constexpr const char* kRefused = ": недопустимое место в записи об установке, не тронуто";

std::string Fold(const std::string& text) { return packformat::FoldCase(text); }

// The levels of a path or key path between its "\"s.
std::vector<std::string> Levels(const std::string& path) {
  std::vector<std::string> levels;
  for (std::size_t from = 0;;) {
    const std::size_t slash = path.find('\\', from);
    levels.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) return levels;
    from = slash + 1;
  }
}

// A path of plain names below a folder: every level one name as the pack's names are checked, so no
// "..", drive, stream, device or second root can be reached through it.
bool IsPlainRelativePath(const std::string& path) {
  for (const std::string& level : Levels(path)) {
    if (!packformat::IsPlainFileName(level)) return false;
  }
  return true;
}

// A full path of a folder on a drive, "X:\level\level", with at least one level: never a drive root,
// a network path or a relative one.
bool IsFolderOnDrive(const std::string& path) {
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
  const char drive = path[0];
  if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
  return IsPlainRelativePath(path.substr(3));
}

// `path` lies below the folder `folder` (a folder on a drive), through plain names.
bool IsBelow(const std::string& path, const std::string& folder) {
  if (!IsFolderOnDrive(folder) || path.size() <= folder.size() + 1) return false;
  return Fold(path.substr(0, folder.size() + 1)) == Fold(folder + "\\") &&
         IsPlainRelativePath(path.substr(folder.size() + 1));
}

bool IsRootKey(std::int32_t hive) {
  return hive == packformat::kHkeyClassesRoot || hive == packformat::kHkeyCurrentUser ||
         hive == packformat::kHkeyLocalMachine || hive == packformat::kHkeyUsers ||
         hive == packformat::kHkeyPerformanceData;
}

// A key below one of the root keys, by a path of non-empty levels.
bool IsKeyBelowRoot(std::int32_t hive, const std::string& path) {
  if (!IsRootKey(hive) || path.empty()) return false;
  for (const std::string& level : Levels(path)) {
    if (level.empty()) return false;
  }
  return true;
}

std::string HiveName(std::int32_t hive) {
  const char* name = packformat::RootKeyName(hive);
  return name != nullptr ? name : std::to_string(hive);
}

bool SameValue(const fsys::Bytes& bytes, std::uint64_t size, std::uint32_t crc) {
  return bytes.size() == size && Crc32(bytes) == crc;
}

}  // namespace

std::string RecordFileOf(const std::string& uninstallerPath) {
  const std::size_t slash = uninstallerPath.rfind('\\');
  const std::size_t dot = uninstallerPath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? uninstallerPath.substr(0, dot) : uninstallerPath) + ".ini";
}

std::string ListEntryKey(const std::string& company, const std::string& product) {
  std::string name = company + "_" + product;
  for (char& c : name) {
    if (c == '\\') c = '_';
  }
  return std::string(kInstalledProgramsKey) + "\\" + name;
}

Uninstaller::Uninstaller(const InstallRecord& record, std::string recordPath, fsys::FileSystem& files,
                         RegistryEditor& registry, LinkWriter& links, UninstallSystem& system, UninstallView& view)
    : record_(record),
      recordPath_(std::move(recordPath)),
      files_(files),
      registry_(registry),
      links_(links),
      system_(system),
      view_(view) {
  for (int s = 0; s < static_cast<int>(Stage::kDone); ++s) stepCount_ += EntriesOf(static_cast<Stage>(s));
}

std::size_t Uninstaller::EntriesOf(Stage stage) const {
  switch (stage) {
    case Stage::kLibraries: return record_.libraries.size();
    case Stage::kShortcuts: return record_.shortcuts.size();
    case Stage::kGroups: return record_.groups.size();
    case Stage::kValues: return record_.values.size();
    case Stage::kKeys: return record_.keys.size();
    case Stage::kFiles: return record_.files.size();
    case Stage::kKept: return record_.kept.size();
    case Stage::kRecord: return 1;
    case Stage::kFolders: return record_.folders.size();
    case Stage::kEntry: return record_.listEntry ? 1 : 0;
    case Stage::kDone: return 0;
  }
  return 0;
}

bool Uninstaller::Step() {
  while (stage_ != Stage::kDone && index_ >= EntriesOf(stage_)) {
    stage_ = static_cast<Stage>(static_cast<int>(stage_) + 1);
    index_ = 0;
  }
  if (stage_ == Stage::kDone) {
    view_.SetProgress(100);
    return false;
  }
  if (index_ == 0) {
    static const char* const kTitles[] = {kLibraryStage, kShortcutStage, kShortcutStage, kRegistryStage, kRegistryStage,
                                          kFileStage,    kFileStage,     kFileStage,     kFolderStage,   kEntryStage};
    view_.SetStatus(kTitles[static_cast<int>(stage_)]);
  }
  Do(stage_, index_++);
  ++stepsDone_;
  view_.SetProgress(static_cast<float>(100.0 * static_cast<double>(stepsDone_) / static_cast<double>(stepCount_)));
  return true;
}

// The shortcuts, Start menu folders, values, keys and folders are taken off in the reverse order of
// their making, so that what was made inside something goes before it.
void Uninstaller::Do(Stage stage, std::size_t index) {
  const auto reversed = [&](const auto& list) -> const auto& { return list[list.size() - 1 - index]; };
  switch (stage) {
    case Stage::kLibraries: Library(record_.libraries[index]); break;
    case Stage::kShortcuts: Shortcut(reversed(record_.shortcuts)); break;
    case Stage::kGroups: Group(reversed(record_.groups)); break;
    case Stage::kValues: Value(reversed(record_.values)); break;
    case Stage::kKeys: Key(reversed(record_.keys)); break;
    case Stage::kFiles: {
      const RecordedFile& file = record_.files[index];
      InstalledFile(file.name, file.size, file.crc);
      break;
    }
    case Stage::kKept: {
      const KeptFile& file = record_.kept[index];
      InstalledFile(file.bakName, file.size, file.crc);
      break;
    }
    case Stage::kRecord: RecordFile(); break;
    case Stage::kFolders: Folder(reversed(record_.folders)); break;
    case Stage::kEntry: ListEntry(*record_.listEntry); break;
    case Stage::kDone: break;
  }
}

void Uninstaller::Keep(int bit, const std::string& line) {
  kept_ |= bit;
  view_.Kept(line);
}

// regsvr32 by the system folder's full path, as the installation started it: by a bare name the system
// would look in the uninstaller's own folder first.
void Uninstaller::Library(const std::string& name) {
  const std::string path = record_.target + "\\" + name;
  if (!IsFolderOnDrive(record_.target) || !packformat::IsPlainFileName(name)) {
    Keep(kUninstallLibraryKept, "Оставлена регистрация библиотеки " + Shown(path) + kRefused);
    return;
  }
  const std::string program = system_.SystemFolder() + "\\regsvr32.exe";
  const std::string commandLine = "\"" + program + "\" /u /s \"" + path + "\"";
  const std::optional<std::uint32_t> code = system_.RunAndWait(program, commandLine, kUnregisterLimitMs);
  if (code && *code == 0) {
    view_.Removed("Отменена регистрация библиотеки " + Shown(path));
  } else if (code) {
    Keep(kUninstallLibraryKept, "Не удалось отменить регистрацию библиотеки " + Shown(path) + " (regsvr32 вернул " +
                                    std::to_string(*code) + ")");
  } else {
    Keep(kUninstallLibraryKept, "Не удалось отменить регистрацию библиотеки " + Shown(path) +
                                    ": regsvr32 не запустился или не закончил работу за " +
                                    std::to_string(kUnregisterLimitMs / 1000) + " с");
  }
}

void Uninstaller::Shortcut(const std::string& path) {
  const bool lnk = path.size() > 4 && Fold(path.substr(path.size() - 4)) == ".lnk";
  if (!lnk || !(IsBelow(path, links_.DesktopFolder()) || IsBelow(path, links_.ProgramsFolder()))) {
    Keep(kUninstallFileKept, "Оставлен ярлык " + Shown(path) + kRefused);
    return;
  }
  if (!files_.Exists(path)) {
    view_.Removed("Ярлыка уже нет: " + Shown(path));
  } else if (files_.Remove(path)) {
    view_.Removed("Удалён ярлык " + Shown(path));
  } else {
    Keep(kUninstallFileKept, "Не удалось удалить ярлык " + Shown(path));
  }
}

void Uninstaller::Group(const std::string& path) {
  if (!IsBelow(path, links_.ProgramsFolder())) {
    Keep(kUninstallFolderKept, "Оставлена папка меню \"Пуск\" " + Shown(path) + kRefused);
    return;
  }
  if (!files_.IsFolder(path)) {
    view_.Removed("Папки меню \"Пуск\" уже нет: " + Shown(path));
  } else if (files_.RemoveFolder(path)) {
    view_.Removed("Удалена папка меню \"Пуск\" " + Shown(path));
  } else {
    Keep(kUninstallFolderKept, "Оставлена папка меню \"Пуск\" " + Shown(path) + ": она не пуста");
  }
}

void Uninstaller::Value(const RecordedValue& value) {
  const std::string shown = Shown(HiveName(value.hive) + "\\" + value.keyPath + "\\" + value.valueName);
  if (!IsKeyBelowRoot(value.hive, value.keyPath)) {
    Keep(kUninstallValueKept, "Оставлено значение реестра " + shown + kRefused);
    return;
  }
  if (value.earlier) {
    if (registry_.SetValue(value.hive, value.keyPath, value.valueName, *value.earlier)) {
      view_.Removed("Восстановлено прежнее значение реестра " + shown);
    } else {
      Keep(kUninstallValueKept, "Не удалось восстановить прежнее значение реестра " + shown);
    }
  } else if (registry_.DeleteValue(value.hive, value.keyPath, value.valueName)) {
    view_.Removed("Удалено значение реестра " + shown);
  } else {
    Keep(kUninstallValueKept, "Не удалось удалить значение реестра " + shown);
  }
}

void Uninstaller::Key(const RecordedKey& key) {
  const std::string shown = Shown(HiveName(key.hive) + "\\" + key.path);
  if (!IsKeyBelowRoot(key.hive, key.path)) {
    Keep(kUninstallValueKept, "Оставлен раздел реестра " + shown + kRefused);
    return;
  }
  if (!registry_.KeyExists(key.hive, key.path)) {
    view_.Removed("Раздела реестра уже нет: " + shown);
  } else if (registry_.DeleteEmptyKey(key.hive, key.path)) {
    view_.Removed("Удалён раздел реестра " + shown);
  } else {
    Keep(kUninstallFolderKept, "Оставлен раздел реестра " + shown + ": он не пуст");
  }
}

// A file is taken off only while it holds what the installation wrote: one the user changed since is
// the user's now. It is read no further than the recorded size, so a file grown huge is not loaded.
void Uninstaller::InstalledFile(const std::string& name, std::uint64_t size, std::uint32_t crc) {
  const std::string path = record_.target + "\\" + name;
  if (!IsFolderOnDrive(record_.target) || !packformat::IsPlainFileName(name)) {
    Keep(kUninstallFileKept, "Оставлен файл " + Shown(path) + kRefused);
    return;
  }
  if (!files_.Exists(path)) {
    view_.Removed("Файла уже нет: " + Shown(path));
    return;
  }
  fsys::Bytes bytes;
  // No file of the kit is larger than a signed 32-bit length; a larger recorded size is a changed file.
  constexpr std::uint64_t kLargest = 0x7FFFFFFF;
  const auto limit = static_cast<std::size_t>(size < kLargest ? size : kLargest);
  if (!files_.ReadAtMost(path, limit, bytes) || !SameValue(bytes, size, crc)) {
    Keep(kUninstallFileKept, "Оставлен файл " + Shown(path) + ": он изменён после установки");
  } else if (files_.Remove(path)) {
    view_.Removed("Удалён файл " + Shown(path));
  } else {
    Keep(kUninstallFileKept, "Не удалось удалить файл " + Shown(path));
  }
}

void Uninstaller::RecordFile() {
  if (!files_.Exists(recordPath_) || files_.Remove(recordPath_)) {
    view_.Removed("Удалена запись об установке " + Shown(recordPath_));
  } else {
    Keep(kUninstallFileKept, "Не удалось удалить запись об установке " + Shown(recordPath_));
  }
}

// Only the target folder and the folders above it that the installation created: never a drive root,
// never a folder the record names beside them.
void Uninstaller::Folder(const std::string& path) {
  const std::string& target = record_.target;
  const bool ofTheChain =
      IsFolderOnDrive(target) && IsFolderOnDrive(path) &&
      (Fold(path) == Fold(target) ||
       (target.size() > path.size() && Fold(target.substr(0, path.size() + 1)) == Fold(path + "\\")));
  if (!ofTheChain) {
    Keep(kUninstallFolderKept, "Оставлена папка " + Shown(path) + kRefused);
    return;
  }
  if (!files_.IsFolder(path)) {
    view_.Removed("Папки уже нет: " + Shown(path));
  } else if (files_.RemoveFolder(path)) {
    view_.Removed("Удалена папка " + Shown(path));
  } else if (!record_.uninstaller.empty() && packformat::IsPlainFileName(record_.uninstaller) &&
             files_.Exists(target + "\\" + record_.uninstaller)) {
    // The running uninstaller is still in it: its own removal at the end takes the folder off after it.
    foldersAfterSelf_.push_back(path);
  } else {
    Keep(kUninstallFolderKept, "Оставлена папка " + Shown(path) + ": она не пуста");
  }
}

// The entry is wholly the installation's own key, so it goes with all it holds; that is why only a key
// directly below the list of installed programs, under one of its two root keys, is ever taken.
void Uninstaller::ListEntry(const RecordedKey& key) {
  const std::string prefix = std::string(kInstalledProgramsKey) + "\\";
  const bool ofTheList = (key.hive == packformat::kHkeyLocalMachine || key.hive == packformat::kHkeyCurrentUser) &&
                         key.path.size() > prefix.size() && Fold(key.path.substr(0, prefix.size())) == Fold(prefix) &&
                         key.path.find('\\', prefix.size()) == std::string::npos;
  const std::string shown = Shown(HiveName(key.hive) + "\\" + key.path);
  if (!ofTheList) {
    Keep(kUninstallValueKept, "Оставлен раздел реестра " + shown + kRefused);
  } else if (registry_.DeleteKeyTree(key.hive, key.path)) {
    view_.Removed("Программа удалена из списка установленных программ (" + shown + ")");
  } else {
    Keep(kUninstallValueKept, "Не удалось удалить программу из списка установленных программ (" + shown + ")");
  }
}

namespace {

// The uninstaller's window without a window: its report goes to the log, its progress nowhere.
class LogView : public UninstallView {
 public:
  explicit LogView(UninstallLog& log) : log_(log) {}
  void SetProgress(float) override {}
  void SetStatus(const std::string&) override {}
  void Removed(const std::string& line) override { log_.Log(line); }
  void Kept(const std::string& line) override { log_.Log(line); }

 private:
  UninstallLog& log_;
};

}  // namespace

std::optional<InstallRecord> LoadRecord(fsys::FileSystem& files, const std::string& recordPath, std::string& why) {
  if (!files.Exists(recordPath)) {
    why = "не найдена";
    return std::nullopt;
  }
  fsys::Bytes bytes;
  if (!files.ReadAtMost(recordPath, kMaxRecordBytes, bytes)) {
    why = "не удалось прочитать, или она больше " + std::to_string(kMaxRecordBytes) + " байт";
    return std::nullopt;
  }
  std::string error;
  std::optional<InstallRecord> record = ReadRecord(std::string(bytes.begin(), bytes.end()), error);
  if (!record) why = "повреждена: " + error;
  return record;
}

namespace {

// The uninstaller's system services with every ANSI text shown as a log line shows it (LogText), so
// that no name or path in a record can make a line of its own in the log.
class LoggedTexts : public UninstallSystem {
 public:
  explicit LoggedTexts(UninstallSystem& system) : system_(system) {}
  std::string ToText(const std::string& ansi) override { return LogText(system_.ToText(ansi)); }
  std::string SystemFolder() override { return system_.SystemFolder(); }
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override {
    return system_.RunAndWait(program, commandLine, limitMs);
  }

 private:
  UninstallSystem& system_;
};

}  // namespace

int SilentUninstall(const std::string& recordPath, fsys::FileSystem& files, RegistryEditor& registry, LinkWriter& links,
                    UninstallSystem& platformSystem, UninstallLog& log, std::vector<std::string>* foldersAfterSelf) {
  LoggedTexts system(platformSystem);
  const std::string shown = system.ToText(recordPath);
  log.Log("Тихое удаление программы по записи об установке " + shown);
  const auto refuse = [&](const std::string& why) {
    log.Log("Запись об установке " + shown + " " + LogText(why) + ". Ничего не удалено (код 1).");
    return kUninstallNotStarted;
  };
  std::string why;
  const std::optional<InstallRecord> record = LoadRecord(files, recordPath, why);
  if (!record) return refuse(why);
  log.Log("Программа " + system.ToText(record->product) + " компании " + system.ToText(record->company) + ", папка " +
          system.ToText(record->target));

  LogView view(log);
  Uninstaller uninstaller(*record, recordPath, files, registry, links, system, view);
  // One step per entry of the record, and the one that tells the end: the bound only guards against a
  // fault that would otherwise hang an unattended uninstall.
  const std::size_t bound = uninstaller.stepCount() + 1;
  for (std::size_t step = 0; step < bound && uninstaller.Step(); ++step) {
  }
  if (foldersAfterSelf != nullptr) *foldersAfterSelf = uninstaller.foldersAfterSelf();
  const int kept = uninstaller.kept();
  const int status = kept == 0 ? kUninstallDone : kUninstallWithKept | kept;
  log.Log(kept == 0 ? "Программа удалена (код 0)."
                    : "Удаление завершено, но не всё удалено (код " + std::to_string(status) + ").");
  return status;
}

}  // namespace install
