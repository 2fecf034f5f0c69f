// The welcome page `mainfrm`: the installer's start-up window. Loading it loads the pack's description,
// which it owns, read-only, for the whole run. Win32.
#pragma once

#include <optional>

#include "forms/win32/form.h"
#include "install/mainfrm_startup.h"
#include "packformat/description.h"

namespace install {

class App;

const forms::FormSpec& MainfrmSpec();

class Mainfrm : public forms::Form {
 public:
  explicit Mainfrm(App& app);

  // The pack's description, loaded once while the page loads; later pages read it here.
  const packformat::PackDescription& description() const { return description_; }
  // Set when the load stopped at a description file; the page is then never shown.
  const std::optional<StartupFailure>& startupFailure() const { return startupFailure_; }

  void next_Click();  // to the licence page
  void exit_Click();  // ends the installer

 protected:
  void Load() override;

 private:
  App& app_;
  packformat::PackDescription description_;
  std::optional<StartupFailure> startupFailure_;
};

}  // namespace install
