// The installation engine of the page `copy`: a state machine that the page's timer drives one tick at a
// time. It unpacks every packed file of the pack into the target folder, writes the registry values and
// starts the registration of the libraries, and tells the page what to show. The silent installation
// runs the same engine unpaced. Portable: the file system, the registry and the page come in through the
// interfaces below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "install/messages.h"
#include "install/record.h"
#include "install/regvalue.h"
#include "packformat/description.h"

namespace install {

// What the engine shows: the page draws it, the silent installation logs it. Texts given to it are
// UTF-8; paths and names, as the pack description holds them, are ANSI code page bytes.
class EngineView {
 public:
  virtual ~EngineView() = default;

  // The two status lines and the two bars (range 0 to 100, fractional values).
  virtual void SetDist(const std::string& text) = 0;
  virtual void SetMest(const std::string& text) = 0;
  virtual void SetPro1(float value) = 0;
  virtual void SetPro2(float value) = 0;
  // The interval of the timer that drives the engine, from within a tick. 0 keeps the timer ticking at
  // the platform's shortest interval.
  virtual void SetInterval(int ms) = 0;
  // A modal message box with an OK button, of `error` with its whole text; returns when the user has
  // closed it. `file` (UTF-8) is the file the error is about where the text names none (boxes 05 and
  // 06), else empty: the box shows the text alone, the silent installation's log names the file too.
  virtual void ShowError(ErrorBox error, const std::string& text, const std::string& file) = 0;
  // A library's registration is being started with `commandLine` (UTF-8).
  virtual void ShowStarting(const std::string& commandLine) = 0;
  // A registration waited for (see InstallEngine::WaitForLibraries) has ended: `library` (UTF-8) and
  // regsvr32's exit code, or nothing when it did not start or did not end within the limit.
  virtual void ShowRegistered(const std::string& library, std::optional<std::uint32_t> code) {
    (void)library;
    (void)code;
  }
  // The end: the closing hint shown and "Готово" enabled.
  virtual void ShowFinished() = 0;
  // What became of a file that was unpacked: `file` (ANSI) written new, replaced, or kept as it was
  // with the new version beside it as file + ".bak". The page shows nothing of it; the silent
  // installation logs it.
  enum class Placement { kWritten, kReplaced, kKept };
  virtual void ShowPlaced(Placement placement, const std::string& file) {
    (void)placement;
    (void)file;
  }
  virtual void Beep() = 0;

  // The target folder as the target folder page holds it now, read afresh at every use.
  virtual std::string TargetFolder() = 0;
};

// What the engine needs of the system besides the file system and the registry; one implementation
// serves the page and the silent installation.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;

  // An ANSI path or name as the status lines and message boxes show it (UTF-8).
  virtual std::string ToText(const std::string& ansi) = 0;
  // The system folder ("C:\windows\system32"), no trailing "\".
  virtual std::string SystemFolder() = 0;
  // An environment variable's value; nothing when it is not set.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  // Starts `program` (a full path) with `commandLine` as a separate process, its window minimized,
  // without waiting for it; whether it started is not looked at.
  virtual void StartProcess(const std::string& program, const std::string& commandLine) = 0;
  // Starts `program` (a full path) with `commandLine`, its window minimized, and waits for it to end for
  // at most `limitMs`; its exit code, or nothing when it did not start or did not end within the limit
  // (it is then left running). The uninstaller's own way of running regsvr32.
  virtual std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                                  int limitMs) = 0;
  // A pseudo-random number from [0, 1).
  virtual double Random() = 0;
  // The running program's full path (ANSI), copied as the uninstaller; empty when it cannot be had.
  virtual std::string OwnProgram() = 0;
  // Today's date as the list of installed programs takes it: "YYYYMMDD".
  virtual std::string Today() = 0;
};

// How long one library's registration may take when it is waited for: far more than regsvr32 ever needs
// on a slow, busy machine, so only a hung one runs into it.
constexpr int kRegisterLimitMs = 60000;

// A registry text value as it is written: every "{app}" (in these letters) replaced by the target folder
// `target` without a trailing "\" ("C:\" gives "C:", so "{app}\x" stays one "\" apart). Any other
// text, "{APP}" included, stays as written.
std::string WithTargetFolder(const std::string& value, const std::string& target);

// What the engine is told for the installation record.
struct RecordOptions {
  // The folders of the target's chain that the folder walk created before the engine ran, shallowest
  // first.
  std::vector<std::string> createdFolders;
  // Unpaced only: a file that the earlier installation created and that still holds what it wrote is
  // replaced by the new version instead of being kept with the new version as ".bak".
  bool replace = false;
};

// States of the engine (`mode`).
enum Mode : std::uint8_t {
  kNextFile = 0,      // prepares the next file
  kFileSetUp = 1,     // takes the next file entry and draws the interval; transient
  kCopyPending = 2,   // the file bar climbs to 71, then the packed file is copied
  kUnpackPending = 3, // the file bar climbs to 100, then the file is unpacked
  kRegistry = 4,      // all registry values are written; transient
  kLibraries = 5,     // all library registrations are started; transient
  kEnd = 6,           // GetOut; transient
  kFinished = 7,      // nothing more happens; the timer goes on ticking idle
};

// How the engine goes through a file.
enum class Pacing : std::uint8_t {
  // The page's: 101 ticks per file; the packed file is copied into the target folder at the 72nd tick,
  // unpacked from that copy at the last, and the copy deleted.
  kTimer,
  // The silent installation's, for a caller that ticks as fast as it goes: one tick per file; the packed
  // file is read straight from the pack and unpacked beside its final name, so no copy of it is ever
  // made in the target folder. The rest is the same: the name check, the status lines (the packed file
  // and the final file), the messages and their numbers, the ".bak" rule, the registry, the libraries
  // and the end. The timer's interval is not drawn.
  kNone,
};

