// makepack: the pack, made from a request. Portable.
#include "tools/makepack/makepack.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "codec/huffman.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace makepack {

namespace fs = std::filesystem;

// Makes a pack in two stages. Describe converts the request's texts, builds the three description
// texts in memory and parses them back to compare; only when they agree does MakePack create the
// directories, encode the files into data and write the texts and the optional copies. A
// Description carries the outcome of the first stage to the second. Helpers report failure by
// returning false with a text in the error string, and MakePack stops at the first one, so done is
// set only after the last step.
const char kUsage[] =
    "usage: makepack <packdir> --company C --product P [--file path]... "
    "[--reg type/hive/path/name/value]... [--lib path]... [--licence path] [--readme path] "
    "[--installer path]\n";

namespace {

// One file of the pack: where it is read from, its name parts in UTF-8 (for the file system) and in
// code page 1251 (for deploy.ini).
struct PackFile {
  std::string path;
  packformat::FileEntry utf8;
  packformat::FileEntry ansi;
};

// The three description texts, and what went into them.
struct Description {
  std::string company;
  std::string product;
  // Holds only the files that get a record, in the order of those records; files left out are not
  // here.
  std::vector<PackFile> files;
  std::vector<std::string> registryItems;
  std::vector<std::string> libraries;
  std::string deploy;
  std::string registry;
  std::string librariesText;
};

// A text of the request in code page 1251, checked for the terminator; `what` names it in the error.
bool AnsiText(const std::string& text, const std::string& what, std::string& ansi, std::string& error) {
  const auto converted = packformat::Utf8ToCp1251(text);
  if (!converted) {
    error = what + " \"" + text + "\" is not UTF-8 text of code page 1251";
    return false;
  }
  // A terminator inside a text would cut one record into two and shift those after it: a company
  // "A`B" would push the product from record 2 to record 3.
  if (packformat::HoldsTerminator(*converted)) {
    error = what + " \"" + text + "\" holds the record terminator \"`\"";
    return false;
  }
  ansi = *converted;
  return true;
}

// True when the installer cuts `text` into exactly `records`, from record 1 on.
bool SameRecords(const std::string& text, const std::vector<std::string>& records) {
  packformat::RecordList read;
  packformat::readcfg(text, read);
  for (std::size_t i = 1; i < read.size(); ++i) {
    // Slots past the expected records must read as empty. With two records "a" and "b", read[1]
    // and read[2] must match them and read[3] onward must be "", so a stray extra record is
    // caught.
    const std::string expected = i <= records.size() ? records[i - 1] : std::string();
    if (read[i] != expected) return false;
  }
  return true;
}

// Builds the three texts and proves that the installer reads them back as meant.
bool Describe(const PackRequest& request, Description& d, PackResult& result) {
  std::string& error = result.error;
  if (!AnsiText(request.company, "company", d.company, error)) return false;
  if (!AnsiText(request.product, "product", d.product, error)) return false;

  std::vector<std::string> names;
  for (const std::string& path : request.files) {
    const std::string name = PackName(path);
    PackFile file{path, packformat::SplitName(name), {}};
    std::string ansiName;
    if (!AnsiText(name, "file name", ansiName, error)) return false;
    file.ansi = packformat::SplitName(ansiName);
    // The code page test comes first, so a dot file whose name 1251 cannot hold is an error and is
    // not merely left out.
    if (file.ansi.baseName.empty()) {
      result.leftOut.push_back(path);
      continue;
    }
    // names and d.files grow together: after the company and the product, file i is record i + 3
    // of deploy.ini. Adding to one without the other would break the comparison at the end.
    names.push_back(ansiName);
    d.files.push_back(file);
  }
  // Counted after the loop, so files left out do not use up the limit.
  if (d.files.size() > static_cast<std::size_t>(packformat::kMaxFiles)) {
    error = std::to_string(d.files.size()) + " files: the installer reads at most " +
            std::to_string(packformat::kMaxFiles);
    return false;
  }
  for (const std::string& item : request.registryItems) {
    // Empty items are dropped before the count, so they neither take a record nor use up the
    // limit.
    if (item.empty()) continue;
    std::string ansi;
    if (!AnsiText(item, "registry item", ansi, error)) return false;
    d.registryItems.push_back(ansi);
  }
  for (const std::string& path : request.libraries) {
    const std::string name = PackName(path);
    // A path ending in a separator, such as "libs/", leaves no name to list.
    if (name.empty()) {
      error = "library \"" + path + "\" names no file";
      return false;
    }
    std::string ansi;
    if (!AnsiText(name, "library name", ansi, error)) return false;
    d.libraries.push_back(ansi);
  }
  if (d.registryItems.size() > static_cast<std::size_t>(packformat::kMaxRecords) ||
      d.libraries.size() > static_cast<std::size_t>(packformat::kMaxRecords)) {
    error = "more than " + std::to_string(packformat::kMaxRecords) + " registry items or libraries";
    return false;
  }

  d.deploy = packformat::DeployText(d.company, d.product, names);
  d.registry = packformat::RegistryText(d.registryItems);
  d.librariesText = packformat::LibrariesText(d.libraries);
  const std::pair<const char*, const std::string*> texts[] = {
      {"deploy.ini", &d.deploy}, {"registry.ini", &d.registry}, {"libraries.ini", &d.librariesText}};
  for (const auto& [fileName, text] : texts) {
    if (!packformat::Searchable(*text)) {
      error = std::string(fileName) + " would be " + std::to_string(text->size()) +
              " characters long; the installer reads at most " + std::to_string(packformat::kMaxDescriptionText);
      return false;
    }
  }

  // The last guard: every record and every file entry as the installer will read them.
  std::vector<std::string> deployRecords = {d.company, d.product};
  for (const PackFile& file : d.files) deployRecords.push_back(file.ansi.baseName + "/" + file.ansi.extension);
  const packformat::PackDescription read = packformat::LoadPackDescription(d.deploy, d.registry, d.librariesText);
  bool same = SameRecords(d.deploy, deployRecords) && SameRecords(d.registry, d.registryItems) &&
              SameRecords(d.librariesText, d.libraries) &&
              static_cast<std::size_t>(read.totalfilz) == d.files.size() &&
              static_cast<std::size_t>(read.totalregz) == d.registryItems.size() &&
              static_cast<std::size_t>(read.totallibz) == d.libraries.size();
  // The loop runs only while same holds, so the entries are looked at only once the record texts
  // and the three counts have agreed.
  for (std::size_t i = 0; same && i < d.files.size(); ++i) {
    const packformat::FileEntry& entry = read.files[packformat::kFirstFileRecord + i];
    same = entry.baseName == d.files[i].ansi.baseName && entry.extension == d.files[i].ansi.extension;
  }
  if (!same) {
    error = "the description files would not be read back as written";
    return false;
  }
  return true;
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A file that could not be opened needs no test of its own: the stream stays failed through the
  // write, and the final check reports it.
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the state is tested, since buffered bytes may fail to reach the disk only at
  // this point.
  out.close();
  return static_cast<bool>(out);
}

bool WriteText(const fs::path& path, const std::string& text) {
  return WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool PackFileInto(const PackFile& file, const fs::path& dataDir, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(fs::u8path(file.path), bytes)) {
    error = "cannot read \"" + file.path + "\"";
    return false;
  }
  // The codec takes the length as a signed 32-bit number, so a file over 2,147,483,647 bytes is
  // refused before the cast could change its size.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    error = "\"" + file.path + "\" is too large for the codec";
    return false;
  }
  try {
    clsHuffman codec;
    // The codec works in place: afterwards bytes holds the packed data, which is what gets written
    // below.
    codec.EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  } catch (const codec::HuffmanError& e) {
    error = "cannot pack \"" + file.path + "\": " + e.Description();
    return false;
  }
  // The file system gets the UTF-8 name, while deploy.ini holds the 1251 one. The extension is
  // kept only in deploy.ini: "a.txt" is stored as "a.dat".
  const fs::path target = dataDir / fs::u8path(file.utf8.baseName + ".dat");
  if (!WriteFile(target, bytes.data(), bytes.size())) {
    error = "cannot write \"" + target.u8string() + "\"";
    return false;
  }
  return true;
}

