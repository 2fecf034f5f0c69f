// The silent installation on an in-memory file system: the pack installed without a window, its log,
// its exit statuses, and the arguments that choose it. Portable: run natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codec/huffman.h"
#include "install/mainfrm_startup.h"
#include "install/messages.h"
#include "install/record.h"
#include "install/silent.h"
#include "install/uninstall.h"
#include "memoryfs.h"
#include "memoryregistry.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace {

using testsupport::MemoryFs;
using testsupport::MemoryRegistry;

const std::string kPack = "D:\\pack";
const std::string kProposal = "C:\\Program Files\\Acme\\Writer";

fsys::Bytes Encoded(const std::string& text) {
  fsys::Bytes bytes(text.begin(), text.end());
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

class RecordingPlatform : public install::SilentPlatform, public install::EngineSystem, public install::LinkWriter {
 public:
  std::vector<std::string> log;
  std::vector<std::string> started;
  std::vector<std::string> reported;  // the lines also given to Report, in the log too
  void Log(const std::string& line) override { log.push_back(line); }
  void Report(const std::string& line) override {
    log.push_back(line);
    reported.push_back(line);
  }
  std::string ToText(const std::string& ansi) override { return *packformat::Cp1251ToUtf8(ansi); }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return packformat::Utf8ToCp1251(utf8); }
  std::string CurrentFolder() override { return "C:\\"; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string&, const std::string& commandLine) override { started.push_back(commandLine); }
  // Each registration waited for, with its limit; it ends with exitCode.
  std::vector<std::string> waited;
  std::optional<std::uint32_t> exitCode = 0;
  std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string& commandLine, int limitMs) override {
    waited.push_back(commandLine + " | " + std::to_string(limitMs));
    return exitCode;
  }
  double Random() override { return 0.5; }
  std::string OwnProgram() override { return kPack + "\\install.exe"; }
  std::string Today() override { return "20261225"; }
  std::string programs = "C:\\Users\\u\\Programs";
  std::string desktop = "C:\\Users\\u\\Desktop";
  bool linksFail = false;
  std::vector<std::string> links;  // folder | name | target | icon | working folder | show command
  std::string ProgramsFolder() override { return programs; }
  std::string DesktopFolder() override { return desktop; }
  bool SaveLink(const std::string& folder, const std::string& name, const std::string& target, const std::string& icon,
                const std::string& workingFolder, short show) override {
    if (linksFail) return false;
    links.push_back(folder + " | " + name + " | " + target + " | " + icon + " | " + workingFolder + " | " +
                    std::to_string(show));
    return true;
  }

  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

// The installed files of the pack below, by name, with their contents.
const std::vector<std::pair<std::string, std::string>> kPackFiles = {
    {"writer.exe", "MZ writer writer"}, {"help.chm.txt", "help text"}, {"grid.ocx", "MZ grid"}};

// A pack of two files and a library, with a value of each registry type, on drive D.
void AddPack(MemoryFs& files) {
  files.AddDrive('D');
  files.AddFolder("C:\\Program Files");
  files.AddFile(kPack + "\\install.exe", std::string("MZ installer"));
  files.AddFile(kPack + "\\deploy.ini",
                packformat::DeployText("Acme", "Writer", {"C:\\s\\writer.exe", "C:\\s\\help.chm.txt", "C:\\s\\grid.ocx"}));
  files.AddFile(kPack + "\\registry.ini",
                packformat::RegistryText({"1/HKEY_CURRENT_USER/Software\\Acme/Path/C:\\x", "2/HKEY_CURRENT_USER/Software\\Acme/Count/5",
                                          "3/HKEY_CURRENT_USER/Software\\Acme/Flags/-2"}));
  files.AddFile(kPack + "\\libraries.ini", packformat::LibrariesText({"C:\\s\\grid.ocx"}));
  for (const auto& [name, content] : kPackFiles) {
    files.AddFile(kPack + "\\data\\" + packformat::SplitName(name).baseName + ".dat", Encoded(content));
  }
}

std::string TextOf(const MemoryFs& files, const std::string& path) {
  const fsys::Bytes bytes = files.FileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

int InstallWith(const std::vector<std::string>& arguments, MemoryFs& files, install::RegistryEditor& registry,
                RecordingPlatform& platform) {
  std::string error;
  const auto options = install::ParseSilentArguments(arguments, error);
  EXPECT_TRUE(options.has_value()) << error;
  return install::SilentInstall(*options, kPack, files, registry, platform, platform, platform);
}

class Silent : public testing::Test {
 protected:
  Silent() { AddPack(files); }
  int Install(const std::vector<std::string>& arguments = {"/S"}) { return InstallWith(arguments, files, registry, platform); }
  std::string Text(const std::string& path) const { return TextOf(files, path); }

  MemoryFs files;
  MemoryRegistry registry;
  RecordingPlatform platform;
};

TEST_F(Silent, InstallsEverythingIntoTheProposalAndLogsTheWizardsStatusLines) {
  EXPECT_EQ(Install(), install::kSilentDone);
  EXPECT_EQ(
      files.List(kProposal),
      (std::vector<std::string>{kProposal + "\\grid.ocx", kProposal + "\\help.chm.txt", kProposal + "\\uninstall.exe",
                                kProposal + "\\uninstall.ini", kProposal + "\\writer.exe"}));
  EXPECT_EQ(Text(kProposal + "\\uninstall.exe"), "MZ installer");
  EXPECT_EQ(Text(kProposal + "\\writer.exe"), "MZ writer writer");
  EXPECT_EQ(registry.writes, (std::vector<std::string>{"SZ -2147483647 Software\\Acme Path = C:\\x",
                                                       "DWORD -2147483647 Software\\Acme Count = 5",
                                                       "BINARY -2147483647 Software\\Acme Flags = -2"}));
  // The registration waited for, and its outcome logged.
  EXPECT_TRUE(platform.started.empty());
  EXPECT_EQ(platform.waited, std::vector<std::string>{"\"C:\\windows\\system32\\regsvr32.exe\" /s \"" + kProposal +
                                                      "\\grid.ocx\" | 60000"});
  EXPECT_TRUE(platform.Logged("regsvr32 " + kProposal + "\\grid.ocx завершился с кодом 0"));
  EXPECT_TRUE(platform.Logged("Папка установки: " + kProposal));
  // Each file's status lines: where its packed file comes from and where it goes, the final file.
  const auto packed = std::find(platform.log.begin(), platform.log.end(), kPack + "\\data\\writer.dat");
  ASSERT_NE(packed, platform.log.end());
  ASSERT_NE(packed + 1, platform.log.end());
  EXPECT_EQ(*(packed + 1), kProposal + "\\writer.exe");
  EXPECT_TRUE(platform.Logged("Установка завершена"));
  EXPECT_EQ(platform.log.back(), "Всё установлено (код 0).");
  // A status line is logged once when both lines show it.
  EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "Начало копирования..."), 3);
}

