// The one reading of a command-line option, shared by the installer, kitwright-cli and makepack.
#include "cmdline/arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Prefixes "/", "-" and "--" alike, the name folded, the value the text after the first "=" as written;
// an argument without a prefix is no option (a path, a project file, a verb).
struct OptionCase {
  const char* name;
  std::string argument;
  bool isOption;
  std::string optionName;
  std::string value;
  bool hasValue;
};
const OptionCase kOptionCases[] = {
    {"SlashNoValue", "/S", true, "s", "", false},
    {"DashValue", "-DIR=C:\\Program Files\\X", true, "dir", "C:\\Program Files\\X", true},
    {"DoubleDashMixedCase", "--Log=C:\\a.txt", true, "log", "C:\\a.txt", true},
    {"EmptyValue", "/LOG=", true, "log", "", true},
    {"ValueKeepsLaterEqualsAndCase", "/REG=1/HKCU/Key/Name/A=B", true, "reg", "1/HKCU/Key/Name/A=B", true},
    {"LonePrefix", "/", true, "", "", false},
    {"LoneDoubleDash", "--", true, "", "", false},
    {"ThirdDashIsPartOfTheName", "---x", true, "-x", "", false},
    {"Question", "/?", true, "?", "", false},
    {"NoPrefix", "writer.kwp", false, "", "", false},
    {"Empty", "", false, "", "", false},
    {"PrefixNotFirst", "a/b=c", false, "", "", false},
};

class Option_ : public testing::TestWithParam<OptionCase> {};

TEST_P(Option_, IsReadAlikeWhateverItsPrefix) {
  const OptionCase& c = GetParam();
  const std::optional<cmdline::Option> option = cmdline::ParseOption(c.argument);
  ASSERT_EQ(option.has_value(), c.isOption);
  if (!option) return;
  EXPECT_EQ(option->name, c.optionName);
  EXPECT_EQ(option->value, c.value);
  EXPECT_EQ(option->hasValue, c.hasValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, Option_, testing::ValuesIn(kOptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST(IsHelp, TakesTheThreeHelpNamesInAnyCaseAndNothingElse) {
  for (const char* help : {"/?", "-h", "--HELP", "/Help=x"}) {
    EXPECT_TRUE(cmdline::IsHelp(*cmdline::ParseOption(help))) << help;
  }
  for (const char* other : {"/hel", "/helpme", "/s", "/"}) {
    EXPECT_FALSE(cmdline::IsHelp(*cmdline::ParseOption(other))) << other;
  }
}

}  // namespace
