// The pack build. Portable.
#include "kitwright/build.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include "codec/huffman.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace kitwright {

namespace {

// One file of the pack, as both passes take it.
struct PackFile {
  std::string path;
  packformat::FileEntry entry;
  std::string copyName;  // the first pass's copy in data: the file's own name
};

// The work of one build: its input, the file system, and what it has reached so far.
class Builder {
 public:
  Builder(const BuildInput& input, fsys::FileSystem& files, RandomSource& random)
      : input_(input), fs_(files), random_(random) {}

  BuildResult Run();

 private:
  bool Check();
  bool MakeDirectory();
  bool FirstPass();
  bool SecondPass();
  bool WriteDescription(const char* fileName, const std::string& text);
  bool CopyProgram(const char* fileName);
  void TopCopy(const std::string& source, const char* name, Stage copied, Stage notCopied);

  void Reach(Stage stage) { result_.stages.push_back(stage); }
  bool Stop(StopReason reason, std::vector<std::string> names) {
    result_.stopped = true;
    result_.stop = {reason, std::move(names)};
    return false;
  }
  // A stop for a broken rule of the pack.
  bool Refuse(StopReason reason, std::vector<std::string> names, const packformat::Finding& finding) {
    Stop(reason, std::move(names));
    result_.stop.fault = finding.fault;
    return false;
  }
  std::string Data(const std::string& name) const { return result_.packDir + "\\data\\" + name; }

