// The pack's one rule set through the three programs that keep it: each bad input of the table is
// refused by kitwright-cli's build, flagged by its verify in a pack that holds it (made with the
// description writer, as the build made such packs before it refused them), and reported by the
// installer's silent run. Portable: everything on file systems in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "install/silent.h"
#include "kitcli/cli.h"
#include "kitcli/verify.h"
#include "kitcli_memoryhost.h"
#include "memoryfs.h"
#include "memoryregistry.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"
#include "packformat/rules.h"

namespace {

using packformat::Fault;
using testsupport::MemoryFs;

// What a row puts on the command line in place of the good input of its kind.
enum class Input { Company, Program, File, Registry };

struct RuleRow {
  const char* name;
  Input input;
  std::string option;  // as the command line takes it (ASCII, as the pack holds it)
  // The build: the input its message names, and the fault and part it gives the reason of.
  std::string named;
  Fault fault;
  std::string part;
  // verify on a pack that holds the input: its findings, exactly.
  std::vector<std::string> findings;
  // The installer: its exit status and a line its log holds.
  int status;
  std::string logged;
};

const std::string kLong248(248, 'a');
const std::string kLong251(251, 'a');

constexpr int kNotWritten = install::kSilentWithErrors | install::kSilentRegistryNotWritten;
constexpr int kRefusedName = install::kSilentWithErrors | install::kSilentUnsafeName;
constexpr int kNotStarted = install::kSilentNotStarted;

std::string RegistryFinding(const std::string& why) {
  return "registry.ini: запись 2: " + why + ": установщик её не запишет";
}
const std::string kNoFiles =
    "deploy.ini: нет ни одной записи файла: установщику нечего устанавливать, он не запустится";
const std::string kNoFilesLogged =
    "Внимание! В описании пакета нет ни одного файла для установки:\nD:\\pack\\deploy.ini\nУстановка невозможна.";
const std::string kTypeIs = "не 1 (строка), 2 (DWORD) и не 3 (двоичный)";
const std::string kHiveIs =
    "не HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS или HKEY_PERFORMANCE_DATA";
const std::string kNumberIs = "не целое число от -2147483648 до 2147483647";
const std::string kEdge =
    "оно начинается или оканчивается пробелом или точкой, а Windows отбрасывает их в именах папок";

const RuleRow kRows[] = {
    // Registry items: an unknown type or hive, a value the installer cannot read as a number.
    {"TypeFour", Input::Registry, "/REG=4/HKEY_CURRENT_USER/Software\\Acme/v/x",
     "4/HKEY_CURRENT_USER/Software\\Acme/v/x", Fault::RegistryType, "4", {RegistryFinding("тип «4» " + kTypeIs)},
     kNotWritten,
     "Внимание! Ошибка №08! Параметр реестра Software\\Acme\\v НЕ записан: тип «4» " + kTypeIs},
    {"TypeString", Input::Registry, "/REG=string/HKEY_CURRENT_USER/Software\\Acme/v/x",
     "string/HKEY_CURRENT_USER/Software\\Acme/v/x", Fault::RegistryType, "string",
     {RegistryFinding("тип «string» " + kTypeIs)}, kNotWritten, "НЕ записан: тип «string»"},
    {"HiveHkcu", Input::Registry, "/REG=1/HKCU/Software\\Acme/v/x", "1/HKCU/Software\\Acme/v/x", Fault::RegistryHive,
     "HKCU", {RegistryFinding("улей «HKCU» " + kHiveIs)}, kNotWritten,
     "Внимание! Ошибка №08! Параметр реестра Software\\Acme\\v НЕ записан: улей «HKCU» " + kHiveIs},
    {"HiveFive", Input::Registry, "/REG=1/five/Software\\Acme/v/x", "1/five/Software\\Acme/v/x", Fault::RegistryHive,
     "five", {RegistryFinding("улей «five» " + kHiveIs)}, kNotWritten, "НЕ записан: улей «five»"},
    {"Hexadecimal", Input::Registry, "/REG=2/HKEY_CURRENT_USER/Software\\Acme/v/0x10",
     "2/HKEY_CURRENT_USER/Software\\Acme/v/0x10", Fault::RegistryNumber, "0x10",
     {RegistryFinding("значение «0x10» " + kNumberIs)}, kNotWritten,
     "Внимание! Ошибка №08! Значение «0x10» параметра реестра Software\\Acme\\v не является целым числом от "
     "-2147483648 до 2147483647. Параметр НЕ записан."},
    {"Unsigned", Input::Registry, "/REG=2/HKEY_CURRENT_USER/Software\\Acme/v/4294967295",
     "2/HKEY_CURRENT_USER/Software\\Acme/v/4294967295", Fault::RegistryNumber, "4294967295",
     {RegistryFinding("значение «4294967295» " + kNumberIs)}, kNotWritten, "Значение «4294967295» параметра реестра"},
    // The target folder's placeholder is text: no number, whatever the folder would be.
    {"AppInADword", Input::Registry, "/REG=2/HKEY_CURRENT_USER/Software\\Acme/v/{app}",
     "2/HKEY_CURRENT_USER/Software\\Acme/v/{app}", Fault::RegistryNumber, "{app}",
     {RegistryFinding("значение «{app}» " + kNumberIs)}, kNotWritten, "Значение «{app}» параметра реестра"},
    {"Bytes", Input::Registry, "/REG=3/HKEY_CURRENT_USER/Software\\Acme/v/01 02 03",
     "3/HKEY_CURRENT_USER/Software\\Acme/v/01 02 03", Fault::RegistryNumber, "01 02 03",
     {RegistryFinding("значение «01 02 03» " + kNumberIs)}, kNotWritten, "Значение «01 02 03» параметра реестра"},
    // A key path typed with "/": the installer would write X = "Name/val" into HKCU\Software.
    {"KeyPathWithSlashes", Input::Registry, "/REG=1/HKEY_CURRENT_USER/Software/X/Name/val",
     "1/HKEY_CURRENT_USER/Software/X/Name/val", Fault::RegistryKeySlash, "Software",
     {RegistryFinding("путь ключа «Software» из одного уровня, а в значении за ним есть «/»: уровни пути "
                      "разделяются знаком «\\», а не «/»")},
     kNotWritten, "Параметр реестра Software\\X НЕ записан: путь ключа «Software»"},
    {"PartsMissing", Input::Registry, "/REG=1/HKEY_CURRENT_USER/Software", "1/HKEY_CURRENT_USER/Software",
     Fault::RegistryParts, "",
     {RegistryFinding("частей меньше пяти (тип/улей/путь/имя/значение, не меньше четырёх «/»)")}, kNotWritten,
     "НЕ записан: частей меньше пяти"},
    // Files the build used to drop without a word, leaving a pack with no files.
    {"FolderPath", Input::File, "/FILE=bin/", "C:\\work\\bin\\", Fault::NoFileName, "", {kNoFiles}, kNotStarted,
     kNoFilesLogged},
    {"FolderItself", Input::File, "/FILE=bin/.", "C:\\work\\bin\\.", Fault::NoFileName, "", {kNoFiles}, kNotStarted,
     kNoFilesLogged},
    {"DotFile", Input::File, "/FILE=bin/.profile", "C:\\work\\bin\\.profile", Fault::DotFile, "", {kNoFiles},
     kNotStarted, kNoFilesLogged},
    // Names whose ".bak" is longer than a name can be.
    {"NameOf252", Input::File, "/FILE=bin/" + kLong248 + ".txt", "C:\\work\\bin\\" + kLong248 + ".txt",
     Fault::NameTooLong, "",
     {"deploy.ini: запись 3 (" + kLong248 + ".txt): " + packformat::FaultText(Fault::NameTooLong) +
      ": установщик его не установит"},
     kRefusedName, "Внимание! Ошибка №07! Недопустимое имя файла в описании пакета: «" + kLong248 + ".txt»"},
    {"NameOf255", Input::File, "/FILE=bin/" + kLong251 + ".txt", "C:\\work\\bin\\" + kLong251 + ".txt",
     Fault::NameTooLong, "",
     {"deploy.ini: запись 3 (" + kLong251 + ".txt): " + packformat::FaultText(Fault::NameTooLong) +
      ": установщик его не установит"},
     kRefusedName, "Недопустимое имя файла в описании пакета: «" + kLong251 + ".txt»"},
    // Company and program names no folder of the installer can have.
    {"ProgramEndingInABlank", Input::Program, "/PROGRAM=Blank ", "\"Blank \"", Fault::NameEdge, "",
     {"deploy.ini: запись 2: имя программы «Blank » не годится: " + kEdge + ": установщик не запустится"},
     kNotStarted, "Внимание! Название программы «Blank » не может быть именем папки: " + kEdge + "."},
    {"EmptyCompany", Input::Company, "/COMPANY=", "\"\"", Fault::NameBlank, "",
     {"deploy.ini: запись 1: имя компании «» не годится: оно пустое или из одних пробелов: установщик не запустится"},
     kNotStarted, "Внимание! Название компании «» не может быть именем папки: оно пустое или из одних пробелов."},
    {"BlankCompany", Input::Company, "/COMPANY=   ", "\"   \"", Fault::NameBlank, "",
     {"deploy.ini: запись 1: имя компании «   » не годится: оно пустое или из одних пробелов: установщик не "
      "запустится"},
     kNotStarted, "Название компании «   » не может быть именем папки: оно пустое"},
    {"CompanyEndingInADot", Input::Company, "/COMPANY=Acme Inc.", "\"Acme Inc.\"", Fault::NameEdge, "",
     {"deploy.ini: запись 1: имя компании «Acme Inc.» не годится: " + kEdge + ": установщик не запустится"},
     kNotStarted, "Название компании «Acme Inc.» не может быть именем папки"},
};

// A row prints as its input in a failure's message.
void PrintTo(const RuleRow& row, std::ostream* out) { *out << row.option; }

// The good inputs a row's own replaces: company, program, the program's executable, a registry value.
const char kCompany[] = "Acme";
const char kProgram[] = "Writer";
const char kGoodItem[] = "1/HKEY_CURRENT_USER/Software\\Acme/Good/x";

// ---- kitwright-cli in C:\Tools beside install.exe, started in C:\work where the author's files are.

class CliHost : public testsupport::MemoryCliHost {
 public:
  CliHost() {
    files.AddFile("C:\\Tools\\install.exe", "MZ install");
    files.AddFile("C:\\work\\src\\writer.exe", "MZ writer");
    files.AddFile("C:\\work\\bin\\.profile", "profile");
    files.AddFile("C:\\work\\bin\\" + kLong248 + ".txt", "248");
    files.AddFile("C:\\work\\bin\\" + kLong251 + ".txt", "251");
  }
};

std::vector<std::string> CommandLine(const RuleRow& row) {
  std::vector<std::string> line = {"build"};
  line.push_back(row.input == Input::Company ? row.option : std::string("/COMPANY=") + kCompany);
  line.push_back(row.input == Input::Program ? row.option : std::string("/PROGRAM=") + kProgram);
  line.push_back(row.input == Input::File ? row.option : "/FILE=src\\writer.exe");
  line.push_back(std::string("/REG=") + kGoodItem);
  if (row.input == Input::Registry) line.push_back(row.option);
  return line;
}

// ---- The pack as the description writer frames the same inputs, in D:\pack.

const std::string kPack = "D:\\pack";

std::string OptionValue(const std::string& option) { return option.substr(option.find('=') + 1); }

void AddPack(const RuleRow& row, MemoryFs& files) {
  files.AddDrive('D');
  files.AddFolder("C:\\Program Files");
  files.AddFolder(kPack + "\\data");
  const std::string company = row.input == Input::Company ? OptionValue(row.option) : kCompany;
  const std::string program = row.input == Input::Program ? OptionValue(row.option) : kProgram;
  std::string file = "C:\\work\\src\\writer.exe";
  if (row.input == Input::File) {
    file = "C:\\work\\" + OptionValue(row.option);
    std::replace(file.begin(), file.end(), '/', '\\');
  }
  std::vector<std::string> items = {kGoodItem};
  if (row.input == Input::Registry) items.push_back(OptionValue(row.option));
  files.AddFile(kPack + "\\deploy.ini", packformat::DeployText(company, program, {file}));
  files.AddFile(kPack + "\\registry.ini", packformat::RegistryText(items));
  files.AddFile(kPack + "\\libraries.ini", packformat::LibrariesText({}));
  fsys::Bytes packed = {'M', 'Z'};
  clsHuffman().EncodeByte(packed, static_cast<std::int32_t>(packed.size()));
  const packformat::FileEntry entry = packformat::SplitName(packformat::FileNameOf(file));
  if (!entry.baseName.empty()) files.AddFile(kPack + "\\data\\" + entry.baseName + ".dat", packed);
  for (const char* top : {"install.exe", "licence.txt", "Read.Me"}) files.AddFile(kPack + "\\" + top, "x");
}

// ---- The installer's silent run over it.

class Registry : public testsupport::MemoryRegistry {
 public:
  std::vector<std::string> written;  // the names of the pack's values the writers were given
  void RegWriteString(std::int32_t hive, const std::string& key, const std::string& name,
                      const std::string& data) override {
    written.push_back(name);
    MemoryRegistry::RegWriteString(hive, key, name, data);
  }
  void RegWriteDword(std::int32_t hive, const std::string& key, const std::string& name, std::int32_t data) override {
    written.push_back(name);
    MemoryRegistry::RegWriteDword(hive, key, name, data);
  }
  void RegWriteBinary(std::int32_t hive, const std::string& key, const std::string& name, std::int32_t data) override {
    written.push_back(name);
    MemoryRegistry::RegWriteBinary(hive, key, name, data);
  }
};

class Platform : public install::SilentPlatform, public install::EngineSystem, public install::LinkWriter {
 public:
  std::vector<std::string> log;
  void Log(const std::string& line) override { log.push_back(line); }
  void Report(const std::string& line) override { log.push_back(line); }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return packformat::Utf8ToCp1251(utf8); }
  std::string CurrentFolder() override { return "C:\\"; }
  std::string ToText(const std::string& ansi) override { return *packformat::Cp1251ToUtf8(ansi); }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string&, const std::string&) override {}
  std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string&, int) override { return 0; }
  double Random() override { return 0.5; }
  std::string OwnProgram() override { return ""; }
  std::string Today() override { return "20261225"; }
  std::string ProgramsFolder() override { return ""; }
  std::string DesktopFolder() override { return ""; }
  bool SaveLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                short) override {
    return false;
  }
};

