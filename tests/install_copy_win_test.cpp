// Tests of the installation page under Wine: a pack made as the pack creator makes it, installed by the
// page on the real file system, registry and regsvr32, and checked with the system's own readers.
// Win32.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "install/messages.h"
#include "install/record.h"
#include "install/uninstall.h"
#include "install/win32/system.h"
#include "install/win32/registry.h"
#include "tempdir.h"
#include "tools/makepack/makepack.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kKey[] = L"Software\\Ordalis engine test";

// A file of every byte value, zeros included, so that nothing but a byte-exact copy matches.
std::string Binary(int seed) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7 + seed) % 256);
  return bytes;
}

// Waits for a file that another process writes; false when it does not come within `ms`.
bool WaitForFile(const fs::path& path, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) > 0) return true;
    Sleep(20);
  }
  return false;
}

// A registry value read back with the system's reader: its type and bytes, or type REG_NONE when absent.
struct Stored {
  DWORD type = REG_NONE;
  std::vector<unsigned char> bytes;
};
Stored ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  Stored value;
  DWORD size = 0;
  if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  value.bytes.resize(size);
  if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.bytes.data(),
                   &size) != ERROR_SUCCESS) {
    return {};
  }
  value.bytes.resize(size);
  return value;
}

// Closes every message box of this process as it appears, from inside its modal loop, keeping its text.
std::vector<std::wstring>* boxes = nullptr;
void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD) {
  for (const HWND box : uidriver::FindMessageBoxes(uidriver::Scope::Of(GetCurrentProcessId()))) {
    const uidriver::MessageBoxInfo info = uidriver::ReadMessageBox(box);
    if (boxes != nullptr) boxes->push_back(info.text);
    (void)uidriver::Press(info, IDOK);
  }
}

