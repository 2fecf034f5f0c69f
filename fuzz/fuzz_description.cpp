// Fuzz target of the description files: arbitrary bytes into the three loaders and PosOfChar, checked
// against a plain re-cutting of the text, and the writer's texts read back. Portable (libFuzzer).
//
// Input: deploy length (2 bytes, little-endian), registry length (2 bytes), then the deploy text, the
// registry text and, for the rest, the libraries text; lengths beyond the input are cut to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "packformat/description.h"
#include "packformat/posofchar.h"

namespace {

// Aborting, unlike assert, also stops a build with NDEBUG set, and the abort is what makes
// libFuzzer keep the failing input.
void Check(bool condition) {
  if (!condition) std::abort();
}

// A loader may only cut text, not build it, so a field must occur in its source as one unbroken
// run. An empty field passes, as it is the result for a missing part.
bool PieceOf(const std::string& field, const std::string& text) {
  return field.empty() || text.find(field) != std::string::npos;
}

// The record cutting, written again with offsets: record i ends at the next terminator, and the two
// characters behind it are skipped; without a terminator two characters are skipped.
packformat::RecordList Recut(const std::string& text) {
  // Slot 0 stays empty, since records count from 1, and a text that is not searchable leaves every
  // slot empty. With T as the terminator, "abTxycdT" gives record 1 "ab" (end 2, next start 5) and
  // record 2 "cd".
  packformat::RecordList records;
  if (!packformat::Searchable(text)) return records;
  std::size_t at = 0;
  for (int i = 1; i <= packformat::kMaxRecords; ++i) {
    const std::size_t end = at < text.size() ? text.find(packformat::kTerminator, at) : std::string::npos;
    if (end == std::string::npos) {
      // No later round can find a terminator either, so text behind the last one is never stored
      // as a record.
      at += 2;
    } else {
      records[static_cast<std::size_t>(i)] = text.substr(at, end - at);
      at = end + 3;
    }
  }
  return records;
}

bool HoldsSlash(const std::string& text) { return text.find('/') != std::string::npos; }

// The deploy records come from readcfg and must equal Recut's before they serve as the yardstick;
// the registry and libraries tables are measured against Recut directly.
void CheckLoaders(const std::string& deploy, const std::string& registry, const std::string& libraries) {
  const packformat::PackDescription d = packformat::LoadPackDescription(deploy, registry, libraries);
  packformat::RecordList records;
  packformat::readcfg(deploy, records);
  Check(records == Recut(deploy));
  Check(d.CompanyName == records[1] && d.ProductName == records[2]);

  Check(d.totalfilz <= packformat::kMaxFiles);
  int files = 0;
  for (int i = 0; i < packformat::kTableSize; ++i) {
    const packformat::FileEntry& e = d.files[static_cast<std::size_t>(i)];
    if (i < packformat::kFirstFileRecord) Check(e.baseName.empty() && e.extension.empty());
    // Only the base name must be free of slashes: the cut is at the first one, so "a/b/c" gives
    // "a" and "b/c".
    Check(PieceOf(e.baseName, deploy) && PieceOf(e.extension, deploy) && !HoldsSlash(e.baseName));
    Check(!packformat::HoldsTerminator(e.baseName) && !packformat::HoldsTerminator(e.extension));
    if (i >= packformat::kFirstFileRecord) {
      const std::string& record = records[static_cast<std::size_t>(i)];
      // "setup/exe" must split into "setup" and "exe", while "readme", having no slash, lands
      // wholly in the extension with an empty base name.
      Check(HoldsSlash(record) ? e.baseName + "/" + e.extension == record
                               : e.baseName.empty() && e.extension == record);
    }
    // An entry with only an extension is not counted as a file, though its slot is filled.
    if (!e.baseName.empty()) ++files;
  }
  Check(files == d.totalfilz);

  const packformat::RecordList registryRecords = Recut(registry);
  int values = 0;
  for (int i = 0; i < packformat::kTableSize; ++i) {
    const packformat::RegistryEntry& e = d.registry[static_cast<std::size_t>(i)];
    Check(PieceOf(e.valueType, registry) && PieceOf(e.keyPath, registry) && PieceOf(e.valueName, registry) &&
          PieceOf(e.valueData, registry));
    Check(!HoldsSlash(e.valueType) && !HoldsSlash(e.keyPath) && !HoldsSlash(e.valueName));
    Check(e.hive == 0 || (e.hive >= packformat::kHkeyClassesRoot && e.hive <= packformat::kHkeyPerformanceData));
    // Tighter than PieceOf, which would also accept data running on into a neighbouring record.
    Check(e.valueData.size() <= registryRecords[static_cast<std::size_t>(i)].size());
    // Every non-empty record counts, whether or not its fields could be told apart, and gaps
    // between records do not end the count.
    if (!registryRecords[static_cast<std::size_t>(i)].empty()) ++values;
  }
  Check(values == d.totalregz && d.totalregz <= packformat::kMaxRecords);

  const packformat::RecordList libraryRecords = Recut(libraries);
  int libs = 0;
  for (int i = 0; i < packformat::kTableSize; ++i) {
    Check(d.libraries[static_cast<std::size_t>(i)].fileName == libraryRecords[static_cast<std::size_t>(i)]);
    if (!libraryRecords[static_cast<std::size_t>(i)].empty()) ++libs;
  }
  Check(libs == d.totallibz && d.totallibz <= packformat::kMaxRecords);
}

void CheckPosOfChar(const std::string& text, char wanted) {
  const std::int16_t p = packformat::PosOfChar(text, std::string(1, wanted));
  const std::size_t found = text.find(wanted);
  if (!packformat::Searchable(text) || found == std::string::npos) {
    Check(p == 0);
  } else {
    // Positions count from 1, which leaves 0 for "not found": '/' in "a/b" is at offset 1 and
    // gives 2.
    Check(p == static_cast<std::int16_t>(found + 1));
  }
  // Only a single character can be searched for; two give 0 even where the text holds the pair.
  Check(packformat::PosOfChar(text, std::string(2, wanted)) == 0);
  Check(packformat::PosOfChar(text, std::string()) == 0);
}

// The writer's texts of items taken from the input (line by line, terminators removed), read back.
void CheckRoundTrip(const std::string& source) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : source) {
    if (c == '\n') {
      items.push_back(item);
      item.clear();
    } else if (c != packformat::kTerminator) {
      // A terminator kept inside an item would end its record early and shift all those after it.
      item += c;
    }
  }
  // The last line is pushed even when empty, so there is at least one item and items[0] below is
  // valid for an empty source too.
  items.push_back(item);

  const std::string registry = packformat::RegistryText(items);
  const std::string libraries = packformat::LibrariesText(items);
  // The first two items serve as company and product name, the rest as paths; the cap keeps the
  // iterator within a list of one.
  const std::size_t names = items.size() < 2 ? items.size() : 2;
  const std::vector<std::string> paths(items.begin() + static_cast<std::ptrdiff_t>(names), items.end());
  const std::string deploy =
      packformat::DeployText(items[0], items.size() > 1 ? items[1] : std::string(), paths);
  const packformat::PackDescription d = packformat::LoadPackDescription(deploy, registry, libraries);

  // The files expected back, in order. They are compared by index, so this filter must drop
  // exactly the paths for which DeployText writes no file record.
  std::vector<packformat::FileEntry> files;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const packformat::FileEntry e = packformat::SplitName(packformat::FileNameOf(path));
    if (!e.baseName.empty()) files.push_back(e);
  }
  std::vector<std::string> registryRecords;
  std::vector<std::string> libraryRecords;
  for (const std::string& text : items) {
    if (!text.empty()) registryRecords.push_back(text);
    if (!packformat::FileNameOf(text).empty()) libraryRecords.push_back(packformat::FileNameOf(text));
  }

  // Each text has its own guard, because one that is not searchable loads as empty records and has
  // nothing to compare.
  if (packformat::Searchable(deploy)) {
    Check(d.CompanyName == items[0]);
    Check(d.ProductName == (items.size() > 1 ? items[1] : std::string()));
    // The two names take records 1 and 2 of 255, leaving 253 for files; of 300 files the first 253
    // are compared.
    const std::size_t readable = files.size() < 253 ? files.size() : 253;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < readable; ++i) {
      const packformat::FileEntry& e = d.files[packformat::kFirstFileRecord + i];
      if (HoldsSlash(files[i].baseName)) continue;  // such a base name is cut at its "/" by the reader
      Check(e.baseName == files[i].baseName && e.extension == files[i].extension);
      ++expected;
    }
    // The total is comparable only if no file was skipped: a base name such as "/x" reads back
    // empty and goes uncounted.
    if (expected == readable) Check(d.totalfilz == readable);
  }
  if (packformat::Searchable(registry)) {
    Check(d.totalregz == (registryRecords.size() < 255 ? registryRecords.size() : 255));
  }
  if (packformat::Searchable(libraries)) {
    const std::size_t readable = libraryRecords.size() < 255 ? libraryRecords.size() : 255;
    Check(d.totallibz == readable);
    // Libraries have no leading names, so the first one is in record 1.
    for (std::size_t i = 0; i < readable; ++i) Check(d.libraries[1 + i].fileName == libraryRecords[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t deployLength = static_cast<std::size_t>(data[0] | (data[1] << 8));
  std::size_t registryLength = static_cast<std::size_t>(data[2] | (data[3] << 8));
  const char* text = reinterpret_cast<const char*>(data + 4);
  std::size_t left = size - 4;
  // Each length is cut to what the earlier texts left. With 10 bytes of text and lengths 8 and 5,
  // deploy gets 8, registry 2 and libraries none, so the three strings never reach past the input.
  if (deployLength > left) deployLength = left;
  left -= deployLength;
  if (registryLength > left) registryLength = left;
  left -= registryLength;
  const std::string deploy(text, deployLength);
  const std::string registry(text + deployLength, registryLength);
  const std::string libraries(text + deployLength + registryLength, left);

  CheckLoaders(deploy, registry, libraries);
  // The input picks the character looked for; the fallback avoids reading the first character of
  // an empty registry text.
  CheckPosOfChar(deploy, registry.empty() ? '`' : registry[0]);
  CheckPosOfChar(libraries, '/');
  CheckRoundTrip(deploy);
  return 0;
}
