// The pack check of kitwright-cli: a pack directory read as the installer reads it, and every fault
// that would make its installation go otherwise than the author meant. Portable: the pack is read
// through the file-system seam, so the check runs on real folders and on packs in memory alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fsys/filesystem.h"

namespace kitcli {

// How much of a pack the check reads at most, so that a hostile pack cannot make it allocate without
// bound: a description file larger than `descriptionBytes`, a packed file larger than `packedBytes`,
// or one whose stream claims more than `decodedBytes`, is a finding and is not read further.
struct VerifyLimits {
  std::size_t descriptionBytes = 1 << 20;
  std::size_t packedBytes = std::size_t{256} << 20;
  std::int64_t decodedBytes = std::int64_t{1} << 30;
};

// Checks the pack in `packDir` (a seam path, no trailing "\"). Each finding is one line of UTF-8
// text that begins with the pack file at fault ("data\writer.dat: ..."), in the order: the three
// description files, the packed files, the registry values, the libraries, the installer, the licence
// and the read-me. No findings: a clean pack.
std::vector<std::string> VerifyPack(fsys::FileSystem& files, const std::string& packDir,
                                    const VerifyLimits& limits = VerifyLimits());

}  // namespace kitcli
