// kitwright-cli: the pack check on a good pack and on damaged copies of it, in memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "kitcli/cli.h"
#include "kitcli/project.h"
#include "kitcli/verify.h"
#include "kitcli_memoryhost.h"
#include "memoryfs.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::RunCli;

using fsys::Bytes;

// Runs kitwright-cli on an in-memory file system and compares reports, exit statuses and output
// files with exact expected values. Three groups follow one another: VerifyPack called directly on
// a pack built by hand, the whole command line through RunCli, and the project file parser alone.
// In the tables a case carries a change to make to the scene and the text it must lead to; the
// change has to be made before the code under test runs, since that code sees nothing but the
// memory file system. Messages are compared in UTF-8, while paths in the file system are in code
// page 1251.
const char kPack[] = "C:\\Tools\\Acme_Writer_17";

// Byte for byte, with no conversion: Cyrillic text has to be in code page 1251 already if the pack
// is to hold it that way.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Packed(const std::string& content) {
  Bytes bytes = B(content);
  // EncodeByte works in place: the vector goes in as plain content and comes out as the packed
  // stream, so the size handed over is that of the plain content.
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// A pack as the pack build lays it out, by file name in the pack directory; the cases damage it
// before it is put into memory.
struct Pack {
  std::map<std::string, Bytes> files;

  // The description files come from the functions of packformat, the packed files from the codec,
  // so a case differs from a well-formed pack by its damage alone. Deploy records count from 1
  // with the two names first: writer.exe is record 3, help.chm.txt record 4, grid.ocx record 5,
  // the numbers the findings quote.
  static Pack Good() {
    Pack pack;
    // help.chm.txt has two dots on purpose: the name is split at the first one, giving the record
    // help/chm.txt and the packed file data\help.dat.
    const std::vector<std::string> paths = {"C:\\src\\writer.exe", "C:\\src\\help.chm.txt", "C:\\lib\\grid.ocx"};
    pack.Text("deploy.ini", packformat::DeployText("Acme", "Writer", paths));
    pack.Text("registry.ini", packformat::RegistryText({"1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Path/C:\\x",
                                                        "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"}));
    // The library is also the third file of the deploy list; a library without such a file is a
    // finding of its own.
    pack.Text("libraries.ini", packformat::LibrariesText({"C:\\lib\\grid.ocx"}));
    pack.files["data\\writer.dat"] = Packed("MZ the program, the program, the program");
    pack.files["data\\help.dat"] = Packed("help text help text");
    pack.files["data\\grid.dat"] = Packed("a library");
    pack.Text("install.exe", "MZ installer");
    pack.Text("licence.txt", "licence");
    pack.Text("Read.Me", "read me");
    return pack;
  }
  // Replaces the whole file if the name is already there, which is how the cases overwrite a
  // description file.
  void Text(const std::string& name, const std::string& text) { files[name] = B(text); }
  // The name must be in the pack: at() throws for an unknown one, so a misspelt name in a case
  // fails instead of adding an empty file.
  std::string Get(const std::string& name) const {
    const Bytes& bytes = files.at(name);
    return std::string(bytes.begin(), bytes.end());
  }
  // Changes every occurrence. When `from` does not occur the file stays as it was, so a case whose
  // text no longer matches shows up as findings that are missing.
  void Replace(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = Get(name);
    // The search goes on behind the inserted text. EmptyRecordBetweenFiles needs this: its
    // replacement begins with the very text searched for, and a search from the same place would
    // find it again without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    Text(name, text);
  }
  // Copies the files as they are at this moment; damage done to the pack afterwards does not reach
  // the memory file system.
  void Into(testsupport::MemoryFs& memory) const {
    memory.AddFolder(std::string(kPack) + "\\data");
    for (const auto& [name, bytes] : files) memory.AddFile(std::string(kPack) + "\\" + name, bytes);
  }
};

// Each case damages the good pack one way; the check must name exactly these findings, in order.
struct VerifyCase {
  const char* name;
  // Gets its own copy of the good pack, so the order of the cases does not matter.
  std::function<void(Pack&)> damage;
  std::vector<std::string> findings;
  // Empty by default, so a case that leaves it out still requires that there be no warnings.
  std::vector<std::string> warnings = {};
};

