// The author's project file of kitwright-cli: the company, the program, the files, the libraries and
// the registry values of a pack, in sections as installer builders' scripts have them. Portable.
//
//   ; comment lines begin with ";" or "#"
//   [Pack]
//   Company=Ромашка
//   Program=Редактор
//   [Files]
//   bin\editor.exe        (one path per line, the program's executable first)
//   [Libraries]
//   bin\grid.ocx          (each is also one of the pack's files, as the wizard's library step makes it)
//   [Registry]
//   1/HKEY_CURRENT_USER/Software\Ромашка\Редактор/Path/C:\Program Files\Ромашка\Редактор
//
// The file is UTF-8 (a byte order mark in front is passed over). Blanks around a line, a key or a
// value are dropped, except in [Registry], whose lines are taken exactly as they stand (the wizard
// takes its registry boxes unchanged too); only the line end is cut off there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kitcli {

struct Project {
  std::optional<std::string> company;
  std::optional<std::string> program;
  std::vector<std::string> files;      // as written: relative paths are the caller's to resolve
  std::vector<std::string> libraries;
  std::vector<std::string> registry;
};

// The project of `text`, or nothing with `error` set to "строка N: ..." (UTF-8) for the first line
// that is not of that form: a line outside any section, an unknown section or key, a key given twice.
// Texts are not converted here: the caller converts each to the code page and names the one that
// does not convert.
std::optional<Project> ParseProject(const std::string& text, std::string& error);

}  // namespace kitcli
