// install.exe as the uninstaller. Win32.
#include "install/win32/uninstrun.h"

#include <windows.h>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/pages/uninst.h"
#include "install/uninstall.h"
#include "install/win32/cleanup.h"
#include "install/win32/registry.h"
#include "install/win32/runlog.h"
#include "install/win32/shell.h"
#include "install/win32/system.h"
#include "text/win32/encoding.h"

namespace install {

namespace {

// The silent uninstall's view: what the window would show, line by line into the log.
class LogView : public UninstallView {
 public:
  explicit LogView(LogFile& log) : log_(log) {}
  void SetProgress(float) override {}
  void SetStatus(const std::string& text) override { log_.Line(text); }
  void Removed(const std::string& line) override { log_.Line(line); }
  void Kept(const std::string& line) override { log_.Line(line); }

 private:
  LogFile& log_;
};

int StatusOf(int kept) { return kept == 0 ? kUninstallDone : kUninstallWithKept + kept; }

}  // namespace

std::string ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) return text::WideToAnsi(path.substr(0, length));
    path.resize(path.size() * 2);
  }
}

bool IsUninstallerOnly(const std::string& programFile) {
  fsys::Win32FileSystem files;
  const std::size_t slash = programFile.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : programFile.substr(0, slash);
  return !files.Exists(folder + "\\deploy.ini") && files.Exists(RecordFileOf(programFile));
}

std::optional<InstallRecord> LoadRecord(const std::string& recordPath, std::string& message) {
  fsys::Win32FileSystem files;
  fsys::Bytes bytes;
  const std::string shown = text::AnsiToUtf8(recordPath);
  if (!files.Exists(recordPath)) {
    message = "Не найден файл сведений об установке " + shown + ". Удалять нечего: ничего не изменено.";
    return std::nullopt;
  }
  if (!files.ReadAtMost(recordPath, kMaxRecordBytes, bytes)) {
    message = "Не удалось прочитать файл сведений об установке " + shown + " (или он слишком велик). "
              "Ничего не удалено.";
    return std::nullopt;
  }
  std::string error;
  std::optional<InstallRecord> record = ReadRecord(std::string(bytes.begin(), bytes.end()), error);
  if (!record) message = "Файл сведений об установке " + shown + " повреждён: " + error + ". Ничего не удалено.";
  return record;
}

int RunUninstall(const std::string& programFile, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<UninstallOptions> options = ParseUninstallArguments(arguments, error);
  if (!options) {
    const std::string text = "uninstall.exe: " + error + "\n\n" + kUninstallHelp;
    (void)Tell(text);
    if (const std::optional<std::string> path = LogArgument(arguments)) {
      LogFile log;
      if (log.Open(*path)) log.Line(text);
    }
    return kUninstallWrongArgument;
  }
  if (options->help) {
    if (!Tell(kUninstallHelp)) forms::MsgBox(nullptr, kUninstallHelp);
    return kUninstallDone;
  }
  if (options->silent) return RunSilentUninstall(programFile, *options);
  return RunUninstallWindow(programFile);
}

int RunUninstallWindow(const std::string& programFile) {
  const std::string recordPath = RecordFileOf(programFile);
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
  Uninst window(*record, recordPath, programFile);
  window.Show();
  return forms::RunMessageLoop();
}

int RunSilentUninstall(const std::string& programFile, const UninstallOptions& options) {
  LogFile log;
  if (options.logFile && !log.Open(*options.logFile)) {
    (void)Tell("uninstall.exe: не удалось создать журнал " + *options.logFile + ". Удаление не начато.\n");
    return kUninstallNotStarted;
  }
  const std::string recordPath = RecordFileOf(programFile);
  std::string message;
  const std::optional<InstallRecord> record = LoadRecord(recordPath, message);
  if (!record) {
    log.Line(message);
    (void)Tell("uninstall.exe: " + message + "\n");
    return kUninstallNotStarted;
  }
  log.Line("Удаление программы " + text::AnsiToUtf8(record->product) + " компании " +
           text::AnsiToUtf8(record->company) + " из папки " + text::AnsiToUtf8(record->target));
  fsys::Win32FileSystem files;
  Registry registry;
  ShellLinks links;
  Win32UninstallSystem system;
  LogView view(log);
  Uninstaller uninstaller(*record, recordPath, files, registry, links, system, view);
  while (uninstaller.Step()) {
  }
  const int status = StatusOf(uninstaller.kept());
  if (!StartCleanup(text::AnsiToUtf8(programFile), static_cast<int>(uninstaller.foldersAfterSelf().size()))) {
    log.Line("Не удалось удалить программу удаления " + text::AnsiToUtf8(programFile) + ": удалите этот файл вручную.");
  }
  log.Line(status == kUninstallDone ? "Удаление завершено. Код завершения 0."
                                    : "Удаление завершено; часть компонентов оставлена. Код завершения " +
                                          std::to_string(status) + ".");
  return status;
}

}  // namespace install
