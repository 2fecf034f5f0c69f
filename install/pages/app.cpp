// The installer as a whole. Win32.
#include "install/pages/app.h"

#include <utility>

namespace install {

// Members are built in the header's order, so the pages receive an App whose later pages don't
// exist yet: their constructors may keep the reference but not use those pages.
App::App(std::string folder)
    : folder_(std::move(folder)), mainfrm_(*this), cont_(*this), inst_(*this), frmOptionDir_(*this), varn_(*this),
      copy_(*this), last_(*this) {}

bool App::Start() {
  mainfrm_.Create();
  if (const auto& failure = mainfrm_.startupFailure()) {
    // Path and name are in the ANSI code page, while FailureMessage joins UTF-8 texts.
    const std::string path = forms::AnsiToUtf8(DescriptionPath(folder_, failure->file));
    forms::MsgBox(nullptr, FailureMessage(*failure, path, forms::AnsiToUtf8(failure->name)), forms::MsgIcon::Exclamation);
    return false;
  }
  mainfrm_.Show();
  return true;
}

void App::GoTo(forms::Form& from, forms::Form& to) {
  // Showing before hiding keeps one of the two pages on screen throughout.
  to.Show();
  from.Hide();
}

void App::GoToTarget(forms::Form& from) { GoTo(from, inst_); }

void App::GoToInstall(forms::Form& from) { GoTo(from, copy_); }

void App::GoToFinish(forms::Form& from) { GoTo(from, last_); }

void App::End() { forms::EndProgram(); }

}  // namespace install
