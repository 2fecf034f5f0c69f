// The check every file and library name read from a pack passes before the installer builds a path
// with it. Portable: names are ANSI code page bytes.
#pragma once

#include <string>

#include "packformat/description.h"

namespace install {

// True when `name` is one plain file name that Windows keeps as it is, inside the folder it is joined
// to. False for anything that would name another place or another thing: an empty name; a "\" or "/"
// (so "..\..\x" and UNC paths); a ":" (drive letters and alternate data streams); a character Windows
// does not allow in names (< > " | ? *) or a control character; a trailing "." or blank, which Windows
// strips ("." and ".." included); a device name such as CON, NUL, COM1 or LPT1, with or without an
// extension; and a name longer than the 255 characters a folder entry can have.
bool IsPlainFileName(const std::string& name);

// A file entry's names, checked together: the packed file baseName + ".dat" and the final file
// (packformat::JoinName).
bool IsPlainFileEntry(const packformat::FileEntry& entry);

}  // namespace install
