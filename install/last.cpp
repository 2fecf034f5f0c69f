// The finish page `last`. Win32.
#include "install/last.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>

#include "install/app.h"
#include "install/finish.h"
#include "install/frame.h"
#include "install/system.h"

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

std::wstring Wide(const std::string& ansi) { return forms::Widen(forms::AnsiToUtf8(ansi)); }

// Releases a COM interface at the end of its scope.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

const forms::FormSpec& LastSpec() { return Page().form(); }

std::string GetSpecialFolder(HWND owner, int folder) {
  LPITEMIDLIST list = nullptr;
  std::string path;
  if (SHGetSpecialFolderLocation(owner, folder, &list) == S_OK) {
    std::string buffer(MAX_PATH, '\0');
    if (SHGetPathFromIDListA(list, buffer.data())) path = StripNull(buffer);
  }
  CoTaskMemFree(list);
  return path;
}

Last::Last(App& app) : forms::Form(LastSpec()), app_(app) { OnClick(kExit, [this] { exit_Click(); }); }

void Last::Load() {
  button(kExit).SetText("Готово");
  button(kBack).SetEnabled(false);
  button("next").SetEnabled(false);
  const packformat::PackDescription& description = app_.mainfrm().description();
  label("Label2").SetText(FinishText(forms::AnsiToUtf8(description.ProductName)));
  sPathToStartMenuPrograms_ = GetSpecialFolder(hwnd(), CSIDL_PROGRAMS);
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
  const std::string& product = description.ProductName;
  if (checkBox("Check3").Value() == 1) {
    CreateLink(0, product, names.linkTarget, "", names.linkIcon, target, "", SW_SHOWNORMAL);
  }
  if (checkBox("Check1").Value() == 1 && !sPathToStartMenuPrograms_.empty()) {
    // Either folder may exist already.
    (void)app_.files().MakeFolder(sPathToStartMenuPrograms_ + "\\" + description.CompanyName);
    (void)app_.files().MakeFolder(names.group);
    CreateLink(1, product, names.linkTarget, "", names.linkIcon, target, "", SW_SHOWNORMAL);
  }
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

void Last::CreateLink(int dest, const std::string& sName, const std::string& sPath, const std::string&,
                      const std::string& sIcon, const std::string& sWorkingDirectory, const std::string&,
                      short WinStyle) {
  std::string folder;
  if (dest == 0) {
    folder = GetSpecialFolder(hwnd(), CSIDL_DESKTOPDIRECTORY);
  } else if (dest == 1) {
    folder = MakeFinishNames(app_.mainfrm().description(), sPathToStartMenuPrograms_, "", "").group;
  }
  if (!folder.empty()) (void)SaveLink(folder, sName, sPath, sIcon, sWorkingDirectory, WinStyle);
}

bool SaveLink(const std::string& folder, const std::string& sName, const std::string& sPath,
              const std::string& sIcon, const std::string& sWorkingDirectory, short WinStyle) {
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p)))) {
    return false;
  }
  // The icon location reads "file,index".
  const std::size_t comma = sIcon.rfind(',');
  const std::string iconFile = comma == std::string::npos ? sIcon : sIcon.substr(0, comma);
  const int iconIndex = comma == std::string::npos ? 0 : std::atoi(sIcon.c_str() + comma + 1);
  if (FAILED(link.p->SetShowCmd(WinStyle)) || FAILED(link.p->SetHotkey(0)) ||
      FAILED(link.p->SetPath(Wide(sPath).c_str())) ||
      FAILED(link.p->SetIconLocation(Wide(iconFile).c_str(), iconIndex)) ||
      FAILED(link.p->SetDescription(Wide(sName).c_str())) ||
      FAILED(link.p->SetWorkingDirectory(Wide(sWorkingDirectory).c_str()))) {
    return false;
  }
  Released<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) return false;
  // An existing shortcut of the same name is written over.
  return SUCCEEDED(file.p->Save(Wide(folder + "\\" + sName + ".lnk").c_str(), TRUE));
}

}  // namespace install
