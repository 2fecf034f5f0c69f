// The silent installation under Wine: install.exe started in a pack with arguments installs the same
// files, registry values and registrations as the wizard's installation page does of that pack, shows
// no window, and says in its log and exit status what went wrong. Win32.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "install/messages.h"
#include "install/silent.h"
#include "kit_version.h"
#include "tempdir.h"
#include "tools/makepack/makepack.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kKey[] = L"Software\\Ordalis silent test";

bool WaitForFile(const fs::path& path, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) > 0) return true;
    Sleep(20);
  }
  return false;
}

// A text value as the registry holds it (UTF-16 with its terminating NUL), as text.
std::wstring TextValue(const std::pair<DWORD, std::vector<unsigned char>>& value) {
  if (value.first != REG_SZ || value.second.size() % 2 != 0 || value.second.size() < 2) return L"<no text value>";
  return std::wstring(reinterpret_cast<const wchar_t*>(value.second.data()), value.second.size() / 2 - 1);
}

// The values under the test key of both roots, by root, key path and name: type and bytes.
std::map<std::wstring, std::pair<DWORD, std::vector<unsigned char>>> Values() {
  std::map<std::wstring, std::pair<DWORD, std::vector<unsigned char>>> values;
  const std::function<void(HKEY, const std::wstring&, const std::wstring&)> walk =
      [&](HKEY root, const std::wstring& rootName, const std::wstring& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        for (DWORD i = 0;; ++i) {
          wchar_t name[256];
          DWORD nameSize = 256, type = 0, size = 4096;
          std::vector<unsigned char> data(size);
          if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
          data.resize(size);
          values[rootName + L"\\" + path + L"\\" + name] = {type, data};
        }
        std::vector<std::wstring> subkeys;
        for (DWORD i = 0;; ++i) {
          wchar_t name[256];
          DWORD nameSize = 256;
          if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
          subkeys.push_back(name);
        }
        RegCloseKey(key);
        for (const std::wstring& sub : subkeys) walk(root, rootName, path + L"\\" + sub);
      };
  walk(HKEY_CURRENT_USER, L"HKCU", kKey);
  walk(HKEY_LOCAL_MACHINE, L"HKLM", kKey);
  return values;
}

void DeleteValues() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
}

// Every file below a folder by its relative name, with its bytes.
std::map<std::wstring, std::string> Files(const fs::path& folder) {
  std::map<std::wstring, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path().wstring().substr(folder.wstring().size() + 1)] = testsupport::ReadText(entry.path());
  }
  return files;
}

// Closes every message box of this process as it appears (the wizard's page shows one per error).
void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD) {
  for (const HWND box : uidriver::FindMessageBoxes(uidriver::Scope::Of(GetCurrentProcessId()))) {
    (void)uidriver::Press(uidriver::ReadMessageBox(box), IDOK);
  }
}

fs::path Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE));
  return path;
}

// A shortcut as the shell reads it back, in one line: target | working folder | description | icon,
// index | hot key.
std::wstring ReadLink(const fs::path& file) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return L"<no shell link object>";
  }
  IPersistFile* persist = nullptr;
  std::wstring read = L"<no shortcut>";
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {}, description[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int index = -1;
    WORD hotKey = 0xFFFF;
    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetWorkingDirectory(folder, MAX_PATH);
    link->GetDescription(description, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &index);
    link->GetHotkey(&hotKey);
    read = std::wstring(target) + L" | " + folder + L" | " + description + L" | " + icon + L"," +
           std::to_wstring(index) + L" | " + std::to_wstring(hotKey);
  }
  if (persist) persist->Release();
  link->Release();
  return read;
}

