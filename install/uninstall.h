// The uninstaller: takes off what the installation record says an installation put on the machine, in
// a fixed order, one step at a time so a window can show its progress; the silent uninstall runs the
// same steps. Portable: the file system, the registry, the shell's folders, the running of regsvr32 and
// what is shown come in through seams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "install/last_finish.h"
#include "install/record.h"
#include "install/regvalue.h"

namespace install {

// What the uninstaller shows: the window draws it, the silent uninstall logs it. Texts are UTF-8.
class UninstallView {
 public:
  virtual ~UninstallView() = default;
  virtual void SetProgress(float percent) = 0;  // 0 to 100
  virtual void SetStatus(const std::string& text) = 0;
  // One line of the report: something taken off, or something kept and why.
  virtual void Removed(const std::string& line) = 0;
  virtual void Kept(const std::string& line) = 0;
};

// What the uninstaller needs of the system besides the file system, the registry and the shell's folders.
class UninstallSystem {
 public:
  virtual ~UninstallSystem() = default;
  // An ANSI path or name as the report shows it (UTF-8).
  virtual std::string ToText(const std::string& ansi) = 0;
  // The system folder ("C:\windows\system32"), no trailing "\".
  virtual std::string SystemFolder() = 0;
  // Starts `program` (a full path) with `commandLine`, its window minimized, and waits for it to end for
  // at most `limitMs`; its exit code, or nothing when it did not start or did not end within the limit.
  virtual std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                                  int limitMs) = 0;
};

// How long one library's unregistration may take: far more than regsvr32 ever needs on a slow, busy
// machine, so only a hung one runs into it.
constexpr int kUnregisterLimitMs = 60000;

// Exit statuses of the silent uninstall, and the bits of what was kept.
constexpr int kUninstallDone = 0;         // everything taken off
constexpr int kUninstallNotStarted = 1;   // no record, or a damaged one: nothing taken off
constexpr int kUninstallWithKept = 16;    // finished, but some things stayed:
constexpr int kUninstallFileKept = 1;     //   a file the user changed, or one that could not be deleted
constexpr int kUninstallValueKept = 2;    //   a registry value not restored or not deleted
constexpr int kUninstallLibraryKept = 4;  //   a registration that could not be undone
constexpr int kUninstallFolderKept = 8;   //   a folder (or a key) that is not empty

// The record file of an uninstaller: "uninstall.exe" reads "uninstall.ini" beside it (the last
// extension, whatever it is, becomes ".ini"; a name without one gets ".ini" added).
std::string RecordFileOf(const std::string& uninstallerPath);

// The key of the system's list of installed programs, below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
constexpr char kInstalledProgramsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The list entry's key of a product: kInstalledProgramsKey \ company "_" product, a "\" in either
// written as "_" so that the names never make sub-keys.
std::string ListEntryKey(const std::string& company, const std::string& product);

// Takes off, in this order: the libraries' registrations (regsvr32 /u /s by the system folder's full
// path, each waited for within kUnregisterLimitMs); the shortcuts and then the Start menu folders it
// made, when empty; the registry values (the earlier value restored where there was one), then the keys
// it created, when empty; the files it created, each only while it holds what was installed; the
// ".bak" files of new versions it left, likewise; the record; the folders it created, when empty; and the
// list entry. The uninstaller's own file is not deleted here (a running program cannot delete itself).
//
// Nothing outside what the record names is touched, whatever the record holds: a file name must be a
// plain file name (as the pack's names are checked), a shortcut or Start menu folder must lie below the
// desktop or the Start menu's Programs folder as `links` reports them now, a created folder must be the
// target folder or one of its parents (never a drive root), and registry entries must lie below one of
// the five root keys with a key path of non-empty levels. An entry that fails its check is kept and
// reported, and sets the bit of its kind.
class Uninstaller {
 public:
  // Everything passed in must outlive the uninstaller. `recordPath` is the record's file (ANSI).
  Uninstaller(const InstallRecord& record, std::string recordPath, fsys::FileSystem& files,
              RegistryEditor& registry, LinkWriter& links, UninstallSystem& system, UninstallView& view);

  // One step: one library, one shortcut, one value, one file, one folder. False once all is done.
  bool Step();
  // The kept bits so far (kUninstallFileKept ...); 0 when everything was taken off.
  int kept() const { return kept_; }
  // How many steps there are in all, and how many have been made (for a progress bar).
  std::size_t stepCount() const { return stepCount_; }
  std::size_t stepsDone() const { return stepsDone_; }
  // The created folders that still held the uninstaller's own file when their turn came, deepest first:
  // they are not counted as kept, since the uninstaller's own removal, which comes after the last step,
  // takes them off after the file, each when empty.
  const std::vector<std::string>& foldersAfterSelf() const { return foldersAfterSelf_; }

 private:
  const InstallRecord& record_;
  const std::string recordPath_;
  fsys::FileSystem& files_;
  RegistryEditor& registry_;
  LinkWriter& links_;
  UninstallSystem& system_;
  UninstallView& view_;
  // The stages in their order, each over its entries of the record.
  enum class Stage { kLibraries, kShortcuts, kGroups, kValues, kKeys, kFiles, kKept, kRecord, kFolders, kEntry,
                     kDone };
  std::size_t EntriesOf(Stage stage) const;
  void Do(Stage stage, std::size_t index);
  void Library(const std::string& name);
  void Shortcut(const std::string& path);
  void Group(const std::string& path);
  void Value(const RecordedValue& value);
  void Key(const RecordedKey& key);
  void InstalledFile(const std::string& name, std::uint64_t size, std::uint32_t crc);
  void RecordFile();
  void Folder(const std::string& path);
  void ListEntry(const RecordedKey& key);
  void Keep(int bit, const std::string& line);
  std::string Shown(const std::string& ansi) { return system_.ToText(ansi); }

  Stage stage_ = Stage::kLibraries;
  std::size_t index_ = 0;
  int kept_ = 0;
  std::size_t stepCount_ = 0;
  std::size_t stepsDone_ = 0;
  std::vector<std::string> foldersAfterSelf_;
};

// The record in the file `recordPath` (ANSI), or nothing with `why` (UTF-8) saying what is wrong with
// it, to follow "Запись об установке <file> ": "не найдена", that it could not be read or is larger than
// kMaxRecordBytes, or "повреждена: " and what ReadRecord found. The window and the silent uninstall
// both read it so.
std::optional<InstallRecord> LoadRecord(fsys::FileSystem& files, const std::string& recordPath, std::string& why);

// The silent uninstall's log: one line at a time, UTF-8.
class UninstallLog {
 public:
  virtual ~UninstallLog() = default;
  virtual void Log(const std::string& line) = 0;
};

// The silent uninstall: reads the record `recordPath` (ANSI) and runs the Uninstaller to its end,
// logging every line it reports; returns kUninstallDone, or kUninstallWithKept with the kept bits. A
// record that is missing, cannot be read, is larger than kMaxRecordBytes or is damaged gets a log line
// naming the file and what is wrong, and kUninstallNotStarted: nothing is taken off. `foldersAfterSelf`,
// when given, receives the Uninstaller's foldersAfterSelf() for the uninstaller's own removal.
int SilentUninstall(const std::string& recordPath, fsys::FileSystem& files, RegistryEditor& registry,
                    LinkWriter& links, UninstallSystem& system, UninstallLog& log,
                    std::vector<std::string>* foldersAfterSelf = nullptr);

}  // namespace install
