// The road from author to user under Wine, driven from outside the processes as people drive them:
// kitwright.exe started from its folder, names typed, files dropped from the "shell" (this driver),
// registry values added; then the pack it built installed with the install.exe it copied, through every
// page, shortcuts included. Also: closing any window of the wizard ends it without a pack. Win32.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "installer_windows.h"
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

// A folder of the shell's (the desktop, the Start menu's programs).
fs::path ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return fs::path(path);
}

// The program a shortcut starts; empty when it cannot be read.
std::wstring LinkTarget(const fs::path& link) {
  std::wstring target;
  CoInitialize(nullptr);
  IShellLinkW* shortcut = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shortcut)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t path[MAX_PATH] = {};
      if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
          SUCCEEDED(shortcut->GetPath(path, MAX_PATH, nullptr, 0))) {
        target = path;
      }
      file->Release();
    }
    shortcut->Release();
  }
  CoUninitialize();
  return target;
}

// The pack creator in a folder of its own with the installer beside it (auxrunner.exe is not part of
// this kit), and an author's program in a folder with a Cyrillic name.
class Road : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kit_);
    fs::create_directories(src_);
    fs::copy_file(ExePath(KIT_KITWRIGHT_EXE), kit_ / L"kitwright.exe");
    fs::copy_file(ExePath(KIT_INSTALL_EXE), kit_ / L"install.exe");
    fs::copy_file(ExePath(KIT_INSTALL_EXE), src_ / L"redaktor.exe");  // a real program's bytes
    std::string notes;
    for (int i = 0; i < 200; ++i) notes += "Строка " + std::to_string(i) + " заметок\r\n";
    testsupport::WriteText(src_ / L"notes.chm.txt", notes);
    testsupport::WriteText(src_ / L"Справка.txt", "\xD1\xEF\xF0\xE0\xE2\xEA\xE0: \xEF\xF0\xE8\xEC\xE5\xF0\r\n");
    testsupport::WriteText(src_ / L"licence.txt", "\xD3\xF1\xEB\xEE\xE2\xE8\xFF: \xEF\xF0\xE8\xEC\xE5\xF0.\r\n");
    testsupport::WriteText(src_ / L"read.me", "\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0 1.0\r\n");
    testsupport::WriteText(src_ / L"grid.ocx", std::string("MZ\x90\0library", 11));
  }
  void TearDown() override {
    if (process_.handle() && process_.Running()) process_.Kill();
  }

  // Starts a program in its folder and waits for its first window, of that caption.
  void Start(const fs::path& exe, const std::wstring& caption) {
    if (process_.handle() && process_.Running()) process_.Kill();
    std::wstring error;
    auto process = uidriver::Start(exe.wstring(), L"", L"", &error);
    ASSERT_TRUE(process.has_value()) << uidriver::Narrow(error);
    process_ = std::move(*process);
    ASSERT_NE(uidriver::WaitTopWindow(caption, testsupport::kWorkMs, scope(), &error), nullptr)
        << uidriver::Narrow(error);
  }
  uidriver::Scope scope() const { return uidriver::Scope::Of(process_); }
  void Start() { Start(kit_ / L"kitwright.exe", kCaption); }
  // A control of the visible window of that caption (hidden pages keep their caption but never match).
  HWND Control(const std::wstring& selector, const std::wstring& caption = kCaption) {
    std::wstring error;
    const HWND found = uidriver::WaitControl(caption, uidriver::Selector::Parse(selector), testsupport::kLookupMs,
                                             scope(), &error);
    EXPECT_NE(found, nullptr) << uidriver::Narrow(error);
    return found;
  }
  void Click(const std::wstring& selector, const std::wstring& caption = kCaption) {
    const uidriver::Result r = uidriver::Click(Control(selector, caption));
    ASSERT_TRUE(r.ok()) << uidriver::Narrow(selector) << ": " << uidriver::Narrow(r.error);
  }
  void Type(const std::wstring& selector, const std::wstring& text, const std::wstring& caption = kCaption) {
    const uidriver::Result r = uidriver::Type(Control(selector, caption), text);
    ASSERT_TRUE(r.ok()) << uidriver::Narrow(selector) << ": " << uidriver::Narrow(r.error);
  }
  void Drop(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> paths;
    for (const std::wstring& name : names) paths.push_back((src_ / name).wstring());
    const uidriver::Result r = uidriver::DropFiles(Control(L"ListBox#1"), paths);
    ASSERT_TRUE(r.ok()) << uidriver::Narrow(r.error);
  }
  // The texts of the visible labels of the wizard's visible window, in table order.
  std::vector<std::wstring> ShownLabels() {
    std::vector<std::wstring> texts;
    const HWND top = uidriver::WaitTopWindow(kCaption, testsupport::kLookupMs, scope());
    for (const uidriver::ControlInfo& c : uidriver::DescribeControls(top)) {
      if (c.className == L"Static" && c.visible && !c.text.empty()) texts.push_back(c.text);
    }
    return texts;
  }
  std::vector<fs::path> PacksMade() const {
    std::vector<fs::path> packs;
    for (const auto& entry : fs::directory_iterator(kit_)) {
      if (entry.is_directory()) packs.push_back(entry.path());
    }
    return packs;
  }

  testsupport::TempDir dir_;
  fs::path kit_ = dir_.path() / L"kit";
  fs::path src_ = dir_.path() / L"Исходники";
  uidriver::Process process_;
};

