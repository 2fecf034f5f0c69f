// What the installation engine needs of the system, shared by the installation page and the silent
// installation: the system folder, an environment variable, and starting a program. Win32.
#pragma once

#include <optional>
#include <string>

namespace install {

// The system folder ("C:\windows\system32", ANSI), no trailing "\".
std::string SystemFolder();
// An environment variable's value (ANSI); nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);
// Starts `program` (a full path) with `commandLine`, its window shown as `showCommand` (SW_...) says,
// without waiting for it.
void StartProgram(const std::string& program, const std::string& commandLine, int showCommand);
// The same, minimized.
void StartMinimized(const std::string& program, const std::string& commandLine);

}  // namespace install
