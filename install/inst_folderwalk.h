// The target folder: the proposal made from the pack's names, the existence test of "Далее >" and the
// folder walk `Fatality` that creates the chain of folders the target names. Portable: every file
// operation goes through the fsys seam.
#pragma once

#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "packformat/description.h"

namespace install {

// "C:\Program Files\" + company + "\" + product, in the description's code page. The drive letter and
// "Program Files" are fixed on purpose: packs rely on this proposal, not on where the system keeps its
// programs.
std::string ProposedFolder(const packformat::PackDescription& description);

// True when `target` names an existing folder: the target is then confirmed, not created.
bool TargetExists(fsys::FileSystem& files, const std::string& target);

// The deepest level the walk creates or enters.
constexpr int kWalkLevels = 255;

// Creates the chain of folders `target` names, one level at a time from its drive root down. The
// walk's current folder starts at `start` (where the folder browser's list stands) and moves to the
// root, the first three characters of `target`; when that is no folder the walk ends there, creating
// nothing. It then advances only into folders that exist, so a level that cannot be created keeps the
// later ones beneath the last folder entered. A first-level "Program Files" (exactly so written) is entered but never created; empty
// levels (a doubled or trailing "\") are skipped; levels beyond kWalkLevels are ignored. Nothing is
// reported: every step that fails is simply passed over. Returns the current folder where the walk
// ended. `created`, when given, hears of every folder the walk made, shallowest first (what the
// installation record keeps for the uninstaller); it changes nothing of the walk.
std::string Fatality(fsys::FileSystem& files, const std::string& target, const std::string& start,
                     std::vector<std::string>* created = nullptr);

}  // namespace install
