// The installer `install`, started by the user from inside a pack directory; placed in the target
// folder as uninstall.exe, it is also the uninstaller. Win32.
#include <windows.h>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "install/pages/uninst.h"
#include "install/uninst_command.h"
#include "install/win32/cleanup.h"
#include "install/win32/silentrun.h"
#include "install/win32/uninstrun.h"
#include "cmdline/arguments.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: DLLs are loaded from System32 only, never from the pack directory beside the exe.
  forms::InitProgram("Ordalis");
  const std::vector<std::string> arguments = cmdline::Utf8Arguments(0, nullptr);
  // The uninstaller's copy in the temporary folder, which deletes the uninstaller once it has ended.
  if (install::IsCleanup(arguments)) return install::RunCleanup(arguments);
  // The system's list of installed programs starts the uninstaller with /UNINSTALL (and /S).
  if (install::IsUninstallLine(arguments)) return install::RunUninstall(install::ProgramFile(), arguments);
  // Started with other arguments, the installer installs without a window.
  if (!arguments.empty()) return install::RunSilent(forms::ProgramFolder(), arguments);
  // Started by hand in the target folder, where no pack lies beside it but the record of its
  // installation does, it is the uninstaller as the list starts it, question first.
  const std::string self = install::ProgramFile();
  if (install::IsUninstallerOnly(self)) return install::RunUninstallWindow(self);
  install::App app(forms::ProgramFolder());
  if (!app.Start()) return 1;
  return forms::RunMessageLoop();
}
