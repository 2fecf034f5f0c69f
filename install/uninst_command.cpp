// The uninstaller's command line. Portable.
#include "install/uninst_command.h"

#include "cmdline/arguments.h"

namespace install {

// Recognises and checks the command line that takes an installation off. One function only looks
// for /UNINSTALL; the other goes through the arguments in order, stops at the first wrong one, and
// then applies the rules that span several options. Both leave the reading of a single argument to
// cmdline::ParseOption and keep no state between calls.
const char kUninstallHelp[] =
    "Удаление программы: uninstall.exe в папке программы удаляет то, что поставила её установка.\r\n"
    "\r\n"
    "  uninstall.exe /UNINSTALL [/S] [/LOG=<файл>]\r\n"
    "\r\n"
    "  /UNINSTALL      удалить программу (без /S - с вопросом и в окне)\r\n"
    "  /S, /SILENT     удалить без вопроса и без окон\r\n"
    "  /LOG=<файл>     записать журнал удаления в файл\r\n"
    "  /?              эта справка\r\n"
    "\r\n"
    "Код завершения: 0 - всё удалено; 1 - удаление не начато (нет сведений об установке или они\r\n"
    "повреждены); 2 - неверный параметр; 16 и больше - удаление завершено, но часть оставлена, и к 16\r\n"
    "прибавлены: 1 - файл (изменённый или занятый), 2 - значение реестра, 4 - регистрация библиотеки,\r\n"
    "8 - непустая папка или раздел реестра.\r\n";

// An argument that is no option is skipped here, not refused, so a line with /UNINSTALL and a
// mistake still counts; ParseUninstallArguments then names the mistake.
bool IsUninstallLine(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (option && option->name == "uninstall") return true;
  }
  return false;
}

std::optional<UninstallOptions> ParseUninstallArguments(const std::vector<std::string>& arguments,
                                                        std::string& error) {
  UninstallOptions options;
  bool uninstall = false;
  for (const std::string& argument : arguments) {
    // Its std::nullopt converts to the function's result, so "return wrong(...)" sets the message
    // and leaves in one step.
    const auto wrong = [&](const std::string& why) {
      error = why;
      return std::nullopt;
    };
    const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
    if (!option) return wrong("неизвестный параметр «" + argument + "»");
    const std::string& name = option->name;
    const bool help = cmdline::IsHelp(*option);
    const bool plain = name == "uninstall" || name == "s" || name == "silent" || help;
    // Tested before any option takes effect: /UNINSTALL=1 passes IsUninstallLine but is refused
    // here.
    if (plain && option->hasValue) return wrong("параметр «" + argument + "» пишется без значения");
    if (name == "uninstall") {
      uninstall = true;
    } else if (name == "s" || name == "silent") {
      options.silent = true;
    } else if (help) {
      options.help = true;
    } else if (name == "log") {
      if (option->value.empty()) return wrong("параметру /LOG нужен файл: /LOG=<файл>");
      // Repeating /S changes nothing, but a second /LOG is refused even when it names the same
      // file.
      if (options.logFile) return wrong("параметр /LOG задан второй раз");
      options.logFile = option->value;
    } else {
      return wrong("неизвестный параметр «" + argument + "»");
    }
  }
  // These checks wait for the end of the loop so that order does not matter: "/LOG=a /S
  // /UNINSTALL" is accepted. Help lifts both of them, though not the checks on single arguments
  // above.
  if (!uninstall && !options.help) {
    error = "нет параметра /UNINSTALL";
    return std::nullopt;
  }
  // The window shows what it does; only the silent uninstall writes a log.
  if (options.logFile && !options.silent && !options.help) {
    error = "параметр /LOG пишется вместе с /S";
    return std::nullopt;
  }
  return options;
}

}  // namespace install
