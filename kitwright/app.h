// The pack creator as a whole: its start window and its five steps, created on first showing and then
// only hidden, and what the build needs from outside (the program's folder, the file system). Win32.
#pragma once

#include <string>

#include "fsys/filesystem.h"
#include "kitwright/Main.h"
#include "kitwright/Main1.h"
#include "kitwright/Main2.h"
#include "kitwright/Main3.h"
#include "kitwright/Main4.h"
#include "kitwright/Main5.h"
#include "kitwright/build.h"

namespace kitwright {

class App {
 public:
  // `folder` is the pack creator's own folder (ANSI, no trailing "\"): packs are made in it, and
  // install.exe and auxrunner.exe are copied from it. `random`, when given, draws the pack numbers;
  // otherwise step 5 seeds a generator from the clock when the build starts.
  App(std::string folder, fsys::FileSystem& files, RandomSource* random = nullptr);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const std::string& folder() const { return folder_; }
  fsys::FileSystem& files() { return files_; }
  RandomSource* random() { return random_; }

  Main& main() { return main_; }
  Main1& main1() { return main1_; }
  Main2& main2() { return main2_; }
  Main3& main3() { return main3_; }
  Main4& main4() { return main4_; }
  Main5& main5() { return main5_; }

  void Start();  // shows the start window
  // The wizard's one way forward: shows `to` (loading it on its first showing), then hides `from`.
  void GoTo(forms::Form& from, forms::Form& to);
  // "Завершить", or closing any window: ends the program at once.
  [[noreturn]] void End();

 private:
  std::string folder_;
  fsys::FileSystem& files_;
  RandomSource* random_;
  Main main_;
  Main1 main1_;
  Main2 main2_;
  Main3 main3_;
  Main4 main4_;
  Main5 main5_;
};

}  // namespace kitwright
