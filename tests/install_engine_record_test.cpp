// Tests of the installation record as the engine keeps it, paced and unpaced: what each kind of entry
// records, the uninstaller and the list entry, the record names of a target folder shared with other
// products, and a failure of any file operation. Portable: run natively and under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "install/copy_engine.h"
#include "install/record.h"
#include "install/uninstall.h"
#include "memoryfs.h"
#include "memoryregistry.h"

namespace {

using install::InstallEngine;
using install::InstallRecord;
using install::Pacing;
using testsupport::MemoryFs;
using testsupport::MemoryRegistry;

constexpr std::int32_t kHkcu = packformat::kHkeyCurrentUser;
constexpr std::int32_t kHklm = packformat::kHkeyLocalMachine;
const std::string kPack = "D:\\pack";
const std::string kInstaller = kPack + "\\install.exe";
const std::string kTarget = "C:\\Program Files\\Acme\\Writer";
const std::string kEntry = install::ListEntryKey("Acme", "Writer");

std::string In(const std::string& name) { return kTarget + "\\" + name; }
fsys::Bytes BytesOf(const std::string& text) { return fsys::Bytes(text.begin(), text.end()); }
std::uint32_t CrcOf(const std::string& text) { return install::Crc32(BytesOf(text)); }

fsys::Bytes Encoded(const std::string& text) {
  fsys::Bytes bytes = BytesOf(text);
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// The page and the system: errors and placements logged, the rest quiet.
class Quiet : public install::EngineView,
              public install::EngineSystem,
              public install::LinkWriter,
              public install::UninstallSystem,
              public install::UninstallView {
 public:
  std::vector<std::string> errors, placed, kept;
  void SetDist(const std::string&) override {}
  void SetMest(const std::string&) override {}
  void SetPro1(float) override {}
  void SetPro2(float) override {}
  void SetInterval(int) override {}
  void ShowError(install::ErrorBox, const std::string& text, const std::string&) override { errors.push_back(text.substr(0, 21)); }
  void ShowStarting(const std::string&) override {}
  void ShowFinished() override {}
  void Beep() override {}
  void ShowPlaced(Placement placement, const std::string& file) override {
    placed.push_back((placement == Placement::kWritten    ? "written "
                      : placement == Placement::kReplaced ? "replaced "
                                                          : "kept ") +
                     file);
  }
  std::string TargetFolder() override { return kTarget; }
  std::string ToText(const std::string& ansi) override { return ansi; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string&, const std::string&) override {}
  double Random() override { return 0; }
  std::string ownProgram = kInstaller;
  std::string OwnProgram() override { return ownProgram; }
  std::string Today() override { return "20261225"; }
  std::string ProgramsFolder() override { return "C:\\Users\\u\\Programs"; }
  std::string DesktopFolder() override { return "C:\\Users\\u\\Desktop"; }
  bool SaveLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                short) override {
    return false;
  }
  // Both the installation's and the uninstaller's: every registration succeeds.
  std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string&, int) override { return 0; }
  void SetProgress(float) override {}
  void SetStatus(const std::string&) override {}
  void Removed(const std::string&) override {}
  void Kept(const std::string& line) override { kept.push_back(line); }
};

