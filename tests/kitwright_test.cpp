// Tests of the pack build on a file system in memory: the pack directory, the data folder, the three
// description files byte for byte, the report stages, and the cases where the build stops. Portable:
// run natively and under Wine.
#include "kitwright/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "memoryfs.h"
#include "packformat/description.h"

namespace kitwright {
// Stages print as their label and text in failure messages.
void PrintTo(Stage stage, std::ostream* out) { *out << StageLabel(stage) << " " << StageText(stage); }
}  // namespace kitwright

namespace {

using kitwright::Stage;
using kitwright::StopReason;
using testsupport::MemoryFs;

// Fractions in a fixed order, as the build draws them.
class Draws : public kitwright::RandomSource {
 public:
  // The list must hold at least one fraction, because Fraction() takes its index modulo the size.
  explicit Draws(std::vector<double> fractions) : fractions_(std::move(fractions)) {}
  // Starts over when the list runs out. {0.4471} therefore gives the same number on every draw,
  // while {0.4471, 0.00125, 0.0001} gives 4471, then 12, then 1.
  double Fraction() override {
    const double r = fractions_[next_ % fractions_.size()];
    ++next_;
    return r;
  }
  int drawn() const { return static_cast<int>(next_); }

 private:
  std::vector<double> fractions_;
  // Counts draws and is not itself wrapped; the modulo is applied at the lookup.
  std::size_t next_ = 0;
};

// Copies the bytes one for one, zeros and code page 1251 letters included, so comparisons with the
// result are byte for byte.
std::string Text(const fsys::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Takes its argument by value because DecodeByte works in place: the packed stream is overwritten
// in this copy, and the caller's bytes stay as they were.
fsys::Bytes Decoded(fsys::Bytes bytes) {
  clsHuffman().DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// Bytes of a source file that the codec really compresses (several values, repeats).
std::string Content(const std::string& seed) {
  // Forty lines that differ only in a digit from 0 to 6. For the seed "writer.exe" each line is 13
  // bytes, 520 in all, with few distinct values. The seed is part of every line, so files of
  // different names also differ in content.
  std::string text;
  for (int i = 0; i < 40; ++i) text += seed + " " + std::to_string(i % 7) + "\n";
  return text;
}

// The stages of a build that has both programs beside it and neither a read-me nor a licence among
// its files. The two "missing" stages come after the installer's, whereas the "copied" ones are
// reported earlier, before FilesCopied.
const std::vector<Stage> kPlainStages = {
    Stage::DirectoryCreated, Stage::FilesCopied,    Stage::FilesPacked,   Stage::DeployWritten,
    Stage::RegistryWritten,  Stage::LibrariesWritten, Stage::InstallerCopied, Stage::ReadMeMissing,
    Stage::LicenceMissing,   Stage::AuxrunnerCopied, Stage::Ready};

// The pack creator in C:\Tools with both programs beside it, and the author's files in C:\src.
class PackBuild : public testing::Test {
 protected:
  // Everything a valid build needs except a file: a test that adds none gets the NoFiles stop.
  // packFolder is left alone, so the pack is made in programFolder.
  PackBuild() {
    fs_.AddFile("C:\\Tools\\kitwright.exe", "MZ kitwright");
    fs_.AddFile("C:\\Tools\\install.exe", "MZ install");
    fs_.AddFile("C:\\Tools\\auxrunner.exe", "MZ auxrunner");
    input_.company = "Acme";
    input_.program = "Writer";
    input_.programFolder = "C:\\Tools";
  }
  // Creates the source and lists it for the build in one step. The content is seeded by the name
  // without the folder, so the same name in two folders has equal bytes.
  std::string Add(const std::string& name, const std::string& folder = "C:\\src") {
    const std::string path = folder + "\\" + name;
    fs_.AddFile(path, Content(name));
    input_.files.push_back(path);
    return path;
  }
  // Each call starts a fresh sequence of draws. The default 0.4471 becomes the number 4471, which
  // is why the expected pack directories end in _4471.
  kitwright::BuildResult Build(std::vector<double> fractions = {0.4471}) {
    Draws draws(std::move(fractions));
    return kitwright::Build(input_, fs_, draws);
  }
  // Gives full paths, not bare names, so expectations must put the pack directory in front.
  std::vector<std::string> DataFolder(const std::string& dir) { return fs_.List(dir + "\\data"); }
  // True when the build wrote, copied, made or deleted nothing.
  bool NothingWritten() const {
    // Judges by the log of calls rather than by the contents, so a file written and then deleted
    // still counts. Any operation other than these three is taken for a change, including one
    // newly added to MemoryFs until it is listed here.
    return std::none_of(fs_.calls().begin(), fs_.calls().end(), [](const MemoryFs::Call& call) {
      return call.op != MemoryFs::Op::Exists && call.op != MemoryFs::Op::IsFolder && call.op != MemoryFs::Op::Read;
    });
  }

  MemoryFs fs_;
  kitwright::BuildInput input_;
};

TEST_F(PackBuild, MakesThePackDirectoryBesideTheProgramWithEveryPart) {
  const std::string writer = Add("writer.exe");
  const std::string help = Add("help.chm.txt");
  const kitwright::BuildResult result = Build();

  // A stopped build has nothing for the later checks to look at, so the test ends here and prints
  // the stop's own message.
  ASSERT_FALSE(result.stopped) << kitwright::StopText(result.stop, result.stop.names);
  const std::string dir = "C:\\Tools\\Acme_Writer_4471";
  EXPECT_EQ(result.packDir, dir);
  EXPECT_EQ(kitwright::PackDirText(result.packDir), ">C:\\Tools\\Acme_Writer_4471");
  EXPECT_EQ(result.stages, kPlainStages);
  // The listing goes down into the data folder, marks a folder by a closing backslash and is in
  // name order: help.dat stands before writer.dat although writer.exe was added first.
  EXPECT_EQ(fs_.List(dir), (std::vector<std::string>{dir + "\\auxrunner.exe", dir + "\\data\\",
                                                     dir + "\\data\\help.dat", dir + "\\data\\writer.dat",
                                                     dir + "\\deploy.ini", dir + "\\install.exe",
                                                     dir + "\\libraries.ini", dir + "\\registry.ini"}));
  // deploy.ini keeps the order in which files were added. The company and the program come first,
  // then one record per file, split at its first dot: help.chm.txt becomes help/chm.txt. Every
  // record ends with a backquote and a line break.
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\deploy.ini")), "Acme`\r\nWriter`\r\nwriter/exe`\r\nhelp/chm.txt`\r\n");
  // With no registry items and no libraries both files are still made, holding a bare line break
  // instead of a record.
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\registry.ini")), "\r\n");
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\libraries.ini")), "\r\n");
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\install.exe")), "MZ install");
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\auxrunner.exe")), "MZ auxrunner");
  // The packed files are streams that decode to their sources.
  EXPECT_EQ(Decoded(fs_.FileBytes(dir + "\\data\\writer.dat")), fs_.FileBytes(writer));
  EXPECT_EQ(Decoded(fs_.FileBytes(dir + "\\data\\help.dat")), fs_.FileBytes(help));
  // Shows that the data file is really compressed; a plain copy of the source would be equal in
  // size.
  EXPECT_LT(fs_.FileBytes(dir + "\\data\\writer.dat").size(), fs_.FileBytes(writer).size());
}

// The command line's form: the pack goes where it is told, the programs still come from programFolder.
TEST_F(PackBuild, MakesThePackInThePackFolderWithTheProgramsOfTheProgramFolder) {
  Add("writer.exe");
  fs_.AddFolder("C:\\out");
  input_.packFolder = "C:\\out";
  const kitwright::BuildResult result = Build();
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(result.packDir, "C:\\out\\Acme_Writer_4471");
  EXPECT_EQ(Text(fs_.FileBytes("C:\\out\\Acme_Writer_4471\\install.exe")), "MZ install");
  // The pack folder replaces the program folder as the place of the pack; nothing is made in both.
  EXPECT_FALSE(fs_.HasFolder("C:\\Tools\\Acme_Writer_4471"));
}

TEST_F(PackBuild, WritesRegistryItemsAndLibraryNamesAsRecords) {
  Add("writer.exe");
  input_.files.push_back("");  // empty items are passed over
  // Listed as a file and as a library, each list with its own effect: the file entry gives the
  // data file and the deploy record grid/ocx, the library entry gives the name grid.ocx, with its
  // dot and without its folder.
  const std::string grid = Add("grid.ocx", "C:\\lib\\x");
  input_.libraries = {grid, ""};
  // The empty item between the two must leave no blank record, so registry.ini has exactly two
  // lines.
  input_.registryItems = {"1/HKEY_CURRENT_USER/Software\\Acme/Path/C:\\Program Files\\Acme", "",
                          "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5"};
  const kitwright::BuildResult result = Build();

  ASSERT_FALSE(result.stopped);
  const std::string dir = result.packDir;
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\registry.ini")),
            "1/HKEY_CURRENT_USER/Software\\Acme/Path/C:\\Program Files\\Acme`\r\n"
            "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5`\r\n");
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\libraries.ini")), "grid.ocx`\r\n");
  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\deploy.ini")), "Acme`\r\nWriter`\r\nwriter/exe`\r\ngrid/ocx`\r\n");
  EXPECT_EQ(Decoded(fs_.FileBytes(dir + "\\data\\grid.dat")), fs_.FileBytes(grid));
  // What the installer reads back from them.
  const packformat::PackDescription read = packformat::LoadPackDescription(
      Text(fs_.FileBytes(dir + "\\deploy.ini")), Text(fs_.FileBytes(dir + "\\registry.ini")),
      Text(fs_.FileBytes(dir + "\\libraries.ini")));
  // Counts the file records only, not the company and program lines that stand before them in
  // deploy.ini.
  EXPECT_EQ(read.totalfilz, 2);
  EXPECT_EQ(read.totalregz, 2);
  // The lists read back are numbered from 1: the second registry item is registry[2], and the only
  // library is libraries[1].
  EXPECT_EQ(read.registry[2].valueData, "5");
  EXPECT_EQ(read.libraries[1].fileName, "grid.ocx");
}

// One file of a given name in the list: its record, what the data folder and the top of the pack hold
// afterwards, and the stages that tell of the read-me and the licence.
struct NameCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::string fileName;           // ANSI (code page 1251)
  std::string deployRecords;      // after the two names
  std::vector<std::string> data;  // the data folder's names
  std::vector<std::string> top;   // besides the description files and the two programs
  std::vector<Stage> stages;      // the read-me and licence stages, in order
};

// The data file takes the part before the first dot in the source's own letter case and ends in
// .dat, so archive.tar.gz gives archive.dat. The read-me and the licence are recognised in any
// letter case by their full names: README without an extension is neither. For table.dat the
// packed file bears the source's own name and must still be the packed stream.
const NameCase kNameCases[] = {
    {"ReadMe", "read.me", "read/me`\r\n", {"read.dat"}, {"Read.Me"}, {Stage::ReadMeCopied, Stage::LicenceMissing}},
    {"ReadMeInAnyLetterCase", "Read.Me", "Read/Me`\r\n", {"Read.dat"}, {"Read.Me"},
     {Stage::ReadMeCopied, Stage::LicenceMissing}},
    {"Licence", "licence.txt", "licence/txt`\r\n", {"licence.dat"}, {"licence.txt"},
     {Stage::LicenceCopied, Stage::ReadMeMissing}},
    {"LicenceInCapitals", "LICENCE.TXT", "LICENCE/TXT`\r\n", {"LICENCE.dat"}, {"licence.txt"},
     {Stage::LicenceCopied, Stage::ReadMeMissing}},
    {"DatExtensionKeepsThePackedFile", "table.dat", "table/dat`\r\n", {"table.dat"}, {},
     {Stage::ReadMeMissing, Stage::LicenceMissing}},
    {"DatExtensionInCapitals", "TABLE.DAT", "TABLE/DAT`\r\n", {"TABLE.dat"}, {},
     {Stage::ReadMeMissing, Stage::LicenceMissing}},
    {"NoDotGetsAnEmptyExtension", "README", "README/`\r\n", {"README.dat"}, {},
     {Stage::ReadMeMissing, Stage::LicenceMissing}},
    {"CyrillicName", "\xCE\xF2\xF7\xB8\xF2.doc", "\xCE\xF2\xF7\xB8\xF2/doc`\r\n", {"\xCE\xF2\xF7\xB8\xF2.dat"}, {},
     {Stage::ReadMeMissing, Stage::LicenceMissing}},
    {"FurtherDotsStayInTheExtension", "archive.tar.gz", "archive/tar.gz`\r\n", {"archive.dat"}, {},
     {Stage::ReadMeMissing, Stage::LicenceMissing}},
};

class FileNames : public PackBuild, public testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, GiveTheirRecordDataFileAndStages) {
  const NameCase& c = GetParam();
  const std::string source = Add(c.fileName, "C:\\\xCF\xF0\xEE\xE5\xEA\xF2");  // C:\Проект
  const kitwright::BuildResult result = Build();
  ASSERT_FALSE(result.stopped) << kitwright::StopText(result.stop, result.stop.names);
  const std::string dir = result.packDir;

