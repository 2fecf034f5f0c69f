// Tests of makepack's core: packs made in-process, read back with the description reader and the
// decoder. Portable: run natively and under Wine.
#include "tools/makepack/makepack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "packformat/description.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The iterator pair copies by length, so embedded NULs survive, and each char becomes its unsigned
// byte: '\x90' is stored as 0x90.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The path of a file in `dir` holding `content`; `name` and the result are UTF-8. The file is opened
// by its fs::path: a narrow name would go through the ANSI code page on Windows.
std::string Source(const TempDir& dir, const std::string& name, const std::string& content) {
  const fs::path path = dir.path() / fs::u8path(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing before the test flushes the buffer, so a write that fails only at the flush still sets
  // the stream's error state and throws here.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.u8string());
  return path.u8string();
}

// Binary mode matters: the tests compare "\r\n" exactly, and text mode on Windows would turn each
// pair into a single "\n".
std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.u8string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DecodeByte works in place: the vector goes in with the packed bytes and their count, and the
// same vector comes out holding the original content.
std::vector<std::uint8_t> Unpacked(const fs::path& packed) {
  std::vector<std::uint8_t> bytes = Bytes(Text(packed));
  clsHuffman().DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// Directory iteration has no guaranteed order, so the names go into a set and compare equal
// however they were read. Subfolders are listed by name but not entered.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().u8string());
  return names;
}

// One request mixes the ordinary and the awkward inputs. The pack is then checked from outside, by
// its listings, raw description bytes and unpacked data, and finally by the description reader,
// which must agree with what was written.
TEST(MakePack, WritesTheDescriptionInCodePage1251AndPacksEveryFile) {
  TempDir sources;
  TempDir target;
  std::string exe(3000, 'M');
  // The explicit length of 17 keeps the NUL in the middle; built from the bare literal, the string
  // would end after two characters. The file is therefore 3017 bytes, with a long run followed by
  // varied bytes.
  exe += std::string("Z\x90\0 program bytes", 17);
  makepack::PackRequest request;
  request.packDir = (target.path() / "Acme_Writer_4471").u8string();
  request.company = u8"ООО Ромашка";
  request.product = "Writer";
  request.files = {Source(sources, "writer.exe", exe), Source(sources, "help.chm.txt", "help, help"),
                   Source(sources, u8"отчёт.txt", u8"Отчёт за год"), Source(sources, "README", "read me"),
                   Source(sources, ".profile", "x"), Source(sources, "empty.txt", ""),
                   Source(sources, "grid.ocx", "ocx")};
  // The second item is empty and adds no line to registry.ini. The first has a slash inside its
  // value, which must not be taken for another field separator.
  request.registryItems = {u8"1/HKEY_CURRENT_USER/Software\\Ромашка/Путь/C:\\a/b", ""};
  request.libraries = {request.files.back()};
  request.licence = Source(sources, "licence source.txt", "licence text");
  request.readme = Source(sources, "notes.txt", "notes");
  request.installer = Source(sources, "install.exe", "MZ installer");

  const makepack::PackResult result = makepack::MakePack(request);
  ASSERT_TRUE(result.done) << result.error;
  // Entry 4 is ".profile", which has nothing before its first dot and so no base name for a packed
  // file. It is reported by its full source path, and the pack still counts as done.
  EXPECT_EQ(result.leftOut, std::vector<std::string>{request.files[4]});

  const fs::path pack = fs::u8path(request.packDir);
  EXPECT_EQ(Listing(pack), (std::set<std::string>{"data", "deploy.ini", "registry.ini", "libraries.ini",
                                                  "licence.txt", "Read.Me", "install.exe"}));
  // The packed name is the part before the first dot, not the last: "help.chm.txt" becomes
  // help.dat, and its remaining "chm.txt" is kept as the extension in deploy.ini.
  EXPECT_EQ(Listing(pack / "data"), (std::set<std::string>{"writer.dat", "help.dat", u8"отчёт.dat", "README.dat",
                                                           "empty.dat", "grid.dat"}));
  const std::string deploy = Text(pack / "deploy.ini");
  // Company and product come first, then one name/extension line for each packed file in request
  // order. A file without an extension keeps its slash, as in "README/". The escapes are code page
  // 1251 bytes, one per Cyrillic letter, where the request held two-byte UTF-8.
  EXPECT_EQ(deploy,
            "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0`\r\nWriter`\r\nwriter/exe`\r\nhelp/chm.txt`\r\n"
            "\xEE\xF2\xF7\xB8\xF2/txt`\r\nREADME/`\r\nempty/txt`\r\ngrid/ocx`\r\n");
  const std::string registry = Text(pack / "registry.ini");
  EXPECT_EQ(registry, "1/HKEY_CURRENT_USER/Software\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0/\xCF\xF3\xF2\xFC/C:\\a/b`\r\n");
  const std::string libraries = Text(pack / "libraries.ini");
  // A library is listed by its file name with the dot kept, unlike the same file's "grid/ocx" in
  // deploy.ini.
  EXPECT_EQ(libraries, "grid.ocx`\r\n");

  EXPECT_EQ(Unpacked(pack / "data" / "writer.dat"), Bytes(exe));
  // Only names and description texts change encoding; a file's content comes back byte for byte,
  // here still in UTF-8.
  EXPECT_EQ(Unpacked(pack / "data" / fs::u8path(u8"отчёт.dat")), Bytes(u8"Отчёт за год"));
  EXPECT_EQ(Unpacked(pack / "data" / "README.dat"), Bytes("read me"));
  EXPECT_EQ(Unpacked(pack / "data" / "empty.dat"), Bytes(""));
  EXPECT_EQ(Text(pack / "licence.txt"), "licence text");
  EXPECT_EQ(Text(pack / "Read.Me"), "notes");
  EXPECT_EQ(Text(pack / "install.exe"), "MZ installer");

  const packformat::PackDescription d = packformat::LoadPackDescription(deploy, registry, libraries);
  // Seven files were requested and ".profile" was left out, which leaves six. The first registry
  // item and the first library are read at index 1.
  EXPECT_EQ(d.totalfilz, 6);
  EXPECT_EQ(d.registry[1].hive, packformat::kHkeyCurrentUser);
  EXPECT_EQ(d.registry[1].valueData, "C:\\a/b");
  EXPECT_EQ(d.libraries[1].fileName, "grid.ocx");
}

// Files of one base name share their packed file; the later one in the list wins, as the pack creator
// does it. A pack made again into the same folder replaces what was there.
TEST(MakePack, LaterFileOfTheSameBaseNameWinsAndARepeatReplaces) {
  TempDir sources;
  TempDir target;
  makepack::PackRequest request;
  request.packDir = (target.path() / "pack").u8string();
  request.company = "Acme";
  request.product = "Writer";
  request.files = {Source(sources, "report.doc", "doc"), Source(sources, "report.txt", "txt")};
  ASSERT_TRUE(makepack::MakePack(request).done);
  // Source truncates the existing report.txt, so the second run packs new content under the same
  // path. The first run's "report/doc" line must also be gone from deploy.ini.
  request.files = {Source(sources, "report.txt", "new txt")};
  ASSERT_TRUE(makepack::MakePack(request).done);
  const fs::path pack = fs::u8path(request.packDir);
  EXPECT_EQ(Unpacked(pack / "data" / "report.dat"), Bytes("new txt"));
  EXPECT_EQ(Text(pack / "deploy.ini"), "Acme`\r\nWriter`\r\nreport/txt`\r\n");
  // Without registry items the file is still written, holding just a line end.
  EXPECT_EQ(Text(pack / "registry.ini"), "\r\n");
}

// Requests the installer would misread are refused before anything is written, naming the text.
struct RefusalCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and made of
  // characters googletest accepts there, with no spaces or dots.
  const char* name;
  // Spoils one thing in a request that is otherwise valid, so a refusal can be traced to that
  // change. The folder is for cases that need a real source file. A lambda used here must capture
  // nothing, or it will not convert to a plain function pointer.
  void (*change)(makepack::PackRequest&, const TempDir&);
  const char* named;  // a piece of the error
};
// In the last case deploy.ini would take 7 bytes for "Acme", 32763 for the product and 13 for
// writer.exe, 32783 in all, counting each line's terminator and line end.
const RefusalCase kRefusalCases[] = {
    {"TerminatorInTheCompany", [](makepack::PackRequest& r, const TempDir&) { r.company = "Ac`me"; }, "Ac`me"},
    {"ProductOutsideTheCodePage", [](makepack::PackRequest& r, const TempDir&) { r.product = u8"日本"; }, "product"},
    {"TerminatorInARegistryItem",
     [](makepack::PackRequest& r, const TempDir&) { r.registryItems = {"1/HKEY_USERS/K/N/a`b"}; }, "a`b"},
    {"TerminatorInAFileName",
     [](makepack::PackRequest& r, const TempDir& d) { r.files.push_back(Source(d, "a`b.txt", "x")); }, "a`b.txt"},
    {"LibraryPathNamingNoFile", [](makepack::PackRequest& r, const TempDir&) { r.libraries = {"C:\\lib\\"}; },
     "C:\\lib\\"},
    {"MoreFilesThanTheInstallerReads",
     [](makepack::PackRequest& r, const TempDir& d) {
       const std::string path = Source(d, "f.bin", "x");
       // Replaces the list with 254 copies of one path, so a single file on disk is enough: the
       // limit counts entries, not distinct files.
       r.files.assign(254, path);
     },
     "254 files"},
    {"DeployTooLongToSearch",
     [](makepack::PackRequest& r, const TempDir&) { r.product = std::string(32760, 'p'); }, "deploy.ini"},
};

