// The UI driver against a real window of another process: the test window program is started, driven
// from outside and read back through the labels in which it echoes what reached it. Win32, under Wine
// with the null graphics driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

using testsupport::kLookupMs;
using testsupport::kWorkMs;
using uidriver::Selector;

constexpr wchar_t kCaption[] = L"Тестовое окно";
// The limit of the waits that must stop early: far above anything the test window takes, so that only
// an early stop ends them in good time, and the message says which stop it was.
constexpr int kLongMs = 120000;

std::wstring Exe(const char* path) { return uidriver::Widen(path); }

class TestWindow : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring error;
    auto p = uidriver::Start(Exe(KIT_TESTWIN_EXE), L"", L"", &error);
    ASSERT_TRUE(p) << uidriver::Narrow(error);
    process_ = std::move(*p);
    scope_ = uidriver::Scope::Of(process_);
    top_ = uidriver::WaitTopWindow(kCaption, kWorkMs, scope_, &error);
    ASSERT_NE(top_, nullptr) << uidriver::Narrow(error);
  }
  void TearDown() override {
    if (process_.Running()) process_.Kill();
  }

  HWND Control(const wchar_t* spec) {
    HWND h = uidriver::FindControl(top_, Selector::Parse(spec));
    EXPECT_NE(h, nullptr) << uidriver::Narrow(spec);
    return h;
  }
  std::wstring TextOf(const wchar_t* spec) { return uidriver::Text(Control(spec)); }
  void Click(const wchar_t* spec) {
    const uidriver::Result r = uidriver::Click(Control(spec));
    ASSERT_TRUE(r) << uidriver::Narrow(spec) << ": " << uidriver::Narrow(r.error);
  }

  uidriver::Process process_;
  uidriver::Scope scope_;
  HWND top_ = nullptr;
};

// The hidden twin has the same caption and a button of the same text: only the visible window may
// match, and the clicks must land there. The exit code counts the presses that arrived.
TEST_F(TestWindow, ClicksReachTheVisibleWindowOfACaptionAndCloseEndsTheProgram) {
  int sameCaption = 0, visible = 0;
  for (const auto& w : uidriver::TopWindows(scope_)) {
    if (w.caption == kCaption) {
      ++sameCaption;
      visible += w.visible;
    }
  }
  EXPECT_EQ(sameCaption, 2);
  EXPECT_EQ(visible, 1);
  ASSERT_EQ(uidriver::FindTopWindows(kCaption, scope_), std::vector<HWND>{top_});

  HWND press = uidriver::FindControl(kCaption, Selector::Parse(L"Нажми"), scope_);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(GetAncestor(press, GA_ROOT), top_);
  ASSERT_TRUE(uidriver::Click(press));
  ASSERT_TRUE(uidriver::Click(press));
  EXPECT_EQ(TextOf(L"id=111"), L"Нажатий: 2");

  ASSERT_TRUE(uidriver::Close(top_));
  EXPECT_EQ(process_.WaitExit(kWorkMs), std::optional<DWORD>(2));
  EXPECT_TRUE(uidriver::FindTopWindows(kCaption, scope_).empty());
}

// Every way of naming a control, inside the group box too; the class is matched without case.
struct SelectorCase {
  const char* name;
  const wchar_t* spec;
  int id;  // 0: nothing may match
};
class Selectors : public TestWindow, public testing::WithParamInterface<SelectorCase> {};

TEST_P(Selectors, FindTheControl) {
  HWND h = uidriver::FindControl(top_, Selector::Parse(GetParam().spec));
  if (GetParam().id == 0) {
    EXPECT_EQ(h, nullptr);
  } else {
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetDlgCtrlID(h), GetParam().id);
  }
}

