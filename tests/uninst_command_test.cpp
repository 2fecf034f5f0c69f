// Tests of the uninstaller's command line. Portable.
#include "install/uninst_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using install::ParseUninstallArguments;

// What each line asks for, or the words of its error: options in any case and with any prefix, a log
// only for the silent run, and every argument the uninstaller does not know refused by name.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  bool ok;
  bool silent = false;
  std::optional<std::string> log;
  bool help = false;
  const char* error = "";  // a part of the error
};
const Case kCases[] = {
    {"WithTheWindow", {"/UNINSTALL"}, true, false, std::nullopt},
    {"SilentWithALogAnyCaseAnyPrefix", {"-uninstall", "--s", "/Log=C:\\журнал удаления.txt"}, true, true,
     std::string("C:\\журнал удаления.txt")},
    {"SilentSpelledOut", {"/Silent", "/Uninstall"}, true, true, std::nullopt},
    {"Help", {"/?"}, true, false, std::nullopt, true},
    {"NoUninstall", {"/S"}, false, false, std::nullopt, false, "/UNINSTALL"},
    {"UninstallWithAValue", {"/UNINSTALL=yes"}, false, false, std::nullopt, false, "«/UNINSTALL=yes» пишется без значения"},
    {"UnknownArgument", {"/UNINSTALL", "/DIR=C:\\x"}, false, false, std::nullopt, false, "неизвестный параметр «/DIR=C:\\x»"},
    {"NotAnOption", {"/UNINSTALL", "setup"}, false, false, std::nullopt, false, "неизвестный параметр «setup»"},
    {"EmptyLog", {"/UNINSTALL", "/S", "/LOG="}, false, false, std::nullopt, false, "/LOG=<файл>"},
    {"LogTwice", {"/UNINSTALL", "/S", "/LOG=a", "/LOG=b"}, false, false, std::nullopt, false, "второй раз"},
    {"LogWithoutSilent", {"/UNINSTALL", "/LOG=a"}, false, false, std::nullopt, false, "вместе с /S"},
};

class UninstallArguments : public testing::TestWithParam<Case> {};

TEST_P(UninstallArguments, AreReadAsTheUninstallerTakesThem) {
  const Case& c = GetParam();
  std::string error;
  const auto options = ParseUninstallArguments(c.arguments, error);
  ASSERT_EQ(options.has_value(), c.ok) << error;
  if (options) {
    EXPECT_EQ(options->silent, c.silent);
    EXPECT_EQ(options->logFile, c.log);
    EXPECT_EQ(options->help, c.help);
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallArguments, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A line is the uninstaller's when any argument names /UNINSTALL, whatever else it holds, so that a
// wrong uninstaller line is refused as such and never taken for an installation.
TEST(UninstallLine, IsAnyLineNamingUninstall) {
  EXPECT_FALSE(install::IsUninstallLine({}));
  EXPECT_FALSE(install::IsUninstallLine({"/S", "/D=C:\\uninstall"}));
  EXPECT_TRUE(install::IsUninstallLine({"/S", "--UNINSTALL"}));
  EXPECT_TRUE(install::IsUninstallLine({"/uninstall=x"}));
}

}  // namespace
