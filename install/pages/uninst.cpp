// The uninstaller's window `uninst`. Win32.
#include "install/pages/uninst.h"

#include <iterator>
#include <utility>

#include "install/pages/frame.h"
#include "install/resource.h"
#include "install/win32/cleanup.h"

namespace install {

namespace {

using forms::Kind;

// The status line keeps to one line (a text too long for it loses its middle), so that it never runs
// into the report below it.
constexpr unsigned kStatus = forms::kTransparent | forms::kPathEllipsis;
// A step every 10 ms after the first: the steps take a moment each (a registration undone takes what
// regsvr32 takes), so the whole stays quick, and the window gets its turn to paint the bar and the
// status line between any two of them.
constexpr int kStepMs = 10;
// The report shows at the end, when it has something to say.
constexpr unsigned kReport = forms::kMultiLine | forms::kReadOnly | forms::kScrollBars | forms::kHidden;

// The window shares the pages' frame: the side picture and the title, and "Готово" where the pages
// have "Выход". The report of what was removed and kept comes at the end. The timer's first tick
// comes once the window is on the screen.
const forms::ControlSpec kControls[] = {
  kSidePicture,
  // name     kind                 text                          left  top   width height  look
  {"Label1",  Kind::Label,         "Удаление программы",         {3120,  120, 5655,  495}, kText, &kTitleFont, kTitleColour},
  {"linfo",   Kind::Label,         "",                           {3120,  600, 5655,  615}, kText},
  {"pro1",    Kind::ProgressBar,   "",                           {3120, 1260, 5655,  375}},
  {"dist",    Kind::Label,         "Подготовка к удалению...",   {3120, 1680, 5655,  255}, kStatus},
  {"report",  Kind::TextBox,       "",                           {3000, 2040, 6255, 2175}, kReport},
  {"nextb",   Kind::CommandButton, "Готово",                     {7200, 4320, 2175,  495}, forms::kDisabled | forms::kDefault},
  {"Timer1",  Kind::Timer,         "",                           { 120, 3960,    0,    0}, 0, nullptr,
   forms::kNoColour, forms::kNoColour, nullptr, 300},
};

const forms::FormSpec& Spec() {
  static const forms::FormSpec form = [] {
    forms::FormSpec spec = DialogForm("uninst", "Ordalis", kFrameWidth, kFrameHeight, forms::Border::FixedDialog,
                                      IDI_INSTALL, kControls, std::size(kControls));
    spec.back = forms::kSysHighlightText;
    // The uninstaller is a window of its own, not a page of the wizard: it has its task-bar button.
    spec.taskbar = true;
    return spec;
  }();
  return form;
}

std::string Joined(const char* heading, const std::vector<std::string>& lines) {
  std::string text = std::string(heading) + " (" + std::to_string(lines.size()) + "):\r\n";
  // A line that wraps goes on at the box's left edge: the bullet marks where each one begins.
  for (const std::string& line : lines) text += "\u2022 " + line + "\r\n";
  return text;
}

}  // namespace

std::string UninstallQuestion(const InstallRecord& record) {
  return "Удалить программу " + forms::AnsiToUtf8(record.product) + " компании " + forms::AnsiToUtf8(record.company) +
         " и все её компоненты?";
}

Uninst::Uninst(const InstallRecord& record, std::string recordPath, std::string uninstaller)
    : forms::Form(Spec()), record_(record), recordPath_(std::move(recordPath)), uninstaller_(std::move(uninstaller)) {
  OnTick("Timer1", [this] { Timer1_Tick(); });
  OnClick("nextb", [this] { nextb_Click(); });
}

void Uninst::Load() {
  label("linfo").SetText("С компьютера удаляется программа " + forms::AnsiToUtf8(record_.product) + " компании " +
                         forms::AnsiToUtf8(record_.company) + ".");
  engine_.emplace(record_, recordPath_, files_, registry_, links_, system_, static_cast<UninstallView&>(*this));
  forms::RemoveCloseMenu(*this);
}

// The window layer never starts a tick while another one runs, also while a registration is waited for
// and the window's messages are handed on meanwhile, so the uninstaller is never entered twice.
void Uninst::Timer1_Tick() {
  if (!engine_ || finished_) return;
  if (timer("Timer1").Interval() != kStepMs) timer("Timer1").SetInterval(kStepMs);
  if (!engine_->Step()) ShowFinished();
}

void Uninst::ShowFinished() {
  finished_ = true;
  timer("Timer1").SetEnabled(false);
  progressBar("pro1").SetValue(100);
  label("dist").SetText(kept_.empty() ? "Удаление завершено." : "Удаление завершено; часть компонентов оставлена.");
  std::string report;
  if (!kept_.empty()) report += Joined("Оставлено", kept_) + "\r\n";
  report += Joined("Удалено", removed_);
  forms::TextBox& box = textBox("report");
  box.SetText(report);
  box.SetVisible(true);
  forms::CommandButton& next = button("nextb");
  next.SetEnabled(true);
  next.SetFocus();
}

void Uninst::nextb_Click() {
  if (!StartCleanup(forms::AnsiToUtf8(uninstaller_), static_cast<int>(engine_->foldersAfterSelf().size()))) {
    forms::MsgBox(this, "Не удалось удалить программу удаления " + forms::AnsiToUtf8(uninstaller_) +
                            ": удалите этот файл вручную.", forms::MsgIcon::Exclamation);
  }
  forms::EndProgram(status());
}

int Uninst::status() const { return engine_ && engine_->kept() != 0 ? kUninstallWithKept + engine_->kept() : kUninstallDone; }

// Nothing breaks the uninstallation off halfway: closing is refused while it runs, and once it has
// finished, closing is "Готово".
bool Uninst::QueryClose() {
  if (finished_) nextb_Click();
  return false;
}

void Uninst::SetProgress(float percent) { progressBar("pro1").SetValue(percent); }

void Uninst::SetStatus(const std::string& text) { label("dist").SetText(text); }

void Uninst::Removed(const std::string& line) { removed_.push_back(line); }

void Uninst::Kept(const std::string& line) { kept_.push_back(line); }

}  // namespace install
