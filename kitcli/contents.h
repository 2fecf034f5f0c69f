// What a pack holds, read as the installer reads it, for kitwright-cli's list and extract: the
// description through the installer's own loaders, each packed file's sizes from its stream header, and
// the files unpacked with the installer's codec into a folder, without installing anything. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "install/mainfrm_startup.h"
#include "kitcli/cli.h"
#include "packformat/description.h"

namespace kitcli {

// One file record of deploy.ini, as the installation engine takes it.
struct PackedFile {
  int record = 0;          // its record number in deploy.ini (the first file is record 3)
  std::string name;        // the installed name, packformat::JoinName (ANSI)
  std::string packed;      // the packed file, "data\<baseName>.dat" (ANSI)
  bool plainName = false;  // packformat::CheckFileEntry passes: the installer would install it under that name
  // The packed file's size, and the size it unpacks to as its stream header says (the stored form: the
  // bytes behind its identification); nothing when the packed file is missing or unreadable, and for
  // the size also when it is not a stream or its header says a negative length.
  std::optional<std::int64_t> packedSize;
  std::optional<std::int64_t> size;
};

struct PackContents {
  packformat::PackDescription description;
  std::vector<PackedFile> files;  // records 3 to totalfilz + 2, in their order
};

// The largest packed file list and extract read: what the codec can take.
constexpr std::size_t kMaxPackedBytes = 0x7FFFFFFF;

// Loads the pack in `packDir` (a seam path, no trailing "\") as the installer's start-up does, and
// looks at every packed file of its records. Nothing, with `failure` set, when the installer would not
// start: a description file missing, unreadable or too long, or a name it refuses.
std::optional<PackContents> ReadContents(fsys::FileSystem& files, const std::string& packDir,
                                         install::StartupFailure& failure);

// The commands "list <pack>" and "extract <pack> <folder>", with the arguments after the verb; the
// streams and exit statuses as kitcli::Run has them.
//
// list prints the names, every file with its size and packed size, the registry values and the
// libraries on standard output.
//
// extract unpacks every file of the pack into `folder` (created when it is missing and its parent
// exists) under its installed name. It writes nothing at all when a name would leave the folder or is
// taken already (by a file there, or by an earlier record of the pack): each such name is an error. A
// file is written beside its final name and then renamed to it, never replacing anything, so a file
// that cannot be read or unpacked leaves nothing under its name; the others are still unpacked, and
// the exit status is 1. Each file unpacked is printed on standard output.
int ListCommand(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err);
int ExtractCommand(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err);

}  // namespace kitcli
