// kitwright-cli: the pack build of the wizard from a command line or a project file, and the pack
// check. Portable: what the program needs of its system comes through Host, so the whole command runs
// in tests on a file system in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "kitwright/build.h"

namespace kitcli {

// Exit statuses.
constexpr int kExitDone = 0;       // build: the pack is complete; verify: the pack is clean
constexpr int kExitFailed = 1;     // build: stopped or incomplete (the messages say why); verify: findings
constexpr int kExitUsage = 2;      // a wrong command line or project file: nothing was written

class Host {
 public:
  virtual ~Host() = default;
  virtual fsys::FileSystem& Files() = 0;
  // A text of the command line or the project file (UTF-8) in the ANSI code page the file system and
  // the pack take, or nothing when it holds a character the code page lacks (or is not UTF-8).
  virtual std::optional<std::string> ToAnsi(const std::string& utf8) = 0;
  // A text of the pack (ANSI) in UTF-8, for messages.
  virtual std::string FromAnsi(const std::string& ansi) = 0;
  // A seam path as this host writes paths, in UTF-8 ("/" between the names on Linux).
  virtual std::string ShownPath(const std::string& path) = 0;
  // The folder holding the program and the current folder, seam paths without a trailing "\".
  virtual std::string ProgramFolder() = 0;
  virtual std::string CurrentFolder() = 0;
  // The folder the build takes install.exe (and auxrunner.exe) from when /INSTALLER= is not given, a
  // seam path: the program's own folder, where the kit's folder has them side by side; the native
  // program's looks in ../share/ordalis from its own, where its package puts install.exe.
  virtual std::string InstallerFolder() { return ProgramFolder(); }
  // The pack directory's number is drawn from this, seeded from the clock as in the wizard.
  virtual kitwright::RandomSource& Random() = 0;
};

// The help text (/?, /H, /HELP, --help) and the version line (--version), both for standard output.
extern const char kUsage[];
extern const char kVersionText[];

// Runs one command line (the arguments after the program's name, UTF-8). What the command reports
// for the user goes to `err` (the build's stages and stops, errors of the command line) and its
// result to `out` (the pack directory built, the findings of the check), one line each, UTF-8.
int Run(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err);

}  // namespace kitcli
