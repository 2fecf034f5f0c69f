// kitwright-cli's host for the portable tests: the in-memory file system, texts in code page 1251, the
// program in C:\Tools and started in C:\work, and pack numbers drawn from a fixed fraction. Each test
// puts the files it needs into `files`. Portable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kitcli/cli.h"
#include "memoryfs.h"
#include "packformat/cp1251.h"

namespace testsupport {

// The same fraction every time: the pack directories' numbers are known (0.4471 gives _4471).
class FixedRandom : public kitwright::RandomSource {
 public:
  explicit FixedRandom(double fraction) : fraction_(fraction) {}
  double Fraction() override { return fraction_; }

 private:
  double fraction_;
};

class MemoryCliHost : public kitcli::Host {
 public:
  explicit MemoryCliHost(double fraction = 0.4471) : random(fraction) {}
  fsys::FileSystem& Files() override { return files; }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return packformat::Utf8ToCp1251(utf8); }
  std::string FromAnsi(const std::string& ansi) override { return *packformat::Cp1251ToUtf8(ansi); }
  std::string ShownPath(const std::string& path) override { return FromAnsi(path); }
  std::string ProgramFolder() override { return "C:\\Tools"; }
  std::string CurrentFolder() override { return "C:\\work"; }
  kitwright::RandomSource& Random() override { return random; }

  MemoryFs files;
  FixedRandom random;
};

// What one run of kitwright-cli gave: its exit status and its two streams.
struct CliOutcome {
  int status;
  std::string out;
  std::string err;
};

inline CliOutcome RunCli(kitcli::Host& host, const std::vector<std::string>& arguments) {
  CliOutcome outcome;
  outcome.status = kitcli::Run(arguments, host, outcome.out, outcome.err);
  return outcome;
}

}  // namespace testsupport
