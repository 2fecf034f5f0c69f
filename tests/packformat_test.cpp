// Tests of the description files: PosOfChar, the installer's reading, the pack build's writing, and
// the two together. Portable: run natively and under Wine.
#include "packformat/cp1251.h"
#include "packformat/description.h"
#include "packformat/posofchar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using packformat::FileEntry;
using packformat::LoadPackDescription;
using packformat::PackDescription;
using packformat::PosOfChar;
using packformat::RecordList;

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Records 1, 2, ... of a deploy-style text, as the reader cut them.
RecordList Cut(const std::string& text) {
  RecordList records;
  records.fill("not touched");
  packformat::readcfg(text, records);
  return records;
}

// The position of the first byte equal to a one-character request, whatever the position.
struct PosCase {
  const char* name;
  std::string source;
  std::string request;
  std::int16_t position;
};
const PosCase kPosCases[] = {
    {"FirstOfSeveralMatches", "a/b/c", "/", 2},
    {"MatchAtTheLastCharacter", "abc/", "/", 4},
    {"MatchAtTheFirstCharacter", "`x`", "`", 1},
    {"EmptyText", "", "/", 0},
    {"LetterCaseCounts", "ABC", "b", 0},
    {"RequestOfTwoCharactersGivesNothing", "abc", "bc", 0},
    {"EmptyRequestGivesNothing", "abc", "", 0},
    {"CyrillicLetterCaseCounts", "\xC0\xC1\xE1", "\xE1", 3},  // А Б б in code page 1251
    {"ZeroByteIsACharacter", std::string("a\0b", 3), std::string("\0", 1), 2},
    {"LongestSearchableText", std::string(32766, 'x') + "/", "/", 32767},
    {"OneCharacterTooLongIsNotSearched", std::string(32767, 'x') + "/", "/", 0},
    {"TooLongEvenWithAnEarlyMatch", "/" + std::string(32767, 'x'), "/", 0},
    // 65537 characters would read as length 1 if the length were merely wrapped to 16 bits.
    {"LengthBeyondSixteenBitsIsNotWrapped", "/" + std::string(65536, 'x'), "/", 0},
};

class PosOfChar_ : public testing::TestWithParam<PosCase> {};

TEST_P(PosOfChar_, ScansTheWholeTextAndReturnsTheFirstMatch) {
  EXPECT_EQ(PosOfChar(GetParam().source, GetParam().request), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Cases, PosOfChar_, testing::ValuesIn(kPosCases), CaseName<PosCase>);

TEST(Searchable, EndsAtTheLongestTextPosOfCharCanSearch) {
  EXPECT_TRUE(packformat::Searchable(std::string(32767, 'x')));
  EXPECT_FALSE(packformat::Searchable(std::string(32768, 'x')));
  EXPECT_EQ(packformat::kMaxDescriptionText, 32767);
}

// Cutting into records: each record ends at a terminator, and the two characters behind it are
// dropped without being looked at.
struct CutCase {
  const char* name;
  std::string text;
  std::vector<std::string> records;  // from record 1 on; every later record is empty
};
const CutCase kCutCases[] = {
    {"WriterFraming", "Acme`\r\nWriter`\r\nwriter/exe`\r\nhelp/chm.txt`\r\n",
     {"Acme", "Writer", "writer/exe", "help/chm.txt"}},
    {"EmptyFile", "", {}},
    {"LineEndAlone", "\r\n", {}},
    {"EmptyFirstRecord", "`\r\nWriter`\r\n", {"", "Writer"}},
    {"TwoTerminatorsInARow", "a`\r\n`\r\nb`\r\n", {"a", "", "b"}},
    // With single-character line ends the newline of one record eats the first character of the next.
    {"LineFeedLineEnds", "Acme`\nWriter`\nwriter/exe`\n", {"Acme", "riter", "riter/exe"}},
    {"TextBehindTheLastTerminatorIsNotRead", "Acme`\r\nhand-added line\r\n", {"Acme"}},
    {"LastRecordWithoutLineEnd", "Acme`\r\nWriter`", {"Acme", "Writer"}},
    {"CarriageReturnInsideARecordIsKept", "a\rb`\r\n", {"a\rb"}},
    // No terminator: two characters are dropped per record number, and nothing ever becomes a record.
    {"NoTerminatorAtAll", std::string(600, 'x'), {}},
};

class Records_ : public testing::TestWithParam<CutCase> {};

TEST_P(Records_, AreCutAtEachTerminatorDroppingTheTwoCharactersBehindIt) {
  const RecordList records = Cut(GetParam().text);
  const std::vector<std::string>& expected = GetParam().records;
  EXPECT_EQ(records[0], "");
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i], i <= expected.size() ? expected[i - 1] : "") << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Records_, testing::ValuesIn(kCutCases), CaseName<CutCase>);

