// Tests of the rules a pack keeps: each rule on the inputs that break it and on those it must let
// through, as the build, the pack check and the installer all call them. Portable: run natively and
// under Wine.
#include "packformat/rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using packformat::Fault;

// A rule's verdict, printable: the fault and its part, or "ok".
std::string Verdict(const std::optional<packformat::Finding>& finding) {
  // The bare word cannot be mistaken for a fault, because a fault's verdict begins with its number
  // and a blank.
  if (!finding) return "ok";
  // The blank is written even when the part is empty, so a fault without a part reads as its
  // number and one trailing blank. Expected and actual verdicts both come through here, so they
  // agree on that. A failed comparison shows the fault as its number in the enumeration, not by
  // name.
  return std::to_string(static_cast<int>(finding->fault)) + " " + finding->part;
}
// Builds the expected verdict through the overload above, so the format is kept in one place. A
// rule that reports a part must have that part in its table row too: leaving it out expects an
// empty part, and the comparison fails.
std::string Verdict(Fault fault, const std::string& part = "") { return Verdict(packformat::Finding{fault, part}); }
// Must stay above the tables. They copy it while namespace-scope objects are being initialized,
// which within one source file happens in the order of definition.
const std::string kOk = "ok";

// One input and one verdict, shared by the file path table and the registry item table.
struct RuleCase {
  // Becomes the last part of the test's name, so it must be unique within its table and hold only
  // letters, digits and underscores, as GoogleTest demands of parameter names.
  const char* name;
  std::string input;  // ANSI
  // Compared whole, so a row fixes both which fault is reported and which piece of the input is
  // blamed.
  std::string verdict;
};

