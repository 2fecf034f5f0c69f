// The silent installation on an in-memory file system: the pack installed without a window, its log,
// its exit statuses, and the arguments that choose it. Portable: run natively and under Wine.
#include "install/silent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "install/messages.h"
#include "install/startup.h"
#include "memoryfs.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace {

using testsupport::MemoryFs;

const std::string kPack = "D:\\pack";
const std::string kProposal = "C:\\Program Files\\Acme\\Writer";

fsys::Bytes Encoded(const std::string& text) {
  fsys::Bytes bytes(text.begin(), text.end());
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

class RecordingRegistry : public install::RegistryWriters {
 public:
  std::vector<std::string> writes;
  void RegWriteString(std::int32_t hive, const std::string& key, const std::string& name, const std::string& data) override {
    writes.push_back(std::to_string(hive) + " " + key + " " + name + " sz " + data);
  }
  void RegWriteDword(std::int32_t hive, const std::string& key, const std::string& name, std::int32_t data) override {
    writes.push_back(std::to_string(hive) + " " + key + " " + name + " dword " + std::to_string(data));
  }
  void RegWriteBinary(std::int32_t hive, const std::string& key, const std::string& name, std::int32_t data) override {
    writes.push_back(std::to_string(hive) + " " + key + " " + name + " binary " + std::to_string(data));
  }
};

class RecordingPlatform : public install::SilentPlatform {
 public:
  std::vector<std::string> log;
  std::vector<std::string> started;
  void Log(const std::string& line) override { log.push_back(line); }
  std::string ToText(const std::string& ansi) override { return *packformat::Cp1251ToUtf8(ansi); }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return packformat::Utf8ToCp1251(utf8); }
  std::string CurrentFolder() override { return "C:\\"; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string&, const std::string& commandLine) override { started.push_back(commandLine); }
  double Random() override { return 0.5; }
  std::string programs = "C:\\Users\\u\\Programs";
  std::string desktop = "C:\\Users\\u\\Desktop";
  bool linksFail = false;
  std::vector<std::string> links;  // folder | name | target | icon | working folder
  std::string ProgramsFolder() override { return programs; }
  std::string DesktopFolder() override { return desktop; }
  bool SaveLink(const std::string& folder, const std::string& name, const std::string& target, const std::string& icon,
                const std::string& workingFolder) override {
    if (linksFail) return false;
    links.push_back(folder + " | " + name + " | " + target + " | " + icon + " | " + workingFolder);
    return true;
  }

  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

// A pack of two files and a library, with a value of each registry type, on drive D.
class Silent : public testing::Test {
 protected:
  Silent() {
    files.AddDrive('D');
    files.AddFolder("C:\\Program Files");
    files.AddFile(kPack + "\\deploy.ini",
                  packformat::DeployText("Acme", "Writer", {"C:\\s\\writer.exe", "C:\\s\\help.chm.txt", "C:\\s\\grid.ocx"}));
    files.AddFile(kPack + "\\registry.ini",
                  packformat::RegistryText({"1/HKEY_CURRENT_USER/Software\\Acme/Path/C:\\x", "2/HKEY_CURRENT_USER/Software\\Acme/Count/5",
                                            "3/HKEY_CURRENT_USER/Software\\Acme/Flags/-2"}));
    files.AddFile(kPack + "\\libraries.ini", packformat::LibrariesText({"C:\\s\\grid.ocx"}));
    files.AddFile(kPack + "\\data\\writer.dat", Encoded("MZ writer writer"));
    files.AddFile(kPack + "\\data\\help.dat", Encoded("help text"));
    files.AddFile(kPack + "\\data\\grid.dat", Encoded("MZ grid"));
  }
  int Install(const std::vector<std::string>& arguments = {"/S"}) {
    std::string error;
    const auto options = install::ParseSilentArguments(arguments, error);
    EXPECT_TRUE(options.has_value()) << error;
    return install::SilentInstall(*options, kPack, files, registry, platform);
  }
  std::string Text(const std::string& path) const {
    const fsys::Bytes bytes = files.FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  MemoryFs files;
  RecordingRegistry registry;
  RecordingPlatform platform;
};

TEST_F(Silent, InstallsEverythingIntoTheProposalAndLogsTheWizardsStatusLines) {
  EXPECT_EQ(Install(), install::kSilentDone);
  EXPECT_EQ(files.List(kProposal), (std::vector<std::string>{kProposal + "\\grid.ocx", kProposal + "\\help.chm.txt",
                                                             kProposal + "\\writer.exe"}));
  EXPECT_EQ(Text(kProposal + "\\writer.exe"), "MZ writer writer");
  EXPECT_EQ(registry.writes, (std::vector<std::string>{"-2147483647 Software\\Acme Path sz C:\\x",
                                                       "-2147483647 Software\\Acme Count dword 5",
                                                       "-2147483647 Software\\Acme Flags binary -2"}));
  EXPECT_EQ(platform.started,
            std::vector<std::string>{"\"C:\\windows\\system32\\regsvr32.exe\" /s \"" + kProposal + "\\grid.ocx\""});
  EXPECT_TRUE(platform.Logged("Папка установки: " + kProposal));
  EXPECT_TRUE(platform.Logged(kProposal + "\\writer.exe"));
  EXPECT_TRUE(platform.Logged("Установка завершена"));
  EXPECT_EQ(platform.log.back(), "Всё установлено (код 0).");
  // A status line is logged once however many ticks show it.
  EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "Распаковка архива..."), 3);
}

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
  const std::string link = " | Writer | " + kProposal + "\\writer.exe | " + kProposal + "\\writer.exe,0 | " + kProposal;
  EXPECT_EQ(platform.links, (std::vector<std::string>{"C:\\Users\\u\\Desktop" + link,
                                                      "C:\\Users\\u\\Programs\\Acme\\Writer" + link}));
  EXPECT_TRUE(files.HasFolder("C:\\Users\\u\\Programs\\Acme\\Writer"));
  EXPECT_TRUE(platform.Logged("Ярлык создан: C:\\Users\\u\\Desktop\\Writer.lnk"));

  // Installed again: the program group exists, and the page offers no shortcut.
  platform.links.clear();
  EXPECT_EQ(Install({"/S", "/SHORTCUTS"}), install::kSilentDone);
  EXPECT_TRUE(platform.links.empty());

  // No Programs folder: the desktop's only.
  platform.programs.clear();
  platform.links.clear();
  EXPECT_EQ(Install({"/S", "/SHORTCUTS"}), install::kSilentDone);
  EXPECT_EQ(platform.links, std::vector<std::string>{"C:\\Users\\u\\Desktop" + link});

  // A shortcut that cannot be written is logged and said by the exit status.
  platform.linksFail = true;
  EXPECT_EQ(Install({"/S", "/SHORTCUTS"}), install::kSilentWithErrors | install::kSilentNoShortcut);
  EXPECT_TRUE(platform.Logged("Ярлык НЕ создан: C:\\Users\\u\\Desktop\\Writer.lnk"));

  // Without /SHORTCUTS nothing is asked of the shell.
  platform.linksFail = false;
  platform.links.clear();
  EXPECT_EQ(Install(), install::kSilentDone);
  EXPECT_TRUE(platform.links.empty());
}