const SelectorCase kSelectorCases[] = {
    {"ExactText", L"Флажок", 120},
    {"TextWithBlank", L"Щёлкни меня", 180},
    {"TextPrefix", L"text=Нажми", 110},
    {"TextInsideGroupBox", L"Два", 132},
    {"ClassAndIndex", L"Button#3", 120},
    {"ClassAndIndexInsideGroupBox", L"Button#6", 132},
    {"ClassInOtherCase", L"edit#1", 101},
    {"RichEditClass", L"RICHEDIT50W#1", 190},
    {"ControlId", L"id=183", 183},
    {"IndexBeyondTheLast", L"Button#99", 0},
    {"NoSuchText", L"Нет такого", 0},
    {"PartOfAText", L"Нажат", 0},
    {"NoSuchId", L"id=4242", 0},
};
INSTANTIATE_TEST_SUITE_P(Uidriver, Selectors, testing::ValuesIn(kSelectorCases),
                         [](const testing::TestParamInfo<SelectorCase>& info) { return info.param.name; });

TEST_F(TestWindow, ReadsTextsAndStatesOfEveryControlKind) {
  EXPECT_EQ(TextOf(L"id=100"), L"Имя файла:");
  EXPECT_EQ(TextOf(L"Edit#1"), L"C:\\Tesk.txt");
  EXPECT_EQ(TextOf(L"RichEdit50W#1"), L"Строка один\r\nСтрока два");

  EXPECT_EQ(uidriver::CheckState(Control(L"Флажок")), std::optional<int>(0));
  EXPECT_EQ(uidriver::CheckState(Control(L"Один")), std::optional<int>(1));
  EXPECT_EQ(uidriver::CheckState(Control(L"Нажми")), std::nullopt);  // a push button has none

  EXPECT_EQ(uidriver::Items(Control(L"ListBox#1")), (std::vector<std::wstring>{L"Альфа", L"Бета", L"Гамма"}));
  EXPECT_EQ(uidriver::Items(Control(L"ComboBox#1")), (std::vector<std::wstring>{L"Красный", L"Зелёный", L"Синий"}));
  EXPECT_EQ(uidriver::Items(Control(L"Edit#1")), std::nullopt);
  EXPECT_EQ(uidriver::SelectedIndex(Control(L"ListBox#1")), std::optional<int>(-1));

  const auto progress = uidriver::ProgressOf(Control(L"msctls_progress32#1"));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->pos, 30);
  EXPECT_EQ(progress->low, 0);
  EXPECT_EQ(progress->high, 100);
  Click(L"Шаг");
  EXPECT_EQ(uidriver::ProgressOf(Control(L"msctls_progress32#1"))->pos, 40);

  EXPECT_FALSE(uidriver::Enabled(Control(L"Недоступно")));
  EXPECT_TRUE(uidriver::Enabled(Control(L"Нажми")));
  EXPECT_TRUE(uidriver::Visible(Control(L"Нажми")));
}

// Typing goes through the edit control's own input handling, so its EN_CHANGE reaches the window
// (which echoes the text); WM_SETTEXT on a single-line edit notifies too.
TEST_F(TestWindow, TypingReplacesTheTextAndTheParentHearsOfIt) {
  ASSERT_TRUE(uidriver::Type(Control(L"Edit#1"), L"Привет, мир"));
  EXPECT_EQ(TextOf(L"Edit#1"), L"Привет, мир");
  EXPECT_EQ(TextOf(L"id=102"), L"Эхо: Привет, мир");

  ASSERT_TRUE(uidriver::Type(Control(L"Edit#1"), L""));
  EXPECT_EQ(TextOf(L"Edit#1"), L"");
  EXPECT_EQ(TextOf(L"id=102"), L"Эхо: ");

  ASSERT_TRUE(uidriver::SetText(Control(L"Edit#1"), L"C:\\Tesk.huf"));
  EXPECT_EQ(TextOf(L"id=102"), L"Эхо: C:\\Tesk.huf");

  // A RichEdit breaks lines on the Enter key, not on the character.
  ASSERT_TRUE(uidriver::Type(Control(L"RichEdit50W#1"), L"один\nдва"));
  EXPECT_EQ(TextOf(L"RichEdit50W#1"), L"один\r\nдва");

  EXPECT_FALSE(uidriver::Type(Control(L"ListBox#1"), L"x"));
}

