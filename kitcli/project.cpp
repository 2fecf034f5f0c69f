// The author's project file of kitwright-cli. Portable.
#include "kitcli/project.h"

#include "packformat/cp1251.h"

namespace kitcli {

namespace {

// Splits the text into lines and feeds each to the section named by the latest header. One pass
// does the whole job: the section is the only state carried between lines, apart from the project
// being filled and the line number for errors. A line that does not fit ends the parse, and what
// was collected so far is dropped.
enum class Section { None, Pack, Files, Libraries, Registry };

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  // Blanks inside the text stay: for " a b " first is 1 and last is 3, so three characters are
  // kept.
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<Project> ParseProject(const std::string& text, std::string& error) {
  Project project;
  Section section = Section::None;
  std::size_t at = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  for (int number = 1; at <= text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Returns nullopt itself, so a caller can set the error and leave the parse in one statement.
    const auto fail = [&](const std::string& why) {
      error = "строка " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    // A lone "[" is no header, since its last character is not "]"; the length here is therefore
    // at least 2 and the subtraction cannot wrap.
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = packformat::FoldCase(Trimmed(line.substr(1, line.size() - 2)));
      if (name == "pack") section = Section::Pack;
      else if (name == "files") section = Section::Files;
      else if (name == "libraries") section = Section::Libraries;
      else if (name == "registry") section = Section::Registry;
      else return fail("неизвестный раздел " + line + " (есть [Pack], [Files], [Libraries], [Registry])");
    } else {
      switch (section) {
        case Section::None:
          return fail("строка вне раздела: сначала [Pack], [Files], [Libraries] или [Registry]");
        case Section::Pack: {
          const std::size_t equals = line.find('=');
          if (equals == std::string::npos) return fail("ожидается Company=<имя> или Program=<имя>");
          const std::string key = packformat::FoldCase(Trimmed(line.substr(0, equals)));
          // Points at the field the key fills, so the duplicate test and the assignment serve both
          // keys.
          std::optional<std::string>* target = key == "company" ? &project.company
                                               : key == "program" ? &project.program
                                                                  : nullptr;
          const std::string written = Trimmed(line.substr(0, equals));
          if (target == nullptr) return fail("неизвестный ключ «" + written + "» (есть Company и Program)");
          if (target->has_value()) return fail("ключ " + written + " задан второй раз");
          *target = Trimmed(line.substr(equals + 1));
          break;
        }
        case Section::Files: project.files.push_back(line); break;
        case Section::Libraries: project.libraries.push_back(line); break;
        // Takes raw, not line, to keep the blanks around a registry value.
        case Section::Registry: project.registry.push_back(raw); break;
      }
    }
    if (end == text.size()) break;
  }
  return project;
}

}  // namespace kitcli
