// Tests of the uninstaller under Wine: the copy that deletes the uninstaller's own file, and install.exe
// and its uninstall.exe driven from outside, through their windows and silently. Win32.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "install/win32/system.h"
#include "installer_windows.h"
#include "tempdir.h"
#include "tools/makepack/makepack.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

fs::path InstallExe() {
  std::wstring path = uidriver::Widen(KIT_INSTALL_EXE);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Linux path: Wine's Z: is the root
  return path;
}

// Runs `exe` with `args` to its end; its exit code, or nothing (with the reason) when it did not end in
// time.
std::optional<DWORD> RunToEnd(const fs::path& exe, const std::wstring& args, const fs::path& current) {
  std::wstring error;
  std::optional<uidriver::Process> process = uidriver::Start(exe.wstring(), current.wstring(), args, &error);
  EXPECT_TRUE(process.has_value()) << uidriver::Narrow(error);
  if (!process) return std::nullopt;
  const std::optional<DWORD> code = process->WaitExit(testsupport::kWorkMs, &error);
  EXPECT_TRUE(code.has_value()) << uidriver::Narrow(error);
  if (!code) process->Kill();
  return code;
}

// The files the system will delete at its next restart, as the pending renames list them.
std::wstring PendingDeletions() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return L"";
  }
  DWORD size = 0;
  std::wstring list;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    list.resize(size / sizeof(wchar_t) + 1);
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(list.data()),
                         &size) != ERROR_SUCCESS) {
      list.clear();
    }
  }
  RegCloseKey(key);
  for (wchar_t& c : list) {
    if (c == L'\0') c = L'\n';
  }
  return list;
}

// ---- The cleanup copy -----------------------------------------------------------------------------------

// The copy deletes the file it is given only when it holds the copy's own bytes, then removes that
// file's folder and the levels above it it is allowed, each only while empty; it always leaves itself to
// the next restart.
struct CleanupCase {
  const char* name;
  bool sameBytes;      // the file is a copy of the program
  int up;              // /UP=
  bool userFileInB;    // a file of the user in the middle level
  DWORD status;
  bool fileGone, cGone, bGone, aGone;
};
const CleanupCase kCleanupCases[] = {
    {"ItsOwnCopyGoesWithTheFoldersItMayTake", true, 2, false, 0, true, true, true, false},
    {"NoLevelsKeepsTheFolder", true, 0, false, 0, true, false, false, false},
    {"AFolderThatIsNotEmptyStopsTheClimb", true, 3, true, 0, true, true, false, false},
    {"AnotherFileIsNeverDeleted", false, 3, false, 1, false, false, false, false},
};

class Cleanup : public testing::TestWithParam<CleanupCase> {};

TEST_P(Cleanup, DeletesOnlyItsOwnCopyAndEmptyFolders) {
  const CleanupCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path a = dir.path() / L"А";
  const fs::path b = a / L"Б в";
  const fs::path folder = b / "C";
  fs::create_directories(folder);
  const fs::path copy = dir.path() / L"копия.exe";
  fs::copy_file(InstallExe(), copy);
  const fs::path file = folder / "uninstall.exe";
  if (c.sameBytes) {
    fs::copy_file(InstallExe(), file);
  } else {
    std::string other = ReadText(InstallExe());
    other.back() ^= 1;
    WriteText(file, other);
  }
  if (c.userFileInB) WriteText(b / "notes.txt", "mine");
  WriteText(dir.path() / "beside.txt", "stays");

  const std::wstring args = L"\"/CLEANUP=" + file.wstring() + L"\" -up=" + std::to_wstring(c.up);
  EXPECT_EQ(RunToEnd(copy, args, dir.path()), std::optional<DWORD>(c.status));
  EXPECT_EQ(!fs::exists(file), c.fileGone);
  EXPECT_EQ(!fs::exists(folder), c.cGone);
  EXPECT_EQ(!fs::exists(b), c.bGone);
  EXPECT_EQ(!fs::exists(a), c.aGone);
  EXPECT_TRUE(fs::exists(dir.path() / "beside.txt"));
  EXPECT_NE(PendingDeletions().find(copy.wstring()), std::wstring::npos) << uidriver::Narrow(PendingDeletions());
}

