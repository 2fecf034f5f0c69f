// A program that shows no window and runs until it is ended (for an hour at most): what the tests of
// the wait for a program leave running past its limit, without a window that could come between the
// windows other tests drive. Win32.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Sleep(60 * 60 * 1000);
  return 0;
}
