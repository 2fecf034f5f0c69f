// Tests of the pack creator's windows under Wine, in this process: their look, the size pin, the
// placement chain, drops on the two lists through their real drop targets, the registry items of step
// 4, and the build that loading step 5 runs, on a file system in memory. Win32.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "kitwright/app.h"
#include "answerer.h"
#include "memoryfs.h"
#include "uidriver.h"
#include "waits.h"

namespace {

using kitwright::Stage;

class KitwrightEnvironment : public testing::Environment {
 public:
  void SetUp() override { forms::InitProgram("Ordalis Install Kitwright"); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new KitwrightEnvironment);

// One fraction, drawn every time.
class Draws : public kitwright::RandomSource {
 public:
  explicit Draws(double fraction) : fraction_(fraction) {}
  double Fraction() override { return fraction_; }

 private:
  double fraction_;
};

std::wstring TextOf(forms::Form& form, const char* name) { return uidriver::Text(form.control(name).hwnd()); }
std::vector<std::wstring> ItemsOf(forms::Form& form, const char* name) {
  return uidriver::Items(form.control(name).hwnd()).value_or(std::vector<std::wstring>{});
}
bool Shown(forms::Form& form) { return form.Created() && IsWindowVisible(form.hwnd()) != FALSE; }
bool ShownControl(forms::Form& form, const char* name) { return uidriver::Visible(form.control(name).hwnd()); }

void Click(forms::Form& form, const char* name) {
  const uidriver::Result result = uidriver::Click(form.control(name).hwnd());
  ASSERT_TRUE(result.ok()) << name << ": " << uidriver::Narrow(result.error);
}

void Type(forms::Form& form, const char* name, const std::wstring& text) {
  const uidriver::Result result = uidriver::Type(form.control(name).hwnd(), text);
  ASSERT_TRUE(result.ok()) << name << ": " << uidriver::Narrow(result.error);
}

// Files dropped on a list as the shell drops them: a data object carrying CF_HDROP, handed to the
// list's registered drop target.
void Drop(forms::Form& form, const std::vector<std::wstring>& paths) {
  IDropTarget* target = form.listBox("List1").dropTarget();
  ASSERT_NE(target, nullptr);
  IDataObject* data = uidriver::NewFileDataObject(paths);
  DWORD effect = DROPEFFECT_COPY;
  POINTL at{10, 10};
  ASSERT_EQ(target->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->Drop(data, 0, at, &effect), S_OK);
  data->Release();
}

// The wizard with the pack creator in C:\Tools (of a file system in memory) and its two programs.
class Wizard : public testing::Test {
 protected:
  Wizard() : draws_(0.4471), app_("C:\\Tools", fs_, &draws_) {
    fs_.AddFile("C:\\Tools\\install.exe", "MZ install");
    fs_.AddFile("C:\\Tools\\auxrunner.exe", "MZ auxrunner");
  }
  // Through the start window to step n (1 to 4).
  void ToStep(int n) {
    app_.Start();
    Click(app_.main(), "Command1");
    if (n >= 2) Click(app_.main1(), "Command1");
    if (n >= 3) Click(app_.main2(), "Command1");
    if (n >= 4) Click(app_.main3(), "Command1");
  }

