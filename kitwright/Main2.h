// Step 2, `Main2`: the pack's files, dropped on its list, the program's executable first. Win32.
#pragma once

#include <string>

#include "kitwright/dropstep.h"

namespace kitwright {

class App;

const forms::FormSpec& Main2Spec();

class Main2 : public DropStep {
 public:
  explicit Main2(App& app);

  // Step 3 appends each library here too.
  void AddFile(const std::string& path) { listBox("List1").AddItem(path); }

  void Command1_Click();  // "Продолжить": to step 3

 protected:
  void Load() override;

 private:
  App& app_;
};

}  // namespace kitwright
