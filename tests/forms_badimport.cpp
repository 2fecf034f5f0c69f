// A program that imports comctl32.dll statically, which the import check must refuse: comctl32 is not a
// KnownDLL, so a copy planted beside the exe would be loaded. Win32.
#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InitCommonControls();
  return 0;
}
