// Tests of the installer's pages under Wine: the welcome page and its description loading, the licence
// page, and install.exe itself started in a pack directory and driven from outside. Win32.
#include <windows.h>
#include <richedit.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>
#include <fstream>
#include <string>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "installer_windows.h"
#include "tempdir.h"
#include "tools/makepack/makepack.h"
#include "uidriver.h"
#include "waits.h"

namespace {

using install::DescriptionFile;
using install::StartupFailure;

// The installer calls InitProgram first; the tests do it once for the whole run.
class InstallEnvironment : public testing::Environment {
 public:
  void SetUp() override { forms::InitProgram("Ordalis"); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new InstallEnvironment);

// Test data in code page 1251 whatever the system's code page: the bytes a pack made on a Cyrillic
// system holds.
std::string Cp1251(const std::wstring& text) {
  const int n = WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

using testsupport::WriteText;

const std::string kAcmeDeploy = "Acme`\r\nWriter`\r\nwriter/exe`\r\n";
const std::string kAcmeRegistry = "1/HKEY_CURRENT_USER/Software\\Acme\\Writer/Path/C:\\Program Files\\Acme`\r\n";
const std::string kAcmeLibraries = "writer.ocx`\r\n";

// A pack directory with its three description files.
class Pack {
 public:
  explicit Pack(const std::string& deploy = kAcmeDeploy, const std::string& registry = kAcmeRegistry,
                const std::string& libraries = kAcmeLibraries) {
    Write("deploy.ini", deploy);
    Write("registry.ini", registry);
    Write("libraries.ini", libraries);
  }
  void Write(const std::string& name, const std::string& bytes) const { WriteText(dir_.path() / name, bytes); }
  void Remove(const std::string& name) const { std::filesystem::remove(dir_.path() / name); }
  std::string folder() const { return dir_.path().string(); }
  std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }

 private:
  testsupport::TempDir dir_;
};

std::wstring TextOf(forms::Control& control) { return uidriver::Text(control.hwnd()); }
std::wstring TextOf(forms::Form& page, const char* name) { return TextOf(page.control(name)); }
bool EnabledOf(forms::Form& page, const char* name) { return IsWindowEnabled(page.control(name).hwnd()) != FALSE; }
int CheckOf(forms::Form& page, const char* name) { return uidriver::CheckState(page.control(name).hwnd()).value_or(-1); }
bool OnScreen(forms::Form& page) { return page.Created() && IsWindowVisible(page.hwnd()) != FALSE; }

// A click as the user's: BM_CLICK to the real button, which notifies the page.
void Click(forms::Form& page, const char* name) {
  const uidriver::Result result = uidriver::Click(page.control(name).hwnd());
  ASSERT_TRUE(result.ok()) << name << ": " << uidriver::Narrow(result.error);
}

const std::wstring kTitle = L"Добро пожаловать в инсталлятор ";
std::wstring Greeting(const std::wstring& company) {
  return L"Сейчас на Ваш компьютер будет инсталлирован продукт компании " + company +
         L". Мы надеемся, что Вам понравятся наши продукты и Вы продолжите их использование и в дальнейшем.";
}

// ---- The welcome page ------------------------------------------------------------------------------

// The labels are made from the description's names; names in code page 1251 show as Cyrillic, and the
// description keeps them as the file's bytes for the pages that build paths from them.
struct WelcomeCase {
  const char* name;
  std::string deploy;
  std::wstring product;  // as Label1 shows it
  std::wstring company;  // as Label2 shows it
  std::string firstBaseName;
};
const WelcomeCase kWelcomeCases[] = {
    {"LatinNames", kAcmeDeploy, L"Writer", L"Acme", "writer"},
    {"CyrillicNamesInCodePage1251", Cp1251(L"ООО «Ромашка»`\r\nБухгалтерия 7.0`\r\nбух/exe`\r\n"),
     L"Бухгалтерия 7.0", L"ООО «Ромашка»", Cp1251(L"бух")},
    // A hand-saved file with line feeds only: each record after the first loses its first character.
    {"LineFeedsOnlyCostLaterRecordsTheirFirstCharacter", "Acme`\nWriter`\nwriter/exe`\n", L"riter", L"Acme",
     "riter"},
};

class WelcomePage : public testing::TestWithParam<WelcomeCase> {};

TEST_P(WelcomePage, GreetsWithTheNamesOfTheDescription) {
  const WelcomeCase& c = GetParam();
  Pack pack(c.deploy);
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  install::Mainfrm& page = app.mainfrm();
  EXPECT_TRUE(OnScreen(page));
  EXPECT_EQ(TextOf(page, "Label1"), kTitle + c.product + L"!");
  EXPECT_EQ(TextOf(page, "Label2"), Greeting(c.company));
  EXPECT_EQ(page.description().ProductName, Cp1251(c.product));
  EXPECT_EQ(page.description().CompanyName, Cp1251(c.company));
  EXPECT_EQ(page.description().files[3].baseName, c.firstBaseName);
}

INSTANTIATE_TEST_SUITE_P(Cases, WelcomePage, testing::ValuesIn(kWelcomeCases),
                         [](const testing::TestParamInfo<WelcomeCase>& info) { return info.param.name; });

TEST(WelcomePage, LoadsAllThreeDescriptionFiles) {
  Pack pack;
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  const packformat::PackDescription& d = app.mainfrm().description();
  EXPECT_EQ(d.totalfilz, 1);
  EXPECT_EQ(d.files[3].extension, "exe");
  EXPECT_EQ(d.totalregz, 1);
  EXPECT_EQ(d.registry[1].hive, static_cast<std::int32_t>(0x80000001u));
  EXPECT_EQ(d.registry[1].valueData, "C:\\Program Files\\Acme");
  EXPECT_EQ(d.totallibz, 1);
  EXPECT_EQ(d.libraries[1].fileName, "writer.ocx");
}

// A description file the installer cannot take stops it before the welcome page is shown, naming the
// file. Its message box is shown by install.exe, below.
struct StopCase {
  const char* name;
  DescriptionFile file;
  enum { Missing, Folder, TooLong } damage;
};
const StopCase kStopCases[] = {
    {"DeployMissing", DescriptionFile::Deploy, StopCase::Missing},
    {"RegistryIsAFolder", DescriptionFile::Registry, StopCase::Folder},
    {"LibrariesMissing", DescriptionFile::Libraries, StopCase::Missing},
    {"DeployLongerThanTheSearchCanTake", DescriptionFile::Deploy, StopCase::TooLong},
};

class StartupStop : public testing::TestWithParam<StopCase> {};

TEST_P(StartupStop, NamesTheFileAndShowsNoPage) {
  const StopCase& c = GetParam();
  Pack pack;
  const std::string name = install::DescriptionFileName(c.file);
  pack.Remove(name);
  if (c.damage == StopCase::Folder) std::filesystem::create_directory(pack.path(name));
  if (c.damage == StopCase::TooLong) {
    std::string text = kAcmeDeploy;
    while (text.size() <= 32767) text += "writer/exe`\r\n";
    pack.Write(name, text);
  }
  install::App app(pack.folder());
  app.mainfrm().Create();
  const auto& failure = app.mainfrm().startupFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->file, c.file);
  EXPECT_EQ(failure->reason,
            c.damage == StopCase::TooLong ? StartupFailure::Reason::TooLong : StartupFailure::Reason::Unreadable);
  EXPECT_FALSE(OnScreen(app.mainfrm()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupStop, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// An empty deploy.ini gives an empty company name, which no folder can have: the start stops there.
TEST(StartupStop, AnEmptyDescriptionStopsAtItsBlankCompanyName) {
  Pack pack("\r\n");
  install::App app(pack.folder());
  app.mainfrm().Create();
  const auto& failure = app.mainfrm().startupFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, StartupFailure::Reason::UnsafeCompany);
  EXPECT_EQ(failure->fault, packformat::Fault::NameBlank);
  EXPECT_FALSE(OnScreen(app.mainfrm()));
}

// ---- The frame -------------------------------------------------------------------------------------

// Every page sits in the same frame: window, side picture and the three buttons at their places.
TEST(PageFrame, IsTheSameOnEveryPage) {
  Pack pack;
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  Click(app.cont(), "Option1");
  Click(app.cont(), "nextb");
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const auto px = [dpi](int twips) { return forms::TwipsToPixels(twips, dpi); };

  struct Page { forms::Form& form; const char* nextName; };
  for (const Page& p : {Page{app.mainfrm(), "next"}, Page{app.cont(), "nextb"}, Page{app.inst(), "nextb"}}) {
    SCOPED_TRACE(p.form.spec().name);
    const HWND top = p.form.hwnd();
    EXPECT_EQ(uidriver::Text(top), L"Ordalis");
    const uidriver::Rect client = uidriver::ClientRect(top);
    EXPECT_EQ(client.width, px(9525));
    EXPECT_EQ(client.height, px(4845));
    const LONG style = GetWindowLongW(top, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    // The program's icon, resource 1 (the test links the program's resources).
    const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageW(top, WM_GETICON, ICON_BIG, 0)), icon);
    // No task-bar button: an owned window without WS_EX_APPWINDOW.
    EXPECT_EQ(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_NE(GetWindow(top, GW_OWNER), nullptr);
    // Centred on the screen's work area, to a pixel.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const uidriver::Rect outer = uidriver::WindowRect(top);
    EXPECT_LE(std::abs(2 * outer.left + outer.width - (work.left + work.right)), 1);
    EXPECT_LE(std::abs(2 * outer.top + outer.height - (work.top + work.bottom)), 1);

    struct Button { const char* name; const wchar_t* text; int left; };
    for (const Button& b : {Button{"back", L"< Назад", 2880}, Button{p.nextName, L"Далее >", 5040},
                            Button{"exit", L"Выход", 7200}}) {
      const HWND button = p.form.control(b.name).hwnd();
      EXPECT_EQ(uidriver::Text(button), b.text) << b.name;
      EXPECT_EQ(uidriver::ControlRect(button), (uidriver::Rect{px(b.left), px(4320), px(2175), px(495)})) << b.name;
    }
    // The keyboard goes through the buttons in table order; on the welcome page "Далее >" is the first
    // stop, so Enter at start does not end the installer.
    const HWND back = p.form.control("back").hwnd();
    const HWND next = p.form.control(p.nextName).hwnd();
    EXPECT_EQ(GetNextDlgTabItem(top, next, FALSE), p.form.control("exit").hwnd());
    if (IsWindowEnabled(back)) {
      EXPECT_EQ(GetNextDlgTabItem(top, back, FALSE), next);
    } else {
      EXPECT_EQ(GetNextDlgTabItem(top, nullptr, FALSE), next);
    }
    const uidriver::Rect picture = uidriver::ControlRect(p.form.control("Picture1").hwnd());
    EXPECT_EQ(picture, (uidriver::Rect{0, 0, 180, 321}));
  }
}

// ---- The licence page ------------------------------------------------------------------------------

std::wstring LicenceText(install::App& app) { return TextOf(app.cont(), "RichTextBox1"); }

CHARFORMATW CharFormatAt(HWND box, int position) {
  CHARRANGE range = {position, position + 1};
  SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMATW format = {};
  format.cbSize = sizeof format;
  SendMessageW(box, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

TEST(LicencePage, AcceptanceRulesAndStateKeptWhileHidden) {
  Pack pack;
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  install::Cont& cont = app.cont();
  ASSERT_TRUE(OnScreen(cont));
  EXPECT_FALSE(OnScreen(app.mainfrm()));

  // First showing: no choice, "Далее >" disabled, the other two enabled.
  EXPECT_EQ(CheckOf(cont, "Option1"), BST_UNCHECKED);
  EXPECT_EQ(CheckOf(cont, "Option2"), BST_UNCHECKED);
  EXPECT_FALSE(EnabledOf(cont, "nextb"));
  EXPECT_TRUE(EnabledOf(cont, "back"));
  EXPECT_TRUE(EnabledOf(cont, "exit"));

  Click(cont, "Option1");
  EXPECT_EQ(CheckOf(cont, "Option1"), BST_CHECKED);
  EXPECT_TRUE(EnabledOf(cont, "nextb"));
  Click(cont, "Option2");
  EXPECT_EQ(CheckOf(cont, "Option1"), BST_UNCHECKED);
  EXPECT_EQ(CheckOf(cont, "Option2"), BST_CHECKED);
  EXPECT_FALSE(EnabledOf(cont, "nextb"));
  Click(cont, "Option1");

  // Back to the welcome page, which is unchanged, and forward again to the same window.
  const HWND contWindow = cont.hwnd();
  Click(cont, "back");
  EXPECT_TRUE(OnScreen(app.mainfrm()));
  EXPECT_FALSE(OnScreen(cont));
  EXPECT_EQ(TextOf(app.mainfrm(), "Label1"), kTitle + L"Writer!");
  Click(app.mainfrm(), "next");
  EXPECT_EQ(cont.hwnd(), contWindow);
  EXPECT_TRUE(OnScreen(cont));
  EXPECT_EQ(CheckOf(cont, "Option1"), BST_CHECKED);
  EXPECT_EQ(CheckOf(cont, "Option2"), BST_UNCHECKED);
  EXPECT_TRUE(EnabledOf(cont, "nextb"));
}

// ---- The target folder page ------------------------------------------------------------------------

// The proposal is made from the description's names, Cyrillic ones of code page 1251 included.
struct ProposalCase {
  const char* name;
  std::string deploy;
  std::wstring proposal;
};
const ProposalCase kProposalCases[] = {
    {"LatinNames", kAcmeDeploy, L"C:\\Program Files\\Acme\\Writer"},
    {"CyrillicNames", Cp1251(L"Ромашка`\r\nРедактор`\r\nred/exe`\r\n"), L"C:\\Program Files\\Ромашка\\Редактор"},
};

class TargetProposal : public testing::TestWithParam<ProposalCase> {};

TEST_P(TargetProposal, IsShownInPtii) {
  const ProposalCase& c = GetParam();
  Pack pack(c.deploy);
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  Click(app.cont(), "Option1");
  Click(app.cont(), "nextb");
  ASSERT_TRUE(OnScreen(app.inst()));
  EXPECT_EQ(TextOf(app.inst(), "ptii"), c.proposal);
  EXPECT_EQ(app.inst().ptiiText(), uidriver::Narrow(c.proposal));
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetProposal, testing::ValuesIn(kProposalCases),
                         [](const testing::TestParamInfo<ProposalCase>& info) { return info.param.name; });

// The page follows the accepted licence, goes back to it, and keeps the user's folder while hidden:
// the proposal is made only at the first showing.
TEST(TargetPage, GoesBackToTheLicenceAndKeepsTheEditedFolder) {
  Pack pack;
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  Click(app.cont(), "Option1");
  Click(app.cont(), "nextb");
  install::Inst& inst = app.inst();
  ASSERT_TRUE(OnScreen(inst));
  EXPECT_FALSE(OnScreen(app.cont()));
  for (const char* name : {"back", "nextb", "exit", "Command1"}) EXPECT_TRUE(EnabledOf(inst, name)) << name;
  EXPECT_EQ(TextOf(inst, "Label1"), L"Выберите папку для инсталляции:");

  const HWND ptii = inst.control("ptii").hwnd();
  SetWindowTextW(ptii, L"D:\\Игры");
  Click(inst, "back");
  EXPECT_TRUE(OnScreen(app.cont()));
  EXPECT_FALSE(OnScreen(inst));
  EXPECT_EQ(CheckOf(app.cont(), "Option1"), BST_CHECKED);
  Click(app.cont(), "nextb");
  EXPECT_TRUE(OnScreen(inst));
  EXPECT_EQ(inst.control("ptii").hwnd(), ptii);
  EXPECT_EQ(TextOf(inst, "ptii"), L"D:\\Игры");
}

// ---- The folder browser, the confirmation and the walk ------------------------------------------------

// Runs `body` from inside the modal loop that the next step opens (the browser, the input box, a
// message box), as a user acts while it is on screen: once the window `ready` looks for is there.
struct ModalStep {
  std::function<bool()> ready;
  std::function<void()> body;
};
std::vector<ModalStep> modalSteps;
void CALLBACK RunModalStep(HWND, UINT, UINT_PTR id, DWORD) {
  if (modalSteps.empty()) {
    KillTimer(nullptr, id);
    return;
  }
  // The latest step belongs to the innermost loop.
  const ModalStep step = modalSteps.back();
  if (!step.ready()) return;
  KillTimer(nullptr, id);
  modalSteps.pop_back();
  step.body();
}
void DuringModal(std::function<bool()> ready, std::function<void()> body) {
  modalSteps.push_back({std::move(ready), std::move(body)});
  SetTimer(nullptr, 0, 10, RunModalStep);
}

// A visible top-level window of this thread with this class and caption, other than `besides`.
HWND OwnWindow(const wchar_t* cls, const wchar_t* caption, HWND besides = nullptr) {
  for (const uidriver::WindowInfo& w : uidriver::TopWindows(uidriver::Scope::Of(GetCurrentProcessId()))) {
    if (w.visible && w.hwnd != besides && w.className == cls && w.caption == caption &&
        GetWindowThreadProcessId(w.hwnd, nullptr) == GetCurrentThreadId()) {
      return w.hwnd;
    }
  }
  return nullptr;
}

// The message box open on this thread, as the user reads it.
std::optional<uidriver::MessageBoxInfo> OwnMessageBox() {
  const auto boxes = uidriver::FindMessageBoxes(uidriver::Scope::Of(GetCurrentProcessId()));
  if (boxes.empty()) return std::nullopt;
  return uidriver::ReadMessageBox(boxes.front());
}

// The drives the test prefix maps (scripts/wine-env.sh): R: on a scratch folder, S: on a file, which
// Wine shows as a drive without its medium.
const char kDriveR[] = "R:\\";
const char kDriveS[] = "S:\\";

class TargetFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.Start());
    Click(app_.mainfrm(), "next");
    Click(app_.cont(), "Option1");
    Click(app_.cont(), "nextb");
    ASSERT_TRUE(OnScreen(inst()));
  }
  install::Inst& inst() { return app_.inst(); }
  install::FrmOptionDir& browser() { return app_.frmOptionDir(); }
  install::Varn& varn() { return app_.varn(); }
  // A folder of the test's own, UTF-8 as the page's boxes hold it.
  std::string Folder(const std::wstring& relative = L"") const {
    return uidriver::Narrow((relative.empty() ? scratch_.path() : scratch_.path() / relative).wstring());
  }
  void SetTarget(const std::string& utf8) { inst().SetPtiiText(utf8); }

  const std::function<bool()> browserOpen = [this] { return OnScreen(browser()); };
  const std::function<bool()> inputBoxOpen = [this] {
    return OwnWindow(L"forms.Form", L"Обзор", browser().hwnd()) != nullptr;
  };

  testsupport::TempDir scratch_;
  Pack pack_;
  install::App app_{pack_.folder()};
};

// The close box of a window of this thread. (uidriver::Close presses it as the mouse does, which from
// the window's own thread would wait for the release forever.)
void CloseBox(forms::Form& form) { SendMessageW(form.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }

bool IsFolder(const std::string& utf8) {
  const DWORD attributes = GetFileAttributesW(uidriver::Widen(utf8).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A new target is created level by level, Cyrillic names included, on drive C: and on a second drive,
// "Program Files" is never made where it is missing, and the installation page follows.
struct NewTargetCase {
  const char* name;
  bool onR;            // on drive R:, else in the test's scratch folder
  std::string target;  // below that root
  std::vector<std::string> made;
  std::vector<std::string> notMade;
};
const NewTargetCase kNewTargetCases[] = {
    {"ThreeLevelsWithADoubledAndATrailingBackslash", false, "A\\\\Б\\В\\", {"A", "A\\Б", "A\\Б\\В"}, {}},
    {"OneLevelOnASecondDrive", true, "Игры", {"Игры"}, {}},
    {"ProgramFilesMissingOnTheSecondDrive", true, "Program Files\\Ромашка\\Редактор",
     {"Ромашка", "Ромашка\\Редактор"}, {"Program Files"}},
};

class NewTarget : public TargetFolder, public testing::WithParamInterface<NewTargetCase> {
 protected:
  std::string Root() const { return GetParam().onR ? std::string(kDriveR) : Folder() + "\\"; }
  void Clean() const {
    if (!GetParam().onR) return;
    for (const std::string& level : GetParam().made) std::filesystem::remove_all(uidriver::Widen(Root() + level));
  }
};

TEST_P(NewTarget, IsCreatedLevelByLevelBeforeTheInstallation) {
  const NewTargetCase& c = GetParam();
  ASSERT_TRUE(IsFolder(kDriveR)) << "the test prefix maps no drive R:";
  Clean();
  SetTarget(Root() + c.target);
  Click(inst(), "nextb");
  for (const std::string& folder : c.made) EXPECT_TRUE(IsFolder(Root() + folder)) << folder;
  for (const std::string& folder : c.notMade) EXPECT_FALSE(IsFolder(Root() + folder)) << folder;
  EXPECT_FALSE(varn().Created());
  EXPECT_TRUE(OnScreen(app_.copy()));
  EXPECT_FALSE(OnScreen(inst()));
  // The target stays as typed: the installation uses it, not where the walk ended.
  EXPECT_EQ(inst().ptiiText(), Root() + c.target);
  Clean();
}

INSTANTIATE_TEST_SUITE_P(Cases, NewTarget, testing::ValuesIn(kNewTargetCases),
                         [](const testing::TestParamInfo<NewTargetCase>& info) { return info.param.name; });

// An existing target asks, modeless, with the welcome page's icon; "Отмена" and the close box return to
// the page, and a second "Далее >" while the question is open leaves the decision to it.
TEST_F(TargetFolder, AnExistingTargetIsConfirmedFirst) {
  SetTarget(Folder());
  Click(inst(), "nextb");
  ASSERT_TRUE(OnScreen(varn()));
  EXPECT_EQ(uidriver::Text(varn().hwnd()), L"Внимание!");
  EXPECT_EQ(TextOf(varn(), "LI"), L"Возможно, данная папка уже существует!");
  EXPECT_EQ(TextOf(varn(), "Label1"), L" Продолжить?");
  EXPECT_EQ(GetWindow(varn().hwnd(), GW_OWNER), inst().hwnd());
  EXPECT_EQ(GetWindowLongW(varn().hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  const LRESULT icon = SendMessageW(app_.mainfrm().hwnd(), WM_GETICON, ICON_BIG, 0);
  EXPECT_NE(icon, 0);
  EXPECT_EQ(SendMessageW(varn().hwnd(), WM_GETICON, ICON_BIG, 0), icon);
  // Modeless: the page still takes clicks.
  EXPECT_TRUE(IsWindowEnabled(inst().hwnd()));

  // A second "Далее >" with a folder that is not there: the walk creates it, the question stays and
  // keeps the decision.
  SetTarget(Folder(L"новая"));
  Click(inst(), "nextb");
  EXPECT_TRUE(IsFolder(Folder(L"новая")));
  EXPECT_TRUE(OnScreen(varn()));
  EXPECT_TRUE(OnScreen(inst()));

  Click(varn(), "CancelButton");
  EXPECT_FALSE(varn().Created());
  EXPECT_TRUE(OnScreen(inst()));

  Click(inst(), "nextb");
  ASSERT_TRUE(OnScreen(varn()));
  CloseBox(varn());
  EXPECT_FALSE(varn().Created());
  EXPECT_TRUE(OnScreen(inst()));
}

TEST_F(TargetFolder, ConfirmationOkUsesTheFolderAsItIs) {
  std::filesystem::create_directory(scratch_.path() / L"есть");
  SetTarget(Folder(L"есть"));
  Click(inst(), "nextb");
  ASSERT_TRUE(OnScreen(varn()));
  Click(varn(), "OKButton");
  EXPECT_FALSE(varn().Created());
  EXPECT_TRUE(OnScreen(app_.copy()));
  EXPECT_FALSE(OnScreen(inst()));
  EXPECT_EQ(inst().ptiiText(), Folder(L"есть"));
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path() / L"есть"));
}

// A first browser over a target that does not exist: the process's current folder and "Путь", which
// "OK" puts into ptii as it stands; the dialog is then hidden, not discarded.
TEST_F(TargetFolder, BrowserOverAMissingTargetStartsAtTheCurrentFolder) {
  SetTarget(Folder(L"нет\\такой"));
  bool seen = false;
  DuringModal(browserOpen, [&] {
    seen = true;
    EXPECT_TRUE(OnScreen(browser()));
    EXPECT_FALSE(IsWindowEnabled(inst().hwnd()));  // modal
    EXPECT_EQ(uidriver::Text(browser().hwnd()), L"Обзор");
    // An icon of its own, not the program's.
    const LRESULT icon = SendMessageW(browser().hwnd(), WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(icon, 0);
    EXPECT_NE(icon, SendMessageW(app_.mainfrm().hwnd(), WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(TextOf(browser(), "patho"), L"Путь");
    EXPECT_EQ(browser().dirList("DirS").Path(), forms::CurrentFolder());
    Click(browser(), "OK");
  });
  Click(inst(), "Command1");
  EXPECT_TRUE(seen);
  EXPECT_EQ(inst().ptiiText(), "Путь");
  EXPECT_TRUE(browser().Created());
  EXPECT_FALSE(OnScreen(browser()));
  EXPECT_TRUE(IsWindowEnabled(inst().hwnd()));
}

// Browsing: the list opens at the target, follows a typed path, makes a new folder, and "OK" hands the
// path over; the hidden dialog keeps its state; "Отмена" and the close box discard it.
TEST_F(TargetFolder, BrowserPicksMakesAndKeepsFolders) {
  std::filesystem::create_directories(scratch_.path() / L"Проекты" / L"Старый");
  SetTarget(Folder());
  DuringModal(browserOpen, [&] {
    forms::DirList& list = browser().dirList("DirS");
    EXPECT_EQ(list.Path(), Folder());
    EXPECT_EQ(TextOf(browser(), "patho"), uidriver::Widen(Folder()));
    EXPECT_EQ(browser().driveList("DriveDir").Drive(), std::string(1, static_cast<char>(std::tolower(Folder()[0]))) + ":");
    // Typing: text that names no folder is passed over, a folder moves the list.
    const HWND patho = browser().control("patho").hwnd();
    ASSERT_TRUE(uidriver::Type(patho, uidriver::Widen(Folder(L"Проек"))).ok());
    EXPECT_EQ(list.Path(), Folder());
    ASSERT_TRUE(uidriver::Type(patho, uidriver::Widen(Folder(L"Проекты"))).ok());
    EXPECT_EQ(list.Path(), Folder(L"Проекты"));
    // "Новая папка", cancelled: nothing made, the list stays.
    DuringModal(inputBoxOpen, [&] {
      const HWND input = OwnWindow(L"forms.Form", L"Обзор", browser().hwnd());
      ASSERT_TRUE(uidriver::Click(uidriver::FindControl(input, uidriver::Selector::Parse(L"Отмена"))).ok());
    });
    Click(browser(), "newf");
    EXPECT_EQ(list.Path(), Folder(L"Проекты"));
    // Then a name: made and entered.
    DuringModal(inputBoxOpen, [&] {
      const HWND input = OwnWindow(L"forms.Form", L"Обзор", browser().hwnd());
      EXPECT_NE(uidriver::FindControl(input, uidriver::Selector::Parse(L"Введите имя папки")), nullptr);
      ASSERT_TRUE(uidriver::SetText(FindWindowExW(input, nullptr, L"Edit", nullptr), L"Новый").ok());
      ASSERT_TRUE(uidriver::Click(uidriver::FindControl(input, uidriver::Selector::Parse(L"OK"))).ok());
    });
    Click(browser(), "newf");
    EXPECT_EQ(list.Path(), Folder(L"Проекты\\Новый"));
    EXPECT_EQ(TextOf(browser(), "patho"), uidriver::Widen(Folder(L"Проекты\\Новый")));
    Click(browser(), "OK");
  });
  Click(inst(), "Command1");
  EXPECT_TRUE(IsFolder(Folder(L"Проекты\\Новый")));
  EXPECT_EQ(inst().ptiiText(), Folder(L"Проекты\\Новый"));
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path() / L"Проекты" / L"Новый"));

  // Shown again: the same window where it was left. "Отмена" discards it and ptii stays.
  const HWND window = browser().hwnd();
  SetTarget(Folder(L"Проекты\\Старый"));
  DuringModal(browserOpen, [&] {
    EXPECT_EQ(browser().hwnd(), window);
    EXPECT_EQ(browser().dirList("DirS").Path(), Folder(L"Проекты\\Новый"));
    Click(browser(), "ExitCmd");
  });
  Click(inst(), "Command1");
  EXPECT_FALSE(browser().Created());
  EXPECT_EQ(inst().ptiiText(), Folder(L"Проекты\\Старый"));

  // A new one opens at the target; its close box discards it too, and the installer goes on.
  DuringModal(browserOpen, [&] {
    EXPECT_EQ(browser().dirList("DirS").Path(), Folder(L"Проекты\\Старый"));
    CloseBox(browser());
  });
  Click(inst(), "Command1");
  EXPECT_FALSE(browser().Created());
  EXPECT_TRUE(OnScreen(inst()));
  EXPECT_EQ(inst().ptiiText(), Folder(L"Проекты\\Старый"));
}

// A drive that cannot be read: the message, then the drive list and the folder list back on C:.
TEST_F(TargetFolder, BrowserRefusesADriveWithoutItsMedium) {
  SetTarget(Folder());
  std::wstring message;
  DuringModal(browserOpen, [&] {
    forms::DriveList& drives = browser().driveList("DriveDir");
    const HWND combo = drives.hwnd();
    DuringModal([] { return OwnMessageBox().has_value(); }, [&] {
      const auto box = OwnMessageBox();
      ASSERT_TRUE(box.has_value());
      message = box->text;
      EXPECT_TRUE(uidriver::Press(*box, L"OK").ok());
    });
    ASSERT_TRUE(uidriver::Select(combo, L"s:").ok()) << "the test prefix maps no drive S:";
    EXPECT_EQ(drives.Drive(), "c:");
    EXPECT_EQ(browser().dirList("DirS").Path().substr(0, 2), "C:");
    Click(browser(), "ExitCmd");
  });
  Click(inst(), "Command1");
  EXPECT_EQ(message, L"Данный диск недоступен");
}

// RTF is shown formatted, plain text as it is (its braces included), its Cyrillic correctly in code
// page 1251, UTF-8 with or without its mark and UTF-16 with its mark; without a licence the placeholder
// stays.
struct LicenceCase {
  const char* name;
  const char* fixture;  // nullptr: the pack has no licence.txt
  const wchar_t* shown;
  bool firstBold;
  const wchar_t* face;
  LONG twipsHigh;
};
const LicenceCase kLicenceCases[] = {
    {"RtfIsShownFormatted", "licence.rtf", L"Лицензионное соглашение", true, L"Arial", 200},
    {"PlainTextInCodePage1251", "licence-cp1251.txt", L"Лицензионное соглашение {\\b без разметки}", false,
     nullptr, 0},
    {"PlainTextInUtf8", "licence-utf8.txt", L"Лицензионное соглашение {\\b без разметки}", false, nullptr, 0},
    {"PlainTextInUtf8WithItsMark", "licence-utf8-bom.txt", L"Лицензионное соглашение {\\b без разметки}", false,
     nullptr, 0},
    {"PlainTextInUtf16WithItsMark", "licence-utf16.txt", L"Лицензионное соглашение {\\b без разметки}", false,
     nullptr, 0},
    {"MissingLicenceKeepsThePlaceholder", nullptr, L"Здесь находится текст Лицензионного Соглашения!", false,
     L"MS Sans Serif", 170},
};

class Licence : public testing::TestWithParam<LicenceCase> {};

TEST_P(Licence, IsShownAsTheFileSays) {
  const LicenceCase& c = GetParam();
  Pack pack;
  if (c.fixture) {
    std::filesystem::copy_file(std::filesystem::path(KIT_FIXTURES) / "install" / c.fixture, pack.path("licence.txt"));
  }
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  const std::wstring text = LicenceText(app);
  EXPECT_EQ(text.rfind(c.shown, 0), 0u) << uidriver::Narrow(text);
  EXPECT_EQ(text.find(L"\\rtf"), std::wstring::npos);
  if (c.fixture) {
    EXPECT_NE(text.find(L"Программа предоставляется «как есть»."), std::wstring::npos);
  }
  const CHARFORMATW format = CharFormatAt(app.cont().control("RichTextBox1").hwnd(), 0);
  EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, c.firstBold);
  if (c.face) {
    EXPECT_STREQ(format.szFaceName, c.face);
    EXPECT_EQ(format.yHeight, c.twipsHigh);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Licence, testing::ValuesIn(kLicenceCases),
                         [](const testing::TestParamInfo<LicenceCase>& info) { return info.param.name; });

TEST(LicencePage, ReadsTheLicenceOnlyAtItsFirstLoad) {
  Pack pack;
  pack.Write("licence.txt", "First licence");
  install::App app(pack.folder());
  ASSERT_TRUE(app.Start());
  Click(app.mainfrm(), "next");
  pack.Write("licence.txt", "Second licence");
  Click(app.cont(), "back");
  Click(app.mainfrm(), "next");
  EXPECT_EQ(LicenceText(app).rfind(L"First licence", 0), 0u);
}

// ---- install.exe in a pack directory -----------------------------------------------------------------

std::wstring InstallExePath() {
  std::wstring path = uidriver::Widen(KIT_INSTALL_EXE);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Linux path: Wine's Z: is the root
  return path;
}

// The licence box, whichever RichEdit class the window layer makes it of.
HWND FindRichEdit(HWND top) {
  for (const HWND control : uidriver::Descendants(top)) {
    std::wstring name = uidriver::ClassName(control);
    CharUpperW(name.data());
    if (name.find(L"RICHEDIT") != std::wstring::npos && IsWindowVisible(control)) return control;
  }
  return nullptr;
}

// A pack made by makepack, as the pack creator would: Cyrillic names, one program file, a licence in
// code page 1251 and install.exe, in a folder of a Cyrillic name (the installer's paths are ANSI).
class InstallExe : public testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir_.path() / "buh.exe", "MZ program");
    WriteText(dir_.path() / "licence.txt", Cp1251(L"Условия использования программы.\r\n"));
    makepack::PackRequest request;
    request.packDir = pack_.u8string();
    request.company = "ООО «Ромашка»";
    request.product = "Бухгалтерия";
    request.files = {(dir_.path() / "buh.exe").u8string()};
    request.registryItems = {"1/HKEY_CURRENT_USER/Software\\Romashka/Path/C:\\x"};
    request.licence = (dir_.path() / "licence.txt").u8string();
    request.installer = uidriver::Narrow(InstallExePath());
    const makepack::PackResult made = makepack::MakePack(request);
    ASSERT_TRUE(made.done) << made.error;
  }
  // Starts the pack's install.exe in `current` (default: its folder) and waits for its first window:
  // the welcome page, or the message box of a start that fails, which has the same caption.
  void Start(const std::wstring& exe = L"", const std::wstring& current = L"") {
    std::wstring error;
    auto process = uidriver::Start(exe.empty() ? (pack_ / "install.exe").wstring() : exe, current, L"", &error);
    ASSERT_TRUE(process.has_value()) << uidriver::Narrow(error);
    process_ = std::move(*process);
    ASSERT_NE(uidriver::WaitTopWindow(L"Ordalis", testsupport::kWorkMs, scope(), &error), nullptr)
        << uidriver::Narrow(error);
  }
  uidriver::Scope scope() const { return uidriver::Scope::Of(process_); }
  HWND Wait(const std::wstring& text) {
    std::wstring error;
    const HWND found =
        uidriver::WaitControl(L"Ordalis", uidriver::Selector::Parse(text), testsupport::kLookupMs, scope(), &error);
    EXPECT_NE(found, nullptr) << uidriver::Narrow(error);
    return found;
  }
  void TearDown() override {
    if (process_.handle() && process_.Running()) process_.Kill();
  }

  testsupport::TempDir dir_;
  std::filesystem::path pack_ = dir_.path() / L"пакет";
  uidriver::Process process_;
};

TEST_F(InstallExe, WalksTheWelcomeAndLicencePagesAndEndsOnExit) {
  Start();
  const HWND title = Wait(kTitle + L"Бухгалтерия!");
  ASSERT_NE(title, nullptr);
  EXPECT_NE(Wait(Greeting(L"ООО «Ромашка»")), nullptr);
  const HWND welcome = GetAncestor(title, GA_ROOT);

  ASSERT_TRUE(uidriver::Click(Wait(L"Далее >")).ok());
  ASSERT_TRUE(uidriver::WaitHidden(welcome, testsupport::kLookupMs));
  const HWND accept = Wait(L"Я принимаю Лицензионное Соглашение");
  ASSERT_NE(accept, nullptr);
  const HWND licencePage = GetAncestor(accept, GA_ROOT);
  const HWND nextb = uidriver::FindControl(licencePage, uidriver::Selector::Parse(L"Далее >"));
  const HWND box = FindRichEdit(licencePage);
  EXPECT_EQ(uidriver::Text(box).rfind(L"Условия использования программы.", 0), 0u);
  EXPECT_FALSE(uidriver::Enabled(nextb));
  EXPECT_FALSE(uidriver::Click(nextb).ok());
  ASSERT_TRUE(uidriver::Click(accept).ok());
  EXPECT_TRUE(uidriver::Enabled(nextb));

  ASSERT_TRUE(uidriver::Click(uidriver::FindControl(licencePage, uidriver::Selector::Parse(L"< Назад"))).ok());
  ASSERT_TRUE(uidriver::WaitHidden(licencePage, testsupport::kLookupMs));
  EXPECT_NE(Wait(kTitle + L"Бухгалтерия!"), nullptr);
  ASSERT_TRUE(uidriver::Click(Wait(L"Далее >")).ok());
  ASSERT_NE(Wait(L"Я принимаю Лицензионное Соглашение"), nullptr);
  EXPECT_EQ(uidriver::CheckState(accept), BST_CHECKED);
  EXPECT_TRUE(uidriver::Enabled(nextb));

  ASSERT_TRUE(uidriver::Click(uidriver::FindControl(licencePage, uidriver::Selector::Parse(L"Выход"))).ok());
  EXPECT_TRUE(process_.WaitExit(testsupport::kWorkMs).has_value());
}

// Closing a page through its title bar ends the installer, also after going forward and back.
TEST_F(InstallExe, ClosingTheWelcomePageAfterBackEndsTheInstaller) {
  Start();
  ASSERT_TRUE(uidriver::Click(Wait(L"Далее >")).ok());
  const HWND back = Wait(L"< Назад");
  ASSERT_NE(Wait(L"Я принимаю Лицензионное Соглашение"), nullptr);
  ASSERT_TRUE(uidriver::Click(back).ok());
  const HWND title = Wait(kTitle + L"Бухгалтерия!");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(uidriver::Close(GetAncestor(title, GA_ROOT)).ok());
  EXPECT_TRUE(process_.WaitExit(testsupport::kWorkMs).has_value());
}

TEST_F(InstallExe, ClosingTheLicencePageEndsTheInstaller) {
  Start();
  ASSERT_TRUE(uidriver::Click(Wait(L"Далее >")).ok());
  const HWND accept = Wait(L"Я принимаю Лицензионное Соглашение");
  ASSERT_NE(accept, nullptr);
  ASSERT_TRUE(uidriver::Close(GetAncestor(accept, GA_ROOT)).ok());
  EXPECT_TRUE(process_.WaitExit(testsupport::kWorkMs).has_value());
}

TEST_F(InstallExe, MissingDescriptionFileStopsWithAMessageNamingIt) {
  std::filesystem::remove(pack_ / "registry.ini");
  Start();
  const auto box = uidriver::WaitMessageBox(testsupport::kLookupMs, scope());
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Ordalis");
  const std::wstring path = (pack_ / "registry.ini").wstring();
  EXPECT_NE(box->text.find(L"Не удалось прочитать файл описания"), std::wstring::npos) << uidriver::Narrow(box->text);
  EXPECT_NE(box->text.find(path), std::wstring::npos) << uidriver::Narrow(box->text);
  // No page came up behind the message.
  for (const uidriver::WindowInfo& w : uidriver::TopWindows(scope())) {
    if (w.hwnd != box->hwnd) {
      EXPECT_FALSE(w.visible) << uidriver::Narrow(w.className);
    }
  }
  ASSERT_TRUE(uidriver::Press(*box, L"OK").ok());
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(1));
}

// The whole road through install.exe, driven from outside: welcome, licence, a new target folder typed
// by the user, the installation, and the finish page with both shortcuts and the read-me; then the
// installer ends. Stand-ins for notepad.exe and regsvr32.exe lie beside install.exe and in its current
// folder and must never run. The shortcut files are left in KIT_E2E_LINKS for a reader outside Wine
// (install_lnk_check.sh).
TEST_F(InstallExe, InstallsThroughAllFivePages) {
  namespace fs = std::filesystem;
  // A pack of its own, with a blank in its folder's name.
  const fs::path pack = dir_.path() / L"полный пакет";
  const fs::path links = KIT_E2E_LINKS;
  fs::remove_all(links);
  const std::wstring company = L"ООО «Ромашка» " + std::to_wstring(GetCurrentProcessId());
  const std::wstring product = L"Бухгалтерия";
  const wchar_t key[] = L"Software\\Ordalis e2e";
  WriteText(dir_.path() / L"данные.dat", std::string("\0\1\2dat\xFF", 7));
  WriteText(dir_.path() / "read.me", "Прочти меня");
  makepack::PackRequest request;
  request.packDir = pack.u8string();
  request.company = uidriver::Narrow(company);
  request.product = uidriver::Narrow(product);
  request.files = {(dir_.path() / "buh.exe").u8string(), (dir_.path() / L"данные.dat").u8string()};
  request.registryItems = {"1/HKEY_CURRENT_USER/Software\\Ordalis e2e/Путь/C:\\x",
                           "2/HKEY_LOCAL_MACHINE/Software\\Ordalis e2e/Счёт/258",
                           "3/HKEY_CURRENT_USER/Software\\Ordalis e2e/Флаги/-1"};
  request.licence = (dir_.path() / "licence.txt").u8string();
  request.readme = (dir_.path() / "read.me").u8string();
  request.installer = uidriver::Narrow(InstallExePath());
  const makepack::PackResult made = makepack::MakePack(request);
  ASSERT_TRUE(made.done) << made.error;
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);