  EXPECT_EQ(Text(fs_.FileBytes(dir + "\\deploy.ini")), "Acme`\r\nWriter`\r\n" + c.deployRecords);
  std::vector<std::string> data;
  for (const std::string& name : c.data) data.push_back(dir + "\\data\\" + name);
  // An exact match, so an unpacked copy of the source left in the data folder fails the test too.
  EXPECT_EQ(DataFolder(dir), data);
  for (const std::string& path : data) EXPECT_EQ(Decoded(fs_.FileBytes(path)), fs_.FileBytes(source));
  // The read-me and the licence at the top of the pack are plain copies, compared without
  // decoding, although the data folder holds them packed as well.
  for (const std::string& name : c.top) EXPECT_EQ(fs_.FileBytes(dir + "\\" + name), fs_.FileBytes(source)) << name;
  // The six are the data folder itself, deploy.ini, registry.ini, libraries.ini, install.exe and
  // auxrunner.exe. For read.me the total is 6 + 1 + 1 = 8; anything left over in the pack breaks
  // the count.
  EXPECT_EQ(fs_.List(dir).size(), 6 + c.data.size() + c.top.size());

  // Only the four stages about the read-me and the licence are kept, in the order reported. A
  // "copied" one comes before a "missing" one whichever document it tells of, because the copies
  // are met while the files are gone through.
  std::vector<Stage> told;
  for (const Stage s : result.stages) {
    if (s == Stage::ReadMeCopied || s == Stage::LicenceCopied || s == Stage::ReadMeMissing ||
        s == Stage::LicenceMissing) {
      told.push_back(s);
    }
  }
  EXPECT_EQ(told, c.stages);
}

INSTANTIATE_TEST_SUITE_P(PackBuild, FileNames, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST_F(PackBuild, ReportsTheReadMeAndTheLicenceWhereTheyAreMetInTheFirstPass) {
  Add("writer.exe");
  Add("licence.txt");
  Add("read.me");
  const kitwright::BuildResult result = Build();
  ASSERT_FALSE(result.stopped);
  // The licence is reported before the read-me because it was added first, and both before
  // FilesCopied. Neither "missing" stage follows once its document was copied.
  EXPECT_EQ(result.stages, (std::vector<Stage>{Stage::DirectoryCreated, Stage::LicenceCopied, Stage::ReadMeCopied,
                                               Stage::FilesCopied, Stage::FilesPacked, Stage::DeployWritten,
                                               Stage::RegistryWritten, Stage::LibrariesWritten,
                                               Stage::InstallerCopied, Stage::AuxrunnerCopied, Stage::Ready}));
}

// The same file twice (a library dropped on both steps) is packed once and listed once.
TEST_F(PackBuild, PacksAFileListedTwiceOnce) {
  Add("writer.exe");
  const std::string grid = Add("grid.ocx");
  // The same path in other letter case counts as the same file, and the first spelling wins: the
  // record is grid/ocx. Two different paths that share a base name are another matter and stop the
  // build.
  input_.files.push_back("c:\\SRC\\GRID.OCX");
  input_.libraries = {grid};
  const kitwright::BuildResult result = Build();
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(Text(fs_.FileBytes(result.packDir + "\\deploy.ini")), "Acme`\r\nWriter`\r\nwriter/exe`\r\ngrid/ocx`\r\n");
  EXPECT_EQ(DataFolder(result.packDir).size(), 2u);
}

// ---- The pack directory's name and number.

TEST(PackNumber, RoundsToTheNearestWholeNumberHalvesToEven) {
  // The fraction is scaled by 10000 and rounded, so the numbers run from 0 to 10000 and the
  // largest has five digits. A half goes to the even neighbour: 12.5 gives 12, but 13.5 gives 14.
  EXPECT_EQ(kitwright::PackNumber(0.0), 0);
  EXPECT_EQ(kitwright::PackNumber(0.4471), 4471);
  EXPECT_EQ(kitwright::PackNumber(0.00125), 12);  // 12.5
  EXPECT_EQ(kitwright::PackNumber(0.00135), 14);  // 13.5
  EXPECT_EQ(kitwright::PackNumber(0.99995), 10000);  // 9999.5
  EXPECT_EQ(kitwright::PackNumber(0.999999), 10000);
}

TEST_F(PackBuild, DrawsTheNumberAgainWhileThePackDirectoryExists) {
  Add("writer.exe");
  fs_.AddFile("C:\\Tools\\Acme_Writer_4471\\deploy.ini", "an earlier pack");
  // A plain file of that name blocks the number just as a folder does. The draws give 4471, taken
  // by the folder, then 12, taken by this file, then 0.0001 gives the free number 1.
  fs_.AddFile("C:\\Tools\\Acme_Writer_12", "a file of that name");
  const kitwright::BuildResult result = Build({0.4471, 0.00125, 0.0001});
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(result.packDir, "C:\\Tools\\Acme_Writer_1");
  EXPECT_EQ(Text(fs_.FileBytes("C:\\Tools\\Acme_Writer_4471\\deploy.ini")), "an earlier pack");
}

TEST_F(PackBuild, StopsNamingTheFolderWhenEveryNumberDrawnIsTaken) {
  Add("writer.exe");
  fs_.AddFolder("C:\\Tools\\Acme_Writer_4471");
  // The single fraction repeats, so each draw gives 4471 again. The build must give up after a
  // limited number of draws instead of looping, and name the folder that it last found taken.
  const kitwright::BuildResult result = Build({0.4471});
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.reason, StopReason::DirectoryExists);
  EXPECT_EQ(result.stop.names, std::vector<std::string>{"C:\\Tools\\Acme_Writer_4471"});
  EXPECT_TRUE(NothingWritten());
  EXPECT_TRUE(result.stages.empty());
}

// Names that are still the step's initial texts are taken as they stand.
TEST_F(PackBuild, TakesTheStepsInitialTextsAsTheyStand) {
  input_.company = "\xC8\xEC\xFF \xEA\xEE\xEC\xEF\xE0\xED\xE8\xE8";  // "Имя компании"
  input_.program = "\xC8\xEC\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB";  // "Имя программы"
  Add("writer.exe");
  const kitwright::BuildResult result = Build({0.5});
  ASSERT_FALSE(result.stopped);
  // The blanks inside the two names stay in the directory's name, and 0.5 gives the number 5000.
  EXPECT_EQ(result.packDir, "C:\\Tools\\" + input_.company + "_" + input_.program + "_5000");
  EXPECT_EQ(Text(fs_.FileBytes(result.packDir + "\\deploy.ini")),
            input_.company + "`\r\n" + input_.program + "`\r\nwriter/exe`\r\n");
}

// ---- Stops before anything is written: each names the file, folder or text at fault.

struct StopCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It changes a
  // fixture that is already valid except for having no files.
  void (*arrange)(MemoryFs&, kitwright::BuildInput&);
  StopReason reason;
  // In the order in which the stop lists them; for some reasons a second entry gives a detail such
  // as the offending field, a count or a length.
  std::vector<std::string> names;
  // Left at the default in the terminator cases, and not compared for stops that come from no rule
  // of the pack.
  packformat::Fault fault = packformat::Fault::Terminator;  // for the stops of the pack's rules
};