// Each fault of a pack or a target: what the log says and what the exit status says.
struct FaultCase {
  const char* name;
  std::function<void(MemoryFs&)> damage;
  int status;
  std::vector<std::string> logged;  // lines the log must hold
};

const FaultCase kFaultCases[] = {
    {"MissingPackedFile", [](MemoryFs& f) { ASSERT_TRUE(f.Remove(kPack + "\\data\\help.dat")); },
     install::kSilentWithErrors | install::kSilentNotCopied | install::kSilentNotUnpacked,
     {install::ErrorText(install::ErrorBox::NotCopied), install::ErrorText(install::ErrorBox::NotUnpacked)}},
    {"DamagedPackedFile",
     [](MemoryFs& f) {
       fsys::Bytes bytes = f.FileBytes(kPack + "\\data\\help.dat");
       bytes.back() ^= 0x01;
       f.AddFile(kPack + "\\data\\help.dat", bytes);
     },
     install::kSilentWithErrors | install::kSilentNotUnpacked, {install::ErrorText(install::ErrorBox::NotUnpacked)}},
    {"RefusedName",
     [](MemoryFs& f) { f.AddFile(kPack + "\\deploy.ini", packformat::DeployText("Acme", "Writer", {"C:\\s\\writer.exe"}) + "..\\..\\evil/exe`\r\n"); },
     install::kSilentWithErrors | install::kSilentUnsafeName,
     {install::ErrorText(install::ErrorBox::UnsafeName, "..\\..\\evil.exe")}},
    {"RegistryValueNotANumber",
     [](MemoryFs& f) { f.AddFile(kPack + "\\registry.ini", packformat::RegistryText({"2/HKEY_USERS/S/Count/many"})); },
     install::kSilentWithErrors | install::kSilentNotANumber,
     {install::ErrorText(install::ErrorBox::NotANumber, "S\\Count", "many")}},
    {"TargetThatCannotBeCreated",
     [](MemoryFs& f) { f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::MakeFolder; }; },
     install::kSilentNotStarted,
     {"Папку установки C:\\Program Files\\Acme\\Writer не удалось создать. Установка не начата (код 1)."}},
    {"TargetThatTakesNoFiles",
     [](MemoryFs& f) { f.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::Copy; }; },
     install::kSilentWithErrors | install::kSilentNotCopied | install::kSilentNotUnpacked,
     {install::ErrorText(install::ErrorBox::NotCopied), "Установка завершена с ошибками (код 19)."}},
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
  for (const std::string& line : GetParam().logged) EXPECT_TRUE(platform.Logged(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentFaults, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The command line: the conventions of the common installers, and a named error for anything else.
TEST(SilentArguments, ReadTheConventionsAndNameAWrongArgument) {
  std::string error;
  auto options = install::ParseSilentArguments({"/s", "-SHORTCUTS", "/Log=C:\\install log.txt", "/D=C:\\Program", "Files\\X"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_TRUE(options->shortcuts);
  EXPECT_EQ(options->logFile, "C:\\install log.txt");
  EXPECT_EQ(options->targetFolder, "C:\\Program Files\\X");
  EXPECT_FALSE(options->help);
  EXPECT_TRUE(install::ParseSilentArguments({"/?"}, error)->help);

  const std::pair<std::vector<std::string>, const char*> wrong[] = {
      {{"/QUIET"}, "неизвестный параметр «/QUIET»"},
      {{"setup.ini"}, "неизвестный параметр «setup.ini»"},
      {{"/LOG"}, "параметру /LOG нужен файл: /LOG=<файл>"},
      {{"/DIR="}, "параметру /DIR нужна папка: /DIR=<папка>"},
      {{"/DIR=C:\\a", "/D=C:\\b"}, "папка установки задана второй раз"},
      {{"/S=1"}, "параметр «/S=1» пишется без значения"},
  };
  for (const auto& [arguments, message] : wrong) {
    EXPECT_FALSE(install::ParseSilentArguments(arguments, error).has_value()) << message;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
