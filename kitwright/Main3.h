// Step 3, `Main3`: the libraries the installer registers, dropped on its list; each is one of the
// pack's files too. Win32.
#pragma once

#include <string>

#include "kitwright/dropstep.h"

namespace kitwright {

class App;

const forms::FormSpec& Main3Spec();

class Main3 : public DropStep {
 public:
  explicit Main3(App& app);

  void Command1_Click();  // "Продолжить": to step 4

 protected:
  void Load() override;
  // Every library is also appended to step 2's file list; "Очистить" here leaves those copies there.
  void Added(const std::string& path) override;

 private:
  App& app_;
};

}  // namespace kitwright
