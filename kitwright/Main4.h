// Step 4, `Main4`: the registry values the installer writes, built from the type and four boxes into
// items of its list. Win32.
#pragma once

#include <string>
#include <vector>

#include "forms/win32/form.h"

namespace kitwright {

class App;

const forms::FormSpec& Main4Spec();

class Main4 : public forms::Form {
 public:
  explicit Main4(App& app);

  // The items of `List1` from item 0 on (it has no placeholder), UTF-8, type/hive/path/name/value.
  std::vector<std::string> registryItems();

  // A mouse click into a box empties it, every time; moving into it with the keyboard does not.
  void Text1_MouseDown();
  void Text2_MouseDown();
  void Text3_MouseDown();
  void Text4_MouseDown();
  void Command3_Click();  // "Добавить ключ": the chosen type and the four boxes as one item
  void Command2_Click();  // "Очистить всё": empties the list
  void Command1_Click();  // "Продолжить": to step 5, which builds the pack

 protected:
  void Load() override;

 private:
  App& app_;
};

}  // namespace kitwright