class OneRuleSet : public testing::TestWithParam<RuleRow> {};

TEST_P(OneRuleSet, RefusedAtBuildFlaggedByVerifyAndReportedByTheInstaller) {
  const RuleRow& row = GetParam();

  // The build stops, names the input and says why, and writes nothing.
  CliHost host;
  const std::vector<std::string> before = host.files.List();
  std::string out, err;
  EXPECT_EQ(kitcli::Run(CommandLine(row), host, out, err), kitcli::kExitFailed);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(row.named), std::string::npos) << err;
  EXPECT_NE(err.find(packformat::FaultText(row.fault, row.part)), std::string::npos) << err;
  EXPECT_EQ(host.files.List(), before);

  // verify flags the pack that holds it.
  MemoryFs pack;
  AddPack(row, pack);
  const kitcli::VerifyReport report = kitcli::VerifyPack(pack, kPack);
  EXPECT_EQ(report.findings, row.findings);
  EXPECT_TRUE(report.warnings.empty());

  // The installer says it: a refused start, or the box of what it did not install.
  Registry registry;
  Platform platform;
  EXPECT_EQ(install::SilentInstall(install::SilentOptions(), kPack, pack, registry, platform, platform, platform),
            row.status);
  const bool logged = std::any_of(platform.log.begin(), platform.log.end(),
                                  [&](const std::string& line) { return line.find(row.logged) != std::string::npos; });
  EXPECT_TRUE(logged) << row.logged;
  // Nothing of a bad registry item is written; the good one beside it is.
  if (row.status != kNotStarted) {
    EXPECT_EQ(registry.written, std::vector<std::string>{"Good"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OneRuleSet, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.name); });