std::string Framed(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record + "`\r\n";
  return text;
}

// Company, program and 255 files: 257 records, of which the reader takes 1 to 255.
TEST(LoadPackDescription, ReadsTheFirst255RecordsAndSoTheFirst253Files) {
  std::vector<std::string> records = {"Acme", "Writer"};
  for (int i = 1; i <= 255; ++i) records.push_back("f" + std::to_string(i) + "/bin");
  const PackDescription d = LoadPackDescription(Framed(records), "\r\n", "\r\n");
  EXPECT_EQ(d.totalfilz, 253);
  EXPECT_EQ(d.files[3].baseName, "f1");
  EXPECT_EQ(d.files[255].baseName, "f253");
  EXPECT_EQ(d.files[255].extension, "bin");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.files[i].baseName, "");
    EXPECT_EQ(d.files[i].extension, "");
  }
}

// The file records are cut at their first "/"; only entries with a base name are counted.
TEST(parsE, CutsAtTheFirstSlashAndCountsEntriesWithABaseName) {
  const PackDescription d = LoadPackDescription(
      Framed({"Acme", "Writer", "archive/tar.gz", "readme", "", "a/b/c", "/lonely"}), "", "");
  EXPECT_EQ(d.CompanyName, "Acme");
  EXPECT_EQ(d.ProductName, "Writer");
  const FileEntry expected[] = {{"archive", "tar.gz"}, {"", "readme"}, {"", ""}, {"a", "b/c"}, {"", "lonely"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.files[3 + i].baseName, expected[i].baseName) << "position " << 3 + i;
    EXPECT_EQ(d.files[3 + i].extension, expected[i].extension) << "position " << 3 + i;
  }
  // Positions 3 to 4 are what consumers take: the empty-named entries still hold their places, so the
  // file at position 6 is out of their reach.
  EXPECT_EQ(d.totalfilz, 2);
}

// The four cuts of a registry record, each at the first "/" of what is left.
struct FieldCase {
  const char* name;
  std::string record;
  const char* valueType;
  std::int32_t hive;
  const char* keyPath;
  const char* valueName;
  const char* valueData;
};
const FieldCase kFieldCases[] = {
    {"AllFiveFields", "1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Path/C:\\Program Files\\Acme\\Writer", "1",
     packformat::kHkeyCurrentUser, "Software\\Acme\\Writer", "Path", "C:\\Program Files\\Acme\\Writer"},
    {"ValueKeepsItsSlashes", "1/HKEY_LOCAL_MACHINE/Software\\X/Url/a/b", "1", packformat::kHkeyLocalMachine,
     "Software\\X", "Url", "a/b"},
    {"FewerSlashesLeaveTheMiddleEmpty", "1/HKEY_CURRENT_USER/Software", "1", packformat::kHkeyCurrentUser, "",
     "", "Software"},
    {"NoSlashAtAll", "Software", "", 0, "", "", "Software"},
    {"DefaultValueHasAnEmptyName", "2/HKEY_USERS/Software\\X//5", "2", packformat::kHkeyUsers, "Software\\X", "",
     "5"},
    {"OnlySeparators", "3////", "3", 0, "", "", ""},
};

class RegistryRecord_ : public testing::TestWithParam<FieldCase> {};