// The names that appear in a folder while it is watched, as the system reports them: created, and
// given by a rename.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder)
      : folder_(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    armed_ = folder_ != INVALID_HANDLE_VALUE && Arm();
  }
  ~FolderWatch() {
    if (folder_ != INVALID_HANDLE_VALUE) {
      CancelIoEx(folder_, &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
      CloseHandle(folder_);
    }
    CloseHandle(event_);
  }
  bool armed() const { return armed_; }

  // Collects the reports until `name` has been created or `ms` have passed; false then, or when the
  // system lost reports for want of room.
  bool Until(const std::wstring& name, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (armed_ && created.count(name) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || WaitForSingleObject(event_, static_cast<DWORD>(left.count())) != WAIT_OBJECT_0) return false;
      DWORD size = 0;
      if (!GetOverlappedResult(folder_, &overlapped_, &size, FALSE) || size == 0) return false;
      for (std::size_t at = 0;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
        const std::wstring changed(info->FileName, info->FileNameLength / sizeof(wchar_t));
        if (info->Action == FILE_ACTION_ADDED) created.insert(changed);
        if (info->Action == FILE_ACTION_RENAMED_NEW_NAME) renamedTo.insert(changed);
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
      armed_ = Arm();
    }
    return created.count(name) != 0;
  }

  std::set<std::wstring> created, renamedTo;

 private:
  bool Arm() {
    ResetEvent(event_);
    overlapped_ = {};
    overlapped_.hEvent = event_;
    return ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                 &overlapped_, nullptr) != FALSE;
  }

  HANDLE folder_;
  HANDLE event_;
  OVERLAPPED overlapped_{};
  alignas(DWORD) unsigned char buffer_[64 * 1024];
  bool armed_ = false;
};

struct Outcome {
  DWORD status = 0;
  std::string out, err;
  std::string log;  // without its byte order mark
};

// A pack of the pack creator's making with install.exe in it, Cyrillic names, the test library and a
// value of each type under both roots.
class SilentInstall : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path sources = dir_.path() / "src";
    fs::create_directories(sources);
    std::string binary;
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i * 13 % 256);
    const std::vector<std::pair<std::wstring, std::string>> files = {
        {L"редактор.exe", binary}, {L"справка.chm.txt", "Справка\r\n"}, {L"testlib.dll", testsupport::ReadText(KIT_TESTLIB_DLL)}};
    makepack::PackRequest request;
    for (const auto& [name, bytes] : files) {
      testsupport::WriteText(sources / name, bytes);
      request.files.push_back((sources / name).u8string());
    }
    request.packDir = pack_.u8string();
    // Names of this test's own, so that the user's Start menu and desktop hold nothing of them before.
    request.company = uidriver::Narrow(company_);
    request.product = uidriver::Narrow(product_);
    request.registryItems = {"1/HKEY_CURRENT_USER/Software\\Ordalis silent test\\Ключ/Имя/Привет, мир",
                             "2/HKEY_LOCAL_MACHINE/Software\\Ordalis silent test/Счёт/258",
                             "3/HKEY_CURRENT_USER/Software\\Ordalis silent test/Флаги/-1",
                             "1/HKEY_CURRENT_USER/Software\\Ordalis silent test/Папка/{app}"};
    request.libraries = {(sources / L"testlib.dll").u8string()};
    request.installer = fs::path(uidriver::Widen(KIT_INSTALL_EXE)).u8string();
    const makepack::PackResult made = makepack::MakePack(request);
    ASSERT_TRUE(made.done) << made.error;
    DeleteValues();
    DeleteShortcuts();
  }
  void TearDown() override {
    DeleteValues();
    DeleteShortcuts();
  }
  fs::path DesktopLink() const { return Special(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk"); }
  fs::path GroupLink() const { return Special(CSIDL_PROGRAMS) / company_ / product_ / (product_ + L".lnk"); }
  void DeleteShortcuts() {
    std::error_code ignored;
    fs::remove_all(Special(CSIDL_PROGRAMS) / company_, ignored);
    fs::remove(DesktopLink(), ignored);
  }
  // The shortcut both installations must make, for the program installed into `folder`.
  std::wstring Expected(const fs::path& folder) const {
    const std::wstring program = (folder / L"редактор.exe").wstring();
    return program + L" | " + folder.wstring() + L" | " + product_ + L" | " + program + L",0 | 0";
  }

  // install.exe of the pack with `args`; its standard output and error go to files, and so does its log.
  Outcome Run(const std::wstring& args) {
    ++runs_;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path outPath = dir_.path() / (L"out" + std::to_wstring(runs_) + L".txt");
    const fs::path errPath = dir_.path() / (L"err" + std::to_wstring(runs_) + L".txt");
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = L"\"" + (pack_ / L"install.exe").wstring() + L"\" " + args;
    PROCESS_INFORMATION info{};
    Outcome outcome;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir_.path().c_str(), &startup,
                       &info)) {
      EXPECT_EQ(WaitForSingleObject(info.hProcess, testsupport::kWorkMs), WAIT_OBJECT_0);
      // No window at any time: the process had none when it ended, and none is left.
      EXPECT_TRUE(uidriver::TopWindows(uidriver::Scope::Of(info.dwProcessId)).empty());
      GetExitCodeProcess(info.hProcess, &outcome.status);
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    } else {
      ADD_FAILURE() << "install.exe did not start: " << GetLastError();
    }
    CloseHandle(out);
    CloseHandle(err);
    outcome.out = testsupport::ReadText(outPath);
    outcome.err = testsupport::ReadText(errPath);
    outcome.log = testsupport::ReadText(log_);
    if (outcome.log.rfind("\xEF\xBB\xBF", 0) == 0) outcome.log.erase(0, 3);
    return outcome;
  }
  std::wstring LogArgument() const { return L"\"/LOG=" + log_.wstring() + L"\""; }

  testsupport::TempDir dir_;
  fs::path pack_ = dir_.path() / L"пакет";
  fs::path log_ = dir_.path() / L"журнал установки.txt";
  const std::wstring company_ = L"Ромашка " + std::to_wstring(GetCurrentProcessId());
  const std::wstring product_ = L"Тихий редактор";
  int runs_ = 0;
};