  const BuildInput& input_;
  fsys::FileSystem& fs_;
  RandomSource& random_;
  BuildResult result_;
  std::vector<PackFile> packed_;         // the files that get a record, in list order
  std::vector<std::string> registry_;    // the non-empty registry items
  std::vector<std::string> libraries_;   // the non-empty library paths
  std::string deploy_, registryText_, librariesText_;
};

bool Builder::Check() {
  if (const auto finding = packformat::CheckPackName(input_.company)) {
    return Refuse(StopReason::Company, {input_.company}, *finding);
  }
  if (const auto finding = packformat::CheckPackName(input_.program)) {
    return Refuse(StopReason::Program, {input_.program}, *finding);
  }

  // The names of the files, their records, and the one data\<baseName>.dat each needs for itself.
  std::map<std::string, std::string> paths;      // folded path -> first path
  std::map<std::string, std::string> baseNames;  // folded baseName -> path
  std::vector<std::string> recordPaths;
  for (const std::string& path : input_.files) {
    if (path.empty()) continue;
    if (!paths.emplace(packformat::FoldCase(path), path).second) continue;  // the same file again adds nothing
    if (const auto finding = packformat::CheckFilePath(path)) return Refuse(StopReason::FileName, {path}, *finding);
    const std::string name = packformat::FileNameOf(path);
    const packformat::FileEntry entry = packformat::SplitName(name);
    const auto [other, fresh] = baseNames.emplace(packformat::FoldCase(entry.baseName), path);
    if (!fresh) return Stop(StopReason::SameBaseName, {other->second, path});
    packed_.push_back({path, entry, name});
    recordPaths.push_back(path);
  }
  if (const auto finding = packformat::CheckFileCount(static_cast<int>(packed_.size()))) {
    return Refuse(StopReason::FileName, {}, *finding);
  }
  for (const std::string& item : input_.registryItems) {
    if (item.empty()) continue;
    if (const auto finding = packformat::CheckRegistryItem(item)) {
      return Refuse(StopReason::RegistryItem, {item, finding->part}, *finding);
    }
    registry_.push_back(item);
  }
  for (const std::string& path : input_.libraries) {
    if (path.empty()) continue;
    if (const auto finding = packformat::CheckFilePath(path)) return Refuse(StopReason::LibraryName, {path}, *finding);
    libraries_.push_back(path);
  }
  if (packed_.size() > static_cast<std::size_t>(packformat::kMaxFiles)) {
    return Stop(StopReason::TooManyFiles, {std::to_string(packed_.size())});
  }
  if (registry_.size() > static_cast<std::size_t>(packformat::kMaxRecords)) {
    return Stop(StopReason::TooManyRegistry, {std::to_string(registry_.size())});
  }
  if (libraries_.size() > static_cast<std::size_t>(packformat::kMaxRecords)) {
    return Stop(StopReason::TooManyLibraries, {std::to_string(libraries_.size())});
  }

  deploy_ = packformat::DeployText(input_.company, input_.program, recordPaths);
  registryText_ = packformat::RegistryText(registry_);
  librariesText_ = packformat::LibrariesText(libraries_);
  const std::pair<const char*, const std::string*> texts[] = {
      {"deploy.ini", &deploy_}, {"registry.ini", &registryText_}, {"libraries.ini", &librariesText_}};
  for (const auto& [fileName, text] : texts) {
    if (!packformat::Searchable(*text)) {
      return Stop(StopReason::DescriptionTooLong, {fileName, std::to_string(text->size())});
    }
  }

  // A file that is missing, or a folder dropped as a file, is found now, before anything is written.
  for (const PackFile& file : packed_) {
    if (!fs_.Exists(file.path) || fs_.IsFolder(file.path)) return Stop(StopReason::SourceMissing, {file.path});
  }
  return true;
}

bool Builder::MakeDirectory() {
  // A number already taken by an earlier pack is drawn again, so an earlier pack is never touched.
  const std::string& folder = input_.packFolder.empty() ? input_.programFolder : input_.packFolder;
  std::string dir;
  for (int draw = 0;; ++draw) {
    if (draw == kMaxDraws) return Stop(StopReason::DirectoryExists, {dir});
    dir = folder + "\\" + input_.company + "_" + input_.program + "_" +
          std::to_string(PackNumber(random_.Fraction()));
    if (!fs_.Exists(dir)) break;
  }
  if (!fs_.MakeFolder(dir)) return Stop(StopReason::CannotCreate, {dir});
  result_.packDir = dir;
  if (!fs_.MakeFolder(dir + "\\data")) return Stop(StopReason::CannotCreate, {dir + "\\data"});
  Reach(Stage::DirectoryCreated);
  return true;
}

void Builder::TopCopy(const std::string& source, const char* name, Stage copied, Stage notCopied) {
  Reach(fs_.Copy(source, result_.packDir + "\\" + name, true) ? copied : notCopied);
}

bool Builder::FirstPass() {
  for (const PackFile& file : packed_) {
    // The installer reads the licence and the read-me unpacked from the top of the pack, under these
    // two names; any letter case of the author's file counts.
    const std::string folded = packformat::FoldCase(file.copyName);
    if (folded == "read.me") TopCopy(file.path, "Read.Me", Stage::ReadMeCopied, Stage::ReadMeNotCopied);
    if (folded == "licence.txt") {
      TopCopy(file.path, "licence.txt", Stage::LicenceCopied, Stage::LicenceNotCopied);
    }
    // The copy only stands in for the packed file until the second pass; when it fails the second
    // pass still reads the source itself, so its result does not matter.
    (void)fs_.Copy(file.path, Data(file.copyName), true);
  }
  Reach(Stage::FilesCopied);
  return true;
}

bool Builder::SecondPass() {
  clsHuffman codec;
  fsys::Bytes bytes;
  for (const PackFile& file : packed_) {
    if (!fs_.Read(file.path, bytes)) return Stop(StopReason::CannotRead, {file.path});
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return Stop(StopReason::TooLarge, {file.path});
    }
    try {
      codec.EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    } catch (const codec::HuffmanError& error) {
      return Stop(StopReason::CannotPack, {file.path, error.Description()});
    } catch (const std::bad_alloc&) {
      return Stop(StopReason::TooLarge, {file.path});
    }
    // The pack directory is new: the only file that can stand at the packed file's name is the first
    // pass's copy of a file whose extension is dat (in any letter case: a file system that ignores
    // case sees the same file), which gives way to the packed one. Every other copy is deleted once
    // its packed file is written; a copy that cannot be deleted leaves a stray file in data that the
    // installer never reads.
    const std::string target = Data(file.entry.baseName + ".dat");
    const bool copyIsTarget = packformat::FoldCase(file.entry.extension) == "dat";
    if (copyIsTarget) (void)fs_.Remove(Data(file.copyName));
    if (!fs_.WriteNew(target, bytes)) return Stop(StopReason::CannotWrite, {target});
    if (!copyIsTarget) (void)fs_.Remove(Data(file.copyName));
  }
  Reach(Stage::FilesPacked);
  return true;
}