// The silent installation reads each packed file straight from the pack and writes its bytes only
// beside the final file, under the final name + ".bak", which is then renamed: no copy of a packed file
// is ever made in the target folder, not even for a moment, and nothing there is read back.
TEST_F(Silent, ReadsEachPackedFileStraightFromThePackAndWritesOnlyBesideTheFinalFile) {
  EXPECT_EQ(Install(), install::kSilentDone);
  const std::string target = kProposal + "\\";
  const auto copyName = [&](const std::string& path) {
    return path.rfind(target, 0) == 0 && path.size() >= 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
  };
  int reads = 0, writes = 0, moves = 0;
  for (const MemoryFs::Call& call : files.calls()) {
    SCOPED_TRACE(call.path + " " + call.to);
    // The one copy is the installer's own, as the uninstaller.
    if (call.op == MemoryFs::Op::Copy) {
      EXPECT_EQ(call.path + " " + call.to, kPack + "\\install.exe " + target + "uninstall.exe");
    }
    EXPECT_FALSE(copyName(call.path) || copyName(call.to));
    if (call.op == MemoryFs::Op::Read) {
      ++reads;
      EXPECT_EQ(call.path.rfind(kPack + "\\", 0), 0u);
    }
    if (call.op == MemoryFs::Op::WriteNew) {
      ++writes;
      EXPECT_EQ(call.path.rfind(target, 0), 0u);
      EXPECT_EQ(call.path.substr(call.path.size() - 4), ".bak");
    }
    if (call.op == MemoryFs::Op::Move) {
      ++moves;
      EXPECT_EQ(call.path, call.to + ".bak");
      EXPECT_EQ(call.to.rfind(target, 0), 0u);
    }
  }
  EXPECT_EQ(reads, 3 + 3);  // the three description files, the three packed files
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(moves, 3);
}

// What the target folder holds before, and after: the wizard's rules, unpaced. An existing final file
// is never replaced, the new version stays beside it as ".bak"; a ".bak" of an earlier run is written
// anew; a file of the user's named like a packed file is never touched.
struct KeptCase {
  const char* name;
  std::map<std::string, std::string> before;  // names in the target folder and their contents
  std::map<std::string, std::string> after;   // the whole folder afterwards
  int status = install::kSilentDone;          // a kept file is said by the exit status
};
const KeptCase kKeptCases[] = {
    {"EmptyFolder", {}, {{"grid.ocx", "MZ grid"}, {"help.chm.txt", "help text"}, {"writer.exe", "MZ writer writer"}}},
    {"ExistingFinalFileIsKept",
     {{"writer.exe", "MZ old"}},
     {{"grid.ocx", "MZ grid"},
      {"help.chm.txt", "help text"},
      {"writer.exe", "MZ old"},
      {"writer.exe.bak", "MZ writer writer"}},
     install::kSilentWithErrors | install::kSilentFileKept},
    {"LeftoverTemporaryFileIsWrittenAnew",
     {{"help.chm.txt.bak", "stale"}},
     {{"grid.ocx", "MZ grid"}, {"help.chm.txt", "help text"}, {"writer.exe", "MZ writer writer"}}},
    {"BothKeepTheFinalFile",
     {{"grid.ocx", "MZ old grid"}, {"grid.ocx.bak", "stale"}},
     {{"grid.ocx", "MZ old grid"},
      {"grid.ocx.bak", "MZ grid"},
      {"help.chm.txt", "help text"},
      {"writer.exe", "MZ writer writer"}},
     install::kSilentWithErrors | install::kSilentFileKept},
    {"UsersFileNamedLikeAPackedFile",
     {{"writer.dat", "user data"}},
     {{"grid.ocx", "MZ grid"},
      {"help.chm.txt", "help text"},
      {"writer.dat", "user data"},
      {"writer.exe", "MZ writer writer"}}},
};

class SilentKept : public Silent, public testing::WithParamInterface<KeptCase> {};

