// The silent installation. Portable.
#include "install/silent.h"

#include <utility>

#include "cmdline/arguments.h"
#include "install/copy_engine.h"
#include "install/last_finish.h"
#include "install/inst_folderwalk.h"
#include "install/mainfrm_startup.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace install {

const char kSilentHelp[] =
    "Тихая установка: install.exe с параметрами устанавливает пакет своей папки без окон.\r\n"
    "\r\n"
    "  install.exe [/S] [/SHORTCUTS] [/REPLACE] [/LOG=<файл>] [/DIR=<папка> | /D=<папка>]\r\n"
    "\r\n"
    "  /S, /SILENT     установить без окон (так делает любой параметр)\r\n"
    "  /DIR=<папка>    папка установки; по умолчанию C:\\Program Files\\<компания>\\<программа>\r\n"
    "  /D=<папка>      то же; пишется последним и берёт остаток строки вместе с пробелами\r\n"
    "  /SHORTCUTS      создать ярлыки программы на рабочем столе и в меню \"Пуск\"\r\n"
    "  /REPLACE        заменить файлы прежней установки этой программы, которые с тех пор\r\n"
    "                  не менялись (без него существующий файл остаётся, а новая версия\r\n"
    "                  записывается рядом с ним как <файл>.bak)\r\n"
    "  /LOG=<файл>     записать журнал установки в файл\r\n"
    "  /?, /HELP       эта справка\r\n"
    "  /VERSION        версия установщика\r\n"
    "\r\n"
    "Параметры пишутся и через \"-\" или \"--\" (--help, --version), в любом регистре. Справка\r\n"
    "и версия выводятся в стандартный вывод, ошибки - в поток ошибок.\r\n"
    "\r\n"
    "Без /LOG итог установки и все ошибки выводятся в консоль, из которой запущен установщик.\r\n"
    "\r\n"
    "Код завершения: 0 - всё установлено; 1 - установка не начата (пакет или папка установки\r\n"
    "непригодны); 2 - неверный параметр; 16 и больше - установка завершена с ошибками, и к 16\r\n"
    "прибавлены: 1 - файл не скопирован (ошибка 05), 2 - файл не распакован (06), 4 - недопустимое\r\n"
    "имя в пакете (07), 8 - значение реестра не записано (08), 32 - ярлык не создан, 64 - файл\r\n"
    "оставлен как был, а новая версия записана рядом с ним как <файл>.bak, 128 - библиотека\r\n"
    "не зарегистрирована (regsvr32 завершился с ошибкой или не завершился за 60 секунд).\r\n";

namespace {

// The largest description file the silent installation reads: far more than the loaders can search,
// so a file the wizard would refuse as too long is refused as such here too.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

// The engine's system services with every ANSI text shown as LogText shows it: the engine and the
// silent installation turn each path and name of the pack into text through ToText alone, so no pack
// text reaches the log unescaped.
class LoggedTexts : public EngineSystem {
 public:
  explicit LoggedTexts(EngineSystem& system) : system_(system) {}
  std::string ToText(const std::string& ansi) override { return LogText(system_.ToText(ansi)); }
  std::string SystemFolder() override { return system_.SystemFolder(); }
  std::optional<std::string> Environment(const std::string& name) override { return system_.Environment(name); }
  void StartProcess(const std::string& program, const std::string& commandLine) override {
    system_.StartProcess(program, commandLine);
  }
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int limitMs) override {
    return system_.RunAndWait(program, commandLine, limitMs);
  }
  double Random() override { return system_.Random(); }
  std::string OwnProgram() override { return system_.OwnProgram(); }
  std::string Today() override { return system_.Today(); }

 private:
  EngineSystem& system_;
};

// The engine's page without a window: status lines, messages and the registrations go to the log, the
// bars and the timer's interval to nowhere (the engine runs unpaced, ticked as fast as it goes).
class SilentView : public EngineView {
 public:
  SilentView(SilentPlatform& platform, EngineSystem& system, std::string target, bool replace)
      : platform_(platform), system_(system), target_(std::move(target)), replace_(replace) {}

