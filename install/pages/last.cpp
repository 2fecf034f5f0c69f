// The finish page `last`. Win32.
#include "install/pages/last.h"

#include "install/pages/app.h"
#include "install/last_finish.h"
#include "install/pages/frame.h"
#include "install/win32/system.h"

namespace install {

namespace {

using forms::Kind;

// Controls of the finish page inside the frame. Label2 gets its text at load.
const PageSpec& Page() {
  static const PageSpec page("last", "next", {
    // name    kind             text                                                  left  top   width height  look
    {"Label1", Kind::Label,     "Установка завершена",                                {3240,  240, 6015, 1575}, kText,
     &kLargeTitleFont, kTitleColour},
    {"Label2", Kind::Label,     "",                                                   {3240,  840, 5655, 1575}, kText},
    {"Label3", Kind::Label,     "Выберите дополнительные операции, которые будут проведены:",
                                                                                      {3240, 1200, 5655,  735}, kText},
    {"Check1", Kind::CheckBox,  "Добавить ярлык в меню \"Пуск\".",                    {3240, 1560, 4935,  375},
     0, nullptr, forms::kNoColour, forms::kSysCaptionText},
    {"Check3", Kind::CheckBox,  "Добавить ярлык на рабочий стол.",                    {3240, 1920, 4935,  375},
     0, nullptr, forms::kNoColour, forms::kSysCaptionText},
    {"Check4", Kind::CheckBox,  "Открыть файл Read.Me",                               {3240, 2280, 4935,  375},
     0, nullptr, forms::kNoColour, forms::kSysCaptionText},
    {"Label4", Kind::Label,     "Для завершения установки нажмите кнопку \"Готово\".",
                                                                                      {3120, 3960, 5655,  735}, kText},
  });
  return page;
}

constexpr int kGrey = 2;  // a check box's grey, indeterminate value

}  // namespace

const forms::FormSpec& LastSpec() { return Page().form(); }

Last::Last(App& app) : forms::Form(LastSpec()), app_(app) { OnClick(kExit, [this] { exit_Click(); }); }

void Last::Load() {
  button(kExit).SetText("Готово");
  button(kBack).SetEnabled(false);
  button("next").SetEnabled(false);
  const packformat::PackDescription& description = app_.mainfrm().description();
  label("Label2").SetText(FinishText(forms::AnsiToUtf8(description.ProductName)));
  links_ = ShellLinks(hwnd());
  sPathToStartMenuPrograms_ = links_.ProgramsFolder();
  // Without the Programs folder the group would be made at the root of the current drive: the Start
  // menu option is withheld instead. A program group of that name that exists already withholds both
  // shortcuts. The read-me stays available.
  const FinishNames names = MakeFinishNames(description, sPathToStartMenuPrograms_, "", "");
  const OfferedShortcuts offered = Offered(app_.files(), sPathToStartMenuPrograms_, names.group);
  for (const auto& [name, shown] : {std::pair{"Check1", offered.startMenu}, std::pair{"Check3", offered.desktop}}) {
    if (!shown) {
      checkBox(name).SetValue(kGrey);
      checkBox(name).SetEnabled(false);
    }
  }
}

// Only a checked box counts; a grey one is not chosen.
void Last::Finish() {
  const packformat::PackDescription& description = app_.mainfrm().description();
  const std::string target = forms::Utf8ToAnsi(app_.inst().ptiiText());
  const FinishNames names = MakeFinishNames(description, sPathToStartMenuPrograms_, target, app_.folder());
  // A shortcut that cannot be made is passed over silently.
  const OfferedShortcuts chosen{checkBox("Check1").Value() == 1, checkBox("Check3").Value() == 1};
  // What is made goes into the installation record, for the uninstaller.
  RecordKeeper* record = app_.copy().record();
  MakeShortcuts(
      description, names, sPathToStartMenuPrograms_, target, chosen, app_.files(), links_,
      [record](const std::string& file, bool saved) {
        if (saved && record != nullptr) (void)record->AddShortcut(file);
      },
      [record](const std::string& folder) {
        if (record != nullptr) (void)record->AddGroup(folder);
      });
  if (checkBox("Check4").Value() == 1) {
    // Notepad by its full path in the system folder, never through the search, which would look in the
    // pack first; the read-me's path quoted, as it may hold blanks.
    const std::string notepad = SystemFolder() + "\\notepad.exe";
    StartProgram(notepad, "\"" + notepad + "\" \"" + names.readMe + "\"", SW_SHOWMAXIMIZED);
  }
}

void Last::exit_Click() {
  Finish();
  app_.End();
}

}  // namespace install
