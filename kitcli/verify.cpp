// The pack check of kitwright-cli. Portable.
#include "kitcli/verify.h"

#include <map>
#include <new>
#include <optional>

#include "codec/huffman.h"
#include "install/mainfrm_startup.h"
#include "packformat/cp1251.h"
#include "packformat/description.h"
#include "packformat/posofchar.h"
#include "packformat/rules.h"

namespace kitcli {

namespace {

using install::DescriptionFile;

// Checks a pack by going through the installer's own steps and turning each problem into a line of
// text. Run first loads the three description files and checks their framing; only when all three
// can be read are their records parsed and compared with the packed files, which are decoded in
// memory. The top-level files are looked for in either case. The checks add to one shared report,
// where findings count against the pack and warnings do not.
constexpr DescriptionFile kDescriptionFiles[] = {DescriptionFile::Deploy, DescriptionFile::Registry,
                                                 DescriptionFile::Libraries};

// A text of the pack (code page 1251) as a finding shows it, in UTF-8 and on one line: control
// characters as \r, \n or \xNN, the one unassigned byte of the code page as "?".
std::string Shown(const std::string& ansi) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : ansi) {
    // Plain char may be signed, which would make Cyrillic bytes negative and send them into the
    // control character branch below. Byte 0x1F comes out as \x1F: the high four bits pick "1",
    // the low four "F".
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (b < 0x20 || b == 0x7F) {
      shown += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    } else {
      // Converted one byte at a time, so a byte without a character costs only itself and not the
      // whole text.
      const auto utf8 = packformat::Cp1251ToUtf8(std::string(1, c));
      shown += utf8 ? *utf8 : "?";
    }
  }
  return shown;
}

std::string Number(long long n) { return std::to_string(n); }

// A limit as a finding names it.
std::string Size(std::size_t bytes) {
  // Only exact multiples are shown in the larger unit: 2097152 gives 2, while 2147483647 stays in
  // bytes. Zero is excluded because it would pass the remainder test.
  if (bytes != 0 && bytes % (1 << 20) == 0) return Number(static_cast<long long>(bytes >> 20)) + " МиБ";
  return Number(static_cast<long long>(bytes)) + " байт";
}

// Serves one Run on one pack: the report is never cleared, so a second Run would add its lines
// again. The file system is held by reference and must outlive the object.
class Check {
 public:
  Check(fsys::FileSystem& files, const std::string& packDir, const VerifyLimits& limits)
      : files_(files), packDir_(packDir), limits_(limits), boxes_(files, packDir, limits.descriptionBytes) {}

  VerifyReport Run() {
    bool readable = true;
    // The call stands before "&& readable" on purpose: the other way round, one bad file would
    // short-circuit the rest, and their problems would go unreported.
    for (DescriptionFile file : kDescriptionFiles) readable = LoadAndFrame(file) && readable;
    if (readable) {
      packformat::PackDescription description;
      // Every box is loaded and searchable: the installer's load stops only at a name it refuses or at a
      // pack without files.
      using Reason = install::StartupFailure::Reason;
      const std::optional<install::StartupFailure> failure = install::LoadDescription(boxes_, description);
      // A refused company or program name ends the checks of the contents here. A pack without
      // files does not, because its registry and library records can still be examined.
      if (failure && failure->reason != Reason::NoFiles) {
        const bool company = failure->reason == Reason::UnsafeCompany;
        Add("deploy.ini", std::string(company ? "запись 1: имя компании «" : "запись 2: имя программы «") +
                              Shown(failure->name) + "» не годится: " + packformat::FaultText(failure->fault) +
                              ": установщик не запустится");
      } else {
        if (failure) {
          Add("deploy.ini", "нет ни одной записи файла: установщику нечего устанавливать, он не запустится");
          // The load stopped before the registry and the libraries; they are read here all the same.
          packformat::readreg(boxes_.Text(DescriptionFile::Registry), description);
          packformat::readlib(boxes_.Text(DescriptionFile::Libraries), description);
        }
        Files(description);
        Registry(description);
        Libraries(description);
      }
    }
    TopLevel("install.exe", "нет установщика install.exe", report_.findings);
    TopLevel("licence.txt", "предупреждение: нет лицензии licence.txt: установщик покажет пустую страницу лицензии",
             report_.warnings);
    TopLevel("Read.Me", "предупреждение: нет файла Read.Me: установщику нечего будет открыть в конце установки",
             report_.warnings);
    return report_;
  }