TEST_P(RegistryRecord_, IsCutFourTimesTheRestBeingTheValue) {
  const FieldCase& c = GetParam();
  const PackDescription d = LoadPackDescription("", Framed({c.record}), "");
  EXPECT_EQ(d.totalregz, 1);
  const packformat::RegistryEntry& e = d.registry[1];
  EXPECT_EQ(e.valueType, c.valueType);
  EXPECT_EQ(e.hive, c.hive);
  EXPECT_EQ(e.keyPath, c.keyPath);
  EXPECT_EQ(e.valueName, c.valueName);
  EXPECT_EQ(e.valueData, c.valueData);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryRecord_, testing::ValuesIn(kFieldCases), CaseName<FieldCase>);

// A hive is one of the five root keys, by its exact name or by its handle value in decimal; every
// other text, and every other number, gives no root key.
struct HiveCase {
  const char* name;
  std::string text;
  std::int32_t hive;
};
const HiveCase kHiveCases[] = {
    {"ClassesRoot", "HKEY_CLASSES_ROOT", static_cast<std::int32_t>(0x80000000u)},
    {"CurrentUser", "HKEY_CURRENT_USER", static_cast<std::int32_t>(0x80000001u)},
    {"LocalMachine", "HKEY_LOCAL_MACHINE", -2147483646},
    {"Users", "HKEY_USERS", static_cast<std::int32_t>(0x80000003u)},
    {"PerformanceData", "HKEY_PERFORMANCE_DATA", static_cast<std::int32_t>(0x80000004u)},
    {"SmallLetters", "hkey_local_machine", 0},
    {"TrailingBlank", "HKEY_USERS ", 0},
    {"Abbreviation", "HKLM", 0},
    {"Empty", "", 0},
    {"NumberOfCurrentUser", "-2147483647", static_cast<std::int32_t>(0x80000001u)},
    {"NumberOfClassesRoot", "-2147483648", static_cast<std::int32_t>(0x80000000u)},
    {"NumberOfPerformanceData", "-2147483644", static_cast<std::int32_t>(0x80000004u)},
    {"NumberJustBesideTheRootKeys", "-2147483643", 0},
    {"OtherNumber", "5", 0},
    {"Zero", "0", 0},
    {"UnsignedFormIsOutOfRange", "2147483649", 0},
    {"BeyondSignedRange", "-2147483649", 0},
    {"ManyDigits", "-99999999999999999999999", 0},
    {"BlankBeforeNumber", " -2147483647", 0},
    {"MinusAlone", "-", 0},
};

class Hive_ : public testing::TestWithParam<HiveCase> {};

TEST_P(Hive_, IsOneOfTheFiveRootKeysOrZero) {
  EXPECT_EQ(packformat::HiveValue(GetParam().text), GetParam().hive);
  const PackDescription d = LoadPackDescription("", Framed({"1/" + GetParam().text + "/K/N/V"}), "");
  EXPECT_EQ(d.registry[1].hive, GetParam().hive);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hive_, testing::ValuesIn(kHiveCases), CaseName<HiveCase>);

// Counts of the registry and library tables take only non-empty records; every position is filled.
TEST(LoadPackDescription, CountsNonEmptyRegistryAndLibraryRecords) {
  const PackDescription d = LoadPackDescription(
      "", Framed({"1/HKEY_USERS/K/N/V", "", "2/HKEY_USERS/K/M/7"}), Framed({"grid.ocx", "", "x.dll"}));
  EXPECT_EQ(d.totalregz, 2);
  EXPECT_EQ(d.registry[2].valueType, "");
  EXPECT_EQ(d.registry[3].valueName, "M");
  EXPECT_EQ(d.totallibz, 2);
  EXPECT_EQ(d.libraries[1].fileName, "grid.ocx");
  EXPECT_EQ(d.libraries[3].fileName, "x.dll");
  EXPECT_EQ(d.libraries[0].fileName, "");
}

