// The installation record: its checksum, its text and its reading. Portable.
#include "install/record.h"

#include <array>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace install {

namespace {

// ---- CRC-32 --------------------------------------------------------------------------------------------
//
// Slicing by eight: kCrcTables[0] is the byte-wise table of the reflected polynomial; kCrcTables[k][b] is
// the remainder of byte b followed by k zero bytes, so eight bytes are folded in with eight look-ups and
// no dependency between them but the final exclusive or.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
    tables[0][b] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint32_t previous = tables[k - 1][b];
      tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

// On x86 with PCLMULQDQ the bulk of the bytes is folded 64 at a time by carry-less multiplication: four
// 128-bit lanes are each multiplied by x^(512+-32) mod P and added to the next 64 bytes, then folded
// into one lane (x^(128+-32) mod P), reduced to 64 and 32 bits and Barrett-reduced. About four times
// the tables' speed: with the tables alone, checksumming every installed file was the larger part of
// what keeping the record costs a native installation. The constants are those powers of x mod P in
// the bit-reflected domain, P' and floor(x^64 / P)'.
#if defined(__x86_64__) || defined(__i386__)

bool CanFold() {
  static const bool can = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & (1u << 1)) != 0 && (ecx & (1u << 19)) != 0;  // PCLMULQDQ, SSE4.1
  }();
  return can;
}

#define KIT_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

