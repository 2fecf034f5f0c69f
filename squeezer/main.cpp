// The compression tool: one window that compresses a file into another and expands it again. Win32.
#include <windows.h>

#include "forms/win32/form.h"
#include "squeezer/Form1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  forms::InitProgram("Squeezer");
  squeezer::Form1 form1;
  form1.Show();
  return forms::RunMessageLoop();
}