TEST_F(SilentInstall, InstallsWhatTheWizardsPageInstalls) {
  // The wizard's installation page, in this process, into one folder.
  const fs::path byPage = dir_.path() / L"Страница";
  fs::create_directories(byPage);
  {
    const UINT_PTR closer = SetTimer(nullptr, 0, 20, CloseBoxes);
    install::App app(forms::Utf8ToAnsi(pack_.u8string()));
    ASSERT_TRUE(app.Start());
    app.inst().SetPtiiText(byPage.u8string());
    app.GoToInstall(app.inst());
    app.copy().timer("Timer1").SetEnabled(false);
    for (int i = 0; i < 2000 && app.copy().mode() != install::kFinished; ++i) app.copy().Timer1_Tick();
    KillTimer(nullptr, closer);
    ASSERT_EQ(app.copy().mode(), install::kFinished);
    // The finish page with both shortcut boxes checked.
    app.last().Show();
    for (const char* box : {"Check1", "Check3"}) {
      SendMessageW(app.last().control(box).hwnd(), BM_SETCHECK, BST_CHECKED, 0);
    }
    app.last().Finish();
  }
  EXPECT_EQ(ReadLink(DesktopLink()), Expected(byPage));
  EXPECT_EQ(ReadLink(GroupLink()), Expected(byPage));
  DeleteShortcuts();
  ASSERT_TRUE(WaitForFile(byPage / L"testlib.dll.registered", testsupport::kOtherProcessMs));
  auto pageValues = Values();
  ASSERT_EQ(pageValues.size(), 4u);
  // "{app}" is the folder each installed into.
  const std::wstring folderValue = L"HKCU\\" + std::wstring(kKey) + L"\\Папка";
  EXPECT_EQ(TextValue(pageValues[folderValue]), byPage.wstring());
  pageValues.erase(folderValue);
  DeleteValues();

  // The silent installation into a folder with blanks that does not exist yet.
  const fs::path silent = dir_.path() / L"Тихая установка" / L"Редактор";
  const Outcome outcome = Run(L"/S /SHORTCUTS " + LogArgument() + L" \"/DIR=" + silent.wstring() + L"\"");
  EXPECT_EQ(outcome.status, 0u) << outcome.log;
  EXPECT_EQ(outcome.err, "");
  // Waited for: the mark is there when install.exe has ended.
  ASSERT_TRUE(fs::exists(silent / L"testlib.dll.registered"));
  EXPECT_NE(outcome.log.find("regsvr32 " + (silent / L"testlib.dll").u8string() + " завершился с кодом 0\r\n"),
            std::string::npos)
      << outcome.log;
  auto silentFiles = Files(silent);
  auto pageFiles = Files(byPage);
  // The library's registration mark holds the path it was registered at.
  EXPECT_NE(silentFiles[L"testlib.dll.registered"], pageFiles[L"testlib.dll.registered"]);
  silentFiles.erase(L"testlib.dll.registered");
  pageFiles.erase(L"testlib.dll.registered");
  // Each left its uninstaller (a copy of the program that ran: this test, and install.exe) and its record
  // (naming its own folder).
  for (auto* files : {&silentFiles, &pageFiles}) {
    for (const wchar_t* own : {L"uninstall.exe", L"uninstall.ini"})
      EXPECT_EQ(files->erase(own), 1u) << uidriver::Narrow(own);
  }
  EXPECT_EQ(silentFiles, pageFiles);
  EXPECT_EQ(silentFiles.size(), 3u);
  auto silentValues = Values();
  EXPECT_EQ(TextValue(silentValues[folderValue]), silent.wstring());
  silentValues.erase(folderValue);
  EXPECT_EQ(silentValues, pageValues);
  EXPECT_EQ(ReadLink(DesktopLink()), Expected(silent));
  EXPECT_EQ(ReadLink(GroupLink()), Expected(silent));
  EXPECT_NE(outcome.log.find("Папка установки: " + silent.u8string() + "\r\n"), std::string::npos) << outcome.log;
  EXPECT_NE(outcome.log.find("Запуск: \""), std::string::npos);
  const std::string last = "Всё установлено (код 0).\r\n";
  ASSERT_GE(outcome.log.size(), last.size());
  EXPECT_EQ(outcome.log.substr(outcome.log.size() - last.size()), last);
}