  void SetDist(const std::string& text) override { Status(dist_, text); }
  void SetMest(const std::string& text) override { Status(mest_, text); }
  void SetPro1(float) override {}
  void SetPro2(float) override {}
  void SetInterval(int) override {}
  void ShowError(ErrorBox error, const std::string& text, const std::string& file) override {
    platform_.Report(file.empty() ? text : text + " (файл " + file + ")");
    switch (error) {
      case ErrorBox::NotCopied: errors_ |= kSilentNotCopied; break;
      case ErrorBox::NotUnpacked: errors_ |= kSilentNotUnpacked; break;
      case ErrorBox::UnsafeName: errors_ |= kSilentUnsafeName; break;
      case ErrorBox::RegistryNotWritten: errors_ |= kSilentRegistryNotWritten; break;
    }
  }
  void ShowStarting(const std::string& commandLine) override { platform_.Log("Запуск: " + commandLine); }
  void ShowRegistered(const std::string& library, std::optional<std::uint32_t> code) override {
    if (code && *code == 0) {
      platform_.Log("regsvr32 " + library + " завершился с кодом 0");
      return;
    }
    errors_ |= kSilentNotRegistered;
    platform_.Report(code ? "regsvr32 " + library + " завершился с кодом " + std::to_string(*code) +
                                ": библиотека НЕ зарегистрирована"
                          : "regsvr32 " + library + " не запустился или не завершился за " +
                                std::to_string(kRegisterLimitMs / 1000) +
                                " секунд: библиотека, возможно, НЕ зарегистрирована");
  }
  void ShowFinished() override {}
  void Beep() override {}
  // Every file's outcome, so that an administrator sees which files hold the new version.
  void ShowPlaced(Placement placement, const std::string& file) override {
    const std::string shown = system_.ToText(file);
    switch (placement) {
      case Placement::kWritten: platform_.Log("Файл записан: " + shown); break;
      case Placement::kReplaced: platform_.Log("Файл заменён новой версией: " + shown); break;
      case Placement::kKept:
        errors_ |= kSilentFileKept;
        platform_.Report("Файл оставлен как был: " + shown +
                      (replace_ ? " (его создала не прежняя установка, или он изменён после неё)"
                                : " (он уже был; заменить файлы прежней установки можно с /REPLACE)") +
                      "; новая версия записана рядом: " + shown + ".bak");
        break;
    }
  }
  std::string TargetFolder() override { return target_; }

  int errors() const { return errors_; }

 private:
  // A status line is logged when it changes (the engine sets the same text on every tick of a file),
  // and once when both lines are given the same text.
  void Status(std::string& line, const std::string& text) {
    if (text == line) return;
    line = text;
    if (text == logged_) return;
    logged_ = text;
    platform_.Log(text);
  }

  SilentPlatform& platform_;
  EngineSystem& system_;
  std::string target_;
  bool replace_;
  std::string dist_, mest_, logged_;
  int errors_ = 0;
};

// The finish page's shortcuts, as its "Готово" makes them with both boxes checked; none where the page
// offers none. False when one that is offered could not be made.
bool Shortcuts(const packformat::PackDescription& description, const std::string& target, const std::string& packFolder,
               fsys::FileSystem& files, EngineSystem& system, LinkWriter& links, SilentPlatform& platform,
               RecordKeeper* record) {
  if (!IsShortcutName(description.ProductName)) {
    platform.Log("Ярлыки не создаются: название программы «" + system.ToText(description.ProductName) +
                 "» не годится для имени файла ярлыка.");
    return true;
  }
  const std::string programs = links.ProgramsFolder();
  const FinishNames names = MakeFinishNames(description, programs, target, packFolder);
  const OfferedShortcuts offered = Offered(files, programs, names.group);
  if (!offered.desktop && !offered.startMenu) {
    platform.Log("Папка программы в меню \"Пуск\" уже есть (" + system.ToText(names.group) + "): ярлыки не создаются.");
    return true;
  }
  bool made = true;
  MakeShortcuts(
      description, names, programs, target, offered, files, links,
      [&](const std::string& file, bool saved) {
        if (saved) {
          platform.Log("Ярлык создан: " + system.ToText(file));
        } else {
          platform.Report("Ярлык НЕ создан: " + system.ToText(file));
        }
        made = made && saved;
        if (saved && record != nullptr) (void)record->AddShortcut(file);
      },
      [&](const std::string& folder) {
        if (record != nullptr) (void)record->AddGroup(folder);
      });
  if (!offered.startMenu) platform.Log("Папка программ меню \"Пуск\" не найдена: ярлык в меню не создаётся.");
  return made;
}

// Whether an argument is one of the options: after /D= it shows a command line written in the wrong
// order rather than a part of the folder.
bool IsOurOption(const std::string& argument) {
  const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
  if (!option) return false;
  for (const char* name : {"s", "silent", "shortcuts", "replace", "log", "dir", "d", "version"}) {
    if (option->name == name) return true;
  }
  return cmdline::IsHelp(*option);
}

}  // namespace

std::string LogText(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '<';
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
      shown += '>';
    } else {
      shown += c;
    }
  }
  return shown;
}