class Refused_ : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refused_, BeforeAnythingIsWritten) {
  TempDir sources;
  TempDir target;
  makepack::PackRequest request;
  request.packDir = (target.path() / "pack").u8string();
  request.company = "Acme";
  request.product = "Writer";
  request.files = {Source(sources, "writer.exe", "MZ")};
  GetParam().change(request, sources);
  const makepack::PackResult result = makepack::MakePack(request);
  EXPECT_FALSE(result.done);
  EXPECT_NE(result.error.find(GetParam().named), std::string::npos) << result.error;
  // The pack folder is a child that the test never creates, so its absence shows that the refusal
  // came before even the directory was made.
  EXPECT_FALSE(fs::exists(fs::u8path(request.packDir)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused_, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(MakePack, StopsAtAFileItCannotReadNamingIt) {
  TempDir target;
  makepack::PackRequest request;
  request.packDir = (target.path() / "pack").u8string();
  request.company = "Acme";
  request.product = "Writer";
  request.files = {(target.path() / "missing.exe").u8string()};
  const makepack::PackResult result = makepack::MakePack(request);
  EXPECT_FALSE(result.done);
  EXPECT_NE(result.error.find("missing.exe"), std::string::npos) << result.error;
  // Checks only that no deploy.ini exists, not that the folder is absent, so this test leaves open
  // what else a failed read may leave behind.
  EXPECT_FALSE(fs::exists(fs::u8path(request.packDir) / "deploy.ini"));
}

TEST(ParseArguments, TakesEveryOptionInOrder) {
  std::string error;
  const auto request = makepack::ParseArguments(
      {"out", "--company", "Acme", "--product", "", "--file", "a.exe", "--reg", "1/HKEY_USERS/K/N/V", "--file",
       "b.dll", "--lib", "b.dll", "--licence", "l.txt", "--readme", "r", "--installer", "i.exe"},
      error);
  ASSERT_TRUE(request.has_value()) << error;
  EXPECT_EQ(request->packDir, "out");
  EXPECT_EQ(request->company, "Acme");
  // An empty value that is present is accepted, unlike an option with no value after it, which the
  // next test expects to be refused.
  EXPECT_EQ(request->product, "");
  EXPECT_EQ(request->files, (std::vector<std::string>{"a.exe", "b.dll"}));
  EXPECT_EQ(request->registryItems, std::vector<std::string>{"1/HKEY_USERS/K/N/V"});
  EXPECT_EQ(request->libraries, std::vector<std::string>{"b.dll"});
  EXPECT_EQ(request->licence, "l.txt");
  EXPECT_EQ(request->readme, "r");
  EXPECT_EQ(request->installer, "i.exe");
}

TEST(ParseArguments, RefusesALineOfAnotherForm) {
  const std::vector<std::vector<std::string>> lines = {
      {"--company", "A", "--product", "B"},                    // no pack directory
      {"out", "--product", "B"},                               // no company
      {"out", "--company", "A", "--product"},                  // option without its value
      {"out", "--company", "A", "--product", "B", "--bogus", "x"},
      {"out", "other", "--company", "A", "--product", "B"},
  };
  for (const auto& line : lines) {
    // Declared inside the loop so that each line must set its own message; a text left from an
    // earlier line would satisfy the check below.
    std::string error;
    EXPECT_FALSE(makepack::ParseArguments(line, error).has_value()) << line.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
