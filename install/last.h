// The finish page `last`: reports the installation and, on "Готово", makes the chosen shortcuts (Start
// menu, desktop), opens the read-me in Notepad and ends the installer. Win32.
#pragma once

#include <windows.h>

#include <string>

#include "forms/win32/form.h"
#include "fsys/filesystem.h"
#include "install/finish.h"

namespace install {

class App;

const forms::FormSpec& LastSpec();

// The file-system path of a special folder (a CSIDL number), ANSI; empty when it cannot be found.
std::string GetSpecialFolder(HWND owner, int folder);

// Writes one shortcut file, folder + "\" + sName + ".lnk", through the shell's link interfaces, over a
// shortcut of that name: target sPath, icon sIcon ("file,index"), description sName, working folder
// sWorkingDirectory, show command WinStyle, no hot key. False when any step fails. COM must be
// initialised on the thread.
bool SaveLink(const std::string& folder, const std::string& sName, const std::string& sPath,
              const std::string& sIcon, const std::string& sWorkingDirectory, short WinStyle);

class Last : public forms::Form {
 public:
  explicit Last(App& app);

  // The Start menu's Programs folder, found at load; empty when it cannot be found, and the Start menu
  // option is then withheld.
  const std::string& sPathToStartMenuPrograms() const { return sPathToStartMenuPrograms_; }

  // Carries out the chosen operations; a failing one is passed over silently.
  void Finish();
  void exit_Click();  // "Готово": Finish, then the installer ends

  // One shortcut: dest 0 on the desktop, 1 in the program group. The hot key and the sub-folder take
  // no part: a shortcut never gets a hot key and goes straight into its folder.
  void CreateLink(int dest, const std::string& sName, const std::string& sPath, const std::string& HotKey,
                  const std::string& sIcon, const std::string& sWorkingDirectory, const std::string& sSubFolder,
                  short WinStyle);

 protected:
  void Load() override;

 private:
  App& app_;
  std::string sPathToStartMenuPrograms_;
};

}  // namespace install
