// makepack: makes an install pack directory for tests. See makepack.h for the command line.
#include <cstdio>
#include <string>

#include "cmdline/arguments.h"
#include "tools/makepack/makepack.h"

// Parses the command line, has the pack made and reports on stderr. The exit code is 2 for a
// refused line, 1 for a pack that failed and 0 for a finished one; files left out are named in
// both latter cases.
int main(int argc, char** argv) {
  std::string error;
  const auto request = makepack::ParseArguments(cmdline::Utf8Arguments(argc, argv), error);
  if (!request) {
    std::fprintf(stderr, "makepack: %s\n%s", error.c_str(), makepack::kUsage);
    return 2;
  }
  const makepack::PackResult result = makepack::MakePack(*request);
  for (const std::string& path : result.leftOut) {
    std::fprintf(stderr, "makepack: left out \"%s\": its name begins with \".\"\n", path.c_str());
  }
  if (!result.done) {
    std::fprintf(stderr, "makepack: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}
