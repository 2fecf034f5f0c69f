// kitwright-cli: builds install packs from a command line or a project file, and checks them.
#include <string>

#include "kitcli/cli.h"
#include "kitcli/system.h"
#include "cmdline/arguments.h"

int main(int argc, char** argv) {
  const std::unique_ptr<kitcli::Host> host = kitcli::SystemHost();
  std::string out, err;
  const int status = kitcli::Run(cmdline::Utf8Arguments(argc, argv), *host, out, err);
  kitcli::WriteErr(err);
  kitcli::WriteOut(out);
  return status;
}
