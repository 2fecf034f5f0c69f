// kitwright-cli: the pack check on a good pack and on damaged copies of it, in memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "kitcli/verify.h"
#include "memoryfs.h"
#include "packformat/description.h"

namespace {

using fsys::Bytes;

const char kPack[] = "C:\\Tools\\Acme_Writer_17";

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Packed(const std::string& content) {
  Bytes bytes = B(content);
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// A pack as the pack build lays it out, by file name in the pack directory; the cases damage it
// before it is put into memory.
struct Pack {
  std::map<std::string, Bytes> files;

  static Pack Good() {
    Pack pack;
    const std::vector<std::string> paths = {"C:\\src\\writer.exe", "C:\\src\\help.chm.txt", "C:\\lib\\grid.ocx"};
    pack.Text("deploy.ini", packformat::DeployText("Acme", "Writer", paths));
    pack.Text("registry.ini", packformat::RegistryText({"1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Path/C:\\x",
                                                        "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"}));
    pack.Text("libraries.ini", packformat::LibrariesText({"C:\\lib\\grid.ocx"}));
    pack.files["data\\writer.dat"] = Packed("MZ the program, the program, the program");
    pack.files["data\\help.dat"] = Packed("help text help text");
    pack.files["data\\grid.dat"] = Packed("a library");
    pack.Text("install.exe", "MZ installer");
    pack.Text("licence.txt", "licence");
    pack.Text("Read.Me", "read me");
    return pack;
  }
  void Text(const std::string& name, const std::string& text) { files[name] = B(text); }
  std::string Get(const std::string& name) const {
    const Bytes& bytes = files.at(name);
    return std::string(bytes.begin(), bytes.end());
  }
  void Replace(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = Get(name);
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    Text(name, text);
  }
  void Into(testsupport::MemoryFs& memory) const {
    memory.AddFolder(std::string(kPack) + "\\data");
    for (const auto& [name, bytes] : files) memory.AddFile(std::string(kPack) + "\\" + name, bytes);
  }
};

// Each case damages the good pack one way; the check must name exactly these findings, in order.
struct VerifyCase {
  const char* name;
  std::function<void(Pack&)> damage;
  std::vector<std::string> findings;
};

const VerifyCase kVerifyCases[] = {
    {"GoodPack", [](Pack&) {}, {}},
    // Packed files: missing, cut short, a flipped bit, empty, not a stream, a stream of no data.
    {"MissingPackedFile", [](Pack& p) { p.files.erase("data\\help.dat"); },
     {"data\\help.dat: нет упакованного файла (запись 4, help.chm.txt)"}},
    {"TruncatedPackedFile",
     [](Pack& p) { p.files["data\\writer.dat"].resize(p.files["data\\writer.dat"].size() - 3); },
     {"data\\writer.dat: не распаковывается (The data might be corrupted (checksum did not match expected "
      "value)) (запись 3, writer.exe)"}},
    {"FlippedBitInPackedFile", [](Pack& p) { p.files["data\\grid.dat"].end()[-2] ^= 0x01; },
     {"data\\grid.dat: не распаковывается (The data might be corrupted (checksum did not match expected "
      "value)) (запись 5, grid.ocx)"}},
    {"EmptyPackedFile", [](Pack& p) { p.files["data\\grid.dat"].clear(); },
     {"data\\grid.dat: пуст: установщик его не распакует (запись 5, grid.ocx)"}},
    {"NotAStream", [](Pack& p) { p.Text("data\\grid.dat", "plain library bytes"); },
     {"data\\grid.dat: не распаковывается (The data either was not compressed with HE3 or is corrupt "
      "(identification string not found)) (запись 5, grid.ocx)"}},
    {"StreamOfNoData", [](Pack& p) { p.files["data\\grid.dat"] = {'H', 'E', '3', 13, 0, 0, 0, 0, 0, 0, 0}; },
     {"data\\grid.dat: сжатый поток без данных: установщик записал бы его байты как есть (запись 5, grid.ocx)"}},
    {"StreamClaimingMoreThanChecked",
     [](Pack& p) {
       Bytes& b = p.files["data\\grid.dat"];
       b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF, b[8] = 0x7F;
     },
     {"data\\grid.dat: распаковывается в 2147483647 байт, больше, чем проверяется (запись 5, grid.ocx)"}},
    {"StoredStreamIsGood", [](Pack& p) { p.files["data\\grid.dat"] = {'H', 'E', '0', 13, 'x'}; }, {}},
    // The pack's other files where the installer looks for them.
    {"MissingInstaller", [](Pack& p) { p.files.erase("install.exe"); }, {"install.exe: нет установщика install.exe"}},
    {"MissingLicenceAndReadMe",
     [](Pack& p) {
       p.files.erase("licence.txt");
       p.files.erase("Read.Me");
     },
     {"licence.txt: нет лицензии licence.txt, которую показывает установщик",
      "Read.Me: нет файла Read.Me, который открывает установщик"}},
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
      "registry.ini: запись 2: тип «» не 1, 2 или 3: установщик её пропускает"}},
    {"TextAfterTheLastRecord", [](Pack& p) { p.Text("libraries.ini", p.Get("libraries.ini") + "extra.dll\r\n"); },
     {"libraries.ini: текст после последней записи (после знака «`») установщик не читает"}},
    {"MoreThan255Records",
     [](Pack& p) {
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
     {"deploy.ini: нет ни одной записи файла: установщику нечего устанавливать",
      "libraries.ini: запись 1 (grid.ocx): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"TwoFilesOfOneBaseName",
     [](Pack& p) { p.Replace("deploy.ini", "help/chm.txt", "writer/txt"); },
     {"deploy.ini: записи 3 и 4 (writer.exe, writer.txt) делят упакованный файл data\\writer.dat: обе установятся "
      "с одним содержимым"}},
    {"LibraryNotAmongTheFiles", [](Pack& p) { p.Text("libraries.ini", packformat::LibrariesText({"C:\\x\\Other.dll"})); },
     {"libraries.ini: запись 1 (Other.dll): такого файла нет среди файлов пакета, регистрация не удастся"}},
    {"LibraryMatchedWithoutRegardToCase", [](Pack& p) { p.Text("libraries.ini", packformat::LibrariesText({"GRID.OCX"})); },
     {}},
    {"UnknownTypeAndHive",
     [](Pack& p) {
       p.Text("registry.ini", packformat::RegistryText({"4/HKEY_CURRENT_USER/S/n/v", "1/hkey_current_user/S/n/v"}));
     },
     {"registry.ini: запись 1: тип «4» не 1, 2 или 3: установщик её пропускает",
      "registry.ini: запись 2: нет такого корневого ключа реестра: значение не будет записано"}},
};

class Verify : public testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, NamesEveryFaultOnItsOwnLine) {
  Pack pack = Pack::Good();
  GetParam().damage(pack);
  testsupport::MemoryFs memory;
  pack.Into(memory);
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(Cases, Verify, testing::ValuesIn(kVerifyCases),
                         [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// A hostile pack never makes the check read more than its limits: files above them are findings.
TEST(VerifyLimits, FilesAboveTheLimitsAreFindingsAndNotRead) {
  Pack pack = Pack::Good();
  pack.files["data\\writer.dat"] = Packed(std::string(5000, 'a') + std::string(5000, 'b'));
  testsupport::MemoryFs memory;
  pack.Into(memory);
  kitcli::VerifyLimits limits;
  limits.descriptionBytes = 40;
  limits.packedBytes = 1000;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits),
            (std::vector<std::string>{"deploy.ini: не читается или больше 40 байт: установщик не запустится",
                                      "registry.ini: не читается или больше 40 байт: установщик не запустится"}));
  limits.descriptionBytes = 1000;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits),
            std::vector<std::string>{"data\\writer.dat: не читается или больше 1000 байт (запись 3, writer.exe)"});
  limits.packedBytes = 1 << 20;
  limits.decodedBytes = 9999;
  EXPECT_EQ(kitcli::VerifyPack(memory, kPack, limits),
            std::vector<std::string>{
                "data\\writer.dat: распаковывается в 10000 байт, больше, чем проверяется (запись 3, writer.exe)"});
}

}  // namespace
