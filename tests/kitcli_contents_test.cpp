// kitwright-cli list and extract on packs in memory: what they print, what extract writes and what it
// never touches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "kit_version.h"
#include "kitcli/cli.h"
#include "kitcli_memoryhost.h"
#include "memoryfs.h"
#include "packformat/cp1251.h"

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::RunCli;

using fsys::Bytes;
using testsupport::MemoryFs;

const std::string kPack = "C:\\work\\Acme_Writer_1";

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Packed(const std::string& content) {
  Bytes bytes = B(content);
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

std::string Ansi(const std::string& utf8) { return *packformat::Utf8ToCp1251(utf8); }

// A description file of these records, framed as the pack build frames them.
std::string Records(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record + "`\r\n";
  return text;
}

// Started in C:\work, where the pack is: a program, a help file of a Cyrillic name, a library whose
// packed file holds a single repeated byte (the codec's stored form), two registry values.
class MemoryHost : public testsupport::MemoryCliHost {
 public:
  MemoryHost() : MemoryCliHost(0.5) {
    files.AddFolder(kPack + "\\data");
    files.AddFile(kPack + "\\deploy.ini",
                  Records({"Acme", Ansi(u8"Редактор"), "writer/exe", Ansi(u8"справка/chm.txt"), "grid/ocx"}));
    files.AddFile(kPack + "\\registry.ini",
                  Records({"1/HKEY_CURRENT_USER/Software\\Acme/Path/{app}",
                           "2/HKEY_LOCAL_MACHINE/Software\\X/Count/-5"}));
    files.AddFile(kPack + "\\libraries.ini", Records({"grid.ocx"}));
    files.AddFile(kPack + "\\data\\writer.dat", Packed(kWriter));
    files.AddFile(kPack + "\\data\\" + Ansi(u8"справка") + ".dat", Packed(kHelp));
    files.AddFile(kPack + "\\data\\grid.dat", Packed(kGrid));
  }
  static constexpr const char* kWriter = "MZ the program, the program, the program";
  static constexpr const char* kHelp = "help text of the program";
  static constexpr const char* kGrid = "zzzzzzzz";
};

// The sizes are the stream headers' and the packed files' own; a packed file that is missing is said
// so, and a name the installer would refuse is marked, its packed file never looked for.
TEST(List, PrintsTheNamesEveryFileWithItsSizesTheRegistryAndTheLibraries) {
  MemoryHost host;
  host.files.AddFile(kPack + "\\deploy.ini",
                     Records({"Acme", Ansi(u8"Редактор"), "writer/exe", Ansi(u8"справка/chm.txt"), "grid/ocx",
                              "notes/txt", "..\\up/exe"}));
  host.files.AddFile(kPack + "\\data\\..\\up.dat", Packed("outside"));
  const std::string writer = std::to_string(Packed(MemoryHost::kWriter).size());
  const std::string help = std::to_string(Packed(MemoryHost::kHelp).size());
  const std::string writerSize = std::to_string(std::string(MemoryHost::kWriter).size());
  const std::string helpSize = std::to_string(std::string(MemoryHost::kHelp).size());
  ASSERT_EQ(Packed(MemoryHost::kGrid).size(), 4u + 8u);  // the stored form: the identification and the bytes

  const Outcome outcome = RunCli(host, {"list", "Acme_Writer_1"});
  EXPECT_EQ(outcome.status, kitcli::kExitDone) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const auto row = [](const std::string& size, const std::string& packed, const std::string& rest) {
    const auto column = [](const std::string& text) { return std::string(12 - text.size(), ' ') + text; };
    return column(size) + column(packed) + "  " + rest + "\n";
  };
  EXPECT_EQ(outcome.out, std::string(u8"Компания: Acme\n") + u8"Программа: Редактор\n" + u8"Файлы: 5\n" +
                             u8"      размер      сжатый  имя (упакованный файл)\n" +
                             row(writerSize, writer, "writer.exe (data\\writer.dat)") +
                             row(helpSize, help, u8"справка.chm.txt (data\\справка.dat)") +
                             row("8", "12", "grid.ocx (data\\grid.dat)") +
                             u8"           -         нет  notes.txt (data\\notes.dat)\n" +
                             u8"           -         нет  ..\\up.exe (data\\..\\up.dat)" +
                             u8" - установщик не примет это имя\n" +
                             u8"Значения реестра: 2\n" +
                             u8"  1 (строка) HKEY_CURRENT_USER\\Software\\Acme  Path = {app}\n" +
                             u8"  2 (DWORD) HKEY_LOCAL_MACHINE\\Software\\X  Count = -5\n" + u8"Библиотеки: 1\n" +
                             "  grid.ocx\n");
  for (const MemoryFs::Call& call : host.files.calls()) EXPECT_EQ(call.path.find(".."), std::string::npos) << call.path;
}

// A pack the installer would not start from is no pack to list or extract: the file is named.
TEST(List, APackTheInstallerCannotLoadIsAnErrorNamingTheFile) {
  MemoryHost host;
  ASSERT_TRUE(host.files.Remove(kPack + "\\registry.ini"));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list", kPack}, std::vector<std::string>{"extract", kPack, "C:\\out"}}) {
    const Outcome outcome = RunCli(host, command);
    EXPECT_EQ(outcome.status, kitcli::kExitFailed);
    EXPECT_NE(outcome.err.find("C:\\work\\Acme_Writer_1\\registry.ini"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(host.files.Exists("C:\\out"));
  EXPECT_EQ(RunCli(host, {"list", "C:\\nowhere"}).status, kitcli::kExitUsage);
}

// Every file unpacked under its installed name into a folder made for it, and nothing else there.
TEST(Extract, UnpacksEveryFileIntoTheFolderAndNothingElse) {
  MemoryHost host;
  const Outcome outcome = RunCli(host, {"extract", "Acme_Writer_1", "out"});
  ASSERT_EQ(outcome.status, kitcli::kExitDone) << outcome.err;
  EXPECT_EQ(outcome.out, std::string("C:\\work\\out\\writer.exe\n") + u8"C:\\work\\out\\справка.chm.txt\n" +
                             "C:\\work\\out\\grid.ocx\n");
  const std::string help = "C:\\work\\out\\" + Ansi(u8"справка.chm.txt");
  EXPECT_EQ(host.files.List("C:\\work\\out"),
            (std::vector<std::string>{"C:\\work\\out\\grid.ocx", "C:\\work\\out\\writer.exe", help}));
  EXPECT_EQ(host.files.FileBytes("C:\\work\\out\\writer.exe"), B(MemoryHost::kWriter));
  EXPECT_EQ(host.files.FileBytes(help), B(MemoryHost::kHelp));
  EXPECT_EQ(host.files.FileBytes("C:\\work\\out\\grid.ocx"), B(MemoryHost::kGrid));
}

// A name that would leave the folder or is taken (by a file there, or by an earlier record) stops the
// whole extraction before anything is written: each is named, and the folder stays as it was.
struct RefusalCase {
  const char* name;
  std::vector<std::string> deploy;  // the file records, after the two names
  std::function<void(MemoryFs&)> scene;
  std::vector<std::string> errors;
};

const RefusalCase kRefusals[] = {
    {"FileThereAlready", {"writer/exe", "grid/ocx"},
     [](MemoryFs& f) { f.AddFile("C:\\out\\grid.ocx", "the user's own"); },
     {u8"kitwright-cli: «C:\\out\\grid.ocx» уже есть: файлы не заменяются"}},
    {"NameLeavesTheFolder", {"writer/exe", "..\\..\\Windows\\evil/exe"}, nullptr,
     {u8"kitwright-cli: имя «..\\..\\Windows\\evil.exe» (запись 4 deploy.ini) - не простое имя файла"}},
    {"DeviceName", {"con/txt", "writer/exe"}, nullptr,
     {u8"kitwright-cli: имя «con.txt» (запись 3 deploy.ini) - не простое имя файла"}},
    {"SameNameTwiceInOtherCase", {"writer/exe", "grid/ocx", "WRITER/EXE"}, nullptr,
     {u8"kitwright-cli: имя «WRITER.EXE» (запись 5 deploy.ini) уже было в пакете"}},
};

class ExtractRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(ExtractRefusals, WriteNothingAndNameEachName) {
  MemoryHost host;
  std::vector<std::string> records = {"Acme", "Writer"};
  records.insert(records.end(), GetParam().deploy.begin(), GetParam().deploy.end());
  host.files.AddFile(kPack + "\\deploy.ini", Records(records));
  host.files.AddFolder("C:\\out");
  if (GetParam().scene) GetParam().scene(host.files);
  const std::vector<std::string> before = host.files.List();
  const Outcome outcome = RunCli(host, {"extract", kPack, "C:\\out"});
  EXPECT_EQ(outcome.status, kitcli::kExitFailed);
  std::string errors;
  for (const std::string& error : GetParam().errors) errors += error + "\n";
  EXPECT_EQ(outcome.err, errors + u8"kitwright-cli: ничего не распаковано\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(host.files.List(), before);
  if (host.files.HasFile("C:\\out\\grid.ocx")) {
    EXPECT_EQ(host.files.FileBytes("C:\\out\\grid.ocx"), B("the user's own"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A file that cannot be unpacked or written leaves nothing under its name (and no temporary file);
// the others are unpacked, and the status says it.
TEST(Extract, AFileThatFailsLeavesNothingBehindAndTheOthersAreUnpacked) {
  const struct {
    const char* name;
    std::function<void(MemoryFs&)> damage;
    std::string error;
  } cases[] = {
      {"damaged stream",
       [](MemoryFs& f) {
         Bytes bytes = f.FileBytes(kPack + "\\data\\writer.dat");
         bytes.back() ^= 0x5A;
         f.AddFile(kPack + "\\data\\writer.dat", bytes);
       },
       u8"kitwright-cli: data\\writer.dat не распаковывается"},
      {"missing packed file", [](MemoryFs& f) { ASSERT_TRUE(f.Remove(kPack + "\\data\\writer.dat")); },
       u8"kitwright-cli: data\\writer.dat нет, он не читается или больше 2 ГиБ: «C:\\out\\writer.exe» не распакован"},
      {"write fails midway",
       [](MemoryFs& f) {
         f.failWhen = [](const MemoryFs::Call& c) {
           return c.op == MemoryFs::Op::WriteNew && c.path == "C:\\out\\writer.exe.part";
         };
       },
       u8"kitwright-cli: «C:\\out\\writer.exe» не удалось записать"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    c.damage(host.files);
    const Outcome outcome = RunCli(host, {"extract", kPack, "C:\\out"});
    EXPECT_EQ(outcome.status, kitcli::kExitFailed);
    EXPECT_EQ(outcome.err.rfind(c.error, 0), 0u) << outcome.err;
    EXPECT_EQ(host.files.List("C:\\out"),
              (std::vector<std::string>{"C:\\out\\grid.ocx", "C:\\out\\" + Ansi(u8"справка.chm.txt")}));
    EXPECT_EQ(outcome.out, std::string("C:\\out\\") + u8"справка.chm.txt\nC:\\out\\grid.ocx\n");
  }
}

TEST(Cli, VersionGoesToStandardOutput) {
  MemoryHost host;
  for (const char* version : {"--version", "/VERSION", "-version"}) {
    const Outcome outcome = RunCli(host, {version});
    EXPECT_EQ(outcome.status, kitcli::kExitDone);
    EXPECT_EQ(outcome.out, std::string("kitwright-cli ") + KIT_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace
