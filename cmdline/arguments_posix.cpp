// The command line on Linux: argv is UTF-8 already. Portable.
#include "cmdline/arguments.h"

namespace cmdline {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace cmdline