class InstallEngine {
 public:
  // Ticks per file before the copy, and in all.
  static constexpr float kCopyAbove = 70;
  static constexpr float kFull = 100;
  static constexpr int kBetweenFiles = 150;  // ms

  // The state of the page's load: both bars at 0, mode 0, the file count taken from the description,
  // the file position before the first file entry. `packFolder` is the pack directory (ANSI, no
  // trailing "\"). Everything passed in must outlive the engine; the description is read, never changed.
  InstallEngine(const packformat::PackDescription& description, std::string packFolder,
                fsys::FileSystem& files, RegistryEditor& registry, EngineView& view, EngineSystem& system,
                Pacing pacing = Pacing::kTimer);

  // Makes the engine keep the installation record, from its first tick: it opens the record of the
  // pack's company and product in the target folder (the earlier installation's, or a new one; see
  // OpenRecord), records the created folders, places the uninstaller and writes the entry of the list of
  // installed programs, and then records every file, registry value and key, and library as it goes.
  // Called before the first tick; without it the engine keeps no record.
  void KeepRecord(RecordOptions options);
  // The record, once the first tick has opened it; nothing without KeepRecord or when every record
  // name of the target folder is taken.
  RecordKeeper* record() { return keeper_ ? &*keeper_ : nullptr; }
  // Makes reglib wait for each regsvr32 it starts, for at most `limitMs`, and tell the view its outcome
  // (ShowRegistered); without it regsvr32 is started and not waited for, as the page does. Called before
  // the libraries' tick.
  void WaitForLibraries(int limitMs) { libraryLimitMs_ = limitMs; }

  // One timer event: the actions of the current state, and of each state it moves on to in the same
  // tick (the states are tested in the order 0 to 6).
  void Tick();

  std::uint8_t mode() const { return mode_; }
  float pro1() const { return pro1_; }
  float pro2() const { return pro2_; }

  // Unpacks the copied packed file `inputfile` into `outputfile` through outputfile + ".bak": reads it
  // whole, decodes it, writes the temporary file from empty, renames it to `outputfile` (never replacing
  // an existing file, which then stays as it was while the new content stays as ".bak") and deletes
  // `inputfile`. Stops at the first failing step with error 06, cleaning up nothing.
  void Filesobr(const std::string& inputfile, const std::string& outputfile);
  // The unpaced engine's unpacking: reads the packed file `packed` in the pack, decodes it and puts it
  // into `outputfile` through outputfile + ".bak" as Filesobr does; `packed` is never changed. A packed
  // file that cannot be read gives error 05 and then 06, as its copy would have; any later failure 06.
  void UnpackFromPack(const std::string& packed, const std::string& outputfile);
  // Writes every registry value of the description that packformat::CheckRegistryEntry takes; each
  // other is said with box 08 and not written.
  void RegNew();
  // Starts regsvr32 for every library of the description, and waits for each when asked to.
  void reglib();
  // Shows the end state and enables "Готово".
  void GetOut();

 private:
  const packformat::FileEntry& Entry() const;
  std::string PackedFile() const;               // the current entry's packed file in the pack
  std::string Target(const std::string& name);  // the target folder + "\" + name, read afresh
  void SetStatus(const std::string& dist, const std::string& mest);
  void SetBars(float pro1, float pro2);
  float OverallBar() const;
  void RaiseFileBar();
  void FullFileBar();
  bool LastFile() const;
  // Takes the next file entry: the status lines and the interval; false (after its message) for a name
  // that cannot be used.
  bool SetUpFile();
  void CopyStep();
  void FileDone();
  int DrawInterval();
  std::optional<std::string> FreeCopyName();
  bool Decode(fsys::Bytes& bytes);
  void Error(ErrorBox error, const std::string& name = "", const std::string& value = "");
  // Box 05 or 06 about `file` (ANSI), which the box's text does not name.
  void FileError(ErrorBox error, const std::string& file);
  // The record's part.
  void StartRecord();
  bool PlaceUninstaller();
  void WriteListEntry();
  void SetEntryValue(const std::string& name, const RegistryValue& value);
  RegistryValue EstimatedSize() const;
  bool Unchanged(const std::string& name, const std::string& path);
  void Placed(EngineView::Placement placement, const std::string& outputfile, const fsys::Bytes& bytes);
  template <typename Write>
  void WriteValue(const packformat::RegistryEntry& entry, const RegistryValue& value, Write write);

  const packformat::PackDescription& description_;
  const std::string packFolder_;
  fsys::FileSystem& files_;
  RegistryEditor& registry_;
  EngineView& view_;
  EngineSystem& system_;
  const Pacing pacing_;

  std::uint8_t mode_ = kNextFile;
  std::int16_t entryIndex_ = 2;
  std::int16_t fileCount_;
  std::int16_t tickInterval_ = 0;
  float overallBase_ = 0;
  float pro1_ = 0;
  float pro2_ = 0;
  // The current file: whether its name passed the check, and the name under which its packed file was
  // copied into the target folder (nothing until the copy has been made).
  bool plain_ = false;
  std::optional<std::string> copyName_;
  // The record: asked for, opened at the first tick, and the root key of the list entry.
  std::optional<RecordOptions> recording_;
  bool recordStarted_ = false;
  std::optional<RecordKeeper> keeper_;
  std::string recordTarget_;
  std::optional<int> libraryLimitMs_;
};

// The page's explanation, from the description's names (UTF-8 like the result).
std::string CopyInfoText(const std::string& productName, const std::string& companyName);

}  // namespace install
