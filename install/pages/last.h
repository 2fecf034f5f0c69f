// The finish page `last`: reports the installation and, on "Готово", makes the chosen shortcuts (Start
// menu, desktop), opens the read-me in Notepad and ends the installer. Win32.
#pragma once

#include <string>

#include "forms/win32/form.h"
#include "fsys/filesystem.h"
#include "install/last_finish.h"
#include "install/win32/shell.h"

namespace install {

class App;

const forms::FormSpec& LastSpec();

class Last : public forms::Form {
 public:
  explicit Last(App& app);

  // The Start menu's Programs folder, found at load; empty when it cannot be found, and the Start menu
  // option is then withheld.
  const std::string& sPathToStartMenuPrograms() const { return sPathToStartMenuPrograms_; }

  // Carries out the chosen operations; a failing one is passed over silently.
  void Finish();
  void exit_Click();  // "Готово": Finish, then the installer ends

 protected:
  void Load() override;

 private:
  App& app_;
  ShellLinks links_;
  std::string sPathToStartMenuPrograms_;
};

}  // namespace install