INSTANTIATE_TEST_SUITE_P(Cases, Cleanup, testing::ValuesIn(kCleanupCases),
                         [](const testing::TestParamInfo<CleanupCase>& info) { return info.param.name; });

// A cleanup line that is not whole is refused before anything is touched.
TEST(Cleanup, RefusesAWrongLineAndTouchesNothing) {
  testsupport::TempDir dir;
  const fs::path copy = dir.path() / "copy.exe";
  fs::copy_file(InstallExe(), copy);
  const fs::path file = dir.path() / "sub" / "uninstall.exe";
  fs::create_directories(file.parent_path());
  fs::copy_file(InstallExe(), file);
  for (const std::wstring wrong : {L"/UP=x", L"/UP=65", L"/WAIT=", L"/S"}) {
    SCOPED_TRACE(uidriver::Narrow(wrong));
    EXPECT_EQ(RunToEnd(copy, L"\"/CLEANUP=" + file.wstring() + L"\" /UP=1 " + wrong, dir.path()), std::optional<DWORD>(2));
    EXPECT_TRUE(fs::exists(file));
  }
}

// ---- Waiting for a program -------------------------------------------------------------------------------

// The processes running the program file `exe`.
std::vector<DWORD> ProcessesOf(const fs::path& exe) {
  std::vector<DWORD> found;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, path, &size) && lstrcmpiW(path, exe.wstring().c_str()) == 0) {
      found.push_back(entry.th32ProcessID);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

// The uninstaller waits for each regsvr32 and takes its exit code; one that does not end within the
// limit is left running (ending it halfway could leave its work half done), and nothing is returned.
TEST(RunAndWait, GivesTheExitCodeOrLeavesAProgramRunningPastItsLimit) {
  const std::string cmd = install::SystemFolder() + "\\cmd.exe";
  EXPECT_EQ(install::RunAndWait(cmd, "cmd.exe /c exit 7", testsupport::kWorkMs), std::optional<std::uint32_t>(7));
  EXPECT_EQ(install::RunAndWait(install::SystemFolder() + "\\no such program.exe", "x", testsupport::kWorkMs),
            std::nullopt);

  testsupport::TempDir dir;
  fs::path program = KIT_SLEEPER_EXE;
  if (program.wstring()[0] == L'/') program = L"Z:" + program.wstring();
  const fs::path waiter = dir.path() / "waiter.exe";
  fs::copy_file(program, waiter);
  const std::string path = uidriver::Narrow(waiter.wstring());
  // A program that runs until it is ended: the limit is what is under test, not a wait for work.
  EXPECT_EQ(install::RunAndWait(path, "\"" + path + "\"", 300), std::nullopt);
  const std::vector<DWORD> running = ProcessesOf(waiter);
  EXPECT_EQ(running.size(), 1u);
  for (const DWORD pid : running) {
    if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
      TerminateProcess(process, 0);
      WaitForSingleObject(process, testsupport::kWorkMs);
      CloseHandle(process);
    }
  }
}

// ---- install.exe, then uninstall.exe ---------------------------------------------------------------------

std::optional<std::wstring> StringValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t data[2048] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(data);
}

bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

fs::path ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

// A file that another process writes or deletes: polled until `done` within `limitMs`.
bool Eventually(const std::function<bool()>& done, int limitMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limitMs);
  DWORD pause = 20;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(pause);
    pause = pause < 250 ? pause * 2 : 250;
  }
  return true;
}