 private:
  void Add(const std::string& file, const std::string& text) { report_.findings.push_back(file + ": " + text); }

  // Loads one description file as the installer does and checks how its records are framed. False
  // when the installer could not read it at all.
  bool LoadAndFrame(DescriptionFile file) {
    // A failed load is explained by asking whether the file exists: if it does, it was unreadable
    // or over the limit. The length test comes before the framing check, and a false result keeps
    // Run from parsing any of the descriptions.
    const std::string name = install::DescriptionFileName(file);
    if (!boxes_.Load(file)) {
      Add(name, files_.Exists(install::DescriptionPath(packDir_, file))
                    ? "не читается или больше " + Size(limits_.descriptionBytes) + ": установщик не запустится"
                    : "нет файла: установщик не запустится");
      return false;
    }
    const std::string& text = boxes_.Text(file);
    if (!packformat::Searchable(text)) {
      Add(name, "длиннее " + Number(packformat::kMaxSearchableLength) + " знаков: установщик не запустится");
      return false;
    }
    Frame(name, text);
    return true;
  }

  // The records as the installer cuts them (the terminator and the two characters behind it end a
  // record): where those two characters are not CR LF, records lose characters; text behind the last
  // record and records beyond the 255th are never read.
  void Frame(const std::string& name, const std::string& text) {
    std::size_t at = 0;
    bool reported = false;
    for (int record = 1; record <= packformat::kMaxRecords; ++record) {
      const std::size_t p = text.find(packformat::kTerminator, at);
      if (p == std::string::npos) {
        // The position may lie past the end when the text stops right after a terminator, and
        // substr would throw there. One extra CR LF behind the last record is accepted as an empty
        // line.
        const std::string rest = at < text.size() ? text.substr(at) : "";
        if (!rest.empty() && rest != packformat::kLineEnd) {
          Add(name, "текст после последней записи (после знака «`») установщик не читает");
        }
        return;
      }
      const std::size_t behind = p + 1;
      // A terminator that ends the text needs no line end. Only the first bad ending of a file is
      // reported, but the cutting goes on so that the later tests still see the remaining text.
      if (!reported && behind < text.size() && text.compare(behind, 2, packformat::kLineEnd) != 0) {
        reported = true;
        const char first = text[behind];
        const bool crOnly = first == '\r';
        const bool lfOnly = first == '\n';
        Add(name, "запись " + Number(record) +
                      (lfOnly   ? " оканчивается одним LF вместо CR LF"
                       : crOnly ? " оканчивается одним CR вместо CR LF"
                                : " не отделена от следующей концом строки CR LF") +
                      ": установщик отбрасывает два знака за каждым «`» и теряет начало следующих записей");
      }
      // Skips the terminator and two characters, whatever they are. In "a`\nbc`" the terminator is
      // at 1, so the next record starts at 4 and reads "c": the "b" is lost with the LF.
      at = p + 3;
    }
    if (at < text.size() && text.find(packformat::kTerminator, at) != std::string::npos) {
      Add(name, "больше " + Number(packformat::kMaxRecords) + " записей: установщик читает только первые " +
                    Number(packformat::kMaxRecords));
    }
  }

