// Tests of the installation engine, tick by tick, on an in-memory file system with a recording page;
// of the name check, the registry values and the number reading it uses. Portable: run natively and
// under Wine.
#include "install/copy_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "codec/huffman.h"
#include "install/regvalue.h"
#include "memoryfs.h"
#include "packformat/rules.h"
#include "memoryregistry.h"

namespace {

using install::ErrorBox;
using install::ErrorText;
using install::InstallEngine;
using install::Pacing;
using testsupport::MemoryFs;

const std::string kPack = "D:\\pack";
const std::string kTarget = "C:\\Program Files\\Acme\\Writer";

std::string In(const std::string& name) { return kTarget + "\\" + name; }
std::string Packed(const std::string& base) { return kPack + "\\data\\" + base + ".dat"; }

fsys::Bytes BytesOf(const std::string& text) { return fsys::Bytes(text.begin(), text.end()); }

fsys::Bytes Encoded(const std::string& text) {
  fsys::Bytes bytes = BytesOf(text);
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// The page and the system as the engine sees them: it records what it is told, in order, and answers
// from its fields.
class RecordingView : public install::EngineView, public install::EngineSystem {
 public:
  std::string target = kTarget;
  std::optional<std::string> system32;
  std::vector<double> randoms = {0.9};  // cycled; 0.9 five times draws 5 ms

  std::string dist, mest;
  float pro1 = -1, pro2 = -1;
  int interval = 450;
  std::vector<int> intervals;
  std::vector<float> pro2Values;
  std::vector<std::string> errors;
  std::vector<std::string> errorFiles;  // the file beside each error, as given
  std::vector<std::string> log;  // status texts, errors and the end, in order
  int finished = 0;
  int beeps = 0;
  std::vector<std::string> started;  // program | command line

  void SetDist(const std::string& text) override { dist = text; log.push_back("dist " + text); }
  void SetMest(const std::string& text) override { mest = text; log.push_back("mest " + text); }
  void SetPro1(float value) override { pro1 = value; }
  void SetPro2(float value) override { pro2 = value; pro2Values.push_back(value); }
  void SetInterval(int ms) override { interval = ms; intervals.push_back(ms); }
  // The box passed beside its text is the one the text shows.
  void ShowError(ErrorBox error, const std::string& text, const std::string& file) override {
    const int number = static_cast<int>(error);
    EXPECT_NE(text.find("№" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "!"), std::string::npos)
        << text;
    errors.push_back(text);
    errorFiles.push_back(file);
    log.push_back("error " + text);
  }
  void ShowStarting(const std::string& commandLine) override { log.push_back("starting " + commandLine); }
  void ShowRegistered(const std::string& library, std::optional<std::uint32_t> code) override {
    log.push_back("registered " + library + " " + (code ? std::to_string(*code) : "-"));
  }
  void ShowFinished() override { ++finished; log.push_back("finished"); }
  void Beep() override { ++beeps; log.push_back("beep"); }
  std::string TargetFolder() override { return target; }
  std::string ToText(const std::string& ansi) override { return ansi; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string& name) override {
    return name == "system32" ? system32 : std::nullopt;
  }
  void StartProcess(const std::string& program, const std::string& commandLine) override {
    started.push_back(program + " | " + commandLine);
  }
  // Waited for: the exit codes given, one per run, then nothing (as for a regsvr32 that did not end).
  std::vector<std::uint32_t> exitCodes;
  std::vector<std::string> waited;  // program | command line | limit
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override {
    waited.push_back(program + " | " + commandLine + " | " + std::to_string(limitMs));
    if (waited.size() > exitCodes.size()) return std::nullopt;
    return exitCodes[waited.size() - 1];
  }
  double Random() override { return randoms[nextRandom_++ % randoms.size()]; }
  std::string ownProgram = "D:\\pack\\install.exe";
  std::string OwnProgram() override { return ownProgram; }
  std::string Today() override { return "20261225"; }

 private:
  std::size_t nextRandom_ = 0;
};

struct PackFile {
  std::string base, extension, content;
};

// A pack on drive D: with its packed files, a target folder on C:, and an engine over them, paced by
// the page's timer unless told otherwise.
class Scene {
 public:
  explicit Scene(const std::vector<PackFile>& packFiles, Pacing pacing = Pacing::kTimer) : pacing_(pacing) {
    fs.AddDrive('D');
    fs.AddFolder(kPack + "\\data");
    fs.AddFolder(kTarget);
    int position = packformat::kFirstFileRecord;
    for (const PackFile& f : packFiles) {
      description.files[position++] = {f.base, f.extension};
      if (!f.content.empty()) fs.AddFile(Packed(f.base), Encoded(f.content));
    }
    description.totalfilz = static_cast<std::uint8_t>(packFiles.size());
  }
  void AddRegistry(const std::string& type, const std::string& key, const std::string& name,
                   const std::string& data, std::int32_t hive = packformat::kHkeyCurrentUser) {
    description.registry[++description.totalregz] = {type, hive, key, name, data};
  }
  void AddLibrary(const std::string& name) { description.libraries[++description.totallibz] = {name}; }

  InstallEngine& engine() {
    if (!engine_) engine_.emplace(description, kPack, fs, registry, view, view, pacing_);
    return *engine_;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) engine().Tick();
  }
  // Ticks until the engine has finished; false when it does not within `limit` ticks.
  bool RunToEnd(int limit = 5000) {
    for (int i = 0; i < limit && engine().mode() != install::kFinished; ++i) engine().Tick();
    return engine().mode() == install::kFinished;
  }
  std::string Text(const std::string& path) const {
    const fsys::Bytes bytes = fs.FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  std::map<std::string, fsys::Bytes> Files(const std::string& folder) const {
    std::map<std::string, fsys::Bytes> files;
    for (const std::string& path : fs.List(folder)) files[path] = fs.FileBytes(path);
    return files;
  }

  MemoryFs fs;
  packformat::PackDescription description;
  RecordingView view;
  testsupport::MemoryRegistry registry;

 private:
  Pacing pacing_;
  std::optional<InstallEngine> engine_;
};

const std::string kNotCopied = ErrorText(ErrorBox::NotCopied);
const std::string kNotUnpacked = ErrorText(ErrorBox::NotUnpacked);

// ---- The message texts ---------------------------------------------------------------------------------

TEST(ErrorText, IsTheInstallersNumberedBox) {
  EXPECT_EQ(ErrorText(ErrorBox::NotCopied),
            "Внимание! Ошибка №05! Файл НЕ скопирован. Вероятно, сбой при обращении к файловой системе. "
            "Возможно нормальное продолжение работы");
  EXPECT_EQ(ErrorText(ErrorBox::NotUnpacked),
            "Внимание! Ошибка №06! Неудача при распаковке. Что-то пошло ужасно не так. "
            "Возможно нормальное продолжение работы");
  EXPECT_EQ(ErrorText(ErrorBox::UnsafeName, "..\\..\\evil.exe"),
            "Внимание! Ошибка №07! Недопустимое имя файла в описании пакета: «..\\..\\evil.exe». Файл пропущен, "
            "ничего вне папки установки не изменено. Возможно нормальное продолжение работы");
  EXPECT_EQ(ErrorText(ErrorBox::RegistryNotWritten, "Software\\Acme\\Count", "12,5"),
            "Внимание! Ошибка №08! Значение «12,5» параметра реестра Software\\Acme\\Count не является целым "
            "числом от -2147483648 до 2147483647. Параметр НЕ записан. Возможно нормальное продолжение работы");
  // Box 08 says every fault of a value it does not write, the number's in its own words.
  EXPECT_EQ(install::RegistryErrorText(packformat::Fault::RegistryNumber, "Software\\Acme\\Count", "12,5"),
            ErrorText(ErrorBox::RegistryNotWritten, "Software\\Acme\\Count", "12,5"));
  EXPECT_EQ(install::RegistryErrorText(packformat::Fault::RegistryHive, "Software\\Acme\\Count", "five"),
            "Внимание! Ошибка №08! Параметр реестра Software\\Acme\\Count НЕ записан: улей «five» не "
            "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS или HKEY_PERFORMANCE_DATA. "
            "Возможно нормальное продолжение работы");
}

// ---- One file, tick by tick ----------------------------------------------------------------------------

TEST(InstallEngine, OneFileTakes101TicksCopiedAtThe72ndAndUnpackedAtTheLast) {
  Scene scene({{"writer", "exe", "MZ writer"}});
  RecordingView& view = scene.view;
  InstallEngine& engine = scene.engine();
  EXPECT_EQ(engine.mode(), install::kNextFile);
  EXPECT_EQ(view.pro1, 0);
  EXPECT_EQ(view.pro2, 0);

  // The first tick runs states 0, 1 and 2: the paths shown, the interval drawn, the bar at 1.
  scene.Ticks(1);
  EXPECT_EQ(engine.mode(), install::kCopyPending);
  EXPECT_EQ(view.dist, "D:\\pack\\data\\writer.dat");
  EXPECT_EQ(view.mest, In("writer.dat"));
  EXPECT_EQ(view.intervals, (std::vector<int>{150, 5}));
  EXPECT_EQ(view.pro1, 1);
  EXPECT_EQ(view.pro2, 1);
  EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "dist Начало копирования..."), 1);

  scene.Ticks(70);
  EXPECT_EQ(view.pro1, 71);
  EXPECT_EQ(scene.fs.callCount(), 0) << "nothing is copied before the bar is above 70";

  scene.Ticks(1);  // the 72nd: the copy, then state 3 in the same tick
  EXPECT_EQ(engine.mode(), install::kUnpackPending);
  EXPECT_EQ(scene.fs.FileBytes(In("writer.dat")), scene.fs.FileBytes(Packed("writer")));
  EXPECT_EQ(view.pro1, 72);
  EXPECT_EQ(view.dist, "Распаковка архива...");
  EXPECT_EQ(view.mest, In("writer.exe"));

  scene.Ticks(28);
  EXPECT_EQ(view.pro1, 100);
  EXPECT_FALSE(scene.fs.HasFile(In("writer.exe")));
  EXPECT_EQ(view.finished, 0);

  scene.Ticks(1);  // the 101st: the unpacking, and with the last file the registry, libraries and end
  EXPECT_EQ(engine.mode(), install::kFinished);
  EXPECT_EQ(scene.Text(In("writer.exe")), "MZ writer");
  EXPECT_EQ(scene.fs.List(kTarget), (std::vector<std::string>{In("writer.exe")}));
  EXPECT_EQ(view.pro1, 100);
  EXPECT_EQ(view.pro2, 100);
  EXPECT_EQ(view.interval, 150);
  EXPECT_EQ(view.dist, "Установка завершена");
  EXPECT_EQ(view.mest, "Установка завершена");
  const std::vector<std::string> end(view.log.end() - 10, view.log.end());
  EXPECT_EQ(end, (std::vector<std::string>{
                     "dist Копирование файлов завершено", "mest Распаковка завершена",
                     "dist Внесение новых данных в системный реестр", "mest Внесение новых данных в системный реестр",
                     "dist Регистрация в системе новых библиотек", "mest Регистрация в системе новых библиотек",
                     "dist Установка завершена", "mest Установка завершена", "finished", "beep"}));
  EXPECT_TRUE(view.errors.empty());

  // Finished: further ticks do nothing.
  const std::size_t logged = view.log.size();
  const int calls = scene.fs.callCount();
  scene.Ticks(20);
  EXPECT_EQ(view.log.size(), logged);
  EXPECT_EQ(scene.fs.callCount(), calls);
  EXPECT_EQ(engine.mode(), install::kFinished);
}

// Each file adds its share to the overall bar, which never drops at the start of a file, never passes
// 100 and ends at exactly 100 with the last file; the next file starts at the tick after an unpacking.
TEST(InstallEngine, OverallBarSharesAndEnds) {
  for (const int count : {3, 7, 11}) {
    SCOPED_TRACE(count);
    std::vector<PackFile> files;
    for (int i = 0; i < count; ++i) files.push_back({"f" + std::to_string(i), "txt", "content " + std::to_string(i)});
    Scene scene(files);
    float lastAtTickEnd = 0;
    for (int file = 1; file <= count; ++file) {
      for (int tick = 1; tick <= 101; ++tick) {
        scene.Ticks(1);
        EXPECT_GE(scene.view.pro2, lastAtTickEnd);
        lastAtTickEnd = scene.view.pro2;
      }
      EXPECT_EQ(scene.view.pro1, 100);
      EXPECT_NEAR(scene.view.pro2, 100.0f * file / count, 0.01f);
      EXPECT_EQ(scene.engine().mode(), file < count ? install::kNextFile : install::kFinished);
      EXPECT_EQ(scene.view.interval, 150);
      EXPECT_TRUE(scene.fs.HasFile(In("f" + std::to_string(file - 1) + ".txt")));
    }
    EXPECT_EQ(scene.view.pro2, 100);
    for (const float value : scene.view.pro2Values) {
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 100);
    }
  }
  // The three-file pack stands at a third and two thirds after the first two files.
  Scene scene({{"a", "txt", "a"}, {"b", "txt", "b"}, {"c", "txt", "c"}});
  scene.Ticks(101);
  EXPECT_NEAR(scene.view.pro2, 33.33f, 0.01f);
  scene.Ticks(1);  // the second file begins: both bars reset, the overall bar set again at once
  EXPECT_EQ(scene.view.pro1, 1);
  EXPECT_NEAR(scene.view.pro2, 33.33f + 1.0f / 3, 0.01f);
  scene.Ticks(100);
  EXPECT_NEAR(scene.view.pro2, 66.67f, 0.01f);
}

// ---- Unpaced, as the silent installation runs it ---------------------------------------------------------

