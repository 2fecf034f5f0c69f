// The shell's side of the finish page's shortcuts, for the page and the silent installation alike: the
// special folders and the shell's link objects. Win32.
#pragma once

#include <windows.h>

#include <string>

#include "install/last_finish.h"

namespace install {

// The file-system path of a special folder (a CSIDL number), ANSI; empty when it cannot be found.
std::string GetSpecialFolder(HWND owner, int folder);

// The link writer of the shell, through its link interfaces. COM must be initialised on the thread.
class ShellLinks : public LinkWriter {
 public:
  // `owner`: the window the shell may show a message over; none for the silent installation.
  explicit ShellLinks(HWND owner = nullptr) : owner_(owner) {}

  std::string ProgramsFolder() override;
  std::string DesktopFolder() override;
  bool SaveLink(const std::string& folder, const std::string& sName, const std::string& sPath,
                const std::string& sIcon, const std::string& sWorkingDirectory, short WinStyle) override;

 private:
  HWND owner_;
};

}  // namespace install