std::string RuleCaseName(const testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

// Company and program names: what the installer refuses (CheckName), and what the build refuses besides,
// since the names are also the pack directory's name (CheckPackName).
struct NameRuleCase {
  const char* name;
  // Given unchanged to both checks, so a row shows where the two differ.
  std::string text;
  std::string name_;  // CheckName
  std::string pack;   // CheckPackName
};
// The rows also fix which fault wins when several could apply. Three blanks are NameBlank although
// they also begin and end with a blank, and ".." is NameLeadsOut although it begins and ends with
// a dot. A colon by itself does not lead out: "C:\Windows" is refused by both checks, while
// CheckName takes "Writer: 2".
const NameRuleCase kNameRuleCases[] = {
    {"Plain", "Acme", kOk, kOk},
    {"Cyrillic", "\xD0\xEE\xEC\xE0\xF8\xEA\xE0", kOk, kOk},
    {"BlanksAndDotsInside", "Acme Soft v.2", kOk, kOk},
    {"Empty", "", Verdict(Fault::NameBlank), Verdict(Fault::NameBlank)},
    {"Blank", "   ", Verdict(Fault::NameBlank), Verdict(Fault::NameBlank)},
    {"TrailingBlank", "Blank ", Verdict(Fault::NameEdge), Verdict(Fault::NameEdge)},
    {"LeadingBlank", " Acme", Verdict(Fault::NameEdge), Verdict(Fault::NameEdge)},
    {"TrailingDot", "Acme Inc.", Verdict(Fault::NameEdge), Verdict(Fault::NameEdge)},
    {"LeadingDot", ".Acme", Verdict(Fault::NameEdge), Verdict(Fault::NameEdge)},
    {"Dots", "..", Verdict(Fault::NameLeadsOut), Verdict(Fault::NameLeadsOut)},
    {"DotsAndBlanks", ". . ", Verdict(Fault::NameLeadsOut), Verdict(Fault::NameLeadsOut)},
    {"LeadsOut", "Acme\\..\\..\\Windows", Verdict(Fault::NameLeadsOut), Verdict(Fault::NameLeadsOut)},
    {"Drive", "C:\\Windows", Verdict(Fault::NameLeadsOut), Verdict(Fault::NameLeadsOut)},
    {"Terminator", "Ac`me", Verdict(Fault::Terminator), Verdict(Fault::Terminator)},
    // Levels and characters the installer takes; the pack directory's one name cannot hold them.
    {"Levels", "Acme\\Tools", kOk, Verdict(Fault::NameCharacter)},
    {"Pipe", "Writer|2", kOk, Verdict(Fault::NameCharacter)},
    {"Colon", "Writer: 2", kOk, Verdict(Fault::NameCharacter)},
    {"Tab", "Wri\tter", kOk, Verdict(Fault::NameCharacter)},
};

class NameRules : public testing::TestWithParam<NameRuleCase> {};

// Both checks run on every row, and a failed first expectation does not stop the second, so one
// run shows whether one rule or both have moved.
TEST_P(NameRules, RefuseWhatNoFolderOfTheInstallerOrThePackCanBeNamed) {
  EXPECT_EQ(Verdict(packformat::CheckName(GetParam().text)), GetParam().name_);
  EXPECT_EQ(Verdict(packformat::CheckPackName(GetParam().text)), GetParam().pack);
}

// RuleCaseName takes a RuleCase, so this table of another type needs its own naming function.
INSTANTIATE_TEST_SUITE_P(Cases, NameRules, testing::ValuesIn(kNameRuleCases),
                         [](const testing::TestParamInfo<NameRuleCase>& info) { return info.param.name; });

// Files as the author gives them: every one must become a record and a file the installer can write,
// its ".bak" first.
const RuleCase kFileRuleCases[] = {
    {"Plain", "C:\\src\\writer.exe", kOk},
    {"NoExtension", "C:\\src\\README", kOk},
    {"SeveralDots", "C:\\src\\archive.tar.gz", kOk},
    {"NoFolder", "writer.exe", kOk},
    {"LongestName", "C:\\src\\" + std::string(247, 'a') + ".exe", kOk},  // 251 characters
    {"NameOneTooLong", "C:\\src\\" + std::string(248, 'a') + ".exe", Verdict(Fault::NameTooLong)},
    {"LongestNameWithoutExtension", std::string(251, 'a'), kOk},
    {"NameOf255", std::string(255, 'a'), Verdict(Fault::NameTooLong)},
    {"EndsWithBackslash", "C:\\work\\bin\\", Verdict(Fault::NoFileName)},
    {"EndsWithSlash", "C:\\work\\bin/", Verdict(Fault::NoFileName)},
    {"EndsWithDot", "C:\\work\\bin\\.", Verdict(Fault::NoFileName)},
    {"EndsWithDotDot", "C:\\work\\bin\\..", Verdict(Fault::NoFileName)},
    {"Empty", "", Verdict(Fault::NoFileName)},
    {"DotFile", "C:\\home\\.profile", Verdict(Fault::DotFile)},
    {"TrailingDot", "C:\\src\\notes.", Verdict(Fault::NotPlainName)},
    {"TrailingBlank", "C:\\src\\notes.txt ", Verdict(Fault::NotPlainName)},
    {"Device", "C:\\src\\con.txt", Verdict(Fault::NotPlainName)},
    {"Terminator", "C:\\src\\a`b.exe", Verdict(Fault::Terminator)},
};

// The length rows follow from the ".bak": 247 letters and ".exe" make 251, and four more
// characters make 255, the longest name IsPlainFileName takes. With 248 letters the backup name
// would need 256. For the same reason a name of 255 characters is refused here, though it is plain
// in itself.
class FileRules : public testing::TestWithParam<RuleCase> {};

TEST_P(FileRules, RefusePathsThatGiveNoFileTheInstallerCanWrite) {
  // The limit applies to the last name and not to the whole path: LongestName passes with 258
  // characters, seven of them "C:\src\".
  EXPECT_EQ(Verdict(packformat::CheckFilePath(GetParam().input)), GetParam().verdict);
}

// The prefix puts these tests in the suite Cases/FileRules. The plain TEST below is in a suite of
// its own, FileRules, and so has no parameter to read.
INSTANTIATE_TEST_SUITE_P(Cases, FileRules, testing::ValuesIn(kFileRuleCases), RuleCaseName);

// A file entry of a pack: its final name and its packed name, and room for the ".bak".
TEST(FileRules, AnEntryIsCheckedWithBothItsNamesAndTheRoomForItsBak) {
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"writer", "exe"})), kOk);
  // An empty extension must add no dot: "LICENSE." would end in a dot and no longer be a plain
  // name.
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"LICENSE", ""})), kOk);
  // This is how SplitName cuts ".profile". The reader counts only entries with a base name, so
  // such a file would hold a place in the table without being counted.
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"", "profile"})), Verdict(Fault::DotFile));
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"..\\writer", "exe"})), Verdict(Fault::NotPlainName));
  // The extension is everything behind the first dot, so it can hold further dots and backslashes
  // and lead out of the folder just as the base name can.
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"writer", "exe\\..\\..\\x"})), Verdict(Fault::NotPlainName));
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"con", "txt"})), Verdict(Fault::NotPlainName));
  // On NTFS a colon behind a file name addresses an alternate data stream of that file.
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({"writer", "exe:stream"})), Verdict(Fault::NotPlainName));
  // The dot between the halves counts too: 200 + 1 + 50 = 251, and ".bak" brings it to 255. One
  // more letter in the extension, as in the next check, goes over.
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({std::string(200, 'a'), std::string(50, 'b')})), kOk);
  EXPECT_EQ(Verdict(packformat::CheckFileEntry({std::string(200, 'a'), std::string(51, 'b')})),
            Verdict(Fault::NameTooLong));
  EXPECT_EQ(Verdict(packformat::CheckFileCount(0)), Verdict(Fault::NoFiles));
  EXPECT_EQ(Verdict(packformat::CheckFileCount(1)), kOk);
}