TEST_P(SilentKept, EndsAsTheFolderSays) {
  for (const auto& [name, content] : GetParam().before) files.AddFile(kProposal + "\\" + name, content);
  EXPECT_EQ(Install(), GetParam().status);
  std::map<std::string, std::string> after;
  for (const std::string& path : files.List(kProposal)) after[path.substr(kProposal.size() + 1)] = Text(path);
  EXPECT_EQ(after.erase("uninstall.exe"), 1u);
  EXPECT_EQ(after.erase("uninstall.ini"), 1u);
  EXPECT_EQ(after, GetParam().after);
  EXPECT_EQ(platform.log.back(), GetParam().status == install::kSilentDone
                                     ? "Всё установлено (код 0)."
                                     : "Установка завершена, но не все файлы заменены новой версией (код 80).");
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentKept, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

TEST_F(Silent, TakesTheTargetFolderOfTheCommandLineAndGoesOnIntoAnExistingOne) {
  // /D= takes the rest of the line, blanks included; a trailing "\" is dropped.
  EXPECT_EQ(Install({"/D=D:\\Мои", "программы\\"}), install::kSilentDone);
  const std::string folder = "D:\\" + *packformat::Utf8ToCp1251("Мои программы");
  EXPECT_TRUE(files.HasFile(folder + "\\writer.exe"));
  EXPECT_TRUE(platform.Logged("Папка установки: D:\\Мои программы"));

  files.AddFolder("D:\\Apps\\W");
  platform.log.clear();
  EXPECT_EQ(Install({"/SILENT", "/DIR=D:\\Apps\\W"}), install::kSilentDone);
  EXPECT_TRUE(files.HasFile("D:\\Apps\\W\\help.chm.txt"));
  EXPECT_TRUE(platform.Logged("Возможно, данная папка уже существует! Продолжить? - OK"));
}

// /SHORTCUTS: the finish page's two shortcuts, as its "Готово" makes them with both boxes checked, and
// none where the page would offer none.
TEST_F(Silent, MakesTheFinishPagesShortcutsWhereThePageOffersThem) {
  files.AddFolder("C:\\Users\\u\\Programs");
  files.AddFolder("C:\\Users\\u\\Desktop");
  EXPECT_EQ(Install({"/S", "/SHORTCUTS"}), install::kSilentDone);
  const std::string link =
      " | Writer | " + kProposal + "\\writer.exe | " + kProposal + "\\writer.exe,0 | " + kProposal + " | 1";
  EXPECT_EQ(platform.links, (std::vector<std::string>{"C:\\Users\\u\\Desktop" + link,
                                                      "C:\\Users\\u\\Programs\\Acme\\Writer" + link}));
  EXPECT_TRUE(files.HasFolder("C:\\Users\\u\\Programs\\Acme\\Writer"));
  EXPECT_TRUE(platform.Logged("Ярлык создан: C:\\Users\\u\\Desktop\\Writer.lnk"));

  // Installed again (replacing its unchanged files, so that nothing is kept): the program group exists,
  // and the page offers no shortcut.
  platform.links.clear();
  EXPECT_EQ(Install({"/S", "/SHORTCUTS", "/REPLACE"}), install::kSilentDone);
  EXPECT_TRUE(platform.links.empty());

  // No Programs folder: the desktop's only.
  platform.programs.clear();
  platform.links.clear();
  EXPECT_EQ(Install({"/S", "/SHORTCUTS", "/REPLACE"}), install::kSilentDone);
  EXPECT_EQ(platform.links, std::vector<std::string>{"C:\\Users\\u\\Desktop" + link});

  // A shortcut that cannot be written is logged and said by the exit status.
  platform.linksFail = true;
  EXPECT_EQ(Install({"/S", "/SHORTCUTS", "/REPLACE"}), install::kSilentWithErrors | install::kSilentNoShortcut);
  EXPECT_TRUE(platform.Logged("Ярлык НЕ создан: C:\\Users\\u\\Desktop\\Writer.lnk"));

  // Without /SHORTCUTS nothing is asked of the shell.
  platform.linksFail = false;
  platform.links.clear();
  EXPECT_EQ(Install({"/S", "/REPLACE"}), install::kSilentDone);
  EXPECT_TRUE(platform.links.empty());
}

// A product name that makes no shortcut's file name: no shortcut, no Start menu folder, a line in the
// log, and no error bit (the wizard passes it over without a word; the pack, not the machine, is at
// fault).
TEST_F(Silent, MakesNoShortcutForAProductNameNoFileNameHolds) {
  files.AddFolder("C:\\Users\\u\\Programs");
  files.AddFolder("C:\\Users\\u\\Desktop");
  for (const char* product : {"Ab:c", "Wr?ter", "Con"}) {
    SCOPED_TRACE(product);
    files.AddFile(kPack + "\\deploy.ini",
                  packformat::DeployText("Acme", product, {"C:\\s\\writer.exe", "C:\\s\\help.chm.txt", "C:\\s\\grid.ocx"}));
    platform.log.clear();
    EXPECT_EQ(Install({"/S", "/SHORTCUTS", std::string("/DIR=C:\\W\\") + product[1]}), install::kSilentDone);
    EXPECT_TRUE(platform.links.empty());
    EXPECT_FALSE(files.HasFolder("C:\\Users\\u\\Programs\\Acme"));
    EXPECT_TRUE(platform.Logged(std::string("Ярлыки не создаются: название программы «") + product +
                                "» не годится для имени файла ярлыка."));
  }
}

// The wizard's finish page makes its shortcuts through MakeShortcuts: for such a name it makes nothing
// and tells of nothing, so the page shows nothing.
TEST(FinishShortcuts, NoneForAProductNameNoFileNameHolds) {
  for (const std::string& product :
       std::vector<std::string>{"", "Ab:c", "a/b", "a|b", "x\ty", "NUL", std::string(252, 'w')}) {
    SCOPED_TRACE(product);
    EXPECT_FALSE(install::IsShortcutName(product));
    MemoryFs files;
    files.AddFolder("C:\\Programs");
    RecordingPlatform links;
    links.desktop = "C:\\Desktop";
    packformat::PackDescription description;
    description.CompanyName = "Acme";
    description.ProductName = product;
    description.files[3] = {"writer", "exe"};
    const install::FinishNames names = install::MakeFinishNames(description, "C:\\Programs", "C:\\W", kPack);
    int told = 0;
    install::MakeShortcuts(description, names, "C:\\Programs", "C:\\W", {true, true}, files, links,
                           [&](const std::string&, bool) { ++told; }, [&](const std::string&) { ++told; });
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(links.links.empty());
    EXPECT_EQ(files.List("C:\\Programs"), std::vector<std::string>{});
  }
  EXPECT_TRUE(install::IsShortcutName("Сапёр 2.0"));
  EXPECT_TRUE(install::IsShortcutName(std::string(251, 'w')));
}

// Unattended, each registration is waited for: a regsvr32 that fails or does not end is logged, reported
// and said by its own bit; the rest of the installation is as it would be.
TEST_F(Silent, WaitsForEachRegistrationAndSaysWhenOneFailed) {
  const std::string library = kProposal + "\\grid.ocx";
  const std::pair<std::optional<std::uint32_t>, std::string> cases[] = {
      {4, "regsvr32 " + library + " завершился с кодом 4: библиотека НЕ зарегистрирована"},
      {std::nullopt, "regsvr32 " + library + " не запустился или не завершился за 60 секунд: библиотека, возможно, "
                     "НЕ зарегистрирована"},
  };
  for (const auto& [code, line] : cases) {
    platform.exitCode = code;
    platform.log.clear();
    platform.reported.clear();
    EXPECT_EQ(Install({"/S", "/REPLACE"}), install::kSilentWithErrors | install::kSilentNotRegistered);
    EXPECT_EQ(platform.reported, (std::vector<std::string>{line, "Установка завершена с ошибками (код 144)."}));
    EXPECT_EQ(Text(kProposal + "\\writer.exe"), "MZ writer writer");
  }
}

// "{app}" in a text value is the folder installed into, in the registry and in the record the
// uninstaller reads.
TEST_F(Silent, WritesTheTargetFolderForAppInTextValues) {
  files.AddFile(kPack + "\\registry.ini",
                packformat::RegistryText({*packformat::Utf8ToCp1251("1/HKEY_CURRENT_USER/Software\\Acme/Path/{app}\\правила.txt")}));
  files.AddFolder("C:\\Игры");
  EXPECT_EQ(Install({"/S", "/DIR=C:\\Игры\\Сапёр\\"}), install::kSilentDone);
  const std::string folder = *packformat::Utf8ToCp1251("C:\\Игры\\Сапёр");
  const std::string value = folder + *packformat::Utf8ToCp1251("\\правила.txt");
  EXPECT_EQ(registry.writes, std::vector<std::string>{"SZ -2147483647 Software\\Acme Path = " + value});
  std::string error;
  const auto record = install::ReadRecord(Text(folder + "\\uninstall.ini"), error);
  ASSERT_TRUE(record.has_value()) << error;
  ASSERT_EQ(record->values.size(), 1u);
  EXPECT_EQ(record->values[0].written.bytes, install::StringValue(value).bytes);
}

// No text of a pack can make a line of the log: its control characters are written as their codes.
TEST_F(Silent, WritesThePacksControlCharactersVisibly) {
  files.AddFile(kPack + "\\deploy.ini", packformat::DeployText("Acme", *packformat::Utf8ToCp1251("Wri\r\nВсё установлено (код 0)"),
                                                                {"C:\\s\\writer.exe", "C:\\s\\a\tb\x7F.txt"}));
  EXPECT_EQ(Install({"/S", "/DIR=C:\\W"}), install::kSilentWithErrors | install::kSilentUnsafeName);
  for (const std::string& line : platform.log) {
    EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }), 0)
        << line;
  }
  EXPECT_TRUE(platform.Logged("Программа Wri<0D><0A>Всё установлено (код 0) компании Acme"));
  EXPECT_TRUE(platform.Logged(install::ErrorText(install::ErrorBox::UnsafeName, "a<09>b<7F>.txt")));
  EXPECT_EQ(install::LogText("\x01 \x1F~\x7F\xD0\x81"), "<01> <1F>~<7F>\xD0\x81");
}

