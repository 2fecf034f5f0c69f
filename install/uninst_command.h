// The uninstaller's command line: install.exe, placed in the target folder as uninstall.exe, takes an
// installation off when started with /UNINSTALL, with a window or, with /S, silently. Portable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace install {

//   /UNINSTALL             take the installation recorded beside the program off
//   /S or /SILENT          without a window: no question, no window, the outcome in the exit status
//   /LOG=<file>            with /S: write the log to this file
//   /? /H /HELP            the help text
// As every command line of the kit reads them: "/", "-" or "--" in front, names in any letter case.
struct UninstallOptions {
  bool silent = false;
  std::optional<std::string> logFile;  // UTF-8, as given
  bool help = false;
};

// Whether the arguments (UTF-8, the program's name left out) ask for the uninstaller: one of them is
// /UNINSTALL, with or without a value.
bool IsUninstallLine(const std::vector<std::string>& arguments);

// The options of an uninstaller's arguments, or nothing with `error` naming the argument that is wrong.
std::optional<UninstallOptions> ParseUninstallArguments(const std::vector<std::string>& arguments,
                                                        std::string& error);

extern const char kUninstallHelp[];

// A wrong or unknown argument: the help text was written, nothing was taken off.
constexpr int kUninstallWrongArgument = 2;

}  // namespace install