// Plain file names: what the installer may join to its target folder.
struct NameCase {
  const char* name;
  std::string fileName;
  bool plain;
};
// Here the name alone is judged, without room for a ".bak", so 255 characters pass, and so does
// ".profile", which CheckFilePath refuses. Device names count in either letter case and with an
// extension: "nul.txt" is refused, and "aux .dat" too, despite the blank before its dot. The whole
// stem has to match, so "console.exe" and "COM10" are ordinary names.
const NameCase kNameCases[] = {
    {"Plain", "writer.exe", true},
    {"Cyrillic", "\xE1\xF3\xF5.exe", true},
    {"Blanks", "my writer.exe", true},
    {"SeveralDots", "help.chm.txt", true},
    {"LeadingDot", ".profile", true},
    {"DeviceNameAsPrefixOnly", "console.exe", true},
    {"ComTen", "COM10", true},
    {"LongestName", std::string(255, 'a'), true},
    {"Empty", "", false},
    {"Dot", ".", false},
    {"DotDot", "..", false},
    {"ParentFolder", "..\\..\\evil.exe", false},
    {"SubFolder", "bin\\evil.exe", false},
    {"ForwardSlash", "../evil.exe", false},
    {"DriveLetter", "C:evil.exe", false},
    {"AbsolutePath", "C:\\Windows\\evil.exe", false},
    {"Unc", "\\\\server\\share\\evil.exe", false},
    {"AlternateDataStream", "writer.exe:hidden", false},
    {"Device", "CON", false},
    {"DeviceWithExtension", "nul.txt", false},
    {"DeviceWithBlankBeforeExtension", "aux .dat", false},
    {"ComPort", "com1.exe", false},
    {"Printer", "LPT9", false},
    {"ConsoleInput", "conin$", false},
    {"TrailingDot", "writer.", false},
    {"TrailingBlank", "writer.exe ", false},
    {"LessThan", "a<b.txt", false},
    {"Quote", "a\"b.txt", false},
    {"Pipe", "a|b.txt", false},
    {"Question", "a?.txt", false},
    {"Star", "*.txt", false},
    {"Tab", "a\tb.txt", false},
    {"LineFeed", "a\nb.txt", false},
    {"TooLong", std::string(256, 'a'), false},
};

class PlainFileName : public testing::TestWithParam<NameCase> {};

