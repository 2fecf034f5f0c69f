// The silent installation: install.exe started with arguments installs the pack without showing a
// window, with the wizard's own loading, folder walk, engine, registry writers and name checks, and
// writes every message the wizard would show into a log. Portable: the platform comes in through
// SilentPlatform, the engine's system services, the link writer, the file system and the registry
// through their seams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "install/copy_engine.h"
#include "install/last_finish.h"
#include "install/regvalue.h"

namespace install {

// The command line, as administrators know it from the common installers:
//   /S or /SILENT          install without a window (any argument does; these say it plainly)
//   /D=<folder>, /DIR=<folder>   the target folder (default: the target page's proposal); /D= takes
//                          the rest of the command line, blanks included, so it comes last: a /D=
//                          followed by one of these options is a wrong argument, never a folder
//   /SHORTCUTS             make the finish page's two shortcuts (desktop and Start menu)
//   /REPLACE               over an earlier installation of the same product: replace the files it
//                          created that nobody changed since (without it, as the wizard: an existing
//                          file stays and the new version is left beside it as ".bak")
//   /LOG=<file>            write the log to this file (default: no log)
//   /? /H /HELP            the help text
//   /VERSION               the kit's version
// Options may begin with "/", "-" or "--", as every command line of the kit reads them, and their names
// are matched in any letter case.
struct SilentOptions {
  std::optional<std::string> targetFolder;  // UTF-8, as given
  bool shortcuts = false;
  bool replace = false;
  std::optional<std::string> logFile;       // UTF-8, as given
  bool help = false;
  bool version = false;
};

// The options of the arguments (UTF-8, the program's name left out), or nothing with `error` naming
// the argument that is wrong.
std::optional<SilentOptions> ParseSilentArguments(const std::vector<std::string>& arguments, std::string& error);

extern const char kSilentHelp[];

// Exit statuses. Errors during the installation add their bits to kSilentWithErrors.
constexpr int kSilentDone = 0;           // everything installed
constexpr int kSilentNotStarted = 1;     // nothing installed: the pack or the target folder is unusable
constexpr int kSilentWrongArgument = 2;  // a wrong or unknown argument: the help text was written
constexpr int kSilentWithErrors = 16;    // finished, with errors of these kinds:
constexpr int kSilentNotCopied = 1;      //   a packed file not copied (message 05)
constexpr int kSilentNotUnpacked = 2;    //   a file not unpacked (message 06)
constexpr int kSilentUnsafeName = 4;     //   a file or library name refused (message 07)
constexpr int kSilentRegistryNotWritten = 8;  //   a registry value not written (message 08)
constexpr int kSilentNoShortcut = 32;    //   a shortcut asked for that could not be made
constexpr int kSilentFileKept = 64;      //   an existing file kept, its new version left beside it as ".bak"
constexpr int kSilentNotRegistered = 128;  //   a library's regsvr32 ended with a code other than 0, or did
                                           //   not start or end within kRegisterLimitMs

// What the silent installation needs of the platform besides the engine's system services, the link
// writer, the file system and the registry.
class SilentPlatform {
 public:
  virtual ~SilentPlatform() = default;
  // One line of the log, UTF-8; it holds no control character.
  virtual void Log(const std::string& line) = 0;
  // A line the administrator must see, an error or the outcome: logged like any other line, and, when
  // there is no log, told on the console the installer was started from (nowhere without one).
  virtual void Report(const std::string& line) = 0;
  // A UTF-8 text in the pack's code page (ANSI); nothing when it has no ANSI form.
  virtual std::optional<std::string> ToAnsi(const std::string& utf8) = 0;
  // The process's current folder (ANSI): where the folder walk starts, as the browser's list does.
  virtual std::string CurrentFolder() = 0;
};

// A pack's text as a log line shows it: every control character (below 0x20, and DEL) written as its
// code in angle brackets ("<0A>" for a line feed), so that no name in a pack can make a line of its own.
std::string LogText(const std::string& utf8);

// Installs the pack in `packFolder` (ANSI, no trailing "\") as the wizard would with its licence
// accepted, the target folder confirmed and, with `shortcuts`, both shortcut boxes of the finish page
// checked (where the page offers them); returns the exit status. The installation record is kept as
// the wizard keeps it, the shortcuts and Start menu folders made included.
int SilentInstall(const SilentOptions& options, const std::string& packFolder, fsys::FileSystem& files,
                  RegistryEditor& registry, EngineSystem& system, LinkWriter& links, SilentPlatform& platform);

}  // namespace install
