// A temporary folder for one test, removed with everything in it at the end. Portable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <cstdint>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder, as a narrow string the code under test can take.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A file's bytes as a string, empty when it cannot be read (a test compares it with what it expects).
std::string ReadText(const std::filesystem::path& path);
// Makes the file hold exactly `bytes`; throws when it cannot be written.
void WriteText(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport
