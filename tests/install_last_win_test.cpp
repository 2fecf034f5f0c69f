// Tests of the installer's finish page under Wine, in-process: its texts and buttons, the grey boxes of
// a program group that exists, the shortcuts read back through the shell, and Notepad on the read-me
// by its full path while stand-ins lie beside the program and in the current folder. Win32.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "installer_windows.h"
#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;

std::string Cp1251(const std::wstring& text) {
  const int n = WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

fs::path Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE));
  return path;
}

// A shortcut as the shell reads it back.
struct LinkInfo {
  std::wstring target, arguments, workingFolder, description, iconFile;
  int iconIndex = -1;
  WORD hotKey = 0xFFFF;
};
std::optional<LinkInfo> ReadLink(const fs::path& file) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return std::nullopt;
  }
  IPersistFile* persist = nullptr;
  std::optional<LinkInfo> info;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
    wchar_t text[MAX_PATH] = {};
    LinkInfo read;
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    read.target = text;
    link->GetWorkingDirectory(text, MAX_PATH);
    read.workingFolder = text;
    link->GetDescription(text, MAX_PATH);
    read.description = text;
    link->GetIconLocation(text, MAX_PATH, &read.iconIndex);
    read.iconFile = text;
    link->GetHotkey(&read.hotKey);
    info = read;
  }
  if (persist) persist->Release();
  link->Release();
  return info;
}