// A backslash is not the only way out of the folder: "C:evil.exe" has none, yet Windows takes it
// relative to the current folder of drive C.
TEST_P(PlainFileName, IsAcceptedOnlyWhenItStaysInTheFolder) {
  EXPECT_EQ(packformat::IsPlainFileName(GetParam().fileName), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainFileName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Registry items as typed: five parts, a known type and hive, a key path of "\\" levels, a number for
// DWORD and binary values.
const RuleCase kRegistryRuleCases[] = {
    {"String", "1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Path/C:\\Program Files\\Acme", kOk},
    {"DefaultValue", "1/HKEY_LOCAL_MACHINE/Software\\Acme//x", kOk},
    {"EmptyString", "1/HKEY_USERS/S\\A/v/", kOk},
    {"Dword", "2/HKEY_CURRENT_USER/Software\\Acme/Count/-2147483648", kOk},
    {"BinaryWithBlanks", "3/HKEY_CURRENT_USER/Software\\Acme/Flags/ 7 ", kOk},
    {"HiveAsItsNumber", "1/-2147483647/Software\\Acme/v/x", kOk},
    {"SlashesInAStringValue", "1/HKEY_CURRENT_USER/Software\\Acme/Url/http://example.com/a", kOk},
    {"OneLevelUnderClassesRoot", "1/HKEY_CLASSES_ROOT/.txt/Content Type/text/plain", kOk},
    {"OneLevelWithoutSlash", "1/HKEY_CURRENT_USER/Environment/TOOLS/C:\\Tools", kOk},
    {"TypeFour", "4/HKEY_CURRENT_USER/Software\\Acme/v/x", Verdict(Fault::RegistryType, "4")},
    {"TypeAsAWord", "string/HKEY_CURRENT_USER/Software\\Acme/v/x", Verdict(Fault::RegistryType, "string")},
    {"TypeWithABlank", " 1/HKEY_CURRENT_USER/Software\\Acme/v/x", Verdict(Fault::RegistryType, " 1")},
    {"ShortHive", "1/HKCU/Software\\Acme/v/x", Verdict(Fault::RegistryHive, "HKCU")},
    {"HiveAsAWord", "1/five/Software\\Acme/v/x", Verdict(Fault::RegistryHive, "five")},
    {"HiveInSmallLetters", "1/hkey_current_user/Software\\Acme/v/x", Verdict(Fault::RegistryHive, "hkey_current_user")},
    {"Hexadecimal", "2/HKEY_CURRENT_USER/Software\\Acme/v/0x10", Verdict(Fault::RegistryNumber, "0x10")},
    {"Unsigned", "3/HKEY_CURRENT_USER/Software\\Acme/v/4294967295", Verdict(Fault::RegistryNumber, "4294967295")},
    {"Bytes", "3/HKEY_CURRENT_USER/Software\\Acme/v/01 02 03", Verdict(Fault::RegistryNumber, "01 02 03")},
    {"KeyPathWithSlashes", "1/HKEY_CURRENT_USER/Software/X/Name/val", Verdict(Fault::RegistryKeySlash, "Software")},
    {"KeyPathWithSlashesAndANumber", "2/HKEY_LOCAL_MACHINE/Software/X/Count/5",
     Verdict(Fault::RegistryKeySlash, "Software")},
    {"ThreeParts", "1/HKEY_CURRENT_USER/Software", Verdict(Fault::RegistryParts)},
    {"FourParts", "1/HKEY_CURRENT_USER/Software\\Acme/Name", Verdict(Fault::RegistryParts)},
    {"NoSlash", "1", Verdict(Fault::RegistryParts)},
    {"EmptyKeyPath", "1/HKEY_CURRENT_USER//v/x", Verdict(Fault::RegistryKeyLevel, "")},
    {"LeadingBackslash", "1/HKEY_CURRENT_USER/\\Software\\Acme/v/x",
     Verdict(Fault::RegistryKeyLevel, "\\Software\\Acme")},
    {"TwoBackslashes", "1/HKEY_CURRENT_USER/Software\\\\Acme/v/x",
     Verdict(Fault::RegistryKeyLevel, "Software\\\\Acme")},
    {"Terminator", "1/HKEY_CURRENT_USER/Software\\Acme/v/a`b", Verdict(Fault::Terminator)},
};

// An item is cut at its first four slashes and the rest is the value. So
// "1/HKEY_CURRENT_USER/Software/X/Name/val" would give key "Software", name "X" and value
// "Name/val", and is refused as a key path typed with slashes. Slashes in a value are still
// allowed behind a key such as "Software\Acme", or behind ".txt" under HKEY_CLASSES_ROOT.
class RegistryRules : public testing::TestWithParam<RuleCase> {};

TEST_P(RegistryRules, RefuseWhatTheInstallerWouldNotWriteOrWriteElsewhere) {
  // The order of the checks shows in the verdict. For "2/HKEY_LOCAL_MACHINE/Software/X/Count/5"
  // the value is "Count/5", which is no number either, but the slashes in the key path are
  // reported, since they are the cause.
  EXPECT_EQ(Verdict(packformat::CheckRegistryItem(GetParam().input)), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryRules, testing::ValuesIn(kRegistryRuleCases), RuleCaseName);

struct NumberCase {
  const char* name;
  std::string text;
  // Empty means the text is refused. Zero is a valid number and could not serve as that sign.
  std::optional<std::int32_t> number;
};
// The smallest number is written as a subtraction because 2147483648 does not fit a 32-bit int,
// and the minus is applied only after the literal has its type. The row with many leading zeros
// must still give 1, so the range cannot be judged by counting digits.
const NumberCase kNumberCases[] = {
    {"Zero", "0", 0},
    {"Plain", "258", 258},
    {"Negative", "-1", -1},
    {"PlusSign", "+7", 7},
    {"LeadingZeros", "007", 7},
    {"BlanksAround", "  \t42 \t", 42},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"JustAboveTheRange", "2147483648", std::nullopt},
    {"JustBelowTheRange", "-2147483649", std::nullopt},
    {"ManyDigits", "99999999999999999999999", std::nullopt},
    {"ManyLeadingZeros", "00000000000000000000001", 1},
    {"Empty", "", std::nullopt},
    {"BlanksOnly", "   ", std::nullopt},
    {"SignOnly", "-", std::nullopt},
    {"BlankAfterSign", "- 5", std::nullopt},
    {"TwoSigns", "+-5", std::nullopt},
    {"Fraction", "12.5", std::nullopt},
    {"DecimalComma", "12,5", std::nullopt},
    {"Exponent", "1e3", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
    {"BasicHexadecimal", "&H10", std::nullopt},
    {"GroupedDigits", "1 000", std::nullopt},
    {"TrailingText", "5 ms", std::nullopt},
};

class RegistryNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(RegistryNumber, ReadsOnlyWholeSigned32BitDecimals) {
  // The qualifier is needed: inside this namespace the bare name means the fixture class. Two
  // optionals are equal when both are empty, so a refused text never matches a row that expects 0.
  EXPECT_EQ(packformat::RegistryNumber(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryNumber, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });


}  // namespace
