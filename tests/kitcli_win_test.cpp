// kitwright-cli.exe under Wine beside the wizard: the pack the console program builds from a project
// file is byte for byte the pack kitwright.exe builds when an author enters the same inputs, and the
// console program's messages and exit statuses are the wizard's stages and stops. Win32.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kCaption = L"Ordalis Install Kitwright";

std::wstring ExePath(const char* built) {
  std::wstring path = uidriver::Widen(built);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Linux path: Wine's Z: is the root
  return path;
}

// Every file below a pack directory by its name in the pack, with its bytes.
std::map<std::wstring, std::string> PackFiles(const fs::path& pack) {
  std::map<std::wstring, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(pack)) {
    const std::wstring name = entry.path().wstring().substr(pack.wstring().size() + 1);
    files[name] = entry.is_directory() ? "<folder>" : testsupport::ReadText(entry.path());
  }
  return files;
}

struct Outcome {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// The wizard and the console program side by side in one folder, with the installer beside them, and
// an author's files in a folder with a Cyrillic name.
class CliBesideWizard : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kit_);
    fs::create_directories(src_);
    fs::copy_file(ExePath(KIT_KITWRIGHT_EXE), kit_ / L"kitwright.exe");
    fs::copy_file(ExePath(KIT_CLI_EXE), kit_ / L"kitwright-cli.exe");
    fs::copy_file(ExePath(KIT_INSTALL_EXE), kit_ / L"install.exe");
    fs::copy_file(ExePath(KIT_INSTALL_EXE), src_ / L"redaktor.exe");  // a real program's bytes
    std::string notes;
    for (int i = 0; i < 200; ++i) notes += "Строка " + std::to_string(i) + " заметок\r\n";
    testsupport::WriteText(src_ / L"notes.chm.txt", notes);
    testsupport::WriteText(src_ / L"Справка.txt", "\xD1\xEF\xF0\xE0\xE2\xEA\xE0: \xEF\xF0\xE8\xEC\xE5\xF0\r\n");
    testsupport::WriteText(src_ / L"licence.txt", "\xD3\xF1\xEB\xEE\xE2\xE8\xFF: \xEF\xF0\xE8\xEC\xE5\xF0.\r\n");
    testsupport::WriteText(src_ / L"grid.ocx", std::string("MZ\x90\0library", 11));
  }

  // kitwright-cli.exe with `args`, started in `dir`; its two output streams go to files.
  Outcome RunCli(const std::wstring& args, const fs::path& dir) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Fresh files for every run: Wine may still hold the last run's files for a moment after it ended.
    ++runs_;
    const fs::path outPath = dir_.path() / (L"out" + std::to_wstring(runs_) + L".txt");
    const fs::path errPath = dir_.path() / (L"err" + std::to_wstring(runs_) + L".txt");
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    EXPECT_TRUE(out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = L"\"" + (kit_ / L"kitwright-cli.exe").wstring() + L"\" " + args;
    PROCESS_INFORMATION info{};
    Outcome outcome;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, dir.c_str(),
                       &startup, &info)) {
      if (WaitForSingleObject(info.hProcess, testsupport::kWorkMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "kitwright-cli.exe did not end within " << testsupport::kWorkMs / 1000 << " s";
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, testsupport::kWorkMs);
      }
      GetExitCodeProcess(info.hProcess, &outcome.status);
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    } else {
      ADD_FAILURE() << "kitwright-cli.exe did not start: " << GetLastError();
    }
    CloseHandle(out);
    CloseHandle(err);
    outcome.out = testsupport::ReadText(outPath);
    outcome.err = testsupport::ReadText(errPath);
    return outcome;
  }

  HWND Control(const uidriver::Process& wizard, const std::wstring& selector) {
    std::wstring error;
    const HWND found = uidriver::WaitControl(kCaption, uidriver::Selector::Parse(selector), testsupport::kLookupMs,
                                             uidriver::Scope::Of(wizard), &error);
    EXPECT_NE(found, nullptr) << uidriver::Narrow(error);
    return found;
  }
  void Click(const uidriver::Process& wizard, const std::wstring& selector) {
    ASSERT_TRUE(uidriver::Click(Control(wizard, selector)).ok()) << uidriver::Narrow(selector);
  }
  void Type(const uidriver::Process& wizard, const std::wstring& selector, const std::wstring& text) {
    ASSERT_TRUE(uidriver::Type(Control(wizard, selector), text).ok()) << uidriver::Narrow(selector);
  }
  void Drop(const uidriver::Process& wizard, const std::vector<std::wstring>& names) {
    std::vector<std::wstring> paths;
    for (const std::wstring& name : names) paths.push_back((src_ / name).wstring());
    ASSERT_TRUE(uidriver::DropFiles(Control(wizard, L"ListBox#1"), paths).ok());
  }
  std::vector<fs::path> Packs(const fs::path& folder) const {
    std::vector<fs::path> packs;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_directory() && entry.path().filename().wstring().rfind(L"Ромашка_", 0) == 0) {
        packs.push_back(entry.path());
      }
    }
    return packs;
  }

  testsupport::TempDir dir_;
  fs::path kit_ = dir_.path() / L"kit";
  fs::path src_ = dir_.path() / L"Исходники";
  int runs_ = 0;
};