bool Builder::WriteDescription(const char* fileName, const std::string& text) {
  // A new file of the new pack directory: nothing of anyone's is replaced.
  const std::string path = result_.packDir + "\\" + fileName;
  if (!fs_.WriteNew(path, fsys::Bytes(text.begin(), text.end()))) return Stop(StopReason::CannotWrite, {path});
  return true;
}

bool Builder::CopyProgram(const char* fileName) {
  return fs_.Copy(input_.programFolder + "\\" + fileName, result_.packDir + "\\" + fileName, true);
}

BuildResult Builder::Run() {
  if (!Check() || !MakeDirectory() || !FirstPass() || !SecondPass()) return result_;
  if (!WriteDescription("deploy.ini", deploy_)) return result_;
  Reach(Stage::DeployWritten);
  if (!WriteDescription("registry.ini", registryText_)) return result_;
  Reach(Stage::RegistryWritten);
  if (!WriteDescription("libraries.ini", librariesText_)) return result_;
  Reach(Stage::LibrariesWritten);
  Reach(CopyProgram("install.exe") ? Stage::InstallerCopied : Stage::InstallerNotCopied);
  const auto reached = [this](Stage a, Stage b) {
    for (const Stage s : result_.stages) {
      if (s == a || s == b) return true;
    }
    return false;
  };
  if (!reached(Stage::ReadMeCopied, Stage::ReadMeNotCopied)) Reach(Stage::ReadMeMissing);
  if (!reached(Stage::LicenceCopied, Stage::LicenceNotCopied)) Reach(Stage::LicenceMissing);
  Reach(CopyProgram("auxrunner.exe") ? Stage::AuxrunnerCopied : Stage::AuxrunnerNotCopied);
  Reach(Stage::Ready);
  return result_;
}

struct StageInfo {
  Stage stage;
  const char* label;
  const char* text;
};

// The report labels. Two stages that exclude each other share a label (and its place).
const StageInfo kStages[] = {
    {Stage::DirectoryCreated, "Label4", ">Создана директория проекта"},
    {Stage::ReadMeCopied, "Label12", ">Read.Me скопирован"},
    {Stage::LicenceCopied, "Label13", ">Licence.txt скопирован"},
    {Stage::ReadMeNotCopied, "Label12", ">Read.Me не скопирован"},
    {Stage::LicenceNotCopied, "Label13", ">Licence.txt не скопирован"},
    {Stage::FilesCopied, "Label5", ">Файлы проекта скопирваны"},
    {Stage::FilesPacked, "Label6", ">Файлы проекта упакованы"},
    {Stage::DeployWritten, "Label7", ">Создан deploy.ini"},
    {Stage::RegistryWritten, "Label8", ">Создан registry.ini"},
    {Stage::LibrariesWritten, "Label9", ">Создан libraries.ini"},
    {Stage::InstallerCopied, "Label10", ">Install.exe скопирован"},
    {Stage::InstallerNotCopied, "Label10", ">Install.exe не скопирован: его нет рядом с программой"},
    {Stage::ReadMeMissing, "Label11", ">Read.Me не найден"},
    {Stage::LicenceMissing, "Label19", ">Licence.txt не найден"},
    {Stage::AuxrunnerCopied, "Label18", ">Auxrunner.exe скопирован"},
    {Stage::AuxrunnerNotCopied, "Label18", ">Auxrunner.exe не скопирован (пакет и без него рабочий)"},
    {Stage::Ready, "Label14", ">Если программа не выдала ошибки - готово"},
};

const StageInfo& InfoOf(Stage stage) {
  for (const StageInfo& info : kStages) {
    if (info.stage == stage) return info;
  }
  return kStages[0];
}

// "{0}" and "{1}" in `pattern` replaced by the names.
std::string Fill(const char* pattern, const std::vector<std::string>& names) {
  std::string text = pattern;
  for (std::size_t i = 0; i < names.size() && i < 2; ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), names[i]);
  }
  return text;
}

}  // namespace

