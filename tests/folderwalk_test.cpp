// Tests of the target folder's proposal, existence test and walk, on an in-memory file system.
// Portable: run natively and under Wine.
#include "install/inst_folderwalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memoryfs.h"

namespace {

using testsupport::MemoryFs;

TEST(ProposedFolder, IsProgramFilesOnDriveCThenCompanyThenProduct) {
  packformat::PackDescription description;
  description.CompanyName = "Acme";
  description.ProductName = "Writer";
  EXPECT_EQ(install::ProposedFolder(description), "C:\\Program Files\\Acme\\Writer");
  description.CompanyName = "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0";  // code page 1251 stays as it is
  EXPECT_EQ(install::ProposedFolder(description), "C:\\Program Files\\\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0\\Writer");
}

// An existing folder is confirmed, anything else walked.
TEST(TargetExists, OnlyForAnExistingFolder) {
  MemoryFs fs;
  fs.AddFolder("C:\\Program Files\\Acme\\Writer");
  fs.AddFile("C:\\Program Files\\Acme\\notes.txt", "x");
  EXPECT_TRUE(install::TargetExists(fs, "C:\\Program Files\\Acme\\Writer"));
  EXPECT_TRUE(install::TargetExists(fs, "c:\\program files\\acme\\writer\\"));
  EXPECT_TRUE(install::TargetExists(fs, "C:\\"));
  EXPECT_FALSE(install::TargetExists(fs, "C:\\Program Files\\Acme\\Editor"));
  EXPECT_FALSE(install::TargetExists(fs, "C:\\Program Files\\Acme\\notes.txt"));
  EXPECT_FALSE(install::TargetExists(fs, "D:\\Games"));
  EXPECT_FALSE(install::TargetExists(fs, ""));
}

// The walk on its cases: which folders it tries to create, in which order, and where it ends. The
// scene is drive C: with "Program Files", and drive D: without; the browser's list stands at C:\Work.
struct WalkCase {
  const char* name;
  std::string target;
  std::vector<std::string> created;  // every MakeFolder call, in order
  std::string endsAt;
  std::string failToMake = "";  // this folder cannot be created
};
const WalkCase kWalkCases[] = {
    {"ProposalEntersProgramFilesAndCreatesCompanyThenProduct", "C:\\Program Files\\Acme\\Writer",
     {"C:\\Program Files\\Acme", "C:\\Program Files\\Acme\\Writer"}, "C:\\Program Files\\Acme\\Writer"},
    {"OneLevelOnAnotherDrive", "D:\\Games", {"D:\\Games"}, "D:\\Games"},
    {"EveryLevelFromTheRootDown", "C:\\A\\B\\C", {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}, "C:\\A\\B\\C"},
    // Empty levels are skipped: the same folders as without the extra separators.
    {"DoubledAndTrailingBackslashes", "C:\\\\A\\\\B\\", {"C:\\A", "C:\\A\\B"}, "C:\\A\\B"},
    // Only "Program Files" exactly so written is left alone; in other letter case its creation is
    // tried and fails, and the walk enters it all the same.
    {"ProgramFilesInOtherCaseIsAnOrdinaryLevel", "C:\\program files\\Acme",
     {"C:\\program files", "C:\\program files\\Acme"}, "C:\\program files\\Acme"},
    // "Program Files" is never created: without it, the later levels go beneath the root.
    {"MissingProgramFilesIsNotCreated", "D:\\Program Files\\Acme\\Writer", {"D:\\Acme", "D:\\Acme\\Writer"},
     "D:\\Acme\\Writer"},
    // Only a first level can be "Program Files".
    {"ProgramFilesDeeperDownIsCreated", "D:\\Acme\\Program Files", {"D:\\Acme", "D:\\Acme\\Program Files"},
     "D:\\Acme\\Program Files"},
    // The current folder advances only into folders that exist.
    {"ALevelThatCannotBeMadeKeepsTheNextBeneathTheLastEntered", "C:\\A\\B\\C", {"C:\\A", "C:\\A\\B", "C:\\A\\C"},
     "C:\\A\\C", "C:\\A\\B"},
    // A root that cannot be entered creates nothing anywhere: the walk stays where the browser's
    // list stands. So does a target that begins with no drive root at all.
    {"MissingDriveCreatesNothing", "Q:\\Games", {}, "C:\\Work"},
    {"RelativeTargetCreatesNothing", "Путь", {}, "C:\\Work"},
    {"NetworkTargetCreatesNothing", "\\\\server\\share\\Acme", {}, "C:\\Work"},
    {"EmptyTargetCreatesNothing", "", {}, "C:\\Work"},
};

class Fatality : public testing::TestWithParam<WalkCase> {};

TEST_P(Fatality, CreatesTheChainFromTheRootDown) {
  const WalkCase& c = GetParam();
  MemoryFs fs;
  fs.AddFolder("C:\\Program Files");
  fs.AddFolder("C:\\Work");
  fs.AddDrive('D');
  if (!c.failToMake.empty()) {
    fs.failWhen = [&](const MemoryFs::Call& call) {
      return call.op == MemoryFs::Op::MakeFolder && call.path == c.failToMake;
    };
  }
  EXPECT_EQ(install::Fatality(fs, c.target, "C:\\Work"), c.endsAt);
  std::vector<std::string> created;
  for (const MemoryFs::Call& call : fs.calls()) {
    if (call.op == MemoryFs::Op::MakeFolder) created.push_back(call.path);
  }
  EXPECT_EQ(created, c.created);
  for (const std::string& folder : c.created) {
    EXPECT_EQ(fs.HasFolder(folder), folder != c.failToMake) << folder;
  }
  // The only things of the scene: nothing beyond the folders named.
  EXPECT_FALSE(fs.HasFolder("Q:\\Games"));
  EXPECT_FALSE(fs.HasFolder("C:\\WorkGames"));
  EXPECT_FALSE(fs.HasFolder("D:\\Program Files"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Fatality, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// Levels beyond the 255th are neither created nor entered.
TEST(Fatality, StopsAfterTheLastLevel) {
  MemoryFs fs;
  std::string target = "C:";
  std::string deepest;
  for (int level = 1; level <= install::kWalkLevels + 5; ++level) {
    target += "\\" + std::to_string(level);
    if (level == install::kWalkLevels) deepest = target;
  }
  EXPECT_EQ(install::Fatality(fs, target, "C:\\"), deepest);
  EXPECT_TRUE(fs.HasFolder(deepest));
  EXPECT_FALSE(fs.HasFolder(deepest + "\\256"));
  int made = 0;
  for (const MemoryFs::Call& call : fs.calls()) made += call.op == MemoryFs::Op::MakeFolder;
  EXPECT_EQ(made, install::kWalkLevels);
}

}  // namespace
