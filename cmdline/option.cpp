// The reading of an option. Portable.
#include "cmdline/arguments.h"

#include "packformat/cp1251.h"

namespace cmdline {

std::optional<Option> ParseOption(const std::string& argument) {
  std::size_t skip = 0;
  // Tested before the single dash, or "--log" would keep a dash in its name.
  if (argument.compare(0, 2, "--") == 0) {
    skip = 2;
  } else if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) {
    skip = 1;
  }
  if (skip == 0) return std::nullopt;
  Option option;
  // Only the first "=" divides: "/DIR=a=b" gives the name "dir" and the value "a=b".
  const std::size_t equals = argument.find('=');
  option.name =
      packformat::FoldCase(argument.substr(skip, equals == std::string::npos ? std::string::npos : equals - skip));
  if (equals != std::string::npos) {
    option.value = argument.substr(equals + 1);
    option.hasValue = true;
  }
  return option;
}

// Compares with small letters only, relying on ParseOption's folding of the name.
bool IsHelp(const Option& option) { return option.name == "?" || option.name == "h" || option.name == "help"; }

}  // namespace cmdline