TEST_F(TestWindow, ClicksToggleCheckBoxesAndOptionButtonsInsideAGroupBox) {
  Click(L"Флажок");
  EXPECT_EQ(uidriver::CheckState(Control(L"Флажок")), std::optional<int>(1));
  Click(L"Флажок");
  EXPECT_EQ(uidriver::CheckState(Control(L"Флажок")), std::optional<int>(0));

  Click(L"Два");
  EXPECT_EQ(uidriver::CheckState(Control(L"Один")), std::optional<int>(0));
  EXPECT_EQ(uidriver::CheckState(Control(L"Два")), std::optional<int>(1));
  EXPECT_EQ(TextOf(L"id=133"), L"Выбор: Два");
}

// A label with SS_NOTIFY takes the click itself; a plain one is transparent to the mouse and the click
// falls through to the window below it.
TEST_F(TestWindow, MouseClicksReachANotifyingLabelAndFallThroughAPlainOne) {
  Click(L"Щёлкни меня");
  EXPECT_EQ(TextOf(L"id=181"), L"Щелчков: 1");
  EXPECT_EQ(TextOf(L"id=183"), L"Окно: 0");
  Click(L"Фон");
  EXPECT_EQ(TextOf(L"id=183"), L"Окно: 1");
  // The window's class takes no double clicks: the second press arrives as a press again.
  ASSERT_TRUE(uidriver::DoubleClick(Control(L"Фон")));
  EXPECT_EQ(TextOf(L"id=183"), L"Окно: 3");
}

TEST_F(TestWindow, SelectingAnItemNotifiesTheWindowAsAUsersChoice) {
  ASSERT_TRUE(uidriver::Select(Control(L"ListBox#1"), L"Гамма"));
  EXPECT_EQ(uidriver::SelectedIndex(Control(L"ListBox#1")), std::optional<int>(2));
  EXPECT_EQ(TextOf(L"id=141"), L"Список: Гамма");

  ASSERT_TRUE(uidriver::Select(Control(L"ComboBox#1"), 1));
  EXPECT_EQ(uidriver::SelectedIndex(Control(L"ComboBox#1")), std::optional<int>(1));
  EXPECT_EQ(TextOf(L"id=151"), L"Цвет: Зелёный");

  EXPECT_FALSE(uidriver::Select(Control(L"ComboBox#1"), 3));
  EXPECT_FALSE(uidriver::Select(Control(L"ListBox#1"), L"Дельта"));
  EXPECT_EQ(TextOf(L"id=141"), L"Список: Гамма");

  // A double click chooses the item first, then opens it.
  ASSERT_TRUE(uidriver::DoubleClick(Control(L"ListBox#1"), L"Бета"));
  EXPECT_EQ(TextOf(L"id=141"), L"Список: Бета");
  EXPECT_EQ(TextOf(L"id=142"), L"Открыто: Бета");
  EXPECT_FALSE(uidriver::DoubleClick(Control(L"ComboBox#1"), 0));
}

// What a user cannot do, the driver refuses: a disabled button, and the close button of a window whose
// system menu lost its Close command.
TEST_F(TestWindow, RefusesWhatAUserCouldNotDo) {
  const uidriver::Result r = uidriver::Click(Control(L"Недоступно"));
  EXPECT_FALSE(r);
  EXPECT_EQ(TextOf(L"id=111"), L"Нажатий: 0");

  Click(L"Без закрытия");
  EXPECT_FALSE(uidriver::Close(top_));
  EXPECT_TRUE(IsWindowVisible(top_));
  EXPECT_TRUE(process_.Running());
  EXPECT_EQ(TextOf(L"id=183"), L"Окно: 0");  // no stray click reached the window
}

