// The target folder page `inst`. Win32.
#include "install/pages/inst.h"

#include "install/pages/app.h"
#include "install/inst_folderwalk.h"
#include "install/pages/frame.h"

namespace install {

namespace {

using forms::Kind;

// Controls of the target folder page inside the frame. ptii gets the proposal at load; "Обзор" lies
// over the right part of it.
const PageSpec& Page() {
  static const PageSpec page("inst", "nextb", {
    // name      kind                 text                                    left  top   width height  look
    {"Label1",   Kind::Label,         "Выберите папку для инсталляции:",      {2640,  120, 6375, 1575},
     kText | forms::kCentred, &kTitleFont, kTitleColour},
    {"Label2",   Kind::Label,         "Папка для инсталляции по умолчанию:",  {3000,  720, 5655,  735}, kText},
    {"ptii",     Kind::TextBox,       "",                                     {3000, 1080, 6255,  285},
     0, nullptr, forms::kNoColour, forms::kSysButtonFace},
    {"Command1", Kind::CommandButton, "Обзор",                                {6840, 1080, 2415,  255}},
    {"Label4",   Kind::Label,         "Для продолжения установки нажмите кнопку \"Далее\".",
                                                                              {3120, 3960, 5655,  735}, kText},
  });
  return page;
}

}  // namespace

const forms::FormSpec& InstSpec() { return Page().form(); }

Inst::Inst(App& app) : forms::Form(InstSpec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
  OnClick("nextb", [this] { nextb_Click(); });
  OnClick(kBack, [this] { back_Click(); });
  OnClick(kExit, [this] { exit_Click(); });
}

// The proposal is made once, at the first showing; coming back to the page finds ptii as the user left
// it.
void Inst::Load() {
  textBox("ptii").SetText(forms::AnsiToUtf8(ProposedFolder(app_.mainfrm().description())));
}

std::string Inst::ptiiText() { return textBox("ptii").Text(); }

void Inst::SetPtiiText(const std::string& text) { textBox("ptii").SetText(text); }

void Inst::Command1_Click() { app_.frmOptionDir().ShowModal(*this); }

// An existing folder is the confirmation's to decide; any other is created level by level and the
// installation follows, unless a confirmation asked earlier is still on screen: it keeps the decision.
// The browser's list follows the test and the walk, so that the browser opens where they left it.
void Inst::nextb_Click() {
  fsys::FileSystem& files = app_.files();
  FrmOptionDir& browser = app_.frmOptionDir();
  const std::string target = forms::Utf8ToAnsi(ptiiText());
  if (TargetExists(files, target)) {
    if (browser.Created()) (void)browser.dirList("DirS").SetPath(ptiiText());
    app_.varn().Show(*this);
    return;
  }
  // The walk starts where the browser's list stands: the process's current folder for a list not made
  // yet, which is where a new list starts.
  const std::string start = browser.Created() ? browser.dirList("DirS").Path() : forms::CurrentFolder();
  const std::string end = Fatality(files, target, forms::Utf8ToAnsi(start), &createdFolders_);
  if (browser.Created()) (void)browser.dirList("DirS").SetPath(forms::AnsiToUtf8(end));
  if (app_.varn().Visible()) return;
  app_.GoToInstall(*this);
}

void Inst::back_Click() { app_.GoTo(*this, app_.cont()); }

void Inst::exit_Click() { app_.End(); }

}  // namespace install
