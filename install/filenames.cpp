// The name check for names read from a pack. Portable.
#include "install/filenames.h"

#include <cstring>

#include "packformat/cp1251.h"

namespace install {

namespace {

// Windows opens these as devices whatever the folder and the extension ("nul.txt" included), and also
// with blanks before the extension ("CON .txt").
bool IsDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = packformat::FoldCase(stem);
  for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"}) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::strchr("\\/:<>\"|?*", c) != nullptr) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

bool IsPlainFileEntry(const packformat::FileEntry& entry) {
  return IsPlainFileName(entry.baseName + ".dat") && IsPlainFileName(packformat::JoinName(entry));
}

}  // namespace install
