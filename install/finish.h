// The names the finish page builds from the pack description, the target folder and the pack
// directory: the program group, the shortcut's target and icon, the read-me; and StripNull. Portable.
#pragma once

#include <string>

#include "fsys/filesystem.h"
#include "packformat/description.h"

namespace install {

// The text before its first NUL character, all of it when there is none.
std::string StripNull(const std::string& text);

// All texts in the ANSI code page. `programs` is the Start menu's Programs folder, `target` the text of
// ptii, `pack` the pack directory; none ends in "\".
struct FinishNames {
  std::string group;       // programs \ company \ product
  std::string linkTarget;  // target \ first file's base name . extension
  std::string linkIcon;    // the link target's first icon: linkTarget + ",0"
  std::string readMe;      // pack \ Read.Me
};
FinishNames MakeFinishNames(const packformat::PackDescription& description, const std::string& programs,
                            const std::string& target, const std::string& pack);

// True when the path names an existing folder, or a file; false also when it cannot be examined.
bool FolderExists(fsys::FileSystem& files, const std::string& strPathName);

// Which of the two shortcuts the finish page offers: none when the program group `group` exists already
// (a repeated installation), and not the Start menu's when the Programs folder `programs` was not found
// (the group would be made at the root of the current drive).
struct OfferedShortcuts {
  bool startMenu;
  bool desktop;
};
OfferedShortcuts Offered(fsys::FileSystem& files, const std::string& programs, const std::string& group);

// The finish page's title line: "Установка программы <product> была успешна завершена." (UTF-8).
std::string FinishText(const std::string& productName);

}  // namespace install
