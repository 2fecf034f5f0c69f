// The two calls the standard library lacks, for the standard library's file system: creating a file
// that must not exist yet, renaming without replacing, each atomic on the host, and opening an existing
// file to append to it with one write per call. One file per host
// (stdfs_posix.cpp, stdfs_win32.cpp).
#pragma once

#include <cstdio>
#include <filesystem>

namespace fsys {

// Opens `path` for writing as a new file; nullptr when it exists or cannot be created.
std::FILE* OpenNewFile(const std::filesystem::path& path);

// Opens the existing file `path` to write at its end, unbuffered, so that each fwrite is one write of the
// host's; nullptr when it does not exist or cannot be opened. Never creates it.
std::FILE* OpenToAppend(const std::filesystem::path& path);

// Renames the file `from` to `to`; fails, changing nothing, when `to` exists.
bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace fsys