// Each fault of a pack or a target: what the log says and what the exit status says.
struct FaultCase {
  const char* name;
  std::function<void(MemoryFs&)> damage;
  int status;
  std::vector<std::string> logged;  // lines the log must hold
};

// The boxes 05 and 06 as the log has them, naming the file.
const std::string kHelpNotCopied =
    install::ErrorText(install::ErrorBox::NotCopied) + " (файл " + kPack + "\\data\\help.dat)";
const std::string kHelpNotUnpacked =
    install::ErrorText(install::ErrorBox::NotUnpacked) + " (файл " + kProposal + "\\help.chm.txt)";

const FaultCase kFaultCases[] = {
    {"MissingPackedFile", [](MemoryFs& f) { ASSERT_TRUE(f.Remove(kPack + "\\data\\help.dat")); },
     install::kSilentWithErrors | install::kSilentNotCopied | install::kSilentNotUnpacked,
     {kHelpNotCopied, kHelpNotUnpacked}},
    {"DamagedPackedFile",
     [](MemoryFs& f) {
       fsys::Bytes bytes = f.FileBytes(kPack + "\\data\\help.dat");
       bytes.back() ^= 0x01;
       f.AddFile(kPack + "\\data\\help.dat", bytes);
     },
     install::kSilentWithErrors | install::kSilentNotUnpacked, {kHelpNotUnpacked}},
    {"RefusedName",
     [](MemoryFs& f) { f.AddFile(kPack + "\\deploy.ini", packformat::DeployText("Acme", "Writer", {"C:\\s\\writer.exe"}) + "..\\..\\evil/exe`\r\n"); },
     install::kSilentWithErrors | install::kSilentUnsafeName,
     {install::ErrorText(install::ErrorBox::UnsafeName, "..\\..\\evil.exe")}},
    {"RegistryValueNotANumber",
     [](MemoryFs& f) { f.AddFile(kPack + "\\registry.ini", packformat::RegistryText({"2/HKEY_USERS/S/Count/many"})); },
     install::kSilentWithErrors | install::kSilentRegistryNotWritten,
     {install::ErrorText(install::ErrorBox::RegistryNotWritten, "S\\Count", "many")}},
    {"TargetThatCannotBeCreated",
     [](MemoryFs& f) { f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::MakeFolder; }; },
     install::kSilentNotStarted,
     {"Папку установки C:\\Program Files\\Acme\\Writer не удалось создать. Установка не начата (код 1)."}},
    // A packed file the pack holds but that cannot be read: 05, and 06 for the same file, as when it
    // cannot be copied.
    {"UnreadablePackedFile",
     [](MemoryFs& f) {
       f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::Read && c.path == kPack + "\\data\\help.dat"; };
     },
     install::kSilentWithErrors | install::kSilentNotCopied | install::kSilentNotUnpacked,
     {kHelpNotCopied, kHelpNotUnpacked,
      "Установка завершена с ошибками (код 19)."}},
    {"EmptyPackedFile", [](MemoryFs& f) { f.AddFile(kPack + "\\data\\help.dat", std::string()); },
     install::kSilentWithErrors | install::kSilentNotUnpacked, {kHelpNotUnpacked}},
    // Read, but not written: 06 alone.
    {"TargetThatTakesNoFiles",
     [](MemoryFs& f) { f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::WriteNew; }; },
     install::kSilentWithErrors | install::kSilentNotUnpacked,
     {kHelpNotUnpacked, "Установка завершена с ошибками (код 18)."}},
    {"UnsafeCompanyName",
     [](MemoryFs& f) { f.AddFile(kPack + "\\deploy.ini", packformat::DeployText("C:\\Windows", "Writer", {"C:\\s\\writer.exe"})); },
     install::kSilentNotStarted,
     {install::FailureMessage({install::StartupFailure::Reason::UnsafeCompany, install::DescriptionFile::Deploy, "C:\\Windows"},
                              "D:\\pack\\deploy.ini", "C:\\Windows"),
      "Установка не начата (код 1)."}},
    {"MissingDescription", [](MemoryFs& f) { ASSERT_TRUE(f.Remove(kPack + "\\registry.ini")); }, install::kSilentNotStarted,
     {"Внимание! Не удалось прочитать файл описания пакета:\nD:\\pack\\registry.ini\nУстановка невозможна.",
      "Установка не начата (код 1)."}},
};

