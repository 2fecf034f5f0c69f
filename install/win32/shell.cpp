// The shell's side of the shortcuts. Win32.
#include "install/win32/shell.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>

#include "text/win32/encoding.h"

namespace install {

namespace {

std::wstring Wide(const std::string& ansi) { return text::AnsiToWide(ansi); }

// Releases a COM interface at the end of its scope.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

std::string GetSpecialFolder(HWND owner, int folder) {
  LPITEMIDLIST list = nullptr;
  std::string path;
  if (SHGetSpecialFolderLocation(owner, folder, &list) == S_OK) {
    // A folder the packs' code page cannot name (a user name beyond it) is taken by its short form.
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetPathFromIDListW(list, buffer)) path = text::PathToAnsi(buffer);
  }
  CoTaskMemFree(list);
  return path;
}

std::string ShellLinks::ProgramsFolder() { return GetSpecialFolder(owner_, CSIDL_PROGRAMS); }

std::string ShellLinks::DesktopFolder() { return GetSpecialFolder(owner_, CSIDL_DESKTOPDIRECTORY); }

bool ShellLinks::SaveLink(const std::string& folder, const std::string& sName, const std::string& sPath,
                          const std::string& sIcon, const std::string& sWorkingDirectory, short WinStyle) {
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p)))) {
    return false;
  }
  // The icon location reads "file,index".
  const std::size_t comma = sIcon.rfind(',');
  const std::string iconFile = comma == std::string::npos ? sIcon : sIcon.substr(0, comma);
  const int iconIndex = comma == std::string::npos ? 0 : std::atoi(sIcon.c_str() + comma + 1);
  if (FAILED(link.p->SetShowCmd(WinStyle)) || FAILED(link.p->SetHotkey(0)) ||
      FAILED(link.p->SetPath(Wide(sPath).c_str())) ||
      FAILED(link.p->SetIconLocation(Wide(iconFile).c_str(), iconIndex)) ||
      FAILED(link.p->SetDescription(Wide(sName).c_str())) ||
      FAILED(link.p->SetWorkingDirectory(Wide(sWorkingDirectory).c_str()))) {
    return false;
  }
  Released<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) return false;
  // An existing shortcut of the same name is written over.
  return SUCCEEDED(file.p->Save(Wide(folder + "\\" + sName + ".lnk").c_str(), TRUE));
}

}  // namespace install