  testsupport::MemoryFs fs_;
  Draws draws_;
  kitwright::App app_;
};

// ---- One look, the size pin, the placement chain.

TEST_F(Wizard, EveryWindowHasTheOneLookAndItsPinnedSize) {
  ToStep(4);
  struct Pin {
    forms::Form* form;
    int width, height;
  };
  const Pin pins[] = {{&app_.main(), 5415, 3285},  {&app_.main1(), 5790, 4290}, {&app_.main2(), 5790, 7290},
                      {&app_.main3(), 5790, 7290}, {&app_.main4(), 8205, 7290}};
  for (const Pin& pin : pins) {
    const HWND hwnd = pin.form->hwnd();
    SCOPED_TRACE(pin.form->spec().name);
    wchar_t caption[64] = {};
    GetWindowTextW(hwnd, caption, 64);
    EXPECT_STREQ(caption, L"Ordalis Install Kitwright");
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
    const uidriver::Rect outer = uidriver::WindowRect(hwnd);
    EXPECT_EQ(outer.width, forms::TwipsToPixelsX(pin.width));
    EXPECT_EQ(outer.height, forms::TwipsToPixelsY(pin.height));
    // Dragging the border (a resize the system asks for) snaps back to the pinned size.
    SetWindowPos(hwnd, nullptr, 0, 0, outer.width + 120, outer.height - 90, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(uidriver::WindowRect(hwnd).width, outer.width);
    EXPECT_EQ(uidriver::WindowRect(hwnd).height, outer.height);
    // Minimised and restored, it keeps the pin.
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(uidriver::WindowRect(hwnd).width, outer.width);
  }
}

TEST_F(Wizard, EachStepOpensBelowAndRightOfThePreviousWindowAsItStoodWhenHidden) {
  app_.Start();
  const uidriver::Rect client = uidriver::ClientRect(app_.main().hwnd());
  EXPECT_EQ(client.left, forms::TwipsToPixelsX(465));
  EXPECT_EQ(client.top, forms::TwipsToPixelsY(660));
  Click(app_.main(), "Command1");
  EXPECT_FALSE(Shown(app_.main()));
  EXPECT_TRUE(Shown(app_.main1()));
  const int step = forms::TwipsToPixelsX(1000);
  const uidriver::Rect main = uidriver::WindowRect(app_.main().hwnd());
  uidriver::Rect main1 = uidriver::WindowRect(app_.main1().hwnd());
  EXPECT_NEAR(main1.left, main.left + step, 1);
  EXPECT_NEAR(main1.top, main.top + step, 1);

  // The author moves step 1 before going on: step 2 follows it from there.
  SetWindowPos(app_.main1().hwnd(), nullptr, 300, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Click(app_.main1(), "Command1");
  const uidriver::Rect main2 = uidriver::WindowRect(app_.main2().hwnd());
  EXPECT_NEAR(main2.left, 300 + step, 1);
  EXPECT_NEAR(main2.top, 20 + step, 1);
  // A file, so that step 5 builds a pack instead of stopping with its message box.
  fs_.AddFile("C:\\src\\writer.exe", "MZ");
  Drop(app_.main2(), {L"C:\\src\\writer.exe"});
  Click(app_.main2(), "Command1");
  Click(app_.main3(), "Command1");
  const uidriver::Rect main4 = uidriver::WindowRect(app_.main4().hwnd());
  EXPECT_NEAR(main4.left, 300 + 3 * step, 2);
  EXPECT_NEAR(main4.top, 20 + 3 * step, 2);

  // Step 5 opens above step 4 and to its right, at its own pinned size.
  Click(app_.main4(), "Command1");
  EXPECT_TRUE(Shown(app_.main5()));
  EXPECT_FALSE(Shown(app_.main4()));
  const uidriver::Rect main5 = uidriver::WindowRect(app_.main5().hwnd());
  EXPECT_NEAR(main5.left, main4.left + step, 1);
  EXPECT_NEAR(main5.top, main4.top - step, 1);
  EXPECT_EQ(main5.width, forms::TwipsToPixelsX(5790));
  EXPECT_EQ(main5.height, forms::TwipsToPixelsY(7065));
}

// ---- Steps 1 to 3.

TEST_F(Wizard, StepOnePassesItsInitialNamesWhenNothingIsTyped) {
  ToStep(1);
  EXPECT_EQ(TextOf(app_.main1(), "Text1"), L"Имя компании");
  EXPECT_EQ(TextOf(app_.main1(), "Text2"), L"Имя программы");
  EXPECT_EQ(app_.main1().company(), "Имя компании");
  EXPECT_EQ(app_.main1().program(), "Имя программы");
}

TEST_F(Wizard, FilesDroppedAtOnceAreListedInOrderAndNamedInTheLabel) {
  ToStep(2);
  forms::Form& step = app_.main2();
  EXPECT_EQ(ItemsOf(step, "List1"), std::vector<std::wstring>{L"<сюда>"});
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы:");
  Drop(step, {L"C:\\Программы\\writer.exe", L"C:\\src\\help.chm.txt", L"D:\\read.me"});
  EXPECT_EQ(ItemsOf(step, "List1"), (std::vector<std::wstring>{L"<сюда>", L"C:\\Программы\\writer.exe",
                                                               L"C:\\src\\help.chm.txt", L"D:\\read.me"}));
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы: writer.exe, help.chm.txt, read.me");
  Drop(step, {L"C:\\src\\b.dll"});
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы: writer.exe, help.chm.txt, read.me, b.dll");
  // A drop that carries no files changes nothing.
  Drop(step, {});
  EXPECT_EQ(ItemsOf(step, "List1").size(), 5u);
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы: writer.exe, help.chm.txt, read.me, b.dll");

  Click(step, "Command2");  // "Очистить"
  EXPECT_EQ(ItemsOf(step, "List1"), std::vector<std::wstring>{L"<сюда>"});
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы:");
  Drop(step, {L"C:\\a.exe"});
  EXPECT_EQ(TextOf(step, "Label3"), L"Добавленные файлы: a.exe");
}

TEST_F(Wizard, ALibraryIsAlsoOneOfThePacksFilesAndStaysThereWhenStepThreeIsCleared) {
  ToStep(2);
  Drop(app_.main2(), {L"C:\\src\\writer.exe"});
  Click(app_.main2(), "Command1");
  Drop(app_.main3(), {L"C:\\lib\\x\\grid.ocx"});
  EXPECT_EQ(ItemsOf(app_.main3(), "List1"), (std::vector<std::wstring>{L"<сюда>", L"C:\\lib\\x\\grid.ocx"}));
  EXPECT_EQ(TextOf(app_.main3(), "Label3"), L"Добавленные файлы: grid.ocx");
  EXPECT_EQ(app_.main2().paths(), (std::vector<std::string>{"C:\\src\\writer.exe", "C:\\lib\\x\\grid.ocx"}));
  Click(app_.main3(), "Command2");
  EXPECT_EQ(ItemsOf(app_.main3(), "List1"), std::vector<std::wstring>{L"<сюда>"});
  EXPECT_EQ(app_.main2().paths().size(), 2u);
}

// A shell that sends WM_DROPFILES instead of an OLE drop reaches the same handler.
TEST_F(Wizard, ALibraryDroppedByWmDropFilesIsListedInBothSteps) {
  ToStep(3);
  IDataObject* data = uidriver::NewFileDataObject({L"C:\\lib\\Сетка.ocx", L"C:\\lib\\b.dll"});
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  data->Release();
  // The list's DragFinish frees the block, as after a drop from the shell.
  SendMessageW(app_.main3().control("List1").hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(medium.hGlobal), 0);
  EXPECT_EQ(ItemsOf(app_.main3(), "List1"),
            (std::vector<std::wstring>{L"<сюда>", L"C:\\lib\\Сетка.ocx", L"C:\\lib\\b.dll"}));
  EXPECT_EQ(TextOf(app_.main3(), "Label3"), L"Добавленные файлы: Сетка.ocx, b.dll");
  EXPECT_EQ(app_.main2().paths(), (std::vector<std::string>{"C:\\lib\\Сетка.ocx", "C:\\lib\\b.dll"}));
}

// ---- Step 4.

TEST_F(Wizard, AddsRegistryItemsFromTheTypeAndTheFourBoxes) {
  ToStep(4);
  forms::Form& step = app_.main4();
  Click(step, "Command3");
  EXPECT_EQ(ItemsOf(step, "List1"),
            std::vector<std::wstring>{L"1/HKEY_CURRENT_USER/SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Settings/EnableDVDUI/Yes"});
  Click(step, "Option2");
  Type(step, "Text1", L"HKEY_LOCAL_MACHINE");
  Type(step, "Text2", L"Software\\X");
  Type(step, "Text3", L"Count");
  Type(step, "Text4", L"5");
  Click(step, "Command3");
  // The boxes keep their texts: a second value under the same key needs only a new name and value.
  Click(step, "Option3");
  Type(step, "Text3", L"Flags");
  Type(step, "Text4", L"-1");
  Click(step, "Command3");
  // The installer's placeholder for its target folder is taken as typed.
  Click(step, "Option1");
  Type(step, "Text3", L"Путь");
  Type(step, "Text4", L"{app}\\bin");
  Click(step, "Command3");
  EXPECT_EQ(app_.main4().registryItems(),
            (std::vector<std::string>{"1/HKEY_CURRENT_USER/SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Settings/EnableDVDUI/Yes",
                                      "2/HKEY_LOCAL_MACHINE/Software\\X/Count/5",
                                      "3/HKEY_LOCAL_MACHINE/Software\\X/Flags/-1",
                                      "1/HKEY_LOCAL_MACHINE/Software\\X/Путь/{app}\\bin"}));
  Click(step, "Command2");  // "Очистить всё"
  EXPECT_TRUE(ItemsOf(step, "List1").empty());
}

TEST_F(Wizard, AMouseClickEmptiesABoxButTheKeyboardDoesNot) {
  ToStep(4);
  forms::Form& step = app_.main4();
  // Into each box with the keyboard focus.
  for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) {
    step.control(name).SetFocus();
  }
  EXPECT_EQ(TextOf(step, "Text1"), L"HKEY_CURRENT_USER");
  EXPECT_EQ(TextOf(step, "Text4"), L"Yes");
  for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) Click(step, name);
  for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) EXPECT_EQ(TextOf(step, name), L"") << name;
  Click(step, "Command3");
  EXPECT_EQ(ItemsOf(step, "List1"), std::vector<std::wstring>{L"1////"});
  // Every click empties it again, also the author's own text.
  Type(step, "Text3", L"Mine");
  Click(step, "Text3");
  EXPECT_EQ(TextOf(step, "Text3"), L"");
}

// ---- Step 5: the build, and the labels of the stages it reached.

TEST_F(Wizard, StepFiveBuildsThePackFromTheStepsAndShowsTheStagesReached) {
  const std::string exe = "C:\\\xCF\xF0\xEE\xE5\xEA\xF2\\writer.exe";  // C:\Проект\writer.exe
  fs_.AddFile(exe, std::string(500, 'M') + "Z");
  fs_.AddFile("C:\\src\\read.me", "read me");
  fs_.AddFile("C:\\lib\\grid.ocx", std::string(300, 'G'));
  ToStep(1);
  Type(app_.main1(), "Text1", L"Ромашка");
  Type(app_.main1(), "Text2", L"Редактор");
  Click(app_.main1(), "Command1");
  Drop(app_.main2(), {L"C:\\Проект\\writer.exe", L"C:\\src\\read.me"});
  Click(app_.main2(), "Command1");
  Drop(app_.main3(), {L"C:\\lib\\grid.ocx"});
  Click(app_.main3(), "Command1");
  Click(app_.main4(), "Command3");
  Click(app_.main4(), "Command1");

  kitwright::Main5& step = app_.main5();
  ASSERT_TRUE(Shown(step));
  ASSERT_FALSE(step.result().stopped);
  const std::string dir = "C:\\Tools\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0_\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0_4471";
  EXPECT_EQ(step.result().packDir, dir);
  const fsys::Bytes deploy = fs_.FileBytes(dir + "\\deploy.ini");
  EXPECT_EQ(std::string(deploy.begin(), deploy.end()),
            "\xD0\xEE\xEC\xE0\xF8\xEA\xE0`\r\n\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0`\r\nwriter/exe`\r\nread/me`\r\ngrid/ocx`\r\n");
  const fsys::Bytes registry = fs_.FileBytes(dir + "\\registry.ini");
  EXPECT_EQ(std::string(registry.begin(), registry.end()),
            "1/HKEY_CURRENT_USER/SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Settings/EnableDVDUI/Yes`\r\n");
  EXPECT_TRUE(fs_.HasFile(dir + "\\Read.Me"));

  const std::pair<const char*, std::wstring> shown[] = {
      {"Label4", L">Создана директория проекта"},  {"Label12", L">Read.Me скопирован"},
      {"Label5", L">Файлы проекта скопирваны"},    {"Label6", L">Файлы проекта упакованы"},
      {"Label7", L">Создан deploy.ini"},           {"Label8", L">Создан registry.ini"},
      {"Label9", L">Создан libraries.ini"},        {"Label10", L">Install.exe скопирован"},
      {"Label19", L">Licence.txt не найден"},      {"Label18", L">Auxrunner.exe скопирован"},
      {"Label14", L">Если программа не выдала ошибки - готово"},
      {"Label16", L">Готовый проект лежит в отдельной директории:"},
      {"Label17", L">C:\\Tools\\Ромашка_Редактор_4471"},  {"Label15", L">Удачного дня :)"}};
  for (const auto& [name, text] : shown) {
    EXPECT_TRUE(ShownControl(step, name)) << name;
    EXPECT_EQ(TextOf(step, name), text) << name;
  }
  EXPECT_FALSE(ShownControl(step, "Label11"));
  EXPECT_FALSE(ShownControl(step, "Label13"));
  EXPECT_FALSE(ShownControl(step, "RichTextBox1"));
  EXPECT_EQ(TextOf(step, "Label2"), L"Ждите...");
  EXPECT_EQ(TextOf(step, "Command1"), L"Завершить");
}

TEST_F(Wizard, AStopIsToldInAMessageBoxNamingTheFilesAndTheLabelsShowHowFarItGot) {
  fs_.AddFile("C:\\src\\report.doc", "doc");
  fs_.AddFile("C:\\src\\report.txt", "txt");
  ToStep(2);
  Drop(app_.main2(), {L"C:\\src\\report.doc", L"C:\\src\\report.txt"});
  Click(app_.main2(), "Command1");
  Click(app_.main3(), "Command1");
  // The box is read and answered from a second thread while the build's message box is open.
  std::wstring text;
  testsupport::Answerer answer([&text] {
    const auto box = uidriver::WaitMessageBox(testsupport::kWorkMs, uidriver::Scope::Of(GetCurrentProcessId()));
    if (box) {
      text = box->text;
      uidriver::Press(*box, L"OK");
    }
  });
  app_.main4().button("Command1").Click();
  answer.Join();
  EXPECT_NE(text.find(L"C:\\src\\report.doc"), std::wstring::npos) << uidriver::Narrow(text);
  EXPECT_NE(text.find(L"C:\\src\\report.txt"), std::wstring::npos) << uidriver::Narrow(text);
  EXPECT_TRUE(app_.main5().result().stopped);
  EXPECT_TRUE(Shown(app_.main5()));
  EXPECT_FALSE(ShownControl(app_.main5(), "Label4"));
  EXPECT_EQ(fs_.List("C:\\Tools").size(), 2u);  // nothing made beside the two programs
}

}  // namespace
