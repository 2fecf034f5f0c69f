// What the silent runs of install.exe share: the console or standard error they tell their errors on,
// and the log file they write line by line. Win32.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace install {

// Writes `utf8` (lines ending in CR LF, whatever it holds) to the standard output or error (`which`) the
// program was started with, or else to the console of the program that started it; false when there is
// neither (started from the shell). Help and version go to the output, errors to the error stream, as
// kitwright-cli has them. Called once per line, the parent's console shows the lines one below the other.
bool Tell(const std::string& utf8, DWORD which = STD_ERROR_HANDLE);

// The file of /LOG= among the arguments (UTF-8), also when another argument is wrong, so that a wrong
// command line is logged too.
std::optional<std::string> LogArgument(const std::vector<std::string>& arguments);

// The log: a UTF-8 text file with a byte order mark (so Notepad shows the Cyrillic), written line by
// line as the run goes, so that it tells how far a run came that was cut off. Lines end in CR LF.
class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();
  // Creates the file (UTF-8 path), replacing one of that name; false when it cannot.
  bool Open(const std::string& utf8Path);
  // Nothing while no file is open.
  void Line(const std::string& utf8);
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  bool Write(const std::string& bytes);
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace install
