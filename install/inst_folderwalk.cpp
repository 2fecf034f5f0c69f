// The target folder's proposal, existence test and walk. Portable.
#include "install/inst_folderwalk.h"

#include "packformat/posofchar.h"

namespace install {

std::string ProposedFolder(const packformat::PackDescription& description) {
  return "C:\\Program Files\\" + description.CompanyName + "\\" + description.ProductName;
}

bool TargetExists(fsys::FileSystem& files, const std::string& target) {
  return !target.empty() && files.IsFolder(target);
}

namespace {

// The current folder's path followed by a step. A drive root keeps its "\" ("C:\"), so a later
// level's "\" is not doubled after it, as the system itself would read "C:\\Acme".
std::string Beneath(const std::string& current, const std::string& step) {
  if (!current.empty() && current.back() == '\\' && !step.empty() && step.front() == '\\') {
    return current + step.substr(1);
  }
  return current + step;
}

}  // namespace

std::string Fatality(fsys::FileSystem& files, const std::string& target, const std::string& start,
                     std::vector<std::string>* created) {
  // A target whose first three characters are no drive root that can be entered (a drive that is not
  // there, a relative or network path) creates nothing: its first level would otherwise be joined to
  // the browser's folder without a separator ("Q:\Games" from C:\Work made "C:\WorkGames").
  const std::string root = target.substr(0, 3);
  if (!files.IsFolder(root)) return start;
  std::string current = root;
  std::string rest = target.size() > 3 ? target.substr(3) : std::string();
  for (int level = 1; level <= kWalkLevels; ++level) {
    const int p = packformat::PosOfChar(rest, "\\");
    const std::string component = p == 0 ? rest : rest.substr(0, static_cast<std::size_t>(p - 1));
    // An empty level (a doubled or trailing "\") names the current folder itself: nothing to create,
    // nowhere to move.
    if (!component.empty()) {
      // The root already ends in "\": the first level follows it directly.
      const std::string step = level == 1 ? component : "\\" + component;
      const std::string next = Beneath(current, step);
      // "Program Files" belongs to the system: it is entered when it is there, never made.
      // Creation fails silently for a folder that exists already; the move below decides.
      if (step != "Program Files" && files.MakeFolder(next) && created != nullptr) created->push_back(next);
      if (files.IsFolder(next)) current = next;
    }
    if (p == 0) break;
    rest = rest.substr(static_cast<std::size_t>(p));
  }
  return current;
}

}  // namespace install
