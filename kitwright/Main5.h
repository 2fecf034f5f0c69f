// Step 5, `Main5`: loading it builds the pack from what steps 1 to 4 hold, then it shows the report
// labels of the stages the build reached. Win32.
#pragma once

#include "forms/win32/form.h"
#include "kitwright/build.h"

namespace kitwright {

class App;

const forms::FormSpec& Main5Spec();

class Main5 : public forms::Form {
 public:
  explicit Main5(App& app);

  // What the build did; set once the window has loaded.
  const BuildResult& result() const { return result_; }

  void Command1_Click();  // "Завершить": ends the program

 protected:
  // Places the window, runs the build, reveals the labels of the stages reached and, when the build
  // stopped, says why in a message box. Nothing is shown while the build runs.
  void Load() override;

 private:
  void Reveal(const char* name, const std::string& text);
  App& app_;
  BuildResult result_;
};

}  // namespace kitwright
