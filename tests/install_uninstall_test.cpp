// Tests of the uninstaller over installation records, on an in-memory file system and registry: what
// it takes off and in which order, what it keeps and why, and records that name places outside the
// installation's own. Portable: run natively and under Wine.
#include "install/uninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memoryfs.h"
#include "memoryregistry.h"
#include "packformat/description.h"

namespace {

using install::InstallRecord;
using install::Uninstaller;
using testsupport::MemoryFs;
using testsupport::MemoryRegistry;

constexpr std::int32_t kHkcu = packformat::kHkeyCurrentUser;
constexpr std::int32_t kHklm = packformat::kHkeyLocalMachine;
// These strings are built at startup in the order they are declared. kRecordPath is made from
// kTarget, and the case tables further down call In() and read kPrograms while they are being
// built, so the constants have to stay above them.
const std::string kTarget = "C:\\Program Files\\Acme\\Writer";
const std::string kPrograms = "C:\\Users\\u\\Start Menu\\Programs";
const std::string kDesktop = "C:\\Users\\u\\Desktop";
const std::string kRecordPath = kTarget + "\\uninstall.ini";
const std::string kEntry = install::ListEntryKey("Acme", "Writer");

std::string In(const std::string& name) { return kTarget + "\\" + name; }
// One byte for each char, with no terminator, so the size of the result is the length of the text;
// the recorded sizes rely on this.
fsys::Bytes BytesOf(const std::string& text) { return fsys::Bytes(text.begin(), text.end()); }
std::uint32_t CrcOf(const std::string& text) { return install::Crc32(BytesOf(text)); }

// The shell's folders, the system and the window: regsvr32's answers scripted, everything shown kept.
class Seams : public install::LinkWriter, public install::UninstallSystem, public install::UninstallView {
 public:
  // The scripted exit code: 0 is success, another number is a failure the uninstaller reports with
  // that number, and nullopt means regsvr32 gave no exit code at all. Tests replace this function
  // to choose the answer.
  std::function<std::optional<std::uint32_t>(const std::string& commandLine)> regsvr32 = [](const std::string&) {
    return std::optional<std::uint32_t>(0);
  };
  std::vector<std::string> runs;  // program | command line | limit
  std::vector<std::string> removed, kept, statuses;
  std::vector<float> progress;

  // This folder and the desktop below are the roots that recorded shortcuts and Start menu folders
  // are checked against, so the records in these tests build their paths from the same two
  // constants.
  std::string ProgramsFolder() override { return kPrograms; }
  std::string DesktopFolder() override { return kDesktop; }
  // The uninstaller takes a LinkWriter for its folder lookups alone; a call that saves a link
  // fails the test at once.
  bool SaveLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                short) override {
    ADD_FAILURE() << "the uninstaller makes no shortcut";
    return false;
  }
  // The text comes back as it was given, so the expected report lines can be written with the very
  // strings the record holds.
  std::string ToText(const std::string& ansi) override { return ansi; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override {
    // The run is noted before the answer is asked for, so a run scripted to fail is still in the
    // list.
    runs.push_back(program + " | " + commandLine + " | " + std::to_string(limitMs));
    return regsvr32(commandLine);
  }
  void SetProgress(float percent) override { progress.push_back(percent); }
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void Removed(const std::string& line) override { removed.push_back(line); }
  void Kept(const std::string& line) override { kept.push_back(line); }
};

// An installation as the record tells it, and the machine it left: two files, a kept file with the new
// version beside it, the uninstaller and its record, two folders of the target's chain made below an
// existing "Program Files", a key made with a value, a value written over an earlier one in an
// existing key, a registered library, the two shortcuts and the Start menu folders, the list entry.
class Installed {
 public:
  // Builds the machine in two stages: first what was there before the installation, then what the
  // installation added, each addition entered in the record as well. The tests change the file
  // system, the registry or the record after this and before Run().
  Installed() {
    fs.AddFolder("C:\\Program Files");
    fs.AddFolder(kDesktop);
    fs.AddFolder(kPrograms);
    fs.AddFile("C:\\Program Files\\Other\\other.exe", std::string("other"));
    // The value as it was before the installation, a string "old". The installation below
    // overwrites it with a number, so a correct restoration has to bring back the type as well as
    // the data.
    registry.AddValue(kHklm, "Software\\Shared", "Mode", install::StringValue("old"));
    registry.AddKey(kHklm, install::kInstalledProgramsKey);
    registry.AddKey(kHkcu, "Software");
    // Both snapshots must be taken here, after the older contents and before the first installed
    // item; a complete uninstallation is judged by coming back to them.
    before = fs.List();
    registryBefore = registry.List();

    record.company = "Acme";
    record.product = "Writer";
    record.target = kTarget;
    record.uninstaller = "uninstall.exe";
    record.listEntry = install::RecordedKey{kHklm, kEntry};
    // Parent first, the order in which folders are made; removal has to go the other way.
    // "C:\Program Files" is not listed because it was there before.
    record.folders = {"C:\\Program Files\\Acme", kTarget};
    AddInstalled("writer.exe", "MZ writer");
    AddInstalled("grid.ocx", "MZ grid");
    fs.AddFile(In("notes.txt"), std::string("the user's notes"));
    fs.AddFile(In("notes.txt.bak"), std::string("new notes"));
    // The installation left the user's notes.txt alone and put its own version beside it. Size and
    // checksum describe the .bak file, "new notes", 9 bytes; notes.txt itself has none recorded,
    // and the tests expect it to stay.
    record.kept.push_back({"notes.txt", "notes.txt.bak", 9, CrcOf("new notes")});
    // Neither the uninstaller nor its record is entered in record.files. The record file is
    // deleted by the path given to the Uninstaller, while uninstall.exe stays, and its folders are
    // handed back through foldersAfterSelf().
    fs.AddFile(In("uninstall.exe"), std::string("MZ uninstaller"));
    fs.AddFile(kRecordPath, std::string("the record"));
    registry.AddValue(kHkcu, "Software\\Acme\\Writer", "Path", install::StringValue(kTarget));
    // Software is left out, since it existed before the installation, so it must survive even if
    // it ends up empty.
    record.keys = {{kHkcu, "Software\\Acme"}, {kHkcu, "Software\\Acme\\Writer"}};
    // The last field is the earlier value. With nullopt there was none and the value is deleted;
    // with a value, as for Mode below, that one is written back.
    record.values.push_back({kHkcu, "Software\\Acme\\Writer", "Path", install::StringValue(kTarget), std::nullopt});
    registry.AddValue(kHklm, "Software\\Shared", "Mode", install::DwordValue(2));
    record.values.push_back({kHklm, "Software\\Shared", "Mode", install::DwordValue(2), install::StringValue("old")});
    // The library is also in record.files, so it is first unregistered and later deleted as a
    // file.
    record.libraries = {"grid.ocx"};
    fs.AddFile(kDesktop + "\\Writer.lnk", std::string("link"));
    fs.AddFile(kPrograms + "\\Acme\\Writer\\Writer.lnk", std::string("link"));
    record.groups = {kPrograms + "\\Acme", kPrograms + "\\Acme\\Writer"};
    record.shortcuts = {kDesktop + "\\Writer.lnk", kPrograms + "\\Acme\\Writer\\Writer.lnk"};
    // The list entry holds a value, so taking it off means deleting a key that is not empty,
    // unlike the keys in record.keys, which go only when nothing is left in them.
    registry.AddValue(kHklm, kEntry, "DisplayName", install::StringValue("Writer"));
  }

