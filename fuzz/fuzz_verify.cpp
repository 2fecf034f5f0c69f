// Fuzz target of the pack check: arbitrary packs in memory into kitwright-cli's verify, with small
// limits, so that a hostile pack shows whether the check ever crashes, reads beyond what it was given
// or allocates beyond its limits. Every finding and warning must be one line. Portable (libFuzzer).
//
// Input: a sequence of entries, each a kind byte, a length (2 bytes, little-endian, cut to the input)
// and that many bytes. Kinds 0 to 5 are deploy.ini, registry.ini, libraries.ini, install.exe,
// licence.txt and Read.Me; kind 6 is a packed file data\<name>.dat whose name is the entry's bytes up
// to the first NUL and whose content is the rest; kind 7 makes a folder of the entry's bytes in data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kitcli/verify.h"
#include "memoryfs.h"

namespace {

const char kPack[] = "C:\\pack";
const char* const kNames[] = {"deploy.ini", "registry.ini", "libraries.ini", "install.exe", "licence.txt", "Read.Me"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::MemoryFs files;
  files.AddFolder(std::string(kPack) + "\\data");
  std::size_t at = 0;
  while (at + 3 <= size) {
    const int kind = data[at] % 8;
    std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    const std::string bytes(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (kind < 6) {
      files.AddFile(std::string(kPack) + "\\" + kNames[kind], bytes);
    } else if (kind == 6) {
      const std::size_t nul = bytes.find('\0');
      const std::string name = bytes.substr(0, nul);
      const std::string content = nul == std::string::npos ? "" : bytes.substr(nul + 1);
      files.AddFile(std::string(kPack) + "\\data\\" + name + ".dat", content);
    } else {
      files.AddFolder(std::string(kPack) + "\\data\\" + bytes);
    }
  }
  kitcli::VerifyLimits limits;
  limits.descriptionBytes = 40000;
  limits.packedBytes = 1 << 16;
  limits.decodedBytes = 1 << 20;
  const kitcli::VerifyReport report = kitcli::VerifyPack(files, kPack, limits);
  for (const std::vector<std::string>* lines : {&report.findings, &report.warnings}) {
    for (const std::string& line : *lines) {
      if (line.empty() || line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) std::abort();
    }
  }
  return 0;
}
