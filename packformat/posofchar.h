// PosOfChar, the separator search of the description loaders, the folder walk and the pack build.
// Portable.
#pragma once

#include <cstdint>
#include <string>

namespace packformat {

// The longest text PosOfChar can search: its length is held as a signed 16-bit number.
constexpr std::int32_t kMaxSearchableLength = 32767;

// True when `text` is at most kMaxSearchableLength characters long, so PosOfChar can search it.
bool Searchable(const std::string& text);

// The 1-based position of the first character of `SourceString` equal to the one-character text
// `RequestChar`, or 0 when there is none. Characters are bytes (ANSI code page) compared by their codes,
// letter case included. A `RequestChar` that is empty or longer than one character gives 0, and so does
// a `SourceString` longer than kMaxSearchableLength: such a text cannot be searched at all (its length
// does not fit the 16-bit count), so no position in it is ever reported.
// The scan always runs over the whole text, also after a match, so its cost is the text's length
// wherever the match stands.
std::int16_t PosOfChar(const std::string& SourceString, const std::string& RequestChar);

}  // namespace packformat