KIT_FOLD_TARGET inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One lane times x^k mod P, its low and high halves each by their constant, plus what comes next.
KIT_FOLD_TARGET inline __m128i FoldLane(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

// Folds `n` bytes (at least 64, a multiple of 16) into the running register `crc` (not inverted).
KIT_FOLD_TARGET std::uint32_t Fold(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = FoldLane(x1, k1k2, Load(p));
    x2 = FoldLane(x2, k1k2, Load(p + 16));
    x3 = FoldLane(x3, k1k2, Load(p + 32));
    x4 = FoldLane(x4, k1k2, Load(p + 48));
  }
  x1 = FoldLane(FoldLane(FoldLane(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = FoldLane(x1, k3k4, Load(p));
  // 128 bits to 64, to 32, and the Barrett reduction to the remainder.
  __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00), _mm_srli_si128(x, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

#undef KIT_FOLD_TARGET

#else

bool CanFold() { return false; }
std::uint32_t Fold(const std::uint8_t*, std::size_t, std::uint32_t crc) { return crc; }

#endif

// ---- Fields --------------------------------------------------------------------------------------------

constexpr char kSeparator = '/';
constexpr char kEscape = '%';
const char kLineEnd[] = "\r\n";
constexpr char kNone[] = "-";

const char kHexDigits[] = "0123456789ABCDEF";

// The bytes a field cannot hold as they are: the escape itself, the field separator, the record
// terminator and the control characters (a CR LF inside a field would look like the record's end).
bool NeedsEscape(unsigned char c) {
  return c == kEscape || c == kSeparator || c == packformat::kTerminator || c < 0x20;
}

// Appends the field to `text`, escaped.
void AppendEscaped(std::string& text, const std::string& field) {
  for (const char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      text += kEscape;
      text += kHexDigits[c >> 4];
      text += kHexDigits[c & 0xF];
    } else {
      text += ch;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case digits are not of the form: the text has one spelling for every record
}

// The field's bytes; nothing when an escape is cut short, is not two upper-case hex digits, or stands
// for a byte that needs none, or when a byte that needs one stands bare.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string field;
  field.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != static_cast<unsigned char>(kEscape)) {
      if (NeedsEscape(c)) return std::nullopt;
      field += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    if (!NeedsEscape(byte)) return std::nullopt;
    field += static_cast<char>(byte);
    i += 2;
  }
  return field;
}

std::string Decimal(std::uint64_t number) { return std::to_string(number); }

// A decimal number of at most `max` with no sign, no blank and no leading zero.
std::optional<std::uint64_t> DecimalOf(const std::string& text, std::uint64_t max) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (number > (max - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

std::string Crc(std::uint32_t crc) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) text[static_cast<std::size_t>(i)] = kHexDigits[crc & 0xF];
  return text;
}

std::optional<std::uint32_t> CrcOf(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t crc = 0;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return crc;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 0xF];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> BytesOf(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// A hive that is no root key is written as its number, so that the text keeps it; the reader refuses it.
std::string HiveName(std::int32_t hive) {
  const char* name = packformat::RootKeyName(hive);
  return name != nullptr ? name : std::to_string(hive);
}

// Only a root key's name, exactly so written: HiveValue's numbers are no part of the record's form.
std::optional<std::int32_t> HiveOf(const std::string& name) {
  const std::int32_t hive = packformat::HiveValue(name);
  const char* known = packformat::RootKeyName(hive);
  if (known == nullptr || name != known) return std::nullopt;
  return hive;
}

std::string ValueText(const RegistryValue& value) { return Decimal(value.type) + ":" + Hex(value.bytes); }

std::optional<RegistryValue> ValueOf(const std::string& type, const std::string& data) {
  const std::optional<std::uint64_t> number = DecimalOf(type, std::numeric_limits<std::uint32_t>::max());
  std::optional<std::vector<std::uint8_t>> bytes = BytesOf(data);
  if (!number || !bytes) return std::nullopt;
  return RegistryValue{static_cast<std::uint32_t>(*number), std::move(*bytes)};
}

// ---- Records -------------------------------------------------------------------------------------------

// The kinds of records in the order the text holds them; each kind's records follow those of the kinds
// before it.
enum class Kind {
  kCompany,
  kProduct,
  kTarget,
  kUninstaller,
  kEntry,
  kFolder,
  kFile,
  kKept,
  kKey,
  kValue,
  kLibrary,
  kGroup,
  kShortcut
};

struct KindSpec {
  Kind kind;
  const char* name;
  std::size_t fields;  // after the kind's own
  bool head;           // opens the record, once, in the order of the kinds; the format line stands before
  bool appendable;     // may be appended again later, as an update of the item it names
};

constexpr KindSpec kKinds[] = {
    {Kind::kCompany, "company", 1, true, false},    {Kind::kProduct, "product", 1, true, false},
    {Kind::kTarget, "target", 1, true, false},      {Kind::kUninstaller, "uninstaller", 1, true, true},
    {Kind::kEntry, "entry", 2, false, true},        {Kind::kFolder, "folder", 1, false, true},
    {Kind::kFile, "file", 3, false, true},          {Kind::kKept, "kept", 4, false, true},
    {Kind::kKey, "key", 2, false, true},            {Kind::kValue, "value", 6, false, true},
    {Kind::kLibrary, "library", 1, false, true},    {Kind::kGroup, "group", 1, false, true},
    {Kind::kShortcut, "shortcut", 1, false, true},
};
constexpr int kHeadKinds = 4;

const KindSpec& SpecOf(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

class TextWriter {
 public:
  explicit TextWriter(std::string& text) : text_(text) {}
  TextWriter& Start(Kind kind) {
    text_ += SpecOf(kind).name;
    return *this;
  }
  TextWriter& Field(const std::string& field) {
    text_ += kSeparator;
    AppendEscaped(text_, field);
    return *this;
  }
  void End() {
    text_ += packformat::kTerminator;
    text_ += kLineEnd;
  }

 private:
  std::string& text_;
};

// One line of each kind, as the whole text and the keeper's appended updates write it.
void WriteLine(TextWriter& w, const RecordedFile& f) {
  w.Start(Kind::kFile).Field(f.name).Field(Decimal(f.size)).Field(Crc(f.crc)).End();
}
void WriteLine(TextWriter& w, const KeptFile& k) {
  w.Start(Kind::kKept).Field(k.name).Field(k.bakName).Field(Decimal(k.size)).Field(Crc(k.crc)).End();
}
void WriteLine(TextWriter& w, const RecordedValue& v) {
  w.Start(Kind::kValue)
      .Field(HiveName(v.hive))
      .Field(v.keyPath)
      .Field(v.valueName)
      .Field(Decimal(v.written.type))
      .Field(Hex(v.written.bytes))
      .Field(v.earlier ? ValueText(*v.earlier) : kNone)
      .End();
}
void WriteLine(TextWriter& w, Kind kind, const RecordedKey& key) {
  w.Start(kind).Field(HiveName(key.hive)).Field(key.path).End();
}
void WriteLine(TextWriter& w, Kind kind, const std::string& field) { w.Start(kind).Field(field).End(); }

// A text after the last whole line that a write cut off in the middle may have left: the beginning of a
// line, that is bytes that may stand bare in a line, and at most the start of its end, "`" or "`" CR.
bool IsCutLine(const std::string& text, std::size_t at) {
  std::size_t end = text.size();
  if (end - at >= 2 && text.compare(end - 2, 2, "`\r") == 0) {
    end -= 2;
  } else if (end - at >= 1 && text[end - 1] == packformat::kTerminator) {
    end -= 1;
  }
  for (std::size_t i = at; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == static_cast<unsigned char>(packformat::kTerminator) || c < 0x20) return false;
  }
  return true;
}

}  // namespace

std::uint32_t Crc32(const fsys::Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n >= 64 && CanFold()) {
    const std::size_t folded = n & ~static_cast<std::size_t>(15);
    crc = Fold(p, folded, crc);
    p += folded;
    n -= folded;
  }
  const auto& t = kCrcTables;
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low = crc ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc ^ 0xFFFFFFFFu;
}

namespace {

// Equal as Windows compares names, without folding copies of both: this runs for every entry at every
// update.
bool Same(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && packformat::FoldCase(std::string(1, a[i])) != packformat::FoldCase(std::string(1, b[i]))) {
      return false;
    }
  }
  return true;
}

bool SameKey(const RecordedKey& key, std::int32_t hive, const std::string& path) {
  return key.hive == hive && Same(key.path, path);
}

template <typename List, typename Match>
auto FindIn(List& list, Match match) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (match(*it)) return it;
  }
  return list.end();
}