// A pack of five entries: one installed new, one over an existing file of the user's, one whose packed
// file is missing (05), one damaged (06), one whose name is refused (07); four registry records (a
// value in a new key, one over an earlier value, one that is no number (08), one of an unknown hive)
// and a library.
struct Scene {
  explicit Scene(Pacing pacing) : pacing(pacing) {
    fs.AddDrive('D');
    fs.AddFile(kInstaller, std::string("MZ installer"));
    fs.AddFolder("C:\\Program Files");
    fs.AddFolder(kTarget);
    fs.AddFile(In("help.txt"), std::string("the user's help"));
    const std::vector<std::pair<packformat::FileEntry, std::string>> entries = {{{"writer", "exe"}, "MZ writer"},
                                                                                {{"help", "txt"}, "help 2"},
                                                                                {{"gone", "dll"}, ""},
                                                                                {{"broken", "dll"}, "-"},
                                                                                {{"..\\evil", "exe"}, "evil"}};
    int position = packformat::kFirstFileRecord;
    for (const auto& [entry, content] : entries) {
      description.files[position++] = entry;
      if (content == "-") fs.AddFile(kPack + "\\data\\" + entry.baseName + ".dat", std::string("not a stream"));
      if (!content.empty() && content != "-")
        fs.AddFile(kPack + "\\data\\" + entry.baseName + ".dat", Encoded(content));
    }
    description.totalfilz = static_cast<std::uint8_t>(entries.size());
    description.CompanyName = "Acme";
    description.ProductName = "Writer";
    registry.AddKey(kHkcu, install::kInstalledProgramsKey);
    registry.AddKey(kHklm, install::kInstalledProgramsKey);
    registry.AddValue(kHklm, "Software\\Shared", "Mode", install::StringValue("old"));
    AddRegistry("1", kHkcu, "Software\\Acme\\Writer", "Path", kTarget);
    AddRegistry("2", kHklm, "Software\\Shared", "Mode", "2");
    AddRegistry("2", kHkcu, "Software\\Acme", "Count", "many");
    AddRegistry("1", 0, "Software\\Nowhere", "X", "x");
    description.libraries[++description.totallibz] = {"writer.exe"};
    options.createdFolders = {"C:\\Program Files\\Acme", kTarget};
  }
  void AddRegistry(const std::string& type, std::int32_t hive, const std::string& key, const std::string& name,
                   const std::string& data) {
    description.registry[++description.totalregz] = {type, hive, key, name, data};
  }
  // Runs the engine to its end; the record it saved, read back.
  std::optional<InstallRecord> Run(int limit = 5000) {
    InstallEngine engine(description, kPack, fs, registry, view, view, pacing);
    engine.KeepRecord(options);
    for (int i = 0; i < limit && engine.mode() != install::kFinished; ++i) engine.Tick();
    EXPECT_EQ(engine.mode(), install::kFinished);
    savedAtEnd = engine.record() != nullptr && engine.record()->saved();
    return Saved(In("uninstall.ini"));
  }
  std::optional<InstallRecord> Saved(const std::string& path) const {
    const fsys::Bytes bytes = fs.FileBytes(path);
    std::string error;
    return install::ReadRecord(std::string(bytes.begin(), bytes.end()), error);
  }

  Pacing pacing;
  MemoryFs fs;
  MemoryRegistry registry;
  Quiet view;
  packformat::PackDescription description;
  install::RecordOptions options;
  bool savedAtEnd = false;
};

class EngineRecord : public testing::TestWithParam<Pacing> {};

INSTANTIATE_TEST_SUITE_P(Pacings, EngineRecord, testing::Values(Pacing::kTimer, Pacing::kNone),
                         [](const testing::TestParamInfo<Pacing>& info) {
                           return std::string(info.param == Pacing::kTimer ? "Paced" : "Unpaced");
                         });

TEST_P(EngineRecord, RecordsWhatEachEntryDidAndNothingOfWhatFailed) {
  Scene scene(GetParam());
  const std::optional<InstallRecord> record = scene.Run();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(scene.view.errors.size(), 6u);  // 05 and 06, 06, 07, 08 for the number and 08 for the hive
  EXPECT_EQ(record->company, "Acme");
  EXPECT_EQ(record->product, "Writer");
  EXPECT_EQ(record->target, kTarget);
  EXPECT_EQ(record->uninstaller, "uninstall.exe");
  EXPECT_EQ(scene.fs.FileBytes(In("uninstall.exe")), BytesOf("MZ installer"));
  EXPECT_EQ(record->folders, scene.options.createdFolders);
  // Paced, the copy of the damaged packed file stays where its unpacking stopped, and is recorded.
  ASSERT_EQ(record->files.size(), GetParam() == Pacing::kTimer ? 2u : 1u);
  if (GetParam() == Pacing::kTimer) {
    EXPECT_EQ(record->files[1].name, "broken.dat");
    EXPECT_EQ(record->files[1].crc, CrcOf("not a stream"));
  }
  EXPECT_EQ(record->files[0].name, "writer.exe");
  EXPECT_EQ(record->files[0].size, 9u);
  EXPECT_EQ(record->files[0].crc, CrcOf("MZ writer"));
  ASSERT_EQ(record->kept.size(), 1u);
  EXPECT_EQ(record->kept[0].name, "help.txt");
  EXPECT_EQ(record->kept[0].bakName, "help.txt.bak");
  EXPECT_EQ(record->kept[0].crc, CrcOf("help 2"));
  EXPECT_EQ(scene.view.placed, (std::vector<std::string>{"written " + In("writer.exe"), "kept " + In("help.txt")}));
  // The keys the writer made, shallowest first; the value over an earlier one keeps that one.
  ASSERT_EQ(record->keys.size(), 2u);
  EXPECT_EQ(record->keys[0].path, "Software\\Acme");
  EXPECT_EQ(record->keys[1].path, "Software\\Acme\\Writer");
  ASSERT_EQ(record->values.size(), 2u);
  EXPECT_EQ(record->values[0].valueName, "Path");
  EXPECT_FALSE(record->values[0].earlier.has_value());
  EXPECT_EQ(record->values[1].written.bytes, install::DwordValue(2).bytes);
  ASSERT_TRUE(record->values[1].earlier.has_value());
  EXPECT_EQ(record->values[1].earlier->bytes, install::StringValue("old").bytes);
  EXPECT_EQ(record->libraries, (std::vector<std::string>{"writer.exe"}));
  // The list entry, under the machine's root key.
  ASSERT_TRUE(record->listEntry.has_value());
  EXPECT_EQ(record->listEntry->hive, kHklm);
  EXPECT_EQ(record->listEntry->path, kEntry);
  const auto entry = [&](const std::string& name) {
    const std::optional<install::RegistryValue> value = scene.registry.Value(kHklm, kEntry, name);
    return value ? std::to_string(value->type) + " " + std::string(value->bytes.begin(), value->bytes.end()) : "-";
  };
  const std::string quoted = "\"" + In("uninstall.exe") + "\" /UNINSTALL";
  EXPECT_EQ(entry("DisplayName"), std::string("1 Writer") + '\0');
  EXPECT_EQ(entry("Publisher"), std::string("1 Acme") + '\0');
  EXPECT_EQ(entry("InstallLocation"), "1 " + kTarget + '\0');
  EXPECT_EQ(entry("UninstallString"), "1 " + quoted + '\0');
  EXPECT_EQ(entry("QuietUninstallString"), "1 " + quoted + " /S" + '\0');
  EXPECT_EQ(entry("DisplayIcon"), "1 " + In("writer.exe") + ",0" + '\0');
  EXPECT_EQ(entry("InstallDate"), std::string("1 20261225") + '\0');
  // 9 + 6 bytes, or with the copy 12 more: 1 KB rounded up.
  EXPECT_EQ(scene.registry.Value(kHklm, kEntry, "EstimatedSize")->bytes, install::DwordValue(1).bytes);
  EXPECT_EQ(scene.registry.Value(kHklm, kEntry, "NoModify")->bytes, install::DwordValue(1).bytes);
  EXPECT_EQ(scene.registry.Value(kHklm, kEntry, "NoRepair")->type, install::kRegDword);
}

TEST_P(EngineRecord, TheUninstallerThenTakesOffAllItDid) {
  Scene scene(GetParam());
  const std::vector<std::string> before = scene.registry.List();
  const std::optional<InstallRecord> record = scene.Run();
  ASSERT_TRUE(record.has_value());
  install::Uninstaller uninstaller(*record, In("uninstall.ini"), scene.fs, scene.registry, scene.view, scene.view,
                                   scene.view);
  while (uninstaller.Step()) {
  }
  EXPECT_EQ(uninstaller.kept(), 0) << scene.view.kept.front();
  EXPECT_EQ(scene.fs.List(kTarget), (std::vector<std::string>{In("help.txt"), In("uninstall.exe")}));
  EXPECT_EQ(scene.registry.List(), before);
}