// One fault can bring on others, and these are listed too. In LfOnlyDeploy the two characters
// dropped after a record's mark are the LF and the first letter: writer/exe becomes riter/exe, so
// data\riter.dat is looked for, and grid.ocx, now rid.ocx, is no longer there for the library. In
// CrOnlyRegistry the CR and the digit 2 are dropped, which leaves the second record with an empty
// type.
const VerifyCase kVerifyCases[] = {
    {"GoodPack", [](Pack&) {}, {}},
    // Packed files: missing, cut short, a flipped bit, empty, not a stream, a stream of no data.
    {"MissingPackedFile", [](Pack& p) { p.files.erase("data\\help.dat"); },
     {"data\\help.dat: нет упакованного файла (запись 4, help.chm.txt)"}},
    {"TruncatedPackedFile",
     [](Pack& p) { p.files["data\\writer.dat"].resize(p.files["data\\writer.dat"].size() - 3); },
     {"data\\writer.dat: не распаковывается: сжатый поток повреждён (его данные не сходятся с заголовком или "
      "контрольной суммой) (запись 3, writer.exe)"}},
    {"FlippedBitInPackedFile", [](Pack& p) { p.files["data\\grid.dat"].end()[-2] ^= 0x01; },
     {"data\\grid.dat: не распаковывается: сжатый поток повреждён (его данные не сходятся с заголовком или "
      "контрольной суммой) (запись 5, grid.ocx)"}},
    {"EmptyPackedFile", [](Pack& p) { p.files["data\\grid.dat"].clear(); },
     {"data\\grid.dat: пуст: установщик его не распакует (запись 5, grid.ocx)"}},
    {"NotAStream", [](Pack& p) { p.Text("data\\grid.dat", "plain library bytes"); },
     {"data\\grid.dat: не распаковывается: это не сжатый поток (в начале нет его метки HE3 или HE0) (запись 5, "
      "grid.ocx)"}},
    {"StreamOfNoData", [](Pack& p) { p.files["data\\grid.dat"] = {'H', 'E', '3', 13, 0, 0, 0, 0, 0, 0, 0}; },
     {"data\\grid.dat: сжатый поток без данных: установщик записал бы его байты как есть (запись 5, grid.ocx)"}},
    {"StreamClaimingMoreThanChecked",
     [](Pack& p) {
       // The stream stays as short as it was; only the size it claims is changed.
       Bytes& b = p.files["data\\grid.dat"];
       // Bytes 5 to 8, lowest first, now read 0x7FFFFFFF, the 2147483647 of the finding. The size
       // is reported, not a damaged stream, so the claim is judged before the data is.
       b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF, b[8] = 0x7F;
     },
     {"data\\grid.dat: распаковывается в 2147483647 байт, больше, чем проверяется (запись 5, grid.ocx)"}},
    {"StoredStreamIsGood", [](Pack& p) { p.files["data\\grid.dat"] = {'H', 'E', '0', 13, 'x'}; }, {}},
    // The pack's other files where the installer looks for them; it does without the licence and the
    // read-me, so their absence is a warning only.
    {"MissingInstaller", [](Pack& p) { p.files.erase("install.exe"); }, {"install.exe: нет установщика install.exe"}},
    {"MissingLicenceAndReadMe",
     [](Pack& p) {
       // Both go at once to fix the order of the two warnings, the licence before the read-me,
       // while the list of findings stays empty.
       p.files.erase("licence.txt");
       p.files.erase("Read.Me");
     },
     {},
     {"licence.txt: предупреждение: нет лицензии licence.txt: установщик покажет пустую страницу лицензии",
      "Read.Me: предупреждение: нет файла Read.Me: установщику нечего будет открыть в конце установки"}},
    {"MissingDescriptionFile", [](Pack& p) { p.files.erase("registry.ini"); },
     {"registry.ini: нет файла: установщик не запустится"}},
    {"DescriptionTooLongToSearch", [](Pack& p) { p.Text("libraries.ini", std::string(40000, 'x') + "`\r\n"); },
     {"libraries.ini: длиннее 32767 знаков: установщик не запустится"}},
    // Line ends: a description file saved with LF or CR alone loses the first character of every
    // record after the first, which the check follows into the files it then misses.
    {"LfOnlyDeploy", [](Pack& p) { p.Replace("deploy.ini", "\r\n", "\n"); },
     {"deploy.ini: запись 1 оканчивается одним LF вместо CR LF: установщик отбрасывает два знака за каждым «`» "
      "и теряет начало следующих записей",
      "data\\riter.dat: нет упакованного файла (запись 3, riter.exe)",
      "data\\elp.dat: нет упакованного файла (запись 4, elp.chm.txt)",
      "data\\rid.dat: нет упакованного файла (запись 5, rid.ocx)",
      "libraries.ini: запись 1 (grid.ocx): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"CrOnlyRegistry", [](Pack& p) { p.Replace("registry.ini", "\r\n", "\r"); },
     {"registry.ini: запись 1 оканчивается одним CR вместо CR LF: установщик отбрасывает два знака за каждым «`» "
      "и теряет начало следующих записей",
      "registry.ini: запись 2: тип «» не 1 (строка), 2 (DWORD) и не 3 (двоичный): установщик её не запишет"}},
    {"TextAfterTheLastRecord", [](Pack& p) { p.Text("libraries.ini", p.Get("libraries.ini") + "extra.dll\r\n"); },
     {"libraries.ini: текст после последней записи (после знака «`») установщик не читает"}},
    {"MoreThan255Records",
     [](Pack& p) {
       // One record above the limit of 255. Each is valid by itself, so the count is the single
       // finding.
       std::vector<std::string> items(256, "1/HKEY_CURRENT_USER/Software\\A/v/x");
       p.Text("registry.ini", packformat::RegistryText(items));
     },
     {"registry.ini: больше 255 записей: установщик читает только первые 255"}},
    // Records the installer reads otherwise than the author meant.
    {"EmptyRecordBetweenFiles", [](Pack& p) { p.Replace("deploy.ini", "writer/exe`\r\n", "writer/exe`\r\n`\r\n"); },
     {"deploy.ini: запись 4 пуста или без «/»: установщик всё равно берёт её за файл, и до последнего файла "
      "пакета не доходит",
      "libraries.ini: запись 1 (grid.ocx): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"NoFiles", [](Pack& p) { p.Text("deploy.ini", packformat::DeployText("Acme", "Writer", {})); },
     {"deploy.ini: нет ни одной записи файла: установщику нечего устанавливать, он не запустится",
      "libraries.ini: запись 1 (grid.ocx): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"TwoFilesOfOneBaseName",
     [](Pack& p) { p.Replace("deploy.ini", "help/chm.txt", "writer/txt"); },
     {"deploy.ini: записи 3 и 4 (writer.exe, writer.txt) делят упакованный файл data\\writer.dat: обе установятся "
      "с одним содержимым"}},
    {"LibraryNotAmongTheFiles", [](Pack& p) { p.Text("libraries.ini", packformat::LibrariesText({"C:\\x\\Other.dll"})); },
     {"libraries.ini: запись 1 (Other.dll): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"LibraryMatchedWithoutRegardToCase", [](Pack& p) { p.Text("libraries.ini", packformat::LibrariesText({"GRID.OCX"})); },
     {}},
    // Names the installer refuses, since they would reach outside the target folder, and numbers it
    // cannot read.
    {"RefusedFileName", [](Pack& p) { p.Replace("deploy.ini", "help/chm.txt", "..\\..\\help/chm.txt"); },
     {"deploy.ini: запись 4 (..\\..\\help.chm.txt): это не простое имя файла (знак \\ / : * ? \" < > |, "
      "управляющий знак, точка или пробел в конце, имя устройства вроде CON или NUL): установщик его не установит"}},
    {"RefusedLibraryName", [](Pack& p) { p.Text("libraries.ini", "C:\\evil.dll`\r\n"); },
     {"libraries.ini: запись 1 (C:\\evil.dll): не простое имя файла, установщик её не зарегистрирует"}},
    {"DeviceName", [](Pack& p) { p.Replace("deploy.ini", "grid/ocx", "con/ocx"); },
     {"deploy.ini: запись 5 (con.ocx): это не простое имя файла (знак \\ / : * ? \" < > |, управляющий знак, "
      "точка или пробел в конце, имя устройства вроде CON или NUL): установщик его не установит",
      "libraries.ini: запись 1 (grid.ocx): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"UnsafeProgramName", [](Pack& p) { p.Replace("deploy.ini", "Writer`", "..\\..\\Windows`"); },
     {"deploy.ini: запись 2: имя программы «..\\..\\Windows» не годится: оно ведёт за пределы папки, в которой "
      "создаётся: установщик не запустится"}},
    {"NotANumber", [](Pack& p) { p.Text("registry.ini", packformat::RegistryText({"2/HKEY_USERS/S/n/0x10"})); },
     {"registry.ini: запись 1: значение «0x10» не целое число от -2147483648 до 2147483647: установщик её не "
      "запишет"}},
    {"UnknownTypeAndHive",
     [](Pack& p) {
       // Two faults in two records, to show that the check goes on after the first. The second
       // record has a known hive in small letters: hives are compared with regard to case, unlike
       // library names, where GRID.OCX matches grid.ocx.
       p.Text("registry.ini", packformat::RegistryText({"4/HKEY_CURRENT_USER/S/n/v", "1/hkey_current_user/S/n/v"}));
     },
     {"registry.ini: запись 1: тип «4» не 1 (строка), 2 (DWORD) и не 3 (двоичный): установщик её не запишет",
      "registry.ini: запись 2: улей «hkey_current_user» не HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, "
      "HKEY_LOCAL_MACHINE, HKEY_USERS или HKEY_PERFORMANCE_DATA: установщик её не запишет"}},
};

// Holds no state; it only ties the table to the test body, which builds a new pack and file system
// for each case.
class Verify : public testing::TestWithParam<VerifyCase> {};

// Both lists are compared whole, so an extra finding, a missing one or another order fails the
// case just as a wrong text does.
TEST_P(Verify, NamesEveryFaultOnItsOwnLine) {
  Pack pack = Pack::Good();
  GetParam().damage(pack);
  testsupport::MemoryFs memory;
  pack.Into(memory);
  const kitcli::VerifyReport report = kitcli::VerifyPack(memory, kPack);
  EXPECT_EQ(report.findings, GetParam().findings);
  EXPECT_EQ(report.warnings, GetParam().warnings);
}

// The case's name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and wants the names unique, so a new case needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, Verify, testing::ValuesIn(kVerifyCases),
                         [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// A hostile pack never makes the check read more than its limits: files above them are findings.
TEST(VerifyLimits, FilesAboveTheLimitsAreFindingsAndNotRead) {
  // The three limits are tried one after another on the same pack, each step raising the limit
  // that stopped the step before it.
  Pack pack = Pack::Good();
  // 10000 bytes of two equally frequent values: a Huffman code spends one bit on each, so the data
  // alone takes 1250 bytes, above the first packed limit of 1000 and far below the later one of
  // 1048576.
  pack.files["data\\writer.dat"] = Packed(std::string(5000, 'a') + std::string(5000, 'b'));
  testsupport::MemoryFs memory;
  pack.Into(memory);
  kitcli::VerifyLimits limits;
  // deploy.ini has 55 bytes (7 + 9 + 13 + 15 + 11, each record with its three closing characters)
  // and registry.ini is longer still, while libraries.ini has 11 and passes.
  limits.descriptionBytes = 40;
  // Already too small for writer.dat, yet the first check does not report it: with deploy.ini
  // unread no file records are known, so neither packed files nor the library's file can be
  // missed.
  limits.packedBytes = 1000;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits).findings,
            (std::vector<std::string>{"deploy.ini: не читается или больше 40 байт: установщик не запустится",
                                      "registry.ini: не читается или больше 40 байт: установщик не запустится"}));
  // Now all three description files are read, and the packed file's own limit is the next to be
  // met.
  limits.descriptionBytes = 1000;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits).findings,
            std::vector<std::string>{"data\\writer.dat: не читается или больше 1000 байт (запись 3, writer.exe)"});
  limits.packedBytes = 1 << 20;
  // One byte less than the 10000 that writer.dat unpacks to, so the case sits right at the edge of
  // the limit.
  limits.decodedBytes = 9999;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits).findings,
            std::vector<std::string>{
                "data\\writer.dat: распаковывается в 10000 байт, больше, чем проверяется (запись 3, writer.exe)"});
}

}  // namespace

