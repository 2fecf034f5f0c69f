// Tests of the installation record: its checksum, its text read back exactly, and the refusal of
// every text that is not wholly a record. Portable: run natively and under Wine.
#include "install/record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "memoryfs.h"
#include "packformat/description.h"

namespace {

using install::InstallRecord;
using install::ReadRecord;
using install::RecordText;
using testsupport::MemoryFs;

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
    {"CutInTheHead", "Ordalis installation record 1`\r\ncompany/Acme`\r\nproduct/Wri", "нет записи «product»"},
    {"TerminatorWithoutCrLf", kHead + "file/a/1/00000000`\n", "строка 6: не закончена"},
    {"LineEndLost", kHead + "file/a/1/00000000`library/a`\r\n", "строка 6: не закончена"},
    {"ControlByteAtTheEnd", kHead + "file/a\t", "строка 6: не закончена"},
    {"CrAtTheEnd", kHead + "file/a\r", "строка 6: не закончена"},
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
    {"OutOfOrderInTheHead", "Ordalis installation record 1`\r\ncompany/A`\r\nproduct/B`\r\ncompany/A`\r\n",
     "строка 4: запись «company» стоит не на своём месте"},
    {"RepeatedCompany", "Ordalis installation record 1`\r\ncompany/A`\r\ncompany/B`\r\n",
     "строка 3: запись «company» повторена"},
    {"TargetAppended", kHead + "file/a/1/00000000`\r\ntarget/C:\\B`\r\n", "строка 7: запись «target» повторена"},
    {"ProductAppended", kHead + "product/Reader`\r\n", "строка 6: запись «product» повторена"},
    {"AppendedLineMalformed", kHead + "library/a`\r\nfile/a/1/00000000`\r\nfile/a/x/00000000`\r\n",
     "строка 8: поле 2 записи «file» — не размер"},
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

// Appended records after the whole text: how each updates the item it names, and the beginning of a
// line that a cut-off write left at the end, which is not read.
struct Appended {
  const char* name;
  std::string text;
  std::string read;  // RecordText of what is read
};

// The head with another uninstaller.
const std::string kHeadV = kHead.substr(0, kHead.find("uninstaller/")) + "uninstaller/v.exe`\r\n";

const Appended kAppended[] = {
    {"FileReplacedInItsPlace", kHead + "file/a/1/00000001`\r\nfile/b/2/00000002`\r\nfile/A/3/00000003`\r\n",
     kHead + "file/A/3/00000003`\r\nfile/b/2/00000002`\r\n"},
    {"KeptReplacedByItsName", kHead + "kept/a/a.bak/1/00000001`\r\nkept/A/a.new/2/00000002`\r\n",
     kHead + "kept/A/a.new/2/00000002`\r\n"},
    {"ValueReplacedWithItsEarlier",
     kHead + "value/HKEY_USERS/S/N/4/01000000/-`\r\nvalue/HKEY_USERS/s/n/4/02000000/-`\r\n"
             "value/HKEY_USERS/S/M/4/03000000/-`\r\nvalue/HKEY_USERS/S/N/4/04000000/1:7800`\r\n",
     kHead + "value/HKEY_USERS/S/N/4/04000000/1:7800`\r\nvalue/HKEY_USERS/S/M/4/03000000/-`\r\n"},
    {"ValueOfAnotherRootKeyIsAnother",
     kHead + "value/HKEY_USERS/S/N/4/01000000/-`\r\nvalue/HKEY_CURRENT_USER/S/N/4/02000000/-`\r\n",
     kHead + "value/HKEY_USERS/S/N/4/01000000/-`\r\nvalue/HKEY_CURRENT_USER/S/N/4/02000000/-`\r\n"},
    {"PathsAddedOnce",
     kHead + "folder/C:\\A`\r\nfolder/c:\\a`\r\nkey/HKEY_USERS/S`\r\nkey/HKEY_USERS/s`\r\nkey/HKEY_CURRENT_USER/S`\r\n"
             "library/x.dll`\r\nlibrary/X.DLL`\r\ngroup/G`\r\ngroup/g`\r\nshortcut/L`\r\nshortcut/l`\r\n",
     kHead + "folder/C:\\A`\r\nkey/HKEY_USERS/S`\r\nkey/HKEY_CURRENT_USER/S`\r\nlibrary/x.dll`\r\ngroup/G`\r\n"
             "shortcut/L`\r\n"},
    {"UninstallerAndEntryReplaced",
     kHead + "entry/HKEY_LOCAL_MACHINE/E`\r\nuninstaller/v.exe`\r\nentry/HKEY_CURRENT_USER/E`\r\n",
     kHeadV + "entry/HKEY_CURRENT_USER/E`\r\n"},
    {"AnyOrder", kHead + "shortcut/L`\r\nfile/a/1/00000001`\r\nfolder/F`\r\n",
     kHead + "folder/F`\r\nfile/a/1/00000001`\r\nshortcut/L`\r\n"},
    {"CutInAField", kHead + "file/a/1/00000001`\r\nfile/b/2/000", kHead + "file/a/1/00000001`\r\n"},
    {"CutBeforeTheLineEnd", kHead + "file/a/1/00000001`\r\nlibrary/%2F`", kHead + "file/a/1/00000001`\r\n"},
    {"CutInTheLineEnd", kHead + "file/a/1/00000001`\r\nlibrary/x`\r", kHead + "file/a/1/00000001`\r\n"},
    {"CutInAnEscape", kHead + "library/x%2", kHead},
};

class RecordAppended : public testing::TestWithParam<Appended> {};

TEST_P(RecordAppended, UpdatesTheItemItNames) {
  std::string error;
  const std::optional<InstallRecord> record = ReadRecord(GetParam().text, error);
  ASSERT_TRUE(record.has_value()) << error;
  EXPECT_EQ(RecordText(*record), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordAppended, testing::ValuesIn(kAppended),
                         [](const testing::TestParamInfo<Appended>& info) { return std::string(info.param.name); });

// The keeper on a file system in memory: the whole record by its first update and by Save, and between
// them one appended line per update, each of which leaves the file reading as the keeper's record; cut
// anywhere in its last line, the file reads as the record before that update.
class Keeper : public testing::Test {
 protected:
  Keeper() : keeper(fs, kPath, "uninstall.exe", Started()) { fs.AddFolder("C:\\T"); }
  static InstallRecord Started() {
    InstallRecord r;
    r.company = "Acme";
    r.product = "Writer";
    r.target = "C:\\T";
    return r;
  }
  std::string File() const {
    const fsys::Bytes bytes = fs.FileBytes(kPath);
    return std::string(bytes.begin(), bytes.end());
  }
  // The text's record, written whole again; "refused: ..." when it is refused.
  static std::string Read(const std::string& text) {
    std::string error;
    const std::optional<InstallRecord> record = ReadRecord(text, error);
    return record ? RecordText(*record) : "refused: " + error;
  }
  int Calls(MemoryFs::Op op) const {
    int n = 0;
    for (const MemoryFs::Call& call : fs.calls()) n += call.op == op ? 1 : 0;
    return n;
  }

  static constexpr const char* kPath = "C:\\T\\uninstall.ini";
  MemoryFs fs;
  install::RecordKeeper keeper;
};

TEST_F(Keeper, AppendsEachUpdateAndTheFileReadsAsTheRecordAfterEveryByte) {
  using install::RecordKeeper;
  const std::vector<std::function<bool(RecordKeeper&)>> updates = {
      [](RecordKeeper& k) { return k.AddFolder("C:\\T"); },
      [](RecordKeeper& k) { return k.SetUninstaller("uninstall.exe"); },
      [](RecordKeeper& k) { return k.SetListEntry({packformat::kHkeyLocalMachine, "Software\\E"}); },
      [](RecordKeeper& k) { return k.AddFile("a.exe", 10, 0xA); },
      [](RecordKeeper& k) { return k.AddFile("b%/`.dll", 20, 0xB); },
      [](RecordKeeper& k) { return k.AddKept("c.txt", "c.txt.bak", 30, 0xC); },
      [](RecordKeeper& k) { return k.AddFile("A.EXE", 11, 0xAA); },  // written again
      [](RecordKeeper& k) { return k.AddKey(packformat::kHkeyCurrentUser, "Software\\Acme"); },
      [](RecordKeeper& k) {
        return k.AddValue(packformat::kHkeyCurrentUser, "Software\\Acme", "N", install::DwordValue(1),
                          install::StringValue("before"));
      },
      [](RecordKeeper& k) {  // written again: the earlier value stays the one before the first
        return k.AddValue(packformat::kHkeyCurrentUser, "software\\acme", "n", install::DwordValue(2), std::nullopt);
      },
      [](RecordKeeper& k) { return k.AddLibrary("a.exe"); },
      [](RecordKeeper& k) { return k.SetListEntry({packformat::kHkeyCurrentUser, "Software\\E"}); },
      [](RecordKeeper& k) { return k.AddGroup("C:\\P\\Acme"); },
      [](RecordKeeper& k) { return k.AddShortcut("C:\\P\\Acme\\Writer.lnk"); },
  };
  std::string before = File();
  std::string recordBefore;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    SCOPED_TRACE("update " + std::to_string(i));
    ASSERT_TRUE(updates[i](keeper));
    EXPECT_TRUE(keeper.saved());
    const std::string after = File();
    EXPECT_EQ(Read(after), RecordText(keeper.record()));
    // Only the first update saves whole; each later one adds its line to what was there.
    EXPECT_EQ(Calls(MemoryFs::Op::Replace), 1);
    if (i > 0) {
      ASSERT_EQ(after.compare(0, before.size(), before), 0);
      for (std::size_t cut = before.size(); cut < after.size(); ++cut) {
        ASSERT_EQ(Read(after.substr(0, cut)), recordBefore) << "cut at " << cut;
      }
    }
    before = after;
    recordBefore = RecordText(keeper.record());
  }
  EXPECT_EQ(keeper.record().files[0].name, "a.exe");
  EXPECT_EQ(keeper.record().values[0].earlier->bytes, install::StringValue("before").bytes);
  // Saved whole again, the file is the record's own text, and updates go on being appended to it.
  ASSERT_TRUE(keeper.Save());
  EXPECT_EQ(File(), RecordText(keeper.record()));
  EXPECT_TRUE(keeper.AddFile("d.dll", 4, 0xD));
  EXPECT_EQ(Calls(MemoryFs::Op::Replace), 2);
  EXPECT_EQ(Read(File()), RecordText(keeper.record()));
}

// A write that fails may leave a part of its line: the update is not saved, the file still reads as the
// record before it, and the next update saves the record whole, the failed update included.
TEST_F(Keeper, AfterAFailedWriteSavesWhole) {
  ASSERT_TRUE(keeper.SetUninstaller("uninstall.exe"));
  ASSERT_TRUE(keeper.AddFile("a.exe", 1, 0xA));
  const std::string saved = Read(File());
  const std::size_t length = File().size();
  fs.failWhen = [](const MemoryFs::Call& call) { return call.op == MemoryFs::Op::Append; };
  EXPECT_FALSE(keeper.AddFile("b.exe", 2, 0xB));
  EXPECT_FALSE(keeper.saved());
  EXPECT_GT(File().size(), length);  // half of the line was written
  EXPECT_EQ(Read(File()), saved);
  fs.failWhen = nullptr;
  EXPECT_TRUE(keeper.AddFile("c.exe", 3, 0xC));
  EXPECT_EQ(File(), RecordText(keeper.record()));
  EXPECT_EQ(keeper.record().files.size(), 3u);
  // The journal could not be opened after a whole save: the next update saves whole again.
  fs.failWhen = [](const MemoryFs::Call& call) { return call.op == MemoryFs::Op::OpenAppend; };
  EXPECT_TRUE(keeper.Save());
  fs.failWhen = nullptr;
  EXPECT_TRUE(keeper.AddLibrary("a.exe"));
  EXPECT_EQ(File(), RecordText(keeper.record()));
  EXPECT_EQ(Calls(MemoryFs::Op::Replace), 4);
}

}  // namespace
