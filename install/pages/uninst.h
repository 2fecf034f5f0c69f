// The uninstaller's window `uninst`: its timer takes the installation off step by step through the
// portable Uninstaller, and the window shows the progress, the status and at the end what was removed
// and what was kept. Before it, the uninstaller's question. Win32.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/record.h"
#include "install/uninstall.h"
#include "install/win32/registry.h"
#include "install/win32/shell.h"
#include "install/win32/system.h"

namespace install {

// The question before anything is taken off (UTF-8).
std::string UninstallQuestion(const InstallRecord& record);

class Uninst : public forms::Form, private UninstallView {
 public:
  // `record` was read from `recordPath`; `uninstaller` is the uninstaller's own file. Paths are ANSI.
  Uninst(const InstallRecord& record, std::string recordPath, std::string uninstaller);

  void Timer1_Tick();  // one step of the uninstaller
  void nextb_Click();  // "Готово": the uninstaller's file goes, and the program ends

  // The exit status: kUninstallDone, or kUninstallWithKept with the bits of what was kept.
  int status() const;

 protected:
  void Load() override;
  bool QueryClose() override;

 private:
  void SetProgress(float percent) override;
  void SetStatus(const std::string& text) override;
  void Removed(const std::string& line) override;
  void Kept(const std::string& line) override;
  void ShowFinished();

  const InstallRecord& record_;
  const std::string recordPath_;
  const std::string uninstaller_;
  fsys::Win32FileSystem files_;
  Registry registry_;
  ShellLinks links_;
  Win32UninstallSystem system_{true};
  std::optional<Uninstaller> engine_;
  std::vector<std::string> removed_;
  std::vector<std::string> kept_;
  bool finished_ = false;
};

}  // namespace install