// The program and its arguments of a command line as the list of installed programs holds it: the
// program in quotes, then the arguments.
std::pair<fs::path, std::wstring> SplitCommand(const std::wstring& line) {
  if (line.size() < 2 || line[0] != L'"') return {};
  const std::size_t close = line.find(L'"', 1);
  if (close == std::wstring::npos) return {};
  std::wstring args = line.substr(close + 1);
  if (!args.empty() && args[0] == L' ') args.erase(0, 1);
  return {line.substr(1, close - 1), args};
}

const wchar_t kValuesKey[] = L"Software\\Ordalis uninstall e2e";
const wchar_t kEarlierKey[] = L"Software\\Ordalis uninstall e2e earlier";

// A pack of three files (a program, data and a library it registers), three registry values (one in
// a key of its own, one below HKLM, one over a value that was there before) and a read-me, installed
// into a target folder of two levels the installation creates. The test library leaves its marks in a
// folder of their own, so that the target folder holds only what the installation put there.
class Uninstall : public testing::Test {
 protected:
  void SetUp() override {
    company_ = L"Ромашка " + std::to_wstring(GetCurrentProcessId());
    product_ = L"Правка";  // a name no other test gives its shortcuts
    target_ = dir_.path() / L"Программы" / company_ / product_;
    marks_ = dir_.path() / "marks";
    fs::create_directories(marks_);
    // The first level of the target's chain is there before; the installation makes the other two.
    fs::create_directories(target_.parent_path().parent_path());
    SetEnvironmentVariableW(L"KIT_TESTLIB_MARKS", marks_.wstring().c_str());
    Cleanup();
    // The value the installation writes over, and which the uninstallation puts back.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kEarlierKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t earlier[] = L"прежнее";
    RegSetValueExW(key, L"Значение", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier), sizeof earlier);
    RegCloseKey(key);
    MakePack(pack_, "MZ program", {});
  }
  void TearDown() override {
    Cleanup();
    SetEnvironmentVariableW(L"KIT_TESTLIB_MARKS", nullptr);
  }
  void Cleanup() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kValuesKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kValuesKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kEarlierKey);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeW(root, EntryKey().c_str());
    std::error_code ignored;
    fs::remove(ShellFolder(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk"), ignored);
    fs::remove_all(ShellFolder(CSIDL_PROGRAMS) / company_, ignored);
  }

  // `extra` files come after the three, `program` is the program file's content.
  void MakePack(const fs::path& pack, const std::string& program, const std::vector<std::wstring>& extra) {
    const fs::path sources = dir_.path() / ("sources-" + pack.filename().u8string());
    fs::create_directories(sources);
    WriteText(sources / L"редактор.exe", program);
    WriteText(sources / L"данные.dat", std::string("\0\1\2dat\xFF", 7));
    fs::copy_file(KIT_TESTLIB_DLL, sources / "testlib.dll", fs::copy_options::overwrite_existing);
    WriteText(sources / "read.me", "Прочти меня");
    WriteText(sources / "licence.txt", "Условия.");
    makepack::PackRequest request;
    request.packDir = pack.u8string();
    request.company = uidriver::Narrow(company_);
    request.product = uidriver::Narrow(product_);
    request.files = {(sources / L"редактор.exe").u8string(), (sources / L"данные.dat").u8string(),
                     (sources / "testlib.dll").u8string()};
    for (const std::wstring& name : extra) {
      WriteText(sources / name, "extra " + uidriver::Narrow(name));
      request.files.push_back((sources / name).u8string());
    }
    request.libraries = {"testlib.dll"};
    request.registryItems = {"1/HKEY_CURRENT_USER/Software\\Ordalis uninstall e2e\\Ключ/Путь/C:\\x",
                             "2/HKEY_LOCAL_MACHINE/Software\\Ordalis uninstall e2e/Счёт/258",
                             "1/HKEY_CURRENT_USER/Software\\Ordalis uninstall e2e earlier/Значение/новое"};
    request.readme = (sources / "read.me").u8string();
    request.licence = (sources / "licence.txt").u8string();
    request.installer = uidriver::Narrow(InstallExe().wstring());
    const makepack::PackResult made = makepack::MakePack(request);
    ASSERT_TRUE(made.done) << made.error;
  }

  std::wstring EntryKey() const {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + company_ + L"_" + product_;
  }
  // A value of the list entry, from HKLM or, when the installation could not write there, HKCU.
  std::optional<std::wstring> Entry(const wchar_t* name) const {
    if (auto value = StringValue(HKEY_LOCAL_MACHINE, EntryKey(), name)) return value;
    return StringValue(HKEY_CURRENT_USER, EntryKey(), name);
  }

  void InstallSilently(const fs::path& pack, const std::wstring& extra = L"") {
    const std::wstring args = L"/S /SHORTCUTS " + extra + (extra.empty() ? L"" : L" ") + L"/D=" + target_.wstring();
    ASSERT_EQ(RunToEnd(pack / "install.exe", args, pack), std::optional<DWORD>(0));
    WaitRegistered();
  }
  // The installer starts regsvr32 and does not wait for it: its mark comes later.
  void WaitRegistered() {
    ASSERT_TRUE(Eventually([&] { return fs::exists(marks_ / "testlib.dll.registered"); }, testsupport::kOtherProcessMs));
  }

  // Starts the uninstaller as the list of installed programs does, with its command line `name`.
  void StartFromList(const wchar_t* name, const std::wstring& more = L"") {
    const std::optional<std::wstring> line = Entry(name);
    ASSERT_TRUE(line.has_value()) << uidriver::Narrow(name);
    const auto [exe, args] = SplitCommand(*line);
    ASSERT_FALSE(exe.empty()) << uidriver::Narrow(*line);
    std::wstring error;
    auto process = uidriver::Start(exe.wstring(), dir_.path().wstring(), args + more, &error);
    ASSERT_TRUE(process.has_value()) << uidriver::Narrow(error);
    process_ = std::move(*process);
  }
  uidriver::Scope scope() const { return uidriver::Scope::Of(process_); }

  // Waits for the uninstaller's window to offer "Готово", and gives the report it shows.
  std::wstring WaitReport() {
    HWND done = nullptr;
    const uidriver::Result finished = uidriver::WaitFor(
        L"the end of the uninstallation",
        [&] {
          const HWND found = uidriver::FindControl(L"Ordalis", uidriver::Selector::Parse(L"Готово"), scope());
          if (found != nullptr && uidriver::Enabled(found)) done = found;
          return done != nullptr;
        },
        testsupport::InstallMs(3), scope());
    EXPECT_TRUE(finished) << uidriver::Narrow(finished.error);
    if (done == nullptr) return L"";
    const HWND report = uidriver::FindControl(GetAncestor(done, GA_ROOT), uidriver::Selector::Parse(L"Edit#1"));
    EXPECT_NE(report, nullptr);
    const std::wstring text = report ? uidriver::Text(report) : L"";
    EXPECT_TRUE(uidriver::Click(done).ok());
    return text;
  }

  // The uninstaller's copy deletes uninstall.exe once the uninstaller has ended, and with it the
  // folders the installation made, when empty.
  void WaitUninstallerGone() {
    EXPECT_TRUE(Eventually([&] { return !fs::exists(target_ / "uninstall.exe"); }, testsupport::kOtherProcessMs));
    // The copy itself is left to the next restart, which a test prefix never has: its file, named
    // after the uninstaller's process, goes here once the copy has ended.
    const std::wstring prefix = L"ordalis-uninstall-" + std::to_wstring(process_.pid()) + L"-";
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      if (entry.path().filename().wstring().rfind(prefix, 0) != 0) continue;
      EXPECT_TRUE(Eventually([&] { return DeleteFileW(entry.path().wstring().c_str()) != FALSE; },
                             testsupport::kOtherProcessMs))
          << entry.path().u8string();
    }
  }

  // What the installation put on the machine, all of it gone, the earlier value back; `keptFile` the one
  // file the user changed, which stays with the folders that hold it.
  void ExpectAllGone(const std::wstring& keptFile = L"") {
    for (const wchar_t* name : {L"редактор.exe", L"данные.dat", L"testlib.dll", L"uninstall.exe", L"uninstall.ini"}) {
      if (name != keptFile) {
        EXPECT_FALSE(fs::exists(target_ / name)) << uidriver::Narrow(name);
      }
    }
    if (keptFile.empty()) {
      EXPECT_TRUE(Eventually([&] { return !fs::exists(target_.parent_path()); }, testsupport::kOtherProcessMs));
      EXPECT_TRUE(fs::exists(dir_.path() / L"Программы"));  // there before
    } else {
      EXPECT_TRUE(fs::exists(target_ / keptFile));
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kValuesKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kValuesKey));
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kEarlierKey, L"Значение"), std::optional<std::wstring>(L"прежнее"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, EntryKey()));
    EXPECT_FALSE(fs::exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk")));
    EXPECT_FALSE(fs::exists(ShellFolder(CSIDL_PROGRAMS) / company_));
    // Unregistered (and waited for) by the system's regsvr32, with the library's full path.
    const std::string mark = ReadText(marks_ / "testlib.dll.unregistered");
    const std::wstring line(reinterpret_cast<const wchar_t*>(mark.data()), mark.size() / sizeof(wchar_t));
    EXPECT_NE(line.find(L"/u /s"), std::wstring::npos) << uidriver::Narrow(line);
    EXPECT_NE(line.find((target_ / "testlib.dll").wstring()), std::wstring::npos) << uidriver::Narrow(line);
  }

  testsupport::TempDir dir_;
  fs::path pack_ = dir_.path() / L"пакет";
  std::wstring company_;
  std::wstring product_;
  fs::path target_;
  fs::path marks_;
  uidriver::Process process_;
};

