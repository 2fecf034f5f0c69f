// UTF-8 to code page 1251 and back, for the tools and tests that write description files on Linux and
// for the native file system, whose paths arrive in code page 1251 (the Win32 programs convert through
// the system's ANSI code page instead); and the letter case of that code page. Portable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace packformat {

// The text in code page 1251, one byte per character, or nothing when `utf8` is not well-formed UTF-8
// (overlong forms, surrogates and truncated sequences included) or holds a character that code page
// 1251 has no byte for.
std::optional<std::string> Utf8ToCp1251(const std::string& utf8);

// The text in UTF-8, or nothing when it holds the one byte that code page 1251 leaves unassigned (98).
std::optional<std::string> Cp1251ToUtf8(const std::string& cp1251);

// The text with its capitals made small as Windows matches file names in code page 1251: the Latin
// A to Z, the Russian А to Я and Ё; every other byte as it is. Names, options and keywords that are
// matched in any letter case are compared folded. A UTF-8 text folds to bytes that are no longer its
// own, but only its ASCII letters change where it is compared with ASCII words.
std::string FoldCase(std::string text);

// True when the whole text is well-formed UTF-8 (no overlong forms, surrogates or truncated sequences).
bool IsUtf8(const std::string& text);

// How a text file an author gives (a licence, a read-me) is encoded, as the installer reads it: RTF by
// its "{\rtf" start; UTF-8 by its byte order mark, or when it is well-formed UTF-8 with at least one
// character beyond ASCII (code page 1251 text of any length that passes as UTF-8 is all but unheard
// of); UTF-16 by its byte order mark; anything else is code page 1251.
enum class TextKind { kRtf, kUtf8, kUtf16Le, kUtf16Be, kCp1251 };
TextKind KindOfText(const std::string& bytes);
// The length of the byte order mark `bytes` starts with for its kind (0 when none).
std::size_t ByteOrderMarkLength(const std::string& bytes, TextKind kind);

}  // namespace packformat