TEST_F(CliBesideWizard, BuildsThePackTheWizardBuildsOfTheSameInputs) {
  // The author's road through the wizard.
  std::wstring error;
  auto started = uidriver::Start((kit_ / L"kitwright.exe").wstring(), L"", L"", &error);
  ASSERT_TRUE(started.has_value()) << uidriver::Narrow(error);
  uidriver::Process wizard = std::move(*started);
  ASSERT_NE(uidriver::WaitTopWindow(kCaption, testsupport::kWorkMs, uidriver::Scope::Of(wizard), &error), nullptr)
      << uidriver::Narrow(error);
  Click(wizard, L"Создать установочный пакет");
  Type(wizard, L"Edit#1", L"Ромашка");
  Type(wizard, L"Edit#2", L"Редактор");
  Click(wizard, L"Продолжить");
  Drop(wizard, {L"redaktor.exe", L"notes.chm.txt", L"Справка.txt", L"licence.txt"});
  Click(wizard, L"Продолжить");
  Drop(wizard, {L"grid.ocx"});
  Click(wizard, L"Продолжить");
  Type(wizard, L"Edit#1", L"HKEY_CURRENT_USER");
  Type(wizard, L"Edit#2", L"Software\\Ромашка\\Редактор");
  Type(wizard, L"Edit#3", L"Path");
  Type(wizard, L"Edit#4", L"C:\\Program Files\\Ромашка\\Редактор");
  Click(wizard, L"Добавить ключ");
  Click(wizard, L"DWORD");
  Type(wizard, L"Edit#3", L"Count");
  Type(wizard, L"Edit#4", L"5");
  Click(wizard, L"Добавить ключ");
  Click(wizard, L"Продолжить");
  ASSERT_NE(Control(wizard, L"Завершить"), nullptr);
  Click(wizard, L"Завершить");
  EXPECT_TRUE(wizard.WaitExit(testsupport::kWorkMs, &error).has_value()) << uidriver::Narrow(error);
  const std::vector<fs::path> byWizard = Packs(kit_);
  ASSERT_EQ(byWizard.size(), 1u);

  // The same inputs in a project file, built into a folder of its own; install.exe is found beside the
  // console program.
  const fs::path out = dir_.path() / L"Пакеты";
  fs::create_directories(out);
  testsupport::WriteText(dir_.path() / L"redaktor.kwp",
        "[Pack]\r\nCompany=Ромашка\r\nProgram=Редактор\r\n"
        "[Files]\r\nИсходники\\redaktor.exe\r\nИсходники/notes.chm.txt\r\nИсходники\\Справка.txt\r\n"
        "Исходники\\licence.txt\r\n"
        "[Libraries]\r\nИсходники\\grid.ocx\r\n"
        "[Registry]\r\n1/HKEY_CURRENT_USER/Software\\Ромашка\\Редактор/Path/C:\\Program Files\\Ромашка\\Редактор\r\n"
        "2/HKEY_CURRENT_USER/Software\\Ромашка\\Редактор/Count/5\r\n");
  const Outcome built = RunCli(L"build redaktor.kwp \"/O=" + out.wstring() + L"\"", dir_.path());
  EXPECT_EQ(built.status, 0u) << built.err;
  const std::vector<fs::path> byCli = Packs(out);
  ASSERT_EQ(byCli.size(), 1u);
  EXPECT_EQ(built.out, byCli[0].u8string() + "\n");
  EXPECT_EQ(built.err, ">Создана директория проекта\n>Licence.txt скопирован\n>Файлы проекта скопирваны\n"
                       ">Файлы проекта упакованы\n>Создан deploy.ini\n>Создан registry.ini\n>Создан libraries.ini\n"
                       ">Install.exe скопирован\n"
                       "предупреждение: среди файлов нет read.me: установщику нечего будет открыть в конце установки\n"
                       ">Auxrunner.exe не скопирован (пакет и без него рабочий)\n"
                       ">Если программа не выдала ошибки - готово\n>Готовый проект лежит в отдельной директории:\n>" +
                           byCli[0].u8string() + "\n>Удачного дня :)\n");
  const auto cliFiles = PackFiles(byCli[0]);
  EXPECT_EQ(cliFiles, PackFiles(byWizard[0]));
  EXPECT_EQ(cliFiles.size(), 11u);  // data and 5 packed files, 3 description files, install.exe, licence.txt

  // The pack check warns only of the read-me missing; a damaged packed file is named on a line of its
  // own, and the last line sums up.
  const Outcome checked = RunCli(L"verify \"" + byCli[0].wstring() + L"\"", dir_.path());
  EXPECT_EQ(checked.status, 0u);
  EXPECT_EQ(checked.out, "Read.Me: предупреждение: нет файла Read.Me: установщику нечего будет открыть в конце "
                         "установки\nПакет в порядке, предупреждений: 1.\n");
  testsupport::WriteText(byCli[0] / L"Read.Me", "read me");
  fs::resize_file(byCli[0] / L"data" / L"notes.dat", fs::file_size(byCli[0] / L"data" / L"notes.dat") - 5);
  const Outcome damaged = RunCli(L"verify \"" + byCli[0].wstring() + L"\"", dir_.path());
  EXPECT_EQ(damaged.status, 1u);
  EXPECT_EQ(damaged.out.rfind("data\\notes.dat: не распаковывается: сжатый поток повреждён", 0), 0u) << damaged.out;
  EXPECT_EQ(std::count(damaged.out.begin(), damaged.out.end(), '\n'), 2);
  EXPECT_EQ(damaged.out.substr(damaged.out.find('\n') + 1), "Найдено замечаний: 1.\n");
}

// The exit statuses: 0 for a complete pack, 1 for a stop (the wizard's message), 2 for a wrong line.
TEST_F(CliBesideWizard, ExitStatusesSayWhetherThePackIsComplete) {
  const Outcome missing = RunCli(L"build /COMPANY=A /PROGRAM=B /FILE=nothing.exe", src_);
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(missing.err, "Файл \"" + (src_ / L"nothing.exe").u8string() + "\" не найден (или это папка). Пакет не создан.\n");
  const Outcome wrong = RunCli(L"build /COMPANY=A /PROGRAM=B /FILE=grid.ocx /S", src_);
  EXPECT_EQ(wrong.status, 2u);
  EXPECT_EQ(wrong.err.rfind("kitwright-cli: неизвестный параметр «/S»", 0), 0u) << wrong.err;
  const Outcome done = RunCli(L"build /COMPANY=A /PROGRAM=B /FILE=grid.ocx", src_);
  EXPECT_EQ(done.status, 0u) << done.err;
  EXPECT_TRUE(fs::exists(fs::u8path(done.out.substr(0, done.out.size() - 1)) / L"data" / L"grid.dat"));
}

}  // namespace
