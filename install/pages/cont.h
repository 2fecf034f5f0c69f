// The licence page `cont`: shows the pack's licence.txt and lets the user go on only after accepting
// it. Win32.
#pragma once

#include "forms/win32/form.h"

namespace install {

class App;

const forms::FormSpec& ContSpec();

class Cont : public forms::Form {
 public:
  explicit Cont(App& app);

  void Option1_Click();  // accepts: "Далее >" enabled
  void Option2_Click();  // declines: "Далее >" disabled
  void nextb_Click();    // to the target folder page
  void back_Click();     // back to the welcome page
  void exit_Click();     // ends the installer

 protected:
  void Load() override;

 private:
  App& app_;
};

}  // namespace install
