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

// What the check found. Each line is UTF-8 text that begins with the pack file at fault
// ("data\writer.dat: ...").
struct VerifyReport {
  // What the installer would do otherwise than the author meant, in the order: the three description
  // files, the packed files, the registry values, the libraries, the installer. None: a clean pack.
  std::vector<std::string> findings;
  // What the pack lacks that the installer does without: the licence and the read-me.
  std::vector<std::string> warnings;
};

// Checks the pack in `packDir` (a seam path, no trailing "\") with the pack's rules
// (packformat/rules.h) and the installer's reading.
VerifyReport VerifyPack(fsys::FileSystem& files, const std::string& packDir,
                        const VerifyLimits& limits = VerifyLimits());

// The line that ends the check's output: "Пакет в порядке." or the number of findings, and of warnings.
std::string VerifySummary(const VerifyReport& report);

// Why a packed file does not unpack, in the programs' Russian (the codec's own text is English), from
// the form its first bytes have: not a stream at all, or a damaged one.
std::string UndecodableText(const fsys::Bytes& packed);

}  // namespace kitcli
