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

// The silent uninstall's log file, as the silent uninstall writes it; the last line is kept for the
// console.
class FileLog : public UninstallLog {
 public:
  // Keeps a reference, so the LogFile must outlive this object; RunSilentUninstall declares the
  // file first for that reason.
  explicit FileLog(LogFile& file) : file_(file) {}
  void Log(const std::string& line) override {
    file_.Line(line);
    // Kept apart from the file because RunSilentUninstall repeats this line on the console when
    // the record cannot be used, whether or not a log was named.
    last_ = line;
  }
  const std::string& last() const { return last_; }

 private:
  LogFile& file_;
  std::string last_;
};

}  // namespace

std::string ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut short and the buffer's full size returned, so only a length
    // below the size proves the path complete. With 260 characters, a result of 260 means try
    // again with 520.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The call itself failed; callers get an empty string.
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

int RunUninstall(const std::string& programFile, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<UninstallOptions> options = ParseUninstallArguments(arguments, error);
  if (!options) {
    const std::string text = "uninstall.exe: " + error + "\n\n" + kUninstallHelp;
    (void)Tell(text);
    // Parsing failed, so there are no options to take the log's path from; it is looked up in the
    // raw arguments instead.
    if (const std::optional<std::string> path = LogArgument(arguments)) {
      LogFile log;
      if (log.Open(*path)) log.Line(text);
    }
    return kUninstallWrongArgument;
  }
  if (options->help) {
    // The message box appears only when Tell reports that the text could not be written to
    // standard output.
    if (!Tell(kUninstallHelp, STD_OUTPUT_HANDLE)) forms::MsgBox(nullptr, kUninstallHelp);
    return kUninstallDone;
  }
  if (options->silent) return RunSilentUninstall(programFile, *options);
  return RunUninstallWindow(programFile);
}

int RunUninstallWindow(const std::string& programFile) {
  const std::string recordPath = RecordFileOf(programFile);
  fsys::Win32FileSystem files;
  std::string why;
  const std::optional<InstallRecord> record = LoadRecord(files, recordPath, why);
  if (!record) {
    forms::MsgBox(nullptr, "Запись об установке " + text::AnsiToUtf8(recordPath) + " " + why + ". Ничего не удалено.",
                  forms::MsgIcon::Exclamation);
    return kUninstallNotStarted;
  }
  // Every answer but Yes, closing the box included, ends here before the window exists.
  if (forms::MsgBox(nullptr, UninstallQuestion(*record), forms::MsgIcon::Question, forms::MsgButtons::YesNo) !=
      forms::MsgAnswer::Yes) {
    return kUninstallDone;
  }
  Uninst window(*record, recordPath, programFile);
  window.Show();
  return forms::RunMessageLoop();
}

int RunSilentUninstall(const std::string& programFile, const UninstallOptions& options) {
  LogFile file;
  // The log is opened before the record is read or anything is removed, so a failure here can
  // still stop the run cleanly.
  if (options.logFile && !file.Open(*options.logFile)) {
    (void)Tell("uninstall.exe: не удалось создать журнал " + *options.logFile + ". Удаление не начато.\n");
    return kUninstallNotStarted;
  }
  FileLog log(file);
  fsys::Win32FileSystem files;
  Registry registry;
  ShellLinks links;
  Win32UninstallSystem system;
  // SilentUninstall fills this in; only the number of folders goes on to StartCleanup.
  std::vector<std::string> foldersAfterSelf;
  const int status =
      SilentUninstall(RecordFileOf(programFile), files, registry, links, system, log, &foldersAfterSelf);
  // A record it could not use: the log's last line names it, and so does the console.
  if (status == kUninstallNotStarted) {
    (void)Tell("uninstall.exe: " + log.last() + "\n");
    // Returning here skips the cleanup, so the uninstaller's own file stays.
    return status;
  }
  if (!StartCleanup(text::AnsiToUtf8(programFile), static_cast<int>(foldersAfterSelf.size()))) {
    // A cleanup that does not start is only logged; the status still tells how SilentUninstall
    // itself ended.
    log.Log("Не удалось удалить программу удаления " + text::AnsiToUtf8(programFile) + ": удалите этот файл вручную.");
  }
  return status;
}

}  // namespace install
