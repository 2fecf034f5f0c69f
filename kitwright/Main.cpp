// The start window `Main`. Win32.
#include "kitwright/Main.h"

#include "kitwright/app.h"
#include "kitwright/look.h"

namespace kitwright {

namespace {

using forms::Kind;

const forms::ControlSpec kControls[] = {
  // name       kind                 text                          left  top   width height  look
  {"Command1",  Kind::CommandButton, "Создать установочный пакет", { 120,  120, 5055, 2535}, kButton, &kButtonFont, forms::kNoColour, kButtonBack},
};

}  // namespace

// The start window opens near the top-left corner of the screen: its client area at 465, 660.
const forms::FormSpec& MainSpec() {
  static const forms::FormSpec form =
      WizardForm("Main", 5295, 2775, 5415, 3285, kControls, sizeof kControls / sizeof kControls[0], 465, 660);
  return form;
}

Main::Main(App& app) : forms::Form(MainSpec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
}

void Main::Command1_Click() { app_.GoTo(*this, app_.main1()); }

}  // namespace kitwright