// A pack of the pack creator's making, with Cyrillic names: a program, a text, a data file whose
// extension is "dat", the test library; registry values of the three types under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE; the library to register. The target folder has blanks and Cyrillic in its path.
class CopyPage : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path sources = dir_.path() / "src";
    fs::create_directories(sources);
    sourceFiles_ = {{L"редактор.exe", Binary(1)}, {L"справка.txt", "Справка\r\n"},
                    {L"данные.dat", Binary(2)}, {L"testlib.dll", testsupport::ReadText(KIT_TESTLIB_DLL)}};
    makepack::PackRequest request;
    for (const auto& [name, bytes] : sourceFiles_) {
      testsupport::WriteText(sources / name, bytes);
      request.files.push_back((sources / name).u8string());
    }
    request.packDir = pack_.u8string();
    request.company = "Ромашка";
    request.product = "Редактор";
    request.registryItems = {
        "1/HKEY_CURRENT_USER/Software\\Ordalis engine test\\Первый\\Второй/Имя/Привет, мир",
        "2/HKEY_LOCAL_MACHINE/Software\\Ordalis engine test/Счёт/258",
        "3/HKEY_CURRENT_USER/Software\\Ordalis engine test/Флаги/-1",
        "1/HKEY_LOCAL_MACHINE/Software\\Ordalis engine test//",
        "2/HKEY_CURRENT_USER/Software\\Ordalis engine test/Дробь/12,5",
    };
    request.libraries = {(sources / L"testlib.dll").u8string()};
    const makepack::PackResult made = makepack::MakePack(request);
    ASSERT_TRUE(made.done) << made.error;
    fs::create_directories(target_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);

    // regsvr32.exe planted in the pack, beside the test program (the running installer here) and in the
    // current folder: none of them may run.
    planted_ = {pack_, fs::path(KIT_PLANTED_REGSVR32).parent_path(), dir_.path() / "current"};
    fs::create_directories(planted_[2]);
    for (const fs::path& folder : planted_) {
      if (!fs::equivalent(folder, fs::path(KIT_PLANTED_REGSVR32).parent_path())) {
        fs::copy_file(KIT_PLANTED_REGSVR32, folder / "regsvr32.exe", fs::copy_options::overwrite_existing);
      }
      fs::remove(folder / "planted-regsvr32.ran");
    }
    previousFolder_ = fs::current_path();
    fs::current_path(planted_[2]);
    boxes = &boxes_;
  }
  void TearDown() override {
    fs::current_path(previousFolder_);
    boxes = nullptr;
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
  }

  // Shows the installation page with the target folder set, as the target folder page does, and runs
  // the engine to its end: through the page's own timer, or tick by tick with the timer stopped (and
  // then, if asked, with an attempt to close the window after a few ticks).
  void Install(install::App& app, bool byTimer, bool closeMidway = false) {
    const UINT_PTR closer = SetTimer(nullptr, 0, 20, CloseBoxes);
    ASSERT_TRUE(app.Start());
    app.inst().SetPtiiText(target_.u8string());
    app.GoToInstall(app.inst());
    install::Copy& page = app.copy();
    ASSERT_TRUE(page.Created() && IsWindowVisible(page.hwnd()));
    if (byTimer) {
      // The program's own loop, which keeps the timer's deadlines.
      forms::PumpUntil([&] { return page.mode() == install::kFinished; },
                       testsupport::InstallMs(static_cast<int>(sourceFiles_.size())));
    } else {
      page.timer("Timer1").SetEnabled(false);
      for (int i = 0; i < 2000 && page.mode() != install::kFinished; ++i) {
        page.Timer1_Tick();
        if (closeMidway && i == 5) SendMessageW(page.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }
    KillTimer(nullptr, closer);
    ASSERT_EQ(page.mode(), install::kFinished);
  }

  // The pack directory as the installer has it: ANSI, as forms::ProgramFolder gives it.
  std::string PackFolder() const { return forms::Utf8ToAnsi(pack_.u8string()); }
  std::wstring Text(install::App& app, const char* name) { return uidriver::Text(app.copy().control(name).hwnd()); }
  double Percent(install::App& app, const char* name) {
    return uidriver::ProgressOf(app.copy().control(name).hwnd()).value_or(uidriver::Progress{}).percent();
  }
  void ExpectInstalled() {
    for (const auto& [name, bytes] : sourceFiles_) {
      EXPECT_TRUE(testsupport::ReadText(target_ / name) == bytes) << uidriver::Narrow(name);
    }
  }
  void ExpectNoPlantedRun() {
    for (const fs::path& folder : planted_) EXPECT_FALSE(fs::exists(folder / "planted-regsvr32.ran")) << folder;
  }

  testsupport::TempDir dir_;
  fs::path pack_ = dir_.path() / L"пакет";
  fs::path target_ = dir_.path() / L"Program Files" / L"Ромашка" / L"Редактор";
  std::vector<std::pair<std::wstring, std::string>> sourceFiles_;
  std::vector<fs::path> planted_;
  fs::path previousFolder_;
  std::vector<std::wstring> boxes_;
};

std::wstring ErrorBoxText(install::ErrorBox error, const std::string& name = "", const std::string& value = "") {
  return uidriver::Widen(install::ErrorText(error, name, value));
}

TEST_F(CopyPage, InstallsFilesRegistryValuesAndLibraries) {
  const std::string packBefore = testsupport::ReadText(pack_ / "data" / L"данные.dat");
  {
    install::App app(PackFolder());
    Install(app, false);

    // The end state of the page.
    EXPECT_EQ(Text(app, "linfo"),
              L"Сейчас на Ваш компьютер производится установка программы Редактор от Ромашка. Не прерывайте её, "
              L"иначе программа может быть установлена неправильно.");
    EXPECT_EQ(Text(app, "dist"), L"Установка завершена");
    EXPECT_EQ(Text(app, "mest"), L"Установка завершена");
    EXPECT_TRUE(uidriver::Visible(app.copy().control("Label4").hwnd()));
    EXPECT_EQ(Text(app, "nextb"), L"Готово");
    EXPECT_TRUE(uidriver::Enabled(app.copy().control("nextb").hwnd()));
    EXPECT_FALSE(uidriver::Enabled(app.copy().control("back").hwnd()));
    EXPECT_FALSE(uidriver::Enabled(app.copy().control("exit").hwnd()));
    EXPECT_DOUBLE_EQ(Percent(app, "pro1"), 100);
    EXPECT_DOUBLE_EQ(Percent(app, "pro2"), 100);
    EXPECT_EQ(GetMenuState(GetSystemMenu(app.copy().hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_FALSE(IsWindowVisible(app.inst().hwnd()));
  }

  // The library was registered by the system's regsvr32, silently, its path quoted; no planted one ran.
  const fs::path mark = target_ / L"testlib.dll.registered";
  ASSERT_TRUE(WaitForFile(mark, testsupport::kOtherProcessMs));
  const std::string line = testsupport::ReadText(mark);
  const std::wstring commandLine(reinterpret_cast<const wchar_t*>(line.data()), line.size() / 2);
  EXPECT_NE(commandLine.find(L" /s \"" + (target_ / L"testlib.dll").wstring() + L"\""), std::wstring::npos)
      << uidriver::Narrow(commandLine);
  ExpectNoPlantedRun();

  // Every file byte for byte, and beside them only the uninstaller and the installation record; the pack
  // unchanged.
  ExpectInstalled();
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(target_)) names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"testlib.dll", L"testlib.dll.registered", L"uninstall.exe",
                                              L"uninstall.ini", L"данные.dat", L"редактор.exe", L"справка.txt"}));
  EXPECT_EQ(testsupport::ReadText(pack_ / "data" / L"данные.dat"), packBefore);

  // The registry values with their types and bytes.
  const Stored text = ReadValue(HKEY_CURRENT_USER, std::wstring(kKey) + L"\\Первый\\Второй", L"Имя");
  EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text.bytes.size(), 24u);  // "Привет, мир" and its NUL, in UTF-16
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text.bytes.data())), L"Привет, мир");
  const Stored count = ReadValue(HKEY_LOCAL_MACHINE, kKey, L"Счёт");
  EXPECT_EQ(count.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(count.bytes, (std::vector<unsigned char>{0x02, 0x01, 0x00, 0x00}));
  const Stored flags = ReadValue(HKEY_CURRENT_USER, kKey, L"Флаги");
  EXPECT_EQ(flags.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(flags.bytes, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF}));
  const Stored defaultValue = ReadValue(HKEY_LOCAL_MACHINE, kKey, L"");
  EXPECT_EQ(defaultValue.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(defaultValue.bytes.size(), 2u);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kKey, L"Дробь").type, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(boxes_, (std::vector<std::wstring>{ErrorBoxText(install::ErrorBox::RegistryNotWritten,
                                                            "Software\\Ordalis engine test\\Дробь", "12,5")}));

  // The record names it all, and the uninstaller over it, on the real file system and registry, takes it
  // all off again: the files, the values and the keys the writers made, the list entry. Left: the
  // registration's mark (the test library's own) and the uninstaller, whose own removal comes last.
  std::string error;
  const std::string recordPath = forms::Utf8ToAnsi((target_ / L"uninstall.ini").u8string());
  const std::optional<install::InstallRecord> record =
      install::ReadRecord(testsupport::ReadText(target_ / L"uninstall.ini"), error);
  ASSERT_TRUE(record.has_value()) << error;
  EXPECT_EQ(record->company, forms::Utf8ToAnsi("Ромашка"));
  EXPECT_EQ(record->files.size(), 4u);
  EXPECT_EQ(record->values.size(), 4u);
  EXPECT_EQ(record->keys.size(), 4u);  // three levels below HKCU\Software, one below HKLM\Software
  ASSERT_TRUE(record->listEntry.has_value());
  const std::wstring entry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ромашка_Редактор";
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry, L"UninstallString").type, static_cast<DWORD>(REG_SZ));
  struct Seams : install::LinkWriter, install::UninstallSystem, install::UninstallView {
    std::vector<std::string> kept;
    std::string ProgramsFolder() override { return ""; }
    std::string DesktopFolder() override { return ""; }
    bool SaveLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                  short) override {
      return false;
    }
    std::string ToText(const std::string& ansi) override { return forms::AnsiToUtf8(ansi); }
    std::string SystemFolder() override { return install::SystemFolder(); }
    // The unregistration is the uninstall window's to run; here it is taken as done.
    std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string&, int) override { return 0; }
    void SetProgress(float) override {}
    void SetStatus(const std::string&) override {}
    void Removed(const std::string&) override {}
    void Kept(const std::string& line) override { kept.push_back(line); }
  } seams;
  fsys::Win32FileSystem files;
  install::Registry registry;
  install::Uninstaller uninstaller(*record, recordPath, files, registry, seams, seams, seams);
  while (uninstaller.Step()) {
  }
  // The target folder was there before, so it is not the installation's to take off.
  EXPECT_EQ(uninstaller.kept(), install::kUninstallDone);
  EXPECT_TRUE(seams.kept.empty()) << seams.kept.front();
  names.clear();
  for (const auto& file : fs::directory_iterator(target_)) names.push_back(file.path().filename().wstring());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"testlib.dll.registered", L"uninstall.exe"}));
  HKEY gone = nullptr;
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    EXPECT_NE(RegOpenKeyExW(root, kKey, 0, KEY_READ, &gone), ERROR_SUCCESS);
  }
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
}

