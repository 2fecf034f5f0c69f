// install.exe as the uninstaller (uninstall.exe in the target folder): the /UNINSTALL line, with its
// window or silently, and what the program does when started with no arguments and no pack beside it.
// Win32.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "install/uninst_command.h"

namespace install {

// The running program's own file (ANSI).
std::string ProgramFile();

// Whether the program, started with no arguments, is an uninstaller rather than a pack's installer:
// no deploy.ini lies beside it, and the record of an installation does.
bool IsUninstallerOnly(const std::string& programFile);

// Runs the uninstaller line `arguments` (UTF-8, the program's name left out) for the uninstaller
// `programFile`; returns the exit status. A wrong argument is written, with the help text, to the console
// or standard error (and into the log when one is named) and gives kUninstallWrongArgument; /? without
// either shows the help in a message box.
int RunUninstall(const std::string& programFile, const std::vector<std::string>& arguments);

// The uninstaller with its window: reads the record, asks the question and, answered "Да", takes the
// installation off in the window; "Готово" then leaves the uninstaller's own file to its cleanup copy.
// A missing or damaged record is a message naming the file and what is wrong, status
// kUninstallNotStarted, and nothing is touched; "Нет" ends with kUninstallDone, nothing touched either.
int RunUninstallWindow(const std::string& programFile);

// The silent uninstall (SilentUninstall) with the log file /LOG= names, if any: no question and no
// window. Returns kUninstallDone, kUninstallWithKept with the kept bits, or kUninstallNotStarted (no
// usable record, or a log that cannot be created: nothing touched). The uninstaller's own file goes
// last, through its cleanup copy.
int RunSilentUninstall(const std::string& programFile, const UninstallOptions& options);

}  // namespace install
