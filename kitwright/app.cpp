// The pack creator as a whole. Win32.
#include "kitwright/app.h"

#include <utility>

namespace kitwright {

// Holds the windows of the wizard and switches between them. Each window receives this object
// before it is fully built, so their constructors may only store the reference.
App::App(std::string folder, fsys::FileSystem& files, RandomSource* random)
    : folder_(std::move(folder)),
      files_(files),
      random_(random),
      main_(*this),
      main1_(*this),
      main2_(*this),
      main3_(*this),
      main4_(*this),
      main5_(*this) {}

void App::Start() { main_.Show(); }

void App::GoTo(forms::Form& from, forms::Form& to) {
  // Showing comes before hiding, so one of the two windows is on screen throughout the change.
  to.Show();
  from.Hide();
}

void App::End() { forms::EndProgram(); }

}  // namespace kitwright
