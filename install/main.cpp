// The installer `install`, started by the user from inside a pack directory. Win32.
#include <windows.h>

#include "forms/win32/form.h"
#include "install/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: DLLs are loaded from System32 only, never from the pack directory beside the exe.
  forms::InitProgram("Ordalis");
  install::App app(forms::ProgramFolder());
  if (!app.Start()) return 1;
  return forms::RunMessageLoop();
}