// The road's end: installed through the wizard with both shortcuts, taken off through the uninstaller's
// window, started as the list of installed programs starts it: the question names the product and the
// company, "Да" takes everything off, the report says what went, and nothing of the pack stays.
TEST_F(Uninstall, WizardInstallationGoesThroughTheUninstallersWindow) {
  std::wstring error;
  auto installer = uidriver::Start((pack_ / "install.exe").wstring(), pack_.wstring(), L"", &error);
  ASSERT_TRUE(installer.has_value()) << uidriver::Narrow(error);
  process_ = std::move(*installer);
  auto press = [&](const std::wstring& page, const std::wstring& button) {
    const HWND mark = uidriver::WaitControl(L"Ordalis", uidriver::Selector::Parse(page), testsupport::kWorkMs, scope(), &error);
    ASSERT_NE(mark, nullptr) << uidriver::Narrow(error);
    const HWND control = uidriver::FindControl(GetAncestor(mark, GA_ROOT), uidriver::Selector::Parse(button));
    ASSERT_TRUE(uidriver::Click(control).ok()) << uidriver::Narrow(button);
  };
  press(L"Добро пожаловать в инсталлятор " + product_ + L"!", L"Далее >");
  press(L"Прочтите лицензионное соглашение!", L"Я принимаю Лицензионное Соглашение");
  press(L"Прочтите лицензионное соглашение!", L"Далее >");
  const HWND ptii = uidriver::WaitControl(L"Ordalis", uidriver::Selector::Parse(L"Edit#1"), testsupport::kLookupMs, scope(), &error);
  ASSERT_NE(ptii, nullptr) << uidriver::Narrow(error);
  ASSERT_TRUE(uidriver::Type(ptii, target_.wstring()).ok());
  press(L"Выберите папку для инсталляции:", L"Далее >");
  std::string notDone;
  const HWND done = testsupport::WaitForInstallationDone(scope(), 3, notDone);
  ASSERT_NE(done, nullptr) << notDone;
  ASSERT_TRUE(uidriver::Click(done).ok());
  const std::wstring finished = L"Установка программы " + product_ + L" была успешна завершена.";
  press(finished, L"Добавить ярлык в меню \"Пуск\".");
  press(finished, L"Добавить ярлык на рабочий стол.");
  press(finished, L"Готово");
  ASSERT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));
  WaitRegistered();
  ASSERT_TRUE(fs::exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk")));
  ASSERT_TRUE(fs::exists(ShellFolder(CSIDL_PROGRAMS) / company_ / product_ / (product_ + L".lnk")));
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kEarlierKey, L"Значение"), std::optional<std::wstring>(L"новое"));

  const std::wstring uninstaller = L"\"" + (target_ / "uninstall.exe").wstring() + L"\" /UNINSTALL";
  EXPECT_EQ(Entry(L"UninstallString"), std::optional<std::wstring>(uninstaller));
  EXPECT_EQ(Entry(L"QuietUninstallString"), std::optional<std::wstring>(uninstaller + L" /S"));
  StartFromList(L"UninstallString");
  const auto question = uidriver::WaitMessageBox(testsupport::kWorkMs, scope());
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->caption, L"Ordalis");
  EXPECT_EQ(question->text, L"Удалить программу " + product_ + L" компании " + company_ + L" и все её компоненты?");
  ASSERT_TRUE(uidriver::Press(*question, L"Да").ok());
  const std::wstring report = WaitReport();
  EXPECT_NE(report.find(L"Удалено"), std::wstring::npos) << uidriver::Narrow(report);
  EXPECT_NE(report.find(L"данные.dat"), std::wstring::npos) << uidriver::Narrow(report);
  EXPECT_EQ(report.find(L"Оставлено"), std::wstring::npos) << uidriver::Narrow(report);
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));
  WaitUninstallerGone();
  ExpectAllGone();
}

