// The finish page's names. Portable.
#include "install/last_finish.h"

#include "packformat/rules.h"

namespace install {

// Turns the pack's names and the folders in use into the paths of the program group, the link
// target, its icon and the read-me, and makes the chosen shortcuts from them. MakeFinishNames
// comes first: its group is what Offered tests, and the whole set goes to MakeShortcuts, which
// calls CreateLink once for each shortcut. Offered has to be asked before MakeShortcuts, because
// once the group folder is made it answers that neither shortcut is offered. No state is kept
// between calls.
std::string StripNull(const std::string& text) { return text.substr(0, text.find('\0')); }

FinishNames MakeFinishNames(const packformat::PackDescription& description, const std::string& programs,
                            const std::string& target, const std::string& pack) {
  // The executable is the first file of the pack: the pack creator asks for it first.
  const packformat::FileEntry& program = description.files[3];
  FinishNames names;
  names.group = programs + "\\" + description.CompanyName + "\\" + description.ProductName;
  names.linkTarget = target + "\\" + program.baseName + "." + program.extension;
  // The index follows the last comma, where SaveLink in install/last.cpp splits: "C:\A,B\x.exe,0"
  // gives the file "C:\A,B\x.exe" and index 0.
  names.linkIcon = names.linkTarget + ",0";
  names.readMe = pack + "\\Read.Me";
  return names;
}

bool FolderExists(fsys::FileSystem& files, const std::string& strPathName) {
  return !strPathName.empty() && files.Exists(strPathName);
}

OfferedShortcuts Offered(fsys::FileSystem& files, const std::string& programs, const std::string& group) {
  // Tested before the group, since with `programs` empty the group path begins with "\" and would
  // be looked up on the current drive.
  if (programs.empty()) return {false, true};
  if (FolderExists(files, group)) return {false, false};
  return {true, true};
}

LinkMade CreateLink(LinkWriter& links, const FinishNames& names, std::int32_t dest, const std::string& sName,
                    const std::string& sPath, const std::string& HotKey, const std::string& sIcon,
                    const std::string& sWorkingDirectory, const std::string& sSubFolder, short WinStyle) {
  (void)HotKey;  // the shortcut has no hot key, whatever is passed
  std::string folder = dest == kDesktop ? links.DesktopFolder() : names.group;
  if (!folder.empty() && !sSubFolder.empty()) folder += "\\" + sSubFolder;
  // An empty folder skips the write, yet the result still carries "\" + sName + ".lnk" with
  // `saved` false. A subfolder is only joined to the path; CreateLink does not create it.
  const bool saved = !folder.empty() && links.SaveLink(folder, sName, sPath, sIcon, sWorkingDirectory, WinStyle);
  return {folder + "\\" + sName + ".lnk", saved};
}

// ".lnk" alone is a plain file name, but no name the shell shows for a shortcut.
bool IsShortcutName(const std::string& productName) {
  return !productName.empty() && packformat::IsPlainFileName(productName + ".lnk");
}

void MakeShortcuts(const packformat::PackDescription& description, const FinishNames& names,
                   const std::string& programs, const std::string& target, OfferedShortcuts chosen,
                   fsys::FileSystem& files, LinkWriter& links,
                   const std::function<void(const std::string& file, bool saved)>& made,
                   const std::function<void(const std::string& folder)>& folderMade) {
  const std::string& product = description.ProductName;
  if (!IsShortcutName(product)) return;
  const auto link = [&](std::int32_t dest) {
    const LinkMade link = CreateLink(links, names, dest, product, names.linkTarget, "", names.linkIcon, target, "",
                                     kShowNormal);
    // Called without a test, so `made` must hold a function; `folderMade` may be empty.
    made(link.file, link.saved);
  };
  if (chosen.desktop) link(kDesktop);
  if (chosen.startMenu && !programs.empty()) {
    // Either folder may exist already: only one made here is told.
    for (const std::string& folder : {programs + "\\" + description.CompanyName, names.group}) {
      // MakeFolder stands first in the condition so that the folder is made even when nobody
      // listens. The company folder precedes the group, which lies inside it.
      if (files.MakeFolder(folder) && folderMade) folderMade(folder);
    }
    link(kProgramGroup);
  }
}

std::string FinishText(const std::string& productName) {
  return "Установка программы " + productName + " была успешна завершена.";
}

}  // namespace install