TEST(LoadPackDescription, EmptyFilesGiveEmptyNamesZeroCountsAndEmptyTables) {
  const PackDescription d = LoadPackDescription("\r\n", "\r\n", "\r\n");
  EXPECT_EQ(d.CompanyName, "");
  EXPECT_EQ(d.ProductName, "");
  EXPECT_EQ(d.totalfilz + d.totalregz + d.totallibz, 0);
  for (int i = 0; i < packformat::kTableSize; ++i) {
    EXPECT_EQ(d.files[i].extension, "");
    EXPECT_EQ(d.registry[i].valueData, "");
    EXPECT_EQ(d.registry[i].hive, 0);
    EXPECT_EQ(d.libraries[i].fileName, "");
  }
}

// A text PosOfChar cannot search yields no record at all, while the longest searchable one is read.
TEST(LoadPackDescription, ReadsNothingFromATextTooLongToSearch) {
  const std::string records = Framed({"Acme", "Writer", "w/exe"});
  const std::string fits = records + std::string(32767 - records.size(), 'x');
  const std::string tooLong = fits + "x";
  const std::string registry = Framed({"1/HKEY_USERS/K/N/V"});
  const std::string libraries = Framed({"grid.ocx"});

  const PackDescription read = LoadPackDescription(fits, registry + std::string(32767 - registry.size(), 'x'),
                                                   libraries);
  EXPECT_EQ(read.ProductName, "Writer");
  EXPECT_EQ(read.totalfilz, 1);
  EXPECT_EQ(read.totalregz, 1);

  const PackDescription refused =
      LoadPackDescription(tooLong, registry + std::string(32768, 'x'), libraries + std::string(32768, 'x'));
  EXPECT_EQ(refused.CompanyName, "");
  EXPECT_EQ(refused.ProductName, "");
  EXPECT_EQ(refused.totalfilz, 0);
  EXPECT_EQ(refused.totalregz, 0);
  EXPECT_EQ(refused.totallibz, 0);
  EXPECT_EQ(refused.files[3].extension, "");
}

// The loader routines one by one, as the installer's start-up calls them: each replaces its outputs.
TEST(readcfg, StepsReplaceWhatAnEarlierLoadLeft) {
  PackDescription d = LoadPackDescription(Framed({"A", "B", "x/y", "z/w"}), Framed({"1/HKEY_USERS/K/N/V"}),
                                          Framed({"l.ocx"}));
  RecordList records;
  packformat::readcfg(Framed({"C", "D", "only/one"}), records);
  packformat::parsE(records, d);
  packformat::readreg("\r\n", d);
  packformat::readlib("\r\n", d);
  EXPECT_EQ(records[1], "C");
  EXPECT_EQ(d.totalfilz, 1);
  EXPECT_EQ(d.files[4].baseName, "");
  EXPECT_EQ(d.totalregz, 0);
  EXPECT_EQ(d.registry[1].hive, 0);
  EXPECT_EQ(d.totallibz, 0);
  EXPECT_EQ(d.libraries[1].fileName, "");
}

// Names as the pack build takes them from paths.
struct NameCase {
  const char* name;
  std::string path;
  const char* fileName;
  const char* baseName;
  const char* extension;
};
const NameCase kNameCases[] = {
    {"PlainPath", "C:\\src\\writer.exe", "writer.exe", "writer", "exe"},
    {"FurtherDotsStayInTheExtension", "C:\\src\\archive.tar.gz", "archive.tar.gz", "archive", "tar.gz"},
    {"BareName", "grid.ocx", "grid.ocx", "grid", "ocx"},
    {"DotsInFolderNames", "C:\\my.src\\v1.2\\help.chm.txt", "help.chm.txt", "help", "chm.txt"},
    {"NameBeginningWithADot", "C:\\home\\.profile", ".profile", "", "profile"},
    {"NameWithoutADot", "C:\\src\\README", "README", "README", ""},
    {"NameEndingWithADot", "C:\\src\\a.", "a.", "a", ""},
    {"PathEndingWithABackslash", "C:\\src\\", "", "", ""},
    {"ForwardSlashIsNoSeparator", "C:/src/a.txt", "C:/src/a.txt", "C:/src/a", "txt"},
};

class Name_ : public testing::TestWithParam<NameCase> {};

