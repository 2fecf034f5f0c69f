// The demo's library (grid.ocx in the demo pack): registering it writes the key
// HKEY_CURRENT_USER\Software\Ромашка\Редактор\Grid with the library's path, as a control's registration
// writes its class; unregistering deletes that key again. It lets the demo show a registration made by
// the installer and undone by the uninstaller. Win32.
#include <windows.h>

namespace {

HMODULE self = nullptr;
const wchar_t kKey[] = L"Software\\Ромашка\\Редактор\\Grid";

}  // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  const LONG set = RegSetValueExW(key, L"Library", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                  (length + 1) * sizeof(wchar_t));
  RegCloseKey(key);
  return set == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  const LONG deleted = RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}