std::optional<SilentOptions> ParseSilentArguments(const std::vector<std::string>& arguments, std::string& error) {
  SilentOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto wrong = [&](const std::string& why) {
      error = why;
      return std::nullopt;
    };
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (!option) return wrong("неизвестный параметр «" + argument + "»");
    const std::string& name = option->name;
    const std::string& value = option->value;
    const bool help = cmdline::IsHelp(*option);
    if ((name == "s" || name == "silent" || name == "shortcuts" || name == "replace" || name == "version" || help) &&
        option->hasValue) {
      return wrong("параметр «" + argument + "» пишется без значения");
    }
    if (name == "s" || name == "silent") continue;
    if (help) {
      options.help = true;
    } else if (name == "version") {
      options.version = true;
    } else if (name == "shortcuts") {
      options.shortcuts = true;
    } else if (name == "replace") {
      options.replace = true;
    } else if (name == "log") {
      if (value.empty()) return wrong("параметру /LOG нужен файл: /LOG=<файл>");
      if (options.logFile) return wrong("параметр /LOG задан второй раз");
      options.logFile = value;
    } else if (name == "dir" || name == "d") {
      if (options.targetFolder) return wrong("папка установки задана второй раз");
      std::string folder = value;
      // /D= takes the rest of the line, as installers have it: a folder with blanks needs no quotes.
      // An option behind it is refused, not taken into the folder's name.
      if (name == "d") {
        for (++i; i < arguments.size(); ++i) {
          if (IsOurOption(arguments[i])) {
            return wrong("параметр /D= пишется последним, а после него стоит «" + arguments[i] +
                         "» (папку с пробелами можно задать и так: \"/DIR=<папка>\")");
          }
          folder += " " + arguments[i];
        }
      }
      const std::string shown = name == "d" ? "D" : "DIR";
      if (folder.empty()) return wrong("параметру /" + shown + " нужна папка: /" + shown + "=<папка>");
      options.targetFolder = folder;
    } else {
      return wrong("неизвестный параметр «" + argument + "»");
    }
  }
  return options;
}

int SilentInstall(const SilentOptions& options, const std::string& packFolder, fsys::FileSystem& files,
                  RegistryEditor& registry, EngineSystem& platformSystem, LinkWriter& links,
                  SilentPlatform& platform) {
  LoggedTexts system(platformSystem);
  platform.Log("Тихая установка из пакета " + system.ToText(packFolder));
  FileBoxes boxes(files, packFolder, kMaxDescriptionBytes);
  packformat::PackDescription description;
  if (const std::optional<StartupFailure> failure = LoadDescription(boxes, description)) {
    platform.Report(FailureMessage(*failure, system.ToText(DescriptionPath(packFolder, failure->file)),
                                   system.ToText(failure->name)));
    platform.Report("Установка не начата (код 1).");
    return kSilentNotStarted;
  }
  platform.Log("Программа " + system.ToText(description.ProductName) + " компании " +
               system.ToText(description.CompanyName));

  std::string target = ProposedFolder(description);
  if (options.targetFolder) {
    const std::optional<std::string> ansi = platform.ToAnsi(*options.targetFolder);
    if (!ansi) {
      platform.Report("В имени папки «" + LogText(*options.targetFolder) +
                   "» есть знаки, которых нет в кодовой странице пакетов (Windows-1251). Установка не начата (код 1).");
      return kSilentNotStarted;
    }
    target = *ansi;
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
  }
  platform.Log("Папка установки: " + system.ToText(target));
  RecordOptions recording;
  recording.replace = options.replace;
  if (TargetExists(files, target)) {
    // The wizard asks whether to go on into an existing folder; the silent installation goes on.
    platform.Log("Возможно, данная папка уже существует! Продолжить? - OK");
  } else {
    (void)Fatality(files, target, platform.CurrentFolder(), &recording.createdFolders);
    if (!files.IsFolder(target)) {
      platform.Report("Папку установки " + system.ToText(target) +
                   " не удалось создать. Установка не начата (код 1).");
      return kSilentNotStarted;
    }
  }

  SilentView view(platform, system, target, options.replace);
  // Unpaced: each packed file goes straight from the pack to its final name, one file per tick.
  InstallEngine engine(description, packFolder, files, registry, view, system, Pacing::kNone);
  engine.KeepRecord(recording);
  // Unattended, a registration's outcome is only known by waiting for it.
  engine.WaitForLibraries(kRegisterLimitMs);
  // The engine always reaches its end: one tick per file and a few more. The bound only guards against
  // a fault that would otherwise hang an unattended installation.
  const long bound = packformat::kTableSize + 16;
  for (long tick = 0; engine.mode() != kFinished && tick < bound; ++tick) engine.Tick();

  int errors = view.errors();
  if (options.shortcuts &&
      !Shortcuts(description, target, packFolder, files, system, links, platform, engine.record())) {
    errors |= kSilentNoShortcut;
  }
  // The record is no part of the pack: a failure to keep it is told, and sets no error bit.
  if (RecordKeeper* record = engine.record()) {
    if (!record->saved()) platform.Report("Запись об установке не сохранена: " + system.ToText(record->path()));
  } else {
    platform.Report("Запись об установке не сделана: в папке установки заняты все имена uninstall.ini ... uninstall-" +
                 std::to_string(kRecordSlots) + ".ini.");
  }
  const int status = errors == 0 ? kSilentDone : kSilentWithErrors | errors;
  if (errors == 0) {
    platform.Report("Всё установлено (код 0).");
  } else if (errors == kSilentFileKept) {
    platform.Report("Установка завершена, но не все файлы заменены новой версией (код " + std::to_string(status) +
                    ").");
  } else {
    platform.Report("Установка завершена с ошибками (код " + std::to_string(status) + ").");
  }
  return status;
}

}  // namespace install