  // Puts a file in the target folder and records its size and checksum. A test that later calls
  // fs.AddFile on the same name changes the file but not the record, which is how a change made by
  // the user is played.
  void AddInstalled(const std::string& name, const std::string& content) {
    fs.AddFile(In(name), content);
    record.files.push_back({name, content.size(), CrcOf(content)});
  }

  // Runs the uninstaller to its end; false when it does not end within a step per entry and a few more.
  bool Run() {
    // The seams object is passed three times because it plays three parts: the shell's folders,
    // the system and the window.
    Uninstaller uninstaller(record, kRecordPath, fs, registry, seams, seams, seams);
    // The margin of 2 lets the loop run past the announced count, so an uninstaller that goes on
    // too long shows as a wrong number instead of hanging the test. With 10 steps announced and no
    // end, the loop stops at steps = 13.
    const std::size_t bound = uninstaller.stepCount() + 2;
    std::size_t steps = 0;
    while (steps <= bound && uninstaller.Step()) ++steps;
    // Both results are copied out because the uninstaller is gone when Run() returns.
    kept = uninstaller.kept();
    afterSelf = uninstaller.foldersAfterSelf();
    // Step() must return true exactly stepCount() times and then false. Ending too early is caught
    // as well as ending too late.
    EXPECT_EQ(steps, uninstaller.stepCount());
    return steps == uninstaller.stepCount();
  }