bool SameValue(const RecordedValue& value, std::int32_t hive, const std::string& keyPath, const std::string& name) {
  return value.hive == hive && Same(value.keyPath, keyPath) && Same(value.valueName, name);
}

// The identity of an item as Windows compares names: its parts folded, each after its length, so that
// no two lists of parts give the same text.
std::string Identity(std::initializer_list<std::string> parts) {
  std::string id;
  for (const std::string& part : parts) {
    id += std::to_string(part.size());
    id += ':';
    id += packformat::FoldCase(part);
  }
  return id;
}

// What the reader does with a later record of an item it holds already.
enum class Again { kReplaces, kAddsNothing };

// Puts `item` into `list` as the reader takes it: a new item after the others, a known one as `again`
// says. `places` tells where each item of the list stands by its identity, so that a record of many
// appended lines is still read in time linear in its length.
template <typename Item>
void Put(std::vector<Item>& list, std::unordered_map<std::string, std::size_t>& places, std::string id, Item item,
         Again again) {
  const auto [place, added] = places.emplace(std::move(id), list.size());
  if (added) {
    list.push_back(std::move(item));
  } else if (again == Again::kReplaces) {
    list[place->second] = std::move(item);
  }
}

bool AddPath(std::vector<std::string>& paths, const std::string& path) {
  if (FindIn(paths, [&](const std::string& p) { return Same(p, path); }) != paths.end()) return false;
  paths.push_back(path);
  return true;
}

}  // namespace

std::string RecordText(const InstallRecord& record) {
  std::string text;
  // Most records are mostly files: a line of some 40 bytes each, so the text is seldom copied as it grows.
  text.reserve(256 + 48 * (record.files.size() + record.kept.size() + record.values.size()));
  text = kRecordFormat;
  text += packformat::kTerminator;
  text += kLineEnd;
  TextWriter w(text);
  w.Start(Kind::kCompany).Field(record.company).End();
  w.Start(Kind::kProduct).Field(record.product).End();
  w.Start(Kind::kTarget).Field(record.target).End();
  w.Start(Kind::kUninstaller).Field(record.uninstaller).End();
  if (record.listEntry) WriteLine(w, Kind::kEntry, *record.listEntry);
  for (const std::string& folder : record.folders) WriteLine(w, Kind::kFolder, folder);
  for (const RecordedFile& f : record.files) WriteLine(w, f);
  for (const KeptFile& k : record.kept) WriteLine(w, k);
  for (const RecordedKey& key : record.keys) WriteLine(w, Kind::kKey, key);
  for (const RecordedValue& v : record.values) WriteLine(w, v);
  for (const std::string& library : record.libraries) WriteLine(w, Kind::kLibrary, library);
  for (const std::string& group : record.groups) WriteLine(w, Kind::kGroup, group);
  for (const std::string& shortcut : record.shortcuts) WriteLine(w, Kind::kShortcut, shortcut);
  return text;
}

