// Tests of the installer's start-up: the order of the description loading, where it stops and what
// it reports. Portable: run natively and under Wine.
#include "install/mainfrm_startup.h"
#include "install/last_finish.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using install::DescriptionFile;
using install::StartupFailure;

// Stands in for the welcome page's three boxes: a file is a text or absent, and a box yields its text
// only once it has loaded it.
class FakeBoxes : public install::DescriptionBoxes {
 public:
  std::map<DescriptionFile, std::string> files;
  std::vector<DescriptionFile> loads;

  bool Load(DescriptionFile file) override {
    loads.push_back(file);
    const auto found = files.find(file);
    if (found == files.end()) return false;
    loaded_[file] = found->second;
    return true;
  }
  const std::string& Text(DescriptionFile file) override { return loaded_[file]; }

 private:
  std::map<DescriptionFile, std::string> loaded_;
};

FakeBoxes AcmePack() {
  FakeBoxes boxes;
  boxes.files[DescriptionFile::Deploy] = "Acme`\r\nWriter`\r\nwriter/exe`\r\nhelp/chm.txt`\r\n";
  boxes.files[DescriptionFile::Registry] = "1/HKEY_LOCAL_MACHINE/Software\\Acme/Path/C:\\x`\r\n";
  boxes.files[DescriptionFile::Libraries] = "writer.ocx`\r\n";
  return boxes;
}

TEST(LoadDescription, LoadsTheThreeFilesInOrderAndFillsTheDescription) {
  FakeBoxes boxes = AcmePack();
  packformat::PackDescription description;
  EXPECT_EQ(install::LoadDescription(boxes, description), std::nullopt);
  const std::vector<DescriptionFile> order = {DescriptionFile::Deploy, DescriptionFile::Registry,
                                              DescriptionFile::Libraries};
  EXPECT_EQ(boxes.loads, order);
  EXPECT_EQ(description.CompanyName, "Acme");
  EXPECT_EQ(description.ProductName, "Writer");
  EXPECT_EQ(description.totalfilz, 2);
  EXPECT_EQ(description.files[3].baseName, "writer");
  EXPECT_EQ(description.files[4].extension, "chm.txt");
  EXPECT_EQ(description.totalregz, 1);
  EXPECT_EQ(description.registry[1].hive, static_cast<std::int32_t>(0x80000002u));
  EXPECT_EQ(description.registry[1].valueData, "C:\\x");
  EXPECT_EQ(description.totallibz, 1);
  EXPECT_EQ(description.libraries[1].fileName, "writer.ocx");
}

// The first file that cannot be loaded, or whose text is too long to search, stops the load: later
// files are not even opened, and the failure names the file.
struct StopCase {
  const char* name;
  DescriptionFile file;
  bool absent;  // else its text is one character too long
  std::vector<DescriptionFile> loads;
};
const StopCase kStopCases[] = {
    {"DeployMissing", DescriptionFile::Deploy, true, {DescriptionFile::Deploy}},
    {"RegistryMissing", DescriptionFile::Registry, true, {DescriptionFile::Deploy, DescriptionFile::Registry}},
    {"LibrariesMissing", DescriptionFile::Libraries, true,
     {DescriptionFile::Deploy, DescriptionFile::Registry, DescriptionFile::Libraries}},
    {"DeployTooLong", DescriptionFile::Deploy, false, {DescriptionFile::Deploy}},
    {"LibrariesTooLong", DescriptionFile::Libraries, false,
     {DescriptionFile::Deploy, DescriptionFile::Registry, DescriptionFile::Libraries}},
};

class LoadDescription_ : public testing::TestWithParam<StopCase> {};

TEST_P(LoadDescription_, StopsAtTheFirstFileItCannotTake) {
  const StopCase& c = GetParam();
  FakeBoxes boxes = AcmePack();
  if (c.absent) {
    boxes.files.erase(c.file);
  } else {
    boxes.files[c.file] = "Acme`\r\n" + std::string(32768 - 7, 'x');
  }
  packformat::PackDescription description;
  const auto failure = install::LoadDescription(boxes, description);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->file, c.file);
  EXPECT_EQ(failure->reason, c.absent ? StartupFailure::Reason::Unreadable : StartupFailure::Reason::TooLong);
  EXPECT_EQ(boxes.loads, c.loads);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadDescription_, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(LoadDescription, TakesATextOfTheLongestSearchableLength) {
  FakeBoxes boxes = AcmePack();
  boxes.files[DescriptionFile::Deploy] = "Acme`\r\nWriter`\r\nw/x`\r\n" + std::string(32767 - 22, 'x');
  packformat::PackDescription description;
  EXPECT_EQ(install::LoadDescription(boxes, description), std::nullopt);
  EXPECT_EQ(description.ProductName, "Writer");
}

