// Step 2, `Main2`. Win32.
#include "kitwright/Main2.h"

#include "kitwright/app.h"
#include "kitwright/look.h"

namespace kitwright {

namespace {

using forms::Kind;
using forms::kNoColour;
using forms::kTransparent;

// Lays out step 2, the list of files to pack. The table feeds Main2Spec, and the resulting form
// description goes to DropStep, the base this step shares with step 3. The constructor binds just
// the button that leads on. The list starts with a placeholder row, so its rows are not simply the
// dropped paths.
const forms::ControlSpec kControls[] = {
  // name       kind                 text                 left  top   width height  look
  {"Label1",    Kind::Label,         "Шаг 2 из 5: ",      { 120,  120, 5295,  375}, kTransparent, &kHeadingFont},
  {"Line1",     Kind::Line,          "",                  {   0,  480, 5640,    0}},
  {"Label2",    Kind::Label,
   "Перетащите при помощи Drag And Drop файлы, войдущие в инсталляционный пакет, в лежащее ниже поле. "
   "Первым перетащите исполняемый файл.",
                                                          { 120,  600, 5295, 1215}, kTransparent | forms::kWordWrap, &kInstructionFont},
  {"List1",     Kind::ListBox,       kPlaceholder,        { 120, 1920, 5415,  255}, forms::kAcceptFiles},
  {"Label3",    Kind::Label,         kAddedFiles,         { 120, 2280, 5295, 2415}, forms::kWordWrap},
  {"Command2",  Kind::CommandButton, "Очистить",          { 120, 4800, 5415,  375}, kButton, &kButtonFont, kNoColour, kButtonBack},
  {"Command1",  Kind::CommandButton, "Продолжить",        { 120, 5280, 5415, 1455}, kButton, &kButtonFont, kNoColour, kButtonBack},
};

}  // namespace

const forms::FormSpec& Main2Spec() {
  static const forms::FormSpec form =
      WizardForm("Main2", 5670, 6780, 5790, 7290, kControls, sizeof kControls / sizeof kControls[0]);
  return form;
}

Main2::Main2(App& app) : DropStep(Main2Spec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
}

// The offset is taken from where step 1 stands when this runs, so a window the user has moved
// takes the next step along with it.
void Main2::Load() { Move(app_.main1().Left() + kStepOffset, app_.main1().Top() + kStepOffset); }

// Leaving does not close the list: step 3 still appends to it through AddFile, and step 5 reads it
// for the build.
void Main2::Command1_Click() { app_.GoTo(*this, app_.main3()); }

}  // namespace kitwright
