// A DLL planted beside a program or in its current folder under a system DLL's name (one build, copied
// under each name). It does nothing but say that it was loaded: the export KitPlanted. Win32.
#include <windows.h>

extern "C" __declspec(dllexport) int KitPlanted() { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