std::optional<InstallRecord> ReadRecord(const std::string& text, std::string& error) {
  if (text.size() > kMaxRecordBytes) {
    error = "файл больше " + std::to_string(kMaxRecordBytes) + " байт";
    return std::nullopt;
  }
  if (text.empty()) {
    error = "файл пуст";
    return std::nullopt;
  }
  // The first line names the format: any other file (a description file, another program's ini) is
  // told as such, not by the first place its framing differs.
  const std::string head = std::string(kRecordFormat) + packformat::kTerminator + kLineEnd;
  if (text.compare(0, head.size(), head) != 0) {
    error =
        "первая строка не «" + std::string(kRecordFormat) + "»: это не запись об установке или запись другой версии";
    return std::nullopt;
  }
  InstallRecord record;
  int seen[std::size(kKinds)] = {};
  std::unordered_map<std::string, std::size_t> places[std::size(kKinds)];
  int lastKind = 0;
  std::size_t at = head.size();
  for (int line = 2; at < text.size(); ++line) {
    const std::string where = "строка " + std::to_string(line);
    const auto fail = [&](const std::string& why) {
      error = where + ": " + why;
      return std::nullopt;
    };
    const std::size_t end = text.find(packformat::kTerminator, at);
    if (end == std::string::npos || text.compare(end + 1, 2, kLineEnd) != 0) {
      // The last append of an installation that was cut off: never a record, and nothing of it is used.
      if (IsCutLine(text, at)) break;
      return fail("не закончена знаком «`» и концом строки (файл испорчен)");
    }
    const std::string body = text.substr(at, end - at);
    at = end + 3;

    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t slash = body.find(kSeparator, from);
      fields.push_back(body.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    const KindSpec* spec = nullptr;
    for (const KindSpec& k : kKinds) {
      if (fields[0] == k.name) spec = &k;
    }
    if (spec == nullptr) return fail("неизвестный вид записи");
    const std::string kindName = std::string("«") + spec->name + "»";
    if (fields.size() != spec->fields + 1) {
      return fail("у записи " + kindName + " полей " + std::to_string(fields.size() - 1) + ", а нужно " +
                  std::to_string(spec->fields));
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      std::optional<std::string> field = Unescaped(fields[i]);
      if (!field) return fail("поле " + std::to_string(i) + " записи " + kindName + " записано неверно");
      fields[i] = std::move(*field);
    }
    const int kind = static_cast<int>(spec->kind);
    // The head's kinds, each once and in their order, come first; after them any kind but the first
    // three, in any order.
    if (seen[kHeadKinds - 1] == 0) {
      if (kind < lastKind) return fail("запись " + kindName + " стоит не на своём месте");
      if (seen[kind] != 0) return fail("запись " + kindName + " повторена");
      for (int k = 0; k < kind; ++k) {
        if (kKinds[k].head && seen[k] == 0) return fail("нет записи «" + std::string(kKinds[k].name) + "» перед ней");
      }
    } else if (!spec->appendable) {
      return fail("запись " + kindName + " повторена");
    }
    lastKind = kind;
    ++seen[kind];

    const auto bad = [&](std::size_t field, const char* what) {
      return fail("поле " + std::to_string(field) + " записи " + kindName + " — " + what);
    };
    const auto hive = [&](std::size_t field) { return HiveOf(fields[field]); };
    // A later record of an item (a file, a kept file, a value by its key and name) replaces the earlier
    // one in its place; a later record of a folder, key, library, group or shortcut already there adds
    // nothing; a later uninstaller or list entry replaces the earlier. Names compare in any letter case.
    switch (spec->kind) {
      case Kind::kCompany: record.company = fields[1]; break;
      case Kind::kProduct: record.product = fields[1]; break;
      case Kind::kTarget: record.target = fields[1]; break;
      case Kind::kUninstaller: record.uninstaller = fields[1]; break;
      case Kind::kFolder:
      case Kind::kLibrary:
      case Kind::kGroup:
      case Kind::kShortcut: {
        std::vector<std::string>& paths = spec->kind == Kind::kFolder    ? record.folders
                                          : spec->kind == Kind::kLibrary ? record.libraries
                                          : spec->kind == Kind::kGroup   ? record.groups
                                                                         : record.shortcuts;
        Put(paths, places[kind], Identity({fields[1]}), fields[1], Again::kAddsNothing);
        break;
      }
      case Kind::kEntry:
      case Kind::kKey: {
        const std::optional<std::int32_t> h = hive(1);
        if (!h) return bad(1, "не имя корневого раздела реестра");
        if (spec->kind == Kind::kEntry) {
          record.listEntry = RecordedKey{*h, fields[2]};
        } else {
          Put(record.keys, places[kind], Identity({std::to_string(*h), fields[2]}), RecordedKey{*h, fields[2]},
              Again::kAddsNothing);
        }
        break;
      }
      case Kind::kFile:
      case Kind::kKept: {
        const std::size_t first = spec->kind == Kind::kFile ? 2 : 3;
        const std::optional<std::uint64_t> size = DecimalOf(fields[first], std::numeric_limits<std::uint64_t>::max());
        if (!size) return bad(first, "не размер файла");
        const std::optional<std::uint32_t> crc = CrcOf(fields[first + 1]);
        if (!crc) return bad(first + 1, "не контрольная сумма (восемь шестнадцатеричных цифр)");
        if (spec->kind == Kind::kFile) {
          Put(record.files, places[kind], Identity({fields[1]}), RecordedFile{fields[1], *size, *crc}, Again::kReplaces);
        } else {
          Put(record.kept, places[kind], Identity({fields[1]}), KeptFile{fields[1], fields[2], *size, *crc},
              Again::kReplaces);
        }
        break;
      }
      case Kind::kValue: {
        RecordedValue value;
        const std::optional<std::int32_t> h = hive(1);
        if (!h) return bad(1, "не имя корневого раздела реестра");
        value.hive = *h;
        value.keyPath = fields[2];
        value.valueName = fields[3];
        std::optional<RegistryValue> written = ValueOf(fields[4], fields[5]);
        if (!written) return bad(4, "не тип значения реестра с его данными в поле 5");
        value.written = std::move(*written);
        if (fields[6] != kNone) {
          const std::size_t colon = fields[6].find(':');
          if (colon == std::string::npos) return bad(6, "не прежнее значение («-» или тип:данные)");
          value.earlier = ValueOf(fields[6].substr(0, colon), fields[6].substr(colon + 1));
          if (!value.earlier) return bad(6, "не прежнее значение («-» или тип:данные)");
        }
        Put(record.values, places[kind], Identity({std::to_string(*h), fields[2], fields[3]}), std::move(value), Again::kReplaces);
        break;
      }
    }
  }
  for (std::size_t k = 0; k < kHeadKinds; ++k) {
    if (seen[k] == 0) {
      error = "нет записи «" + std::string(kKinds[k].name) + "»";
      return std::nullopt;
    }
  }
  return record;
}

RecordKeeper::RecordKeeper(fsys::FileSystem& files, std::string path, std::string program, InstallRecord record)
    : files_(files), path_(std::move(path)), program_(std::move(program)), record_(std::move(record)) {}

// The whole record over its file, and the file opened again to append the updates that follow. The
// journal is closed first: the rename of the replacing would fail over an open file on Windows, and
// elsewhere the old handle would go on writing to the file that was replaced.
bool RecordKeeper::Save() {
  journal_.reset();
  const std::string text = RecordText(record_);
  saved_ = files_.Replace(path_, fsys::Bytes(text.begin(), text.end()));
  if (saved_) {
    journal_ = files_.OpenAppend(path_);
    journalBytes_ = text.size();
  }
  return saved_;
}

// One write of the update's line on the open journal, with no flush: a crash of the process keeps every
// write that completed, and one cut off in the middle leaves a line without its end, which the reader
// never takes. Only the whole saves, flushed and renamed into place, are sure to outlast a power loss.
// Without an open journal (the first update, or the one after a failed write, which may have left a
// part of its line that nothing may follow) the record is saved whole, and so is one that would grow
// past what the reader takes.
bool RecordKeeper::Append(const std::string& line) {
  if (!journal_ || journalBytes_ + line.size() > kMaxRecordBytes) return Save();
  saved_ = journal_->Append(fsys::Bytes(line.begin(), line.end()));
  if (saved_) {
    journalBytes_ += line.size();
  } else {
    journal_.reset();
  }
  return saved_;
}

namespace {

template <typename... Entry>
std::string LineOf(const Entry&... entry) {
  std::string line;
  TextWriter w(line);
  WriteLine(w, entry...);
  return line;
}

}  // namespace

bool RecordKeeper::SetUninstaller(const std::string& name) {
  record_.uninstaller = name;
  return Append(LineOf(Kind::kUninstaller, name));
}

bool RecordKeeper::SetListEntry(const RecordedKey& key) {
  record_.listEntry = key;
  return Append(LineOf(Kind::kEntry, key));
}

bool RecordKeeper::AddFolder(const std::string& path) {
  return !AddPath(record_.folders, path) ? saved_ : Append(LineOf(Kind::kFolder, path));
}

const RecordedFile* RecordKeeper::FindFile(const std::string& name) const {
  const auto it = FindIn(record_.files, [&](const RecordedFile& f) { return Same(f.name, name); });
  return it == record_.files.end() ? nullptr : &*it;
}

// Each appended line is the entry whole as it now stands, under the name first recorded, so that the
// reader's rule (a later line of the same item replaces the earlier) gives back exactly this record.
bool RecordKeeper::AddFile(const std::string& name, std::uint64_t size, std::uint32_t crc) {
  auto it = FindIn(record_.files, [&](const RecordedFile& f) { return Same(f.name, name); });
  if (it == record_.files.end()) {
    it = record_.files.insert(it, {name, size, crc});
  } else {
    *it = {it->name, size, crc};
  }
  return Append(LineOf(*it));
}

bool RecordKeeper::AddKept(const std::string& name, const std::string& bakName, std::uint64_t size, std::uint32_t crc) {
  auto it = FindIn(record_.kept, [&](const KeptFile& k) { return Same(k.name, name); });
  if (it == record_.kept.end()) {
    it = record_.kept.insert(it, {name, bakName, size, crc});
  } else {
    *it = {it->name, bakName, size, crc};
  }
  return Append(LineOf(*it));
}

bool RecordKeeper::AddKey(std::int32_t hive, const std::string& path) {
  if (FindIn(record_.keys, [&](const RecordedKey& k) { return SameKey(k, hive, path); }) != record_.keys.end()) {
    return saved_;
  }
  record_.keys.push_back({hive, path});
  return Append(LineOf(Kind::kKey, record_.keys.back()));
}

bool RecordKeeper::AddValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                            const RegistryValue& written, const std::optional<RegistryValue>& earlier) {
  auto it = FindIn(record_.values, [&](const RecordedValue& v) { return SameValue(v, hive, keyPath, valueName); });
  if (it == record_.values.end()) {
    it = record_.values.insert(it, {hive, keyPath, valueName, written, earlier});
  } else {
    it->written = written;
  }
  return Append(LineOf(*it));
}