TEST_P(Name_, IsTheTextAfterTheLastBackslashCutAtItsFirstDot) {
  const NameCase& c = GetParam();
  const std::string fileName = packformat::FileNameOf(c.path);
  EXPECT_EQ(fileName, c.fileName);
  const FileEntry entry = packformat::SplitName(fileName);
  EXPECT_EQ(entry.baseName, c.baseName);
  EXPECT_EQ(entry.extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(Cases, Name_, testing::ValuesIn(kNameCases), CaseName<NameCase>);

TEST(JoinName, GivesTheNameBackAndLeavesNoTrailingDot) {
  EXPECT_EQ(packformat::JoinName({"help", "chm.txt"}), "help.chm.txt");
  EXPECT_EQ(packformat::JoinName({"README", ""}), "README");
}

// The exact bytes the pack build writes.
struct TextCase {
  const char* name;
  std::string text;
  std::string bytes;
};
const TextCase kTextCases[] = {
    {"DeployOfTheAcmePack",
     packformat::DeployText("Acme", "Writer", {"C:\\src\\writer.exe", "C:\\src\\help.chm.txt"}),
     "\x41\x63\x6D\x65\x60\x0D\x0A\x57\x72\x69\x74\x65\x72\x60\x0D\x0A\x77\x72\x69\x74\x65\x72\x2F\x65\x78\x65"
     "\x60\x0D\x0Ahelp/chm.txt`\r\n"},
    {"DeployWithoutFiles", packformat::DeployText("Acme", "Writer", {}), "Acme`\r\nWriter`\r\n"},
    {"DeployWithAnEmptyCompany", packformat::DeployText("", "Writer", {"C:\\a.exe"}),
     "\x60\x0D\x0AWriter`\r\na/exe`\r\n"},
    {"DeployLeavesOutEmptyItemsAndNamesBeginningWithADot",
     packformat::DeployText("A", "B", {"", "C:\\x\\.profile", "C:\\x\\table.dat", "C:\\x\\README"}),
     "A`\r\nB`\r\ntable/dat`\r\nREADME/`\r\n"},
    {"DeployKeepsSameBaseNames", packformat::DeployText("A", "B", {"C:\\report.doc", "D:\\report.txt"}),
     "A`\r\nB`\r\nreport/doc`\r\nreport/txt`\r\n"},
    {"RegistryWithoutItems", packformat::RegistryText({}), "\r\n"},
    {"RegistryOfOnlyEmptyItems", packformat::RegistryText({"", ""}), "\r\n"},
    {"RegistryItemsUnchanged", packformat::RegistryText({"", "1/HKEY_USERS/K/N/a/b", "", "2////"}),
     "1/HKEY_USERS/K/N/a/b`\r\n2////`\r\n"},
    {"LibrariesWithoutItems", packformat::LibrariesText({}), "\r\n"},
    {"LibrariesByBareName", packformat::LibrariesText({"C:\\lib\\x\\grid.ocx", "", "C:\\lib\\", "w.dll"}),
     "grid.ocx`\r\nw.dll`\r\n"},
};

class Written_ : public testing::TestWithParam<TextCase> {};

TEST_P(Written_, AreRecordsEndedByTheTerminatorJoinedAndClosedByCrLf) {
  EXPECT_EQ(GetParam().text, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Written_, testing::ValuesIn(kTextCases), CaseName<TextCase>);

// What the writer frames, the reader takes back field for field.
TEST(RoundTrip, TheReaderGetsBackWhatTheWriterFramed) {
  std::vector<std::string> paths = {"C:\\src\\writer.exe", "C:\\src\\archive.tar.gz", "C:\\x\\.hidden",
                                    "C:\\src\\README", "C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0\\\xEE\xF2\xF7"
                                    "\xB8\xF2.txt"};  // Программа\отчёт.txt in code page 1251
  for (int i = static_cast<int>(paths.size()); i < 254; ++i) paths.push_back("C:\\f" + std::to_string(i) + ".b");
  const std::vector<std::string> items = {
      packformat::RegistryItem("1", "HKEY_CURRENT_USER", "Software\\Acme", "Url", "http://a/b"),
      packformat::RegistryItem("2", "-2147483646", "Software\\Acme", "", "-5"),
      packformat::RegistryItem("3", "HKEY_BOGUS", "K", "N", "7"),
  };
  const std::vector<std::string> libraries = {"C:\\lib\\grid.ocx", "w.dll"};
  const std::string company = "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0";  // ООО Ромашка

  const PackDescription d = LoadPackDescription(packformat::DeployText(company, "Writer 2.0", paths),
                                                packformat::RegistryText(items),
                                                packformat::LibrariesText(libraries));
  EXPECT_EQ(d.CompanyName, company);
  EXPECT_EQ(d.ProductName, "Writer 2.0");
  // .hidden is left out, so 253 records of the 254 paths remain: exactly what the reader can take.
  ASSERT_EQ(d.totalfilz, 253);
  std::vector<FileEntry> expected;
  for (const std::string& path : paths) {
    const FileEntry e = packformat::SplitName(packformat::FileNameOf(path));
    if (!e.baseName.empty()) expected.push_back(e);
  }
  for (int i = 0; i < d.totalfilz; ++i) {
    EXPECT_EQ(d.files[3 + i].baseName, expected[i].baseName) << "file " << i;
    EXPECT_EQ(d.files[3 + i].extension, expected[i].extension) << "file " << i;
  }
  EXPECT_EQ(packformat::JoinName(d.files[5]), "README");
  EXPECT_EQ(packformat::JoinName(d.files[6]), "\xEE\xF2\xF7\xB8\xF2.txt");

  ASSERT_EQ(d.totalregz, 3);
  EXPECT_EQ(d.registry[1].valueData, "http://a/b");
  EXPECT_EQ(d.registry[2].hive, packformat::kHkeyLocalMachine);
  EXPECT_EQ(d.registry[2].valueName, "");
  EXPECT_EQ(d.registry[2].valueData, "-5");
  EXPECT_EQ(d.registry[3].hive, 0);
  EXPECT_EQ(d.registry[3].keyPath, "K");
  ASSERT_EQ(d.totallibz, 2);
  EXPECT_EQ(d.libraries[1].fileName, "grid.ocx");
  EXPECT_EQ(d.libraries[2].fileName, "w.dll");
}

// A terminator typed into a text cuts its record early: the writer frames it regardless, so callers
// that must not lose data check their texts first.
TEST(RoundTrip, ATerminatorInATextShiftsEveryLaterRecord) {
  EXPECT_TRUE(packformat::HoldsTerminator("Ac`me"));
  EXPECT_FALSE(packformat::HoldsTerminator("Acme"));
  const PackDescription d =
      LoadPackDescription(packformat::DeployText("Ac`me", "Writer", {"C:\\w.exe"}), "\r\n", "\r\n");
  EXPECT_EQ(d.CompanyName, "Ac");
  // "me" went as the two characters behind the typed terminator; the real one then ends an empty record.
  EXPECT_EQ(d.ProductName, "");
  EXPECT_EQ(d.files[3].baseName, "");
  EXPECT_EQ(d.files[3].extension, "Writer");
  EXPECT_EQ(d.files[4].baseName, "w");
  EXPECT_EQ(d.totalfilz, 1);
}

// UTF-8 to code page 1251: Cyrillic and the code page's other characters, nothing else.
struct Cp1251Case {
  const char* name;
  std::string utf8;
  bool converts;
  std::string cp1251;
};
const Cp1251Case kCp1251Cases[] = {
    {"Ascii", "Acme/x`\r\n", true, "Acme/x`\r\n"},
    {"CyrillicAlphabetEnds", u8"АЯаяЁё", true, "\xC0\xDF\xE0\xFF\xA8\xB8"},
    {"UkrainianAndPunctuation", u8"ЇїІіҐґ№«»–—€", true, "\xAF\xBF\xB2\xB3\xA5\xB4\xB9\xAB\xBB\x96\x97\x88"},
    {"CharacterOutsideTheCodePage", u8"日本", false, ""},
    {"LatinLetterOutsideTheCodePage", u8"é", false, ""},
    {"CodePointOfTheUnassignedByte", "\xC2\x98", false, ""},
    {"OverlongSlash", "\xC0\xAF", false, ""},
    {"OverlongThreeByteForm", "\xE0\x80\xAF", false, ""},
    {"TruncatedSequence", "\xD0", false, ""},
    {"Surrogate", "\xED\xA0\x80", false, ""},
    {"StrayContinuationByte", "\x80", false, ""},
    {"Empty", "", true, ""},
};

class Cp1251_ : public testing::TestWithParam<Cp1251Case> {};

TEST_P(Cp1251_, ConvertsOnlyWellFormedTextOfTheCodePage) {
  const auto converted = packformat::Utf8ToCp1251(GetParam().utf8);
  ASSERT_EQ(converted.has_value(), GetParam().converts);
  if (converted) {
    EXPECT_EQ(*converted, GetParam().cp1251);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp1251_, testing::ValuesIn(kCp1251Cases), CaseName<Cp1251Case>);

// Back to UTF-8: every assigned byte of the code page round-trips, the unassigned one is refused.
TEST(Cp1251ToUtf8, RoundTripsEveryAssignedByteAndRefusesTheUnassignedOne) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != 0x98) all += static_cast<char>(b);
  }
  const auto utf8 = packformat::Cp1251ToUtf8(all);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(packformat::Utf8ToCp1251(*utf8), all);
  EXPECT_EQ(packformat::Cp1251ToUtf8("\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \x88"), u8"Программа €");
  EXPECT_FALSE(packformat::Cp1251ToUtf8("a\x98").has_value());
}

// Letter case as Windows matches names in code page 1251: every byte of the code page, so that no
// capital is left out and nothing else moves (the Ukrainian capitals among the rest, and the small
// letters, stay as they are).
TEST(FoldCase, MakesTheLatinAndRussianCapitalsSmallAndLeavesEveryOtherByte) {
  for (int b = 0; b < 256; ++b) {
    int small = b;
    if (b >= 'A' && b <= 'Z') small = b + ('a' - 'A');
    if (b >= 0xC0 && b <= 0xDF) small = b + 0x20;
    if (b == 0xA8) small = 0xB8;
    EXPECT_EQ(packformat::FoldCase(std::string(1, static_cast<char>(b))), std::string(1, static_cast<char>(small)))
        << "byte " << b;
  }
  EXPECT_EQ(packformat::FoldCase(*packformat::Utf8ToCp1251(u8"ОТЧЁТ Report.DAT ЇІ")),
            *packformat::Utf8ToCp1251(u8"отчёт report.dat ЇІ"));
}

// An author's text file is taken as UTF-8 only when it could be nothing else: Cyrillic of code page
// 1251 never passes as UTF-8, so it stays 1251; a mark decides before anything else.
TEST(KindOfText, TellsRtfUtf8Utf16AndCodePage1251Apart) {
  using packformat::TextKind;
  const std::string cp1251 = *packformat::Utf8ToCp1251(u8"Лицензия на программу");
  const struct {
    std::string bytes;
    TextKind kind;
    std::size_t mark;
  } cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1251 x}", TextKind::kRtf, 0},
      {u8"Лицензия на программу", TextKind::kUtf8, 0},
      {"\xEF\xBB\xBF" + std::string(u8"Лицензия"), TextKind::kUtf8, 3},
      {"\xEF\xBB\xBFplain", TextKind::kUtf8, 3},
      {"\xFF\xFE" "L\0", TextKind::kUtf16Le, 2},
      {"\xFE\xFF" "\0L", TextKind::kUtf16Be, 2},
      {cp1251, TextKind::kCp1251, 0},
      {"plain ASCII", TextKind::kCp1251, 0},
      {u8"Лицензия" + std::string("\xC0"), TextKind::kCp1251, 0},  // UTF-8 cut off in a character
      {"", TextKind::kCp1251, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packformat::KindOfText(c.bytes), c.kind) << c.bytes;
    EXPECT_EQ(packformat::ByteOrderMarkLength(c.bytes, c.kind), c.mark) << c.bytes;
  }
}

}  // namespace
