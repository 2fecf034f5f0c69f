// Step 1, `Main1`. Win32.
#include "kitwright/Main1.h"

#include "kitwright/app.h"
#include "kitwright/look.h"

namespace kitwright {

namespace {

using forms::Kind;
using forms::kTransparent;
using forms::kNoColour;

// Lays out step 1 and ties it to its neighbours. The table describes the controls, Main1Spec turns
// it into a form description, and the constructor passes that to the base form and binds the
// button. The names in the table are the keys by which the handlers and the getters find their
// controls, so a rename has to be made in both places.
const forms::ControlSpec kControls[] = {
  // name       kind                 text                      left  top   width height  look
  {"Label1",    Kind::Label,         "Шаг 1 из 5: ",           { 120,  120, 5295,  375}, kTransparent, &kHeadingFont},
  {"Line1",     Kind::Line,          "",                       {   0,  480, 5640,    0}},
  {"Label2",    Kind::Label,         "Введите имя компании:",  { 120,  600, 5295,  375}, kTransparent, &kInstructionFont},
  {"Text1",     Kind::TextBox,       "Имя компании",           { 120,  960, 5415,  285}},
  {"Label3",    Kind::Label,         "Введите имя программы:", { 120, 1320, 5295,  375}, kTransparent, &kInstructionFont},
  {"Text2",     Kind::TextBox,       "Имя программы",          { 120, 1680, 5415,  285}},
  {"Command1",  Kind::CommandButton, "Продолжить",             { 120, 2160, 5415, 1455}, kButton, &kButtonFont, kNoColour, kButtonBack},
};

}  // namespace

const forms::FormSpec& Main1Spec() {
  // Built on the first call and reused after it. The row count comes from the array's size, so a
  // new row needs no other change here.
  static const forms::FormSpec form =
      WizardForm("Main1", 5670, 3780, 5790, 4290, kControls, sizeof kControls / sizeof kControls[0]);
  return form;
}

Main1::Main1(App& app) : forms::Form(Main1Spec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
}

void Main1::Load() { Move(app_.main().Left() + kStepOffset, app_.main().Top() + kStepOffset); }

// The names are not handed on: step 5 reads them from this form's boxes later, while it is hidden.
void Main1::Command1_Click() { app_.GoTo(*this, app_.main2()); }

}  // namespace kitwright