// The installation cannot be broken off: closing the window while the engine runs is refused, and it
// runs to its end. The attempt runs in a child process, since closing a page ends the whole program.
TEST_F(CopyPage, RefusesToCloseWhileInstalling) {
  EXPECT_EXIT(
      {
        install::App app(PackFolder());
        Install(app, false, true);
        std::exit(app.copy().mode() == install::kFinished && IsWindowVisible(app.copy().hwnd()) ? 7 : 1);
      },
      testing::ExitedWithCode(7), "");
}

// A second installation over the first keeps every installed file and leaves the new versions as
// ".bak"; a file of the user's named like a packed file's copy is never touched.
TEST_F(CopyPage, SecondInstallationLeavesBakFiles) {
  {
    install::App app(PackFolder());
    Install(app, false);
  }
  ExpectInstalled();
  testsupport::WriteText(target_ / L"редактор.exe", "changed by the user");
  testsupport::WriteText(target_ / L"справка.dat", "the user's own data");
  {
    install::App app(PackFolder());
    Install(app, false);
  }
  EXPECT_EQ(testsupport::ReadText(target_ / L"редактор.exe"), "changed by the user");
  EXPECT_EQ(testsupport::ReadText(target_ / L"справка.dat"), "the user's own data");
  for (const auto& [name, bytes] : sourceFiles_) {
    EXPECT_TRUE(testsupport::ReadText(target_ / (name + L".bak")) == bytes) << uidriver::Narrow(name);
  }
  EXPECT_TRUE(testsupport::ReadText(target_ / L"данные.dat") == sourceFiles_[2].second);
}