// Company and product names become folder names: what may stand in them and what leads out.
struct NameCase {
  const char* name;
  std::string text;
  bool safe;
};
const NameCase kNameCases[] = {
    {"Plain", "Acme", true},
    {"Cyrillic", "\xD0\xEE\xEC\xE0\xF8\xEA\xE0", true},
    {"BackslashInsideMakesLevels", "Acme\\Tools", true},
    {"LeadingBackslashStaysBelow", "\\Acme", true},
    {"DotsInsideAName", "Acme..Tools", true},
    {"OneDotLevel", "Acme\\.\\Tools", true},
    {"Empty", "", true},
    {"ParentLevel", "..", false},
    {"ParentLevelsAtTheStart", "..\\..\\Windows", false},
    {"ParentLevelInside", "Acme\\..\\..\\Windows", false},
    {"ParentLevelAtTheEnd", "Acme\\..", false},
    {"ParentLevelWithSlashes", "Acme/../x", false},
    {"ThreeDots", "...\\x", false},
    {"DotsAndBlanks", ". .\\x", false},
    {"Drive", "C:\\Windows", false},
    {"DriveRelative", "d:x", false},
    {"NetworkPath", "\\\\server\\share", false},
    {"NetworkPathWithSlashes", "//server/share", false},
};

class SafeFolderName : public testing::TestWithParam<NameCase> {};

TEST_P(SafeFolderName, RefusesNamesThatLeadOut) {
  EXPECT_EQ(packformat::SafeFolderName(GetParam().text), GetParam().safe) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFolderName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// An unsafe name stops the start before registry.ini is read, and the failure names it; a company name
// is looked at before the product name.
TEST(LoadDescription, StopsAtANameThatLeadsOutOfItsFolder) {
  struct Case {
    std::string deploy;
    StartupFailure::Reason reason;
    std::string name;
  };
  const Case cases[] = {
      {"..\\..\\Windows`\r\nWriter`\r\n", StartupFailure::Reason::UnsafeCompany, "..\\..\\Windows"},
      {"Acme`\r\nC:\\Windows`\r\n", StartupFailure::Reason::UnsafeProduct, "C:\\Windows"},
      {"\\\\server\\x`\r\n..`\r\n", StartupFailure::Reason::UnsafeCompany, "\\\\server\\x"},
  };
  for (const Case& c : cases) {
    FakeBoxes boxes = AcmePack();
    boxes.files[DescriptionFile::Deploy] = c.deploy;
    packformat::PackDescription description;
    const auto failure = install::LoadDescription(boxes, description);
    ASSERT_TRUE(failure.has_value()) << c.deploy;
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->file, DescriptionFile::Deploy);
    EXPECT_EQ(failure->name, c.name);
    EXPECT_EQ(boxes.loads, std::vector<DescriptionFile>{DescriptionFile::Deploy});
  }
  const std::string message = install::FailureMessage(
      {StartupFailure::Reason::UnsafeProduct, DescriptionFile::Deploy, "C:\\Windows"}, "C:\\p\\deploy.ini",
      "C:\\Windows");
  EXPECT_EQ(message,
            "Внимание! Название программы «C:\\Windows» не может быть именем папки: оно ведёт за пределы папки, "
            "в которой создаётся.\nC:\\p\\deploy.ini\nУстановка невозможна.");
}

// The finish page's names: the group under the Programs folder, the first file of the pack as the
// shortcut's target and icon, the read-me in the pack.
TEST(FinishNames, AreBuiltFromTheDescriptionTheTargetAndThePack) {
  packformat::PackDescription description;
  description.CompanyName = "Acme";
  description.ProductName = "Writer";
  description.files[3] = {"writer", "exe"};
  description.files[4] = {"help", "chm"};
  const install::FinishNames names =
      install::MakeFinishNames(description, "C:\\Start\\Programs", "C:\\Program Files\\Acme\\Writer", "D:\\pack");
  EXPECT_EQ(names.group, "C:\\Start\\Programs\\Acme\\Writer");
  EXPECT_EQ(names.linkTarget, "C:\\Program Files\\Acme\\Writer\\writer.exe");
  EXPECT_EQ(names.linkIcon, "C:\\Program Files\\Acme\\Writer\\writer.exe,0");
  EXPECT_EQ(names.readMe, "D:\\pack\\Read.Me");
  EXPECT_EQ(install::FinishText("Writer"), "Установка программы Writer была успешна завершена.");
}

TEST(StripNull, KeepsTheTextBeforeTheFirstNul) {
  EXPECT_EQ(install::StripNull(std::string("C:\\x\0\0junk", 9)), "C:\\x");
  EXPECT_EQ(install::StripNull("C:\\x"), "C:\\x");
  EXPECT_EQ(install::StripNull(std::string(3, '\0')), "");
}

// Both messages name the file by its full path.
TEST(FailureMessage, NamesTheFileByItsFullPath) {
  const std::string path = install::DescriptionPath("C:\\Packs\\Acme_Writer_1", DescriptionFile::Registry);
  EXPECT_EQ(path, "C:\\Packs\\Acme_Writer_1\\registry.ini");
  EXPECT_EQ(install::FailureMessage({StartupFailure::Reason::Unreadable, DescriptionFile::Registry}, path),
            "Внимание! Не удалось прочитать файл описания пакета:\nC:\\Packs\\Acme_Writer_1\\registry.ini\n"
            "Установка невозможна.");
  EXPECT_NE(install::FailureMessage({StartupFailure::Reason::TooLong, DescriptionFile::Registry}, path)
                .find("\n" + path + "\n"),
            std::string::npos);
}

}  // namespace