// Into a folder that holds an earlier version of one file and a file of the user's named like a packed
// file: each packed file is read from the pack and its bytes written only as the final name + ".bak",
// which is renamed to the final name where that is free; the earlier version is kept, the new one stays
// beside it as ".bak". No other name appears in the folder at any time, as the system reports it.
TEST_F(SilentInstall, WritesOnlyBesideTheFinalFilesAndKeepsAnEarlierVersion) {
  const fs::path target = dir_.path() / L"цель";
  fs::create_directories(target);
  testsupport::WriteText(target / L"справка.chm.txt", "old help");
  testsupport::WriteText(target / L"редактор.dat", "user data");
  FolderWatch watch(target);
  ASSERT_TRUE(watch.armed());

  const Outcome outcome = Run(L"/S " + LogArgument() + L" \"/D=" + target.wstring());
  EXPECT_EQ(outcome.status, 16u + 64u) << outcome.log;  // the earlier version kept
  // A file made after the installer ended is reported after everything it did.
  testsupport::WriteText(target / L"конец", "");
  // The system hands the folder's reports on as it gets to them: on a busy machine that can take long.
  ASSERT_TRUE(watch.Until(L"конец", testsupport::kWorkMs)) << "the folder's reports did not come";
  // Beside them only the uninstaller and the installation record, which is saved whole through the one
  // replacing routine's temporary files ("~new<process>-<n>.tmp") after every update.
  for (auto* names : {&watch.created, &watch.renamedTo}) {
    for (auto name = names->begin(); name != names->end();) {
      const bool scratch =
          name->rfind(L"~new", 0) == 0 && name->size() > 4 && name->substr(name->size() - 4) == L".tmp";
      name = scratch || *name == L"uninstall.exe" || *name == L"uninstall.ini" ? names->erase(name) : std::next(name);
    }
  }

  // The test library's registration mark comes from regsvr32, which the installation waits for, so it
  // is made before the installer ends.
  EXPECT_EQ(watch.created, (std::set<std::wstring>{L"редактор.exe.bak", L"справка.chm.txt.bak", L"testlib.dll.bak",
                                                   L"testlib.dll.registered", L"конец"}));
  EXPECT_EQ(watch.renamedTo, (std::set<std::wstring>{L"редактор.exe", L"testlib.dll"}));
  EXPECT_EQ(testsupport::ReadText(target / L"справка.chm.txt"), "old help");
  EXPECT_EQ(testsupport::ReadText(target / L"справка.chm.txt.bak"), "Справка\r\n");
  EXPECT_EQ(testsupport::ReadText(target / L"редактор.dat"), "user data");
  EXPECT_EQ(testsupport::ReadText(target / L"testlib.dll"), testsupport::ReadText(KIT_TESTLIB_DLL));
  // The status lines of a file name its packed file in the pack and its final file.
  const std::string packed = (pack_ / L"data" / L"редактор.dat").u8string() + "\r\n";
  EXPECT_NE(outcome.log.find(packed + (target / L"редактор.exe").u8string() + "\r\n"), std::string::npos)
      << outcome.log;
}

