// A DLL planted beside a program under a system DLL's name (msftedit, riched20, comctl32, wtsapi32).
// It does nothing but say that it was loaded: the export KitPlanted. Win32.
#include <windows.h>

extern "C" __declspec(dllexport) int KitPlanted() { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