// The button's handler is still inside MessageBox when the click returns: the driver must not wait for
// it. While the box is open its owner is disabled.
TEST_F(TestWindow, ReadsAMessageBoxAndPressesItsButtons) {
  Click(L"Сообщение");
  auto box = uidriver::WaitMessageBox(kLookupMs, scope_);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, kCaption);
  EXPECT_EQ(box->text, L"Файл сохранён.\nПродолжить?");
  ASSERT_EQ(box->buttons.size(), 2u);
  EXPECT_EQ(box->buttons[0].id, IDYES);
  EXPECT_EQ(box->buttons[1].id, IDNO);
  EXPECT_FALSE(uidriver::Enabled(Control(L"Нажми")));
  EXPECT_FALSE(uidriver::Click(Control(L"Нажми")));

  ASSERT_TRUE(uidriver::Press(*box, L"No"));  // the standard name, whatever the label's language
  EXPECT_EQ(TextOf(L"id=171"), L"Ответ: Нет");
  EXPECT_TRUE(uidriver::FindMessageBoxes(scope_).empty());

  Click(L"Сообщение");
  box = uidriver::WaitMessageBox(kLookupMs, scope_);
  ASSERT_TRUE(box);
  const std::wstring yes = uidriver::StripMnemonics(box->buttons[0].text);
  ASSERT_TRUE(uidriver::Press(*box, yes)) << uidriver::Narrow(yes);  // the label without its "&"
  EXPECT_EQ(TextOf(L"id=171"), L"Ответ: Да");
  EXPECT_FALSE(uidriver::Press(*box, L"Потом"));
}

TEST_F(TestWindow, GeometryIsInPixelsRelativeToTheClientArea) {
  const uidriver::Rect client = uidriver::ClientRect(top_);
  EXPECT_EQ(client.width, 480);
  EXPECT_EQ(client.height, 360);
  EXPECT_EQ(uidriver::ControlRect(Control(L"Нажми")), (uidriver::Rect{10, 42, 100, 26}));
  // Inside the group box at 10,104: the option button's own place is 12,46 within it.
  EXPECT_EQ(uidriver::ControlRect(Control(L"Два")), (uidriver::Rect{22, 150, 150, 20}));
}

TEST_F(TestWindow, TreeNamesEachControlWithItsSelectorPlaceAndState) {
  const std::wstring tree = uidriver::Tree(top_);
  for (const wchar_t* line : {
           L"\"Тестовое окно\" class=UidriverTestWindow",
           L"\n  Button#2 id=112 push \"Недоступно\" 10,72 100x26 disabled\n",
           L"\n  Button#4 id=130 group \"Группа\" 10,104 200x76\n",
           L"\n    Button#6 id=132 autoradio \"Два\" 22,150 150x20 check=0\n",
           L"\n  ListBox#1 id=140 \"\" 10,190 150x66 items=3 sel=-1\n",
           L"\n  msctls_progress32#1 id=160 \"\" 10,268 200x20 pos=30 range=0..100\n",
           L"\n  RichEdit50W#1 id=190 multiline \"Строка один\\r\\nСтрока два\" 330,42 140x80\n",
       }) {
    EXPECT_NE(tree.find(line), std::wstring::npos) << uidriver::Narrow(line) << "\nin:\n" << uidriver::Narrow(tree);
  }
}

// ---- Waits -----------------------------------------------------------------------------------------

// Work that ends a moment after the click ("Позже" changes its label on a timer): a lookup and a wait
// for any condition both hold out for it.
TEST_F(TestWindow, AWaitSucceedsWhenItsConditionComesLateWithinItsLimit) {
  Click(L"Позже");
  std::wstring error;
  const HWND done = uidriver::WaitControl(kCaption, Selector::Parse(L"Позже: 1"), kLongMs, scope_, &error);
  ASSERT_NE(done, nullptr) << uidriver::Narrow(error);
  EXPECT_EQ(GetDlgCtrlID(done), 201);

  Click(L"Позже");
  const uidriver::Result waited = uidriver::WaitFor(
      L"the second run", [&] { return uidriver::Text(done) == L"Позже: 2"; }, kLongMs, scope_);
  EXPECT_TRUE(waited) << uidriver::Narrow(waited.error);
}

