// makepack: makes an install pack directory for tests, with the description writer and the codec, in
// place of the pack creator. Portable: every text and path is UTF-8; the description files are
// written in code page 1251.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace makepack {

struct PackRequest {
  std::string packDir;                     // made if missing; files in it are replaced
  std::string company;
  std::string product;
  std::vector<std::string> files;          // packed into data/<baseName>.dat and listed, in this order
  std::vector<std::string> registryItems;  // type/hive/path/name/value, written unchanged
  std::vector<std::string> libraries;      // listed by bare name only: give the file with `files` too
  std::string licence;                     // copied to licence.txt when not empty
  std::string readme;                      // copied to Read.Me when not empty
  std::string installer;                   // copied to install.exe when not empty
};

struct PackResult {
  bool done = false;
  std::string error;                 // when not done: what failed, naming the file or the text
  std::vector<std::string> leftOut;  // files whose names begin with "." (no record, no packed file)
};

// The name a file gets in a pack: the text after the last "\" or "/" of its path.
std::string PackName(const std::string& path);

// Makes the pack. Every text is checked before anything is written: it must convert to code page
// 1251, hold no record terminator, and the three description files must be read back by the
// installer exactly as meant (at most 253 files, 255 registry items and 255 libraries, each file at
// most 32,767 characters). A file that cannot be read or written stops the pack, naming it; what was
// written up to then stays. Two files of one base name share data/<baseName>.dat: the later one wins,
// as in packs of the pack creator.
PackResult MakePack(const PackRequest& request);

// The request of a command line (the arguments after the program's name, UTF-8):
//   <packdir> --company C --product P [--file path]... [--reg type/hive/path/name/value]...
//   [--lib path]... [--licence path] [--readme path] [--installer path]
// Nothing when the line is not of that form; `error` then says why.
std::optional<PackRequest> ParseArguments(const std::vector<std::string>& arguments, std::string& error);

extern const char kUsage[];

}  // namespace makepack