class SilentFaults : public Silent, public testing::WithParamInterface<FaultCase> {};

TEST_P(SilentFaults, AreLoggedAndSaidByTheExitStatus) {
  GetParam().damage(files);
  EXPECT_EQ(Install(), GetParam().status);
  // Each is an error or the outcome, and so reported too: without a log it reaches the console.
  for (const std::string& line : GetParam().logged) {
    EXPECT_TRUE(std::find(platform.reported.begin(), platform.reported.end(), line) != platform.reported.end()) << line;
  }
  EXPECT_EQ(platform.reported.back(), platform.log.back());
  // Whatever failed, no copy of a packed file is left in the target folder, nor a file of its name.
  for (const std::string& path : files.List(kProposal)) EXPECT_EQ(path.find(".dat"), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentFaults, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Every call of the file system in turn fails, over a target folder that holds an earlier version of
// one file, a leftover ".bak" of another and a file of the user's named like a packed file. Whatever
// fails, the pack is unchanged; a final file is the user's as it was or the whole new file, never a
// part of it; a ".bak" is the whole new file (or the leftover as it was); nothing else appears; the
// exit status says what the log says: not started, or finished with 05 and 06 only.
TEST(SilentFailingCalls, NeverLeaveAHalfWrittenFileOrACopyInTheTarget) {
  const std::map<std::string, std::string> users = {
      {"writer.exe", "MZ old"}, {"help.chm.txt.bak", "stale"}, {"grid.dat", "user data"}};
  const auto scene = [&](MemoryFs& files) {
    AddPack(files);
    for (const auto& [name, content] : users) files.AddFile(kProposal + "\\" + name, content);
  };
  std::map<std::string, std::string> allowed;  // a name not of the user's, and what it may hold
  for (const auto& [name, content] : kPackFiles) {
    allowed[name] = content;
    allowed[name + ".bak"] = content;
  }

  int calls = 0;
  {
    MemoryFs files;
    scene(files);
    MemoryRegistry registry;
    RecordingPlatform platform;
    ASSERT_EQ(InstallWith({"/S"}, files, registry, platform), install::kSilentWithErrors | install::kSilentFileKept);
    calls = files.callCount();
    ASSERT_GT(calls, 10);
  }
  for (int k = 1; k <= calls + 1; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " fails");
    MemoryFs files;
    scene(files);
    std::map<std::string, fsys::Bytes> pack;
    for (const std::string& path : files.List(kPack)) pack[path] = files.FileBytes(path);
    files.FailCall(k);
    MemoryRegistry registry;
    RecordingPlatform platform;
    const int status = InstallWith({"/S"}, files, registry, platform);

    EXPECT_TRUE(status == install::kSilentDone || status == install::kSilentNotStarted ||
                (status & ~(install::kSilentNotCopied | install::kSilentNotUnpacked | install::kSilentFileKept)) ==
                    install::kSilentWithErrors)
        << status;
    if (k > calls) {
      EXPECT_EQ(status, install::kSilentWithErrors | install::kSilentFileKept);
    }
    const auto loggedStart = [&](const std::string& start) {
      return std::any_of(platform.log.begin(), platform.log.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    const bool notCopied = loggedStart(install::ErrorText(install::ErrorBox::NotCopied) + " (файл ");
    const bool notUnpacked = loggedStart(install::ErrorText(install::ErrorBox::NotUnpacked) + " (файл ");
    const bool kept = std::any_of(platform.log.begin(), platform.log.end(), [](const std::string& line) {
      return line.rfind("Файл оставлен как был: ", 0) == 0;
    });
    if (status >= install::kSilentWithErrors) {
      EXPECT_EQ((status & install::kSilentNotCopied) != 0, notCopied);
      EXPECT_EQ((status & install::kSilentNotUnpacked) != 0, notUnpacked);
      EXPECT_EQ((status & install::kSilentFileKept) != 0, kept);
      EXPECT_EQ(platform.log.back(), (status & ~install::kSilentFileKept) == install::kSilentWithErrors
                                         ? "Установка завершена, но не все файлы заменены новой версией (код " +
                                               std::to_string(status) + ")."
                                         : "Установка завершена с ошибками (код " + std::to_string(status) + ").");
    } else {
      EXPECT_FALSE(notCopied || notUnpacked);
    }

    std::map<std::string, fsys::Bytes> packAfter;
    for (const std::string& path : files.List(kPack)) packAfter[path] = files.FileBytes(path);
    EXPECT_EQ(packAfter, pack);
    for (const std::string& path : files.List(kProposal)) {
      const std::string name = path.substr(kProposal.size() + 1);
      const std::string text = TextOf(files, path);
      const auto user = users.find(name);
      if (user != users.end() && text == user->second) continue;
      // The record is whole whatever failed, and the uninstaller the installer's copy.
      std::string error;
      if (name == "uninstall.ini") {
        EXPECT_TRUE(install::ReadRecord(text, error).has_value()) << error;
        continue;
      }
      if (name == "uninstall.exe") {
        EXPECT_EQ(text, "MZ installer");
        continue;
      }
      ASSERT_EQ(allowed.count(name), 1u) << path;
      EXPECT_EQ(text, allowed[name]) << path;
    }
    for (const auto& [name, content] : users) {
      if (name != "help.chm.txt.bak") {
        EXPECT_EQ(TextOf(files, kProposal + "\\" + name), content) << name;
      }
    }
    // A file that is not installed, nor kept beside an earlier version, was reported.
    if (status != install::kSilentNotStarted) {
      for (const auto& [name, content] : kPackFiles) {
        const bool placed = TextOf(files, kProposal + "\\" + name) == content ||
                            TextOf(files, kProposal + "\\" + name + ".bak") == content;
        if (!placed) {
          EXPECT_TRUE(notUnpacked) << name;
        }
      }
    }
  }
}

// The command line: the conventions of the common installers, and a named error for anything else.
// ---- An installation over an earlier one of the same product ------------------------------------------
//
// Version 1 of the pack, then version 2 (a file changed, one the same, one new, a value written again
// and one new), silently with and without /REPLACE, with the user's changes between; then the
// uninstaller over the record they left.

struct Version {
  std::map<std::string, std::string> files;  // final name: content
  std::vector<std::string> registry;
};

const Version kV1 = {{{"writer.exe", "MZ writer 1"}, {"help.txt", "help 1"}, {"same.txt", "same"}},
                     {"1/HKEY_CURRENT_USER/Software\\Acme/Path/v1", "2/HKEY_CURRENT_USER/Software\\Shared/Count/1"}};
const Version kV2 = {
    {{"writer.exe", "MZ writer 2"}, {"help.txt", "help 2"}, {"same.txt", "same"}, {"new.txt", "new 2"}},
    {"1/HKEY_CURRENT_USER/Software\\Acme/Path/v2", "2/HKEY_CURRENT_USER/Software\\Shared/Count/2",
     "1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Added/x"}};

void PutPack(MemoryFs& files, const Version& version) {
  std::vector<std::string> paths;
  for (const auto& [name, content] : version.files) {
    paths.push_back("C:\\s\\" + name);
    files.AddFile(kPack + "\\data\\" + packformat::SplitName(name).baseName + ".dat", Encoded(content));
  }
  files.AddFile(kPack + "\\deploy.ini", packformat::DeployText("Acme", "Writer", paths));
  files.AddFile(kPack + "\\registry.ini", packformat::RegistryText(version.registry));
  files.AddFile(kPack + "\\libraries.ini", packformat::LibrariesText({}));
}

class Upgrade : public testing::Test {
 protected:
  Upgrade() {
    files.AddDrive('D');
    files.AddFolder("C:\\Program Files");
    files.AddFile(kPack + "\\install.exe", std::string("MZ installer"));
    registry.AddValue(kHkcu, "Software\\Shared", "Count", install::DwordValue(7));  // the user's, before both
    registry.AddKey(kHklm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    before = files.List("C:\\");
    registryBefore = registry.List();
    PutPack(files, kV1);
    EXPECT_EQ(InstallWith({"/S"}, files, registry, platform), install::kSilentDone);
    platform.log.clear();
    PutPack(files, kV2);
  }
  std::string In(const std::string& name) const { return TextOf(files, kProposal + "\\" + name); }
  std::optional<install::InstallRecord> Record() const {
    std::string error;
    const std::optional<install::InstallRecord> record = install::ReadRecord(In("uninstall.ini"), error);
    EXPECT_TRUE(record.has_value()) << error;
    return record;
  }
  // The uninstaller over the record; its kept bits.
  int Uninstall() {
    const std::optional<install::InstallRecord> record = Record();
    if (!record) return -1;
    NoRegsvr32 seams;
    install::Uninstaller uninstaller(*record, kProposal + "\\uninstall.ini", files, registry, platform, seams, seams);
    while (uninstaller.Step()) {
    }
    kept = seams.kept;
    return uninstaller.kept();
  }
  bool Logged(const std::string& line) const { return platform.Logged(line); }

  // The uninstaller's system and window: no library to unregister here, the kept lines taken.
  struct NoRegsvr32 : install::UninstallSystem, install::UninstallView {
    std::vector<std::string> kept;
    std::string ToText(const std::string& ansi) override { return ansi; }
    std::string SystemFolder() override { return "C:\\windows\\system32"; }
    std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string&, int) override {
      return std::nullopt;
    }
    void SetProgress(float) override {}
    void SetStatus(const std::string&) override {}
    void Removed(const std::string&) override {}
    void Kept(const std::string& line) override { kept.push_back(line); }
  };

  static constexpr std::int32_t kHkcu = packformat::kHkeyCurrentUser;
  static constexpr std::int32_t kHklm = packformat::kHkeyLocalMachine;
  MemoryFs files;
  MemoryRegistry registry;
  RecordingPlatform platform;
  std::vector<std::string> before, registryBefore, kept;
};

TEST_F(Upgrade, WithoutReplaceKeepsEveryEarlierFileAndTheUninstallerTakesOffBoth) {
  EXPECT_EQ(InstallWith({"/S"}, files, registry, platform), install::kSilentWithErrors | install::kSilentFileKept);
  EXPECT_EQ(In("writer.exe"), "MZ writer 1");
  EXPECT_EQ(In("writer.exe.bak"), "MZ writer 2");
  EXPECT_EQ(In("new.txt"), "new 2");
  EXPECT_TRUE(Logged("Файл оставлен как был: " + kProposal +
                     "\\writer.exe (он уже был; заменить файлы прежней "
                     "установки можно с /REPLACE); новая версия записана рядом: " +
                     kProposal + "\\writer.exe.bak"));
  EXPECT_TRUE(Logged("Файл записан: " + kProposal + "\\new.txt"));
  EXPECT_EQ(platform.log.back(), "Установка завершена, но не все файлы заменены новой версией (код 80).");
  // The record is the earlier one, updated: v1's files, v2's new one, the kept ones with their .bak.
  const std::optional<install::InstallRecord> record = Record();
  ASSERT_TRUE(record.has_value());
  std::vector<std::string> names;
  for (const install::RecordedFile& f : record->files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"help.txt", "same.txt", "writer.exe", "new.txt"}));
  EXPECT_EQ(record->kept.size(), 3u);
  ASSERT_EQ(record->values.size(), 3u);
  // The value written by both keeps what was there before the first.
  EXPECT_EQ(record->values[1].valueName, "Count");
  EXPECT_EQ(record->values[1].earlier->bytes, install::DwordValue(7).bytes);
  EXPECT_EQ(registry.Value(kHkcu, "Software\\Shared", "Count")->bytes, install::DwordValue(2).bytes);

  EXPECT_EQ(Uninstall(), install::kUninstallDone) << kept.front();
  std::vector<std::string> after = files.List("C:\\");
  std::vector<std::string> expected = before;
  // Only the running uninstaller and the two folders holding it are left, for its own removal.
  for (const std::string& path :
       {std::string("C:\\Program Files\\Acme\\"), kProposal + "\\", kProposal + "\\uninstall.exe"}) {
    expected.push_back(path);
  }
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
  EXPECT_EQ(registry.List(), registryBefore);
}

TEST_F(Upgrade, WithReplaceReplacesOnlyWhatTheUserLeftAlone) {
  files.AddFile(kProposal + "\\help.txt", std::string("help 1, my notes"));  // changed by the user
  EXPECT_EQ(InstallWith({"/S", "/REPLACE"}, files, registry, platform),
            install::kSilentWithErrors | install::kSilentFileKept);
  EXPECT_EQ(In("writer.exe"), "MZ writer 2");
  EXPECT_FALSE(files.HasFile(kProposal + "\\writer.exe.bak"));
  EXPECT_EQ(In("same.txt"), "same");
  EXPECT_EQ(In("help.txt"), "help 1, my notes");
  EXPECT_EQ(In("help.txt.bak"), "help 2");
  EXPECT_TRUE(Logged("Файл заменён новой версией: " + kProposal + "\\writer.exe"));
  EXPECT_TRUE(Logged("Файл оставлен как был: " + kProposal +
                     "\\help.txt (его создала не прежняя установка, или он "
                     "изменён после неё); новая версия записана рядом: " +
                     kProposal + "\\help.txt.bak"));
  EXPECT_TRUE(Logged("Файл записан: " + kProposal + "\\new.txt"));
  // Replaced through the one replacing routine, never renamed over.
  const auto replaced = std::count_if(files.calls().begin(), files.calls().end(), [&](const MemoryFs::Call& c) {
    return c.op == MemoryFs::Op::Replace && c.path == kProposal + "\\writer.exe";
  });
  EXPECT_EQ(replaced, 1);
  const std::optional<install::InstallRecord> record = Record();
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->kept.size(), 1u);
  EXPECT_EQ(record->kept[0].name, "help.txt");

  // The user's help stays, and its folder with it; everything else of both versions goes.
  EXPECT_EQ(Uninstall(), install::kUninstallFileKept);
  EXPECT_EQ(kept, (std::vector<std::string>{"Оставлен файл " + kProposal + "\\help.txt: он изменён после установки"}));
  EXPECT_EQ(files.List(kProposal), (std::vector<std::string>{kProposal + "\\help.txt", kProposal + "\\uninstall.exe"}));
  EXPECT_EQ(registry.List(), registryBefore);
}

