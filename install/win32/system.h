// What the installation engine needs of the system, shared by the installation page and the silent
// installation: the system folder, an environment variable, and starting a program. Win32.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "install/copy_engine.h"

namespace install {

// The engine's system services on Win32, for the installation page and the silent installation alike:
// texts from the ANSI code page, the system folder, the environment, regsvr32 started minimized, and a
// generator for the page's interval draw.
class Win32EngineSystem : public EngineSystem {
 public:
  // Seeds the generator from the clock, as the page does when it loads.
  void SeedFromClock();

  std::string ToText(const std::string& ansi) override;
  std::string SystemFolder() override;
  std::optional<std::string> Environment(const std::string& name) override;
  void StartProcess(const std::string& program, const std::string& commandLine) override;
  double Random() override;
  std::string OwnProgram() override;
  std::string Today() override;

 private:
  std::minstd_rand random_;
};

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
