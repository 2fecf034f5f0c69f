// Whole-file reading and replacing for the compression tool, through the W functions so that any path
// the text boxes hold works. Failures are values: false, with a description that names the file. Win32.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace squeezer {

// A source file: opened and sized by Open, read whole and closed by Read, closed at the latest when
// the object goes. Paths are UTF-8, in the form the user typed them; descriptions quote them so.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // False when the file cannot be opened or sized, or holds more than 2^31 - 1 bytes (lengths of data
  // are signed 32-bit).
  bool Open(const std::string& path, std::string& error);
  std::int32_t Length() const { return length_; }
  // Replaces `bytes` with the Length() bytes of the file and closes it; `bytes` is unchanged on failure.
  bool Read(std::vector<std::uint8_t>& bytes, std::string& error);

 private:
  void Close();

  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::int32_t length_ = 0;
};

// Makes the file `path` hold exactly `bytes`, through the project's one replacing routine
// (fsys::ReplaceWholeFile): the bytes go to a new file in the same folder first, which then takes the old
// file's place in one step, so a failed write leaves an existing file as it was and no half-written file
// behind, a longer old file never keeps a tail, and a read-only file is never replaced.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace squeezer