// One tick per file, the packed file read straight from the pack and written beside its final name:
// per file a read, a write of the ".bak" and its rename, and nothing in the target folder but the final
// file. The status lines name the packed file and the final file; no interval is drawn; the bars and
// the end are the page's.
TEST(InstallEngine, UnpacedTakesEachFileInOneTickStraightFromThePack) {
  Scene scene({{"writer", "exe", "MZ writer"}, {"help", "txt", "help"}}, Pacing::kNone);
  scene.AddRegistry("1", "Software\\Acme", "Path", "x");
  scene.AddLibrary("writer.exe");
  RecordingView& view = scene.view;

  scene.Ticks(1);
  EXPECT_EQ(scene.engine().mode(), install::kNextFile);
  EXPECT_EQ(scene.Text(In("writer.exe")), "MZ writer");
  EXPECT_EQ(scene.fs.List(kTarget), (std::vector<std::string>{In("writer.exe")}));
  ASSERT_EQ(scene.fs.callCount(), 3);
  const std::vector<MemoryFs::Call>& calls = scene.fs.calls();
  EXPECT_EQ(calls[0].op, MemoryFs::Op::Read);
  EXPECT_EQ(calls[0].path, Packed("writer"));
  EXPECT_EQ(calls[1].op, MemoryFs::Op::WriteNew);
  EXPECT_EQ(calls[1].path, In("writer.exe.bak"));
  EXPECT_EQ(calls[2].op, MemoryFs::Op::Move);
  EXPECT_EQ(calls[2].to, In("writer.exe"));
  EXPECT_EQ(view.log, (std::vector<std::string>{"dist Начало копирования...", "mest Начало копирования...",
                                                "dist " + Packed("writer"), "mest " + In("writer.exe")}));
  EXPECT_EQ(view.pro1, 100);
  EXPECT_EQ(view.pro2, 50);
  EXPECT_TRUE(scene.registry.writes.empty());
  EXPECT_EQ(view.finished, 0);

  scene.Ticks(1);  // the last file, and in the same tick the registry, the libraries and the end
  EXPECT_EQ(scene.engine().mode(), install::kFinished);
  EXPECT_EQ(scene.Text(In("help.txt")), "help");
  EXPECT_EQ(scene.fs.List(kTarget), (std::vector<std::string>{In("help.txt"), In("writer.exe")}));
  EXPECT_EQ(view.pro2, 100);
  EXPECT_EQ(view.dist, "Установка завершена");
  EXPECT_EQ(view.finished, 1);
  EXPECT_EQ(scene.registry.writes.size(), 1u);
  EXPECT_EQ(view.started.size(), 1u);
  for (const int interval : view.intervals) EXPECT_EQ(interval, 150);
  EXPECT_TRUE(view.errors.empty());
  for (const MemoryFs::Call& call : scene.fs.calls()) EXPECT_NE(call.op, MemoryFs::Op::Copy);
}

// ---- The interval draw ---------------------------------------------------------------------------------

// Five random numbers are added one by one, the sum rounded each time, a half to the even neighbour.
struct DrawCase {
  const char* name;
  std::vector<double> randoms;
  int interval;
};
const DrawCase kDrawCases[] = {
    {"AllZero", {0.0}, 0},
    {"HalvesFromZeroStayAtZero", {0.5}, 0},
    {"HalfAboveOddGoesUpAboveEvenDown", {0.6, 0.5, 0.5, 0.5, 0.5}, 2},
    {"BelowHalfNeverRaises", {0.6, 0.4, 0.4, 0.4, 0.4}, 1},
    {"AlmostOneEachTime", {0.999}, 5},
    {"Mixed", {0.2, 0.7, 0.5, 0.3, 0.9}, 3},
};

class IntervalDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(IntervalDraw, GivesTheFilesInterval) {
  Scene scene({{"writer", "exe", "MZ"}, {"help", "txt", "help"}});
  scene.view.randoms = GetParam().randoms;
  scene.Ticks(1);
  EXPECT_EQ(scene.view.interval, GetParam().interval);
  // Whatever was drawn, 0 included, the engine goes on ticking to the end of the file.
  scene.Ticks(100);
  EXPECT_EQ(scene.view.interval, 150);
  EXPECT_TRUE(scene.fs.HasFile(In("writer.exe")));
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalDraw, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

// ---- Failures of the copy and the unpacking -----------------------------------------------------------

// A packed file missing from the pack gives 05 and then 06 for the same entry; a damaged one gives 06
// and its copy stays; the next file is installed normally and the engine runs to the end.
TEST(InstallEngine, MissingAndDamagedPackedFilesAreReportedAndPassedOver) {
  Scene scene({{"missing", "exe", ""}, {"damaged", "txt", "x"}, {"writer", "exe", "MZ writer"}});
  scene.fs.AddFile(Packed("damaged"), std::string("HE3\r not a stream"));
  const auto pack = scene.Files(kPack);
  ASSERT_TRUE(scene.RunToEnd());
  EXPECT_EQ(scene.view.errors, (std::vector<std::string>{kNotCopied, kNotUnpacked, kNotUnpacked}));
  // The boxes' texts name no file: the file each is about comes beside it.
  EXPECT_EQ(scene.view.errorFiles,
            (std::vector<std::string>{Packed("missing"), In("missing.exe"), In("damaged.txt")}));
  EXPECT_FALSE(scene.fs.HasFile(In("missing.exe")));
  EXPECT_FALSE(scene.fs.HasFile(In("damaged.txt")));
  EXPECT_EQ(scene.fs.FileBytes(In("damaged.dat")), scene.fs.FileBytes(Packed("damaged")));
  EXPECT_EQ(scene.Text(In("writer.exe")), "MZ writer");
  EXPECT_EQ(scene.Files(kPack), pack);
  EXPECT_EQ(scene.view.pro2, 100);
  EXPECT_EQ(scene.view.finished, 1);
}

// ---- What the target folder holds before ---------------------------------------------------------------

struct TargetCase {
  const char* name;
  PackFile file;
  std::map<std::string, std::string> before;  // names in the target folder and their contents
  std::map<std::string, std::string> after;   // the whole folder afterwards
};
const TargetCase kTargetCases[] = {
    {"NewFinalFile", {"writer", "exe", "new"}, {}, {{"writer.exe", "new"}}},
    // An earlier version stays; the new one is left beside it as ".bak", with no message.
    {"ExistingFinalFileIsKept", {"writer", "exe", "new"}, {{"writer.exe", "old"}},
     {{"writer.exe", "old"}, {"writer.exe.bak", "new"}}},
    // A temporary file of an earlier run is written anew and takes the final name.
    {"LeftoverTemporaryFileIsReplaced", {"writer", "exe", "new"}, {{"writer.exe.bak", "stale"}},
     {{"writer.exe", "new"}}},
    {"BothKeepTheFinalFile", {"writer", "exe", "new"}, {{"writer.exe", "old"}, {"writer.exe.bak", "stale"}},
     {{"writer.exe", "old"}, {"writer.exe.bak", "new"}}},
    // The copy of the packed file never takes the name of a file that is there: a user's file named
    // like it, or the final file itself when its extension is "dat".
    {"UsersFileNamedLikeTheCopyIsUntouched", {"writer", "exe", "new"}, {{"writer.dat", "user data"}},
     {{"writer.dat", "user data"}, {"writer.exe", "new"}}},
    {"SeveralSuchNames", {"writer", "exe", "new"}, {{"writer.dat", "u1"}, {"writer.~1.dat", "u2"}},
     {{"writer.dat", "u1"}, {"writer.~1.dat", "u2"}, {"writer.exe", "new"}}},
    {"NewFinalFileNamedDat", {"notes", "dat", "new"}, {}, {{"notes.dat", "new"}}},
    {"ExistingFinalFileNamedDatIsKept", {"notes", "dat", "new"}, {{"notes.dat", "user notes"}},
     {{"notes.dat", "user notes"}, {"notes.dat.bak", "new"}}},
    {"FinalFileNamedDatInOtherLetterCase", {"Notes", "DAT", "new"}, {{"notes.dat", "user notes"}},
     {{"notes.dat", "user notes"}, {"Notes.DAT.bak", "new"}}},
    // A name without an extension is installed under its base name.
    {"NoExtension", {"LICENSE", "", "text"}, {}, {{"LICENSE", "text"}}},
};

// Each case paced by the page's timer and unpaced, as the silent installation runs it: both end alike.
class TargetFolder : public testing::TestWithParam<std::tuple<TargetCase, Pacing>> {};

TEST_P(TargetFolder, EndsAsTheFolderSays) {
  const TargetCase& c = std::get<0>(GetParam());
  Scene scene({c.file}, std::get<1>(GetParam()));
  for (const auto& [name, content] : c.before) scene.fs.AddFile(In(name), content);
  ASSERT_TRUE(scene.RunToEnd());
  std::map<std::string, std::string> after;
  for (const std::string& path : scene.fs.List(kTarget)) after[path.substr(kTarget.size() + 1)] = scene.Text(path);
  EXPECT_EQ(after, c.after);
  EXPECT_TRUE(scene.view.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetFolder, testing::Combine(testing::ValuesIn(kTargetCases),
                                                               testing::Values(Pacing::kTimer, Pacing::kNone)),
                         [](const testing::TestParamInfo<std::tuple<TargetCase, Pacing>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Pacing::kTimer ? "Paced" : "Unpaced");
                         });

// The target folder is read afresh at every use, never kept.
TEST(InstallEngine, ReadsTheTargetFolderAtEveryUse) {
  Scene scene({{"writer", "exe", "MZ"}});
  scene.fs.AddFolder("C:\\Other");
  scene.Ticks(1);
  scene.view.target = "C:\\Other";
  ASSERT_TRUE(scene.RunToEnd());
  EXPECT_TRUE(scene.fs.HasFile("C:\\Other\\writer.exe"));
  EXPECT_TRUE(scene.fs.List(kTarget).empty());
}

// ---- Names that would leave the target folder ----------------------------------------------------------

// A refused entry is never used in a path: nothing copied, written, renamed or registered for it; the
// box names it and the installation goes on with the other entries, the bar taking its share.
TEST(InstallEngine, RefusesEntriesWhoseNamesLeaveTheTargetFolder) {
  Scene scene({{"..\\..\\evil", "exe", ""}, {"writer", "exe", "MZ writer"}, {"help", "txt\\..\\..\\x", ""}});
  scene.fs.AddFile("D:\\evil.dat", Encoded("evil"));
  scene.fs.AddFile(kPack + "\\data\\help.dat", Encoded("help"));
  scene.AddLibrary("..\\..\\Windows\\evil.ocx");
  scene.AddLibrary("writer.exe");
  ASSERT_TRUE(scene.RunToEnd());
  EXPECT_EQ(scene.view.errors,
            (std::vector<std::string>{ErrorText(ErrorBox::UnsafeName, "..\\..\\evil.exe"),
                                      ErrorText(ErrorBox::UnsafeName, "help.txt\\..\\..\\x"),
                                      ErrorText(ErrorBox::UnsafeName, "..\\..\\Windows\\evil.ocx")}));
  for (const MemoryFs::Call& call : scene.fs.calls()) {
    EXPECT_EQ(call.path.find("evil"), std::string::npos) << call.path;
    EXPECT_EQ(call.path.find("help"), std::string::npos) << call.path;
  }
  EXPECT_EQ(scene.fs.List(kTarget), (std::vector<std::string>{In("writer.exe")}));
  ASSERT_EQ(scene.view.started.size(), 1u);
  EXPECT_NE(scene.view.started[0].find("writer.exe\""), std::string::npos);
  EXPECT_EQ(scene.view.pro2, 100);
}

// ---- Registry values -----------------------------------------------------------------------------------

TEST(RegistryValue, BytesAndTypesOfTheThreeWriters) {
  using V = std::vector<std::uint8_t>;
  EXPECT_EQ(install::StringValue("").type, install::kRegSz);
  EXPECT_EQ(install::StringValue("").bytes, V{0});
  // Six Cyrillic letters in code page 1251: one byte each, and the NUL.
  EXPECT_EQ(install::StringValue("\xCF\xF0\xE8\xE2\xE5\xF2").bytes, (V{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0}));
  EXPECT_EQ(install::DwordValue(258).type, install::kRegDword);
  EXPECT_EQ(install::DwordValue(258).bytes, (V{0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(install::BinaryValue(-1).type, install::kRegBinary);
  EXPECT_EQ(install::BinaryValue(-1).bytes, (V{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(install::BinaryValue(-2147483647 - 1).bytes, (V{0x00, 0x00, 0x00, 0x80}));
}

// Types "1", "2" and "3" are written in table order; an entry of any other type, or of an unknown hive,
// or a DWORD or binary value that is not a whole 32-bit number, is not written and its box names it.
TEST(InstallEngine, RegNewWritesTheThreeTypesAndSaysWhatItDoesNotWrite) {
  Scene scene({{"writer", "exe", "MZ"}});
  scene.AddRegistry("1", "Software\\Acme\\Writer", "Path", "C:\\Program Files\\Acme");
  scene.AddRegistry("2", "Software\\Acme\\Writer", "Count", " 258 ", packformat::kHkeyLocalMachine);
  scene.AddRegistry("4", "Software\\Acme\\Writer", "Four", "x");
  scene.AddRegistry("", "Software\\Acme\\Writer", "None", "x");
  scene.AddRegistry("3", "Software\\Acme\\Writer", "Flags", "-1");
  scene.AddRegistry("2", "Software\\Acme\\Writer", "Ratio", "12,5");
  scene.AddRegistry("3", "Software\\Acme\\Writer", "Big", "4294967295");
  scene.AddRegistry(" 1", "Software\\Acme\\Writer", "Blank", "x");
  scene.AddRegistry("1", "Software\\Acme\\Writer", "", "");
  scene.AddRegistry("1", "Software\\Acme\\Writer", "NoHive", "x", 0);
  ASSERT_TRUE(scene.RunToEnd());
  EXPECT_EQ(scene.registry.writes,
            (std::vector<std::string>{
                "SZ -2147483647 Software\\Acme\\Writer Path = C:\\Program Files\\Acme",
                "DWORD -2147483646 Software\\Acme\\Writer Count = 258",
                "BINARY -2147483647 Software\\Acme\\Writer Flags = -1",
                "SZ -2147483647 Software\\Acme\\Writer  = ",
            }));
  EXPECT_EQ(scene.view.errors,
            (std::vector<std::string>{
                install::RegistryErrorText(packformat::Fault::RegistryType, "Software\\Acme\\Writer\\Four", "4"),
                install::RegistryErrorText(packformat::Fault::RegistryType, "Software\\Acme\\Writer\\None", ""),
                ErrorText(ErrorBox::RegistryNotWritten, "Software\\Acme\\Writer\\Ratio", "12,5"),
                ErrorText(ErrorBox::RegistryNotWritten, "Software\\Acme\\Writer\\Big", "4294967295"),
                install::RegistryErrorText(packformat::Fault::RegistryType, "Software\\Acme\\Writer\\Blank", " 1"),
                install::RegistryErrorText(packformat::Fault::RegistryHive, "Software\\Acme\\Writer\\NoHive", ""),
            }));
  EXPECT_EQ(scene.view.finished, 1);
}

// "{app}" in a text value stands for the target folder as it is when the registry is written, without
// its trailing "\"; in a number it is no number; other spellings are text.
TEST(InstallEngine, RegNewPutsTheTargetFolderForAppInTextValuesOnly) {
  Scene scene({});
  scene.view.target = "E:\\Игры\\";  // as the page may hold it, with a trailing "\"
  scene.AddRegistry("1", "Software\\Acme", "Path", "{app}");
  scene.AddRegistry("1", "Software\\Acme", "Both", "\"{app}\\w.exe\" /c {app}\\x");
  scene.AddRegistry("1", "Software\\Acme", "Other", "{APP} {app {app{app}}");
  scene.AddRegistry("2", "Software\\Acme", "Count", "{app}");
  ASSERT_TRUE(scene.RunToEnd());
  EXPECT_EQ(scene.registry.writes,
            (std::vector<std::string>{"SZ -2147483647 Software\\Acme Path = E:\\Игры",
                                      "SZ -2147483647 Software\\Acme Both = \"E:\\Игры\\w.exe\" /c E:\\Игры\\x",
                                      "SZ -2147483647 Software\\Acme Other = {APP} {app {appE:\\Игры}"}));
  EXPECT_EQ(scene.view.errors,
            (std::vector<std::string>{ErrorText(ErrorBox::RegistryNotWritten, "Software\\Acme\\Count", "{app}")}));
}

TEST(WithTargetFolder, DropsTheTrailingBackslashOnly) {
  EXPECT_EQ(install::WithTargetFolder("{app}\\x", "C:\\"), "C:\\x");
  EXPECT_EQ(install::WithTargetFolder("{app}", "\\\\server\\share\\"), "\\\\server\\share");
  EXPECT_EQ(install::WithTargetFolder("{app}{app}", "D:\\a b"), "D:\\a bD:\\a b");
  EXPECT_EQ(install::WithTargetFolder("", "D:\\x"), "");
}

// ---- Libraries -----------------------------------------------------------------------------------------

// Asked to wait, the engine runs each regsvr32 with the limit and tells its outcome, starting nothing
// it does not wait for; a library name it refuses is neither run nor told.
TEST(InstallEngine, ReglibWaitsForEachRegistrationWhenAsked) {
  Scene scene({{"writer", "exe", "MZ"}}, Pacing::kNone);
  scene.AddLibrary("a.ocx");
  scene.AddLibrary("..\\b.dll");
  scene.AddLibrary("c.dll");
  scene.AddLibrary("d.dll");
  scene.view.exitCodes = {0, 4};
  scene.engine().WaitForLibraries(install::kRegisterLimitMs);
  ASSERT_TRUE(scene.RunToEnd());
  const std::string regsvr32 = "C:\\windows\\system32\\regsvr32.exe";
  EXPECT_TRUE(scene.view.started.empty());
  EXPECT_EQ(scene.view.waited,
            (std::vector<std::string>{regsvr32 + " | \"" + regsvr32 + "\" /s \"" + In("a.ocx") + "\" | 60000",
                                      regsvr32 + " | \"" + regsvr32 + "\" /s \"" + In("c.dll") + "\" | 60000",
                                      regsvr32 + " | \"" + regsvr32 + "\" /s \"" + In("d.dll") + "\" | 60000"}));
  std::vector<std::string> told;
  for (const std::string& line : scene.view.log) {
    if (line.rfind("registered ", 0) == 0) told.push_back(line);
  }
  EXPECT_EQ(told, (std::vector<std::string>{"registered " + In("a.ocx") + " 0", "registered " + In("c.dll") + " 4",
                                            "registered " + In("d.dll") + " -"}));
  EXPECT_EQ(scene.view.finished, 1);
}

// regsvr32 by its full path in the system folder, or behind a set "system32" variable as it stands;
// the library's full path quoted as one argument.
TEST(InstallEngine, ReglibStartsRegsvr32ByItsFullPath) {
  struct Case {
    std::optional<std::string> system32;
    std::string program;
  };
  for (const Case& c : {Case{std::nullopt, "C:\\windows\\system32\\regsvr32.exe"},
                        Case{std::string(), "C:\\windows\\system32\\regsvr32.exe"},
                        Case{std::string("D:\\tools\\"), "D:\\tools\\regsvr32.exe"}}) {
    Scene scene({{"writer", "exe", "MZ"}});
    scene.view.system32 = c.system32;
    scene.AddLibrary("writer.ocx");
    scene.AddLibrary("mis sing.dll");
    ASSERT_TRUE(scene.RunToEnd());
    EXPECT_EQ(scene.view.started,
              (std::vector<std::string>{
                  c.program + " | \"" + c.program + "\" /s \"C:\\Program Files\\Acme\\Writer\\writer.ocx\"",
                  c.program + " | \"" + c.program + "\" /s \"C:\\Program Files\\Acme\\Writer\\mis sing.dll\""}));
    EXPECT_TRUE(scene.view.errors.empty());
  }
}

// No file entries: the first tick goes straight to the registry and the libraries and ends, touching
// no file and no position of the file table.
TEST(InstallEngine, WithoutFilesGoesStraightToTheRegistryAndTheEnd) {
  Scene scene({});
  scene.description.files[3] = {"stray", "exe"};  // beyond totalfilz: never taken
  scene.AddRegistry("1", "Software\\Acme", "Path", "x");
  scene.AddLibrary("writer.ocx");
  scene.Ticks(1);
  EXPECT_EQ(scene.engine().mode(), install::kFinished);
  EXPECT_EQ(scene.fs.callCount(), 0);
  EXPECT_EQ(scene.registry.writes.size(), 1u);
  EXPECT_EQ(scene.view.started.size(), 1u);
  EXPECT_EQ(scene.view.pro1, 100);
  EXPECT_EQ(scene.view.pro2, 100);
  EXPECT_EQ(scene.view.dist, "Установка завершена");
  EXPECT_EQ(scene.view.finished, 1);
  EXPECT_EQ(scene.view.beeps, 1);
  EXPECT_TRUE(scene.view.errors.empty());
}

// ---- Fault injection -----------------------------------------------------------------------------------

// Every call of the file system in turn fails, over a pack of a few files and a target folder that
// holds files of the user's and a leftover ".bak": the engine always runs to the end; every file of the
// user's is unchanged, but for the leftover ".bak", which the unpacking deletes and writes anew; the pack
// is unchanged; the messages are 05 (always followed by 06) and 06; everything else in the target folder
// is an installed file, a ".bak" of new content or a copy of a packed file left by a failure.
TEST(InstallEngine, SurvivesAFailureOfAnyFileOperation) {
  const std::vector<PackFile> files = {
      {"writer", "exe", "MZ writer 2"}, {"help", "txt", "help 2"}, {"notes", "dat", "notes 2"},
      {"data", "dat", "data 2"}};
  const std::map<std::string, std::string> users = {
      {"readme.txt", "mine"}, {"writer.dat", "user data"}, {"writer.exe", "MZ writer 1"}, {"data.dat", "data 1"}};
  const std::string leftover = In("help.txt.bak");

  const auto makeScene = [&]() {
    auto scene = std::make_unique<Scene>(files);
    for (const auto& [name, content] : users) scene->fs.AddFile(In(name), content);
    scene->fs.AddFile(leftover, std::string("stale help"));
    scene->AddRegistry("2", "Software\\Acme", "Count", "5");
    scene->AddLibrary("writer.exe");
    return scene;
  };

  auto clean = makeScene();
  ASSERT_TRUE(clean->RunToEnd());
  ASSERT_TRUE(clean->view.errors.empty());
  EXPECT_EQ(clean->Text(In("help.txt")), "help 2");
  EXPECT_EQ(clean->Text(In("writer.exe.bak")), "MZ writer 2");
  EXPECT_EQ(clean->Text(In("notes.dat")), "notes 2");
  EXPECT_EQ(clean->Text(In("data.dat.bak")), "data 2");
  const int calls = clean->fs.callCount();
  ASSERT_GT(calls, 10);

  for (int k = 1; k <= calls + 1; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " fails");
    auto scene = makeScene();
    const auto pack = scene->Files(kPack);
    scene->fs.FailCall(k);
    ASSERT_TRUE(scene->RunToEnd());
    EXPECT_EQ(scene->view.finished, 1);
    EXPECT_EQ(scene->view.dist, "Установка завершена");
    EXPECT_EQ(scene->view.pro2, 100);
    EXPECT_EQ(scene->Files(kPack), pack);
    EXPECT_EQ(scene->registry.writes, clean->registry.writes);
    EXPECT_EQ(scene->view.started, clean->view.started);

    const std::vector<std::string>& errors = scene->view.errors;
    EXPECT_LE(errors.size(), 2u);
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_TRUE(errors[i] == kNotCopied || errors[i] == kNotUnpacked) << errors[i];
      if (errors[i] == kNotCopied) {
        ASSERT_LT(i + 1, errors.size());
        EXPECT_EQ(errors[i + 1], kNotUnpacked);
      }
    }
    if (k > calls) {
      EXPECT_TRUE(errors.empty());
    }

    std::map<std::string, std::string> allowed;  // what a file not of the user's may hold
    for (const PackFile& f : files) {
      allowed[In(f.base + "." + f.extension)] = f.content;
      allowed[In(f.base + "." + f.extension + ".bak")] = f.content;
    }
    for (const std::string& path : scene->fs.List(kTarget)) {
      const std::string name = path.substr(kTarget.size() + 1);
      const auto user = users.find(name);
      if (path == leftover) continue;  // below
      if (user != users.end()) {
        EXPECT_EQ(scene->Text(path), user->second) << path;
      } else if (allowed.count(path) != 0) {
        EXPECT_EQ(scene->Text(path), allowed[path]) << path;
      } else {
        // A copy of a packed file that a failure left behind.
        bool isCopy = false;
        for (const PackFile& f : files) {
          isCopy = isCopy || (name.rfind(f.base + ".", 0) == 0 && scene->fs.FileBytes(path) == Encoded(f.content));
        }
        EXPECT_TRUE(isCopy) << path;
      }
    }
    for (const auto& [name, content] : users) EXPECT_TRUE(scene->fs.HasFile(In(name))) << name;
    // The leftover is the user's as it was, or gone or rewritten by the unpacking of help.txt.
    if (scene->fs.HasFile(leftover)) {
      const std::string text = scene->Text(leftover);
      EXPECT_TRUE(text == "stale help" || text == "help 2") << text;
    }
  }
}

}  // namespace
