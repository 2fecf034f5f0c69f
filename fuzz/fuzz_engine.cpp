// Fuzz target of the installation engine: arbitrary description files, and so arbitrary file and
// library names, installed paced and unpaced on a file system in memory whose calls may fail, to show
// that the engine always runs to its end and never reaches outside the target folder and the pack's
// data folder, whatever the names; and, keeping the installation record, that the record it leaves
// reads back and names only files inside the target folder. Portable (libFuzzer).
//
// Input: a fault byte (the file-system call that fails, 0 for none), then deploy.ini, registry.ini and
// libraries.ini, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/huffman.h"
#include "install/copy_engine.h"
#include "install/record.h"
#include "memoryfs.h"
#include "memoryregistry.h"
#include "packformat/rules.h"

namespace {

const std::string kPack = "D:\\pack";
const std::string kTarget = "C:\\Program Files\\Acme";

void Check(bool condition) {
  if (!condition) std::abort();
}

// True when `path` is `folder` + "\" + one name that Windows keeps inside it: checked here on its own
// terms, not with the engine's check, which is what is under test.
bool Inside(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0) return false;
  if (path[folder.size()] != '\\') return false;
  const std::string name = path.substr(folder.size() + 1);
  return name.find_first_of("\\/:") == std::string::npos && name.back() != '.' && name.back() != ' ';
}

bool EndsWithBak(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".bak";
}

class View : public install::EngineView, public install::EngineSystem {
 public:
  void SetDist(const std::string&) override {}
  void SetMest(const std::string&) override {}
  void SetPro1(float value) override { Check(value >= 0 && value <= 100); }
  void SetPro2(float value) override { Check(value >= 0 && value <= 100); }
  void SetInterval(int ms) override { Check(ms >= 0 && ms <= 450); }
  void ShowError(install::ErrorBox, const std::string&, const std::string&) override {}
  void ShowStarting(const std::string&) override {}
  void ShowFinished() override { ++finished; }
  void Beep() override {}
  std::string TargetFolder() override { return kTarget; }
  std::string ToText(const std::string& ansi) override { return ansi; }
  std::string SystemFolder() override { return "C:\\windows\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string& program, const std::string& commandLine) override {
    Check(program == "C:\\windows\\system32\\regsvr32.exe");
    const std::string prefix = "\"" + program + "\" /s \"";
    Check(commandLine.compare(0, prefix.size(), prefix) == 0 && commandLine.back() == '"');
    Check(Inside(commandLine.substr(prefix.size(), commandLine.size() - prefix.size() - 1), kTarget));
  }
  std::optional<std::uint32_t> RunAndWait(const std::string& program, const std::string& commandLine,
                                          int) override {
    StartProcess(program, commandLine);
    return 0;
  }
  double Random() override { return 0.99; }
  std::string OwnProgram() override { return ""; }
  std::string Today() override { return "20260101"; }
  int finished = 0;
};

// Installs `description` with call number `fault` of the file system failing, and checks the engine's
// promises.
void Install(const packformat::PackDescription& description, int fault, install::Pacing pacing, bool record) {
  // A packed file for every entry whose base name can be one, and a file of the user's under every
  // final name of an even entry, so that copies, renames and ".bak" files all meet names that exist.
  testsupport::MemoryFs files;
  files.AddDrive('D');
  files.AddFolder(kPack + "\\data");
  files.AddFolder(kTarget);
  for (int i = packformat::kFirstFileRecord; i < packformat::kTableSize; ++i) {
    const packformat::FileEntry& entry = description.files[i];
    if (!packformat::IsPlainFileName(entry.baseName + ".dat")) continue;
    fsys::Bytes bytes(entry.baseName.begin(), entry.baseName.end());
    clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    files.AddFile(kPack + "\\data\\" + entry.baseName + ".dat", bytes);
    if (i % 2 == 0 && !packformat::CheckFileEntry(entry)) {
      files.AddFile(kTarget + "\\" + packformat::JoinName(entry), std::string("user"));
    }
  }
  std::vector<std::pair<std::string, fsys::Bytes>> before;
  for (const std::string& path : files.List()) {
    if (path.back() != '\\') before.emplace_back(path, files.FileBytes(path));
  }
  files.FailCall(fault);

  View view;
  testsupport::MemoryRegistry registry;
  install::InstallEngine engine(description, kPack, files, registry, view, view, pacing);
  if (record) engine.KeepRecord({{}, /*replace=*/true});
  for (int tick = 0; tick < 256 * 102 && engine.mode() != install::kFinished; ++tick) engine.Tick();
  Check(engine.mode() == install::kFinished && view.finished == 1);

  // The pack's data folder is only read: copied from by the page, read straight by the unpaced engine,
  // which makes no copy at all.
  using Op = testsupport::MemoryFs::Op;
  for (const testsupport::MemoryFs::Call& call : files.calls()) {
    const bool fromPack = Inside(call.path, kPack + "\\data");
    if (call.op == Op::Copy) {
      Check(pacing == install::Pacing::kTimer && fromPack && Inside(call.to, kTarget));
    } else if (call.op == Op::Read) {
      Check(Inside(call.path, kTarget) || (pacing == install::Pacing::kNone && fromPack));
    } else {
      Check(Inside(call.path, kTarget));
    }
    if (call.op == Op::Move) Check(Inside(call.to, kTarget));
  }
  // Every file that was there is unchanged, but for one named like a final file + ".bak", which the
  // unpacking of that file deletes and writes anew.
  for (const auto& [path, bytes] : before) {
    if (EndsWithBak(path)) continue;
    Check(files.HasFile(path) && files.FileBytes(path) == bytes);
  }
  // The record, where one was written, is whole, and every file it names lies in the target folder.
  if (record && engine.record() != nullptr && files.HasFile(engine.record()->path())) {
    const fsys::Bytes text = files.FileBytes(engine.record()->path());
    std::string error;
    const std::optional<install::InstallRecord> saved =
        install::ReadRecord(std::string(text.begin(), text.end()), error);
    Check(saved.has_value());
    for (const install::RecordedFile& f : saved->files) Check(Inside(kTarget + "\\" + f.name, kTarget));
    for (const install::KeptFile& k : saved->kept) Check(Inside(kTarget + "\\" + k.bakName, kTarget));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fault = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string texts[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t nul = i < 2 ? rest.find('\0', from) : std::string::npos;
    texts[i] = rest.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
    if (nul == std::string::npos) break;
    from = nul + 1;
  }
  const packformat::PackDescription description = packformat::LoadPackDescription(texts[0], texts[1], texts[2]);

  // Paced by the page's timer, and unpaced as the silent installation runs it, each on a file system
  // of its own.
  for (const install::Pacing pacing : {install::Pacing::kTimer, install::Pacing::kNone}) {
    Install(description, fault, pacing, /*record=*/false);
  }
  Install(description, fault, install::Pacing::kNone, /*record=*/true);
  return 0;
}