const char kWhereText[] = ">Готовый проект лежит в отдельной директории:";
const char kGoodDayText[] = ">Удачного дня :)";

const char* StageLabel(Stage stage) { return InfoOf(stage).label; }
const char* StageText(Stage stage) { return InfoOf(stage).text; }

std::string PackDirText(const std::string& packDir) { return ">" + packDir; }

std::string StopText(const BuildStop& stop, const std::vector<std::string>& names) {
  const char* pattern = "";
  const char* rule = nullptr;  // a broken rule of the pack: what it is about, then why (FaultText)
  switch (stop.reason) {
    case StopReason::Company:
      rule = "Имя компании \"{0}\" не годится для пакета: ";
      break;
    case StopReason::Program:
      rule = "Имя программы \"{0}\" не годится для пакета: ";
      break;
    case StopReason::FileName:
      rule = names.empty() ? "Пакет не собрать: " : "Файл \"{0}\" не может войти в пакет: ";
      break;
    case StopReason::RegistryItem:
      rule = "Значение реестра \"{0}\" не может войти в пакет: ";
      break;
    case StopReason::LibraryName:
      rule = "Библиотека \"{0}\" не может войти в пакет: ";
      break;
    case StopReason::SameBaseName:
      pattern = "У файлов \"{0}\" и \"{1}\" одинаковое имя до точки: в пакете они заняли бы один и тот же "
                "упакованный файл. Переименуйте один из них.";
      break;
    case StopReason::TooManyFiles:
      pattern = "В пакете {0} файлов, а установщик читает не больше 253.";
      break;
    case StopReason::TooManyRegistry:
      pattern = "В пакете {0} ключей реестра, а установщик читает не больше 255.";
      break;
    case StopReason::TooManyLibraries:
      pattern = "В пакете {0} библиотек, а установщик читает не больше 255.";
      break;
    case StopReason::DescriptionTooLong:
      pattern = "Файл {0} вышел бы длиной {1} знаков, а установщик читает не больше 32767.";
      break;
    case StopReason::SourceMissing:
      pattern = "Файл \"{0}\" не найден (или это папка). Пакет не создан.";
      break;
    case StopReason::DirectoryExists:
      pattern = "Папка \"{0}\" уже есть, как и все другие папки с этим именем и номером. Пакет не создан.";
      break;
    case StopReason::CannotCreate:
      pattern = "Не удалось создать папку \"{0}\". Пакет не создан.";
      break;
    case StopReason::CannotRead:
      pattern = "Не удалось прочитать файл \"{0}\". Пакет собран не полностью.";
      break;
    case StopReason::TooLarge:
      pattern = "Файл \"{0}\" слишком велик для упаковки. Пакет собран не полностью.";
      break;
    case StopReason::CannotPack:
      pattern = "Не удалось упаковать файл \"{0}\": {1}. Пакет собран не полностью.";
      break;
    case StopReason::CannotWrite:
      pattern = "Не удалось записать файл \"{0}\". Пакет собран не полностью.";
      break;
    case StopReason::NotAnsi:
      pattern = "В тексте \"{0}\" есть знаки, которых нет в кодовой странице пакетов (Windows-1251): в описании пакета и "
                "в именах файлов их не записать. Пакет не создан.";
      break;
  }
  if (rule != nullptr) {
    const std::string part = names.size() > 1 ? names[1] : std::string();
    return Fill(rule, names) + packformat::FaultText(stop.fault, part) + ". Пакет не создан.";
  }
  return Fill(pattern, names);
}

int PackNumber(double fraction) {
  // The product is rounded to a double first: the 32-bit build computes in the x87's extended
  // precision, where 0.00125 * 10000 lies just above 12.5 and would round the other way.
  const volatile double product = fraction * 10000.0;
  const double scaled = product;
  const double whole = std::floor(scaled);
  const double rest = scaled - whole;
  int n = static_cast<int>(whole);
  if (rest > 0.5 || (rest == 0.5 && n % 2 != 0)) ++n;
  return n;
}

BuildResult Build(const BuildInput& input, fsys::FileSystem& files, RandomSource& random) {
  return Builder(input, files, random).Run();
}

}  // namespace kitwright