// The record is saved whole by its first update, once the start is recorded and at the end; every update
// between is one line appended to it, so an installed file costs no new file of the record. At the end
// the file is the record's own whole text.
TEST_P(EngineRecord, SavesWholeAtItsStartAndEndAndAppendsBetween) {
  Scene scene(GetParam());
  const std::optional<InstallRecord> record = scene.Run();
  ASSERT_TRUE(record.has_value());
  int replaced = 0;
  int appended = 0;
  for (const MemoryFs::Call& call : scene.fs.calls()) {
    if (call.path != In("uninstall.ini")) continue;
    replaced += call.op == MemoryFs::Op::Replace ? 1 : 0;
    appended += call.op == MemoryFs::Op::Append ? 1 : 0;
  }
  EXPECT_EQ(replaced, 3);
  EXPECT_GE(appended, static_cast<int>(record->files.size() + record->kept.size() + record->keys.size() +
                                       record->values.size() + record->libraries.size()));
  EXPECT_EQ(scene.fs.FileBytes(In("uninstall.ini")), BytesOf(install::RecordText(*record)));
}

// The list entry goes below the user's root key when the machine's cannot be written.
TEST(EngineRecord, TakesTheUsersListWhenTheMachinesIsShut) {
  Scene scene(Pacing::kNone);
  scene.registry.failWhen = [](const MemoryRegistry::Call& call) {
    return call.hive == kHklm && call.keyPath.rfind(install::kInstalledProgramsKey, 0) == 0;
  };
  const std::optional<InstallRecord> record = scene.Run();
  ASSERT_TRUE(record && record->listEntry);
  EXPECT_EQ(record->listEntry->hive, kHkcu);
  EXPECT_TRUE(scene.registry.Value(kHkcu, kEntry, "UninstallString").has_value());
  EXPECT_FALSE(scene.registry.HasKey(kHklm, kEntry));
}

// What the target folder holds already decides the record's name: an earlier record of the product is
// taken up; another product's record, a damaged one or an uninstaller without a record is left as it
// is and the next name taken.
struct NameCase {
  const char* name;
  std::function<void(MemoryFs&)> before;
  std::string record;  // the file name the installation records under
};

std::string RecordOf(const std::string& company, const std::string& product, const std::string& uninstaller) {
  InstallRecord r;
  r.company = company;
  r.product = product;
  r.target = kTarget;
  r.uninstaller = uninstaller;
  r.files = {{"old.txt", 3, CrcOf("old")}};
  return install::RecordText(r);
}

const NameCase kNameCases[] = {
    {"Empty", [](MemoryFs&) {}, "uninstall.ini"},
    {"OtherProduct", [](MemoryFs& f) { f.AddFile(In("uninstall.ini"), RecordOf("Acme", "Reader", "uninstall.exe")); },
     "uninstall-2.ini"},
    {"Damaged",
     [](MemoryFs& f) { f.AddFile(In("uninstall.ini"), RecordOf("Acme", "Writer", "uninstall.exe").substr(0, 60)); },
     "uninstall-2.ini"},
    {"UninstallerWithoutRecord", [](MemoryFs& f) { f.AddFile(In("uninstall.exe"), std::string("MZ someone's")); },
     "uninstall-2.ini"},
    {"TwoTaken",
     [](MemoryFs& f) {
       f.AddFile(In("uninstall.ini"), RecordOf("Acme", "Reader", "uninstall.exe"));
       f.AddFile(In("uninstall-2.ini"), RecordOf("Other", "Writer", "uninstall-2.exe"));
     },
     "uninstall-3.ini"},
    {"OursAfterOthers",
     [](MemoryFs& f) {
       f.AddFile(In("uninstall.ini"), RecordOf("Acme", "Reader", "uninstall.exe"));
       f.AddFile(In("uninstall-2.ini"), RecordOf("ACME", "writer", "uninstall-2.exe"));
       f.AddFile(In("uninstall-2.exe"), std::string("MZ installer 1"));
     },
     "uninstall-2.ini"},
};

class RecordName : public testing::TestWithParam<NameCase> {};