  MemoryFs fs;
  MemoryRegistry registry;
  Seams seams;
  InstallRecord record;
  std::vector<std::string> before, registryBefore;
  // No status is negative, so a test that reads this before Run() cannot take it for
  // kUninstallDone, which is 0.
  int kept = -1;
  std::vector<std::string> afterSelf;
};

// ---- Everything taken off ------------------------------------------------------------------------------

TEST(Uninstaller, TakesOffEverythingTheRecordNamesInOrder) {
  // The full run with nothing in its way. It compares what is left on both sides with the
  // snapshots, then checks the order of the work by the lines reported as removed.
  Installed s;
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.kept, install::kUninstallDone);
  EXPECT_TRUE(s.seams.kept.empty()) << s.seams.kept.front();
  // Left: the user's file, and the uninstaller in the two folders its own removal takes off after it.
  std::vector<std::string> expected = s.before;
  // The file system lists folders with a backslash at the end, so the two folders are written that
  // way here, while afterSelf below gives them without it.
  expected.push_back("C:\\Program Files\\Acme\\");
  expected.push_back(kTarget + "\\");
  expected.push_back(In("notes.txt"));
  expected.push_back(In("uninstall.exe"));
  std::vector<std::string> left = s.fs.List();
  // The added names stand at the end of the snapshot, so both lists are sorted before they are
  // compared.
  std::sort(expected.begin(), expected.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  // Deepest folder first, the order in which they can be removed. While uninstall.exe is in the
  // target these folders are handed back to the caller and not reported as kept, so the status
  // stays kUninstallDone.
  EXPECT_EQ(s.afterSelf, (std::vector<std::string>{kTarget, "C:\\Program Files\\Acme"}));
  EXPECT_EQ(s.registry.List(), s.registryBefore);
  // Exactly one run, with the program and the library each in quotes because paths such as
  // "Program Files" hold spaces. /u unregisters, /s suppresses message boxes, and the limit is
  // 60000 ms, one minute.
  EXPECT_EQ(s.seams.runs, (std::vector<std::string>{
                              "C:\\windows\\system32\\regsvr32.exe | \"C:\\windows\\system32\\regsvr32.exe\" /u /s \"" +
                              In("grid.ocx") + "\" | 60000"}));
  // The whole sequence is compared, so repeated texts count: two shortcuts give the shortcut
  // status twice, and three files, the .bak among them, give the file status three times.
  EXPECT_EQ(s.seams.statuses,
            (std::vector<std::string>{"Отмена регистрации библиотек", "Удаление ярлыков", "Удаление ярлыков",
                                      "Восстановление системного реестра", "Восстановление системного реестра",
                                      "Удаление файлов", "Удаление файлов", "Удаление файлов", "Удаление папок",
                                      "Удаление программы из списка установленных программ"}));
  ASSERT_FALSE(s.seams.progress.empty());
  // Progress may stand still between two reports but must not go back, and the last report must be
  // 100.
  EXPECT_TRUE(std::is_sorted(s.seams.progress.begin(), s.seams.progress.end()));
  EXPECT_EQ(s.seams.progress.back(), 100);
  // The registrations are undone while the libraries are still there; the Start menu folders after their
  // shortcuts; the files before the folders; the list entry last.
  const auto at = [&](const std::string& line) {
    // Gives the position of a line among the removed ones. A line that was not reported gives
    // removed.size(), so a comparison fails when the line on its left is missing.
    return std::find(s.seams.removed.begin(), s.seams.removed.end(), line) - s.seams.removed.begin();
  };
  EXPECT_EQ(at("Отменена регистрация библиотеки " + In("grid.ocx")), 0);
  EXPECT_LT(at("Удалён ярлык " + kPrograms + "\\Acme\\Writer\\Writer.lnk"),
            at("Удалена папка меню \"Пуск\" " + kPrograms + "\\Acme\\Writer"));
  EXPECT_LT(at("Удалена папка меню \"Пуск\" " + kPrograms + "\\Acme\\Writer"),
            at("Удалена папка меню \"Пуск\" " + kPrograms + "\\Acme"));
  // Values come before keys: a key made by the installation can go only once its values are out of
  // it. Of the keys, the deeper one goes first, the reverse of the order in the record.
  EXPECT_LT(at("Восстановлено прежнее значение реестра HKEY_LOCAL_MACHINE\\Software\\Shared\\Mode"),
            at("Удалён раздел реестра HKEY_CURRENT_USER\\Software\\Acme\\Writer"));
  EXPECT_LT(at("Удалён раздел реестра HKEY_CURRENT_USER\\Software\\Acme\\Writer"),
            at("Удалён раздел реестра HKEY_CURRENT_USER\\Software\\Acme"));
  EXPECT_LT(at("Удалён файл " + In("notes.txt.bak")), at("Удалена запись об установке " + kRecordPath));
  // The entry must be the very last line removed. As long as it stands, the system's list still
  // shows the program while the rest of the work is unfinished.
  EXPECT_EQ(static_cast<std::size_t>(
                at("Программа удалена из списка установленных программ (HKEY_LOCAL_MACHINE\\" + kEntry + ")")),
            s.seams.removed.size() - 1);
}

// With the uninstaller gone from the target and no user file left there, nothing holds the
// folders, so the run removes them itself and hands none back. The file system must then equal the
// snapshot exactly.
TEST(Uninstaller, TakesOffTheFoldersOnceTheUninstallerIsNotInThem) {
  Installed s;
  ASSERT_TRUE(s.fs.Remove(In("uninstall.exe")));
  ASSERT_TRUE(s.fs.Remove(In("notes.txt")));
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.kept, install::kUninstallDone);
  EXPECT_EQ(s.fs.List(), s.before);
  EXPECT_TRUE(s.afterSelf.empty());
}

// The record still names every item, but the machine is replaced by one holding a single folder
// and an empty registry. A missing item counts as done: no bit is set and no line is kept.
TEST(Uninstaller, WhatIsAlreadyGoneIsNoFault) {
  Installed s;
  MemoryFs empty;
  empty.AddFolder("C:\\Program Files");
  s.fs = empty;
  s.registry = MemoryRegistry();
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.kept, install::kUninstallDone);
  EXPECT_TRUE(s.seams.kept.empty());
}

// ---- What is kept ---------------------------------------------------------------------------------------

