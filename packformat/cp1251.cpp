// UTF-8 to code page 1251 and back. Portable.
#include "packformat/cp1251.h"

#include <cstddef>
#include <cstdint>

namespace packformat {

namespace {

// The character of each byte 80 to FF of code page 1251; 0 where the code page has none (98).
const std::uint16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Decodes the character at `i`, moves `i` past it; false for a malformed or overlong sequence.
bool NextCodePoint(const std::string& text, std::size_t& i, std::uint32_t& codePoint) {
  // Where char is signed, bytes from 80 up would be negative and miss the range tests below; the
  // cast prevents that. The caller must ensure `i` is inside the text.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    ++i;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return false;
  }
  // Checked before the loop reads ahead, so a sequence cut off by the end of the text is refused.
  if (text.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t next = byte(i + k);
    if ((next & 0xC0u) != 0x80u) return false;
    // Each following byte adds six bits: D0 90 starts as 10, then 10 << 6 | 10 gives 410 (hex),
    // the letter А.
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // `minimum` catches overlong forms the lead byte lets through, such as E0 80 80. The other tests
  // refuse F4 90 80 80, which lies above 10FFFF, and surrogates such as ED A0 80.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return false;
  }
  // `i` moves only on success; after a failure it still points at the bad sequence.
  i += length;
  return true;
}

}  // namespace

// All or nothing: one malformed sequence or one character outside the code page gives nullopt,
// with no substitute character put in. An empty text converts to an empty one.
std::optional<std::string> Utf8ToCp1251(const std::string& utf8) {
  std::string result;
  result.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t codePoint = 0;
    if (!NextCodePoint(utf8, i, codePoint)) return std::nullopt;
    if (codePoint < 0x80) {
      result += static_cast<char>(codePoint);
      continue;
    }
    bool found = false;
    for (int b = 0; b < 128; ++b) {
      if (kUpperHalf[b] != 0 && kUpperHalf[b] == codePoint) {
        // The table index is the byte less 80 (hex): U+0410 stands at index 64, so it becomes C0.
        result += static_cast<char>(0x80 + b);
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return result;
}

std::optional<std::string> Cp1251ToUtf8(const std::string& cp1251) {
  std::string result;
  result.reserve(cp1251.size());
  for (char c : cp1251) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::uint32_t codePoint = byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
    // A zero from the table means an unassigned byte, here 98, and fails the whole text; a real
    // zero byte is let through as a character.
    if (codePoint == 0 && byte != 0) return std::nullopt;
    if (codePoint < 0x80) {
      result += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      result += static_cast<char>(0xC0 | (codePoint >> 6));
      result += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      // Three bytes are enough, since the table's entries are 16-bit: U+20AC becomes E2 82 AC.
      result += static_cast<char>(0xE0 | (codePoint >> 12));
      result += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }
  return result;
}

// Works byte by byte on code page 1251 and keeps the length. UTF-8 must not be passed in, because
// its lead bytes C2 to DF would be shifted as if they were capital letters. Bytes outside the
// three cases stay as they are.
std::string FoldCase(std::string text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b - 'A' + 'a');
    else if (b >= 0xC0 && b <= 0xDF) c = static_cast<char>(b + 0x20);  // А..Я to а..я
    else if (b == 0xA8) c = static_cast<char>(0xB8);                    // Ё to ё
  }
  return text;
}

// Plain ASCII and the empty text pass too, so a true result alone does not tell UTF-8 from code
// page 1251.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  std::uint32_t codePoint = 0;
  while (i < text.size()) {
    if (!NextCodePoint(text, i, codePoint)) return false;
  }
  return true;
}

// Signatures are tested first, and the content is judged only when none matches. A text shorter
// than a signature simply compares unequal.
TextKind KindOfText(const std::string& bytes) {
  if (bytes.compare(0, 5, "{\\rtf") == 0) return TextKind::kRtf;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return TextKind::kUtf8;
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return TextKind::kUtf16Le;
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return TextKind::kUtf16Be;
  bool beyondAscii = false;
  for (const char c : bytes) beyondAscii = beyondAscii || static_cast<std::uint8_t>(c) >= 0x80;
  // Russian text in code page 1251 seldom forms valid UTF-8: in CF D0 ("ПР") the second byte is no
  // continuation byte. Pure ASCII reads the same in both encodings and is reported as kCp1251, as
  // is empty input.
  return beyondAscii && IsUtf8(bytes) ? TextKind::kUtf8 : TextKind::kCp1251;
}

std::size_t ByteOrderMarkLength(const std::string& bytes, TextKind kind) {
  switch (kind) {
    // KindOfText also reports UTF-8 from content alone, so the mark has to be looked for here. It
    // reports UTF-16 only on seeing the mark, so 2 is returned unchecked; `kind` must therefore
    // come from the same bytes.
    case TextKind::kUtf8: return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    case TextKind::kUtf16Le:
    case TextKind::kUtf16Be: return 2;
    default: return 0;
  }
}

}  // namespace packformat
