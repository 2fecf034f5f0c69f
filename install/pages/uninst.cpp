// The uninstaller's window `uninst`. Win32.
#include "install/pages/uninst.h"

#include <utility>

#include "install/pages/frame.h"
#include "install/resource.h"
#include "install/win32/cleanup.h"

namespace install {

namespace {

using forms::Kind;

// The status line shows paths: one line, a path too long for it shortened in its middle.
constexpr unsigned kStatus = forms::kTransparent | forms::kPathEllipsis;
constexpr unsigned kReport = forms::kMultiLine | forms::kReadOnly | forms::kScrollBars;

// The window shares the pages' frame: the side picture and the title, and "Готово" where the pages
// have "Выход". The report fills with what was removed and kept at the end. The timer's first tick
// comes once the window is on the screen; then it steps as fast as the loop comes round.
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
  for (const std::string& line : lines) text += "    " + line + "\r\n";
  return text;
}

std::optional<InstallRecord> LoadRecord(const std::string& path, std::string& message) {
  fsys::Win32FileSystem files;
  fsys::Bytes bytes;
  const std::string shown = forms::AnsiToUtf8(path);
  if (!files.Exists(path)) {
    message = "Не найден файл сведений об установке " + shown + ". Удалять нечего: ничего не изменено.";
    return std::nullopt;
  }
  if (!files.ReadAtMost(path, kMaxRecordBytes, bytes)) {
    message = "Не удалось прочитать файл сведений об установке " + shown + " (или он слишком велик). "
              "Ничего не удалено.";
    return std::nullopt;
  }
  std::string error;
  std::optional<InstallRecord> record = ReadRecord(std::string(bytes.begin(), bytes.end()), error);
  if (!record) message = "Файл сведений об установке " + shown + " повреждён: " + error + ". Ничего не удалено.";
  return record;
}

}  // namespace

const forms::FormSpec& UninstSpec() { return Spec(); }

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
  if (timer("Timer1").Interval() != 0) timer("Timer1").SetInterval(0);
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
  textBox("report").SetText(report);
  forms::CommandButton& next = button("nextb");
  next.SetEnabled(true);
  next.SetFocus();
}

void Uninst::nextb_Click() {
  if (!StartCleanup(forms::AnsiToUtf8(uninstaller_), CreatedLevels(record_))) {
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

int RunUninstallWindow(const std::string& uninstaller) {
  const std::string recordPath = RecordFileOf(uninstaller);
  std::string message;
  const std::optional<InstallRecord> record = LoadRecord(recordPath, message);
  if (!record) {
    forms::MsgBox(nullptr, message, forms::MsgIcon::Exclamation);
    return kUninstallNotStarted;
  }
  if (forms::MsgBox(nullptr, UninstallQuestion(*record), forms::MsgIcon::Question, forms::MsgButtons::YesNo) !=
      forms::MsgAnswer::Yes) {
    return kUninstallDone;
  }
  Uninst window(*record, recordPath, uninstaller);
  window.Show();
  return forms::RunMessageLoop();
}

}  // namespace install
