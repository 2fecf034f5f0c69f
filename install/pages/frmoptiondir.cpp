// The folder browser `FrmOptionDir`. Win32.
#include "install/pages/frmoptiondir.h"

#include <cctype>
#include <iterator>

#include "install/pages/app.h"
#include "install/pages/frame.h"
#include "install/resource.h"

namespace install {

namespace {

using forms::Kind;

const forms::ControlSpec kControls[] = {
  // name       kind                 text           left  top   width height  look
  {"DriveDir",  Kind::DriveList,     "",            { 120,  120, 3615,  315}},
  {"DirS",      Kind::DirList,       "",            { 120,  480, 3615, 3240}},
  {"patho",     Kind::TextBox,       "Путь",        { 120, 3840, 3495,  285}},
  {"OK",        Kind::CommandButton, "OK",          { 120, 4320,  975,  435}, forms::kDefault},
  {"ExitCmd",   Kind::CommandButton, "Отмена",      {1200, 4320,  975,  435}, forms::kCancel},
  {"newf",      Kind::CommandButton, "Новая папка", {2280, 4320, 1335,  435}},
};

const forms::FormSpec kForm = DialogForm("FrmOptionDir", "Обзор", 3795, 4830, forms::Border::FixedSingle, IDI_BROWSE,
                                         kControls, std::size(kControls));

}  // namespace

const forms::FormSpec& FrmOptionDirSpec() { return kForm; }

FrmOptionDir::FrmOptionDir(App& app) : forms::Form(kForm), app_(app) {
  OnChange("DriveDir", [this] { DriveDir_Change(); });
  OnChange("DirS", [this] { DirS_Change(); });
  OnChange("patho", [this] { patho_Change(); });
  OnClick("newf", [this] { newf_Click(); });
  OnClick("OK", [this] { OK_Click(); });
  OnClick("ExitCmd", [this] { ExitCmd_Click(); });
}

// A new dialog opens at the target folder; when that does not exist, the list stays at the process's
// current folder and the path box keeps "Путь".
void FrmOptionDir::Load() {
  forms::DirList& list = dirList("DirS");
  // Moving to the folder the list already shows runs no Change: the path box is set here then.
  if (list.SetPath(app_.inst().ptiiText())) DirS_Change();
}

void FrmOptionDir::DriveDir_Change() {
  if (followingList_) return;
  forms::DriveList& drives = driveList("DriveDir");
  if (dirList("DirS").SetDrive(drives.Drive())) return;
  forms::MsgBox(this, "Данный диск недоступен", forms::MsgIcon::Exclamation);
  // Setting C: runs this handler again, which moves the list there. Should C: fail as well, the drive
  // list already shows it, so the second round ends without a further message.
  drives.SetDrive("C:");
}

void FrmOptionDir::DirS_Change() {
  const std::string path = dirList("DirS").Path();
  forms::TextBox& box = textBox("patho");
  box.SetText(path);
  // The path may be written back while the user types into the box: the caret goes to its end, so
  // that typing goes on there.
  box.SetSelection(static_cast<int>(forms::Widen(path).size()), 0);
  // The drive list shows the list's drive without moving the list again.
  if (path.size() >= 2 && path[1] == ':') {
    followingList_ = true;
    driveList("DriveDir").SetDrive(path.substr(0, 2));
    followingList_ = false;
  }
}

// Text that names no folder (yet) is passed over; the list keeps its path.
void FrmOptionDir::patho_Change() { (void)dirList("DirS").SetPath(textBox("patho").Text()); }

void FrmOptionDir::newf_Click() {
  const auto name = forms::InputBox(this, "Введите имя папки", "Обзор");
  if (!name || name->empty()) return;
  forms::DirList& list = dirList("DirS");
  std::string folder = list.Path();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder += *name;
  // A name that cannot be created leaves the list where it was: the move below fails then.
  (void)app_.files().MakeFolder(forms::Utf8ToAnsi(folder));
  (void)list.SetPath(folder);
}

void FrmOptionDir::OK_Click() {
  app_.inst().SetPtiiText(textBox("patho").Text());
  Hide();
}

void FrmOptionDir::ExitCmd_Click() { Unload(); }

bool FrmOptionDir::QueryClose() { return true; }

}  // namespace install
