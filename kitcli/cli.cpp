// kitwright-cli: the command line, the project file and the pack build and check behind them.
// Portable.
#include "kitcli/cli.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "cmdline/arguments.h"
#include "kitcli/contents.h"
#include "kitcli/project.h"
#include "kitcli/verify.h"
#include "packformat/cp1251.h"
#include "kit_version.h"

namespace kitcli {

const char kUsage[] =
    "Сборка установочного пакета, его проверка, просмотр и распаковка.\n"
    "\n"
    "  kitwright-cli build [<файл проекта>] [/COMPANY=<имя>] [/PROGRAM=<имя>] [/FILE=<путь>]...\n"
    "                [/LIB=<путь>]... [/REG=<тип>/<куст>/<раздел>/<параметр>/<значение>]...\n"
    "                [/INSTALLER=<папка>] [/O=<папка>]\n"
    "  kitwright-cli verify <папка пакета>\n"
    "  kitwright-cli list <папка пакета>\n"
    "  kitwright-cli extract <папка пакета> <папка>\n"
    "  kitwright-cli /? | --help\n"
    "  kitwright-cli --version\n"
    "\n"
    "build собирает пакет, как последний шаг мастера kitwright: папку <компания>_<программа>_<номер>\n"
    "в папке /O= (по умолчанию в текущей), с install.exe и auxrunner.exe из папки /INSTALLER= (по\n"
    "умолчанию: в Windows - папка самой kitwright-cli, в Linux - ../share/ordalis от её папки). Файл\n"
    "проекта задаёт то же, что параметры (разделы [Pack] с Company= и Program=, [Files], [Libraries],\n"
    "[Registry]); параметры добавляют к нему файлы, библиотеки и значения реестра, а имена компании и\n"
    "программы заменяют. Первый файл - исполняемый файл программы; каждая библиотека входит и в файлы\n"
    "пакета. Файлы устанавливаются в одну папку, без подпапок, поэтому два файла с одним именем до\n"
    "первой точки (report.doc и report.txt) в один пакет не входят. Пути файла проекта отсчитываются\n"
    "от его папки, пути параметров - от текущей. Сообщения идут в поток ошибок, путь готового пакета -\n"
    "в стандартный вывод.\n"
    "\n"
    "/REG= - значение реестра из пяти частей через \"/\": тип (1 - строка, 2 - DWORD, 3 - двоичное\n"
    "из четырёх байт числа), куст (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,\n"
    "HKEY_USERS или HKEY_PERFORMANCE_DATA), раздел (через \"\\\", без \"/\"), имя параметра (без \"/\")\n"
    "и значение (может содержать \"/\"). Значение типов 2 и 3 - целое десятичное число от -2147483648\n"
    "до 2147483647. Например: /REG=2/HKEY_CURRENT_USER/Software\\Ромашка\\Сапёр/Mines/10\n"
    "\n"
    "verify читает пакет, как его читает установщик, и выводит по строке на каждую найденную ошибку и\n"
    "предупреждение, а последней строкой - итог.\n"
    "list выводит, что в пакете: имена компании и программы, файлы с размерами до и после сжатия,\n"
    "значения реестра и библиотеки. extract распаковывает файлы пакета в существующую папку, не\n"
    "устанавливая его и не заменяя файлов, которые там уже есть.\n"
    "\n"
    "Справка и версия выводятся в стандартный вывод, ошибки - в поток ошибок. Код завершения: 0 -\n"
    "пакет собран полностью (verify: ошибок нет; list, extract: пакет прочитан, файлы распакованы),\n"
    "1 - сборка остановлена или пакет неполон (verify: ошибки найдены; list, extract: пакет не\n"
    "читается или файл не распакован), 2 - неверная командная строка или файл проекта.\n";

const char kVersionText[] = "kitwright-cli " KIT_VERSION "\n";

namespace {

constexpr std::size_t kMaxProjectBytes = 1 << 20;

// "/?", "/H" or "/HELP", with any prefix and letter case, and no value.
bool IsHelp(const std::string& argument) {
  const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
  return option && !option->hasValue && cmdline::IsHelp(*option);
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

// What the build's command line gives: the options given once, the repeatable ones in their order,
// and the project file. Its paths are taken from the current folder.
struct BuildLine {
  std::optional<std::string> projectFile, company, program, installerFolder, outputFolder;
  std::vector<std::string> files, libraries, registry;
};

// The project file's inputs, and the folder their paths are taken from.
struct ProjectInputs {
  Project project;
  std::string folder;
};

class Command {
 public:
  Command(Host& host, std::string& out, std::string& err) : host_(host), out_(out), err_(err) {}

  // Reads the command line and the project file, turns them into the build's input, checks the
  // folders, builds and reports. Each step that stops the command has written why and set `status_`.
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
  // Stops the command with `status` as its exit status.
  bool Stop(int status) {
    status_ = status;
    return false;
  }
  // A text in the ANSI code page; false when it does not convert, with the wizard's stop reported
  // and `status_` set to the exit status: nothing is built.
  bool Ansi(const std::string& utf8, std::string& ansi) {
    const auto converted = host_.ToAnsi(utf8);
    if (!converted) {
      err_ += kitwright::StopText({kitwright::StopReason::NotAnsi, {utf8}}, {utf8}) + "\n";
      return Stop(kExitFailed);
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

  // The steps of Build, in their order.
  bool ReadLine(const std::vector<std::string>& arguments, BuildLine& line);  // "/?" stops with kExitDone
  bool ReadProject(const BuildLine& line, ProjectInputs& inputs);
  bool Gather(const BuildLine& line, const ProjectInputs& inputs, kitwright::BuildInput& input);
  bool PlaceFolders(const BuildLine& line, kitwright::BuildInput& input);
  int Report(const kitwright::BuildResult& result);
  std::string StopMessage(const kitwright::BuildStop& stop);

  Host& host_;
  std::string& out_;
  std::string& err_;
  std::string here_;  // the current folder, read once for the whole build
  int status_ = kExitFailed;
};

int Command::Build(const std::vector<std::string>& arguments) {
  here_ = host_.CurrentFolder();
  BuildLine line;
  ProjectInputs inputs;
  kitwright::BuildInput input;
  if (!ReadLine(arguments, line) || !ReadProject(line, inputs) || !Gather(line, inputs, input) ||
      !PlaceFolders(line, input)) {
    return status_;
  }
  return Report(kitwright::Build(input, host_.Files(), host_.Random()));
}

bool Command::ReadLine(const std::vector<std::string>& arguments, BuildLine& line) {
  fsys::FileSystem& files = host_.Files();
  for (const std::string& argument : arguments) {
    if (IsHelp(argument)) {
      out_ += kUsage;
      return Stop(kExitDone);
    }
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    const bool known = option && (option->name == "company" || option->name == "program" || option->name == "file" ||
                                  option->name == "lib" || option->name == "reg" || option->name == "installer" ||
                                  option->name == "o");
    if (known) {
      if (!option->hasValue || (option->value.empty() && option->name != "company" && option->name != "program")) {
        return Stop(Usage("параметру /" + option->name + " нужно значение: /" + option->name + "=..."));
      }
      std::optional<std::string>* once = option->name == "company"     ? &line.company
                                         : option->name == "program"   ? &line.program
                                         : option->name == "installer" ? &line.installerFolder
                                         : option->name == "o"         ? &line.outputFolder
                                                                       : nullptr;
      if (once != nullptr) {
        if (once->has_value()) return Stop(Usage("параметр /" + option->name + " задан второй раз"));
        *once = option->value;
      } else if (option->name == "file") {
        line.files.push_back(option->value);
      } else if (option->name == "lib") {
        line.libraries.push_back(option->value);
      } else {
        line.registry.push_back(option->value);
      }
      continue;
    }
    // "/home/author/writer.kwp" is a path on Linux, not an option: an argument that is no known
    // option counts as the project file when it begins with "/" and such a file exists.
    std::string asPath;
    const bool projectPath = option && argument[0] == '/' && host_.ToAnsi(argument) &&
                             Path(argument, here_, asPath) && files.Exists(asPath) && !files.IsFolder(asPath);
    if (option && !projectPath) return Stop(Usage("неизвестный параметр «" + argument + "»"));
    if (line.projectFile) return Stop(Usage("файл проекта задан второй раз: «" + argument + "»"));
    line.projectFile = argument;
  }
  return true;
}

// The project file, when the line names one; the names of the line replace its own, and without
// either the build has no name or no file.
bool Command::ReadProject(const BuildLine& line, ProjectInputs& inputs) {
  inputs.folder = here_;
  if (line.projectFile) {
    std::string path;
    if (!Path(*line.projectFile, here_, path)) return false;
    fsys::Bytes bytes;
    if (!host_.Files().ReadAtMost(path, kMaxProjectBytes, bytes)) {
      return Stop(Error("файл проекта «" + *line.projectFile + "» не найден, не читается или больше 1 МиБ"));
    }
    std::string why;
    const auto parsed = ParseProject(std::string(bytes.begin(), bytes.end()), why);
    if (!parsed) return Stop(Error(*line.projectFile + ", " + why));
    inputs.project = *parsed;
    inputs.folder = FolderOf(path);
  }
  Project& project = inputs.project;
  if (line.company) project.company = line.company;
  if (line.program) project.program = line.program;
  if (!project.company) return Stop(Usage("не задано имя компании: /COMPANY=<имя> или Company= в разделе [Pack]"));
  if (!project.program) return Stop(Usage("не задано имя программы: /PROGRAM=<имя> или Program= в разделе [Pack]"));
  if (project.files.empty() && line.files.empty() && project.libraries.empty() && line.libraries.empty()) {
    return Stop(Usage("не задан ни один файл пакета: /FILE=<путь> или строки раздела [Files]"));
  }
  return true;
}

// The names, files, libraries and registry values in the code page, the paths as seam paths.
bool Command::Gather(const BuildLine& line, const ProjectInputs& inputs, kitwright::BuildInput& input) {
  const Project& project = inputs.project;
  if (!Ansi(*project.company, input.company) || !Ansi(*project.program, input.program)) return false;
  // The wizard's order: the files of step 2, then each library of step 3 appended to them.
  std::vector<std::string> libraries;
  for (const auto& [items, folder, target] :
       {std::make_tuple(&project.files, inputs.folder, &input.files),
        std::make_tuple(&line.files, here_, &input.files),
        std::make_tuple(&project.libraries, inputs.folder, &libraries),
        std::make_tuple(&line.libraries, here_, &libraries)}) {
    for (const std::string& item : *items) {
      std::string path;
      if (!Path(item, folder, path)) return false;
      target->push_back(path);
    }
  }
  for (const std::string& library : libraries) input.files.push_back(library);
  input.libraries = libraries;
  for (const std::vector<std::string>* items : {&project.registry, &line.registry}) {
    for (const std::string& item : *items) {
      std::string ansi;
      if (!Ansi(item, ansi)) return false;
      input.registryItems.push_back(ansi);
    }
  }
  return true;
}

// The installer's folder and the folder the pack is made in, both of which must be there.
bool Command::PlaceFolders(const BuildLine& line, kitwright::BuildInput& input) {
  if (line.installerFolder) {
    if (!Path(*line.installerFolder, here_, input.programFolder)) return false;
  } else {
    input.programFolder = host_.InstallerFolder();
  }
  if (line.outputFolder) {
    if (!Path(*line.outputFolder, here_, input.packFolder)) return false;
  } else {
    input.packFolder = here_;
  }
  while (input.programFolder.size() > 1 && input.programFolder.back() == '\\') input.programFolder.pop_back();
  while (input.packFolder.size() > 1 && input.packFolder.back() == '\\') input.packFolder.pop_back();
  // A pack without its installer is of no use: nothing is built when the folder lacks it.
  fsys::FileSystem& files = host_.Files();
  if (!files.Exists(input.programFolder + "\\install.exe")) {
    return Stop(Error("в папке «" + host_.ShownPath(input.programFolder) +
                      "» нет install.exe: укажите папку установщика, /INSTALLER=<папка>"));
  }
  if (!files.IsFolder(input.packFolder)) {
    return Stop(Error("папки «" + host_.ShownPath(input.packFolder) + "» для пакета нет"));
  }
  return true;
}

// The stages in the wizard's words and the stop, if any, on standard error; the pack directory on
// standard output when the pack is complete. A pack without a read-me or a licence installs all the
// same: the wizard's label for it is said as a warning.
int Command::Report(const kitwright::BuildResult& result) {
  bool complete = !result.stopped;
  for (const kitwright::Stage stage : result.stages) {
    if (stage == kitwright::Stage::ReadMeMissing) {
      err_ += "предупреждение: среди файлов нет read.me: установщику нечего будет открыть в конце установки\n";
    } else if (stage == kitwright::Stage::LicenceMissing) {
      err_ += "предупреждение: среди файлов нет licence.txt: установщик покажет пустую страницу лицензии\n";
    } else {
      err_ += std::string(kitwright::StageText(stage)) + "\n";
    }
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
      case StopReason::FileName:
      case StopReason::LibraryName:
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
  return kitwright::StopText(stop, names);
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
  if (!host_.ToAnsi(*pack)) return Error("путь «" + *pack + "» не записывается в кодовой странице пакетов (Windows-1251)");
  if (!Path(*pack, host_.CurrentFolder(), path)) return status_;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (!host_.Files().IsFolder(path)) return Error("папки пакета «" + *pack + "» нет");
  const VerifyReport report = VerifyPack(host_.Files(), path);
  for (const std::string& finding : report.findings) out_ += finding + "\n";
  for (const std::string& warning : report.warnings) out_ += warning + "\n";
  out_ += VerifySummary(report) + "\n";
  return report.findings.empty() ? kExitDone : kExitFailed;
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
  if (const std::optional<cmdline::Option> option = cmdline::ParseOption(arguments[0]);
      option && option->name == "version" && !option->hasValue) {
    out += kVersionText;
    return kExitDone;
  }
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  const std::string verb = packformat::FoldCase(arguments[0]);
  if (verb == "build") return command.Build(rest);
  if (verb == "verify") return command.Verify(rest);
  if (verb == "list") return ListCommand(rest, host, out, err);
  if (verb == "extract") return ExtractCommand(rest, host, out, err);
  err += "kitwright-cli: неизвестная команда «" + arguments[0] + "» (есть build, verify, list и extract)\n\n" + kUsage;
  return kExitUsage;
}

}  // namespace kitcli
