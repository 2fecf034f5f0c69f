// Step 3, `Main3`. Win32.
#include "kitwright/Main3.h"

#include "kitwright/app.h"
#include "kitwright/look.h"

namespace kitwright {

namespace {

using forms::Kind;
using forms::kNoColour;
using forms::kTransparent;

// Lays out step 3, the libraries to register, on the same DropStep base as step 2. A library ends
// up in two places: this step's own list, which the build takes as its libraries, and step 2's
// list, through Added. Main2 therefore has to stay alive while this step is in use.
const forms::ControlSpec kControls[] = {
  // name       kind                 text                 left  top   width height  look
  {"Label1",    Kind::Label,         "Шаг 3 из 5: ",      { 120,  120, 5295,  375}, kTransparent, &kHeadingFont},
  {"Line1",     Kind::Line,          "",                  {   0,  480, 5640,    0}},
  {"Label2",    Kind::Label,
   "Перетащите при помощи Drag And Drop библиотеки, войдущие в инсталляционный пакет и требующие регистрации "
   "в системе (OCX, DLL), в лежащее ниже поле.",
                                                          { 120,  600, 5295, 1455}, kTransparent | forms::kWordWrap, &kInstructionFont},
  {"List1",     Kind::ListBox,       kPlaceholder,        { 120, 2160, 5415,  255}, forms::kAcceptFiles},
  {"Label3",    Kind::Label,         kAddedFiles,         { 120, 2520, 5295, 2175}, forms::kWordWrap},
  {"Command2",  Kind::CommandButton, "Очистить",          { 120, 4800, 5415,  375}, kButton, &kButtonFont, kNoColour, kButtonBack},
  {"Command1",  Kind::CommandButton, "Продолжить",        { 120, 5280, 5415, 1455}, kButton, &kButtonFont, kNoColour, kButtonBack},
};

}  // namespace

const forms::FormSpec& Main3Spec() {
  static const forms::FormSpec form =
      WizardForm("Main3", 5670, 6780, 5790, 7290, kControls, sizeof kControls / sizeof kControls[0]);
  return form;
}

Main3::Main3(App& app) : DropStep(Main3Spec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
}

void Main3::Load() { Move(app_.main2().Left() + kStepOffset, app_.main2().Top() + kStepOffset); }

// With app.exe dropped in step 2 and a.ocx here, step 2's list gets app.exe, then a.ocx, so the
// executable keeps its place at the front. Nothing here looks for duplicates: a path already
// dropped in step 2 is passed to AddFile again.
void Main3::Added(const std::string& path) { app_.main2().AddFile(path); }

void Main3::Command1_Click() { app_.GoTo(*this, app_.main4()); }

}  // namespace kitwright
