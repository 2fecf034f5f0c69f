// The confirmation `Varn`: asked, modeless, when the target folder exists already. "OK" installs into
// it unchanged, "Отмена" and the close box return to the target folder page. Win32.
#pragma once

#include "forms/win32/form.h"

namespace install {

class App;

const forms::FormSpec& VarnSpec();

class Varn : public forms::Form {
 public:
  explicit Varn(App& app);

  void OKButton_Click();      // on to the installation page
  void CancelButton_Click();  // back to the target folder page

 protected:
  void Load() override;        // the beep and the welcome page's icon, at every opening
  bool QueryClose() override;  // as "Отмена"

 private:
  App& app_;
};

}  // namespace install