// Does for the table's lambdas what Add does for the tests, since they cannot reach the fixture's
// members. It takes a whole path and seeds the content with it.
void AddSource(MemoryFs& fs, kitwright::BuildInput& input, const std::string& path) {
  fs.AddFile(path, Content(path));
  input.files.push_back(path);
}

// The pack's rules, as the build meets them: names first, then the files, the registry items and the
// libraries; each rule on its own in packformat_rules_test, and through all three programs in
// rules_test.
const StopCase kStopCases[] = {
    {"TerminatorInCompany", [](MemoryFs&, kitwright::BuildInput& in) { in.company = "Ac`me"; },
     StopReason::Company, {"Ac`me"}},
    {"TerminatorInProgram", [](MemoryFs&, kitwright::BuildInput& in) { in.program = "W`"; },
     StopReason::Program, {"W`"}},
    {"TerminatorInFileName", [](MemoryFs& fs, kitwright::BuildInput& in) { AddSource(fs, in, "C:\\src\\a`b.exe"); },
     StopReason::FileName, {"C:\\src\\a`b.exe"}},
    {"TerminatorInRegistryItem",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       // The file is needed because files are checked before registry items: without one the build
       // would stop with NoFiles. The name cases above need no file, as names are checked first.
       AddSource(fs, in, "C:\\src\\writer.exe");
       in.registryItems = {"1/HKEY_CURRENT_USER/S/N/a`b"};
     },
     StopReason::RegistryItem, {"1/HKEY_CURRENT_USER/S/N/a`b", ""}},
    {"BackslashInCompany", [](MemoryFs&, kitwright::BuildInput& in) { in.company = "Acme\\Tools"; },
     StopReason::Company, {"Acme\\Tools"}, packformat::Fault::NameCharacter},
    {"ColonInProgram", [](MemoryFs&, kitwright::BuildInput& in) { in.program = "Writer: 2"; },
     StopReason::Program, {"Writer: 2"}, packformat::Fault::NameCharacter},
    {"EmptyCompany", [](MemoryFs&, kitwright::BuildInput& in) { in.company = ""; },
     StopReason::Company, {""}, packformat::Fault::NameBlank},
    {"ProgramEndingInABlank", [](MemoryFs&, kitwright::BuildInput& in) { in.program = "Blank "; },
     StopReason::Program, {"Blank "}, packformat::Fault::NameEdge},
    {"DotsForCompany", [](MemoryFs&, kitwright::BuildInput& in) { in.company = ".."; },
     StopReason::Company, {".."}, packformat::Fault::NameLeadsOut},
    {"DotFile", [](MemoryFs& fs, kitwright::BuildInput& in) { AddSource(fs, in, "C:\\src\\.profile"); },
     StopReason::FileName, {"C:\\src\\.profile"}, packformat::Fault::DotFile},
    {"FolderPath",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       // The folder exists, yet the path ends in a backslash and leaves no file name after it, so
       // the rule on names stops the build before the disk matters.
       fs.AddFolder("C:\\src\\bin");
       in.files = {"C:\\src\\bin\\"};
     },
     StopReason::FileName, {"C:\\src\\bin\\"}, packformat::Fault::NoFileName},
    {"NoFiles", [](MemoryFs&, kitwright::BuildInput&) {}, StopReason::FileName, {}, packformat::Fault::NoFiles},
    {"UnknownRegistryType",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       AddSource(fs, in, "C:\\src\\writer.exe");
       // The first item is valid, so the stop has to pick out the second. It names the whole item
       // and then the field at fault, the type 4.
       in.registryItems = {"1/HKEY_CURRENT_USER/S\\A/N/V", "4/HKEY_CURRENT_USER/S\\A/N/V"};
     },
     StopReason::RegistryItem, {"4/HKEY_CURRENT_USER/S\\A/N/V", "4"}, packformat::Fault::RegistryType},
    {"SameBaseNameTwice",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       // The two reports differ in folder, extension and letter case, but both would be packed
       // under one data file name. They are not neighbours in the list, and the stop names both,
       // the earlier first.
       AddSource(fs, in, "C:\\src\\report.doc");
       AddSource(fs, in, "C:\\src\\writer.exe");
       AddSource(fs, in, "C:\\old\\Report.txt");
     },
     StopReason::SameBaseName, {"C:\\src\\report.doc", "C:\\old\\Report.txt"}},
    {"MoreFilesThanTheInstallerReads",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       // The base names f0 to f253 are all different, so the stop for equal base names cannot come
       // before the one for the count.
       for (int i = 0; i < 254; ++i) AddSource(fs, in, "C:\\src\\f" + std::to_string(i) + ".bin");
     },
     StopReason::TooManyFiles, {"254"}},
    {"MoreRegistryItemsThanTheInstallerReads",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       AddSource(fs, in, "C:\\src\\writer.exe");
       // Identical items are enough here, since repeating an item is no reason to stop; only their
       // number matters.
       in.registryItems.assign(256, "1/HKEY_CURRENT_USER/S/N/V");
     },
     StopReason::TooManyRegistry, {"256"}},
    {"RegistryTextTooLongToBeRead",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       AddSource(fs, in, "C:\\src\\writer.exe");
       // Each record is 24 characters up to the value, 200 of value and 3 of terminator and line
       // break, 227 in all; 200 of them make the 45400 named in the stop. The count of 200 stays
       // below the 256 items that would stop the build for their number.
       in.registryItems.assign(200, "1/HKEY_CURRENT_USER/S/N/" + std::string(200, 'v'));
     },
     StopReason::DescriptionTooLong, {"registry.ini", "45400"}},
    {"MissingSource",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       AddSource(fs, in, "C:\\src\\writer.exe");
       // Listed without being created, so the valid file before it passes and this one is named.
       in.files.push_back("C:\\src\\gone.dll");
     },
     StopReason::SourceMissing, {"C:\\src\\gone.dll"}},
    {"FolderDroppedAsAFile",
     [](MemoryFs& fs, kitwright::BuildInput& in) {
       // The name has a base and an extension and no closing backslash, so it passes the rules on
       // names. The build then finds a folder where it needs a file and reports it like a source
       // that is not there.
       fs.AddFolder("C:\\src\\bin.x");
       in.files.push_back("C:\\src\\bin.x");
     },
     StopReason::SourceMissing, {"C:\\src\\bin.x"}},
};