// ---- The command line, on a file system in memory.

namespace cli {

using testsupport::MemoryFs;

// The text must exist in code page 1251, since the result is taken without looking whether the
// conversion gave one. A case about other characters passes its UTF-8 text straight to the command
// line, as NotAnsi does.
std::string Ansi(const std::string& utf8) { return *packformat::Utf8ToCp1251(utf8); }

// kitwright-cli in C:\Tools beside install.exe and auxrunner.exe, started in C:\work.
class MemoryHost : public testsupport::MemoryCliHost {
 public:
  // The base class is built with its default fraction, so the packs of these tests end in _4471.
  // C:\work is added as a folder because it is where a pack goes when no /O is given, and the
  // build refuses an output folder that does not exist.
  MemoryHost() {
    files.AddFile("C:\\Tools\\kitwright-cli.exe", "MZ cli");
    files.AddFile("C:\\Tools\\install.exe", "MZ install");
    files.AddFile("C:\\Tools\\auxrunner.exe", "MZ auxrunner");
    files.AddFolder("C:\\work");
  }
};

// Every file of a pack directory by its name in the pack, with its bytes.
std::map<std::string, Bytes> PackFiles(const MemoryFs& files, const std::string& dir) {
  // A map, so two packs compare equal whatever order their files were written in.
  std::map<std::string, Bytes> pack;
  // Cuts the directory and the backslash after it: C:\work\A_B_4471\data\x.dat becomes data\x.dat,
  // which lets packs in different places be compared. `dir` must therefore come without a closing
  // backslash. Folders that List returns count as entries too.
  for (const std::string& path : files.List(dir)) pack[path.substr(dir.size() + 1)] = files.FileBytes(path);
  return pack;
}

// The author's files of the cases, in C:\work\src: a program, a help file, a licence, a read-me and
// a library, Cyrillic names included.
void AddSources(MemoryFs& files) {
  // Where these files lie matters to the tests: the program is in src and the library in lib, so
  // both relative paths and a file that comes only from /LIB are tried.
  files.AddFile("C:\\work\\src\\writer.exe", "MZ writer writer writer");
  files.AddFile("C:\\work\\src\\" + Ansi(u8"справка.chm.txt"), "help");
  // This file and read.me are known to the build by their names: they become the licence and the
  // read-me at the top of the pack, and leaving either out brings a warning.
  files.AddFile("C:\\work\\src\\licence.txt", "licence text");
  files.AddFile("C:\\work\\src\\read.me", "read me");
  files.AddFile("C:\\work\\lib\\grid.ocx", "a library");
}

// The paths are given in several forms on purpose: relative, with a forward slash, and absolute.
// The library is named by /LIB alone and still becomes a file of the pack, the fifth, which makes
// it record 7 of deploy.ini after the two names and four other files.
const std::vector<std::string> kReference = {"build",
                                             u8"/COMPANY=Ромашка",
                                             u8"/PROGRAM=Редактор",
                                             "/FILE=src\\writer.exe",
                                             u8"/FILE=src/справка.chm.txt",
                                             "/FILE=C:\\work\\src\\licence.txt",
                                             "/FILE=src\\read.me",
                                             "/LIB=lib\\grid.ocx",
                                             u8"/REG=1/HKEY_CURRENT_USER/Software\\Ромашка/Path/C:\\Program Files\\Ромашка",
                                             "/REG=2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"};

// The command line builds exactly the pack the wizard's build makes of the same inputs, and reports
// the wizard's stages on standard error, the pack on standard output.
TEST(Cli, BuildsThePackTheWizardsBuildMakesOfTheSameInputs) {
  // Two separate hosts, one for each build: both draw the same number, so in a shared file system
  // the second build would find its directory already there.
  MemoryHost host;
  AddSources(host.files);
  const Outcome outcome = RunCli(host, kReference);
  ASSERT_EQ(outcome.status, kitcli::kExitDone) << outcome.err;
  // The directory is named in code page 1251 in the file system and in UTF-8 on standard output,
  // hence the two spellings.
  const std::string dir = "C:\\work\\" + Ansi(u8"Ромашка_Редактор_4471");
  EXPECT_EQ(outcome.out, u8"C:\\work\\Ромашка_Редактор_4471\n");

  MemoryHost reference;
  AddSources(reference.files);
  // Filled in by hand as the command line ought to resolve its arguments: absolute paths with
  // backslashes, text in code page 1251, and the library added at the end of the files.
  kitwright::BuildInput input;
  input.company = Ansi(u8"Ромашка");
  input.program = Ansi(u8"Редактор");
  input.files = {"C:\\work\\src\\writer.exe", "C:\\work\\src\\" + Ansi(u8"справка.chm.txt"),
                 "C:\\work\\src\\licence.txt", "C:\\work\\src\\read.me", "C:\\work\\lib\\grid.ocx"};
  input.libraries = {"C:\\work\\lib\\grid.ocx"};
  input.registryItems = {Ansi(u8"1/HKEY_CURRENT_USER/Software\\Ромашка/Path/C:\\Program Files\\Ромашка"),
                         "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"};
  input.programFolder = "C:\\Tools";
  input.packFolder = "C:\\work";
  const kitwright::BuildResult result = kitwright::Build(input, reference.files, reference.random);
  // Stops here if the directories differ, since the comparison below would then read a folder that
  // is not there.
  ASSERT_EQ(result.packDir, dir);
  const auto built = PackFiles(host.files, dir);
  EXPECT_EQ(built, PackFiles(reference.files, dir));
  // 1 + 5 + 3 + 2 + 1 + 1 = 13. Without the count two empty packs would pass as equal.
  EXPECT_EQ(built.size(), 13u);  // data, 5 packed files, 3 description files, 2 programs, licence, read-me

  // The stages are taken from the reference build instead of being written out, so the test holds
  // when their wording changes. What the command line adds itself is the ending: where the pack
  // is, and the good-day text.
  std::string expected;
  for (const kitwright::Stage stage : result.stages) {
    expected += std::string(kitwright::StageText(stage)) + "\n";
  }
  EXPECT_EQ(outcome.err, expected + kitwright::kWhereText + "\n" + u8">C:\\work\\Ромашка_Редактор_4471\n" +
                             kitwright::kGoodDayText + "\n");
}

// A project file says the same as the arguments; its paths are taken from its own folder.
TEST(Cli, BuildsTheSamePackFromAProjectFile) {
  MemoryHost host;
  AddSources(host.files);
  // UTF-8, with a byte order mark, CR LF line ends and blanks around a key.
  host.files.AddFile("C:\\work\\writer.kwp",
                     std::string("\xEF\xBB\xBF; the pack of Редактор\r\n"
                          "[Pack]\r\n"
                          "  Company = Ромашка\r\n"
                          "Program=Редактор\r\n"
                          "\r\n"
                          "[Files]\r\n"
                          "src\\writer.exe\r\n"
                          "src/справка.chm.txt\r\n"
                          "C:\\work\\src\\licence.txt\r\n"
                          "src\\read.me\r\n"
                          "[Libraries]\r\n"
                          "# every library is one of the files too\r\n"
                          "lib\\grid.ocx\r\n"
                          "[Registry]\r\n"
                          "1/HKEY_CURRENT_USER/Software\\Ромашка/Path/C:\\Program Files\\Ромашка\r\n"
                          "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"));
  // Writes the pack to the root of the drive, while the sources are still found under C:\work: /O
  // moves the output and leaves the project's paths alone. The folder's own closing backslash must
  // not be doubled in the pack's path.
  const Outcome fromFile = RunCli(host, {"build", "writer.kwp", "/O=C:\\"});
  ASSERT_EQ(fromFile.status, kitcli::kExitDone) << fromFile.err;

  MemoryHost other;
  AddSources(other.files);
  ASSERT_EQ(RunCli(other, kReference).status, kitcli::kExitDone);
  // The two packs lie in different folders, so they are compared by names relative to each; the
  // second was built from the arguments.
  EXPECT_EQ(PackFiles(host.files, "C:\\" + Ansi(u8"Ромашка_Редактор_4471")),
            PackFiles(other.files, "C:\\work\\" + Ansi(u8"Ромашка_Редактор_4471")));
}

// Every stop of the build reaches standard error as the wizard words it, with exit status 1.
struct StopCase {
  const char* name;
  std::vector<std::string> arguments;
  // May be empty, for a case whose arguments alone cause the stop. It runs after the common files
  // are in place, so it can add to them or make operations fail.
  std::function<void(MemoryHost&)> scene;
  kitwright::StopReason reason;
  std::vector<std::string> names;  // UTF-8, as the message shows them
  // Has a meaning only for stops about forbidden characters; the other cases leave the default,
  // which is passed on to StopText with the rest.
  packformat::Fault fault = packformat::Fault::Terminator;  // for the stops of the pack's rules
};

// The fixed part is a command that builds by itself, so the extra arguments or the scene are what
// stops the build.
std::vector<std::string> Args(std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"build", "/COMPANY=Acme", "/PROGRAM=Writer", "/FILE=src\\writer.exe"};
  for (std::string& e : extra) arguments.push_back(std::move(e));
  return arguments;
}

