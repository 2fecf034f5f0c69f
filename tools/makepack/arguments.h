// The command line of makepack as UTF-8 texts, the program's name left out. The Linux build takes
// argv as it is (UTF-8); the Windows build reads the wide command line, since argv there is in the
// ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace makepack {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace makepack
