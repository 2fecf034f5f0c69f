// The names the finish page builds from the pack description, the target folder and the pack
// directory: the program group, the shortcut's target and icon, the read-me; the making of the
// shortcuts over a link-writer seam; and StripNull. Portable.
#pragma once

#include <cstdint>
#include <functional>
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

// The shell's side of the shortcuts. ANSI paths.
class LinkWriter {
 public:
  virtual ~LinkWriter() = default;
  // The Start menu's Programs folder and the desktop folder; empty when not found.
  virtual std::string ProgramsFolder() = 0;
  virtual std::string DesktopFolder() = 0;
  // Writes one shortcut file, folder + "\" + sName + ".lnk", over a shortcut of that name: target
  // sPath, icon sIcon ("file,index"), description sName, working folder sWorkingDirectory, show command
  // WinStyle, no hot key. False when it could not be written.
  virtual bool SaveLink(const std::string& folder, const std::string& sName, const std::string& sPath,
                        const std::string& sIcon, const std::string& sWorkingDirectory, short WinStyle) = 0;
};

// The show command of the shortcuts: a normal window (SW_SHOWNORMAL).
constexpr short kShowNormal = 1;
// Where a shortcut goes.
constexpr std::int32_t kDesktop = 0;       // the desktop folder
constexpr std::int32_t kProgramGroup = 1;  // the program group folder, names.group
// One shortcut file: dest + (sSubFolder, when not empty) + "\" + sName + ".lnk", through `links`; the
// hot key plays no part (the shortcut has none). `file` is the shortcut's file, its folder empty when the
// desktop was not found; `saved` whether it was written.
struct LinkMade {
  std::string file;
  bool saved;
};
LinkMade CreateLink(LinkWriter& links, const FinishNames& names, std::int32_t dest, const std::string& sName,
                    const std::string& sPath, const std::string& HotKey, const std::string& sIcon,
                    const std::string& sWorkingDirectory, const std::string& sSubFolder, short WinStyle);

// Whether the product name makes a shortcut's file name: product + ".lnk" is a plain file name
// (packformat::IsPlainFileName). An empty name, or one with a character Windows refuses in file names
// (":" would make an alternate data stream), makes none.
bool IsShortcutName(const std::string& productName);

// The shortcuts of the finish page's "Готово", for the page and the silent installation alike: the
// desktop's first, then the program group's in the Start menu, its company folder and the group made
// first (either may exist already); the group's only when the Programs folder `programs` was found.
// `names` are MakeFinishNames' for `programs` and the target folder `target`, the shortcut's working
// folder. A product name that is no IsShortcutName makes nothing at all, no folder either, and `made`
// hears of nothing. `made` hears of every shortcut tried, with its file (folder + "\" + product + ".lnk", the
// folder empty when it was not found, and nothing then written) and whether it was written;
// `folderMade`, when given, of every Start menu folder it created (the company's, then the group).
void MakeShortcuts(const packformat::PackDescription& description, const FinishNames& names,
                   const std::string& programs, const std::string& target, OfferedShortcuts chosen,
                   fsys::FileSystem& files, LinkWriter& links,
                   const std::function<void(const std::string& file, bool saved)>& made,
                   const std::function<void(const std::string& folder)>& folderMade = {});

// The finish page's title line: "Установка программы <product> была успешна завершена." (UTF-8).
std::string FinishText(const std::string& productName);

}  // namespace install