// The build, verify of the pack built and of the pack as the description writer frames it, and the
// installer, for one registry item and the value it must write.
void GoodInputsPass(const std::string& item, const std::string& written) {
  RuleRow good{"Good", Input::Registry, "/REG=" + item, "", Fault::Terminator,
               "", {}, install::kSilentDone, "Всё установлено (код 0)."};
  CliHost host;
  std::string out, err;
  EXPECT_EQ(kitcli::Run(CommandLine(good), host, out, err), kitcli::kExitDone) << err;
  EXPECT_EQ(out, "C:\\work\\Acme_Writer_4471\n");
  const kitcli::VerifyReport built = kitcli::VerifyPack(host.files, "C:\\work\\Acme_Writer_4471");
  EXPECT_TRUE(built.findings.empty()) << built.findings.front();
  const fsys::Bytes registryIni = host.files.FileBytes("C:\\work\\Acme_Writer_4471\\registry.ini");
  EXPECT_NE(std::string(registryIni.begin(), registryIni.end()).find(item + "`"), std::string::npos);

  MemoryFs pack;
  AddPack(good, pack);
  EXPECT_TRUE(kitcli::VerifyPack(pack, kPack).findings.empty());
  Registry registry;
  Platform platform;
  EXPECT_EQ(install::SilentInstall(install::SilentOptions(), kPack, pack, registry, platform, platform, platform),
            install::kSilentDone);
  ASSERT_EQ(registry.writes.size(), 2u);
  EXPECT_EQ(registry.writes[1], written);
}

// The same inputs done right pass all three: the rules refuse nothing the installer installs. A text
// value with the target folder's placeholder is built and checked as typed, and installed with the folder.
TEST(OneRuleSet, TheGoodInputsPassAllThree) {
  for (const auto& [item, written] :
       {std::pair<std::string, std::string>{"2/HKEY_CURRENT_USER/Software\\Acme/Count/-5",
                                            "DWORD -2147483647 Software\\Acme Count = -5"},
        {"1/HKEY_CURRENT_USER/Software\\Acme/Path/\"{app}\\writer.exe\" /s",
         "SZ -2147483647 Software\\Acme Path = \"C:\\Program Files\\Acme\\Writer\\writer.exe\" /s"}}) {
    SCOPED_TRACE(item);
    GoodInputsPass(item, written);
  }
}

}  // namespace