  void Files(const packformat::PackDescription& d) {
    // Maps each case-folded base name to the record that used it first. Records refused by the
    // tests before it are not entered.
    std::map<std::string, int> firstOfBase;
    // File records follow the two header records, so two files occupy records 3 and 4. The loop's
    // second bound keeps a large count inside the table.
    const int last = d.totalfilz + packformat::kFirstFileRecord - 1;
    for (int i = packformat::kFirstFileRecord; i <= last && i < packformat::kTableSize; ++i) {
      const packformat::FileEntry& entry = d.files[i];
      if (entry.baseName.empty()) {
        Add("deploy.ini", "запись " + Number(i) +
                              " пуста или без «/»: установщик всё равно берёт её за файл, и до последнего "
                              "файла пакета не доходит");
        continue;
      }
      if (const auto finding = packformat::CheckFileEntry(entry)) {
        Add("deploy.ini", "запись " + Number(i) + " (" + Shown(packformat::JoinName(entry)) +
                              "): " + packformat::FaultText(finding->fault) + ": установщик его не установит");
        continue;
      }
      // emplace leaves an existing entry alone, so a third record with the same base name is also
      // paired with the first. The shared packed file was already checked for that first record
      // and is not decoded again.
      const auto [it, first] = firstOfBase.emplace(packformat::FoldCase(entry.baseName), i);
      if (!first) {
        Add("deploy.ini", "записи " + Number(it->second) + " и " + Number(i) + " (" +
                              Shown(packformat::JoinName(d.files[it->second])) + ", " +
                              Shown(packformat::JoinName(entry)) + ") делят упакованный файл data\\" +
                              Shown(entry.baseName) + ".dat: обе установятся с одним содержимым");
        continue;
      }
      PackedFile(i, entry);
    }
  }

  // One packed file, decoded as the installer's unpacking decodes it.
  void PackedFile(int record, const packformat::FileEntry& entry) {
    const std::string path = packDir_ + "\\data\\" + entry.baseName + ".dat";
    const std::string shown = "data\\" + Shown(entry.baseName) + ".dat";
    const std::string of = " (запись " + Number(record) + ", " + Shown(packformat::JoinName(entry)) + ")";
    if (!files_.Exists(path)) {
      Add(shown, "нет упакованного файла" + of);
      return;
    }
    fsys::Bytes bytes;
    if (files_.IsFolder(path) || !files_.ReadAtMost(path, limits_.packedBytes, bytes)) {
      Add(shown, "не читается или больше " + Size(limits_.packedBytes) + of);
      return;
    }
    if (bytes.empty()) {
      Add(shown, "пуст: установщик его не распакует" + of);
      return;
    }
    // Stays empty when the bytes carry no compressed length; the comparison after decoding is then
    // skipped.
    std::optional<std::int64_t> claimed;
    if (const std::optional<std::int32_t> length = codec::CompressedLength(bytes.data(), bytes.size())) {
      claimed = *length;
      if (*claimed == 0) {
        Add(shown, "сжатый поток без данных: установщик записал бы его байты как есть" + of);
        return;
      }
      // Tested before decoding, so a stream whose header promises more than the limit is never
      // unpacked.
      if (*claimed > limits_.decodedBytes) {
        Add(shown, "распаковывается в " + Number(*claimed) + " байт, больше, чем проверяется" + of);
        return;
      }
    }
    // Worded before decoding because DecodeByte works in place, and the header may no longer be
    // there once it fails.
    const std::string undecodable = UndecodableText(bytes);
    try {
      clsHuffman codec;
      codec.DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    } catch (const codec::HuffmanError&) {
      Add(shown, "не распаковывается: " + undecodable + of);
      return;
    } catch (const std::bad_alloc&) {
      Add(shown, "не хватило памяти на распаковку" + of);
      return;
    }
    // Decoding can end early without an error, so the result is measured against the header: 600
    // bytes out of a promised 1000 are reported as a cut-off stream.
    if (claimed && static_cast<std::int64_t>(bytes.size()) < *claimed) {
      Add(shown, "поток обрывается: распаковано " + Number(static_cast<long long>(bytes.size())) + " байт из " +
                     Number(*claimed) + of);
    }
  }