// "Нет" ends the uninstaller and touches nothing, also started by hand with no arguments; so do a wrong
// argument (status 2) and a record the uninstaller cannot read, in the window (a message naming the
// file) and silently (status 1 and a line of the log naming it).
TEST_F(Uninstall, NoAndADamagedRecordTouchNothing) {
  InstallSilently(pack_);
  StartFromList(L"UninstallString");
  auto question = uidriver::WaitMessageBox(testsupport::kWorkMs, scope());
  ASSERT_TRUE(question.has_value());
  ASSERT_TRUE(uidriver::Press(*question, L"Нет").ok());
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));

  // Started by hand with no arguments, beside its record and no pack, it asks the same question.
  std::wstring error;
  auto byHand = uidriver::Start((target_ / "uninstall.exe").wstring(), L"", L"", &error);
  ASSERT_TRUE(byHand.has_value()) << uidriver::Narrow(error);
  process_ = std::move(*byHand);
  question = uidriver::WaitMessageBox(testsupport::kWorkMs, scope());
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->text, L"Удалить программу " + product_ + L" компании " + company_ + L" и все её компоненты?");
  ASSERT_TRUE(uidriver::Press(*question, L"Нет").ok());
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));

  // A wrong argument on the quiet line: status 2, its error in the log.
  const fs::path wrongLog = dir_.path() / "wrong.txt";
  StartFromList(L"QuietUninstallString", L" /KEEP \"/LOG=" + wrongLog.wstring() + L"\"");
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(2));
  EXPECT_NE(ReadText(wrongLog).find("неизвестный параметр «/KEEP»"), std::string::npos) << ReadText(wrongLog);

  const fs::path record = target_ / "uninstall.ini";
  std::string text = ReadText(record);
  ASSERT_FALSE(text.empty());
  WriteText(record, text + "file/extra`\r\n");
  StartFromList(L"UninstallString");
  const auto box = uidriver::WaitMessageBox(testsupport::kWorkMs, scope());
  ASSERT_TRUE(box.has_value());
  EXPECT_NE(box->text.find(record.wstring()), std::wstring::npos) << uidriver::Narrow(box->text);
  EXPECT_NE(box->text.find(L"повреждена"), std::wstring::npos) << uidriver::Narrow(box->text);
  ASSERT_TRUE(uidriver::Press(*box, L"OK").ok());
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(1));

  const fs::path log = dir_.path() / L"журнал.txt";
  StartFromList(L"QuietUninstallString", L" \"/LOG=" + log.wstring() + L"\"");
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(1));
  const std::string logged = ReadText(log);
  EXPECT_EQ(logged.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(logged.find(uidriver::Narrow(record.wstring())), std::string::npos) << logged;

  for (const wchar_t* name : {L"редактор.exe", L"данные.dat", L"testlib.dll", L"uninstall.exe"}) {
    EXPECT_TRUE(fs::exists(target_ / name)) << uidriver::Narrow(name);
  }
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kEarlierKey, L"Значение"), std::optional<std::wstring>(L"новое"));
  EXPECT_TRUE(Entry(L"UninstallString").has_value());
  EXPECT_TRUE(fs::exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk")));
  EXPECT_FALSE(fs::exists(marks_ / "testlib.dll.unregistered"));
}