class Stops : public PackBuild, public testing::WithParamInterface<StopCase> {};

TEST_P(Stops, BeforeAnythingIsWrittenNamingWhatIsAtFault) {
  const StopCase& c = GetParam();
  c.arrange(fs_, input_);
  // Taken after arrange has run, so the files of the case itself belong to the state that must not
  // change.
  const std::vector<std::string> before = fs_.List();
  const kitwright::BuildResult result = Build();
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.reason, c.reason);
  EXPECT_EQ(result.stop.names, c.names);
  // Relies on the order of the enum: the reasons up to LibraryName are those that carry a fault of
  // the pack's rules. A new reason has to be placed with this comparison in mind.
  if (c.reason <= StopReason::LibraryName) {
    EXPECT_EQ(result.stop.fault, c.fault);
  }
  EXPECT_TRUE(result.stages.empty());
  EXPECT_TRUE(result.packDir.empty());
  EXPECT_TRUE(NothingWritten());
  EXPECT_EQ(fs_.List(), before);
  // The message names every one of them.
  const std::string message = kitwright::StopText(result.stop, result.stop.names);
  // An empty name is found in any message, so the empty entries in the table check nothing here.
  for (const std::string& name : c.names) EXPECT_NE(message.find(name), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(PackBuild, Stops, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- Failures once the build writes: it stops there, naming the file or folder, and what it made
// stays in place.

TEST_F(PackBuild, StopsNamingThePackDirectoryItCannotCreate) {
  Add("writer.exe");
  // Every folder creation fails, and the pack directory is the first one tried, so it is the one
  // named. DirectoryCreated is not reported for it.
  fs_.failWhen = [](const MemoryFs::Call& call) { return call.op == MemoryFs::Op::MakeFolder; };
  const kitwright::BuildResult result = Build();
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.reason, StopReason::CannotCreate);
  EXPECT_EQ(result.stop.names, std::vector<std::string>{"C:\\Tools\\Acme_Writer_4471"});
  EXPECT_TRUE(result.stages.empty());
}

TEST_F(PackBuild, StopsNamingTheDataFolderItCannotCreate) {
  Add("writer.exe");
  fs_.failWhen = [](const MemoryFs::Call& call) {
    // Lets the pack directory through and fails only the folder inside it. The length check comes
    // first because size() - 5 would wrap around on a shorter path and make substr throw.
    return call.op == MemoryFs::Op::MakeFolder && call.path.size() > 5 && call.path.substr(call.path.size() - 5) == "\\data";
  };
  const kitwright::BuildResult result = Build();
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.names, std::vector<std::string>{"C:\\Tools\\Acme_Writer_4471\\data"});
  // Once the pack directory exists the result names it even though the build stopped; stops before
  // any writing leave packDir empty.
  EXPECT_EQ(result.packDir, "C:\\Tools\\Acme_Writer_4471");
  EXPECT_TRUE(fs_.HasFolder(result.packDir));
}