TEST(Uninstaller, KeepsAFileTheUserChangedAndTheFolderHoldingIt) {
  // The uninstaller is removed first so that the folders are judged during the run. Otherwise they
  // would be handed back for later and the folder bit would not be set.
  Installed s;
  ASSERT_TRUE(s.fs.Remove(In("uninstall.exe")));
  s.fs.AddFile(In("writer.exe"), std::string("MZ writer, patched"));  // longer
  // "MZ grix" has 7 bytes like "MZ grid", so the size alone cannot tell the change and the
  // checksum has to. "my notes!" does the same for the 9 bytes of "new notes".
  s.fs.AddFile(In("grid.ocx"), std::string("MZ grix"));               // same size
  s.fs.AddFile(In("notes.txt.bak"), std::string("my notes!"));        // the user's now, same size
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.kept, install::kUninstallFileKept | install::kUninstallFolderKept);
  EXPECT_EQ(s.fs.FileBytes(In("writer.exe")), BytesOf("MZ writer, patched"));
  EXPECT_EQ(s.fs.FileBytes(In("grid.ocx")), BytesOf("MZ grix"));
  EXPECT_EQ(s.fs.FileBytes(In("notes.txt.bak")), BytesOf("my notes!"));
  EXPECT_TRUE(s.fs.HasFolder(kTarget));
  EXPECT_TRUE(s.fs.HasFolder("C:\\Program Files\\Acme"));
  // The record goes even when files are kept.
  EXPECT_FALSE(s.fs.HasFile(kRecordPath));
  // Files are reported in the order of the record, then the folders from the deepest up; the
  // parent is not empty because the target folder is still in it.
  EXPECT_EQ(s.seams.kept,
            (std::vector<std::string>{"Оставлен файл " + In("writer.exe") + ": он изменён после установки",
                                      "Оставлен файл " + In("grid.ocx") + ": он изменён после установки",
                                      "Оставлен файл " + In("notes.txt.bak") + ": он изменён после установки",
                                      "Оставлена папка " + kTarget + ": она не пуста",
                                      "Оставлена папка C:\\Program Files\\Acme: она не пуста"}));
}

TEST(Uninstaller, DeletesOnlyTheKeysItMadeAndOnlyWhenEmpty) {
  Installed s;
  s.registry.AddValue(kHkcu, "Software\\Acme\\Writer", "Theme", install::StringValue("dark"));  // the user's
  // The second key stands beside Writer, so Acme has two reasons to stay: this key, and Writer,
  // which is kept for its Theme value.
  s.registry.AddKey(kHkcu, "Software\\Acme\\Tools");
  ASSERT_TRUE(s.Run());
  // A key that is not empty sets the folder bit, not the value bit. The installation's own value
  // is still deleted from the kept key.
  EXPECT_EQ(s.kept, install::kUninstallFolderKept);
  EXPECT_FALSE(s.registry.Value(kHkcu, "Software\\Acme\\Writer", "Path").has_value());
  EXPECT_EQ(s.registry.Value(kHkcu, "Software\\Acme\\Writer", "Theme")->bytes, install::StringValue("dark").bytes);
  EXPECT_TRUE(s.registry.HasKey(kHkcu, "Software\\Acme\\Tools"));
  EXPECT_TRUE(s.registry.HasKey(kHklm, "Software\\Shared")) << "an existing key is never deleted";
  // The installation had written a number here; the type must be that of the earlier string again.
  EXPECT_EQ(s.registry.Value(kHklm, "Software\\Shared", "Mode")->type, install::kRegSz);
  EXPECT_EQ(s.seams.kept,
            (std::vector<std::string>{"Оставлен раздел реестра HKEY_CURRENT_USER\\Software\\Acme\\Writer: он не пуст",
                                      "Оставлен раздел реестра HKEY_CURRENT_USER\\Software\\Acme: он не пуст"}));
}

// Each failure sets its bit, is reported, and the rest goes on.
struct Failure {
  const char* name;
  // Called on a finished Installed just before the run, to break one thing.
  std::function<void(Installed&)> fault;
  // The complete status expected, compared for equality, so a bit that should not be there fails
  // the case too.
  int bits;
  std::string line;  // the start of the one line kept
};

// The read-only file keeps its recorded content, so it passes the comparison and the deletion
// itself fails. It sets no folder bit, because uninstall.exe is still in the target and the
// folders are handed back. For the Start menu, the first line names the inner folder, which holds
// mine.txt.
const Failure kFailures[] = {
    {"Regsvr32Fails",
     [](Installed& s) { s.seams.regsvr32 = [](const std::string&) { return std::optional<std::uint32_t>(3); }; },
     install::kUninstallLibraryKept,
     "Не удалось отменить регистрацию библиотеки " + In("grid.ocx") + " (regsvr32 вернул 3)"},
    {"Regsvr32DoesNotEndInTime",
     [](Installed& s) { s.seams.regsvr32 = [](const std::string&) { return std::nullopt; }; },
     install::kUninstallLibraryKept,
     "Не удалось отменить регистрацию библиотеки " + In("grid.ocx") + ": regsvr32 не запустился"},
    {"StartMenuFolderNotEmpty",
     [](Installed& s) { s.fs.AddFile(kPrograms + "\\Acme\\Writer\\mine.txt", std::string("x")); },
     install::kUninstallFolderKept, "Оставлена папка меню \"Пуск\" " + kPrograms + "\\Acme\\Writer: она не пуста"},
    {"ValueNotRestored",
     [](Installed& s) {
       // Of the two recorded values only Mode has an earlier value, so it is the one written back;
       // Path is deleted and does not meet this fault.
       s.registry.failWhen = [](const MemoryRegistry::Call& c) { return c.op == MemoryRegistry::Op::SetValue; };
     },
     install::kUninstallValueKept,
     "Не удалось восстановить прежнее значение реестра HKEY_LOCAL_MACHINE\\Software\\Shared\\Mode"},
    {"ValueNotDeleted",
     [](Installed& s) {
       // Two bits are expected here: the Path value cannot be deleted, so the key Writer is not
       // empty and stays, and with it its parent Acme.
       s.registry.failWhen = [](const MemoryRegistry::Call& c) { return c.op == MemoryRegistry::Op::DeleteValue; };
     },
     install::kUninstallValueKept | install::kUninstallFolderKept, "Не удалось удалить значение реестра"},
    {"ReadOnlyFile", [](Installed& s) { s.fs.AddFile(In("grid.ocx"), std::string("MZ grid"), /*readOnly=*/true); },
     install::kUninstallFileKept, "Не удалось удалить файл " + In("grid.ocx")},
    {"ListEntryNotDeleted",
     [](Installed& s) {
       // The list entry is deleted as a tree. The keys in record.keys go by another call, since
       // this fault leaves them unharmed and the first kept line is the one about the list entry.
       s.registry.failWhen = [](const MemoryRegistry::Call& c) { return c.op == MemoryRegistry::Op::DeleteKeyTree; };
     },
     install::kUninstallValueKept, "Не удалось удалить программу из списка установленных программ"},
};

