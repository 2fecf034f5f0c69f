// The programs' text encodings, converted here and nowhere else: UTF-8 inside the programs, UTF-16 for
// the W functions, and the packs' code page, Windows-1251, for the description files and every text
// taken from them. The names below say "ANSI" for that code page: it is 1251 on every system, whatever
// the system's own ANSI code page is, so a Russian pack reads and installs the same on an English or a
// Chinese Windows; texts reach Windows only in UTF-16. Win32.
#pragma once

#include <optional>
#include <string>

namespace text {

// The code page of the packs' texts.
constexpr unsigned kPackCodePage = 1251;

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// ANSI code page bytes as UTF-16. Every byte of a single-byte code page maps to some character.
std::wstring AnsiToWide(const std::string& ansi);
// UTF-16 as ANSI code page bytes, with no best-fit mapping: a character the code page lacks becomes
// "?", never a look-alike such as "\" or "/" that would change what a path means.
std::string WideToAnsi(const std::wstring& wide);
// The same, or nothing when the code page cannot hold every character of it (a system path with
// characters beyond 1251 is never turned into another one).
std::optional<std::string> WideToAnsiExact(const std::wstring& wide);
// An existing file's or folder's path as the system gives it, in the packs' code page: as it is when the
// code page holds it, else its short form (8.3 names are plain ASCII) when the volume keeps one; the
// text with "?" for what cannot be held otherwise, which names nothing and so fails where it is used.
std::string PathToAnsi(const std::wstring& path);

std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
// The ANSI form of a text, or nothing when the code page cannot hold every character of it.
std::optional<std::string> Utf8ToAnsiExact(const std::string& utf8);

}  // namespace text
