// The window layer under Wine: real windows made from tables, handlers run by real messages, state
// read back from the controls themselves. Win32.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/tables.h"
#include "forms/win32/form.h"
#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

using forms::Kind;

// Every program calls InitProgram first; the tests do it once for the whole run.
class FormsEnvironment : public testing::Environment {
 public:
  void SetUp() override { forms::InitProgram("Тест"); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new FormsEnvironment);

std::wstring WindowText(HWND hwnd) {
  wchar_t text[1024] = {};
  GetWindowTextW(hwnd, text, 1024);
  return text;
}

// Dispatches the thread's messages for `ms` milliseconds, or until `done` holds. A test that waits for
// timer ticks waits for them, not for a time in which they ought to have come: a busy machine delays
// them. The limit only ends a test whose ticks never come.
template <class Done>
bool PumpUntil(Done done, DWORD ms = testsupport::kLookupMs) {
  const DWORD end = GetTickCount() + ms;
  while (!done()) {
    if (static_cast<int>(end - GetTickCount()) <= 0) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(1);
  }
  return true;
}
// Dispatches the thread's messages for `ms` milliseconds: for what must not happen meanwhile.
void Pump(DWORD ms) { (void)PumpUntil([] { return false; }, ms); }

// A form whose closing does not end the test program.
class TestForm : public forms::Form {
 public:
  using Form::Form;
  using Form::OnChange;
  using Form::OnClick;
  using Form::OnFilesDropped;
  using Form::OnMouseDown;
  using Form::OnTick;
  int loads = 0;
  bool allowClose = true;

 protected:
  void Load() override { ++loads; }
  bool QueryClose() override { return allowClose; }
};

const forms::Font kBold = {"MS Sans Serif", 8.25f, true};

// name        kind                text                      left  top   width height  look
const forms::ControlSpec kControls[] = {
  {"Label1",   Kind::Label,         "Метка",                  { 120,  120, 2000,  255}, forms::kTransparent, &kBold, forms::kDarkRed},
  {"Label2",   Kind::Label,         "Фон",                    { 120,  420, 2000,  255}, 0, nullptr, forms::kNoColour, forms::kSysHighlightText},
  {"Text1",    Kind::TextBox,       "Имя компании",           { 120,  720, 3000,  285}},
  {"Memo",     Kind::TextBox,       "",                       { 120, 1080, 3000,  600}, forms::kMultiLine},
  {"Command1", Kind::CommandButton, "Продолжить",             {3300,  120, 1500,  375}},
  {"Flat",     Kind::CommandButton, "Плоская",                {3300,  600, 1500,  375}, forms::kGraphical, &kBold, forms::kNoColour, 0x0000FF00u},
  {"Option1",  Kind::OptionButton,  "Я принимаю",             { 120, 1800, 2500,  255}},
  {"Option2",  Kind::OptionButton,  "Я не принимаю",          { 120, 2100, 2500,  255}},
  {"Frame1",   Kind::Frame,         "Information",            {3300, 1080, 2500, 1575}},
  {"InFrame",  Kind::Label,         "Source size:",           { 240,  315,    0,    0}, forms::kTransparent | forms::kAutoSize, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Option3",  Kind::OptionButton,  "Строка",                 { 240,  700, 1500,  255}, forms::kChecked, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Option4",  Kind::OptionButton,  "DWORD",                  { 240, 1000, 1500,  255}, 0, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Check1",   Kind::CheckBox,      "Добавить ярлык",         { 120, 2400, 2500,  375}, 0, nullptr, forms::kNoColour, forms::kNoColour, nullptr, 2},
  {"List1",    Kind::ListBox,       "<сюда>",                 { 120, 2800, 3000,  255}, forms::kAcceptFiles},
  {"pro1",     Kind::ProgressBar,   "",                       { 120, 3200, 3000,  300}},
  {"Rich",     Kind::RichText,      "",                       {3300, 2800, 2500,  900}, forms::kScrollBars},
  {"Reader",   Kind::RichText,      "",                       {3000,  240,  375,  375}, forms::kHidden},
  {"Timer1",   Kind::Timer,         "",                       {   0,    0,    0,    0}, 0, nullptr, forms::kNoColour, forms::kNoColour, nullptr, 50},
  {"Line1",    Kind::Line,          "",                       {   0, 3800, 6000,    0}},
};

forms::FormSpec MakeSpec(const char* name) {
  forms::FormSpec spec{};
  spec.name = name;
  spec.caption = "Ordalis";
  spec.clientWidth = 6000;
  spec.clientHeight = 4000;
  spec.taskbar = false;
  spec.controls = kControls;
  spec.controlCount = sizeof kControls / sizeof kControls[0];
  spec.back = forms::kSysHighlightText;
  return spec;
}

const forms::FormSpec kSpec = MakeSpec("TestForm");

// ---- Text encodings --------------------------------------------------------------------------------

// Cyrillic through code page 1251: the bytes files and the registry hold, to UTF-8 and back.
TEST(Text, CyrillicRoundTripsThroughTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1251u) << "the tests run with LANG=ru_RU.UTF-8";
  const std::string ansi = "\xC8\xEC\xFF \xEA\xEE\xEC\xEF\xE0\xED\xE8\xE8 \xB8";  // "Имя компании ё"
  const std::string utf8 = forms::AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "Имя компании ё");
  EXPECT_EQ(forms::Utf8ToAnsi(utf8), ansi);
  EXPECT_EQ(forms::Widen(utf8), L"Имя компании ё");
  EXPECT_EQ(forms::Narrow(L"Имя компании ё"), utf8);
  EXPECT_EQ(forms::Utf8ToAnsi(""), "");
}

TEST(Text, ACharacterTheCodePageLacksBecomesAQuestionMarkNotALookAlike) {
  // U+2215 DIVISION SLASH would best-fit to "/" and change a path's meaning.
  EXPECT_EQ(forms::Utf8ToAnsi("a\xE2\x88\x95" "b"), "a?b");
}

// ---- Twips ------------------------------------------------------------------------------------------

struct TwipsCase {
  const char* name;
  int twips;
  int dpi;
  int pixels;
};

class Twips : public testing::TestWithParam<TwipsCase> {};

