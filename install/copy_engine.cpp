// The installation engine of the page `copy`. Portable.
#include "install/copy_engine.h"

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "codec/huffman.h"
#include "install/uninstall.h"
#include "packformat/cp1251.h"
#include "packformat/rules.h"

namespace install {

namespace {

constexpr const char* kStarting = "Начало копирования...";
constexpr const char* kUnpacking = "Распаковка архива...";
constexpr const char* kCopied = "Копирование файлов завершено";
constexpr const char* kUnpacked = "Распаковка завершена";
constexpr const char* kRegistryStage = "Внесение новых данных в системный реестр";
constexpr const char* kLibraryStage = "Регистрация в системе новых библиотек";
constexpr const char* kDone = "Установка завершена";

// The largest number of other names tried for the copy of a packed file when its own is taken.
constexpr int kCopyNameTries = 99;

// Rounds to the nearest integer, a half to the even neighbour.
double RoundHalfEven(double x) {
  const double down = std::floor(x);
  const double rest = x - down;
  if (rest > 0.5) return down + 1;
  if (rest < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace

InstallEngine::InstallEngine(const packformat::PackDescription& description, std::string packFolder,
                             fsys::FileSystem& files, RegistryEditor& registry, EngineView& view,
                             EngineSystem& system, Pacing pacing)
    : description_(description),
      packFolder_(std::move(packFolder)),
      files_(files),
      registry_(registry),
      view_(view),
      system_(system),
      pacing_(pacing),
      fileCount_(description.totalfilz) {
  view_.SetPro1(0);
  view_.SetPro2(0);
}

const packformat::FileEntry& InstallEngine::Entry() const { return description_.files[entryIndex_]; }

std::string InstallEngine::PackedFile() const { return packFolder_ + "\\data\\" + Entry().baseName + ".dat"; }

std::string InstallEngine::Target(const std::string& name) { return view_.TargetFolder() + "\\" + name; }

void InstallEngine::SetStatus(const std::string& dist, const std::string& mest) {
  view_.SetDist(dist);
  view_.SetMest(mest);
}

void InstallEngine::Error(ErrorBox error, const std::string& name, const std::string& value) {
  view_.ShowError(error, ErrorText(error, system_.ToText(name), system_.ToText(value)), "");
}

void InstallEngine::FileError(ErrorBox error, const std::string& file) {
  view_.ShowError(error, ErrorText(error), system_.ToText(file));
}

// Every change of `mode_` is made here, in the order of the states; the helpers only act.
void InstallEngine::Tick() {
  if (recording_ && !recordStarted_) StartRecord();
  if (mode_ == kNextFile) {
    mode_ = kFileSetUp;
    SetStatus(kStarting, kStarting);
    view_.SetInterval(kBetweenFiles);
    SetBars(0, 0);
    // A description without file entries (or a file table used up) goes straight on to the registry:
    // there is no file to take and no share of the bar to divide.
    if (LastFile() || entryIndex_ >= packformat::kTableSize - 1) {
      SetBars(kFull, kFull);
      SetStatus(kCopied, kUnpacked);
      mode_ = kRegistry;
    }
  }
  if (mode_ == kFileSetUp) {
    if (SetUpFile()) {
      mode_ = kCopyPending;
    } else {
      // A name that would reach outside the target folder (or is no file name at all) is never used in
      // a path: the entry is passed over with its share of the bar, and the installation goes on.
      FullFileBar();
      FileDone();
      mode_ = LastFile() ? kRegistry : kNextFile;
    }
  }
  // Unpaced, the whole file is done in the tick that set it up, straight from the pack.
  if (mode_ == kCopyPending && pacing_ == Pacing::kNone) {
    UnpackFromPack(PackedFile(), Target(packformat::JoinName(Entry())));
    FullFileBar();
    FileDone();
    mode_ = LastFile() ? kRegistry : kNextFile;
  }
  if (mode_ == kCopyPending) {
    if (pro1_ > kCopyAbove) {
      CopyStep();
      mode_ = kUnpackPending;
    } else {
      RaiseFileBar();
    }
  }
  if (mode_ == kUnpackPending) {
    if (pro1_ >= kFull) {
      const std::string outputfile = Target(packformat::JoinName(Entry()));
      if (copyName_) {
        Filesobr(Target(*copyName_), outputfile);
      } else {
        // No copy was made, so there is nothing of ours to unpack; a file that has the copy's name now
        // is not ours, and is neither read nor deleted.
        FileError(ErrorBox::NotUnpacked, outputfile);
      }
      FileDone();
      mode_ = LastFile() ? kRegistry : kNextFile;
    } else {
      RaiseFileBar();
      SetStatus(kUnpacking, system_.ToText(Target(packformat::JoinName(Entry()))));
    }
  }
  if (mode_ == kRegistry) {
    view_.SetInterval(kBetweenFiles);
    SetStatus(kRegistryStage, kRegistryStage);
    RegNew();
    mode_ = kLibraries;
    SetStatus(kLibraryStage, kLibraryStage);
  }
  if (mode_ == kLibraries) {
    reglib();
    mode_ = kEnd;
  }
  if (mode_ == kEnd) {
    // The size of what was installed is known now.
    if (keeper_ && keeper_->record().listEntry) SetEntryValue("EstimatedSize", EstimatedSize());
    // The record's updates were appended as they came; saved whole again, it is one durable file.
    if (keeper_) (void)keeper_->Save();
    GetOut();
    mode_ = kFinished;
  }
}

// The file table's last entry is the current one (or one before it has been taken, for a description
// without file entries). Only the entry taken by SetUpFile moves the position, one at a time, so the
// position never passes the last entry while files are installed.
bool InstallEngine::LastFile() const {
  return entryIndex_ >= description_.totalfilz + packformat::kFirstFileRecord - 1;
}

bool InstallEngine::SetUpFile() {
  ++entryIndex_;
  const packformat::FileEntry& entry = Entry();
  copyName_.reset();
  plain_ = !packformat::CheckFileEntry(entry);
  if (!plain_) {
    Error(ErrorBox::UnsafeName, packformat::JoinName(entry));
    return false;
  }
  // The lower line names where the packed file goes: its copy, or unpaced the final file itself.
  const std::string goesTo = pacing_ == Pacing::kTimer ? entry.baseName + ".dat" : packformat::JoinName(entry);
  SetStatus(system_.ToText(PackedFile()), system_.ToText(Target(goesTo)));
  if (pacing_ == Pacing::kTimer) {
    tickInterval_ = static_cast<std::int16_t>(DrawInterval());
    view_.SetInterval(tickInterval_);
  }
  return true;
}

int InstallEngine::DrawInterval() {
  double interval = 0;
  for (int i = 0; i < 5; ++i) interval = RoundHalfEven(interval + system_.Random());
  return static_cast<int>(interval);
}

void InstallEngine::SetBars(float pro1, float pro2) {
  pro1_ = pro1;
  view_.SetPro1(pro1_);
  pro2_ = pro2;
  view_.SetPro2(pro2_);
}

// The overall bar: the files done, and of the current file 1 / fileCount of its share at every raise
// of the file bar. Summed in 32-bit floating point it can pass 100 by a rounding error: it is held at
// 100, and the last file sets it to exactly 100 (FileDone).
float InstallEngine::OverallBar() const { return std::fmin(overallBase_ + pro1_ / fileCount_, kFull); }

void InstallEngine::RaiseFileBar() {
  pro1_ += 1;
  view_.SetPro1(pro1_);
  pro2_ = OverallBar();
  view_.SetPro2(pro2_);
}

// The file bar at once at 100, and the overall bar with the file's whole share, as after the last raise.
void InstallEngine::FullFileBar() {
  pro1_ = kFull;
  view_.SetPro1(pro1_);
  pro2_ = OverallBar();
  view_.SetPro2(pro2_);
}

// The copy of the packed file gets a name that no file or folder in the target folder has yet, and the
// copy never replaces anything: the target folder may hold a file of the user's named like it (a
// program's data file, or the final file itself when its extension is "dat"), and the copy is deleted
// after the unpacking.
std::optional<std::string> InstallEngine::FreeCopyName() {
  const packformat::FileEntry& entry = Entry();
  const std::string finalName = packformat::JoinName(entry);
  const std::string temporaryName = finalName + ".bak";
  for (int n = 0; n <= kCopyNameTries; ++n) {
    const std::string name =
        n == 0 ? entry.baseName + ".dat" : entry.baseName + ".~" + std::to_string(n) + ".dat";
    if (packformat::FoldCase(name) == packformat::FoldCase(finalName) ||
        packformat::FoldCase(name) == packformat::FoldCase(temporaryName)) {
      continue;
    }
    if (!files_.Exists(Target(name))) return name;
  }
  return std::nullopt;
}

void InstallEngine::CopyStep() {
  const std::string packed = PackedFile();
  const std::optional<std::string> name = FreeCopyName();
  if (name && files_.Copy(packed, Target(*name), /*failIfExists=*/true)) {
    copyName_ = name;
  } else {
    FileError(ErrorBox::NotCopied, packed);
  }
}

// The end of a file, unpacked or not: the file bar full, the interval between files, and the file's
// share kept in the overall bar; after the last file that bar stands at exactly 100 and the status lines
// say that the files are done.
void InstallEngine::FileDone() {
  pro1_ = kFull;
  view_.SetPro1(pro1_);
  view_.SetInterval(kBetweenFiles);
  if (LastFile()) {
    pro2_ = kFull;
    view_.SetPro2(pro2_);
  }
  overallBase_ = pro2_;
  if (LastFile()) SetStatus(kCopied, kUnpacked);
}

// Decodes the packed bytes in place; false for what is not a stream, or a damaged one (the codec's own
// text is not shown).
bool InstallEngine::Decode(fsys::Bytes& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  try {
    clsHuffman codec;
    codec.DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void InstallEngine::Filesobr(const std::string& inputfile, const std::string& outputfile) {
  const auto unpack = [&]() -> bool {
    fsys::Bytes bytes;
    if (!files_.Read(inputfile, bytes) || !Decode(bytes)) return false;
    const std::string temporary = outputfile + ".bak";
    if (files_.Exists(temporary) && !files_.Remove(temporary)) return false;
    if (!files_.WriteNew(temporary, bytes)) return false;
    // The rename never replaces: an existing final file is kept as it is, and the new content stays
    // beside it as ".bak", without a message.
    const bool moved = files_.Move(temporary, outputfile);
    Placed(moved ? EngineView::Placement::kWritten : EngineView::Placement::kKept, outputfile, bytes);
    return files_.Remove(inputfile);
  };
  if (!unpack()) {
    // The copy of the packed file stays where the unpacking stopped; recorded, the uninstaller takes it
    // off with the rest.
    fsys::Bytes copy;
    if (keeper_ && files_.Read(inputfile, copy)) {
      (void)keeper_->AddFile(packformat::FileNameOf(inputfile), copy.size(), Crc32(copy));
    }
    FileError(ErrorBox::NotUnpacked, outputfile);
  }
}

void InstallEngine::UnpackFromPack(const std::string& packed, const std::string& outputfile) {
  fsys::Bytes bytes;
  if (!files_.Read(packed, bytes)) {
    // What the page shows when the copy fails, and then when there is no copy to unpack.
    FileError(ErrorBox::NotCopied, packed);
    FileError(ErrorBox::NotUnpacked, outputfile);
    return;
  }
  if (!Decode(bytes)) {
    FileError(ErrorBox::NotUnpacked, outputfile);
    return;
  }
  // Asked to replace, a file the earlier installation created and nobody changed since takes the new
  // version in one step; a replacement that fails leaves the old file whole, and the ".bak" rule below
  // then keeps it.
  if (recording_ && recording_->replace && keeper_ && Unchanged(packformat::FileNameOf(outputfile), outputfile) &&
      files_.Replace(outputfile, bytes)) {
    Placed(EngineView::Placement::kReplaced, outputfile, bytes);
    return;
  }
  // The temporary file is written from empty, as in Filesobr, and takes the final name unless that is
  // taken (never replaced: the new content then stays as ".bak"). Written first and only on failure
  // looked for, a temporary file of an earlier run costs a lookup where there is one, not for every file.
  const std::string temporary = outputfile + ".bak";
  using Where = fsys::FileSystem::Placed;
  Where placed = files_.WriteNewThenMove(temporary, outputfile, bytes);
  if (placed == Where::kNowhere && files_.Exists(temporary) && files_.Remove(temporary)) {
    placed = files_.WriteNewThenMove(temporary, outputfile, bytes);
  }
  if (placed == Where::kNowhere) {
    FileError(ErrorBox::NotUnpacked, outputfile);
  } else {
    Placed(placed == Where::kFinal ? EngineView::Placement::kWritten : EngineView::Placement::kKept, outputfile, bytes);
  }
}

void InstallEngine::RegNew() {
  for (entryIndex_ = 1; entryIndex_ <= description_.totalregz; ++entryIndex_) {
    const packformat::RegistryEntry& entry = description_.registry[entryIndex_];
    // An entry the build would have refused (an unknown type or hive, a wrong key path, no number) is
    // not written, and said; the installation goes on with the next.
    if (const auto finding = packformat::CheckRegistryEntry(entry)) {
      view_.ShowError(ErrorBox::RegistryNotWritten,
                      RegistryErrorText(finding->fault, system_.ToText(entry.keyPath + "\\" + entry.valueName),
                                        system_.ToText(finding->part)),
                      "");
      continue;
    }
    if (entry.valueType == "1") {
      // Read afresh, as every use of the target folder: the value follows the folder being installed into.
      const std::string data = WithTargetFolder(entry.valueData, view_.TargetFolder());
      WriteValue(entry, StringValue(data),
                 [&] { registry_.RegWriteString(entry.hive, entry.keyPath, entry.valueName, data); });
    }
    if (entry.valueType == "2" || entry.valueType == "3") {
      const std::int32_t number = *packformat::RegistryNumber(entry.valueData);
      if (entry.valueType == "2") {
        WriteValue(entry, DwordValue(number),
                   [&] { registry_.RegWriteDword(entry.hive, entry.keyPath, entry.valueName, number); });
      } else {
        WriteValue(entry, BinaryValue(number),
                   [&] { registry_.RegWriteBinary(entry.hive, entry.keyPath, entry.valueName, number); });
      }
    }
  }
}

// Recorded, a value is read before it is written (the earlier value the uninstaller restores), and the
// levels of its key that are missing are looked for before and after, so that the keys the writer
// creates are recorded. A hive that names no root key writes nothing, and so records nothing.
template <typename Write>
void InstallEngine::WriteValue(const packformat::RegistryEntry& entry, const RegistryValue& value, Write write) {
  if (!keeper_ || entry.hive == 0) {
    write();
    return;
  }
  const std::optional<RegistryValue> earlier = registry_.ReadValue(entry.hive, entry.keyPath, entry.valueName);
  std::vector<std::string> missing;  // deepest first
  for (std::string level = entry.keyPath; !level.empty() && !registry_.KeyExists(entry.hive, level);) {
    missing.push_back(level);
    const std::size_t slash = level.rfind('\\');
    level = slash == std::string::npos ? std::string() : level.substr(0, slash);
  }
  write();
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (registry_.KeyExists(entry.hive, *level)) (void)keeper_->AddKey(entry.hive, *level);
  }
  (void)keeper_->AddValue(entry.hive, entry.keyPath, entry.valueName, value, earlier);
}

// regsvr32 is started by its full path: by a bare name the system would look in the installer's own
// folder, the pack, first. A set "system32" variable is put in front of the program's name unchanged.
void InstallEngine::reglib() {
  for (entryIndex_ = 1; entryIndex_ <= description_.totallibz; ++entryIndex_) {
    const std::string& fileName = description_.libraries[entryIndex_].fileName;
    if (!packformat::IsPlainFileName(fileName)) {
      Error(ErrorBox::UnsafeName, fileName);
      continue;
    }
    const std::optional<std::string> folder = system_.Environment("system32");
    const std::string program =
        folder && !folder->empty() ? *folder + "regsvr32.exe" : system_.SystemFolder() + "\\regsvr32.exe";
    const std::string commandLine = "\"" + program + "\" /s \"" + Target(fileName) + "\"";
    view_.ShowStarting(system_.ToText(commandLine));
    // Recorded before it runs, so that a registration cut off halfway is still undone by the uninstaller.
    if (keeper_) (void)keeper_->AddLibrary(fileName);
    if (libraryLimitMs_) {
      view_.ShowRegistered(system_.ToText(Target(fileName)), system_.RunAndWait(program, commandLine, *libraryLimitMs_));
    } else {
      system_.StartProcess(program, commandLine);
    }
  }
}

std::string WithTargetFolder(const std::string& value, const std::string& target) {
  static constexpr char kMark[] = "{app}";
  constexpr std::size_t kMarkLength = sizeof kMark - 1;
  std::string folder = target;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  std::string written;
  std::size_t from = 0;
  for (std::size_t at = value.find(kMark); at != std::string::npos; at = value.find(kMark, from)) {
    written.append(value, from, at - from).append(folder);
    from = at + kMarkLength;
  }
  return written.append(value, from, std::string::npos);
}

void InstallEngine::KeepRecord(RecordOptions options) { recording_ = std::move(options); }

namespace {

// The folder as Windows names it: no doubled "\" and no trailing one, so the record's paths compare
// with the folders they name.
std::string CleanFolder(const std::string& folder) {
  std::string clean;
  for (const char c : folder) {
    if (c == '\\' && !clean.empty() && clean.back() == '\\') continue;
    clean += c;
  }
  while (clean.size() > 1 && clean.back() == '\\') clean.pop_back();
  return clean;
}

}  // namespace

// The record, the uninstaller and the list entry are made before the first file, so that an
// installation cut off anywhere can still be uninstalled from the list of installed programs: the
// record then names what was done up to that point. A failure in any of them changes nothing of the
// installation itself, which has no message for it.
void InstallEngine::StartRecord() {
  recordStarted_ = true;
  recordTarget_ = CleanFolder(view_.TargetFolder());
  std::optional<RecordKeeper> opened =
      OpenRecord(files_, recordTarget_, description_.CompanyName, description_.ProductName);
  if (!opened) return;
  keeper_.emplace(std::move(*opened));
  for (const std::string& folder : recording_->createdFolders) (void)keeper_->AddFolder(CleanFolder(folder));
  if (!keeper_->earlier() && recording_->createdFolders.empty()) (void)keeper_->Save();
  if (PlaceUninstaller()) WriteListEntry();
  // Saved whole once the start is recorded; the files' updates are appended to it.
  (void)keeper_->Save();
}

// The uninstaller is a copy of the running program, never made over a file that is not ours: a new
// one only where no file has its name, the earlier installation's own replaced whole.
bool InstallEngine::PlaceUninstaller() {
  const std::string own = system_.OwnProgram();
  if (own.empty()) return false;
  const std::string& name = keeper_->program();
  const std::string path = recordTarget_ + "\\" + name;
  bool placed = false;
  if (!keeper_->record().uninstaller.empty()) {
    fsys::Bytes bytes;
    placed = files_.Read(own, bytes) && files_.Replace(path, bytes);
  } else {
    placed = files_.Copy(own, path, /*failIfExists=*/true);
  }
  return placed && keeper_->SetUninstaller(name);
}

// The entry of the list of installed programs goes below HKEY_LOCAL_MACHINE, for every user, or below
// HKEY_CURRENT_USER when the machine's part cannot be written; an earlier installation's entry keeps its
// place.
void InstallEngine::WriteListEntry() {
  const InstallRecord& record = keeper_->record();
  const std::string key = ListEntryKey(record.company, record.product);
  const std::string displayName = description_.ProductName;
  std::int32_t hive = record.listEntry ? record.listEntry->hive : packformat::kHkeyLocalMachine;
  if (!record.listEntry) {
    // Recorded before it is written, so that a crash in between leaves nothing the uninstaller misses.
    (void)keeper_->SetListEntry({hive, key});
    if (!registry_.SetValue(hive, key, "DisplayName", StringValue(displayName))) {
      hive = packformat::kHkeyCurrentUser;
      (void)keeper_->SetListEntry({hive, key});
    }
  }
  const std::string uninstaller = "\"" + recordTarget_ + "\\" + keeper_->program() + "\" /UNINSTALL";
  SetEntryValue("DisplayName", StringValue(displayName));
  SetEntryValue("Publisher", StringValue(description_.CompanyName));
  SetEntryValue("InstallLocation", StringValue(recordTarget_));
  SetEntryValue("UninstallString", StringValue(uninstaller));
  SetEntryValue("QuietUninstallString", StringValue(uninstaller + " /S"));
  if (description_.totalfilz > 0) {
    const packformat::FileEntry& first = description_.files[packformat::kFirstFileRecord];
    SetEntryValue("DisplayIcon", StringValue(recordTarget_ + "\\" + packformat::JoinName(first) + ",0"));
  }
  SetEntryValue("EstimatedSize", EstimatedSize());
  SetEntryValue("InstallDate", StringValue(system_.Today()));
  SetEntryValue("NoModify", DwordValue(1));
  SetEntryValue("NoRepair", DwordValue(1));
}

void InstallEngine::SetEntryValue(const std::string& name, const RegistryValue& value) {
  const RecordedKey& entry = *keeper_->record().listEntry;
  (void)registry_.SetValue(entry.hive, entry.path, name, value);  // the entry is a convenience: no message
}

// The installed files and the new versions left beside kept ones, in KB rounded up.
RegistryValue InstallEngine::EstimatedSize() const {
  std::uint64_t bytes = 0;
  for (const RecordedFile& f : keeper_->record().files) bytes += f.size;
  for (const KeptFile& k : keeper_->record().kept) bytes += k.size;
  const std::uint64_t kb = (bytes + 1023) / 1024;
  return DwordValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : kb)));
}

// The earlier installation created the file and it still holds what that installation wrote.
bool InstallEngine::Unchanged(const std::string& name, const std::string& path) {
  const RecordedFile* recorded = keeper_->FindFile(name);
  if (recorded == nullptr || recorded->size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  fsys::Bytes bytes;
  return files_.ReadAtMost(path, static_cast<std::size_t>(recorded->size), bytes) && bytes.size() == recorded->size &&
         Crc32(bytes) == recorded->crc;
}

void InstallEngine::Placed(EngineView::Placement placement, const std::string& outputfile, const fsys::Bytes& bytes) {
  if (keeper_) {
    const std::string name = packformat::FileNameOf(outputfile);
    if (placement == EngineView::Placement::kKept) {
      (void)keeper_->AddKept(name, name + ".bak", bytes.size(), Crc32(bytes));
    } else {
      (void)keeper_->AddFile(name, bytes.size(), Crc32(bytes));
    }
  }
  view_.ShowPlaced(placement, outputfile);
}

void InstallEngine::GetOut() {
  SetStatus(kDone, kDone);
  view_.ShowFinished();
  view_.Beep();
}

std::string CopyInfoText(const std::string& productName, const std::string& companyName) {
  return "Сейчас на Ваш компьютер производится установка программы " + productName + " от " + companyName +
         ". Не прерывайте её, иначе программа может быть установлена неправильно.";
}

}  // namespace install
