// The system of the native kitwright-cli: the standard library's file system, code page 1251 for
// the pack's texts, "/" between the names of paths. Portable (POSIX).
#include "kitcli/system.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fsys/stdfs.h"
#include "packformat/cp1251.h"

namespace kitcli {

namespace {

namespace fs = std::filesystem;

class PosixHost : public Host {
 public:
  PosixHost()
      : random_(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}

  fsys::FileSystem& Files() override { return files_; }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return packformat::Utf8ToCp1251(utf8); }
  std::string FromAnsi(const std::string& ansi) override {
    std::string utf8;
    for (char c : ansi) {
      const auto one = packformat::Cp1251ToUtf8(std::string(1, c));
      utf8 += one ? *one : "?";
    }
    return utf8;
  }
  std::string ShownPath(const std::string& path) override {
    std::string shown = FromAnsi(path);
    for (char& c : shown) {
      if (c == '\\') c = '/';
    }
    return shown;
  }
  std::string ProgramFolder() override {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : Seam(self.parent_path());
  }
  // Installed as a tool, the program is <prefix>/bin/kitwright-cli and install.exe is
  // <prefix>/share/ordalis/install.exe (the Debian package puts them there); taken from the program's
  // own place, so a relocated prefix works too.
  std::string InstallerFolder() override {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : Seam(self.parent_path().parent_path() / "share" / "ordalis");
  }
  std::string CurrentFolder() override {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string() : Seam(here);
  }
  kitwright::RandomSource& Random() override { return random_; }

 private:
  // A folder whose name has no form in code page 1251 is left empty: paths are then taken as
  // relative ones, from the process's current folder.
  static std::string Seam(const fs::path& path) {
    const auto seam = fsys::StdFileSystem::FromHost(path);
    return seam ? *seam : std::string();
  }

  fsys::StdFileSystem files_;
  kitwright::SeededRandom random_;
};

}  // namespace

std::unique_ptr<Host> SystemHost() { return std::make_unique<PosixHost>(); }

void WriteOut(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }
void WriteErr(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stderr); }

}  // namespace kitcli
