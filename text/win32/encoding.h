// The programs' text encodings, converted here and nowhere else: UTF-8 inside the programs, UTF-16 for
// the W functions, the ANSI code page (1251 on the target systems) for files, the registry and the
// description files. Win32.
#pragma once

#include <optional>
#include <string>

namespace text {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// ANSI code page bytes as UTF-16. Every byte of a single-byte code page maps to some character.
std::wstring AnsiToWide(const std::string& ansi);
// UTF-16 as ANSI code page bytes, with no best-fit mapping: a character the code page lacks becomes
// "?", never a look-alike such as "\" or "/" that would change what a path means.
std::string WideToAnsi(const std::wstring& wide);

std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
// The ANSI form of a text, or nothing when the code page cannot hold every character of it.
std::optional<std::string> Utf8ToAnsiExact(const std::string& utf8);

}  // namespace text
