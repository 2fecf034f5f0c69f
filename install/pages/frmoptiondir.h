// The folder browser `FrmOptionDir` of the target folder page: a drive list, a directory list, the
// path box and "Новая папка". "OK" hands the path to the page and keeps the dialog hidden with its
// state; "Отмена" and the close box discard it. Win32.
#pragma once

#include "forms/win32/form.h"

namespace install {

class App;

const forms::FormSpec& FrmOptionDirSpec();

class FrmOptionDir : public forms::Form {
 public:
  explicit FrmOptionDir(App& app);

  void DriveDir_Change();  // to the chosen drive, or back to C: when it cannot be read
  void DirS_Change();      // the list's path into the path box
  void patho_Change();     // the list follows a typed path that names a folder
  void newf_Click();       // asks for a name and creates that folder in the list's folder
  void OK_Click();         // the path box into ptii; hidden, kept
  void ExitCmd_Click();    // discarded; ptii unchanged

 protected:
  void Load() override;
  bool QueryClose() override;  // the close box discards the dialog as "Отмена" does

 private:
  App& app_;
  bool followingList_ = false;  // the drive list is being set to the list's drive
};

}  // namespace install
