// The command line of the programs and tools: its arguments as UTF-8 texts, and the one reading of an
// option "/NAME=value" that the installer, kitwright-cli and makepack share. Portable, but for the
// reading of the Windows command line (arguments_win32.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cmdline {

// The arguments, the program's name left out. The Linux build takes argv as it is (UTF-8); the Windows
// build reads the wide command line, since argv there is in the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// An option: "/NAME=value", as installer builders' and installers' command lines have it, also written
// "-NAME=value" or "--NAME=value". The name is matched in any letter case.
struct Option {
  std::string name;       // folded to small letters, without its prefix; empty for a lone prefix
  std::string value;      // the text after the first "=", as written; empty when there is none
  bool hasValue = false;  // whether there is an "=" (so "/LOG=" has an empty value)
};

// The option an argument writes, or nothing when it does not begin with "/" or "-".
std::optional<Option> ParseOption(const std::string& argument);

// Whether the option asks for the help text: "/?", "/H" or "/HELP" (its value not looked at).
bool IsHelp(const Option& option);

}  // namespace cmdline