  void Registry(const packformat::PackDescription& d) {
    for (int i = 1; i <= d.totalregz; ++i) {
      const packformat::RegistryEntry& e = d.registry[i];
      const std::string at = "запись " + Number(i);
      // A wholly blank record gets its own message before the rule check, which would otherwise
      // blame a single field. The hive must be zero too, or the record is not blank.
      if (e.valueType.empty() && e.keyPath.empty() && e.valueName.empty() && e.valueData.empty() && e.hive == 0) {
        Add("registry.ini", at + " пуста: установщик до последнего значения реестра не доходит");
      } else if (const auto finding = packformat::CheckRegistryEntry(e)) {
        Add("registry.ini", at + ": " + packformat::FaultText(finding->fault, Shown(finding->part)) +
                                ": установщик её не запишет");
      }
    }
  }

  void Libraries(const packformat::PackDescription& d) {
    // Keyed by the full installed name in folded case, unlike the map in Files, because a library
    // record names the file as it is installed.
    std::map<std::string, int> installed;
    const int last = d.totalfilz + packformat::kFirstFileRecord - 1;
    for (int i = packformat::kFirstFileRecord; i <= last && i < packformat::kTableSize; ++i) {
      if (!d.files[i].baseName.empty()) installed.emplace(packformat::FoldCase(packformat::JoinName(d.files[i])), i);
    }
    for (int i = 1; i <= d.totallibz; ++i) {
      const std::string& name = d.libraries[i].fileName;
      const std::string at = "запись " + Number(i);
      if (name.empty()) {
        Add("libraries.ini", at + " пуста: установщик до последней библиотеки не доходит");
      } else if (!packformat::IsPlainFileName(name)) {
        Add("libraries.ini", at + " (" + Shown(name) + "): не простое имя файла, установщик её не зарегистрирует");
      } else if (installed.count(packformat::FoldCase(name)) == 0) {
        Add("libraries.ini", at + " (" + Shown(name) +
                                 "): такого файла нет среди файлов пакета, регистрация не удастся");
      }
    }
  }

  // A folder under the expected name counts as missing. The list passed in decides whether the
  // line becomes a finding or a warning.
  void TopLevel(const std::string& name, const std::string& missing, std::vector<std::string>& lines) {
    const std::string path = packDir_ + "\\" + name;
    if (!files_.Exists(path) || files_.IsFolder(path)) lines.push_back(name + ": " + missing);
  }

  fsys::FileSystem& files_;
  std::string packDir_;
  VerifyLimits limits_;
  // Text is read from here only after Load has succeeded for that file, which LoadAndFrame sees
  // to.
  install::FileBoxes boxes_;
  VerifyReport report_;
};

}  // namespace

// The folder must come without a trailing "\", since the checks append one themselves.
VerifyReport VerifyPack(fsys::FileSystem& files, const std::string& packDir, const VerifyLimits& limits) {
  return Check(files, packDir, limits).Run();
}

// Explains a failure that has already happened and does not test whether the bytes decode. It
// needs them as they were read: a recognised form, stored or compressed, gives the "damaged"
// wording.
std::string UndecodableText(const fsys::Bytes& packed) {
  return codec::FormOf(packed.data(), packed.size()) == codec::StreamForm::kNotAStream
             ? "это не сжатый поток (в начале нет его метки HE3 или HE0)"
             : "сжатый поток повреждён (его данные не сходятся с заголовком или контрольной суммой)";
}

// Warnings are counted but leave the verdict alone: no findings and two warnings still read as a
// pack in order, followed by the number 2.
std::string VerifySummary(const VerifyReport& report) {
  const std::string warnings = report.warnings.empty()
                                   ? std::string()
                                   : ", предупреждений: " + Number(static_cast<long long>(report.warnings.size()));
  if (report.findings.empty()) return "Пакет в порядке" + warnings + ".";
  return "Найдено замечаний: " + Number(static_cast<long long>(report.findings.size())) + warnings + ".";
}

}  // namespace kitcli
