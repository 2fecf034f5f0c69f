// The pack creator `kitwright`, started by a software author to make an install pack. Win32.
#include <windows.h>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "kitwright/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  forms::InitProgram("Ordalis Install Kitwright");
  fsys::Win32FileSystem files;
  kitwright::App app(forms::ProgramFolder(), files);
  app.Start();
  return forms::RunMessageLoop();
}
