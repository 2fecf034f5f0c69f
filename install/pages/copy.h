// The installation page `copy`: its timer drives the installation engine, and the page shows what the
// engine tells it and gives it the real platform (the Win32 file system, the registry, the system services). Win32.
#pragma once

#include <optional>
#include <string>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "install/copy_engine.h"
#include "install/win32/registry.h"
#include "install/win32/system.h"

namespace install {

class App;

const forms::FormSpec& CopySpec();

class Copy : public forms::Form, private EngineView {
 public:
  explicit Copy(App& app);

  void Timer1_Tick();  // one tick of the engine
  void nextb_Click();  // "Готово": on to the finish page

  // The engine's state (7 once finished); 0 before the page has loaded.
  std::uint8_t mode() const { return engine_ ? engine_->mode() : std::uint8_t{kNextFile}; }
  // The installation record the engine keeps, for the finish page's shortcuts; nothing before the
  // engine's first tick or without a record.
  RecordKeeper* record() { return engine_ ? engine_->record() : nullptr; }

 protected:
  void Load() override;
  bool QueryClose() override;

 private:
  void SetDist(const std::string& text) override;
  void SetMest(const std::string& text) override;
  void SetPro1(float value) override;
  void SetPro2(float value) override;
  void SetInterval(int ms) override;
  void ShowError(ErrorBox error, const std::string& text, const std::string& file) override;
  void ShowStarting(const std::string& commandLine) override;
  void ShowFinished() override;
  void Beep() override;
  std::string TargetFolder() override;

  App& app_;
  fsys::Win32FileSystem files_;
  Registry registry_;
  Win32EngineSystem system_;
  std::optional<InstallEngine> engine_;
};

}  // namespace install
