// The silent installation as install.exe runs it when it is started with arguments: the Win32 file
// system, the module Registry, regsvr32, a log file, and the help text. Win32.
#pragma once

#include <string>
#include <vector>

namespace install {

// Installs the pack in `packFolder` (the installer's own folder, ANSI) as the command line `arguments`
// (UTF-8, the program's name left out) asks, without a window; returns the exit status. The help text
// and the error of a wrong argument go to the console or the standard error the installer was started
// with (and into the log, when one is named); /? without either shows the help in a message box.
int RunSilent(const std::string& packFolder, const std::vector<std::string>& arguments);

}  // namespace install