TEST_F(Upgrade, WithReplaceAFileOfAnotherOriginIsKept) {
  // A file of the user's where v1 installed none: v1 kept it, so v2 replaces nothing of it either.
  MemoryFs fresh;
  files = fresh;
  files.AddDrive('D');
  files.AddFile(kPack + "\\install.exe", std::string("MZ installer"));
  files.AddFile(kProposal + "\\writer.exe", std::string("the user's own writer"));
  PutPack(files, kV1);
  EXPECT_EQ(InstallWith({"/S", "/REPLACE"}, files, registry, platform),
            install::kSilentWithErrors | install::kSilentFileKept);
  PutPack(files, kV2);
  EXPECT_EQ(InstallWith({"/S", "/REPLACE"}, files, registry, platform),
            install::kSilentWithErrors | install::kSilentFileKept);
  EXPECT_EQ(In("writer.exe"), "the user's own writer");
  EXPECT_EQ(In("writer.exe.bak"), "MZ writer 2");
  EXPECT_EQ(In("help.txt"), "help 2");
}

TEST(SilentArguments, ReadTheConventionsAndNameAWrongArgument) {
  std::string error;
  auto options =
      install::ParseSilentArguments({"/s", "-SHORTCUTS", "--Log=C:\\install log.txt", "/D=C:\\Program", "Files\\X"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_TRUE(options->shortcuts);
  EXPECT_FALSE(options->replace);
  EXPECT_TRUE(install::ParseSilentArguments({"/S", "-replace"}, error)->replace);
  EXPECT_EQ(options->logFile, "C:\\install log.txt");
  EXPECT_EQ(options->targetFolder, "C:\\Program Files\\X");
  EXPECT_FALSE(options->help);
  EXPECT_TRUE(install::ParseSilentArguments({"/?"}, error)->help);
  EXPECT_TRUE(install::ParseSilentArguments({"--help"}, error)->help);
  EXPECT_TRUE(install::ParseSilentArguments({"--version"}, error)->version);
  EXPECT_FALSE(options->version);
  // What is no option of ours stays part of the folder behind /D=, though it begins with "-" or "/".
  EXPECT_EQ(install::ParseSilentArguments({"/D=C:\\Мои", "-игры", "/x"}, error)->targetFolder, "C:\\Мои -игры /x");

  const std::pair<std::vector<std::string>, const char*> wrong[] = {
      {{"/QUIET"}, "неизвестный параметр «/QUIET»"},
      {{"setup.ini"}, "неизвестный параметр «setup.ini»"},
      {{"/LOG"}, "параметру /LOG нужен файл: /LOG=<файл>"},
      {{"/DIR="}, "параметру /DIR нужна папка: /DIR=<папка>"},
      {{"-d="}, "параметру /D нужна папка: /D=<папка>"},
      {{"/"}, "неизвестный параметр «/»"},
      {{"/DIR=C:\\a", "/D=C:\\b"}, "папка установки задана второй раз"},
      {{"/S=1"}, "параметр «/S=1» пишется без значения"},
      {{"--version=2"}, "параметр «--version=2» пишется без значения"},
      {{"/REPLACE=yes"}, "параметр «/REPLACE=yes» пишется без значения"},
      // /D= comes last: an option behind it is the command line's order gone wrong, never a folder name.
      {{"/D=C:\\Игры", "/S"}, "параметр /D= пишется последним, а после него стоит «/S» (папку с пробелами можно "
                              "задать и так: \"/DIR=<папка>\")"},
      {{"/D=C:\\a", "b", "--Log=C:\\l.txt"}, "параметр /D= пишется последним, а после него стоит «--Log=C:\\l.txt» "
                                              "(папку с пробелами можно задать и так: \"/DIR=<папка>\")"},
      {{"-d=C:\\a", "/dir=C:\\b"}, "параметр /D= пишется последним, а после него стоит «/dir=C:\\b» (папку с "
                                     "пробелами можно задать и так: \"/DIR=<папка>\")"},
  };
  for (const auto& [arguments, message] : wrong) {
    EXPECT_FALSE(install::ParseSilentArguments(arguments, error).has_value()) << message;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