TEST_F(PackBuild, StopsNamingASourceThatCannotBeReadAndLeavesWhatItMade) {
  Add("writer.exe");
  const std::string locked = Add("locked.dll");
  Add("later.txt");
  // Only reading this one source fails. The path is captured by value because the predicate is
  // kept in fs_ and called later, during the build.
  fs_.failWhen = [locked](const MemoryFs::Call& call) { return call.op == MemoryFs::Op::Read && call.path == locked; };
  const kitwright::BuildResult result = Build();
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.reason, StopReason::CannotRead);
  EXPECT_EQ(result.stop.names, std::vector<std::string>{locked});
  // FilesCopied is already reported, so the sources are read for packing only after the first
  // pass. FilesPacked does not appear, because that pass ended at the second file.
  EXPECT_EQ(result.stages, (std::vector<Stage>{Stage::DirectoryCreated, Stage::FilesCopied}));
  EXPECT_TRUE(fs_.HasFile(result.packDir + "\\data\\writer.dat"));
  EXPECT_FALSE(fs_.HasFile(result.packDir + "\\deploy.ini"));
}

TEST_F(PackBuild, StopsNamingAPackFileThatCannotBeWritten) {
  Add("writer.exe");
  // Fails every new file, and the first one tried is the data file of the first source: packing
  // comes before the description files.
  fs_.failWhen = [](const MemoryFs::Call& call) { return call.op == MemoryFs::Op::WriteNew; };
  const kitwright::BuildResult result = Build();
  ASSERT_TRUE(result.stopped);
  EXPECT_EQ(result.stop.reason, StopReason::CannotWrite);
  EXPECT_EQ(result.stop.names, std::vector<std::string>{"C:\\Tools\\Acme_Writer_4471\\data\\writer.dat"});
}