bool CopyInto(const std::string& source, const fs::path& target, std::string& error) {
  std::error_code failure;
  // The error_code form reports a failure through the return value and a message, where the plain
  // form would throw past MakePack.
  fs::copy_file(fs::u8path(source), target, fs::copy_options::overwrite_existing, failure);
  if (failure) {
    error = "cannot copy \"" + source + "\" to \"" + target.u8string() + "\": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

// Turns "/" into "\" before the name is cut off, so mixed paths work on either system: "a/b\c.txt"
// becomes "a\b\c.txt" and gives "c.txt".
std::string PackName(const std::string& path) {
  std::string windowsPath = path;
  for (char& c : windowsPath) {
    if (c == '/') c = '\\';
  }
  return packformat::FileNameOf(windowsPath);
}

PackResult MakePack(const PackRequest& request) {
  PackResult result;
  Description d;
  // On failure the result goes back with its error and whatever was left out so far, before any
  // directory is made.
  if (!Describe(request, d, result)) return result;

  const fs::path dir = fs::u8path(request.packDir);
  const fs::path dataDir = dir / "data";
  std::error_code failure;
  // Makes the pack directory too when it is missing; directories that exist already are not a
  // failure.
  fs::create_directories(dataDir, failure);
  if (failure) {
    result.error = "cannot create \"" + dataDir.u8string() + "\": " + failure.message();
    return result;
  }
  for (const PackFile& file : d.files) {
    if (!PackFileInto(file, dataDir, result.error)) return result;
  }
  // The description texts follow the packed files, so a file that cannot be packed stops the run
  // before a new deploy.ini is written.
  const std::pair<const char*, const std::string*> texts[] = {
      {"deploy.ini", &d.deploy}, {"registry.ini", &d.registry}, {"libraries.ini", &d.librariesText}};
  for (const auto& [fileName, text] : texts) {
    if (!WriteText(dir / fileName, *text)) {
      result.error = "cannot write \"" + (dir / fileName).u8string() + "\"";
      return result;
    }
  }
  if (!request.licence.empty() && !CopyInto(request.licence, dir / "licence.txt", result.error)) return result;
  if (!request.readme.empty() && !CopyInto(request.readme, dir / "Read.Me", result.error)) return result;
  if (!request.installer.empty() && !CopyInto(request.installer, dir / "install.exe", result.error)) {
    return result;
  }
  result.done = true;
  return result;
}

std::optional<PackRequest> ParseArguments(const std::vector<std::string>& arguments, std::string& error) {
  PackRequest request;
  bool hasDir = false;
  bool hasCompany = false;
  bool hasProduct = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An argument without a leading "--" is the pack directory, wherever it stands among the
    // options; a second one is refused.
    if (argument.rfind("--", 0) != 0) {
      if (hasDir) {
        error = "a second pack directory \"" + argument + "\"";
        return std::nullopt;
      }
      request.packDir = argument;
      hasDir = true;
      continue;
    }
    // Every option takes a value, so this is tested before the option's name: an unknown option at
    // the end of the line is reported as lacking a value.
    if (i + 1 == arguments.size()) {
      error = argument + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as it is, even when it begins with "--", and the index moves past
    // it. Repeated --file, --reg and --lib add up; for the other options the last value wins.
    const std::string& value = arguments[++i];
    if (argument == "--company") {
      request.company = value;
      hasCompany = true;
    } else if (argument == "--product") {
      request.product = value;
      hasProduct = true;
    } else if (argument == "--file") {
      request.files.push_back(value);
    } else if (argument == "--reg") {
      request.registryItems.push_back(value);
    } else if (argument == "--lib") {
      request.libraries.push_back(value);
    } else if (argument == "--licence") {
      request.licence = value;
    } else if (argument == "--readme") {
      request.readme = value;
    } else if (argument == "--installer") {
      request.installer = value;
    } else {
      error = "unknown option " + argument;
      return std::nullopt;
    }
  }
  // An empty company or product passes here as long as its option was given; an empty pack
  // directory does not.
  if (!hasDir || request.packDir.empty() || !hasCompany || !hasProduct) {
    error = "the pack directory, --company and --product are required";
    return std::nullopt;
  }
  return request;
}

}  // namespace makepack