// A pack of a company and product of this test's own, so that the user's Start menu and desktop hold
// nothing of it before, and nothing after.
class FinishPage : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(pack_);
    testsupport::WriteText(pack_ / "deploy.ini", Cp1251(company_ + L"`\r\n" + product_ + L"`\r\nредактор/exe`\r\nread/me`\r\n"));
    testsupport::WriteText(pack_ / "registry.ini", "");
    testsupport::WriteText(pack_ / "libraries.ini", "");
    testsupport::WriteText(pack_ / "Read.Me", "read me");
    Clean();
  }
  void TearDown() override { Clean(); }
  void Clean() {
    std::error_code ignored;
    fs::remove_all(Special(CSIDL_PROGRAMS) / company_, ignored);
    fs::remove(Special(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk"), ignored);
  }
  void ToFinish() {
    ASSERT_TRUE(app_.Start());
    app_.inst().SetPtiiText(uidriver::Narrow(target_.wstring()));
    app_.last().Show();
  }
  fs::path Group() const { return Special(CSIDL_PROGRAMS) / company_ / product_; }
  void Check(const char* name) { SendMessageW(app_.last().control(name).hwnd(), BM_SETCHECK, BST_CHECKED, 0); }
  int Value(const char* name) { return app_.last().checkBox(name).Value(); }
  bool Enabled(const char* name) { return IsWindowEnabled(app_.last().control(name).hwnd()) != FALSE; }

  testsupport::TempDir dir_;
  const std::wstring company_ = L"Ромашка " + std::to_wstring(GetCurrentProcessId());
  const std::wstring product_ = L"Редактор";
  fs::path pack_ = dir_.path() / L"пакет с пробелом";
  fs::path target_ = dir_.path() / L"Program Files" / L"Редактор";
  install::App app_{forms::Utf8ToAnsi(pack_.u8string())};
};

TEST_F(FinishPage, ShowsItsTextsAndOnlyReadyIsEnabled) {
  ToFinish();
  install::Last& last = app_.last();
  EXPECT_EQ(uidriver::Text(last.control("Label2").hwnd()), L"Установка программы Редактор была успешна завершена.");
  EXPECT_EQ(uidriver::Text(last.control("exit").hwnd()), L"Готово");
  EXPECT_TRUE(Enabled("exit"));
  EXPECT_FALSE(Enabled("back"));
  EXPECT_FALSE(Enabled("next"));
  for (const char* name : {"Check1", "Check3", "Check4"}) {
    EXPECT_EQ(Value(name), 0) << name;
    EXPECT_TRUE(Enabled(name)) << name;
  }
  EXPECT_EQ(fs::path(uidriver::Widen(forms::AnsiToUtf8(last.sPathToStartMenuPrograms()))), Special(CSIDL_PROGRAMS));
}

// Both shortcuts carry the program, its first icon, the target as working folder and the product as
// description, and no hot key; the program group's two folders are made on the way. A second
// installation then finds the group: both shortcut options grey and disabled, and grey counts as not
// chosen.
TEST_F(FinishPage, MakesBothShortcutsAndThenGreysThemForAnExistingGroup) {
  ToFinish();
  Check("Check1");
  Check("Check3");
  app_.last().Finish();
  const std::wstring program = (target_ / L"редактор.exe").wstring();
  for (const fs::path& file : {Special(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk"), Group() / (product_ + L".lnk")}) {
    SCOPED_TRACE(file.u8string());
    const auto link = ReadLink(file);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, program);
    EXPECT_EQ(link->workingFolder, target_.wstring());
    EXPECT_EQ(link->description, product_);
    EXPECT_EQ(link->iconFile, program);
    EXPECT_EQ(link->iconIndex, 0);
    EXPECT_EQ(link->hotKey, 0);
  }

  install::App again{forms::Utf8ToAnsi(pack_.u8string())};
  ASSERT_TRUE(again.Start());
  again.inst().SetPtiiText(uidriver::Narrow(target_.wstring()));
  install::Last& last = again.last();
  last.Show();
  for (const char* name : {"Check1", "Check3"}) {
    EXPECT_EQ(last.checkBox(name).Value(), 2) << name;
    EXPECT_FALSE(IsWindowEnabled(last.control(name).hwnd())) << name;
  }
  EXPECT_TRUE(IsWindowEnabled(last.control("Check4").hwnd()));
  fs::remove(Special(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk"));
  last.Finish();
  EXPECT_FALSE(fs::exists(Special(CSIDL_DESKTOPDIRECTORY) / (product_ + L".lnk")));
}

// A product name Windows does not take as a file name: no shortcut and no message; the page goes on.
TEST_F(FinishPage, AProductNameThatIsNoFileNameMakesNoShortcut) {
  testsupport::WriteText(pack_ / "deploy.ini", Cp1251(company_ + L"`\r\nРедактор|2`\r\nредактор/exe`\r\n"));
  ToFinish();
  Check("Check3");
  app_.last().Finish();
  EXPECT_FALSE(fs::exists(Special(CSIDL_DESKTOPDIRECTORY) / L"Редактор|2.lnk"));
}

// Notepad opens the pack's Read.Me maximized, started from the system folder: the stand-ins beside the
// program and in its current folder never run.
TEST_F(FinishPage, OpensTheReadMeInTheSystemsNotepad) {
  const fs::path beside = fs::path(KIT_PLANTED_NOTEPAD).parent_path();
  const fs::path current = dir_.path() / "current";
  fs::create_directories(current);
  for (const fs::path& folder : {pack_, current}) fs::copy_file(KIT_PLANTED_NOTEPAD, folder / "notepad.exe");
  for (const fs::path& folder : {pack_, current, beside}) fs::remove(folder / "planted-notepad.ran");
  const fs::path previous = fs::current_path();
  fs::current_path(current);
  ToFinish();
  Check("Check4");
  app_.last().Finish();
  fs::current_path(previous);

  std::string notFound;
  const HWND notepad = testsupport::WaitForReadMeWindow(notFound);
  ASSERT_NE(notepad, nullptr) << notFound;
  EXPECT_TRUE(IsZoomed(notepad));
  DWORD pid = 0;
  GetWindowThreadProcessId(notepad, &pid);
  wchar_t image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  QueryFullProcessImageNameW(process, 0, image, &size);
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(lstrcmpiW(image, (std::wstring(system) + L"\\notepad.exe").c_str()), 0) << uidriver::Narrow(image);
  TerminateProcess(process, 0);
  CloseHandle(process);
  for (const fs::path& folder : {pack_, current, beside}) {
    EXPECT_FALSE(fs::exists(folder / "planted-notepad.ran")) << folder.u8string();
  }
}

}  // namespace
