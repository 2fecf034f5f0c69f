// The start window `Main`: one button that opens the wizard. Win32.
#pragma once

#include "forms/win32/form.h"

namespace kitwright {

class App;

const forms::FormSpec& MainSpec();

class Main : public forms::Form {
 public:
  explicit Main(App& app);

  void Command1_Click();  // "Создать установочный пакет": to step 1

 private:
  App& app_;
};

}  // namespace kitwright