// A file the user changed stays, with the folder that holds it; everything else goes. Silently the
// status says so (16 + 1) and the log names the file; the window's report does.
TEST_F(Uninstall, AChangedFileIsKeptAndReported) {
  InstallSilently(pack_);
  WriteText(target_ / L"данные.dat", "changed by the user");
  const fs::path log = dir_.path() / L"журнал удаления.txt";
  StartFromList(L"QuietUninstallString", L" \"/LOG=" + log.wstring() + L"\"");
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(17));
  WaitUninstallerGone();
  ExpectAllGone(L"данные.dat");
  EXPECT_EQ(ReadText(target_ / L"данные.dat"), "changed by the user");
  EXPECT_NE(ReadText(log).find("данные.dat"), std::string::npos) << ReadText(log);
}

TEST_F(Uninstall, TheWindowReportsAChangedFileKept) {
  InstallSilently(pack_);
  WriteText(target_ / L"данные.dat", "changed by the user");
  StartFromList(L"UninstallString");
  auto question = uidriver::WaitMessageBox(testsupport::kWorkMs, scope());
  ASSERT_TRUE(question.has_value());
  ASSERT_TRUE(uidriver::Press(*question, L"Да").ok());
  const std::wstring report = WaitReport();
  const std::size_t kept = report.find(L"Оставлено");
  ASSERT_NE(kept, std::wstring::npos) << uidriver::Narrow(report);
  EXPECT_LT(kept, report.find(L"данные.dat")) << uidriver::Narrow(report);
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(17));
  WaitUninstallerGone();
  ExpectAllGone(L"данные.dat");
}

// A second version installed over the first with /REPLACE takes the place of the files the first one
// wrote, with no ".bak" left; the uninstaller then takes off what both versions put there, silently,
// started with the list entry's quiet command line.
TEST_F(Uninstall, ASecondVersionWithReplaceGoesWhole) {
  InstallSilently(pack_);
  const fs::path second = dir_.path() / L"пакет 2";
  MakePack(second, "MZ program 2", {L"новое.txt"});
  fs::remove(marks_ / "testlib.dll.registered");
  InstallSilently(second, L"/REPLACE");
  EXPECT_EQ(ReadText(target_ / L"редактор.exe"), "MZ program 2");
  EXPECT_TRUE(fs::exists(target_ / L"новое.txt"));
  for (const auto& entry : fs::directory_iterator(target_)) {
    EXPECT_NE(entry.path().extension(), ".bak") << entry.path().u8string();
  }
  StartFromList(L"QuietUninstallString");
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));
  WaitUninstallerGone();
  EXPECT_FALSE(fs::exists(target_ / L"новое.txt"));
  ExpectAllGone();
}

}  // namespace