// What the log and the exit status say of a damaged pack, a target that cannot be made and a wrong
// argument.
struct FaultCase {
  const char* name;
  std::function<void(const fs::path& pack)> damage;
  std::wstring args;  // besides /S and the log
  DWORD status;
  std::vector<std::string> logged;
};

const FaultCase kFaultCases[] = {
    {"MissingPackedFile", [](const fs::path& pack) { fs::remove(pack / L"data" / L"справка.dat"); }, L"",
     install::kSilentWithErrors | install::kSilentNotCopied | install::kSilentNotUnpacked,
     {install::ErrorText(install::ErrorBox::NotCopied), install::ErrorText(install::ErrorBox::NotUnpacked),
      "Установка завершена с ошибками (код 19)."}},
    {"DamagedPackedFile",
     [](const fs::path& pack) {
       const fs::path packed = pack / L"data" / L"редактор.dat";
       std::string bytes = testsupport::ReadText(packed);
       bytes[bytes.size() / 2] ^= 0x10;
       testsupport::WriteText(packed, bytes);
     },
     L"", install::kSilentWithErrors | install::kSilentNotUnpacked,
     {install::ErrorText(install::ErrorBox::NotUnpacked), "Установка завершена с ошибками (код 18)."}},
    {"RefusedName",
     [](const fs::path& pack) { testsupport::WriteText(pack / L"deploy.ini", testsupport::ReadText(pack / L"deploy.ini") + "..\\..\\evil/txt`\r\n"); },
     L"", install::kSilentWithErrors | install::kSilentUnsafeName,
     {install::ErrorText(install::ErrorBox::UnsafeName, "..\\..\\evil.txt"), "Установка завершена с ошибками (код 20)."}},
    {"TargetThatCannotBeMade", nullptr, L"\"/DIR=Q:\\Нет такого диска\"", install::kSilentNotStarted,
     {"Папку установки Q:\\Нет такого диска не удалось создать. Установка не начата (код 1)."}},
    {"WrongArgument", nullptr, L"/QUIET", install::kSilentWrongArgument, {"install.exe: неизвестный параметр «/QUIET»"}},
    // Not a folder named "C:\Игры-стр /SHORTCUTS /DIR=...": the wrong order said, nothing made.
    {"FolderBeforeAnOption", nullptr, L"/D=C:\\Игры-стр /SHORTCUTS", install::kSilentWrongArgument,
     {"install.exe: параметр /D= пишется последним, а после него стоит «/SHORTCUTS» (папку с пробелами можно задать "
      "и так: \"/DIR=<папка>\")"}},
};

class SilentFaults : public SilentInstall, public testing::WithParamInterface<FaultCase> {};