// Once the program has ended, nothing it would show can come: every wait in its scope gives up at once
// and says so, with the exit code (the presses of "Нажми").
TEST_F(TestWindow, WaitsGiveUpAtOnceWhenTheProgramHasEnded) {
  Click(L"Нажми");
  ASSERT_TRUE(uidriver::Close(top_));
  std::wstring error;
  EXPECT_EQ(uidriver::WaitControl(kCaption, Selector::Parse(L"Нет такого"), kLongMs, scope_, &error), nullptr);
  EXPECT_EQ(uidriver::Narrow(error),
            "the program ended (exit code 1) while waiting for the control \"Нет такого\" in \"Тестовое окно\"");
  EXPECT_EQ(uidriver::WaitTopWindow(kCaption, kLongMs, scope_, &error), nullptr);
  EXPECT_EQ(uidriver::Narrow(error), "the program ended (exit code 1) while waiting for the window \"Тестовое окно\"");
  EXPECT_FALSE(uidriver::WaitMessageBox(kLongMs, scope_, &error));
  EXPECT_EQ(uidriver::Narrow(error), "the program ended (exit code 1) while waiting for a message box");
  const uidriver::Result waited = uidriver::WaitFor(L"a file", [] { return false; }, kLongMs, scope_);
  EXPECT_EQ(uidriver::Narrow(waited.error), "the program ended (exit code 1) while waiting for a file");
  // A window that has to go is gone with the program: that wait holds.
  EXPECT_TRUE(uidriver::WaitTopWindowGone(kCaption, kLongMs, scope_));
}

// While the program waits for an answer to its message box, nothing else comes: waits for anything but
// a message box give up, naming the box's text; what is there is still found.
TEST_F(TestWindow, AnOpenMessageBoxStopsTheWaitsForAnythingElse) {
  Click(L"Сообщение");
  const auto box = uidriver::WaitMessageBox(kLookupMs, scope_);
  ASSERT_TRUE(box);
  const std::string open = "a message box is open: \"Файл сохранён.\nПродолжить?\" while waiting for ";
  std::wstring error;
  EXPECT_EQ(uidriver::WaitControl(kCaption, Selector::Parse(L"Нет такого"), kLongMs, scope_, &error), nullptr);
  EXPECT_EQ(uidriver::Narrow(error), open + "the control \"Нет такого\" in \"Тестовое окно\"");
  EXPECT_FALSE(process_.WaitExit(kLongMs, &error));
  EXPECT_EQ(uidriver::Narrow(error), open + "process " + std::to_string(process_.pid()) + " to end");
  EXPECT_FALSE(uidriver::WaitHidden(top_, kLongMs, &error));
  EXPECT_EQ(uidriver::Narrow(error), open + "the window \"Тестовое окно\" to be hidden");

  EXPECT_NE(uidriver::WaitControl(kCaption, Selector::Parse(L"Нажми"), kLongMs, scope_), nullptr);
  EXPECT_TRUE(uidriver::WaitMessageBox(kLongMs, scope_));
  // A scope of every process does not look at message boxes: they may be other programs'.
  EXPECT_EQ(uidriver::WhyNot(uidriver::Scope::All()), L"");
  ASSERT_TRUE(uidriver::Press(*box, L"No"));
  EXPECT_EQ(uidriver::WhyNot(scope_), L"");
}

TEST(Uidriver, CaptionPatternsMatchWholeCaptionsWithStars) {
  EXPECT_TRUE(uidriver::CaptionMatches(L"Ordalis", L"Ordalis"));
  EXPECT_FALSE(uidriver::CaptionMatches(L"Ordalis", L"Ordalis 2"));
  EXPECT_TRUE(uidriver::CaptionMatches(L"* - Блокнот", L"Read.Me - Блокнот"));
  EXPECT_FALSE(uidriver::CaptionMatches(L"* - Блокнот", L"Read.Me - Блокнот!"));
  EXPECT_TRUE(uidriver::CaptionMatches(L"*", L""));
  EXPECT_TRUE(uidriver::CaptionMatches(L"a*b*c", L"aXbYbZc"));
}

// ---- The console front-end -------------------------------------------------------------------------

struct DriverRun {
  DWORD code = 0;
  std::string out;
  std::string err;
};

std::string ReadAll(HANDLE h) {
  std::string s;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
  return s;
}

