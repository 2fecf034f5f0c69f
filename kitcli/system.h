// The system kitwright-cli runs on: its file system, code page, folders and clock, and its output
// streams. One implementation per platform (system_posix.cpp, system_win32.cpp).
#pragma once

#include <memory>
#include <string>

#include "kitcli/cli.h"

namespace kitcli {

std::unique_ptr<Host> SystemHost();

// Writes UTF-8 text to standard output or standard error: on a Windows console as the characters
// themselves, elsewhere as the UTF-8 bytes.
void WriteOut(const std::string& utf8);
void WriteErr(const std::string& utf8);

}  // namespace kitcli