bool RecordKeeper::AddLibrary(const std::string& name) {
  return !AddPath(record_.libraries, name) ? saved_ : Append(LineOf(Kind::kLibrary, name));
}

bool RecordKeeper::AddGroup(const std::string& path) {
  return !AddPath(record_.groups, path) ? saved_ : Append(LineOf(Kind::kGroup, path));
}

bool RecordKeeper::AddShortcut(const std::string& path) {
  return !AddPath(record_.shortcuts, path) ? saved_ : Append(LineOf(Kind::kShortcut, path));
}

std::optional<RecordKeeper> OpenRecord(fsys::FileSystem& files, const std::string& target, const std::string& company,
                                       const std::string& product) {
  for (int slot = 1; slot <= kRecordSlots; ++slot) {
    const std::string stem = slot == 1 ? "uninstall" : "uninstall-" + std::to_string(slot);
    const std::string path = target + "\\" + stem + ".ini";
    const std::string program = stem + ".exe";
    if (files.Exists(path)) {
      fsys::Bytes bytes;
      std::string error;
      if (!files.ReadAtMost(path, kMaxRecordBytes, bytes)) continue;
      std::optional<InstallRecord> record = ReadRecord(std::string(bytes.begin(), bytes.end()), error);
      if (!record || !Same(record->company, company) || !Same(record->product, product)) continue;
      // The files are where the record is now, also when the folder was renamed since.
      record->target = target;
      RecordKeeper keeper(files, path, program, std::move(*record));
      keeper.SetEarlier(true);
      return keeper;
    }
    if (files.Exists(target + "\\" + program)) continue;
    InstallRecord record;
    record.company = company;
    record.product = product;
    record.target = target;
    return RecordKeeper(files, path, program, std::move(record));
  }
  return std::nullopt;
}

}  // namespace install
