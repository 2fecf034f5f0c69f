// The installation page `copy`. Win32.
#include "install/pages/copy.h"

#include <vector>

#include "install/pages/app.h"
#include "install/pages/frame.h"

namespace install {

namespace {

using forms::Kind;

// The status lines show paths: one line each, a path too long for it shortened in its middle, so that
// it never runs on under the bar below it.
constexpr unsigned kStatus = forms::kTransparent | forms::kPathEllipsis;

// Controls of the installation page inside the frame. linfo gets its text at load; Label4 shows at the
// end. The timer starts with the page and first ticks 450 ms after the load.
const PageSpec& Page() {
  static const PageSpec page("copy", "nextb", {
    // name     kind               text                                left  top   width height  look
    {"Label1",  Kind::Label,       "Производится установка",           {3120,  120, 4455,  495}, kText, &kTitleFont, kTitleColour},
    {"linfo",   Kind::Label,       "",                                 {3120,  600, 5655, 1575}, kText},
    {"pro1",    Kind::ProgressBar, "",                                 {3120, 1560, 5655,  495}},
    {"dist",    Kind::Label,       "Инициализация дистрибутива...",    {3120, 2160, 5655,  375}, kStatus},
    {"mest",    Kind::Label,       "Инициализация местоназначения...", {3120, 2880, 4335,  615}, kStatus},
    {"pro2",    Kind::ProgressBar, "",                                 {3120, 3120, 5655,  495}},
    {"Label4",  Kind::Label,       "Для окончания установки нажмите кнопку \"Готово\".",
                                                                       {3120, 3960, 5655,  735}, kText | forms::kHidden},
    {"Timer1",  Kind::Timer,       "",                                 { 120, 3960,    0,    0}, 0, nullptr,
     forms::kNoColour, forms::kNoColour, nullptr, 450},
  });
  return page;
}

}  // namespace

const forms::FormSpec& CopySpec() { return Page().form(); }

Copy::Copy(App& app) : forms::Form(CopySpec()), app_(app) {
  OnTick("Timer1", [this] { Timer1_Tick(); });
  OnClick("nextb", [this] { nextb_Click(); });
}

// The page is loaded once, when the target folder page first shows it, and starts the engine; there is
// no way back and no way out until it has finished: "< Назад" and "Выход" stay disabled and the Close
// command is taken from the window's menu.
void Copy::Load() {
  const packformat::PackDescription& description = app_.mainfrm().description();
  label("linfo").SetText(
      CopyInfoText(forms::AnsiToUtf8(description.ProductName), forms::AnsiToUtf8(description.CompanyName)));
  system_.SeedFromClock();
  button(kBack).SetEnabled(false);
  button(kExit).SetEnabled(false);
  button("nextb").SetEnabled(false);
  engine_.emplace(description, app_.folder(), files_, registry_, static_cast<EngineView&>(*this), system_);
  // The wizard keeps its rule for existing files: they stay, the new version beside them as ".bak".
  RecordOptions recording;
  recording.createdFolders = app_.inst().createdFolders();
  engine_->KeepRecord(recording);
  forms::RemoveCloseMenu(*this);
}

// The window layer never starts a tick while another one runs, also while a message box of the engine
// is open, so the engine's state is never entered twice.
void Copy::Timer1_Tick() {
  if (engine_) engine_->Tick();
}

void Copy::nextb_Click() { app_.GoToFinish(*this); }

// The installation cannot be broken off: while the engine runs, closing the window (which Wine still
// offers in the title bar after the Close command is gone) is refused. Once it has finished, closing
// ends the installer as on every page.
bool Copy::QueryClose() { return mode() == kFinished && forms::Form::QueryClose(); }

void Copy::SetDist(const std::string& text) { label("dist").SetText(text); }

void Copy::SetMest(const std::string& text) { label("mest").SetText(text); }

void Copy::SetPro1(float value) { progressBar("pro1").SetValue(value); }

void Copy::SetPro2(float value) { progressBar("pro2").SetValue(value); }

void Copy::SetInterval(int ms) { timer("Timer1").SetInterval(ms); }

void Copy::ShowError(ErrorBox, const std::string& text, const std::string&) { forms::MsgBox(this, text); }

// The page shows no more than its status lines while the registrations start.
void Copy::ShowStarting(const std::string&) {}

void Copy::ShowFinished() {
  label("Label4").SetVisible(true);
  forms::CommandButton& next = button("nextb");
  next.SetText("Готово");
  next.SetEnabled(true);
}

void Copy::Beep() { forms::Beep(); }

std::string Copy::TargetFolder() { return forms::Utf8ToAnsi(app_.inst().ptiiText()); }

}  // namespace install
