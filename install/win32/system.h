// What the installation engine and the uninstaller need of the system, shared by their windows and
// their silent runs: the system folder, an environment variable, and starting a program. Win32.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "install/copy_engine.h"
#include "install/uninstall.h"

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
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override;
  double Random() override;
  std::string OwnProgram() override;
  std::string Today() override;

 private:
  std::minstd_rand random_;
};

// The uninstaller's system services on Win32, for its window and the silent uninstall alike. The
// window's keep handing its messages on while a program runs, so that it stays live.
class Win32UninstallSystem : public UninstallSystem {
 public:
  explicit Win32UninstallSystem(bool pumpMessages = false) : pumpMessages_(pumpMessages) {}
  std::string ToText(const std::string& ansi) override;
  std::string SystemFolder() override;
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override;

 private:
  bool pumpMessages_;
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
// Starts `program` minimized and waits for it for at most `limitMs`: its exit code, or nothing when it
// did not start or was still running at the limit (it is then left running). With `pumpMessages` the
// thread's windows get their messages meanwhile.
std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine, int limitMs,
                                        bool pumpMessages = false);

}  // namespace install
