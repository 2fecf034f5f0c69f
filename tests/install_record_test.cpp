// Tests of the installation record: its checksum, its text read back exactly, and the refusal of
// every text that is not wholly a record. Portable: run natively and under Wine.
#include "install/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packformat/description.h"

namespace {

using install::InstallRecord;
using install::ReadRecord;
using install::RecordText;

// The checksum bit by bit, as the polynomial defines it.
std::uint32_t BitwiseCrc(const fsys::Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

TEST(Crc32, IsTheChecksumOfZipAtEveryLengthAndAlignment) {
  EXPECT_EQ(install::Crc32({}), 0u);
  const std::string digits = "123456789";
  EXPECT_EQ(install::Crc32(fsys::Bytes(digits.begin(), digits.end())), 0xCBF43926u);
  // Every length up to several of the 64-byte folding blocks, so that each path (the folding, its
  // 16-byte steps, the tables' eight-byte steps and single bytes) meets each of the others' ends, over
  // bytes of every high bit pattern; and a buffer of megabytes.
  fsys::Bytes bytes;
  for (int n = 0; n < 600; ++n) {
    EXPECT_EQ(install::Crc32(bytes), BitwiseCrc(bytes)) << n;
    bytes.push_back(static_cast<std::uint8_t>(n * 37 + 11 + (n >> 7)));
  }
  fsys::Bytes large(3 << 20 | 13);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  EXPECT_EQ(install::Crc32(large), BitwiseCrc(large));
}

// A record with every kind, its fields holding the bytes the text must escape and the limits of its
// numbers.
InstallRecord EveryKind() {
  const std::string hostile = std::string("a%b/c`d\r\ne") + '\0' + "\x1F\x7F\xFF\xC0 ";
  InstallRecord r;
  r.company = "Acme/" + hostile;
  r.product = "Writer`2";
  r.target = "C:\\Program Files\\Acme\\Writer";
  r.uninstaller = "uninstall.exe";
  r.listEntry = install::RecordedKey{packformat::kHkeyLocalMachine,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Acme_Writer"};
  r.folders = {"C:\\Program Files\\Acme", "C:\\Program Files\\Acme\\Writer"};
  r.files = {{"writer.exe", 0, 0}, {hostile, 18446744073709551615ull, 0xFFFFFFFFu}, {"%41", 12, 0x0BADF00D}};
  r.kept = {{"notes.txt", "notes.txt.bak", 5, 0x12345678}};
  r.keys = {{packformat::kHkeyCurrentUser, "Software\\Acme"}, {packformat::kHkeyClassesRoot, hostile}};
  r.values = {
      {packformat::kHkeyCurrentUser, "Software\\Acme", "", install::StringValue(""), std::nullopt},
      {packformat::kHkeyUsers, hostile, hostile, install::DwordValue(-1), install::StringValue(hostile)},
      {packformat::kHkeyPerformanceData, "k", "-", {0xFFFFFFFFu, {}}, install::RegistryValue{0, {}}},
  };
  r.libraries = {"grid.ocx", hostile};
  r.groups = {"C:\\Users\\u\\Programs\\Acme", "C:\\Users\\u\\Programs\\Acme\\Writer"};
  r.shortcuts = {"C:\\Users\\u\\Desktop\\Writer.lnk"};
  return r;
}

TEST(Record, EveryKindAndEveryByteIsReadBackExactly) {
  const InstallRecord record = EveryKind();
  const std::string text = RecordText(record);
  std::string error;
  const std::optional<InstallRecord> read = ReadRecord(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(RecordText(*read), text);
  EXPECT_EQ(read->company, record.company);
  EXPECT_EQ(read->files[1].name, record.files[1].name);
  EXPECT_EQ(read->files[1].size, 18446744073709551615ull);
  EXPECT_EQ(read->files[2].crc, 0x0BADF00Du);
  EXPECT_EQ(read->kept[0].bakName, "notes.txt.bak");
  EXPECT_EQ(read->keys[1].hive, packformat::kHkeyClassesRoot);
  EXPECT_EQ(read->values[1].earlier->bytes, record.values[1].earlier->bytes);
  EXPECT_FALSE(read->values[0].earlier.has_value());
  EXPECT_EQ(read->values[2].earlier->type, 0u);
  EXPECT_TRUE(read->values[2].earlier->bytes.empty());
  EXPECT_EQ(read->values[2].written.type, 0xFFFFFFFFu);
  EXPECT_EQ(read->listEntry->path, record.listEntry->path);
  EXPECT_EQ(read->shortcuts, record.shortcuts);
  // Only the printable bytes stand bare: no line of the text holds more than its own CR LF.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      EXPECT_EQ(text.compare(i - 1, 3, "`\r\n"), 0) << i;
    }
  }
}

TEST(Record, TextIsOneLinePerRecordInTheKitsFraming) {
  InstallRecord r;
  r.company = "Acme";
  r.product = "Writer";
  r.target = "C:\\Acme";
  r.files = {{"a/b", 3, 0xCAFE}};
  r.values = {{packformat::kHkeyCurrentUser, "S", "N", install::DwordValue(258), install::StringValue("x")}};
  EXPECT_EQ(RecordText(r),
            "Ordalis installation record 1`\r\n"
            "company/Acme`\r\n"
            "product/Writer`\r\n"
            "target/C:\\Acme`\r\n"
            "uninstaller/`\r\n"
            "file/a%2Fb/3/0000CAFE`\r\n"
            "value/HKEY_CURRENT_USER/S/N/4/02010000/1:7800`\r\n");
}

// Every text that is not wholly a record is refused, with the line at fault named.
struct Refusal {
  const char* name;
  std::string text;
  std::string error;  // a part of the error text
};

const std::string kHead =
    "Ordalis installation record 1`\r\ncompany/Acme`\r\nproduct/Writer`\r\ntarget/C:\\A`\r\nuninstaller/u.exe`\r\n";

const Refusal kRefusals[] = {
    {"Empty", "", "файл пуст"},
    {"OtherFormat", "Ordalis installation record 2`\r\n", "первая строка"},
    {"Description", "Acme`\r\nWriter`\r\n", "первая строка"},
    {"OnlyTheFormat", "Ordalis installation record 1`\r\n", "нет записи «company»"},
    {"CutShort", kHead + "file/a/1/00000000", "строка 6: не закончена"},
    {"TerminatorWithoutCrLf", kHead + "file/a/1/00000000`\n", "строка 6: не закончена"},
    {"UnknownKind", kHead + "registry/x`\r\n", "строка 6: неизвестный вид"},
    {"KindInOtherCase", kHead + "File/a/1/00000000`\r\n", "строка 6: неизвестный вид"},
    {"TooFewFields", kHead + "file/a/1`\r\n", "полей 2, а нужно 3"},
    {"TooManyFields", kHead + "library/a/b`\r\n", "полей 2, а нужно 1"},
    {"EscapeCutShort", kHead + "library/a%2`\r\n", "поле 1 записи «library» записано неверно"},
    {"EscapeNotHex", kHead + "library/a%zz`\r\n", "записано неверно"},
    {"EscapeLowerCase", kHead + "library/a%2f`\r\n", "записано неверно"},
    {"NeedlessEscape", kHead + "library/%41`\r\n", "записано неверно"},
    {"BareControlCharacter", kHead + "library/a\tb`\r\n", "записано неверно"},
    {"BareLineEnd", kHead + "library/a\r\nb`\r\n", "записано неверно"},
    {"SizeWithSign", kHead + "file/a/+1/00000000`\r\n", "поле 2 записи «file» — не размер"},
    {"SizeWithLeadingZero", kHead + "file/a/01/00000000`\r\n", "не размер"},
    {"SizeTooLarge", kHead + "file/a/18446744073709551616/00000000`\r\n", "не размер"},
    {"ShortChecksum", kHead + "file/a/1/0000000`\r\n", "поле 3 записи «file» — не контрольная сумма"},
    {"LowerCaseChecksum", kHead + "kept/a/a.bak/1/0000000a`\r\n", "поле 4 записи «kept» — не контрольная"},
    {"UnknownHive", kHead + "key/HKEY_ELSEWHERE/S`\r\n", "не имя корневого раздела"},
    {"HiveAsNumber", kHead + "key/-2147483647/S`\r\n", "не имя корневого раздела"},
    {"OddData", kHead + "value/HKEY_USERS/S/N/1/ABC/-`\r\n", "поле 4 записи «value»"},
    {"TypeTooLarge", kHead + "value/HKEY_USERS/S/N/4294967296/00/-`\r\n", "поле 4 записи «value»"},
    {"EarlierWithoutType", kHead + "value/HKEY_USERS/S/N/1/00/00`\r\n", "поле 6 записи «value»"},
    {"EarlierEmpty", kHead + "value/HKEY_USERS/S/N/1/00/`\r\n", "поле 6 записи «value»"},
    {"OutOfOrder", kHead + "library/a`\r\nfile/a/1/00000000`\r\n", "строка 7: запись «file» стоит не на своём месте"},
    {"RepeatedCompany", "Ordalis installation record 1`\r\ncompany/A`\r\ncompany/B`\r\n",
     "строка 3: запись «company» повторена"},
    {"RepeatedEntry", kHead + "entry/HKEY_USERS/a`\r\nentry/HKEY_USERS/b`\r\n", "«entry» повторена"},
    {"MissingUninstaller",
     "Ordalis installation record 1`\r\ncompany/A`\r\nproduct/B`\r\ntarget/C:\\A`\r\nfile/a/1/00000000`\r\n",
     "нет записи «uninstaller» перед ней"},
    {"MissingTarget", "Ordalis installation record 1`\r\ncompany/A`\r\nproduct/B`\r\n", "нет записи «target»"},
    {"TooLarge", kHead + "library/" + std::string(install::kMaxRecordBytes, 'a') + "`\r\n", "файл больше"},
};

class RecordRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(RecordRefusal, RefusesTheWholeTextNamingTheFault) {
  std::string error;
  EXPECT_FALSE(ReadRecord(GetParam().text, error).has_value());
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(Record, TheRecordAtTheHeadOfTheRefusalsIsItselfGood) {
  std::string error;
  EXPECT_TRUE(ReadRecord(kHead, error).has_value()) << error;
  EXPECT_TRUE(ReadRecord(kHead + "file/a/1/00000000`\r\nlibrary/a`\r\n", error).has_value()) << error;
}

}  // namespace
