// Start-up of the installer: the description loading order and the start-up texts. Portable.
#include "install/mainfrm_startup.h"

#include <utility>


#include "packformat/posofchar.h"

namespace install {

// Reads the pack's three description files in a fixed order and fills one PackDescription from
// them, or reports the first reason why the installation cannot start. LoadDescription asks the
// boxes for each text, checks it and hands it to the packformat parsers; FileBoxes is the
// implementation that reads from a folder and keeps each text. A failure travels back as a
// StartupFailure, which FailureMessage turns into the text for the user. The welcome texts are
// built separately from the names.
const char* DescriptionFileName(DescriptionFile file) {
  switch (file) {
    case DescriptionFile::Deploy: return "deploy.ini";
    case DescriptionFile::Registry: return "registry.ini";
    case DescriptionFile::Libraries: return "libraries.ini";
  }
  return "";
}

std::string DescriptionPath(const std::string& folder, DescriptionFile file) {
  return folder + "\\" + DescriptionFileName(file);
}

FileBoxes::FileBoxes(fsys::FileSystem& files, std::string folder, std::size_t limit)
    : files_(files), folder_(std::move(folder)), limit_(limit) {}

bool FileBoxes::Load(DescriptionFile file) {
  // The enumerator's value is the index into slots_, so a new DescriptionFile needs a slot there
  // as well as a case in DescriptionFileName.
  Slot& slot = slots_[static_cast<int>(file)];
  if (!slot.tried) {
    // Set before the read, so a failed attempt is remembered too: a second Load of the same file
    // returns false without going to the disk again, even if the file has appeared meanwhile.
    slot.tried = true;
    fsys::Bytes bytes;
    slot.loaded = files_.ReadAtMost(DescriptionPath(folder_, file), limit_, bytes);
    if (slot.loaded) slot.text.assign(bytes.begin(), bytes.end());
  }
  return slot.loaded;
}

const std::string& FileBoxes::Text(DescriptionFile file) { return slots_[static_cast<int>(file)].text; }

namespace {

// Loads one file into its box. A text the separator search cannot take would be cut into records
// wrongly, so it stops the start as an unreadable file does.
std::optional<StartupFailure> LoadBox(DescriptionBoxes& boxes, DescriptionFile file) {
  if (!boxes.Load(file)) return StartupFailure{StartupFailure::Reason::Unreadable, file};
  // Asked only after a successful Load, as the box's text is not filled before that.
  if (!packformat::Searchable(boxes.Text(file))) return StartupFailure{StartupFailure::Reason::TooLong, file};
  return std::nullopt;
}

}  // namespace

// On failure the description may be partly filled: a refused product name, for instance, leaves
// both names set but no file entries parsed. Callers should use it only when nullopt comes back.
std::optional<StartupFailure> LoadDescription(DescriptionBoxes& boxes,
                                              packformat::PackDescription& description) {
  if (auto failure = LoadBox(boxes, DescriptionFile::Deploy)) return failure;
  packformat::RecordList records;
  packformat::readcfg(boxes.Text(DescriptionFile::Deploy), records);
  description.CompanyName = records[1];
  description.ProductName = records[2];
  // Both names become folder names (the proposal, the program group): refused before anything else.
  if (const auto finding = packformat::CheckName(description.CompanyName)) {
    return StartupFailure{StartupFailure::Reason::UnsafeCompany, DescriptionFile::Deploy, description.CompanyName,
                          finding->fault};
  }
  if (const auto finding = packformat::CheckName(description.ProductName)) {
    return StartupFailure{StartupFailure::Reason::UnsafeProduct, DescriptionFile::Deploy, description.ProductName,
                          finding->fault};
  }
  // Runs on the same records the names came from, and before the count test, which reads its
  // result from the description.
  packformat::parsE(records, description);
  if (packformat::CheckFileCount(description.totalfilz)) {
    return StartupFailure{StartupFailure::Reason::NoFiles, DescriptionFile::Deploy};
  }

  // registry.ini and libraries.ini are opened only once deploy.ini has been accepted, so with
  // several bad files the user hears of the earliest in this order. Each of them is required: one
  // that cannot be read stops the start even if deploy.ini is in order.
  if (auto failure = LoadBox(boxes, DescriptionFile::Registry)) return failure;
  packformat::readreg(boxes.Text(DescriptionFile::Registry), description);

  if (auto failure = LoadBox(boxes, DescriptionFile::Libraries)) return failure;
  packformat::readlib(boxes.Text(DescriptionFile::Libraries), description);
  return std::nullopt;
}

// The name shown is the `name` argument, not the one stored in the failure, so the caller has to
// pass it for the two name reasons; the other messages ignore it. `path` appears in every message.
std::string FailureMessage(const StartupFailure& failure, const std::string& path, const std::string& name) {
  switch (failure.reason) {
    case StartupFailure::Reason::Unreadable:
      return "Внимание! Не удалось прочитать файл описания пакета:\n" + path + "\nУстановка невозможна.";
    case StartupFailure::Reason::TooLong:
      return "Внимание! Файл описания пакета длиннее 32767 символов и не может быть прочитан:\n" + path +
             "\nУстановка невозможна.";
    case StartupFailure::Reason::UnsafeCompany:
      return "Внимание! Название компании «" + name + "» не может быть именем папки: " +
             packformat::FaultText(failure.fault) + ".\n" + path + "\nУстановка невозможна.";
    case StartupFailure::Reason::UnsafeProduct:
      return "Внимание! Название программы «" + name + "» не может быть именем папки: " +
             packformat::FaultText(failure.fault) + ".\n" + path + "\nУстановка невозможна.";
    case StartupFailure::Reason::NoFiles:
      return "Внимание! В описании пакета нет ни одного файла для установки:\n" + path + "\nУстановка невозможна.";
  }
  // Reached only by a value outside the listed reasons; the bare path is then the whole message.
  return path;
}

std::string WelcomeTitle(const std::string& productName) {
  return "Добро пожаловать в инсталлятор " + productName + "!";
}

// The name is inserted unconverted, so it must already be in the encoding of the literals around
// it.
std::string WelcomeText(const std::string& companyName) {
  return "Сейчас на Ваш компьютер будет инсталлирован продукт компании " + companyName +
         ". Мы надеемся, что Вам понравятся наши продукты и Вы продолжите их использование и в "
         "дальнейшем.";
}

}  // namespace install