  const fs::path current = dir_.path() / "current";
  fs::create_directories(current);
  for (const fs::path& folder : {pack, current}) {
    fs::copy_file(KIT_PLANTED_NOTEPAD, folder / "notepad.exe");
    fs::copy_file(KIT_PLANTED_REGSVR32, folder / "regsvr32.exe");
  }
  const fs::path desktop = [] {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE);
    return fs::path(path);
  }();
  const fs::path programs = [] {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return fs::path(path);
  }();
  fs::remove(desktop / (product + L".lnk"));

  Start((pack / "install.exe").wstring(), current.wstring());
  auto press = [&](const std::wstring& page, const std::wstring& button) {
    const HWND mark = Wait(page);
    ASSERT_NE(mark, nullptr) << uidriver::Narrow(page);
    const HWND control = uidriver::FindControl(GetAncestor(mark, GA_ROOT), uidriver::Selector::Parse(button));
    ASSERT_TRUE(uidriver::Click(control).ok()) << uidriver::Narrow(button);
  };
  press(kTitle + product + L"!", L"Далее >");
  press(L"Прочтите лицензионное соглашение!", L"Я принимаю Лицензионное Соглашение");
  press(L"Прочтите лицензионное соглашение!", L"Далее >");
  const fs::path target = dir_.path() / L"Program Files" / L"Ромашка" / product;
  const HWND ptii = Wait(L"C:\\Program Files\\" + company + L"\\" + product);
  ASSERT_NE(ptii, nullptr);
  ASSERT_TRUE(uidriver::Type(ptii, target.wstring()).ok());
  press(L"Выберите папку для инсталляции:", L"Далее >");