class UninstallFailure : public testing::TestWithParam<Failure> {};

TEST_P(UninstallFailure, SetsItsBitAndGoesOn) {
  Installed s;
  GetParam().fault(s);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.kept, GetParam().bits);
  ASSERT_FALSE(s.seams.kept.empty());
  // rfind with position 0 matches at the start of the string alone, so the result is 0 when the
  // line begins with the expected text and npos otherwise.
  EXPECT_EQ(s.seams.kept.front().rfind(GetParam().line, 0), 0u) << s.seams.kept.front();
  // A file and a shortcut stand for the rest of the work: they must be gone whatever step failed.
  EXPECT_FALSE(s.fs.HasFile(In("writer.exe")));
  EXPECT_FALSE(s.fs.HasFile(kDesktop + "\\Writer.lnk"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// ---- Records that name other places ------------------------------------------------------------------
//
// A record holding one entry that names a place outside the installation's own: the entry is refused
// and reported with the bit of its kind, and nothing at all is touched: not the file system, not the
// registry, no program run.

struct Hostile {
  const char* name;
  // Adds one entry to, or changes the target of, a record that otherwise names nothing to take
  // off, so a reported line can come from this entry alone.
  std::function<void(InstallRecord&)> entry;
  int bit;
};

// A value with no earlier one, so the uninstaller would delete it if it accepted the place. The
// data "x" agrees with what the test puts in the registry under Software\Acme and in the root.
install::RecordedValue ValueAt(std::int32_t hive, const std::string& key) {
  return {hive, key, "Path", install::StringValue("x"), std::nullopt};
}

// Among the cases written on one line, "C:\Program Files\Ac" is the beginning of the target's path
// as text but not one of its parents, so a comparison of prefixes without regard to the backslash
// would let it through.
const Hostile kHostile[] = {
    // Files and libraries: plain names in the target folder only.
    {"FileUp",
     [](InstallRecord& r) {
       r.files.push_back({"..\\other.exe", 5, CrcOf("other")});
     },
     install::kUninstallFileKept},
    {"FileOnADrive",
     [](InstallRecord& r) {
       // Size and checksum fit the boot.ini the test creates, so a changed file cannot be the
       // reason it is kept; the name has to be refused for its place.
       r.files.push_back({"C:\\boot.ini", 4, CrcOf("boot")});
     },
     install::kUninstallFileKept},
    {"FileOnAServer",
     [](InstallRecord& r) {
       r.files.push_back({"\\\\srv\\share\\x", 1, CrcOf("x")});
     },
     install::kUninstallFileKept},
    {"FileStream",
     [](InstallRecord& r) {
       // On NTFS a colon in a name addresses a stream of the file "a", so the name is not that of
       // a plain file.
       r.files.push_back({"a:b", 1, CrcOf("x")});
     },
     install::kUninstallFileKept},
    {"FileDevice",
     [](InstallRecord& r) {
       // Windows reserves CON as a device name in every folder, so joining it to the target does
       // not make it a file there.
       r.files.push_back({"CON", 1, CrcOf("x")});
     },
     install::kUninstallFileKept},
    {"FileSlash",
     [](InstallRecord& r) {
       // Windows takes the forward slash as a separator too, so a check for backslashes alone
       // would miss this way up.
       r.files.push_back({"../other.exe", 5, CrcOf("other")});
     },
     install::kUninstallFileKept},
    {"BakUp",
     [](InstallRecord& r) {
       r.kept.push_back({"x", "..\\Other\\other.exe", 5, CrcOf("other")});
     },
     install::kUninstallFileKept},
    {"LibraryUp", [](InstallRecord& r) { r.libraries.push_back("..\\Other\\other.exe"); },
     install::kUninstallLibraryKept},
    {"TargetOnAServer",
     [](InstallRecord& r) {
       r.target = "\\\\srv\\share";
       r.files.push_back({"x", 1, CrcOf("x")});
     },
     install::kUninstallFileKept},
    {"TargetUp",
     [](InstallRecord& r) {
       // The file name is harmless here and the target is not: the path resolves to "C:\Program
       // Files". A target has to be checked as strictly as the names joined to it.
       r.target = "C:\\Program Files\\Acme\\..";
       r.files.push_back({"x", 1, CrcOf("x")});
     },
     install::kUninstallFileKept},
    {"TargetDriveRoot",
     [](InstallRecord& r) {
       // Joined with the name below, this target gives C:\boot.ini, an existing file with the
       // recorded size and checksum.
       r.target = "C:";
       r.files.push_back({"boot.ini", 4, CrcOf("boot")});
     },
     install::kUninstallFileKept},
    // Shortcuts and Start menu folders: below the desktop or the Programs folder only.
    {"ShortcutElsewhere", [](InstallRecord& r) { r.shortcuts.push_back("C:\\Users\\u\\Documents\\x.lnk"); },
     install::kUninstallFileKept},
    {"ShortcutUpFromDesktop", [](InstallRecord& r) { r.shortcuts.push_back(kDesktop + "\\..\\Documents\\x.lnk"); },
     install::kUninstallFileKept},
    {"ShortcutNotALink", [](InstallRecord& r) { r.shortcuts.push_back(kDesktop + "\\work.doc"); },
     install::kUninstallFileKept},
    {"ShortcutIsTheDesktop", [](InstallRecord& r) { r.shortcuts.push_back(kDesktop); }, install::kUninstallFileKept},
    {"GroupIsThePrograms", [](InstallRecord& r) { r.groups.push_back(kPrograms); }, install::kUninstallFolderKept},
    {"GroupOnDesktop", [](InstallRecord& r) { r.groups.push_back(kDesktop + "\\Empty"); },
     install::kUninstallFolderKept},
    // Folders: the target and its parents only, never a drive root.
    {"FolderBeside", [](InstallRecord& r) { r.folders.push_back("C:\\Program Files\\Empty"); },
     install::kUninstallFolderKept},
    {"FolderBelow", [](InstallRecord& r) { r.folders.push_back(kTarget + "\\Empty"); }, install::kUninstallFolderKept},
    {"FolderDriveRoot", [](InstallRecord& r) { r.folders.push_back("D:\\"); }, install::kUninstallFolderKept},
    {"FolderDrive", [](InstallRecord& r) { r.folders.push_back("D:"); }, install::kUninstallFolderKept},
    {"FolderPrefixNotParent", [](InstallRecord& r) { r.folders.push_back("C:\\Program Files\\Ac"); },
     install::kUninstallFolderKept},
    // The registry: below the five root keys, by non-empty levels.
    {"HiveZero", [](InstallRecord& r) { r.values.push_back(ValueAt(0, "Software\\Acme")); },
     install::kUninstallValueKept},
    {"HiveUnknown", [](InstallRecord& r) { r.values.push_back(ValueAt(0x12345678, "Software\\Acme")); },
     install::kUninstallValueKept},
    {"EmptyKeyPath", [](InstallRecord& r) { r.values.push_back(ValueAt(kHkcu, "")); }, install::kUninstallValueKept},
    {"EmptyLevel", [](InstallRecord& r) { r.values.push_back(ValueAt(kHkcu, "Software\\\\Acme")); },
     install::kUninstallValueKept},
    {"KeyEmptyPath",
     [](InstallRecord& r) {
       // An empty path means the root key itself. A key refused for its place sets the value bit,
       // whereas a proper key that is merely not empty sets the folder bit.
       r.keys.push_back({kHkcu, ""});
     },
     install::kUninstallValueKept},
    {"KeyHiveZero",
     [](InstallRecord& r) {
       r.keys.push_back({0, "Software\\Empty"});
     },
     install::kUninstallValueKept},
    {"EntryOutsideTheList",
     [](InstallRecord& r) {
       r.listEntry = install::RecordedKey{kHkcu, "Software"};
     },
     install::kUninstallValueKept},
    {"EntryIsTheList",
     [](InstallRecord& r) {
       // The key that holds the entries of all installed programs. Since the entry is deleted with
       // everything below it, accepting this one would empty the whole list.
       r.listEntry = install::RecordedKey{kHklm, install::kInstalledProgramsKey};
     },
     install::kUninstallValueKept},
    {"EntryBelowAnEntry",
     [](InstallRecord& r) {
       // An entry lies exactly one level below the list, so a deeper key is refused although the
       // test creates it.
       r.listEntry = install::RecordedKey{kHklm, kEntry + "\\x"};
     },
     install::kUninstallValueKept},
    {"EntryInOtherHive",
     [](InstallRecord& r) {
       // The path is right and the key exists, but the list is not looked for under this root key.
       r.listEntry = install::RecordedKey{packformat::kHkeyUsers, kEntry};
     },
     install::kUninstallValueKept},
};

class HostileRecord : public testing::TestWithParam<Hostile> {};

TEST_P(HostileRecord, IsRefusedTouchingNothing) {
  MemoryFs fs;
  // The D: drive has to exist so that the cases naming its root are refused by rule and not passed
  // over as missing.
  fs.AddDrive('D');
  for (const char* file : {"C:\\boot.ini", "C:\\Program Files\\Other\\other.exe", "C:\\Users\\u\\Documents\\x.lnk",
                           "C:\\Users\\u\\Desktop\\work.doc", "C:\\Program Files\\Acme\\Writer\\x"}) {
    // The part after the last backslash decides the content: "boot" for boot.ini, matching the 4
    // bytes recorded in the cases, and "x" for the others. other.exe gets its real content just
    // below.
    fs.AddFile(file, std::string(file).substr(std::string(file).rfind('\\') + 1) == "boot.ini" ? "boot" : "x");
  }
  fs.AddFile("C:\\Program Files\\Other\\other.exe", std::string("other"));
  // All of these are empty, so removing them would succeed; they can survive only because the
  // entry is refused.
  for (const std::string& folder : {std::string("C:\\Program Files\\Empty"), kTarget + "\\Empty",
                                    std::string("C:\\Program Files\\Ac"), kPrograms, kDesktop + "\\Empty"}) {
    fs.AddFolder(folder);
  }
  MemoryRegistry registry;
  registry.AddValue(kHkcu, "Software\\Acme", "Path", install::StringValue("x"));
  // A value directly in the root key, for the case with an empty key path. The lines below
  // likewise create the keys that other cases name, so there is something to lose.
  registry.AddValue(kHkcu, "", "Path", install::StringValue("x"));
  registry.AddKey(kHkcu, "Software\\Empty");
  registry.AddKey(kHklm, kEntry + "\\x");
  registry.AddKey(packformat::kHkeyUsers, kEntry);
  const std::vector<std::string> files = fs.List();
  const std::vector<std::string> keys = registry.List();

  InstallRecord record;
  record.company = "Acme";
  record.product = "Writer";
  record.target = kTarget;
  record.uninstaller = "uninstall.exe";
  GetParam().entry(record);
  Seams seams;
  // The record's path leads to a file that does not exist. Deleting the record is part of a normal
  // run, and a real file there would make the listings differ.
  Uninstaller uninstaller(record, "C:\\nowhere\\uninstall.ini", fs, registry, seams, seams, seams);
  // The work is done in the condition; the count only keeps a run that does not end from hanging
  // the test.
  for (std::size_t i = 0; i <= uninstaller.stepCount() && uninstaller.Step(); ++i) {
  }
  EXPECT_EQ(uninstaller.kept(), GetParam().bit);
  EXPECT_EQ(fs.List(), files);
  EXPECT_EQ(registry.List(), keys);
  EXPECT_TRUE(seams.runs.empty());
  // Exactly one line: the entry is reported once, and nothing else in the record gives rise to a
  // report. The check also guards the index below.
  ASSERT_EQ(seams.kept.size(), 1u);
  EXPECT_NE(seams.kept[0].find("недопустимое место в записи об установке"), std::string::npos) << seams.kept[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRecord, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// ---- The silent uninstall ------------------------------------------------------------------------------

class LogLines : public install::UninstallLog {
 public:
  void Log(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

TEST(SilentUninstall, LogsEveryLineAndEndsWithTheStatus) {
  Installed s;
  // The constructor left a short dummy text in this file. The silent uninstall reads the record
  // from disk, so the real text must replace it first.
  s.fs.AddFile(kRecordPath, install::RecordText(s.record));
  s.fs.AddFile(In("writer.exe"), std::string("MZ writer, patched"));
  LogLines log;
  std::vector<std::string> afterSelf;
  // The status joins the general bit for "something was kept" with the bit of its kind; together
  // they make the 17 shown in the last log line. The folders to remove after the uninstaller come
  // back through the last argument, which other callers leave out.
  EXPECT_EQ(install::SilentUninstall(kRecordPath, s.fs, s.registry, s.seams, s.seams, log, &afterSelf),
            install::kUninstallWithKept | install::kUninstallFileKept);
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Тихое удаление программы по записи об установке " + kRecordPath);
  EXPECT_EQ(log.lines[1], "Программа Writer компании Acme, папка " + kTarget);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Удалён файл " + In("grid.ocx")), log.lines.end());
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                      "Оставлен файл " + In("writer.exe") + ": он изменён после установки"),
            log.lines.end());
  EXPECT_EQ(log.lines.back(), "Удаление завершено, но не всё удалено (код 17).");
  EXPECT_EQ(afterSelf, (std::vector<std::string>{kTarget, "C:\\Program Files\\Acme"}));
  // The record and the list entry go although a file was kept, so the same uninstallation cannot
  // be started from them again.
  EXPECT_FALSE(s.fs.HasFile(kRecordPath));
  EXPECT_FALSE(s.registry.HasKey(kHklm, kEntry));
}

// The counterpart of the run above: with no changed file and no uninstaller in the target, the
// status is 0 and the file system is back at its snapshot.
TEST(SilentUninstall, EndsWithZeroWhenEverythingWentAndTheUninstallerWasCopiedAway) {
  Installed s;
  s.fs.AddFile(kRecordPath, install::RecordText(s.record));
  ASSERT_TRUE(s.fs.Remove(In("uninstall.exe")));
  ASSERT_TRUE(s.fs.Remove(In("notes.txt")));
  LogLines log;
  EXPECT_EQ(install::SilentUninstall(kRecordPath, s.fs, s.registry, s.seams, s.seams, log), install::kUninstallDone);
  EXPECT_EQ(log.lines.back(), "Программа удалена (код 0).");
  EXPECT_EQ(s.fs.List(), s.before);
}

// A name in the record with a line break cannot make a log line of its own: it is shown escaped.
TEST(SilentUninstall, ShowsControlCharactersOfTheRecordEscaped) {
  Installed s;
  // The second half copies the log's own closing line, so if the line break came through, the log
  // would seem to report success near its top.
  s.record.product = "Writer\r\nПрограмма удалена (код 0).";
  s.fs.AddFile(kRecordPath, install::RecordText(s.record));
  LogLines log;
  (void)install::SilentUninstall(kRecordPath, s.fs, s.registry, s.seams, s.seams, log);
  ASSERT_GE(log.lines.size(), 2u);
  // CR and LF appear as their codes in angle brackets, and the whole name stays within the second
  // line.
  EXPECT_EQ(log.lines[1], "Программа Writer<0D><0A>Программа удалена (код 0). компании Acme, папка " + kTarget);
  for (const std::string& line : log.lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// A record that cannot be used: one line naming the file and what is wrong, status 1, nothing touched.
struct BadRecord {
  const char* name;
  // Puts the record file into the bad state; it gets the good record too, for the cases that start
  // from a valid text and damage it.
  std::function<void(MemoryFs&, const InstallRecord&)> make;
  // The start of the explanation, right after the file's path; the line may go on after it.
  std::string why;
};

const BadRecord kBadRecords[] = {
    {"Missing", [](MemoryFs& f, const InstallRecord&) { ASSERT_TRUE(f.Remove(kRecordPath)); }, "не найдена"},
    {"LineEndLost",
     [](MemoryFs& f, const InstallRecord& r) {
       std::string text = install::RecordText(r);
       // Looks for the first line end after "uninstaller/", steps over the backtick and erases the
       // two characters CR and LF. That line then runs into the next one, and the reader has to
       // name its number.
       text.erase(text.find("`\r\n", text.find("uninstaller/")) + 1, 2);
       f.AddFile(kRecordPath, text);
     },
     "повреждена: строка 5"},
    {"OtherFile", [](MemoryFs& f, const InstallRecord&) { f.AddFile(kRecordPath, std::string("[Setup]\r\nA=1\r\n")); },
     "повреждена: первая строка"},
    {"Empty", [](MemoryFs& f, const InstallRecord&) { f.AddFile(kRecordPath, std::string()); },
     "повреждена: файл пуст"},
    {"TooLarge",
     [](MemoryFs& f, const InstallRecord&) { f.AddFile(kRecordPath, std::string(install::kMaxRecordBytes + 1, 'a')); },
     "не удалось прочитать, или она больше 4194304 байт"},
    {"Unreadable",
     [](MemoryFs& f, const InstallRecord& r) {
       f.AddFile(kRecordPath, install::RecordText(r));
       // The file is there and well formed, but reading it fails. The fault stays set in the file
       // system after this function returns.
       f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::Read; };
     },
     "не удалось прочитать"},
};

class SilentUninstallRefusal : public testing::TestWithParam<BadRecord> {};

TEST_P(SilentUninstallRefusal, SaysWhatIsWrongAndTakesOffNothing) {
  Installed s;
  GetParam().make(s.fs, s.record);
  // Taken after the record was spoiled, so the listings hold that change and show only what the
  // uninstall itself did.
  const std::vector<std::string> files = s.fs.List();
  const std::vector<std::string> keys = s.registry.List();
  LogLines log;
  EXPECT_EQ(install::SilentUninstall(kRecordPath, s.fs, s.registry, s.seams, s.seams, log),
            install::kUninstallNotStarted);
  // The opening line and one line of explanation; no step of the removal may have logged anything.
  ASSERT_EQ(log.lines.size(), 2u);
  const std::string start = "Запись об установке " + kRecordPath + " " + GetParam().why;
  EXPECT_EQ(log.lines[1].rfind(start, 0), 0u) << log.lines[1];
  EXPECT_NE(log.lines[1].find("Ничего не удалено (код 1)."), std::string::npos) << log.lines[1];
  // Lifts the read fault of the last case before the file system is listed for the comparison.
  s.fs.failWhen = nullptr;
  EXPECT_EQ(s.fs.List(), files);
  EXPECT_EQ(s.registry.List(), keys);
  EXPECT_TRUE(s.seams.runs.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentUninstallRefusal, testing::ValuesIn(kBadRecords),
                         [](const testing::TestParamInfo<BadRecord>& info) { return std::string(info.param.name); });

TEST(RecordFileOf, TakesTheUninstallersNameWithIni) {
  // The extension is replaced whatever its case, as the .EXE below shows. In the third path the
  // dot belongs to the folder "A.B" and not to the file name, so .ini is added at the end.
  EXPECT_EQ(install::RecordFileOf("C:\\A\\uninstall.exe"), "C:\\A\\uninstall.ini");
  EXPECT_EQ(install::RecordFileOf("C:\\A\\uninstall-2.EXE"), "C:\\A\\uninstall-2.ini");
  EXPECT_EQ(install::RecordFileOf("C:\\A.B\\uninstall"), "C:\\A.B\\uninstall.ini");
}

TEST(ListEntryKey, NeverMakesSubKeysOfTheNames) {
  // The backslashes inside both names become underscores and another underscore joins company and
  // product, giving one key directly below the list. A backslash left in would make a deeper key,
  // which the uninstaller refuses as a list entry.
  EXPECT_EQ(install::ListEntryKey("Acme\\Labs", "Writer\\Pro"),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Acme_Labs_Writer_Pro");
}

}  // namespace
