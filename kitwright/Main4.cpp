// Step 4, `Main4`. Win32.
#include "kitwright/Main4.h"

#include "kitwright/app.h"
#include "kitwright/look.h"
#include "packformat/description.h"

namespace kitwright {

namespace {

using forms::Kind;
using forms::kNoColour;
using forms::kSysWindow;
using forms::kSysWindowText;
using forms::kTransparent;

// Lays out step 4 and collects registry values. Option buttons and four text boxes hold one value
// being edited; Command3 joins them into one text item of List1, and the boxes themselves are
// never read by the build. Step 5 calls registryItems to get the finished list, so the list is the
// only state this step passes on.
const forms::Font kListFont = {"Courier New", 7.0f};

// Option1 starts checked and the boxes start with a sample value, so Command3 can add a complete
// item straight away. List1 has an empty text and no placeholder, which is why registryItems can
// start at item 0.
const forms::ControlSpec kControls[] = {
  // name       kind                 text                 left  top   width height  look
  {"Label1",    Kind::Label,         "Шаг 4 из 5: ",      { 120,  120, 5295,  375}, kTransparent, &kHeadingFont},
  {"Line1",     Kind::Line,          "",                  {   0,  480, 8040,    0}},
  {"Label2",    Kind::Label,         "Новые ключи реестра, которые будут добавлены в процессе инсталяции:",
                                                          { 120,  600, 4935, 1455}, kTransparent | forms::kWordWrap, &kInstructionFont},
  {"Label4",    Kind::Label,         "Тип:",              { 120, 1320,  495,  375}, kTransparent},
  {"Option1",   Kind::OptionButton,  "Строка",            { 120, 1680, 1095,  255}, forms::kChecked, nullptr, kSysWindowText, kSysWindow},
  {"Option2",   Kind::OptionButton,  "DWORD",             { 120, 1920, 1095,  255}, 0, nullptr, kSysWindowText, kSysWindow},
  {"Option3",   Kind::OptionButton,  "Двоичный",          { 120, 2160, 1095,  255}, 0, nullptr, kSysWindowText, kSysWindow},
  {"Label5",    Kind::Label,         "Улей:",             {1440, 1320,  495,  375}, kTransparent},
  {"Text1",     Kind::TextBox,       "HKEY_CURRENT_USER", {1440, 1560, 6495,  285}},
  {"Label6",    Kind::Label,         "Путь:",             {1440, 1920,  495,  375}, kTransparent},
  {"Text2",     Kind::TextBox,       "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Settings",
                                                          {1440, 2160, 6495,  285}},
  {"Label7",    Kind::Label,         "Ключ:",             { 120, 2520,  495,  375}, kTransparent},
  {"Text3",     Kind::TextBox,       "EnableDVDUI",       { 120, 2760, 3615,  285}},
  {"Label8",    Kind::Label,         "Значение:",         {3840, 2520, 1215,  375}, kTransparent},
  {"Text4",     Kind::TextBox,       "Yes",               {3840, 2760, 4095,  285}},
  {"List1",     Kind::ListBox,       "",                  { 120, 3120, 7815,  900}, 0, &kListFont},
  {"Command3",  Kind::CommandButton, "Добавить ключ",     { 120, 4320, 7815,  375}, kButton, &kButtonFont, kNoColour, kButtonBack},
  {"Command2",  Kind::CommandButton, "Очистить всё",      { 120, 4800, 7815,  375}, kButton, &kButtonFont, kNoColour, kButtonBack},
  {"Command1",  Kind::CommandButton, "Продолжить",        { 120, 5280, 7815, 1455}, kButton, &kButtonFont, kNoColour, kButtonBack},
};

}  // namespace

const forms::FormSpec& Main4Spec() {
  static const forms::FormSpec form =
      WizardForm("Main4", 8100, 6780, 8205, 7290, kControls, sizeof kControls / sizeof kControls[0]);
  return form;
}

Main4::Main4(App& app) : forms::Form(Main4Spec()), app_(app) {
  OnMouseDown("Text1", [this] { Text1_MouseDown(); });
  OnMouseDown("Text2", [this] { Text2_MouseDown(); });
  OnMouseDown("Text3", [this] { Text3_MouseDown(); });
  OnMouseDown("Text4", [this] { Text4_MouseDown(); });
  OnClick("Command3", [this] { Command3_Click(); });
  OnClick("Command2", [this] { Command2_Click(); });
  OnClick("Command1", [this] { Command1_Click(); });
}

void Main4::Load() {
  Move(app_.main3().Left() + kStepOffset, app_.main3().Top() + kStepOffset);
  // The same size as in kListFont, so a change to the list's font size has to be made in both
  // places.
  listBox("List1").SetFontSize(7.0f);
}

// Returns a copy in list order, which later changes to the list do not touch. An empty list gives
// an empty vector.
std::vector<std::string> Main4::registryItems() {
  forms::ListBox& list = listBox("List1");
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
  return items;
}

// A press drops whatever the box holds, typed text as well as the sample. Command3 reads the boxes
// as they stand, so one left empty goes into the item as an empty string.
void Main4::Text1_MouseDown() { textBox("Text1").SetText(""); }
void Main4::Text2_MouseDown() { textBox("Text2").SetText(""); }
void Main4::Text3_MouseDown() { textBox("Text3").SetText(""); }
void Main4::Text4_MouseDown() { textBox("Text4").SetText(""); }

void Main4::Command3_Click() {
  // The code of the chosen option; when none is chosen (only possible by setting them from code), a
  // string value.
  const char* type = "1";
  // With Option2 chosen and the boxes untouched, the call below gets "2", HKEY_CURRENT_USER, the
  // sample path, EnableDVDUI and Yes.
  if (option("Option2").Checked()) type = "2";
  if (option("Option3").Checked()) type = "3";
  // The boxes keep their texts afterwards, so a similar value needs only its differences edited,
  // and a second click without edits adds the same item again.
  listBox("List1").AddItem(packformat::RegistryItem(type, textBox("Text1").Text(), textBox("Text2").Text(),
                                                    textBox("Text3").Text(), textBox("Text4").Text()));
}

// Only the list is emptied; the chosen type and the boxes stay as they are.
void Main4::Command2_Click() { listBox("List1").Clear(); }

// Values still in the boxes but not yet added with Command3 are left out of the pack, since step 5
// takes its values from the list.
void Main4::Command1_Click() { app_.GoTo(*this, app_.main5()); }

}  // namespace kitwright
