// The installer `install`, started by the user from inside a pack directory. Win32.
#include <windows.h>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "install/win32/cleanup.h"
#include "install/win32/silentrun.h"
#include "cmdline/arguments.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: DLLs are loaded from System32 only, never from the pack directory beside the exe.
  forms::InitProgram("Ordalis");
  // Started with arguments, the installer installs without a window.
  const std::vector<std::string> arguments = cmdline::Utf8Arguments(0, nullptr);
  // The uninstaller's copy in the temporary folder, which deletes the uninstaller once it has ended.
  if (install::IsCleanup(arguments)) return install::RunCleanup(arguments);
  if (!arguments.empty()) return install::RunSilent(forms::ProgramFolder(), arguments);
  install::App app(forms::ProgramFolder());
  if (!app.Start()) return 1;
  return forms::RunMessageLoop();
}
