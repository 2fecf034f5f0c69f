// What a pack holds: kitwright-cli's list and extract. Portable.
#include "kitcli/contents.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <set>

#include "cmdline/arguments.h"
#include "codec/huffman.h"
#include "kitcli/verify.h"
#include "packformat/rules.h"
#include "packformat/cp1251.h"

namespace kitcli {

namespace {

using install::StartupFailure;

// The largest description file read, as the silent installation and the check read them.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

// The temporary name a file is unpacked under before it takes its own.
constexpr char kPartSuffix[] = ".part";

bool IsHelp(const std::string& argument) {
  const std::optional<cmdline::Option> option = cmdline::ParseOption(argument);
  return option && !option->hasValue && cmdline::IsHelp(*option);
}

// A path of the command line as a seam path: "/" read as "\", a relative path taken from the current
// folder, no trailing "\" but for a root. Nothing when the code page cannot hold it.
std::optional<std::string> SeamPath(Host& host, const std::string& utf8) {
  std::optional<std::string> path = host.ToAnsi(utf8);
  if (!path) return std::nullopt;
  std::replace(path->begin(), path->end(), '/', '\\');
  const bool drive = path->size() >= 2 && (*path)[1] == ':' && std::isalpha(static_cast<unsigned char>((*path)[0]));
  const bool absolute = drive || (!path->empty() && (*path)[0] == '\\');
  const std::string here = host.CurrentFolder();
  if (!absolute && !here.empty()) *path = (here.back() == '\\' ? here : here + "\\") + *path;
  while (path->size() > 3 && path->back() == '\\') path->pop_back();
  return path;
}

int Usage(std::string& err, const std::string& why) {
  err += "kitwright-cli: " + why + "\n\n" + kUsage;
  return kExitUsage;
}

int Error(std::string& err, const std::string& why) {
  err += "kitwright-cli: " + why + "\n";
  return kExitUsage;
}

// The pack folder of the command line, loaded; nothing (with the error written and `status` set) when
// the folder is not there or the installer would not start from it.
std::optional<PackContents> LoadPack(Host& host, const std::string& argument, std::string& packDir, std::string& err,
                                     int& status) {
  const std::optional<std::string> path = SeamPath(host, argument);
  if (!path) {
    status = Error(err, "путь «" + argument + "» не записывается в кодовой странице системы");
    return std::nullopt;
  }
  if (!host.Files().IsFolder(*path)) {
    status = Error(err, "папки пакета «" + argument + "» нет");
    return std::nullopt;
  }
  packDir = *path;
  StartupFailure failure{StartupFailure::Reason::Unreadable, install::DescriptionFile::Deploy};
  std::optional<PackContents> contents = ReadContents(host.Files(), packDir, failure);
  if (!contents) {
    err += "kitwright-cli: " +
           install::FailureMessage(failure, host.ShownPath(install::DescriptionPath(packDir, failure.file)),
                                   host.FromAnsi(failure.name)) +
           "\n";
    status = kExitFailed;
  }
  return contents;
}

// A size right-aligned in a column, or a word in its place.
std::string Column(const std::optional<std::int64_t>& value, const char* otherwise) {
  const std::string text = value ? std::to_string(*value) : otherwise;
  constexpr std::size_t kWidth = 12;
  // The words are Cyrillic: UTF-8 takes two bytes a letter, so count the letters.
  std::size_t letters = 0;
  for (char c : text) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return std::string(letters < kWidth ? kWidth - letters : 0, ' ') + text;
}

const char* HiveName(std::int32_t hive) {
  const char* name = packformat::RootKeyName(hive);
  return name != nullptr ? name : "(куст не распознан)";
}

const char* TypeName(const std::string& type) {
  if (type == "1") return "строка";
  if (type == "2") return "DWORD";
  if (type == "3") return "двоичное";
  return "тип не распознан";
}

}  // namespace

std::optional<PackContents> ReadContents(fsys::FileSystem& files, const std::string& packDir,
                                         StartupFailure& failure) {
  install::FileBoxes boxes(files, packDir, kMaxDescriptionBytes);
  PackContents contents;
  if (const std::optional<StartupFailure> failed = install::LoadDescription(boxes, contents.description)) {
    failure = *failed;
    return std::nullopt;
  }
  const packformat::PackDescription& d = contents.description;
  const int last = d.totalfilz + packformat::kFirstFileRecord - 1;
  for (int i = packformat::kFirstFileRecord; i <= last && i < packformat::kTableSize; ++i) {
    const packformat::FileEntry& entry = d.files[i];
    PackedFile file;
    file.record = i;
    file.name = packformat::JoinName(entry);
    file.packed = "data\\" + entry.baseName + ".dat";
    file.plainName = !packformat::CheckFileEntry(entry);
    // A packed file is looked for only under a name that stays inside the data folder.
    const std::string path = packDir + "\\" + file.packed;
    fsys::Bytes bytes;
    if (file.plainName && !files.IsFolder(path) && files.ReadAtMost(path, kMaxPackedBytes, bytes)) {
      file.packedSize = static_cast<std::int64_t>(bytes.size());
      switch (codec::FormOf(bytes.data(), bytes.size())) {
        case codec::StreamForm::kStored:
          file.size = static_cast<std::int64_t>(bytes.size()) - 4;
          break;
        case codec::StreamForm::kCompressed:
          if (const auto length = codec::CompressedLength(bytes.data(), bytes.size()); length && *length >= 0) {
            file.size = *length;
          }
          break;
        case codec::StreamForm::kNotAStream:
          break;
      }
    }
    contents.files.push_back(std::move(file));
  }
  return contents;
}

int ListCommand(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err) {
  if (std::any_of(arguments.begin(), arguments.end(), IsHelp)) {
    out += kUsage;
    return kExitDone;
  }
  if (arguments.size() != 1) return Usage(err, "list показывает одну папку пакета: kitwright-cli list <папка пакета>");
  std::string packDir;
  int status = kExitDone;
  const std::optional<PackContents> contents = LoadPack(host, arguments[0], packDir, err, status);
  if (!contents) return status;
  const packformat::PackDescription& d = contents->description;

  out += "Компания: " + host.FromAnsi(d.CompanyName) + "\n";
  out += "Программа: " + host.FromAnsi(d.ProductName) + "\n";
  out += "Файлы: " + std::to_string(contents->files.size()) + "\n";
  out += Column(std::nullopt, "размер") + Column(std::nullopt, "сжатый") + "  имя (упакованный файл)\n";
  for (const PackedFile& file : contents->files) {
    out += Column(file.size, file.packedSize ? "?" : "-") + Column(file.packedSize, "нет") + "  " +
           host.FromAnsi(file.name) + " (" + host.FromAnsi(file.packed) + ")";
    if (!file.plainName) out += " - установщик не примет это имя";
    out += "\n";
  }
  out += "Значения реестра: " + std::to_string(d.totalregz) + "\n";
  for (int i = 1; i <= d.totalregz; ++i) {
    const packformat::RegistryEntry& e = d.registry[i];
    out += "  " + host.FromAnsi(e.valueType) + " (" + TypeName(e.valueType) + ") " + HiveName(e.hive) + "\\" +
           host.FromAnsi(e.keyPath) + "  " + host.FromAnsi(e.valueName) + " = " + host.FromAnsi(e.valueData) + "\n";
  }
  out += "Библиотеки: " + std::to_string(d.totallibz) + "\n";
  for (int i = 1; i <= d.totallibz; ++i) out += "  " + host.FromAnsi(d.libraries[i].fileName) + "\n";
  return kExitDone;
}

int ExtractCommand(const std::vector<std::string>& arguments, Host& host, std::string& out, std::string& err) {
  if (std::any_of(arguments.begin(), arguments.end(), IsHelp)) {
    out += kUsage;
    return kExitDone;
  }
  if (arguments.size() != 2) {
    return Usage(err, "extract распаковывает один пакет в одну папку: kitwright-cli extract <папка пакета> <папка>");
  }
  std::string packDir;
  int status = kExitDone;
  const std::optional<PackContents> contents = LoadPack(host, arguments[0], packDir, err, status);
  if (!contents) return status;
  const std::optional<std::string> folder = SeamPath(host, arguments[1]);
  if (!folder) return Error(err, "путь «" + arguments[1] + "» не записывается в кодовой странице системы");
  fsys::FileSystem& files = host.Files();
  const bool folderThere = files.IsFolder(*folder);
  if (!folderThere && files.Exists(*folder)) return Error(err, "«" + arguments[1] + "» - не папка");
  const std::string into = folder->back() == '\\' ? *folder : *folder + "\\";

  // Every name first: one that would leave the folder or is taken stops the whole extraction before
  // anything is written.
  bool refused = false;
  std::set<std::string> names;
  for (const PackedFile& file : contents->files) {
    const std::string of = " (запись " + std::to_string(file.record) + " deploy.ini)";
    if (!file.plainName) {
      err += "kitwright-cli: имя «" + host.FromAnsi(file.name) + "»" + of + " - не простое имя файла\n";
      refused = true;
    } else if (!names.insert(packformat::FoldCase(file.name)).second) {
      err += "kitwright-cli: имя «" + host.FromAnsi(file.name) + "»" + of + " уже было в пакете\n";
      refused = true;
    } else if (folderThere && files.Exists(into + file.name)) {
      err += "kitwright-cli: «" + host.ShownPath(into + file.name) + "» уже есть: файлы не заменяются\n";
      refused = true;
    }
  }
  if (refused) {
    err += "kitwright-cli: ничего не распаковано\n";
    return kExitFailed;
  }
  if (!folderThere && !files.MakeFolder(*folder)) {
    return Error(err, "папку «" + arguments[1] + "» не удалось создать (папка над ней должна быть)");
  }

  for (const PackedFile& file : contents->files) {
    const std::string packed = host.FromAnsi(file.packed);
    const std::string target = into + file.name;
    const std::string shown = host.ShownPath(target);
    const auto fail = [&](const std::string& why) {
      err += "kitwright-cli: " + why + "\n";
      status = kExitFailed;
    };
    fsys::Bytes bytes;
    const std::string path = packDir + "\\" + file.packed;
    if (files.IsFolder(path) || !files.ReadAtMost(path, kMaxPackedBytes, bytes)) {
      fail(packed + " нет, он не читается или больше 2 ГиБ: «" + shown + "» не распакован");
      continue;
    }
    // The installer's unpacking: any bytes the codec takes, decoded in place (a stream of no data is
    // written as it stands, as the installer writes it).
    const std::string undecodable = UndecodableText(bytes);
    try {
      clsHuffman codec;
      codec.DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    } catch (const codec::HuffmanError&) {
      fail(packed + " не распаковывается (" + undecodable + "): «" + shown + "» не распакован");
      continue;
    } catch (const std::bad_alloc&) {
      fail("не хватило памяти на распаковку " + packed + ": «" + shown + "» не распакован");
      continue;
    }
    using Placed = fsys::FileSystem::Placed;
    switch (files.WriteNewThenMove(target + kPartSuffix, target, bytes)) {
      case Placed::kFinal:
        out += shown + "\n";
        break;
      case Placed::kTemporary:
        // Something took the name since it was checked: the new file is not left beside it.
        (void)files.Remove(target + kPartSuffix);
        fail("«" + shown + "» появился во время распаковки и не заменён");
        break;
      case Placed::kNowhere:
        fail("«" + shown + "» не удалось записать (или уже есть «" + host.ShownPath(target + kPartSuffix) + "»)");
        break;
    }
  }
  return status;
}

}  // namespace kitcli