// With `distinct` the items differ by a running number; without it the same argument is repeated,
// which shows that the limit on libraries counts repeats of one path as well.
std::vector<std::string> Many(const std::string& option, int count, bool distinct) {
  std::vector<std::string> items;
  // The ending is added for the file option only, giving f0.txt, f1.txt and so on, the names the
  // test puts into C:\work.
  for (int i = 0; i < count; ++i) items.push_back(option + (distinct ? std::to_string(i) : "") + (option == "/FILE=f" ? ".txt" : ""));
  return items;
}

// The numbers in the messages follow from the arguments. TooManyFiles: writer.exe and 253 more
// make 254 files, and with the two name records 256, one above 255. DescriptionTooLong: 17
// characters before the value, 33000 in it and 3 to close the record make 33020, above 32767.
const StopCase kStopCases[] = {
    {"NotAnsi", {"build", "/COMPANY=Acme", "/PROGRAM=Writer", u8"/FILE=src\\日本.exe"}, nullptr,
     kitwright::StopReason::NotAnsi, {u8"src\\日本.exe"}},
    {"Terminator", {"build", "/COMPANY=Ac`me", "/PROGRAM=Writer", "/FILE=src\\writer.exe"}, nullptr,
     kitwright::StopReason::Company, {"Ac`me"}},
    {"FolderName", {"build", "/COMPANY=Acme", "/PROGRAM=Writer|2", "/FILE=src\\writer.exe"}, nullptr,
     kitwright::StopReason::Program, {"Writer|2"}, packformat::Fault::NameCharacter},
    {"SameBaseName", Args({"/FILE=src\\writer.txt"}),
     [](MemoryHost& h) { h.files.AddFile("C:\\work\\src\\writer.txt", "x"); }, kitwright::StopReason::SameBaseName,
     {"C:\\work\\src\\writer.exe", "C:\\work\\src\\writer.txt"}},
    {"TooManyFiles", Args(Many("/FILE=f", 253, true)), nullptr, kitwright::StopReason::TooManyFiles, {"254"}},
    {"TooManyRegistry", Args(Many("/REG=1/HKEY_USERS/S/v/", 256, true)), nullptr,
     kitwright::StopReason::TooManyRegistry, {"256"}},
    {"TooManyLibraries", Args(Many("/LIB=src\\writer.exe", 256, false)), nullptr,
     kitwright::StopReason::TooManyLibraries, {"256"}},
    {"DescriptionTooLong", Args({"/REG=1/HKEY_USERS/S/v/" + std::string(33000, 'x')}), nullptr,
     kitwright::StopReason::DescriptionTooLong, {"registry.ini", "33020"}},
    {"SourceMissing", Args({"/FILE=src\\missing.dll"}), nullptr, kitwright::StopReason::SourceMissing,
     {"C:\\work\\src\\missing.dll"}},
    {"DirectoryExists", Args({}), [](MemoryHost& h) { h.files.AddFolder("C:\\work\\Acme_Writer_4471"); },
     kitwright::StopReason::DirectoryExists, {"C:\\work\\Acme_Writer_4471"}},
    {"CannotCreate", Args({}),
     [](MemoryHost& h) { h.files.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::MakeFolder; }; },
     kitwright::StopReason::CannotCreate, {"C:\\work\\Acme_Writer_4471"}},
    {"CannotRead", Args({}),
     [](MemoryHost& h) {
       // The file is there and only reading it fails, which keeps this case apart from
       // SourceMissing.
       h.files.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::Read && c.path == "C:\\work\\src\\writer.exe"; };
     },
     kitwright::StopReason::CannotRead, {"C:\\work\\src\\writer.exe"}},
    {"CannotWrite", Args({}),
     [](MemoryHost& h) {
       // Looks for a part of the path, so it also holds when the file is first written under a
       // temporary name; the message must name deploy.ini itself either way.
       h.files.failWhen = [](const MemoryFs::Call& c) { return c.op == MemoryFs::Op::WriteNew && c.path.find("deploy") != std::string::npos; };
     },
     kitwright::StopReason::CannotWrite, {"C:\\work\\Acme_Writer_4471\\deploy.ini"}},
};