TEST_P(Twips, RoundToTheNearestPixel) {
  EXPECT_EQ(forms::TwipsToPixels(GetParam().twips, GetParam().dpi), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Forms, Twips,
                         testing::Values(TwipsCase{"inch_at_96", 1440, 96, 96}, TwipsCase{"inch_at_120", 1440, 120, 120},
                                         TwipsCase{"one_pixel", 15, 96, 1}, TwipsCase{"under_half", 7, 96, 0},
                                         TwipsCase{"over_half", 8, 96, 1}, TwipsCase{"negative", -120, 96, -8},
                                         TwipsCase{"frame_width", 9525, 96, 635}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Forms, ControlsArePlacedInPixelsOfTheScreensDpi) {
  TestForm form(kSpec);
  form.Create();
  const HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
  const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  RECT rc;
  GetWindowRect(form.textBox("Text1").hwnd(), &rc);
  MapWindowPoints(nullptr, form.hwnd(), reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, forms::TwipsToPixels(120, dpiX));
  EXPECT_EQ(rc.top, forms::TwipsToPixels(720, dpiY));
  EXPECT_EQ(rc.right - rc.left, forms::TwipsToPixels(3000, dpiX));
  EXPECT_EQ(rc.bottom - rc.top, forms::TwipsToPixels(285, dpiY));
  GetClientRect(form.hwnd(), &rc);
  EXPECT_EQ(rc.right, forms::TwipsToPixels(6000, dpiX));
  EXPECT_EQ(rc.bottom, forms::TwipsToPixels(4000, dpiY));
}

// ---- Lifecycle ----------------------------------------------------------------------------------------

// Created on first show, Load once; hidden and shown again it keeps its window and its controls' state;
// Unload destroys it and the next Show starts afresh from the table.
TEST(Forms, LifecycleCreatesOnceKeepsStateWhileHiddenAndUnloadStartsAfresh) {
  TestForm form(kSpec);
  EXPECT_FALSE(form.Created());
  form.Show();
  ASSERT_TRUE(form.Created());
  EXPECT_EQ(form.loads, 1);
  EXPECT_TRUE(IsWindowVisible(form.hwnd()));
  const HWND first = form.hwnd();
  SetWindowTextW(form.textBox("Text1").hwnd(), L"Acme");

  form.Hide();
  EXPECT_FALSE(IsWindowVisible(first));
  form.Show();
  EXPECT_EQ(form.hwnd(), first);
  EXPECT_EQ(form.loads, 1);
  EXPECT_EQ(WindowText(form.textBox("Text1").hwnd()), L"Acme");

  form.Unload();
  EXPECT_FALSE(form.Created());
  EXPECT_FALSE(IsWindow(first));
  form.Show();
  EXPECT_EQ(form.loads, 2);
  EXPECT_EQ(WindowText(form.textBox("Text1").hwnd()), L"Имя компании");
}

// A dialog's "Отмена" unloads its own form from inside the click; a tick may do the same.
TEST(Forms, AHandlerCanUnloadItsOwnForm) {
  TestForm form(kSpec);
  form.OnClick("Command1", [&] { form.Unload(); });
  form.OnTick("Timer1", [&] { form.Unload(); });
  form.Show();
  SendMessageW(form.button("Command1").hwnd(), BM_CLICK, 0, 0);
  EXPECT_FALSE(form.Created());
  form.Show();
  EXPECT_EQ(form.loads, 2);
  EXPECT_TRUE(PumpUntil([&] { return !form.Created(); }));  // the first tick unloads it
}

TEST(Forms, ReadingAControlCreatesTheFormAndRunsLoad) {
  TestForm form(kSpec);
  EXPECT_EQ(form.textBox("Text1").Text(), "Имя компании");
  EXPECT_TRUE(form.Created());
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.loads, 1);
}

TEST(Forms, ClosingAsksQueryClose) {
  TestForm form(kSpec);
  form.Show();
  form.allowClose = false;
  SendMessageW(form.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(form.Created());
  form.allowClose = true;
  SendMessageW(form.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(form.Created());
}

TEST(Forms, WindowLooksFollowTheTable) {
  TestForm form(kSpec);
  form.Create();
  EXPECT_EQ(WindowText(form.hwnd()), L"Ordalis");
  // No task-bar button: owned by the program's hidden window, no WS_EX_APPWINDOW.
  EXPECT_NE(GetWindow(form.hwnd(), GW_OWNER), nullptr);
  EXPECT_EQ(GetWindowLongW(form.hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  const LONG style = GetWindowLongW(form.hwnd(), GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

  forms::FormSpec withTaskbar = MakeSpec("WithTaskbar");
  withTaskbar.taskbar = true;
  withTaskbar.border = forms::Border::Sizable;
  withTaskbar.minButton = true;
  TestForm other(withTaskbar);
  other.Create();
  EXPECT_NE(GetWindowLongW(other.hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_NE(GetWindowLongW(other.hwnd(), GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_NE(GetWindowLongW(other.hwnd(), GWL_STYLE) & WS_MINIMIZEBOX, 0);
}

TEST(Forms, AWindowShownForAnOwnerIsOwnedAndCentredOnIt) {
  forms::FormSpec manual = MakeSpec("Owner");
  manual.start = forms::StartPosition::Manual;
  manual.left = 300;
  manual.top = 300;
  TestForm owner(manual);
  owner.Show();
  forms::FormSpec small = MakeSpec("Varn");
  small.clientWidth = 2865;
  small.clientHeight = 1395;
  small.start = forms::StartPosition::CentreOwner;
  TestForm dialog(small);
  dialog.Show(owner);
  EXPECT_EQ(GetWindow(dialog.hwnd(), GW_OWNER), owner.hwnd());
  RECT a;
  RECT b;
  GetWindowRect(owner.hwnd(), &a);
  GetWindowRect(dialog.hwnd(), &b);
  EXPECT_LE(std::abs((a.left + a.right) / 2 - (b.left + b.right) / 2), 1);
  EXPECT_LE(std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2), 1);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));  // modeless: the owner stays usable
}

TEST(Forms, ProgramFolderIsTheExesFolderInTheAnsiCodePage) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  folder.resize(folder.find_last_of('\\'));
  EXPECT_EQ(forms::ProgramFolder(), folder);
}

TEST(Forms, PlacesTheWindowAsTheTableSays) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  TestForm centred(kSpec);
  centred.Create();
  RECT rc;
  GetWindowRect(centred.hwnd(), &rc);
  EXPECT_LE(std::abs((rc.left + rc.right) / 2 - (work.left + work.right) / 2), 1);
  EXPECT_LE(std::abs((rc.top + rc.bottom) / 2 - (work.top + work.bottom) / 2), 1);

  // Manual: the table places the client area's corner.
  forms::FormSpec manual = MakeSpec("Manual");
  manual.start = forms::StartPosition::Manual;
  manual.left = 465;
  manual.top = 660;
  TestForm placed(manual);
  placed.Create();
  POINT corner{0, 0};
  ClientToScreen(placed.hwnd(), &corner);
  EXPECT_EQ(corner.x, forms::TwipsToPixelsX(465));
  EXPECT_EQ(corner.y, forms::TwipsToPixelsY(660));
  placed.Move(placed.Left() + 1000, placed.Top() + 1000);
  POINT moved{0, 0};
  ClientToScreen(placed.hwnd(), &moved);
  EXPECT_NEAR(moved.x - corner.x, forms::TwipsToPixelsX(1000), 1);
  EXPECT_NEAR(moved.y - corner.y, forms::TwipsToPixelsY(1000), 1);
}

// ---- Controls ------------------------------------------------------------------------------------------

TEST(Controls, EveryKindIsAChildWindowOfItsStandardClass) {
  TestForm form(kSpec);
  form.Create();
  struct Expect {
    const char* name;
    const wchar_t* cls;
  };
  const Expect expected[] = {{"Label1", L"Static"}, {"Text1", L"Edit"}, {"Command1", L"Button"},
                             {"Option1", L"Button"}, {"Check1", L"Button"}, {"List1", L"ListBox"},
                             {"Frame1", L"Button"}, {"pro1", L"msctls_progress32"}, {"Line1", L"Static"}};
  for (const Expect& e : expected) {
    wchar_t cls[64] = {};
    GetClassNameW(form.control(e.name).hwnd(), cls, 64);
    EXPECT_EQ(lstrcmpiW(cls, e.cls), 0) << e.name;
  }
  wchar_t cls[64] = {};
  GetClassNameW(form.control("Rich").hwnd(), cls, 64);
  EXPECT_EQ(std::wstring(cls).find(L"RICHEDIT") == 0 || std::wstring(cls).find(L"RichEdit") == 0, true);
  EXPECT_EQ(WindowText(form.button("Command1").hwnd()), L"Продолжить");
}

TEST(Controls, ButtonClickRunsItsHandlerAndADisabledButtonDoesNot) {
  TestForm form(kSpec);
  int clicks = 0;
  form.OnClick("Command1", [&] { ++clicks; });
  form.Show();
  SendMessageW(form.button("Command1").hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  form.button("Command1").Click();
  EXPECT_EQ(clicks, 2);
  form.button("Command1").SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(form.button("Command1").hwnd()));
  form.button("Command1").Click();
  EXPECT_EQ(clicks, 2);
}

// The option buttons of one container form one group: a click selects one and clears the others of
// that group only. Focus arriving at an option does not select it (the licence page must start with
// neither chosen).
TEST(Controls, OptionButtonsOfOneContainerAreExclusive) {
  TestForm form(kSpec);
  std::vector<std::string> clicked;
  form.OnClick("Option1", [&] { clicked.push_back("Option1"); });
  form.OnClick("Option2", [&] { clicked.push_back("Option2"); });
  form.Show();
  const HWND o1 = form.option("Option1").hwnd();
  const HWND o2 = form.option("Option2").hwnd();
  const HWND o3 = form.option("Option3").hwnd();
  const HWND o4 = form.option("Option4").hwnd();
  EXPECT_EQ(SendMessageW(o1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(o3, BM_GETCHECK, 0, 0), BST_CHECKED);  // kChecked in the table

  SetFocus(o1);
  EXPECT_EQ(GetFocus(), o1);
  EXPECT_EQ(SendMessageW(o1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(clicked.empty());

  SendMessageW(o1, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(o1, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(o2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(o1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(o2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(o3, BM_GETCHECK, 0, 0), BST_CHECKED);  // the frame's group is untouched
  EXPECT_EQ(clicked, (std::vector<std::string>{"Option1", "Option2"}));

  SendMessageW(o4, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(o3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(form.option("Option2").Checked());

  form.option("Option1").SetChecked(true);
  EXPECT_FALSE(form.option("Option2").Checked());
  EXPECT_EQ(clicked.size(), 2u);  // SetChecked runs no handler
}

TEST(Controls, CheckBoxShowsGreyAndAClickTogglesBetweenCheckedAndUnchecked) {
  TestForm form(kSpec);
  int clicks = 0;
  form.OnClick("Check1", [&] { ++clicks; });
  form.Show();
  const HWND box = form.checkBox("Check1").hwnd();
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_INDETERMINATE);  // value 2 in the table
  EXPECT_EQ(form.checkBox("Check1").Value(), 2);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(form.checkBox("Check1").Value(), 1);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(form.checkBox("Check1").Value(), 0);
  EXPECT_EQ(clicks, 2);
  form.checkBox("Check1").SetValue(2);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  form.checkBox("Check1").SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(box));
}

// Change runs for typing and for SetText, once per change, on one line and on several.
TEST(Controls, TextBoxChangeRunsForTypingAndForSetText) {
  TestForm form(kSpec);
  std::vector<std::string> seen;
  form.OnChange("Text1", [&] { seen.push_back(form.textBox("Text1").Text()); });
  int memoChanges = 0;
  form.OnChange("Memo", [&] { ++memoChanges; });
  form.Show();
  const HWND text = form.textBox("Text1").hwnd();
  SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  SendMessageW(text, WM_CHAR, L'Я', 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "Я"}));
  form.textBox("Text1").SetText("C:\\Путь");
  EXPECT_EQ(seen.back(), "C:\\Путь");
  const std::size_t count = seen.size();
  form.textBox("Text1").SetText("C:\\Путь");  // the same text: nothing changes
  EXPECT_EQ(seen.size(), count);

  form.textBox("Memo").SetText("строка 1\r\nстрока 2");
  EXPECT_EQ(memoChanges, 1);
  EXPECT_EQ(form.textBox("Memo").Text(), "строка 1\r\nстрока 2");
  SendMessageW(form.textBox("Memo").hwnd(), WM_CHAR, L'x', 0);
  EXPECT_EQ(memoChanges, 2);
}

// Esc in a multi-line box driven by the dialog manager would close the window (and end the program).
TEST(Controls, EscInAMultiLineBoxDoesNotCloseTheWindow) {
  TestForm form(kSpec);
  form.Show();
  for (const char* name : {"Memo", "Rich"}) {
    const HWND box = form.control(name).hwnd();
    SetFocus(box);
    MSG msg{box, WM_KEYDOWN, VK_ESCAPE, 0x00010001, GetTickCount(), {0, 0}};
    if (!IsDialogMessageW(form.hwnd(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump(50);
    EXPECT_TRUE(form.Created()) << name;
  }
}

// A path too long for its label loses folders in the middle on the screen, but the label's text (what
// a screen reader or a driver reads) stays the whole path.
TEST(Controls, APathLabelKeepsItsWholeTextOnOneLine) {
  static const forms::ControlSpec controls[] = {
      {"Label1", Kind::Label, "", {120, 120, 1500, 255}, forms::kPathEllipsis}};
  static const forms::FormSpec spec = {"PathForm", "Путь", 2000, 600, forms::Border::FixedDialog, false, false, true,
                                       forms::StartPosition::CentreScreen, 0, 0, forms::kNoColour, 0, controls, 1};
  TestForm form(spec);
  const std::string path = R"(C:\Program Files\Ромашка\очень длинная папка\ещё одна\Ромашка_Редактор_4471)";
  form.label("Label1").SetText(path);
  const HWND hwnd = form.label("Label1").hwnd();
  EXPECT_EQ(form.label("Label1").Text(), path);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & SS_ELLIPSISMASK, SS_PATHELLIPSIS);
  // One line: the text is not wrapped into a second line hidden below the label.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK, SS_LEFT);
}

TEST(Controls, MouseDownRunsAfterTheControlTookTheClick) {
  TestForm form(kSpec);
  form.OnMouseDown("Text1", [&] { form.textBox("Text1").SetText(""); });
  form.Show();
  const HWND text = form.textBox("Text1").hwnd();
  SendMessageW(text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(text, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(WindowText(text), L"");
  SetWindowTextW(text, L"ключ");
  SetFocus(form.button("Command1").hwnd());
  SetFocus(text);  // the keyboard leaves the text alone
  EXPECT_EQ(WindowText(text), L"ключ");
}

TEST(Controls, ProgressBarKeepsFractionalValuesExactly) {
  TestForm form(kSpec);
  form.Create();
  forms::ProgressBar& bar = form.progressBar("pro1");
  const HWND hwnd = bar.hwnd();
  bar.SetValue(33.333332f);
  EXPECT_EQ(bar.Value(), 33.333332f);
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), 3333);
  bar.SetValue(0.5f);
  EXPECT_EQ(bar.Value(), 0.5f);
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), 50);
  bar.SetValue(100.00001f);  // a sum of thirds may end just above 100
  EXPECT_EQ(bar.Value(), 100.0f);
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), 10000);
  bar.SetValue(-1.0f);
  EXPECT_EQ(bar.Value(), 0.0f);
}

TEST(Controls, LabelsTakeTheirTextAndAutoSizedOnesTheirTextsSize) {
  TestForm form(kSpec);
  form.Create();
  forms::Label& label = form.label("InFrame");
  RECT before;
  GetWindowRect(label.hwnd(), &before);
  EXPECT_GT(before.right - before.left, 10);  // sized to "Source size:", not the table's 0
  label.SetText("Source size: a much longer text");
  RECT after;
  GetWindowRect(label.hwnd(), &after);
  EXPECT_GT(after.right - after.left, before.right - before.left);
  EXPECT_EQ(label.Text(), "Source size: a much longer text");
  label.SetVisible(false);
  EXPECT_FALSE(label.Visible());
}

// A frame holds its controls as child windows, placed relative to the frame.
TEST(Controls, FrameHoldsItsLabelsRelativeToItself) {
  TestForm form(kSpec);
  int clicks = 0;
  form.OnClick("Option4", [&] { ++clicks; });
  form.Create();
  const HWND frame = form.control("Frame1").hwnd();
  const HWND inner = form.label("InFrame").hwnd();
  EXPECT_EQ(GetParent(inner), frame);
  RECT rc;
  GetWindowRect(inner, &rc);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, forms::TwipsToPixelsX(240));
  EXPECT_EQ(rc.top, forms::TwipsToPixelsY(315));
  // Notifications of controls in the frame reach the form's handlers.
  SendMessageW(form.option("Option4").hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

// Colours as the tables write them: a transparent label paints no background, others their colour
// (system colours included), a graphical button its back colour.
TEST(Controls, ColoursFollowTheTable) {
  TestForm form(kSpec);
  form.Show();
  const HDC dc = CreateCompatibleDC(nullptr);
  const LRESULT transparent = SendMessageW(form.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(form.label("Label1").hwnd()));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(transparent), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(dc), RGB(0x80, 0, 0));
  SendMessageW(form.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(form.label("Label2").hwnd()));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_HIGHLIGHTTEXT));
  // An option button on the form takes the form's background.
  SendMessageW(form.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(form.option("Option1").hwnd()));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_HIGHLIGHTTEXT));

  // The graphical button drawn into a bitmap of our own.
  const HWND flat = form.button("Flat").hwnd();
  EXPECT_EQ(GetWindowLongW(flat, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  const HDC screen = GetDC(nullptr);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 25);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(flat));
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = flat;
  item.hDC = dc;
  item.rcItem = {0, 0, 100, 25};
  SendMessageW(GetParent(flat), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(GetPixel(dc, 5, 12), RGB(0, 0xFF, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Fonts are made once per window: controls of the same face, size and weight share one.
TEST(Controls, FontsAreSharedAndSetFontSizeKeepsFaceAndWeight) {
  TestForm form(kSpec);
  form.Create();
  auto fontOf = [](HWND hwnd) { return reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)); };
  EXPECT_EQ(fontOf(form.label("Label1").hwnd()), fontOf(form.button("Flat").hwnd()));
  EXPECT_EQ(fontOf(form.label("Label2").hwnd()), fontOf(form.textBox("Text1").hwnd()));
  EXPECT_NE(fontOf(form.label("Label1").hwnd()), fontOf(form.label("Label2").hwnd()));
  LOGFONTW before{};
  GetObjectW(fontOf(form.label("Label1").hwnd()), sizeof before, &before);
  EXPECT_EQ(before.lfCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(before.lfWeight, FW_BOLD);

  form.listBox("List1").SetFontSize(7.0f);
  LOGFONTW after{};
  GetObjectW(fontOf(form.listBox("List1").hwnd()), sizeof after, &after);
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(after.lfHeight, -MulDiv(7, dpi, 72));
  EXPECT_EQ(after.lfCharSet, RUSSIAN_CHARSET);
}

// ---- Timer ------------------------------------------------------------------------------------------

// A tick that shows a message box keeps dispatching WM_TIMER; the tick handler must not run again
// until it has returned. The nested loop below stands in for the message box.
TEST(Timer, ATickNeverStartsWhileAnotherOneRuns) {
  TestForm form(kSpec);
  int ticks = 0;
  int depth = 0;
  int reentries = 0;
  int timerMessagesWhileInside = 0;
  form.OnTick("Timer1", [&] {
    if (++depth > 1) ++reentries;
    ++ticks;
    if (ticks == 1) {
      form.timer("Timer1").SetInterval(10);
      const DWORD end = GetTickCount() + testsupport::kLookupMs;
      while (timerMessagesWhileInside <= 3 && static_cast<int>(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_TIMER && msg.hwnd == form.hwnd()) ++timerMessagesWhileInside;
          DispatchMessageW(&msg);
        }
        Sleep(1);
      }
    }
    --depth;
  });
  form.Show();
  EXPECT_TRUE(PumpUntil([&] { return ticks > 1; }));  // the timer goes on afterwards
  EXPECT_GT(timerMessagesWhileInside, 3);             // ticks did arrive meanwhile ...
  EXPECT_EQ(reentries, 0);                            // ... and were dropped
}

// The interval can change from inside the tick, and an interval of 0 keeps the timer running.
TEST(Timer, IntervalSetInsideTheTickAndZeroKeepsTicking) {
  TestForm form(kSpec);
  int ticks = 0;
  form.OnTick("Timer1", [&] {
    ++ticks;
    form.timer("Timer1").SetInterval(0);
  });
  form.Show();
  EXPECT_EQ(form.timer("Timer1").Interval(), 50);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));  // a timer that stopped at 0 would have ticked once
  EXPECT_EQ(form.timer("Timer1").Interval(), 0);
  form.timer("Timer1").SetEnabled(false);
  const int stopped = ticks;
  Pump(100);
  EXPECT_EQ(ticks, stopped);
}

int timerMessages = 0;
LRESULT CALLBACK CountTimerMessages(int code, WPARAM wp, LPARAM lp) {
  const auto* msg = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == WM_TIMER) ++timerMessages;
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A timer of a few milliseconds keeps its pace in the program's loop, which waits for its deadline:
// the system timer, which never fires sooner than every 10 ms, delivers only a fraction of the ticks.
TEST(Timer, AShortIntervalIsKeptByTheProgramsLoopNotBySystemTimerMessages) {
  TestForm form(kSpec);
  int ticks = 0;
  form.OnTick("Timer1", [&] { ++ticks; });
  form.Show();
  form.timer("Timer1").SetInterval(1);
  timerMessages = 0;
  const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountTimerMessages, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // A limit far above 200 ticks of 1 ms on a slow machine.
  EXPECT_TRUE(forms::PumpUntil([&] { return ticks >= 200; }, 60000));
  UnhookWindowsHookEx(hook);
  form.timer("Timer1").SetEnabled(false);
  EXPECT_LT(timerMessages, ticks / 2);
}

// ---- Repainting ------------------------------------------------------------------------------------

// A status line whose rectangle reaches down over a progress bar: its text takes the top line only.
const forms::ControlSpec kStatusControls[] = {
  // name     kind                text      left  top   width height  look
  {"status",  Kind::Label,        "Начало", { 120,  120, 4000,  615}, forms::kTransparent | forms::kPathEllipsis},
  {"bar",     Kind::ProgressBar,  "",       { 120,  400, 4000,  300}},
};

// Counts the paints that each window is sent (a repaint made at once, as RedrawWindow's is).
std::map<HWND, int> paints;
LRESULT CALLBACK CountPaints(int code, WPARAM wp, LPARAM lp) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && call->message == WM_PAINT) ++paints[call->hwnd];
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A new text repaints what the old and the new text cover; a text set again repaints nothing.
TEST(Repainting, ALabelsNewTextLeavesTheBarUnderTheRestOfItsRectangleAlone) {
  forms::FormSpec spec = MakeSpec("StatusForm");
  spec.controls = kStatusControls;
  spec.controlCount = sizeof kStatusControls / sizeof kStatusControls[0];
  TestForm form(spec);
  form.Show();
  forms::PumpUntil([] { return false; }, 100);
  const HWND status = form.control("status").hwnd();
  const HWND bar = form.control("bar").hwnd();
  paints.clear();
  const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountPaints, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  form.label("status").SetText("C:\\Program Files\\Ромашка\\Редактор\\редактор.exe");
  const int afterChange = paints[status];
  form.label("status").SetText("C:\\Program Files\\Ромашка\\Редактор\\редактор.exe");
  const int afterSame = paints[status];
  UnhookWindowsHookEx(hook);
  EXPECT_GE(afterChange, 1);          // the new text is drawn ...
  EXPECT_EQ(paints[bar], 0);          // ... and the bar below it is not
  EXPECT_EQ(afterSame, afterChange);  // the same text again draws nothing
  EXPECT_EQ(WindowText(status), L"C:\\Program Files\\Ромашка\\Редактор\\редактор.exe");
}

// A bar moved many times at once shows its position at once to whoever reads it, and is drawn in the
// program's loop: the paints that moving it causes are held back, not lost.
TEST(Repainting, AMovedBarReportsItsPositionAtOnceAndIsDrawnByTheLoop) {
  TestForm form(kSpec);
  form.Show();
  forms::ProgressBar& bar = form.progressBar("pro1");
  RECT rc;
  GetClientRect(bar.hwnd(), &rc);
  const auto middle = [&] {
    const HDC dc = GetDC(bar.hwnd());
    const COLORREF pixel = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    ReleaseDC(bar.hwnd(), dc);
    return pixel;
  };
  forms::PumpUntil([] { return false; }, 200);
  const COLORREF empty = middle();
  for (int i = 1; i <= 100; ++i) bar.SetValue(static_cast<float>(i));
  EXPECT_EQ(SendMessageW(bar.hwnd(), PBM_GETPOS, 0, 0), 10000);
  // Frames come at most a few times the time a frame takes apart: far within this.
  forms::PumpUntil([&] { return middle() != empty; }, 10000);
  EXPECT_NE(middle(), empty);

  bar.SetValue(0);  // and back
  forms::PumpUntil([&] { return middle() == empty; }, 10000);
  EXPECT_EQ(middle(), empty);
}

// ---- Rich text ----------------------------------------------------------------------------------------

class RichTextFile : public testing::Test {
 protected:
  void SetUp() override { form_.Create(); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    testsupport::WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return path;
  }
  forms::RichText& box() { return form_.richText("Rich"); }
  testsupport::TempDir dir_;
  TestForm form_{kSpec};
};

TEST_F(RichTextFile, ShowsRtfFormattedAndKeepsTheFilesBytes) {
  const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                          "{\\b \\'cf\\'f0\\'e8\\'ed\\'ff\\'f2\\'fc} \\'f1\\'ee\\'e3\\'eb\\'e0\\'f8\\'e5\\'ed\\'e8\\'e5\\par}";
  ASSERT_TRUE(box().LoadFile(Write("licence.txt", rtf)));
  const std::string text = box().Text();
  EXPECT_EQ(text.find("{\\rtf"), std::string::npos);
  EXPECT_EQ(text.rfind("Принять соглашение", 0), 0u) << text;
  EXPECT_EQ(box().FileText(), rtf);
  // The first word is bold, the rest is not.
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(box().hwnd(), EM_SETSEL, 0, 3);
  SendMessageW(box().hwnd(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  EXPECT_TRUE((format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD));
  SendMessageW(box().hwnd(), EM_SETSEL, 9, 12);
  SendMessageW(box().hwnd(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  EXPECT_FALSE(format.dwEffects & CFE_BOLD);
}

// Plain text in code page 1251, with bare line feeds: shown as text, and FileText() has the file's own
// bytes (the control itself would report its paragraphs with CR).
TEST_F(RichTextFile, ShowsPlainTextAsTextAndKeepsItsLineFeeds) {
  const std::string plain = "Acme`\n\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0`\nwriter/exe`\n";  // Редактор
  ASSERT_TRUE(box().LoadFile(Write("deploy.ini", plain)));
  EXPECT_EQ(box().FileText(), plain);
  const std::string text = box().Text();
  EXPECT_NE(text.find("Acme`"), std::string::npos);
  EXPECT_NE(text.find("Редактор`"), std::string::npos) << text;
  EXPECT_NE(text.find("writer/exe`"), std::string::npos);
}

TEST_F(RichTextFile, AFileThatCannotBeReadLeavesTheBoxAsItWas) {
  ASSERT_TRUE(box().LoadFile(Write("a.txt", "first")));
  EXPECT_FALSE(box().LoadFile(dir_.File("missing.txt")));
  EXPECT_EQ(box().Text(), "first");
  EXPECT_EQ(box().FileText(), "first");
}

// A box that is never shown only reads its file: it keeps a long unbroken line as one line instead of
// wrapping it into a box a few pixels wide (which took half a minute under Wine for 32 K characters).
TEST_F(RichTextFile, AHiddenBoxDoesNotWrapLines) {
  const std::string path = Write("long.ini", std::string(2000, 'A'));
  ASSERT_TRUE(box().LoadFile(path));
  ASSERT_TRUE(form_.richText("Reader").LoadFile(path));
  EXPECT_GT(SendMessageW(box().hwnd(), EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(form_.richText("Reader").hwnd(), EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(form_.richText("Reader").FileText().size(), 2000u);
}

TEST_F(RichTextFile, SetRtfTakesUtf8Source) {
  box().SetRtf("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 MS Sans Serif;}}\\f0\\fs17 Здесь находится текст!}");
  EXPECT_EQ(box().Text(), "Здесь находится текст!");
}

// ---- File drops ----------------------------------------------------------------------------------------

class ListDrops : public testing::Test {
 protected:
  void SetUp() override {
    form_.OnFilesDropped("List1", [this](const std::vector<std::string>& files) {
      for (const auto& file : files) {
        dropped_.push_back(file);
        form_.listBox("List1").AddItem(file);
      }
    });
    form_.Show();
  }
  TestForm form_{kSpec};
  std::vector<std::string> dropped_;
};

TEST_F(ListDrops, TheTablesTextIsTheListsFirstItem) {
  EXPECT_EQ(form_.listBox("List1").Count(), 1);
  EXPECT_EQ(form_.listBox("List1").Item(0), "<сюда>");
  form_.listBox("List1").Clear();
  EXPECT_EQ(form_.listBox("List1").Count(), 0);
  EXPECT_EQ(form_.listBox("List1").Item(3), "");
}

TEST_F(ListDrops, WmDropFilesDeliversTheFullPathsInOrder) {
  const HGLOBAL drop = uidriver::NewHdrop({L"C:\\Программы\\writer.exe", L"C:\\lib\\x\\grid.ocx", L"D:\\read.me"});
  SendMessageW(form_.listBox("List1").hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  EXPECT_EQ(dropped_, (std::vector<std::string>{"C:\\Программы\\writer.exe", "C:\\lib\\x\\grid.ocx", "D:\\read.me"}));
  EXPECT_EQ(form_.listBox("List1").Count(), 4);
  EXPECT_EQ(form_.listBox("List1").Item(1), "C:\\Программы\\writer.exe");
}

TEST_F(ListDrops, OleDropOfFilesDeliversTheirPaths) {
  IDropTarget* target = form_.listBox("List1").dropTarget();
  ASSERT_NE(target, nullptr);
  IDataObject* files = uidriver::NewFileDataObject({L"C:\\a.exe", L"C:\\b.dll"});
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(files, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(files, 0, POINTL{10, 10}, &effect), S_OK);
  files->Release();
  EXPECT_EQ(dropped_, (std::vector<std::string>{"C:\\a.exe", "C:\\b.dll"}));
}

// Wine reads an HDROP that lists no files as one empty name: it is no file, and nothing runs.
TEST_F(ListDrops, AnHdropListingNoFilesRunsNothing) {
  SendMessageW(form_.listBox("List1").hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(uidriver::NewHdrop({})), 0);
  IDataObject* none = uidriver::NewFileDataObject({});
  DWORD effect = DROPEFFECT_COPY;
  form_.listBox("List1").dropTarget()->Drop(none, 0, POINTL{10, 10}, &effect);
  none->Release();
  EXPECT_TRUE(dropped_.empty());
  EXPECT_EQ(form_.listBox("List1").Count(), 1);
}

TEST_F(ListDrops, ADropWithoutFilesIsRefusedAndIgnored) {
  IDropTarget* target = form_.listBox("List1").dropTarget();
  ASSERT_NE(target, nullptr);
  IDataObject* text = uidriver::NewFileDataObject({}, false);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(text, MK_LBUTTON, POINTL{10, 10}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target->Drop(text, 0, POINTL{10, 10}, &effect);
  text->Release();
  EXPECT_TRUE(dropped_.empty());
  EXPECT_EQ(form_.listBox("List1").Count(), 1);
}

// ---- Window size pin ------------------------------------------------------------------------------------

TEST(Forms, PinnedSizeSnapsBackAfterEveryChangeAlsoAroundMinimising) {
  forms::FormSpec spec = MakeSpec("Pinned");
  spec.border = forms::Border::Sizable;
  spec.minButton = true;
  spec.pinWidth = 5790;
  spec.pinHeight = 4290;
  TestForm form(spec);
  form.Show();
  const int width = forms::TwipsToPixelsX(5790);
  const int height = forms::TwipsToPixelsY(4290);
  auto size = [&] {
    RECT rc;
    GetWindowRect(form.hwnd(), &rc);
    return std::make_pair(static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top));
  };
  EXPECT_EQ(size(), std::make_pair(width, height));  // at its first showing too
  SetWindowPos(form.hwnd(), nullptr, 0, 0, width + 200, height - 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(size(), std::make_pair(width, height));
  ShowWindow(form.hwnd(), SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(form.hwnd()));
  SetWindowPos(form.hwnd(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(form.hwnd(), SW_RESTORE);
  EXPECT_FALSE(IsIconic(form.hwnd()));
  EXPECT_EQ(size(), std::make_pair(width, height));
}

// ---- Directory and drive lists -----------------------------------------------------------------------

const forms::ControlSpec kBrowserControls[] = {
  {"DriveDir", Kind::DriveList, "",     {120,  120, 3615,  315}},
  {"DirS",     Kind::DirList,   "",     {120,  480, 3615, 3240}},
  {"patho",    Kind::TextBox,   "Путь", {120, 3840, 3495,  285}},
};

forms::FormSpec BrowserSpec() {
  forms::FormSpec spec{};
  spec.name = "FrmOptionDir";
  spec.caption = "Обзор";
  spec.clientWidth = 3795;
  spec.clientHeight = 4830;
  spec.border = forms::Border::FixedSingle;
  spec.controls = kBrowserControls;
  spec.controlCount = 3;
  return spec;
}
const forms::FormSpec kBrowser = BrowserSpec();

class DirListPaths : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "Acme" / "Writer");
    std::filesystem::create_directories(dir_.path() / "Beta");
    root_ = forms::AnsiToUtf8(dir_.path().string());
    form_.OnChange("DirS", [this] {
      ++changes_;
      form_.textBox("patho").SetText(form_.dirList("DirS").Path());
    });
    form_.Create();
  }
  forms::DirList& list() { return form_.dirList("DirS"); }
  testsupport::TempDir dir_;
  std::string root_;
  TestForm form_{kBrowser};
  int changes_ = 0;
};

TEST_F(DirListPaths, StartsAtTheProcesssCurrentFolder) {
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(lstrcmpiW(forms::Widen(list().Path()).c_str(), current), 0) << list().Path();
  EXPECT_EQ(form_.textBox("patho").Text(), "Путь");
  EXPECT_EQ(changes_, 0);
}

TEST_F(DirListPaths, ADriveRootKeepsItsBackslashOtherFoldersHaveNone) {
  ASSERT_TRUE(list().SetPath("c:\\"));
  EXPECT_EQ(list().Path(), "C:\\");
  ASSERT_TRUE(list().SetPath("C:"));  // the drive's current folder
  ASSERT_TRUE(list().SetPath(root_ + "\\Acme\\"));
  EXPECT_EQ(list().Path(), root_ + "\\Acme");
  EXPECT_EQ(form_.textBox("patho").Text(), root_ + "\\Acme");
  ASSERT_TRUE(list().SetPath(root_ + "\\Acme\\Writer\\..\\..\\Beta"));
  EXPECT_EQ(list().Path(), root_ + "\\Beta");
}

TEST_F(DirListPaths, AMoveIntoAFolderThatDoesNotExistKeepsThePreviousPath) {
  ASSERT_TRUE(list().SetPath(root_ + "\\Acme"));
  const int changes = changes_;
  EXPECT_FALSE(list().SetPath(root_ + "\\Acme\\Missing"));
  EXPECT_FALSE(list().SetPath("Путь"));
  EXPECT_FALSE(list().SetPath(""));
  EXPECT_EQ(list().Path(), root_ + "\\Acme");
  EXPECT_EQ(changes_, changes);
  // The folder walk: the current folder advances only into folders that exist.
  EXPECT_TRUE(list().SetPath(list().Path() + "\\Writer"));
  EXPECT_EQ(list().Path(), root_ + "\\Acme\\Writer");
}

TEST_F(DirListPaths, ChangeRunsOnlyWhenThePathChanges) {
  ASSERT_TRUE(list().SetPath(root_));
  const int changes = changes_;
  EXPECT_TRUE(list().SetPath(root_ + "\\"));
  EXPECT_EQ(changes_, changes);
  ASSERT_TRUE(list().SetPath(root_ + "\\Beta"));
  EXPECT_EQ(changes_, changes + 1);
}

// The classic layout: the path's folders from the root down, then the folders inside the current one;
// a double click moves into one.
TEST_F(DirListPaths, ShowsThePathThenItsFoldersAndOpensOneOnDoubleClick) {
  ASSERT_TRUE(list().SetPath(root_));
  const HWND hwnd = list().hwnd();
  const int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
  std::vector<std::wstring> items;
  for (int i = 0; i < count; ++i) {
    wchar_t text[MAX_PATH] = {};
    SendMessageW(hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items.front().substr(1), L":\\");
  EXPECT_EQ(items[items.size() - 2], L"Acme");
  EXPECT_EQ(items.back(), L"Beta");
  const auto current = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
  EXPECT_EQ(current, count - 3);  // the current folder, just above its subfolders

  SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(count - 2), 0);
  SendMessageW(form_.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), LBN_DBLCLK), reinterpret_cast<LPARAM>(hwnd));
  EXPECT_EQ(list().Path(), root_ + "\\Acme");
  list().Open(0);
  EXPECT_EQ(list().Path().size(), 3u);  // the root
}

TEST_F(DirListPaths, DriveListSwitchesDrivesAndRefusesAbsentOnes) {
  forms::DriveList& drives = form_.driveList("DriveDir");
  int driveChanges = 0;
  form_.OnChange("DriveDir", [&] {
    ++driveChanges;
    EXPECT_TRUE(list().SetDrive(drives.Drive()));
  });
  // The tests run on Z: (the Linux root) or C:; each is switched to in turn.
  const std::string start = drives.Drive();
  ASSERT_TRUE(start == "c:" || start == "z:") << start;
  const std::string other = start == "c:" ? "Z:\\" : "C:";
  ASSERT_TRUE(drives.SetDrive(other));
  EXPECT_NE(drives.Drive(), start);
  EXPECT_EQ(list().Path()[0], other[0]);
  ASSERT_TRUE(drives.SetDrive(start));
  EXPECT_EQ(drives.Drive(), start);
  EXPECT_EQ(list().Path().substr(0, 2), std::string(1, static_cast<char>(std::toupper(start[0]))) + ":");
  EXPECT_EQ(driveChanges, 2);
  EXPECT_TRUE(drives.SetDrive(start));  // already there: no change
  EXPECT_EQ(driveChanges, 2);
  EXPECT_FALSE(drives.SetDrive("q:"));
  EXPECT_FALSE(list().SetDrive("q:"));
  EXPECT_EQ(drives.Drive(), start);
}

// ---- System menu, input box -------------------------------------------------------------------------

TEST(Forms, RemoveCloseMenuTakesTheCloseCommandAndItsSeparator) {
  TestForm form(kSpec);
  form.Show();
  const HMENU menu = GetSystemMenu(form.hwnd(), FALSE);
  const int before = GetMenuItemCount(menu);
  ASSERT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  forms::RemoveCloseMenu(form);
  EXPECT_EQ(GetMenuItemCount(menu), before - 2);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// A top-level window of this thread (never one of a test running beside this one).
struct WindowQuery {
  const wchar_t* cls;
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lp) {
  auto& q = *reinterpret_cast<WindowQuery*>(lp);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (lstrcmpiW(name, q.cls) != 0 || !IsWindowVisible(hwnd)) return TRUE;
  if (q.title != nullptr && WindowText(hwnd) != q.title) return TRUE;
  q.found = hwnd;
  return FALSE;
}

HWND FindOwnWindow(const wchar_t* cls, const wchar_t* title) {
  WindowQuery query{cls, title, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// Answers the input box from a timer, as a user would: types into its text box and presses a button.
struct InputAnswer {
  std::wstring text;
  bool ok;
  bool done = false;
  std::wstring prompt;
  bool byEnter = false;
  HWND owner = nullptr;
  bool ownerDisabled = false;
};
InputAnswer* answer = nullptr;

void CALLBACK AnswerInputBox(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND box = FindOwnWindow(L"forms.Form", L"Обзор");
  if (box == nullptr || !IsWindowVisible(box) || answer->done) return;
  answer->done = true;
  KillTimer(nullptr, id);
  HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
  HWND label = FindWindowExW(box, nullptr, L"Static", nullptr);
  answer->prompt = WindowText(label);
  answer->ownerDisabled = answer->owner != nullptr && !IsWindowEnabled(answer->owner);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer->text.c_str()));
  if (answer->byEnter) {  // through the modal loop, as a key press arrives
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  HWND button = FindWindowExW(box, nullptr, L"Button", answer->ok ? L"OK" : L"Отмена");
  SendMessageW(button, BM_CLICK, 0, 0);
}

TEST(Forms, InputBoxReturnsTheTextOrNothingWhenCancelled) {
  TestForm owner(kSpec);
  owner.Show();
  InputAnswer ok{L"Новая папка", true, false, L""};
  ok.owner = owner.hwnd();
  answer = &ok;
  SetTimer(nullptr, 0, 20, AnswerInputBox);
  const auto typed = forms::InputBox(&owner, "Введите имя папки", "Обзор");
  EXPECT_TRUE(ok.done);
  EXPECT_EQ(ok.prompt, L"Введите имя папки");
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(*typed, "Новая папка");
  EXPECT_TRUE(ok.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));

  InputAnswer cancel{L"ignored", false, false, L""};
  answer = &cancel;
  SetTimer(nullptr, 0, 20, AnswerInputBox);
  EXPECT_FALSE(forms::InputBox(&owner, "Введите имя папки", "Обзор").has_value());
  EXPECT_TRUE(cancel.done);

  InputAnswer enter{L"Enter", true, false, L""};
  enter.byEnter = true;
  answer = &enter;
  SetTimer(nullptr, 0, 20, AnswerInputBox);
  const auto entered = forms::InputBox(&owner, "Введите имя папки", "Обзор");
  ASSERT_TRUE(entered.has_value());
  EXPECT_EQ(*entered, "Enter");
  answer = nullptr;
}

// The message box carries the program's title; it is modal to its owner.
std::wstring boxTitle;
std::wstring boxText;
void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND box = FindOwnWindow(L"#32770", nullptr);
  if (box == nullptr) return;
  KillTimer(nullptr, id);
  boxTitle = WindowText(box);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextLengthW(child) > 0) boxText = WindowText(child);
  }
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST(Forms, MessageBoxShowsTheProgramsTitle) {
  TestForm owner(kSpec);
  owner.Show();
  SetTimer(nullptr, 0, 20, CloseMessageBox);
  forms::MsgBox(&owner, "Внимание! Ошибка №05!", forms::MsgIcon::Exclamation);
  EXPECT_EQ(boxTitle, L"Тест");
  EXPECT_EQ(boxText, L"Внимание! Ошибка №05!");
  EXPECT_EQ(forms::ProgramTitle(), "Тест");
}

// The yes/no box offers the system's two buttons, in Russian, and says which one was pressed.
const wchar_t* pressYesNo = nullptr;  // the button the timer presses
std::vector<std::wstring> yesNoButtons;
void CALLBACK AnswerYesNo(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND box = FindOwnWindow(L"#32770", nullptr);
  if (box == nullptr) return;
  KillTimer(nullptr, id);
  yesNoButtons.clear();
  HWND pressed = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Button") != 0 || !IsWindowVisible(child)) continue;
    std::wstring text = WindowText(child);
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    yesNoButtons.push_back(text);
    if (text == pressYesNo) pressed = child;
  }
  if (pressed != nullptr) PostMessageW(box, WM_COMMAND, GetDlgCtrlID(pressed), 0);
}

TEST(Forms, YesNoBoxSaysWhichButtonWasPressed) {
  TestForm owner(kSpec);
  owner.Show();
  for (const auto& [button, answer] : {std::pair{L"Да", forms::MsgAnswer::Yes}, std::pair{L"Нет", forms::MsgAnswer::No}}) {
    pressYesNo = button;
    SetTimer(nullptr, 0, 20, AnswerYesNo);
    EXPECT_EQ(forms::MsgBox(&owner, "Удалить?", forms::MsgIcon::Question, forms::MsgButtons::YesNo), answer);
    EXPECT_EQ(yesNoButtons, (std::vector<std::wstring>{L"Да", L"Нет"}));
  }
}

}  // namespace