TEST_P(RecordName, IsTheFirstThatIsFreeOrOurs) {
  Scene scene(Pacing::kNone);
  GetParam().before(scene.fs);
  std::map<std::string, fsys::Bytes> others;
  for (const std::string& path : scene.fs.List(kTarget)) {
    if (path != In(GetParam().record) && path != In(install::RecordFileOf(GetParam().record).substr(0, 0))) {
      others[path] = scene.fs.FileBytes(path);
    }
  }
  (void)scene.Run();
  const std::optional<InstallRecord> record = scene.Saved(In(GetParam().record));
  ASSERT_TRUE(record.has_value());
  const std::string program = GetParam().record.substr(0, GetParam().record.size() - 4) + ".exe";
  EXPECT_EQ(record->uninstaller, program);
  EXPECT_EQ(scene.fs.FileBytes(In(program)), BytesOf("MZ installer"));
  EXPECT_EQ(scene.registry.Value(kHklm, kEntry, "UninstallString")->bytes,
            install::StringValue("\"" + In(program) + "\" /UNINSTALL").bytes);
  // Every other record and uninstaller is as it was.
  for (const auto& [path, bytes] : others) {
    if (path == In(program)) continue;
    EXPECT_EQ(scene.fs.FileBytes(path), bytes) << path;
  }
  // An earlier record of ours is taken up: its entries stay.
  const bool ours = std::string(GetParam().name) == "OursAfterOthers";
  EXPECT_EQ(record->files.size(), ours ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A pack file named like the record or the uninstaller meets the record's file, made first, and is
// kept beside it as ".bak", as any existing file is.
TEST(EngineRecord, APackFileNamedLikeTheRecordIsKeptAsBak) {
  Scene scene(Pacing::kNone);
  scene.description.files[packformat::kFirstFileRecord + 1] = {"uninstall", "ini"};
  scene.fs.AddFile(kPack + "\\data\\uninstall.dat", Encoded("pack's ini"));
  const std::optional<InstallRecord> record = scene.Run();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(scene.fs.FileBytes(In("uninstall.ini.bak")), BytesOf("pack's ini"));
  ASSERT_EQ(record->kept.size(), 1u);
  EXPECT_EQ(record->kept[0].name, "uninstall.ini");
}

// Every call of the file system in turn fails. The engine runs to its end; the record on disk, when
// there is one, is whole and true: every file it names holds what it says; and the uninstaller over it
// leaves the user's files as they were.
TEST_P(EngineRecord, SurvivesAFailureOfAnyFileOperation) {
  int calls = 0;
  {
    Scene clean(GetParam());
    ASSERT_TRUE(clean.Run().has_value());
    calls = clean.fs.callCount();
  }
  for (int k = 1; k <= calls + 1; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " fails");
    Scene scene(GetParam());
    scene.fs.FailCall(k);
    const std::optional<InstallRecord> record = scene.Run();
    scene.fs.FailCall(0);
    if (k > calls) {
      EXPECT_TRUE(scene.savedAtEnd);
    }
    if (!scene.fs.HasFile(In("uninstall.ini"))) continue;
    ASSERT_TRUE(record.has_value());
    for (const install::RecordedFile& f : record->files) {
      EXPECT_EQ(scene.fs.FileBytes(In(f.name)).size(), f.size) << f.name;
      EXPECT_EQ(install::Crc32(scene.fs.FileBytes(In(f.name))), f.crc) << f.name;
    }
    for (const install::KeptFile& f : record->kept) EXPECT_EQ(install::Crc32(scene.fs.FileBytes(In(f.bakName))), f.crc);
    install::Uninstaller uninstaller(*record, In("uninstall.ini"), scene.fs, scene.registry, scene.view, scene.view,
                                     scene.view);
    while (uninstaller.Step()) {
    }
    EXPECT_EQ(scene.fs.FileBytes(In("help.txt")), BytesOf("the user's help"));
    if (scene.savedAtEnd) {
      // With the record whole, only the user's file stays, and the uninstaller's own; paced, also the
      // copy of the damaged packed file when the failing call was the reading of it for the record.
      for (const std::string& path : scene.fs.List(kTarget)) {
        const bool copy = GetParam() == Pacing::kTimer && path == In("broken.dat") &&
                          scene.fs.calls()[static_cast<std::size_t>(k - 1)].path == path;
        EXPECT_TRUE(path == In("help.txt") || path == In("uninstall.exe") || copy) << path;
      }
    }
  }
}

}  // namespace
