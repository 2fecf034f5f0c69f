// The confirmation `Varn`. Win32.
#include "install/pages/varn.h"

#include <iterator>

#include "install/pages/app.h"
#include "install/pages/frame.h"

namespace install {

namespace {

using forms::Kind;

// The two lines overlap as laid out (LI's box reaches into Label1's): both are transparent, so that
// neither paints over the other.
constexpr unsigned kLine = kText | forms::kCentred;

const forms::ControlSpec kControls[] = {
  // name           kind                 text                                      left  top   width height  look
  {"LI",            Kind::Label,         "Возможно, данная папка уже существует!", {-120,  120, 3135,  735}, kLine},
  {"Label1",        Kind::Label,         " Продолжить?",                           {-120,  600, 3135,  255}, kLine},
  {"OKButton",      Kind::CommandButton, "OK",                                     { 120,  960, 1215,  375}, forms::kDefault},
  {"CancelButton",  Kind::CommandButton, "Отмена",                                 {1560,  960, 1215,  375}, forms::kCancel},
};

const forms::FormSpec kForm =
    DialogForm("Varn", "Внимание!", 2865, 1395, forms::Border::FixedDialog, 0, kControls, std::size(kControls));

}  // namespace

const forms::FormSpec& VarnSpec() { return kForm; }

Varn::Varn(App& app) : forms::Form(kForm), app_(app) {
  OnClick("OKButton", [this] { OKButton_Click(); });
  OnClick("CancelButton", [this] { CancelButton_Click(); });
}

// Either button discards the dialog, so every confirmation loads it afresh, with its beep.
void Varn::Load() {
  forms::Beep();
  SetIconFrom(app_.mainfrm());
}

// The existing folder is used as it is: nothing is created.
void Varn::OKButton_Click() {
  app_.GoToInstall(app_.inst());
  Unload();
}

void Varn::CancelButton_Click() { Unload(); }

bool Varn::QueryClose() { return true; }

}  // namespace install
