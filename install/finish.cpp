// The finish page's names. Portable.
#include "install/finish.h"

namespace install {

// Builds the finish page's paths and title from the pack description and folder paths, and decides
// on and creates the shortcuts. The group path from MakeFinishNames is what Offered looks for on
// disk, and MakeShortcuts later creates it. No state is kept between calls.
std::string StripNull(const std::string& text) { return text.substr(0, text.find('\0')); }

FinishNames MakeFinishNames(const packformat::PackDescription& description, const std::string& programs,
                            const std::string& target, const std::string& pack) {
  // The executable is the first file of the pack: the pack creator asks for it first.
  const packformat::FileEntry& program = description.files[3];
  FinishNames names;
  names.group = programs + "\\" + description.CompanyName + "\\" + description.ProductName;
  names.linkTarget = target + "\\" + program.baseName + "." + program.extension;
  names.linkIcon = names.linkTarget + ",0";
  names.readMe = pack + "\\Read.Me";
  return names;
}

bool FolderExists(fsys::FileSystem& files, const std::string& strPathName) {
  return !strPathName.empty() && files.Exists(strPathName);
}

OfferedShortcuts Offered(fsys::FileSystem& files, const std::string& programs, const std::string& group) {
  // Tested first: with `programs` empty, `group` starts at the drive root, and a folder found
  // there would withdraw the desktop shortcut too.
  if (programs.empty()) return {false, true};
  if (FolderExists(files, group)) return {false, false};
  return {true, true};
}

void MakeShortcuts(const packformat::PackDescription& description, const FinishNames& names,
                   const std::string& programs, const std::string& target, OfferedShortcuts chosen,
                   fsys::FileSystem& files, LinkWriter& links,
                   const std::function<void(const std::string& file, bool saved)>& made) {
  const std::string& product = description.ProductName;
  const auto link = [&](const std::string& folder) {
    // An empty folder skips SaveLink but is still reported through `made`, as unsaved.
    const bool saved =
        !folder.empty() && links.SaveLink(folder, product, names.linkTarget, names.linkIcon, target, kShowNormal);
    made(folder + "\\" + product + ".lnk", saved);
  };
  if (chosen.desktop) link(links.DesktopFolder());
  if (chosen.startMenu && !programs.empty()) {
    // Either folder may exist already.
    (void)files.MakeFolder(programs + "\\" + description.CompanyName);
    (void)files.MakeFolder(names.group);
    // The MakeFolder results are dropped, so `made` hears only whether the link was saved.
    link(names.group);
  }
}

// The literals are UTF-8, so `productName` must be too; the description's ANSI bytes need
// converting first.
std::string FinishText(const std::string& productName) {
  return "Установка программы " + productName + " была успешна завершена.";
}

}  // namespace install
