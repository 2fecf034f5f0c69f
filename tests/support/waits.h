// The limits of the tests' waits for the programs' windows and work. Portable.
//
// Each limit is sized to what it waits for on a slow machine (2 cores, busy with other builds), far
// above what that takes there. The UI driver's waits give up at once when the program they wait on has
// ended or shows a message box instead, so a failing test still fails promptly, and a passing one never
// sits out a limit.
#pragma once

namespace testsupport {

// A window or control that is there already, or comes with the action just taken (a page shown by the
// click's handler, which the driver waits for).
constexpr int kLookupMs = 10000;

// A program's start up to its first window (a Wine process start takes seconds on a busy machine), its
// end after the last click (the finish page makes its shortcuts and starts Notepad first), and a window
// that comes after a small piece of work (the box after compressing a small file, a pack's build).
constexpr int kWorkMs = 60000;

// The installation page: a fixed part (its first tick, the registry values, the libraries) and a part
// for each file of the pack. The page takes about half a second a file.
constexpr int kInstallFixedMs = 30000;
constexpr int kInstallPerFileMs = 30000;
constexpr int InstallMs(int files) { return kInstallFixedMs + files * kInstallPerFileMs; }

// A file that a process the test does not hold writes, such as the mark a library leaves when the
// regsvr32 that the installer started (and does not wait for) registers it.
constexpr int kOtherProcessMs = 60000;

}  // namespace testsupport