// Driven by the page's own timer: a packed file missing from the pack gives 05 and then 06, the
// others are installed, and the ticks that come while a box is open change nothing.
TEST_F(CopyPage, MissingPackedFileByTheTimer) {
  fs::remove(pack_ / "data" / L"справка.dat");
  {
    install::App app(PackFolder());
    Install(app, true);
    EXPECT_EQ(Text(app, "nextb"), L"Готово");
    EXPECT_DOUBLE_EQ(Percent(app, "pro2"), 100);
  }
  ASSERT_GE(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], ErrorBoxText(install::ErrorBox::NotCopied));
  EXPECT_EQ(boxes_[1], ErrorBoxText(install::ErrorBox::NotUnpacked));
  EXPECT_EQ(boxes_.size(), 3u);  // and the registry value that is no number
  EXPECT_FALSE(fs::exists(target_ / L"справка.txt"));
  EXPECT_TRUE(testsupport::ReadText(target_ / L"редактор.exe") == sourceFiles_[0].second);
  EXPECT_TRUE(testsupport::ReadText(target_ / L"данные.dat") == sourceFiles_[2].second);
  ASSERT_TRUE(WaitForFile(target_ / L"testlib.dll.registered", testsupport::kOtherProcessMs));
  ExpectNoPlantedRun();
}

// ---- The module Registry ------------------------------------------------------------------------------