// Runs uidriver.exe with `args`, feeding `script` (UTF-8) to its stdin.
DriverRun RunDriver(const std::wstring& args, const std::string& script) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  EXPECT_TRUE(CreatePipe(&inRead, &inWrite, &sa, 0));
  EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &sa, 0));
  EXPECT_TRUE(CreatePipe(&errRead, &errWrite, &sa, 0));
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  std::wstring exe = Exe(KIT_UIDRIVER_EXE);
  std::wstring commandLine = L"\"" + exe + L"\" " + args;
  PROCESS_INFORMATION pi = {};
  DriverRun run;
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  EXPECT_TRUE(started);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    DWORD written = 0;
    WriteFile(inWrite, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    CloseHandle(inWrite);
    std::thread errReader([&] { run.err = ReadAll(errRead); });
    run.out = ReadAll(outRead);
    errReader.join();
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &run.code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  } else {
    CloseHandle(inWrite);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

std::string StartLine() { return "start '" + std::string(KIT_TESTWIN_EXE) + "'\n"; }

bool ProcessAlive(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
}

// One script from stdin drives a whole session; Cyrillic goes in and comes out as UTF-8. Quoted words
// keep blanks, single quotes keep backslashes.
TEST(UidriverConsole, RunsAScriptFromStdinWithUtf8InAndOut) {
  const DriverRun run = RunDriver(L"-k", StartLine() +
                                       "wait \"Тестовое окно\" 10\n"
                                       "# a comment line\n"
                                       "type \"Тестовое окно\" Edit#1 \"Привет, мир\"\n"
                                       "text \"Тестовое окно\" id=102\n"
                                       "expect text \"Тестовое окно\" Edit#1 \"Привет, мир\"\n"
                                       "settext \"Тестовое окно\" Edit#1 'C:\\new'\n"
                                       "text \"Тестовое окно\" Edit#1\n"
                                       "items \"Тестовое окно\" ComboBox#1\n"
                                       "select \"Тестовое окно\" ListBox#1 Бета\n"
                                       "selected \"Тестовое окно\" ListBox#1\n"
                                       "click \"Тестовое окно\" Флажок\n"
                                       "check \"Тестовое окно\" Флажок\n"
                                       "fails click \"Тестовое окно\" Недоступно\n"
                                       "click \"Тестовое окно\" Сообщение\n"
                                       "msgbox\n"
                                       "press no\n"
                                       "until text \"Тестовое окно\" id=171 \"Ответ: Нет\"\n"
                                       "progress \"Тестовое окно\" msctls_progress32#1\n"
                                       "rect \"Тестовое окно\" Нажми\n"
                                       "close \"Тестовое окно\"\n"
                                       "waitexit\n");
  EXPECT_EQ(run.code, 0u) << run.err;
  // The first line is the started pid.
  const std::size_t firstBreak = run.out.find('\n');
  ASSERT_NE(firstBreak, std::string::npos);
  EXPECT_GT(std::stoul(run.out.substr(0, firstBreak)), 0u);
  EXPECT_EQ(run.out.substr(firstBreak + 1),
            "Эхо: Привет, мир\n"
            "C:\\new\n"
            "Красный\nЗелёный\nСиний\n"
            "Бета\n"
            "1\n"
            "failed as expected: the control is disabled\n"
            "Файл сохранён.\nПродолжить?\n"
            "30\n"
            "10 42 100 26\n"
            "0\n");
  EXPECT_EQ(run.err, "");
}

// A failing command stops the script with exit code 1 and names the line; -k ends what it started.
TEST(UidriverConsole, StopsAtTheFirstFailureAndEndsWhatItStarted) {
  const DriverRun run = RunDriver(L"-k", StartLine() +
                                       "expect text \"Тестовое окно\" id=111 \"Нажатий: 5\"\n"
                                       "echo never\n");
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(run.out.find("never"), std::string::npos);
  EXPECT_NE(run.err.find("stdin line 2: expect text \"Тестовое окно\" id=111 \"Нажатий: 5\": expected "
                         "\"Нажатий: 5\", got \"Нажатий: 0\""),
            std::string::npos)
      << run.err;
  const DWORD pid = static_cast<DWORD>(std::stoul(run.out));
  EXPECT_FALSE(ProcessAlive(pid));

  const DriverRun unknown = RunDriver(L"frobnicate", "");
  EXPECT_EQ(unknown.code, 1u);
  EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
}

// `until` waits for work up to a limit it states, also per unit of work ("10+20*3": 10 s and 20 s for
// each of 3), and gives up at once when a message box opens or the program ends; `waitexit` too.
TEST(UidriverConsole, UntilWaitsForLateWorkAndGivesUpWhenTheProgramCannotGoOn) {
  const DriverRun run = RunDriver(L"-k", StartLine() +
                                       "wait \"Тестовое окно\" 60\n"
                                       "click \"Тестовое окно\" Позже\n"
                                       "until 10+20*3 text \"Тестовое окно\" id=201 \"Позже: 1\"\n"
                                       "click \"Тестовое окно\" Сообщение\n"
                                       "until msgbox \"Файл сохранён.\\nПродолжить?\"\n"
                                       "fails until 600 text \"Тестовое окно\" id=171 \"Ответ: Нет\"\n"
                                       "fails waitexit 600\n"
                                       "press No\n"
                                       "close \"Тестовое окно\"\n"
                                       "waitexit 60\n"
                                       "fails until 600 text \"Тестовое окно\" id=171 \"Ответ: Да\"\n"
                                       "fails timeout 5*x\n");
  EXPECT_EQ(run.code, 0u) << run.err;
  const std::size_t firstBreak = run.out.find('\n');
  ASSERT_NE(firstBreak, std::string::npos);
  const std::string box = "a message box is open: \"Файл сохранён.\nПродолжить?\" while waiting for ";
  EXPECT_EQ(run.out.substr(firstBreak + 1),
            "failed as expected: " + box + "text \"Тестовое окно\" id=171 to give \"Ответ: Нет\"; it gave \"Ответ:\"\n"
            "failed as expected: " + box + "process " + run.out.substr(0, firstBreak) + " to end\n"
            "0\n"
            "failed as expected: the program ended (exit code 0) while waiting for text \"Тестовое окно\" id=171 to "
            "give \"Ответ: Да\"\n"
            "failed as expected: bad seconds\n");
  EXPECT_EQ(run.err, "");
}

// The screenshot handshake, with this test playing the shell: it waits for the request file, writes
// the picture under the requested name and removes the request. Without the folder, a shot is skipped.
TEST(UidriverConsole, ShotHandsTheNameToTheShellAndWaitsForThePicture) {
  testsupport::TempDir dir;
  SetEnvironmentVariableW(L"UIDRIVER_SHOTS", dir.path().wstring().c_str());
  std::atomic<bool> stop{false};
  std::string requested;
  std::thread shell([&] {
    const auto request = dir.path() / ".shot";
    while (!stop) {
      if (std::filesystem::exists(request)) {
        // Read again at the next look when the file could not be read yet (a busy machine).
        std::ifstream in(request);
        std::string line;
        if (!std::getline(in, line) || line.empty()) {
          Sleep(10);
          continue;
        }
        in.close();
        requested = line;
        std::ofstream(dir.path() / (requested + ".png")) << "picture";
        std::filesystem::remove(request);
      }
      Sleep(10);
    }
  });
  const DriverRun run = RunDriver(L"-k", StartLine() + "wait \"Тестовое окно\"\nshot first-page\n");
  stop = true;
  shell.join();
  SetEnvironmentVariableW(L"UIDRIVER_SHOTS", nullptr);
  EXPECT_EQ(run.code, 0u) << run.err;
  EXPECT_EQ(requested, "first-page");
  EXPECT_NE(run.out.find("shot first-page.png\n"), std::string::npos) << run.out;

  const DriverRun noScreen = RunDriver(L"shot page", "");
  EXPECT_EQ(noScreen.code, 0u);
  EXPECT_EQ(noScreen.out, "shot page: not taken, no screen\n");
  EXPECT_EQ(RunDriver(L"shot ../escape", "").code, 1u);  // names stay inside the folder
}

}  // namespace
