// Step 1, `Main1`: the company and the program name. Win32.
#pragma once

#include <string>

#include "forms/win32/form.h"

namespace kitwright {

class App;

const forms::FormSpec& Main1Spec();

class Main1 : public forms::Form {
 public:
  explicit Main1(App& app);

  // The two names as typed (UTF-8), read by the build.
  std::string company() { return textBox("Text1").Text(); }
  std::string program() { return textBox("Text2").Text(); }

  void Command1_Click();  // "Продолжить": to step 2, whatever the boxes hold

 protected:
  void Load() override;

 private:
  App& app_;
};

}  // namespace kitwright
