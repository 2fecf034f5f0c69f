// The uninstaller's own file, taken off last. A running program cannot delete its own file, so the
// uninstaller starts a copy of itself from the temporary folder and ends; the copy waits for it to have
// ended, deletes its file and the folders the installation made around it, and leaves itself to be
// deleted at the next restart. Win32.
#pragma once

#include <string>
#include <vector>

namespace install {

// Copies the running program into the temporary folder under a name no other file has and starts the
// copy with /CLEANUP=<uninstaller> /UP=<levels> /WAIT=<handle>, the handle an inheritable one of this
// process, so that the copy knows when this process has ended. `uninstaller` is the full path of the
// uninstaller's file (UTF-8); `levels` how many folders, its own first and then those above it, may go
// with it (the created folders the uninstaller found still holding it). False when the copy could not
// be made or started (the file then stays).
bool StartCleanup(const std::string& uninstaller, int levels);

// Whether the command line (UTF-8 arguments, the program's name left out) is a cleanup copy's.
bool IsCleanup(const std::vector<std::string>& arguments);

// The copy's run: waits (within a limit) for the process of /WAIT= to end, deletes the file of
// /CLEANUP= only when its bytes are those of the copy's own file (so the argument can never make it
// delete another file), then removes that file's folder and, going up, at most /UP= folders in all,
// each only when empty and never a drive root; last it marks its own file for deletion at the next
// restart. Returns 0 when the file is gone, 1 when it was kept, 2 for a wrong command line.
int RunCleanup(const std::vector<std::string>& arguments);

}  // namespace install