// Each writer creates the missing levels of its key and stores exactly its type and bytes, replacing a
// value of another type; read back with the ANSI reader in code page 1251.
TEST(Registry, WritersStoreTheirTypesAndBytes) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  const std::int32_t user = packformat::kHkeyCurrentUser;
  const std::string key = "Software\\Ordalis engine test\\One\\Two\\Three";
  const std::string word = forms::Utf8ToAnsi("Привет");
  install::RegWriteString(user, key, "Word", word);
  install::RegWriteString(user, key, "Empty", "");
  install::RegWriteString(user, key, "", "default");
  install::RegWriteDword(user, key, "Dword", 258);
  install::RegWriteBinary(user, key, "Binary", -1);
  install::RegWriteDword(user, key, "Changes", 1);
  install::RegWriteString(user, key, "Changes", "now a text");
  install::RegWriteString(0, key, "NoHive", "x");

  const auto read = [&](const char* name) {
    HKEY opened = nullptr;
    Stored value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
    DWORD size = 64;
    value.bytes.resize(size);
    if (RegQueryValueExA(opened, name, nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS) {
      value.bytes.resize(size);
    } else {
      value = {};
    }
    RegCloseKey(opened);
    return value;
  };
  using B = std::vector<unsigned char>;
  EXPECT_EQ(read("Word").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(read("Word").bytes, (B{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0}));
  EXPECT_EQ(read("Empty").bytes, B{0});
  EXPECT_EQ(read("").bytes, (B{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
  EXPECT_EQ(read("Dword").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(read("Dword").bytes, (B{0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(read("Binary").type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(read("Binary").bytes, (B{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(read("Changes").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(read("NoHive").type, static_cast<DWORD>(REG_NONE));
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

// The editor the installation record and the uninstaller use: what it reads is what the writers and
// the system's own functions store; deleting reports whether the thing is gone afterwards, never takes a
// key that still holds something unless asked for the whole tree, and never touches a root key.
TEST(Registry, EditorReadsSetsAndDeletesOnlyWhatItIsAskedTo) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  install::Registry registry;
  const std::int32_t user = packformat::kHkeyCurrentUser;
  const std::string key = "Software\\Ordalis engine test\\Editor";
  const std::string sub = key + "\\Sub";
  using B = std::vector<std::uint8_t>;

  EXPECT_FALSE(registry.KeyExists(user, key));
  EXPECT_FALSE(registry.ReadValue(user, key, "Word").has_value());
  install::RegWriteString(user, key, "Word", forms::Utf8ToAnsi("Привет"));
  const auto word = registry.ReadValue(user, key, "Word");
  ASSERT_TRUE(word.has_value());
  EXPECT_EQ(word->type, install::kRegSz);
  EXPECT_EQ(word->bytes, (B{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0}));
  EXPECT_FALSE(registry.ReadValue(user, key, "Missing").has_value());

  // A value larger than a first guess of its size, an empty one, and a type none of the writers uses.
  const B large(5000, 0xA5);
  ASSERT_TRUE(registry.SetValue(user, sub, "Large", {install::kRegBinary, large}));
  ASSERT_TRUE(registry.SetValue(user, sub, "Empty", {install::kRegBinary, {}}));
  ASSERT_TRUE(registry.SetValue(user, sub, "Multi", {7, B{'a', 0, 0}}));
  EXPECT_TRUE(registry.KeyExists(user, sub));
  EXPECT_EQ(registry.ReadValue(user, sub, "Large")->bytes, large);
  EXPECT_EQ(registry.ReadValue(user, sub, "Empty")->bytes, B{});
  EXPECT_EQ(registry.ReadValue(user, sub, "Multi")->type, 7u);
  DWORD size = 0;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Ordalis engine test\\Editor\\Sub", L"Large", RRF_RT_ANY,
                         nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5000u);

  EXPECT_FALSE(registry.DeleteEmptyKey(user, key));  // it holds a value and a subkey
  EXPECT_FALSE(registry.DeleteEmptyKey(user, sub));  // it holds values
  EXPECT_TRUE(registry.DeleteValue(user, sub, "Large"));
  EXPECT_TRUE(registry.DeleteValue(user, sub, "Large"));  // gone already
  EXPECT_TRUE(registry.DeleteValue(user, key + "\\Nowhere", "Large"));
  EXPECT_TRUE(registry.DeleteValue(user, sub, "Empty"));
  EXPECT_TRUE(registry.DeleteValue(user, sub, "Multi"));
  EXPECT_TRUE(registry.DeleteEmptyKey(user, sub));
  EXPECT_FALSE(registry.KeyExists(user, sub));
  EXPECT_TRUE(registry.DeleteEmptyKey(user, sub));  // gone already
  EXPECT_TRUE(registry.KeyExists(user, key));

  // The whole tree, and nothing beside it.
  install::RegWriteDword(user, sub + "\\Deeper", "N", 1);
  install::RegWriteDword(user, "Software\\Ordalis engine test\\Beside", "N", 1);
  EXPECT_TRUE(registry.DeleteKeyTree(user, key));
  EXPECT_FALSE(registry.KeyExists(user, key));
  EXPECT_TRUE(registry.KeyExists(user, "Software\\Ordalis engine test\\Beside"));
  EXPECT_TRUE(registry.DeleteKeyTree(user, key));  // gone already

  // No root key, and a root key itself: nothing done, and said so.
  EXPECT_FALSE(registry.SetValue(0, key, "N", {install::kRegDword, B{1, 0, 0, 0}}));
  EXPECT_FALSE(registry.DeleteValue(0, key, "N"));
  EXPECT_FALSE(registry.KeyExists(0, "Software"));
  EXPECT_FALSE(registry.DeleteEmptyKey(user, ""));
  EXPECT_FALSE(registry.DeleteKeyTree(user, ""));
  EXPECT_TRUE(registry.KeyExists(user, "Software"));
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

}  // namespace