  // The installation of the two files runs on its timer and ends at "Готово"; a message box on the way
  // is a failure, and ends the wait.
  std::string notDone;
  const HWND done = testsupport::WaitForInstallationDone(scope(), 2, notDone);
  ASSERT_NE(done, nullptr) << notDone;
  ASSERT_TRUE(uidriver::Click(done).ok());

  const std::wstring finished = L"Установка программы " + product + L" была успешна завершена.";
  for (const wchar_t* box : {L"Добавить ярлык в меню \"Пуск\".", L"Добавить ярлык на рабочий стол.", L"Открыть файл Read.Me"}) {
    press(finished, box);
  }
  press(finished, L"Готово");
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(0));

  // Notepad on the pack's read-me, maximized; the installer did not wait for it. No stand-in ran.
  std::string notFound;
  const HWND notepad = testsupport::WaitForReadMeWindow(notFound);
  ASSERT_NE(notepad, nullptr) << notFound;
  EXPECT_TRUE(IsZoomed(notepad));
  DWORD pid = 0;
  GetWindowThreadProcessId(notepad, &pid);
  // Ended by its id at once: it holds the test's output open otherwise.
  if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }

  // The files, byte for byte, and the registry values with their types and bytes.
  auto bytes = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(target / "buh.exe"), "MZ program");
  EXPECT_EQ(bytes(target / L"данные.dat"), std::string("\0\1\2dat\xFF", 7));
  struct Value { HKEY hive; const wchar_t* name; DWORD type; std::string bytes; };
  for (const Value& v : {Value{HKEY_CURRENT_USER, L"Путь", REG_SZ, std::string("C\0:\0\\\0x\0\0\0", 10)},
                         Value{HKEY_LOCAL_MACHINE, L"Счёт", REG_DWORD, std::string("\x02\x01\0\0", 4)},
                         Value{HKEY_CURRENT_USER, L"Флаги", REG_BINARY, std::string("\xFF\xFF\xFF\xFF", 4)}}) {
    DWORD type = 0;
    BYTE data[64] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegGetValueW(v.hive, key, v.name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size), ERROR_SUCCESS)
        << uidriver::Narrow(v.name);
    EXPECT_EQ(type, v.type) << uidriver::Narrow(v.name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), v.bytes) << uidriver::Narrow(v.name);
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);

  // Both shortcuts, handed on to the reader outside Wine with what they must hold.
  const fs::path group = programs / company / product;
  fs::create_directories(links);
  ASSERT_TRUE(fs::exists(desktop / (product + L".lnk")));
  ASSERT_TRUE(fs::exists(group / (product + L".lnk")));
  fs::copy_file(desktop / (product + L".lnk"), links / "desktop.lnk");
  fs::copy_file(group / (product + L".lnk"), links / "group.lnk");
  std::ofstream(links / "expected.txt", std::ios::binary)
      << uidriver::Narrow((target / "buh.exe").wstring()) << "\n" << uidriver::Narrow(target.wstring()) << "\n"
      << uidriver::Narrow(product) << "\n";
  fs::remove(desktop / (product + L".lnk"));
  fs::remove_all(programs / company);

  for (const fs::path& folder : {pack, current}) {
    EXPECT_FALSE(fs::exists(folder / "planted-notepad.ran")) << folder.u8string();
    EXPECT_FALSE(fs::exists(folder / "planted-regsvr32.ran")) << folder.u8string();
  }
}

// A company name that would lead out of the folders made from it stops the start with a message that
// names it, Cyrillic as the user reads it.
TEST_F(InstallExe, UnsafeCompanyNameStopsWithAMessageNamingIt) {
  WriteText(pack_ / "deploy.ini", Cp1251(L"..\\..\\Ромашка`\r\nБухгалтерия`\r\nbuh/exe`\r\n"));
  Start();
  const auto box = uidriver::WaitMessageBox(testsupport::kLookupMs, scope());
  ASSERT_TRUE(box.has_value());
  EXPECT_NE(box->text.find(L"Название компании «..\\..\\Ромашка»"), std::wstring::npos) << uidriver::Narrow(box->text);
  EXPECT_NE(box->text.find((pack_ / "deploy.ini").wstring()), std::wstring::npos) << uidriver::Narrow(box->text);
  ASSERT_TRUE(uidriver::Press(*box, L"OK").ok());
  EXPECT_EQ(process_.WaitExit(testsupport::kWorkMs), std::optional<DWORD>(1));
}

}  // namespace