// The whole road: what kitwright.exe shows and the pack it leaves, then that pack installed by the
// install.exe kitwright copied into it.
TEST_F(Road, FromTheAuthorsFilesToTheUsersInstallation) {
  Start();
  Click(L"Создать установочный пакет");
  Type(L"Edit#1", L"Ромашка");
  Type(L"Edit#2", L"Редактор");
  Click(L"Продолжить");

  // Several files at once, the program first, a Cyrillic name, the licence and the read-me.
  Drop({L"redaktor.exe", L"notes.chm.txt", L"Справка.txt", L"licence.txt", L"read.me"});
  EXPECT_NE(Control(L"Добавленные файлы: redaktor.exe, notes.chm.txt, Справка.txt, licence.txt, read.me"), nullptr);
  Click(L"Продолжить");
  Drop({L"grid.ocx"});
  EXPECT_NE(Control(L"Добавленные файлы: grid.ocx"), nullptr);
  Click(L"Продолжить");

  // A value of each type under one key: the boxes keep their texts between additions.
  Type(L"Edit#1", L"HKEY_CURRENT_USER");
  Type(L"Edit#2", L"Software\\Ромашка\\Дорога");
  Type(L"Edit#3", L"Path");
  Type(L"Edit#4", L"C:\\Program Files\\Ромашка\\Редактор");
  Click(L"Добавить ключ");
  Click(L"DWORD");
  Type(L"Edit#3", L"Count");
  Type(L"Edit#4", L"5");
  Click(L"Добавить ключ");
  Click(L"Двоичный");
  Type(L"Edit#3", L"Flags");
  Type(L"Edit#4", L"-2");
  Click(L"Добавить ключ");
  Click(L"Продолжить");

  const std::vector<fs::path> packs = PacksMade();
  ASSERT_EQ(packs.size(), 1u);
  const fs::path pack = packs[0];
  EXPECT_EQ(pack.filename().wstring().rfind(L"Ромашка_Редактор_", 0), 0u) << pack.u8string();
  EXPECT_EQ(ShownLabels(),
            (std::vector<std::wstring>{L"Шаг 5 из 5: ", L"Ждите...", L"Создание:", L">Создана директория проекта",
                                       L">Файлы проекта скопирваны", L">Файлы проекта упакованы",
                                       L">Создан deploy.ini", L">Создан registry.ini", L">Создан libraries.ini",
                                       L">Install.exe скопирован", L">Read.Me скопирован",
                                       L">Licence.txt скопирован",
                                       L">Auxrunner.exe не скопирован (пакет и без него рабочий)",
                                       L">Если программа не выдала ошибки - готово",
                                       L">Готовый проект лежит в отдельной директории:", L">" + pack.wstring(),
                                       L">Удачного дня :)"}));

  EXPECT_EQ(testsupport::ReadText(pack / "deploy.ini"),
            "\xD0\xEE\xEC\xE0\xF8\xEA\xE0`\r\n\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0`\r\nredaktor/exe`\r\nnotes/chm.txt`\r\n"
            "\xD1\xEF\xF0\xE0\xE2\xEA\xE0/txt`\r\nlicence/txt`\r\nread/me`\r\ngrid/ocx`\r\n");
  EXPECT_EQ(testsupport::ReadText(pack / "registry.ini"),
            "1/HKEY_CURRENT_USER/Software\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0\\\xC4\xEE\xF0\xEE\xE3\xE0/Path/"
            "C:\\Program Files\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0\\\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0`\r\n"
            "2/HKEY_CURRENT_USER/Software\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0\\\xC4\xEE\xF0\xEE\xE3\xE0/Count/5`\r\n"
            "3/HKEY_CURRENT_USER/Software\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0\\\xC4\xEE\xF0\xEE\xE3\xE0/Flags/-2`\r\n");
  EXPECT_EQ(testsupport::ReadText(pack / "libraries.ini"), "grid.ocx`\r\n");
  EXPECT_EQ(testsupport::ReadText(pack / "install.exe"), testsupport::ReadText(kit_ / "install.exe"));
  EXPECT_EQ(testsupport::ReadText(pack / "licence.txt"), testsupport::ReadText(src_ / "licence.txt"));
  EXPECT_EQ(testsupport::ReadText(pack / "Read.Me"), testsupport::ReadText(src_ / "read.me"));
  std::vector<std::wstring> data;
  for (const auto& entry : fs::directory_iterator(pack / "data")) data.push_back(entry.path().filename().wstring());
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::wstring>{L"grid.dat", L"licence.dat", L"notes.dat", L"read.dat",
                                             L"redaktor.dat", L"Справка.dat"}));

  // "Завершить" ends the program.
  Click(L"Завершить");
  EXPECT_TRUE(process_.WaitExit(testsupport::kWorkMs).has_value());

  // The user's part: the pack's own install.exe, started in the pack, through its pages, into a folder
  // of the user's that the user types.
  const std::wstring installer = L"Ordalis";
  const fs::path target = dir_.path() / L"Программы" / L"Редактор";
  fs::create_directories(target);
  Start(pack / L"install.exe", installer);
  Click(L"Далее >", installer);
  Click(L"Я принимаю Лицензионное Соглашение", installer);
  Click(L"Далее >", installer);
  ASSERT_NE(Control(L"Обзор", installer), nullptr);
  EXPECT_EQ(uidriver::Text(Control(L"Edit#1", installer)), L"C:\\Program Files\\Ромашка\\Редактор");
  Type(L"Edit#1", target.wstring(), installer);
  Click(L"Далее >", installer);
  // The folder exists already: the installer asks first.
  Click(L"OK", L"Внимание!");
  // The installation page works through the six files on its timer and then offers "Готово"; a message
  // box on the way is a failure of the installation, and ends the wait.
  std::string notDone;
  const HWND done = testsupport::WaitForInstallationDone(scope(), 6, notDone);
  ASSERT_NE(done, nullptr) << notDone;

  // Every file as the author dropped it, under its own name.
  for (const wchar_t* name : {L"redaktor.exe", L"notes.chm.txt", L"Справка.txt", L"licence.txt", L"read.me", L"grid.ocx"}) {
    EXPECT_EQ(testsupport::ReadText(target / name), testsupport::ReadText(src_ / name)) << uidriver::Narrow(name);
  }
  // The registry values, of their three types.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Ромашка\\Дорога", 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t path[260] = {};
  DWORD type = 0;
  DWORD size = sizeof path;
  EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(path, L"C:\\Program Files\\Ромашка\\Редактор");
  DWORD count = 0;
  size = sizeof count;
  EXPECT_EQ(RegQueryValueExW(key, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(count, 5u);
  unsigned char flags[8] = {};
  size = sizeof flags;
  EXPECT_EQ(RegQueryValueExW(key, L"Flags", nullptr, &type, flags, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(flags), size), std::string("\xFE\xFF\xFF\xFF", 4));
  RegCloseKey(key);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Ромашка\\Дорога");

  // The finish page: a shortcut in the Start menu and one on the desktop, then "Готово" ends the
  // installer. Both shortcuts start the installed program.
  const fs::path desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY) / L"Редактор.lnk";
  const fs::path group = ShellFolder(CSIDL_PROGRAMS) / L"Ромашка" / L"Редактор" / L"Редактор.lnk";
  fs::remove(desktop);
  fs::remove_all(ShellFolder(CSIDL_PROGRAMS) / L"Ромашка");
  ASSERT_TRUE(uidriver::Click(done).ok());
  for (const wchar_t* box : {L"Добавить ярлык в меню \"Пуск\".", L"Добавить ярлык на рабочий стол."}) {
    Click(box, installer);
    EXPECT_EQ(uidriver::CheckState(Control(box, installer)), BST_CHECKED) << uidriver::Narrow(box);
  }
  Click(L"Готово", installer);
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));
  for (const fs::path& link : {desktop, group}) {
    ASSERT_TRUE(fs::exists(link)) << link.u8string();
    // Wine's shell keeps a shortcut's target as names in the system's ANSI code page only (Windows adds
    // their UTF-16 forms), so under any other code page than 1251 it reads the Cyrillic target back as
    // "?" whatever the installer handed over: the target can only be compared on a Cyrillic system.
    if (GetACP() == 1251) {
      EXPECT_EQ(LinkTarget(link), (target / L"redaktor.exe").wstring()) << link.u8string();
    }
  }
  fs::remove(desktop);
  fs::remove_all(ShellFolder(CSIDL_PROGRAMS) / L"Ромашка");
}

// Closing any window ends the program at once, and no pack is made.
TEST_F(Road, ClosingAnyWindowEndsTheWizardWithoutAPack) {
  for (int step = 0; step <= 4; step += 2) {
    SCOPED_TRACE(step);
    Start();
    if (step >= 1) Click(L"Создать установочный пакет");
    if (step >= 2) Click(L"Продолжить");
    if (step >= 3) Click(L"Продолжить");
    if (step >= 4) Click(L"Продолжить");
    const uidriver::Result closed = uidriver::Close(uidriver::WaitTopWindow(kCaption, testsupport::kLookupMs, scope()));
    ASSERT_TRUE(closed.ok()) << uidriver::Narrow(closed.error);
    EXPECT_TRUE(process_.WaitExit(testsupport::kWorkMs).has_value());
  }
  EXPECT_TRUE(PacksMade().empty());
}

}  // namespace