TEST_P(SilentFaults, AreLoggedAndSaidByTheExitStatus) {
  if (GetParam().damage) GetParam().damage(pack_);
  const fs::path target = dir_.path() / L"цель";
  std::wstring args = L"/S " + LogArgument() + L" " + GetParam().args;
  if (GetParam().args.find(L"/DIR") == std::wstring::npos) args += L" \"/DIR=" + target.wstring() + L"\"";
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.status, GetParam().status);
  for (const std::string& line : GetParam().logged) {
    EXPECT_NE(outcome.log.find(line), std::string::npos) << line << "\n--- log:\n" << outcome.log;
  }
  if (GetParam().status == install::kSilentWrongArgument) {
    EXPECT_NE(outcome.err.find(GetParam().logged[0] + "\r\n\r\n" + std::string(install::kSilentHelp)), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(L"C:\\Игры-стр"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentFaults, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A library regsvr32 cannot register is said by the log and the exit status; without /LOG the errors and
// the outcome go to the standard error the installer was given, with /LOG only to the log. "{app}" in a
// text value is the folder given.
TEST_F(SilentInstall, SaysWhatFailedOnTheConsoleWithoutALog) {
  const fs::path sources = dir_.path() / "src2";
  fs::create_directories(sources);
  testsupport::WriteText(sources / L"сапёр.exe", "MZ sapper");
  testsupport::WriteText(sources / L"noreg.dll", testsupport::ReadText(KIT_NOREGLIB_DLL));
  makepack::PackRequest request;
  request.files = {(sources / L"сапёр.exe").u8string(), (sources / L"noreg.dll").u8string()};
  request.libraries = {(sources / L"noreg.dll").u8string()};
  request.registryItems = {"1/HKEY_CURRENT_USER/Software\\Ordalis silent test/Путь/{app}\\сапёр.exe"};
  fs::remove_all(pack_);
  request.packDir = pack_.u8string();
  request.company = uidriver::Narrow(company_);
  request.product = uidriver::Narrow(product_);
  request.installer = fs::path(uidriver::Widen(KIT_INSTALL_EXE)).u8string();
  const makepack::PackResult made = makepack::MakePack(request);
  ASSERT_TRUE(made.done) << made.error;

  const fs::path root = L"C:\\Игры " + std::to_wstring(GetCurrentProcessId());
  const fs::path target = root / L"Сапёр";
  // What Wine's regsvr32 gives for a library without DllRegisterServer (Windows' gives 4).
  const std::string failed = "regsvr32 " + (target / L"noreg.dll").u8string() + " завершился с кодом 4: библиотека "
                             "НЕ зарегистрирована\r\n";
  const std::string outcome = "Установка завершена с ошибками (код 144).\r\n";
  const Outcome quiet = Run(L"/S \"/DIR=" + target.wstring() + L"\"");
  EXPECT_EQ(quiet.status, DWORD{install::kSilentWithErrors | install::kSilentNotRegistered});
  EXPECT_EQ(quiet.err, failed + outcome);
  EXPECT_EQ(quiet.out, "");
  auto values = Values();
  EXPECT_EQ(TextValue(values[L"HKCU\\" + std::wstring(kKey) + L"\\Путь"]), (target / L"сапёр.exe").wstring());

  const Outcome logged = Run(L"/S /REPLACE " + LogArgument() + L" \"/DIR=" + target.wstring() + L"\"");
  EXPECT_EQ(logged.status, quiet.status);
  EXPECT_EQ(logged.err, "");
  EXPECT_NE(logged.log.find(failed), std::string::npos) << logged.log;
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// Help and version go to standard output, as kitwright-cli's do, and install nothing.
TEST_F(SilentInstall, HelpAndVersionGoToStandardOutputAndInstallNothing) {
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"/?", install::kSilentHelp},
      {L"--help", install::kSilentHelp},
      {L"--version", "install.exe " KIT_VERSION "\r\n"}};
  for (const auto& [args, expected] : cases) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0u) << args;
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "") << args;
  }
  EXPECT_FALSE(fs::exists(L"C:\\Program Files\\" + company_));
}

}  // namespace
