// The licence page `cont`. Win32.
#include "install/pages/cont.h"

#include "install/pages/app.h"
#include "install/pages/frame.h"

namespace install {

namespace {

using forms::Kind;

// What the box shows until the licence is loaded, and for good when the pack has no licence.txt:
// code page 1251, MS Sans Serif 8.5 pt.
constexpr const char* kPlaceholder =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}"
    "\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs17 "
    "\\'c7\\'e4\\'e5\\'f1\\'fc \\'ed\\'e0\\'f5\\'ee\\'e4\\'e8\\'f2\\'f1\\'ff \\'f2\\'e5\\'ea\\'f1\\'f2 "
    "\\'cb\\'e8\\'f6\\'e5\\'ed\\'e7\\'e8\\'ee\\'ed\\'ed\\'ee\\'e3\\'ee "
    "\\'d1\\'ee\\'e3\\'eb\\'e0\\'f8\\'e5\\'ed\\'e8\\'ff!\\par\n}";

// Controls of the licence page inside the frame. The two options form one group, neither chosen.
const PageSpec& Page() {
  static const PageSpec page("cont", "nextb", {
    // name          kind                text                                     left  top   width height  look
    {"Label1",       Kind::Label,        "Прочтите лицензионное соглашение!",     {2880,  120, 6375, 1575},
     kText | forms::kCentred, &kTitleFont, kTitleColour},
    {"RichTextBox1", Kind::RichText,     "",                                      {3000,  600, 6255, 2415},
     forms::kReadOnly | forms::kScrollBars},
    {"Option1",      Kind::OptionButton, "Я принимаю Лицензионное Соглашение",    {3000, 3120, 5775,  255},
     0, nullptr, forms::kNoColour, forms::kSysHighlightText},
    {"Option2",      Kind::OptionButton, "Я не принимаю Лицензионное Соглашение", {3000, 3480, 5775,  255},
     0, nullptr, forms::kNoColour, forms::kSysHighlightText},
    {"Label4",       Kind::Label,        "Для продолжения установки нажмите кнопку \"Далее\".",
                                                                                  {3120, 3960, 5655,  735}, kText},
  });
  return page;
}

}  // namespace

const forms::FormSpec& ContSpec() { return Page().form(); }

Cont::Cont(App& app) : forms::Form(ContSpec()), app_(app) {
  OnClick("Option1", [this] { Option1_Click(); });
  OnClick("Option2", [this] { Option2_Click(); });
  OnClick("nextb", [this] { nextb_Click(); });
  OnClick(kBack, [this] { back_Click(); });
  OnClick(kExit, [this] { exit_Click(); });
}

// The licence is read once, here; showing the page again does not read it again.
void Cont::Load() {
  button("nextb").SetEnabled(false);
  forms::RichText& box = richText("RichTextBox1");
  box.SetRtf(kPlaceholder);
  // A pack without a readable licence.txt keeps the placeholder: LoadFile leaves the box unchanged.
  (void)box.LoadFile(app_.folder() + "\\licence.txt");
}

void Cont::Option1_Click() { button("nextb").SetEnabled(option("Option1").Checked()); }

void Cont::Option2_Click() { button("nextb").SetEnabled(!option("Option2").Checked()); }

void Cont::nextb_Click() { app_.GoToTarget(*this); }

void Cont::back_Click() { app_.GoTo(*this, app_.mainfrm()); }

void Cont::exit_Click() { app_.End(); }

}  // namespace install
