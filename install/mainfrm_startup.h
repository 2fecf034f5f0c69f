// Start-up of the installer: loading the pack's three description files in their fixed order, and
// the texts of the welcome page and of a failed start. Portable: the welcome page supplies the loading
// of each file through its hidden rich-text boxes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "fsys/filesystem.h"
#include "packformat/description.h"
#include "packformat/rules.h"

namespace install {

enum class DescriptionFile { Deploy, Registry, Libraries };

// "deploy.ini", "registry.ini", "libraries.ini".
const char* DescriptionFileName(DescriptionFile file);
// The file's full path in the pack directory `folder` (no trailing "\"): folder + "\" + name.
std::string DescriptionPath(const std::string& folder, DescriptionFile file);

// The welcome page's hidden boxes `Config`, `Regist` and `libcfg`, one per description file.
class DescriptionBoxes {
 public:
  virtual ~DescriptionBoxes() = default;
  // Loads the whole file into its box; false when it is missing or cannot be read.
  virtual bool Load(DescriptionFile file) = 0;
  // The text of the file last loaded into the box, byte for byte as the file holds it (ANSI code page).
  virtual const std::string& Text(DescriptionFile file) = 0;
};

// The boxes without windows, for the silent installation and the pack check: each file of the pack
// directory `folder` is read once, whole and byte for byte, as the welcome page's boxes read it, but
// never more than `limit` bytes (a larger file counts as unreadable, so a hostile pack cannot make them
// allocate without bound).
class FileBoxes : public DescriptionBoxes {
 public:
  FileBoxes(fsys::FileSystem& files, std::string folder, std::size_t limit);
  bool Load(DescriptionFile file) override;
  const std::string& Text(DescriptionFile file) override;

 private:
  struct Slot {
    bool tried = false;
    bool loaded = false;
    std::string text;
  };
  fsys::FileSystem& files_;
  std::string folder_;
  std::size_t limit_;
  Slot slots_[3];
};

struct StartupFailure {
  enum class Reason {
    Unreadable,      // missing, or it cannot be read
    TooLong,         // longer than the loaders can search
    UnsafeCompany,   // the company name is no name of the folders made from it (packformat::CheckName)
    UnsafeProduct,   // the product name likewise
    NoFiles,         // deploy.ini lists no file to install
  };
  Reason reason;
  DescriptionFile file;
  std::string name = {};  // an unsafe name as the file holds it (ANSI code page)
  packformat::Fault fault = packformat::Fault::NameLeadsOut;  // what is wrong with the name
};

// Loads the description in the welcome page's order: deploy.ini, its records, the names and the file
// table; then registry.ini and the registry table; then libraries.ini and the library table. Stops at
// the first file that cannot be read or whose text is too long to search, and names it; at a company
// or product name that packformat::CheckName refuses, which it names too; and at a deploy.ini without
// any file. The steps before have then filled `description` partly, and the installer does not go on.
std::optional<StartupFailure> LoadDescription(DescriptionBoxes& boxes,
                                              packformat::PackDescription& description);

// The message of a failed start; `path` is the file's full path and `name` the unsafe name, both UTF-8
// like the result.
std::string FailureMessage(const StartupFailure& failure, const std::string& path, const std::string& name = {});

// The welcome page's title and greeting; the names are UTF-8 like the results.
std::string WelcomeTitle(const std::string& productName);
std::string WelcomeText(const std::string& companyName);

}  // namespace install
