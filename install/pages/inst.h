// The target folder page `inst`: proposes the folder from the pack's names, lets the user edit it or
// pick it in the folder browser, and on "Далее >" confirms an existing folder or creates the chain of
// a new one before the installation page takes over. Win32.
#pragma once

#include <string>
#include <vector>

#include "forms/win32/form.h"

namespace install {

class App;

const forms::FormSpec& InstSpec();

class Inst : public forms::Form {
 public:
  explicit Inst(App& app);

  // The target folder: the text of `ptii`, UTF-8 as the box gives it. It is the only place the chosen
  // folder lives; read it afresh at every use.
  std::string ptiiText();
  void SetPtiiText(const std::string& text);
  // The folders the walk of "Далее >" created (ANSI, shallowest first), for the installation record.
  const std::vector<std::string>& createdFolders() const { return createdFolders_; }

  void Command1_Click();  // "Обзор": the folder browser, modal
  void nextb_Click();     // existence test, then the confirmation or the walk
  void back_Click();      // back to the licence page
  void exit_Click();      // ends the installer

 protected:
  void Load() override;

 private:
  App& app_;
  std::vector<std::string> createdFolders_;
};

}  // namespace install
