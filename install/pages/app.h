// The installer as a whole: its pack directory and its wizard pages, which are created once, on first
// showing, and then only hidden and shown again. Win32.
#pragma once

#include <string>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/pages/cont.h"
#include "install/pages/copy.h"
#include "install/pages/frmoptiondir.h"
#include "install/pages/inst.h"
#include "install/pages/last.h"
#include "install/pages/mainfrm.h"
#include "install/pages/varn.h"

namespace install {

class App {
 public:
  // `folder` is the pack directory: the folder that holds the running installer, no trailing "\".
  explicit App(std::string folder);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const std::string& folder() const { return folder_; }
  Mainfrm& mainfrm() { return mainfrm_; }
  Cont& cont() { return cont_; }
  Inst& inst() { return inst_; }
  FrmOptionDir& frmOptionDir() { return frmOptionDir_; }
  Varn& varn() { return varn_; }
  Copy& copy() { return copy_; }
  Last& last() { return last_; }
  // The file operations of the pages.
  fsys::FileSystem& files() { return files_; }

  // Loads the welcome page, and with it the description, and shows it. When a description file cannot
  // be loaded the page is not shown: a message box names the file and the result is false.
  bool Start();

  // The handover between pages: shows `to` (creating it on its first showing), then hides `from`.
  void GoTo(forms::Form& from, forms::Form& to);
  // From the licence page to the target folder page.
  void GoToTarget(forms::Form& from);
  // From the target folder page, or its confirmation, to the installation page, which starts the
  // installation when it is first shown.
  void GoToInstall(forms::Form& from);
  // From the installation page to the finish page.
  void GoToFinish(forms::Form& from);

  // "Выход" on any page: ends the installer at once, undoing nothing.
  [[noreturn]] void End();

 private:
  std::string folder_;
  fsys::Win32FileSystem files_;
  Mainfrm mainfrm_;
  Cont cont_;
  Inst inst_;
  FrmOptionDir frmOptionDir_;
  Varn varn_;
  Copy copy_;
  Last last_;
};

}  // namespace install
