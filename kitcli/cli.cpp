// kitwright-cli: the command line, the project file and the pack build and check behind them.
// Portable.
#include "kitcli/cli.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "kitcli/project.h"
#include "kitcli/verify.h"

namespace kitcli {

const char kUsage[] =
    "Сборка установочного пакета и его проверка.\n"
    "\n"
    "  kitwright-cli build [<файл проекта>] [/COMPANY=<имя>] [/PROGRAM=<имя>] [/FILE=<путь>]...\n"
    "                [/LIB=<путь>]... [/REG=<тип>/<улей>/<путь>/<ключ>/<значение>]...\n"
    "                [/INSTALLER=<папка>] [/O=<папка>]\n"
    "  kitwright-cli verify <папка пакета>\n"
    "  kitwright-cli /?\n"
    "\n"
    "build собирает пакет, как последний шаг мастера kitwright: папку <компания>_<программа>_<номер>\n"
    "в папке /O= (по умолчанию в текущей), с install.exe и auxrunner.exe из папки /INSTALLER= (по\n"
    "умолчанию из папки самой kitwright-cli). Файл проекта задаёт то же, что параметры (разделы [Pack]\n"
    "с Company= и Program=, [Files], [Libraries], [Registry]); параметры добавляют к нему файлы,\n"
    "библиотеки и значения реестра, а имена компании и программы заменяют. Первый файл - исполняемый\n"
    "файл программы; каждая библиотека входит и в файлы пакета. Пути файла проекта отсчитываются от\n"
    "его папки, пути параметров - от текущей. Сообщения идут в поток ошибок, путь готового пакета - в\n"
    "стандартный вывод.\n"
    "\n"
    "verify читает пакет, как его читает установщик, и выводит по строке на каждую найденную ошибку.\n"
    "\n"
    "Код завершения: 0 - пакет собран полностью (verify: ошибок нет), 1 - сборка остановлена или пакет\n"
    "неполон (verify: ошибки найдены), 2 - неверная командная строка или файл проекта.\n";

namespace {

constexpr std::size_t kMaxProjectBytes = 1 << 20;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsHelp(const std::string& argument) {
  const std::string a = Lower(argument);
  return a == "/?" || a == "-?" || a == "/h" || a == "-h" || a == "/help" || a == "-help" || a == "--help";
}

// A command-line option: "/NAME=value", also written "-NAME=value" or "--NAME=value".
struct Option {
  std::string name;   // lower case, without its prefix
  std::string value;  // empty when there is no "="
  bool hasValue = false;
};

std::optional<Option> AsOption(const std::string& argument) {
  std::size_t skip = 0;
  if (argument.compare(0, 2, "--") == 0) skip = 2;
  else if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) skip = 1;
  if (skip == 0) return std::nullopt;
  Option option;
  const std::size_t equals = argument.find('=');
  option.name = Lower(argument.substr(skip, equals == std::string::npos ? std::string::npos : equals - skip));
  if (equals != std::string::npos) {
    option.value = argument.substr(equals + 1);
    option.hasValue = true;
  }
  return option;
}

bool Absolute(const std::string& path) {
  return (!path.empty() && path[0] == '\\') ||
         (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

// The folder of a seam path: the text before its last "\".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return "";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& path) {
  if (Absolute(path) || folder.empty()) return path;
  return folder.back() == '\\' ? folder + path : folder + "\\" + path;
}

class Command {
 public:
  Command(Host& host, std::string& out, std::string& err) : host_(host), out_(out), err_(err) {}

  int Build(const std::vector<std::string>& arguments);
  int Verify(const std::vector<std::string>& arguments);

 private:
  int Usage(const std::string& why) {
    err_ += "kitwright-cli: " + why + "\n\n" + kUsage;
    return kExitUsage;
  }
  int Error(const std::string& why) {
    err_ += "kitwright-cli: " + why + "\n";
    return kExitUsage;
  }
  // A text in the ANSI code page; false when it does not convert, with the wizard's stop reported
  // and `failed_` set to the exit status: nothing is built.
  bool Ansi(const std::string& utf8, std::string& ansi) {
    const auto converted = host_.ToAnsi(utf8);
    if (!converted) {
      err_ += kitwright::StopText(kitwright::StopReason::NotAnsi, {utf8}) + "\n";
      failed_ = kExitFailed;
      return false;
    }
    ansi = *converted;
    return true;
  }
  // A path of the command line or the project file as a seam path: "/" read as "\", a relative path
  // taken from `folder`.
  bool Path(const std::string& utf8, const std::string& folder, std::string& path) {
    if (!Ansi(utf8, path)) return false;
    std::replace(path.begin(), path.end(), '/', '\\');
    path = Joined(folder, path);
    return true;
  }
  std::string StopMessage(const kitwright::BuildStop& stop);

  Host& host_;
  std::string& out_;
  std::string& err_;
  int failed_ = kExitFailed;
};

int Command::Build(const std::vector<std::string>& arguments) {
  fsys::FileSystem& files = host_.Files();
  const std::string here = host_.CurrentFolder();
  std::optional<std::string> projectFile, company, program, installerFolder, outputFolder;
  // The command line's own items, with the folder their paths are taken from.
  std::vector<std::string> lineFiles, lineLibraries, lineRegistry;
  for (const std::string& argument : arguments) {
    if (IsHelp(argument)) {
      out_ += kUsage;
      return kExitDone;
    }
    const std::optional<Option> option = AsOption(argument);
    const bool known = option && (option->name == "company" || option->name == "program" || option->name == "file" ||
                                  option->name == "lib" || option->name == "reg" || option->name == "installer" ||
                                  option->name == "o");
    if (known) {
      if (!option->hasValue || (option->value.empty() && option->name != "company" && option->name != "program")) {
        return Usage("параметру /" + option->name + " нужно значение: /" + option->name + "=...");
      }
      std::optional<std::string>* once = option->name == "company"     ? &company
                                         : option->name == "program"   ? &program
                                         : option->name == "installer" ? &installerFolder
                                         : option->name == "o"         ? &outputFolder
                                                                       : nullptr;
      if (once != nullptr) {
        if (once->has_value()) return Usage("параметр /" + option->name + " задан второй раз");
        *once = option->value;
      } else if (option->name == "file") {
        lineFiles.push_back(option->value);
      } else if (option->name == "lib") {
        lineLibraries.push_back(option->value);
      } else {
        lineRegistry.push_back(option->value);
      }
      continue;
    }
    // "/home/author/writer.kwp" is a path on Linux, not an option: an argument that is no known
    // option counts as the project file when it begins with "/" and such a file exists.
    std::string asPath;
    const bool projectPath = option && argument[0] == '/' && host_.ToAnsi(argument) &&
                             Path(argument, here, asPath) && files.Exists(asPath) && !files.IsFolder(asPath);
    if (option && !projectPath) return Usage("неизвестный параметр «" + argument + "»");
    if (projectFile) return Usage("файл проекта задан второй раз: «" + argument + "»");
    projectFile = argument;
  }

  Project project;
  std::string projectFolder = here;
  if (projectFile) {
    std::string path;
    if (!Path(*projectFile, here, path)) return failed_;
    fsys::Bytes bytes;
    if (!files.ReadAtMost(path, kMaxProjectBytes, bytes)) {
      return Error("файл проекта «" + *projectFile + "» не найден, не читается или больше 1 МиБ");
    }
    std::string why;
    const auto parsed = ParseProject(std::string(bytes.begin(), bytes.end()), why);
    if (!parsed) return Error(*projectFile + ", " + why);
    project = *parsed;
    projectFolder = FolderOf(path);
  }
  if (!company) company = project.company;
  if (!program) program = project.program;
  if (!company) return Usage("не задано имя компании: /COMPANY=<имя> или Company= в разделе [Pack]");
  if (!program) return Usage("не задано имя программы: /PROGRAM=<имя> или Program= в разделе [Pack]");
  if (project.files.empty() && lineFiles.empty() && project.libraries.empty() && lineLibraries.empty()) {
    return Usage("не задан ни один файл пакета: /FILE=<путь> или строки раздела [Files]");
  }

  kitwright::BuildInput input;
  if (!Ansi(*company, input.company) || !Ansi(*program, input.program)) return failed_;
  // The wizard's order: the files of step 2, then each library of step 3 appended to them.
  std::vector<std::string> libraries;
  for (const auto& [items, folder, target] :
       {std::make_tuple(&project.files, projectFolder, &input.files),
        std::make_tuple(&lineFiles, here, &input.files),
        std::make_tuple(&project.libraries, projectFolder, &libraries),
        std::make_tuple(&lineLibraries, here, &libraries)}) {
    for (const std::string& item : *items) {
      std::string path;
      if (!Path(item, folder, path)) return failed_;
      target->push_back(path);
    }
  }
  for (const std::string& library : libraries) input.files.push_back(library);
  input.libraries = libraries;
  for (const std::vector<std::string>* items : {&project.registry, &lineRegistry}) {
    for (const std::string& item : *items) {
      std::string ansi;
      if (!Ansi(item, ansi)) return failed_;
      input.registryItems.push_back(ansi);
    }
  }

  if (installerFolder) {
    if (!Path(*installerFolder, here, input.programFolder)) return failed_;
  } else {
    input.programFolder = host_.ProgramFolder();
  }
  if (outputFolder) {
    if (!Path(*outputFolder, here, input.packFolder)) return failed_;
  } else {
    input.packFolder = here;
  }
  while (input.programFolder.size() > 1 && input.programFolder.back() == '\\') input.programFolder.pop_back();
  while (input.packFolder.size() > 1 && input.packFolder.back() == '\\') input.packFolder.pop_back();
  // A pack without its installer is of no use: nothing is built when the folder lacks it.
  if (!files.Exists(input.programFolder + "\\install.exe")) {
    return Error("в папке «" + host_.ShownPath(input.programFolder) +
                 "» нет install.exe: укажите папку установщика, /INSTALLER=<папка>");
  }
  if (!files.IsFolder(input.packFolder)) {
    return Error("папки «" + host_.ShownPath(input.packFolder) + "» для пакета нет");
  }

  const kitwright::BuildResult result = kitwright::Build(input, files, host_.Random());
  bool complete = !result.stopped;
  for (const kitwright::Stage stage : result.stages) {
    err_ += std::string(kitwright::StageText(stage)) + "\n";
    if (stage == kitwright::Stage::InstallerNotCopied || stage == kitwright::Stage::ReadMeNotCopied ||
        stage == kitwright::Stage::LicenceNotCopied) {
      complete = false;
    }
    if (stage == kitwright::Stage::Ready) {
      err_ += std::string(kitwright::kWhereText) + "\n" + kitwright::PackDirText(host_.ShownPath(result.packDir)) +
              "\n" + kitwright::kGoodDayText + "\n";
    }
  }
  if (result.stopped) err_ += StopMessage(result.stop) + "\n";
  if (complete) out_ += host_.ShownPath(result.packDir) + "\n";
  return complete ? kExitDone : kExitFailed;
}

std::string Command::StopMessage(const kitwright::BuildStop& stop) {
  using kitwright::StopReason;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < stop.names.size(); ++i) {
    // Which of a stop's names are paths of the file system, shown as this host writes paths.
    bool path = false;
    switch (stop.reason) {
      case StopReason::SameBaseName: path = true; break;
      case StopReason::SourceMissing:
      case StopReason::DirectoryExists:
      case StopReason::CannotCreate:
      case StopReason::CannotRead:
      case StopReason::TooLarge:
      case StopReason::CannotPack:
      case StopReason::CannotWrite: path = i == 0; break;
      default: break;
    }
    names.push_back(path ? host_.ShownPath(stop.names[i]) : host_.FromAnsi(stop.names[i]));
  }
  return kitwright::StopText(stop.reason, names);
}

int Command::Verify(const std::vector<std::string>& arguments) {
  std::optional<std::string> pack;
  for (const std::string& argument : arguments) {
    if (IsHelp(argument)) {
      out_ += kUsage;
      return kExitDone;
    }
    if (pack) return Usage("verify проверяет одну папку пакета: лишний параметр «" + argument + "»");
    pack = argument;
  }
  if (!pack) return Usage("не задана папка пакета: kitwright-cli verify <папка пакета>");
  std::string path;
  if (!host_.ToAnsi(*pack)) return Error("путь «" + *pack + "» не записывается в кодовой странице системы");
  if (!Path(*pack, host_.CurrentFolder(), path)) return failed_;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (!host_.Files().IsFolder(path)) return Error("папки пакета «" + *pack + "» нет");
  const std::vector<std::string> findings = VerifyPack(host_.Files(), path);
  for (const std::string& finding : findings) out_ += finding + "\n";
  return findings.empty() ? kExitDone : kExitFailed;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err) {
  Command command(host, out, err);
  if (arguments.empty()) {
    err += kUsage;
    return kExitUsage;
  }
  if (IsHelp(arguments[0])) {
    out += kUsage;
    return kExitDone;
  }
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  const std::string verb = Lower(arguments[0]);
  if (verb == "build") return command.Build(rest);
  if (verb == "verify") return command.Verify(rest);
  err += "kitwright-cli: неизвестная команда «" + arguments[0] + "» (есть build и verify)\n\n" + kUsage;
  return kExitUsage;
}

}  // namespace kitcli