TEST_F(PackBuild, SaysPlainlyThatAMissingInstallerOrAuxrunnerWasNotCopied) {
  Add("writer.exe");
  // Unlike a missing source, a missing program does not stop the build. Its stage changes to the
  // "not copied" form in the same place, and Ready is still reported.
  fs_.Remove("C:\\Tools\\install.exe");
  fs_.Remove("C:\\Tools\\auxrunner.exe");
  const kitwright::BuildResult result = Build();
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(result.stages, (std::vector<Stage>{Stage::DirectoryCreated, Stage::FilesCopied, Stage::FilesPacked,
                                               Stage::DeployWritten, Stage::RegistryWritten,
                                               Stage::LibrariesWritten, Stage::InstallerNotCopied,
                                               Stage::ReadMeMissing, Stage::LicenceMissing,
                                               Stage::AuxrunnerNotCopied, Stage::Ready}));
  EXPECT_FALSE(fs_.HasFile(result.packDir + "\\install.exe"));
  for (const Stage s : {Stage::InstallerNotCopied, Stage::AuxrunnerNotCopied}) {
    const std::string text = kitwright::StageText(s);
    EXPECT_NE(text.find("не скопирован"), std::string::npos) << text;
    // The label is the same whether or not the program was copied, so only the stage's text tells
    // the user the outcome.
    EXPECT_EQ(kitwright::StageLabel(s), kitwright::StageLabel(s == Stage::InstallerNotCopied ? Stage::InstallerCopied
                                                                                             : Stage::AuxrunnerCopied));
  }
}

}  // namespace