class CliStops : public testing::TestWithParam<StopCase> {};

TEST_P(CliStops, ReachStandardErrorAsTheWizardWordsThem) {
  MemoryHost host;
  host.files.AddFile("C:\\work\\src\\writer.exe", "MZ");
  // The files f0.txt to f252.txt that TooManyFiles asks for. They exist so that the case can stop
  // for their number and not for a missing source.
  for (int i = 0; i < 253; ++i) host.files.AddFile("C:\\work\\f" + std::to_string(i) + ".txt", "x");
  // Comes last before the run, so a failure it sets up cannot hit the preparation above.
  if (GetParam().scene) GetParam().scene(host);
  const Outcome outcome = RunCli(host, GetParam().arguments);
  EXPECT_EQ(outcome.status, kitcli::kExitFailed);
  EXPECT_EQ(outcome.out, "");
  const std::string message =
      kitwright::StopText({GetParam().reason, GetParam().names, GetParam().fault}, GetParam().names) + "\n";
  // Guards the subtraction below: with a shorter output the unsigned difference would wrap round
  // and substr would throw instead of the test reporting what was printed.
  ASSERT_GE(outcome.err.size(), message.size());
  // Only the end is compared, because a build that stops late has already printed its stages.
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - message.size()), message) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliStops, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A pack that lacks what the installer reads from its top is not complete: exit status 1. The
// companion program is not needed for a complete pack.
TEST(Cli, APackMissingItsInstallerOrReadMeIsNotComplete) {
  // Builds a small pack in a new host in which one copy fails, chosen by the end of its target
  // path. The _4471 in the argument ties it to the file in the pack directory.
  const auto build = [](const std::string& failingCopy) {
    MemoryHost host;
    AddSources(host.files);
    host.files.failWhen = [failingCopy](const MemoryFs::Call& c) {
      // The length is compared first, since for a shorter path the start position in the next
      // comparison would wrap below zero.
      return c.op == MemoryFs::Op::Copy && c.to.size() >= failingCopy.size() &&
             c.to.compare(c.to.size() - failingCopy.size(), failingCopy.size(), failingCopy) == 0;
    };
    return RunCli(host, {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE=src\\writer.exe", "/FILE=src\\read.me"});
  };
  const Outcome installer = build("_4471\\install.exe");
  EXPECT_EQ(installer.status, kitcli::kExitFailed);
  EXPECT_NE(installer.err.find(kitwright::StageText(kitwright::Stage::InstallerNotCopied)), std::string::npos);
  const Outcome readMe = build("_4471\\Read.Me");
  EXPECT_EQ(readMe.status, kitcli::kExitFailed);
  EXPECT_NE(readMe.err.find(kitwright::StageText(kitwright::Stage::ReadMeNotCopied)), std::string::npos);
  // The counterpart: the failed copy is still reported on standard error, but the status is that
  // of a finished build and the pack's path is printed.
  const Outcome auxrunner = build("_4471\\auxrunner.exe");
  EXPECT_EQ(auxrunner.status, kitcli::kExitDone);
  EXPECT_NE(auxrunner.err.find(kitwright::StageText(kitwright::Stage::AuxrunnerNotCopied)), std::string::npos);
  EXPECT_EQ(auxrunner.out, "C:\\work\\A_B_4471\n");
}

// A pack without a read-me or a licence installs all the same: the build says so as warnings, with
// exit status 0, and verify does too.
TEST(Cli, AMissingReadMeOrLicenceIsAWarning) {
  MemoryHost host;
  AddSources(host.files);
  const Outcome outcome = RunCli(host, {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE=src\\writer.exe"});
  EXPECT_EQ(outcome.status, kitcli::kExitDone);
  EXPECT_EQ(outcome.out, "C:\\work\\A_B_4471\n");
  EXPECT_NE(outcome.err.find(u8"\nпредупреждение: среди файлов нет read.me: установщику нечего будет открыть в конце "
                             u8"установки\nпредупреждение: среди файлов нет licence.txt: установщик покажет пустую "
                             u8"страницу лицензии\n"),
            std::string::npos)
      << outcome.err;
  // The plain warning takes the place of the wizard's stage text for a missing read-me; the two
  // must not both appear.
  EXPECT_EQ(outcome.err.find(kitwright::StageText(kitwright::Stage::ReadMeMissing)), std::string::npos);
  const Outcome checked = RunCli(host, {"verify", "A_B_4471"});
  EXPECT_EQ(checked.status, kitcli::kExitDone);
  // Takes the last line: the search starts before the closing line end, finds the one before it
  // and steps past it. If there is just one line, npos plus 1 is 0 and the whole text is taken.
  EXPECT_EQ(checked.out.substr(checked.out.rfind('\n', checked.out.size() - 2) + 1),
            u8"Пакет в порядке, предупреждений: 2.\n");
}

// A wrong command line or project file is named, exit status 2, and nothing is written.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  // A part of standard error, not all of it, so the text around the message is free to change.
  std::string says;
};

// Each case has one mistake in arguments that are otherwise enough, so the message can come from
// nothing else. Where a folder is resolved before it is looked for, the full path is expected: src
// is reported as C:\work\src.
const UsageCase kUsageCases[] = {
    {"NoArguments", {}, "kitwright-cli build"},
    {"UnknownCommand", {"make"}, u8"неизвестная команда «make»"},
    {"UnknownOption", {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE=src\\writer.exe", "/SILENT"},
     u8"неизвестный параметр «/SILENT»"},
    {"NoCompany", {"build", "/PROGRAM=B", "/FILE=src\\writer.exe"}, u8"не задано имя компании"},
    {"NoProgram", {"build", "/COMPANY=A", "/FILE=src\\writer.exe"}, u8"не задано имя программы"},
    {"NoFiles", {"build", "/COMPANY=A", "/PROGRAM=B"}, u8"не задан ни один файл пакета"},
    {"OptionWithoutValue", {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE"}, u8"параметру /file нужно значение"},
    {"OptionTwice", {"build", "/COMPANY=A", "/COMPANY=C", "/PROGRAM=B", "/FILE=x"}, u8"параметр /company задан второй раз"},
    {"TwoProjectFiles", {"build", "a.kwp", "b.kwp"}, u8"файл проекта задан второй раз: «b.kwp»"},
    {"MissingProjectFile", {"build", "missing.kwp"}, u8"файл проекта «missing.kwp» не найден"},
    {"BadProjectLine", {"build", "bad.kwp"}, u8"bad.kwp, строка 3: неизвестный ключ «Version» (есть Company и Program)"},
    {"VerifyPathOutsideTheCodePage", {"verify", u8"日本"}, u8"путь «日本» не записывается в кодовой странице пакетов (Windows-1251)"},
    {"NoInstallerBesideIt", {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE=src\\writer.exe", "/INSTALLER=src"},
     u8"в папке «C:\\work\\src» нет install.exe: укажите папку установщика, /INSTALLER=<папка>"},
    {"NoOutputFolder", {"build", "/COMPANY=A", "/PROGRAM=B", "/FILE=src\\writer.exe", "/O=out"},
     u8"папки «C:\\work\\out» для пакета нет"},
    {"VerifyWithoutFolder", {"verify"}, u8"не задана папка пакета"},
    {"VerifyMissingFolder", {"verify", "nothing"}, u8"папки пакета «nothing» нет"},
    {"VerifyTwoFolders", {"verify", "a", "b"}, u8"лишний параметр «b»"},
};

class CliUsage : public testing::TestWithParam<UsageCase> {};

// All cases share one scene: writer.exe, so that a case about options does not fail on its source,
// and bad.kwp, whose third line has the unknown key.
TEST_P(CliUsage, IsNamedAndWritesNothing) {
  MemoryHost host;
  host.files.AddFile("C:\\work\\src\\writer.exe", "MZ");
  host.files.AddFile("C:\\work\\bad.kwp", "[Pack]\nCompany=A\nVersion=2\n");
  // The calls of the preparation are left out; the loop below looks at those the command made
  // itself.
  const int before = host.files.callCount();
  const Outcome outcome = RunCli(host, GetParam().arguments);
  EXPECT_EQ(outcome.status, kitcli::kExitUsage);
  EXPECT_NE(outcome.err.find(GetParam().says), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  for (int i = before; i < host.files.callCount(); ++i) {
    const MemoryFs::Op op = host.files.calls()[static_cast<std::size_t>(i)].op;
    // The check lists what is allowed, so an operation of any other kind fails the case, even if
    // it left no file behind.
    EXPECT_TRUE(op == MemoryFs::Op::Exists || op == MemoryFs::Op::IsFolder || op == MemoryFs::Op::Read);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(Cli, HelpGoesToStandardOutput) {
  MemoryHost host;
  for (const char* help : {"/?", "-h", "--help"}) {
    const Outcome outcome = RunCli(host, {help});
    EXPECT_EQ(outcome.status, kitcli::kExitDone);
    EXPECT_EQ(outcome.out, kitcli::kUsage);
    // Help asked for after a command wins over what the command lacks: build alone would be an
    // error for want of a company, a program and files.
    EXPECT_EQ(RunCli(host, {"build", help}).out, kitcli::kUsage);
  }
}

// verify: the findings on standard output, one per line, and a line that sums them up.
TEST(Cli, VerifyPrintsOneLinePerFindingAndExitsZeroOnlyForACleanPack) {
  MemoryHost host;
  AddSources(host.files);
  // The pack is built by the command line itself, so this also checks that verify has no complaint
  // about what build makes.
  ASSERT_EQ(RunCli(host, kReference).status, kitcli::kExitDone);
  const std::string pack = u8"Ромашка_Редактор_4471";
  const Outcome clean = RunCli(host, {"verify", pack});
  EXPECT_EQ(clean.status, kitcli::kExitDone) << clean.out;
  EXPECT_EQ(clean.out, u8"Пакет в порядке.\n");
  ASSERT_TRUE(host.files.Remove("C:\\work\\" + Ansi(pack) + "\\install.exe"));
  ASSERT_TRUE(host.files.Remove("C:\\work\\" + Ansi(pack) + "\\data\\grid.dat"));
  // The same pack by its absolute path with a closing backslash; before it was named relative to
  // the current folder.
  const Outcome damaged = RunCli(host, {"verify", "C:\\work\\" + pack + "\\"});
  EXPECT_EQ(damaged.status, kitcli::kExitFailed);
  // Packed files are reported before the installer, although install.exe was removed first: the
  // order is that of the check. The summary line counts the two findings.
  EXPECT_EQ(damaged.out, u8"data\\grid.dat: нет упакованного файла (запись 7, grid.ocx)\n"
                         u8"install.exe: нет установщика install.exe\n"
                         u8"Найдено замечаний: 2.\n");
  // The earlier damage stays, so the two findings remain and the read-me adds one warning, counted
  // apart from them.
  ASSERT_TRUE(host.files.Remove("C:\\work\\" + Ansi(pack) + "\\Read.Me"));
  const Outcome warned = RunCli(host, {"verify", pack});
  EXPECT_EQ(warned.out.substr(warned.out.rfind('\n', warned.out.size() - 2) + 1),
            u8"Найдено замечаний: 2, предупреждений: 1.\n");
}

}  // namespace cli

// ---- The project file.

namespace project {

// One text covers several rules: section names and keys in any case, mixed line ends, comments
// with # and ;, blank lines, and a last line without a line end.
TEST(ProjectFile, ReadsSectionsKeysAndRegistryLinesAsTheyStand) {
  std::string error;
  const auto project = kitcli::ParseProject("# comment\n[PACK]\ncompany=  A B  \n\n[Files]\n  x.exe  \n; c\n"
                                            "[Registry]\n 1/HKEY_USERS/S/v/ value \r\n[libraries]\nl.dll",
                                            error);
  ASSERT_TRUE(project.has_value()) << error;
  // Blanks around the value go, those inside it stay.
  EXPECT_EQ(project->company, "A B");
  // A key that is not there is no error to the parser; it is the build command that insists on a
  // company and a program.
  EXPECT_FALSE(project->program.has_value());
  EXPECT_EQ(project->files, std::vector<std::string>{"x.exe"});
  // Registry lines keep the blanks at both ends, since those may belong to the value; only the
  // line end is removed. File lines, as x.exe above shows, are trimmed.
  EXPECT_EQ(project->registry, std::vector<std::string>{" 1/HKEY_USERS/S/v/ value "});
  EXPECT_EQ(project->libraries, std::vector<std::string>{"l.dll"});
  // An empty text is a valid project with nothing in it, for the same reason.
  EXPECT_TRUE(kitcli::ParseProject("", error).has_value());
}

TEST(ProjectFile, NamesTheFirstLineNotOfItsForm) {
  // Lines count from 1 whether they end in LF or CR LF. The last case repeats a key in another
  // case, which still counts as the second time. The messages have no file name; the command puts
  // it in front, as BadProjectLine shows.
  const std::pair<const char*, const char*> cases[] = {
      {"x.exe", "строка 1: строка вне раздела: сначала [Pack], [Files], [Libraries] или [Registry]"},
      {"[Pack]\r\nCompany=A\r\n[Setup]", "строка 3: неизвестный раздел [Setup] (есть [Pack], [Files], [Libraries], [Registry])"},
      {"[Pack]\nCompany", "строка 2: ожидается Company=<имя> или Program=<имя>"},
      {"[Pack]\nProgram=A\nprogram=B", "строка 3: ключ program задан второй раз"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(kitcli::ParseProject(text, error).has_value()) << text;
    EXPECT_EQ(error, message);
  }
}

}  // namespace project
