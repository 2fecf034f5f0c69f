// uidriver.exe: the console front-end of the UI driver. Runs driver commands given as arguments, from
// script files or line by line from stdin, so that one Wine process start serves a whole walk through
// a program. Scripts and output are UTF-8. Win32.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uidriver.h"

namespace {

using uidriver::Narrow;
using uidriver::Result;
using uidriver::Widen;

// Runs text commands against the windows of other programs and reports the results as text and an
// exit code. From every source a command reaches Session::RunWords as a list of words, passes to
// Execute and comes back as an Outcome to print; script, stdin and -e lines first go through
// SplitWords, while command-line arguments arrive already split. One Session serves the whole run
// and carries the started processes, the scope and the timeout from command to command, so `scope`
// and `timeout` affect only what follows them. The first failing command ends the run with exit
// code 1; a bad option or an unwritable output file gives 2.
constexpr wchar_t kUsage[] =
    L"usage: uidriver [-v] [-k] [-o out.txt] [-r code.txt] [-e command]... [-f script]... [command args...]\n"
    L"  Runs the -e commands and -f scripts in order, then the command of the remaining arguments (\";\"\n"
    L"  separates several); with none of them, runs the lines of stdin as they arrive.\n"
    L"  -v  echo each command    -k  end the programs it started when it ends\n"
    L"  -o  write all output to a file    -r  write the exit code to a file at the end\n"
    L"Commands (<control>: text, text=..., id=N or Class#N; <caption> may hold *):\n"
    L"  start <exe> [dir] [args]   wait <caption> [s]   gone <caption> [s]   waitexit [s]   kill\n"
    L"  windows   tree <caption>   text|check|enabled|visible|items|selected|progress <caption> <control>\n"
    L"  rect <caption> [control]   click <caption> <control>   dblclick <caption> <control> [item|index=N]\n"
    L"  type|settext <caption> <control> <text>\n"
    L"  select <caption> <control> <item|index=N>   close <caption>   msgbox [s]   buttons [s]\n"
    L"  press <button> [s]   shot|snap <name> [caption]   sleep <ms>   timeout <s>   scope all|started|<pid>\n"
    L"  expect <query...> <value>   until [s] <query...> <value>   fails <command...>   echo <text...>\n"
    L"[s]: seconds (default: the timeout, 10), or sized to the work as <per unit>*<units>, with an optional\n"
    L"  fixed part in front: 30+20*6 is 30 s and 20 s for each of 6 units\n";

// ---- Output ----------------------------------------------------------------------------------------

// UTF-8 to a file or pipe; UTF-16 to a real console, which would otherwise show the bytes in its code page.
class Output {
 public:
  // Empties an existing file, and lets other processes read it while the run goes on. After a
  // failure file_ is still INVALID_HANDLE_VALUE, so Err falls back to the standard handle and
  // wmain can report the problem there.
  bool OpenFile(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  // Out and Err differ only while no file is open. With one, both write to it in call order, so an
  // error stands right after the output that preceded it.
  void Out(const std::wstring& text) { Write(file_ != INVALID_HANDLE_VALUE ? file_ : GetStdHandle(STD_OUTPUT_HANDLE), text); }
  void Err(const std::wstring& text) { Write(file_ != INVALID_HANDLE_VALUE ? file_ : GetStdHandle(STD_ERROR_HANDLE), text); }
  ~Output() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

 private:
  static void Write(HANDLE h, const std::wstring& text) {
    if (!h || h == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0, written = 0;
    // GetConsoleMode succeeds only on a console handle, which makes it the test for choosing
    // between UTF-16 and UTF-8.
    if (GetConsoleMode(h, &mode)) {
      WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      return;
    }
    const std::string bytes = Narrow(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    FlushFileBuffers(h);
  }
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// ---- Script lines ----------------------------------------------------------------------------------

// Splits a command line into words: blanks separate; "double quotes" group, with \" \\ \n \t inside;
// 'single quotes' group literally (paths: "C:\new" would hold a line break); ${NAME} outside single
// quotes is the environment variable NAME. A line whose first word starts with # is a comment.
std::optional<std::vector<std::wstring>> SplitWords(const std::wstring& line, std::wstring* error) {
  std::vector<std::wstring> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // Appends the value as it is and moves i past the brace. The value is not scanned again, so
  // blanks, quotes or "${" inside it have no effect: with DIR set to C:\My Files, ${DIR}\a.txt
  // stays one word.
  auto expand = [&](std::wstring& word) -> bool {  // at "${"
    const std::size_t close = line.find(L'}', i + 2);
    if (close == std::wstring::npos) {
      *error = L"unclosed ${";
      return false;
    }
    const std::wstring name = line.substr(i + 2, close - i - 2);
    wchar_t value[4096];
    const DWORD len = GetEnvironmentVariableW(name.c_str(), value, static_cast<DWORD>(std::size(value)));
    // 0 comes back for a missing variable and for an empty one. A result of 4096 or more is the
    // size that would have been needed, so the buffer holds no usable value then.
    if (len == 0 || len >= std::size(value)) {
      *error = L"environment variable " + name + L" is not set";
      return false;
    }
    word.append(value, len);
    i = close + 1;
    return true;
  };
  while (true) {
    while (i < n && std::iswspace(line[i])) ++i;
    if (i >= n) break;
    // Looks at the raw character where the first word starts, so `echo #1` prints #1, and a first
    // word in quotes may begin with #.
    if (words.empty() && line[i] == L'#') break;
    std::wstring word;
    // Records that a word was begun even if nothing was added to it, so "" and '' give an empty
    // word instead of none. `settext Main id=5 ""` depends on this to have its third argument.
    bool any = false;
    // Quoted and plain pieces that touch form one word: a"b c"'d' gives "ab cd". Only a blank
    // outside quotes ends it.
    while (i < n && !std::iswspace(line[i])) {
      any = true;
      const wchar_t c = line[i];
      if (c == L'\'') {
        const std::size_t close = line.find(L'\'', i + 1);
        if (close == std::wstring::npos) {
          *error = L"unclosed '";
          return std::nullopt;
        }
        word.append(line, i + 1, close - i - 1);
        i = close + 1;
      } else if (c == L'"') {
        ++i;
        while (i < n && line[i] != L'"') {
          // A backslash before any other character is kept and copied like plain text: "C:\dir"
          // stays C:\dir, while "C:\temp" would get a tab.
          if (line[i] == L'\\' && i + 1 < n) {
            const wchar_t e = line[i + 1];
            if (e == L'"' || e == L'\\') { word += e; i += 2; continue; }
            if (e == L'n') { word += L'\n'; i += 2; continue; }
            if (e == L't') { word += L'\t'; i += 2; continue; }
          }
          if (line[i] == L'$' && i + 1 < n && line[i + 1] == L'{') {
            if (!expand(word)) return std::nullopt;
            continue;
          }
          word += line[i++];
        }
        if (i >= n) {
          *error = L"unclosed \"";
          return std::nullopt;
        }
        ++i;
      } else if (c == L'$' && i + 1 < n && line[i + 1] == L'{') {
        if (!expand(word)) return std::nullopt;
      } else {
        word += c;
        ++i;
      }
    }
    if (any) words.push_back(std::move(word));
  }
  return words;
}

// Applied to both sides of a comparison in `expect` and `until`, so the "\n" that ends a command's
// output need not be written in the wanted value. An empty text and a lone "\n" therefore compare
// equal.
std::wstring Normalised(std::wstring text) {  // CR LF as LF, no trailing line break
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a pair is skipped; its LF is copied on the next turn, and a lone CR stays.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == L'\n') out.pop_back();
  return out;
}

// The whole string must be used up: "12" passes, "12x" does not. wcstoll also takes leading blanks
// and a sign, and *value is written even when trailing characters make the result false, so look
// at it only after true.
bool ParseInt(const std::wstring& s, long long* value) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  *value = wcstoll(s.c_str(), &end, 10);
  return end && *end == L'\0';
}

// The test of the first character turns away what wcstod would accept: signs, leading blanks,
// "inf" and "nan". A lone "." passes that test but converts nothing, so the end check refuses it.
bool ParseNumber(const std::wstring& s, double* value) {
  if (s.empty() || !(std::iswdigit(s[0]) || s[0] == L'.')) return false;
  wchar_t* end = nullptr;
  *value = wcstod(s.c_str(), &end);
  return end && *end == L'\0';
}

// A limit in seconds: "30", "2.5", or sized to the work as "<per unit>*<units>", with an optional fixed
// part in front: "30+20*6" is 30 s and 20 s for each of 6 files. At most a day.
bool ParseSeconds(const std::wstring& s, int* ms) {
  // With units at 1 and fixed at 0, a plain "30" goes through the same formula as the longer
  // forms.
  double fixed = 0, perUnit = 0, units = 1;
  std::wstring rest = s;
  const std::size_t plus = rest.find(L'+');
  // The plus is split off first, then the star: "30+20*6" gives fixed 30, units 6 and perUnit 20,
  // so 150 s or 150000 ms. "20*6+30" fails, because "20*6" is not a number for the fixed part.
  if (plus != std::wstring::npos) {
    if (!ParseNumber(rest.substr(0, plus), &fixed)) return false;
    rest.erase(0, plus + 1);
  }
  const std::size_t times = rest.find(L'*');
  if (times != std::wstring::npos) {
    if (!ParseNumber(rest.substr(times + 1), &units)) return false;
    rest.erase(times);
  }
  if (!ParseNumber(rest, &perUnit)) return false;
  const double seconds = fixed + perUnit * units;
  // A day is 86400000 ms, which fits an int. *ms is written only after every check has passed, so
  // callers can put a default there beforehand and find it unchanged after a failure.
  if (seconds > 86400) return false;
  *ms = static_cast<int>(seconds * 1000);
  return true;
}

std::wstring FormatPercent(double value) {
  wchar_t buffer[32];
  // The two fixed decimals guarantee a point, which stops the removal of zeros: 100.00 becomes
  // "100." and then "100", 12.50 becomes "12.5", and 0.00 becomes "0".
  swprintf(buffer, std::size(buffer), L"%.2f", value);
  std::wstring s = buffer;
  while (s.back() == L'0') s.pop_back();
  if (s.back() == L'.') s.pop_back();
  return s;
}

// ---- The session -----------------------------------------------------------------------------------

struct Outcome {
  Result result;
  std::wstring out;  // what the command prints, each line ending in "\n"
};
Outcome Done(std::wstring out = L"") { return {Result::Ok(), std::move(out)}; }
Outcome Failed(std::wstring why) { return {Result::Fail(std::move(why)), L""}; }

// Holds what outlasts a single command and runs the commands. Execute prints nothing itself; it
// returns an Outcome, and RunWords does the printing. That lets `expect`, `until` and `fails` call
// Execute on an inner command and judge its output or failure without showing it. The Output is
// held by reference and must outlive the session.
class Session {
 public:
  Session(Output& output, bool verbose) : output_(output), verbose_(verbose) {}

  // Runs one line; false when it failed (the failure is reported).
  bool RunLine(const std::wstring& line, const std::wstring& where) {
    std::wstring error;
    const auto words = SplitWords(line, &error);
    if (!words) {
      output_.Err(L"uidriver: " + where + L": " + error + L"\n");
      return false;
    }
    return RunWords(*words, where);
  }

  bool RunWords(const std::vector<std::wstring>& words, const std::wstring& where) {
    // Blank lines, comments and the gap between two ";" arrive here without words and count as
    // success. The check also guarantees Execute its w[0].
    if (words.empty()) return true;
    if (verbose_) output_.Out(L"> " + Join(words) + L"\n");
    const Outcome o = Execute(words);
    if (!o.out.empty()) output_.Out(o.out);
    if (!o.result) {
      output_.Err(L"uidriver: " + where + L": " + Join(words) + L": " + o.result.error + L"\n");
      return false;
    }
    return true;
  }

  // Covers only programs begun with `start`, not a process merely chosen with `scope <pid>`. What
  // it reports goes to Err but does not change the exit code.
  void EndStarted() {
    for (const uidriver::Process& p : started_) {
      if (p.Running()) {
        p.Kill();
        output_.Err(L"uidriver: ended process " + std::to_wstring(p.pid()) + L", still running at the end\n");
      }
    }
  }

 private:
  using Words = std::vector<std::wstring>;

  // For messages only. Quotes make the borders of empty words and words with blanks visible, but
  // quotes inside a word are not escaped, so the result is not meant to go back through
  // SplitWords.
  static std::wstring Join(const Words& words) {
    std::wstring s;
    for (const auto& w : words) {
      if (!s.empty()) s += L' ';
      const bool quote = w.empty() || std::any_of(w.begin(), w.end(), [](wchar_t c) { return std::iswspace(c); });
      s += quote ? L"\"" + w + L"\"" : w;
    }
    return s;
  }

  // The started programs (or the one chosen by its pid) are watched: a wait gives up when they have
  // ended, or when one of them shows a message box (see uidriver.h).
  uidriver::Scope Scope() const {
    uidriver::Scope s;
    // A chosen pid takes precedence over scopeStarted_. The scope is built anew for each call, so
    // a program started later is included without further steps.
    if (scopePid_) {
      for (const auto& p : started_) {
        if (p.pid() == scopePid_) return uidriver::Scope::Of(p);
      }
      return uidriver::Scope::Of(scopePid_);
    }
    if (scopeStarted_) {
      for (const auto& p : started_) s.Add(p);
    }
    return s;  // nothing started yet: every process
  }

  // How long a lookup of a window or control waits: the timeout, and not at all for the queries of an
  // `until`, which waits itself.
  int LookupMs() const { return polling_ ? 0 : timeoutMs_; }

  // A negative limit stands for LookupMs(), which leaves 0 usable as a real limit. On null, *error
  // is what the caller reports.
  HWND Top(const std::wstring& caption, std::wstring* error, int timeoutMs = -1) const {
    return uidriver::WaitTopWindow(caption, timeoutMs < 0 ? LookupMs() : timeoutMs, Scope(), error);
  }

  HWND Control(const std::wstring& caption, const std::wstring& spec, std::wstring* error) const {
    // Looking for the window first lets a missing window be reported as such, not as a missing
    // control. Each of the two lookups gets the full limit, so with a timeout of 10 s this can
    // take about 20 s.
    if (!Top(caption, error)) return nullptr;
    return uidriver::WaitControl(caption, uidriver::Selector::Parse(spec), LookupMs(), Scope(), error);
  }

  // Tries each command by name and argument count; a known name with a wrong count falls through
  // to the last line. `expect`, `until` and `fails` call it again with a shorter word list, and
  // their argument minimums keep that list from being empty.
  Outcome Execute(const Words& w) {
    const std::wstring& cmd = w[0];
    const std::size_t argc = w.size() - 1;
    // Counts from 1, because w[0] is the command itself.
    auto arg = [&](std::size_t i) -> const std::wstring& { return w[i]; };
    // Puts the default in *ms first and parses only if the argument was given, so false means a
    // malformed limit, not an absent one. The default is 0 inside an `until`, so a polled `msgbox`
    // does not wait by itself.
    auto seconds = [&](std::size_t i, int* ms) { *ms = LookupMs(); return argc < i || ParseSeconds(arg(i), ms); };
    std::wstring error;

    if (cmd == L"start" && argc >= 1) {
      std::wstring args;
      // Everything after the directory becomes one string with single blanks between the words.
      // The borders of words are not marked in it, so quotes that the program must see have to be
      // part of a word, as in '"C:\My Files\a.txt"'.
      for (std::size_t i = 3; i <= argc; ++i) args += (args.empty() ? L"" : L" ") + arg(i);
      auto p = uidriver::Start(arg(1), argc >= 2 ? arg(2) : L"", args, &error);
      if (!p) return Failed(error);
      // Read before the move below, after which *p must no longer be asked. The pid is printed so
      // that a script can pass it to `scope`.
      const DWORD pid = p->pid();
      started_.push_back(std::move(*p));
      return Done(std::to_wstring(pid) + L"\n");
    }
    if (cmd == L"wait" && argc >= 1 && argc <= 2) {
      int ms;
      if (!seconds(2, &ms)) return Failed(L"bad seconds");
      if (!Top(arg(1), &error, ms)) return Failed(error);
      return Done();
    }
    if (cmd == L"gone" && argc >= 1 && argc <= 2) {
      int ms;
      if (!seconds(2, &ms)) return Failed(L"bad seconds");
      if (!uidriver::WaitTopWindowGone(arg(1), ms, Scope(), &error)) return Failed(error);
      return Done();
    }
    if (cmd == L"waitexit" && argc <= 1) {
      int ms;
      if (!seconds(1, &ms)) return Failed(L"bad seconds");
      if (started_.empty()) return Failed(L"nothing was started");
      // Concerns the program started last, whatever the scope is. Its exit code is output, so a
      // nonzero code does not make this command fail; use `expect waitexit 0` to check it.
      const auto code = started_.back().WaitExit(ms, &error);
      if (!code) return Failed(error);
      return Done(std::to_wstring(*code) + L"\n");
    }
    if (cmd == L"kill" && argc == 0) {
      // The list is not cleared, so a later `waitexit` still refers to the last program started.
      for (const auto& p : started_) {
        if (p.Running()) p.Kill();
      }
      return Done();
    }
    if (cmd == L"windows" && argc == 0) {
      std::wstring out;
      for (const auto& win : uidriver::TopWindows(Scope())) {
        out += std::to_wstring(win.pid) + L" " + (win.visible ? L"visible" : L"hidden") + L" " + win.className +
               L" \"" + win.caption + L"\"\n";
      }
      return Done(out);
    }
    if (cmd == L"tree" && argc == 1) {
      if (!Top(arg(1), &error)) return Failed(error);
      std::wstring out;
      // Top only makes sure that a match exists. A caption with * may fit several windows, and
      // each one is printed.
      for (HWND top : uidriver::FindTopWindows(arg(1), Scope())) out += uidriver::Tree(top);
      return Done(out);
    }
    if (cmd == L"rect" && (argc == 1 || argc == 2)) {
      uidriver::Rect r;
      // With a caption alone this gives the client area of the window, otherwise the rectangle of
      // the control. Both print as "left top width height".
      if (argc == 1) {
        HWND top = Top(arg(1), &error);
        if (!top) return Failed(error);
        r = uidriver::ClientRect(top);
      } else {
        HWND h = Control(arg(1), arg(2), &error);
        if (!h) return Failed(error);
        r = uidriver::ControlRect(h);
      }
      return Done(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.width) + L" " +
                  std::to_wstring(r.height) + L"\n");
    }
    // These share one lookup and one argument count; Query then tells them apart. A name added
    // here needs its own branch there, or it is treated as `progress`.
    if (argc == 2 && (cmd == L"text" || cmd == L"check" || cmd == L"enabled" || cmd == L"visible" ||
                      cmd == L"items" || cmd == L"selected" || cmd == L"progress")) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      return Query(cmd, h);
    }
    if (cmd == L"click" && argc == 2) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      return {uidriver::Click(h), L""};
    }
    if (cmd == L"dblclick" && (argc == 2 || argc == 3)) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      if (argc == 2) return {uidriver::DoubleClick(h), L""};
      long long index = 0;
      // The rfind from 0 is a prefix test. "index=2" selects by position, while "index=two" is no
      // integer and is looked for as the text of an item.
      if (arg(3).rfind(L"index=", 0) == 0 && ParseInt(arg(3).substr(6), &index)) {
        return {uidriver::DoubleClick(h, static_cast<int>(index)), L""};
      }
      return {uidriver::DoubleClick(h, arg(3)), L""};
    }
    if ((cmd == L"type" || cmd == L"settext") && argc == 3) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      return {cmd == L"type" ? uidriver::Type(h, arg(3)) : uidriver::SetText(h, arg(3)), L""};
    }
    if (cmd == L"select" && argc == 3) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      long long index = 0;
      if (arg(3).rfind(L"index=", 0) == 0 && ParseInt(arg(3).substr(6), &index)) {
        return {uidriver::Select(h, static_cast<int>(index)), L""};
      }
      return {uidriver::Select(h, arg(3)), L""};
    }
    if (cmd == L"drop" && argc >= 3) {
      HWND h = Control(arg(1), arg(2), &error);
      if (!h) return Failed(error);
      std::vector<std::wstring> paths;
      // Each word is one path, so blanks inside a quoted path survive, unlike in the joined
      // arguments of `start`.
      for (std::size_t i = 3; i <= argc; ++i) paths.push_back(arg(i));
      return {uidriver::DropFiles(h, paths), L""};
    }
    if (cmd == L"close" && argc == 1) {
      HWND top = Top(arg(1), &error);
      if (!top) return Failed(error);
      return {uidriver::Close(top), L""};
    }
    if ((cmd == L"msgbox" || cmd == L"buttons") && argc <= 1) {
      int ms;
      if (!seconds(1, &ms)) return Failed(L"bad seconds");
      const auto box = uidriver::WaitMessageBox(ms, Scope(), &error);
      if (!box) return Failed(error);
      if (cmd == L"msgbox") return Done(box->text + L"\n");
      std::wstring out;
      for (const auto& b : box->buttons) out += b.text + L"\n";
      return Done(out);
    }
    if (cmd == L"press" && argc >= 1 && argc <= 2) {
      int ms;
      if (!seconds(2, &ms)) return Failed(L"bad seconds");
      // Waits for the box itself, so no `msgbox` is needed before it.
      const auto box = uidriver::WaitMessageBox(ms, Scope(), &error);
      if (!box) return Failed(error);
      return {uidriver::Press(*box, arg(1)), L""};
    }
    if ((cmd == L"shot" || cmd == L"snap") && (argc == 1 || argc == 2)) {
      // Left empty without a caption, in which case the request carries no rectangle and the
      // picture is not cropped.
      std::optional<uidriver::Rect> crop;
      if (argc == 2) {
        HWND top = Top(arg(2), &error);
        if (!top) return Failed(error);
        crop = uidriver::WindowRect(top);
      }
      return Shot(arg(1), crop, /*still=*/cmd == L"shot");
    }
    if (cmd == L"sleep" && argc == 1) {
      long long ms = 0;
      // The range must be checked before the cast: -1 would become 4294967295, which Sleep takes
      // as INFINITE.
      if (!ParseInt(arg(1), &ms) || ms < 0 || ms > 86400000) return Failed(L"bad milliseconds");
      Sleep(static_cast<DWORD>(ms));
      return Done();
    }
    if (cmd == L"timeout" && argc == 1) {
      // Writes straight into the setting, which keeps its old value when the text is malformed.
      if (!ParseSeconds(arg(1), &timeoutMs_)) return Failed(L"bad seconds");
      return Done();
    }
    if (cmd == L"scope" && argc == 1) {
      long long pid = 0;
      if (arg(1) == L"all") {
        // The pid has to be reset here and for `started`, since Scope() looks at it first.
        // Choosing a pid can leave scopeStarted_ alone for the same reason.
        scopeStarted_ = false, scopePid_ = 0;
      } else if (arg(1) == L"started") {
        scopeStarted_ = true, scopePid_ = 0;
      } else if (ParseInt(arg(1), &pid) && pid > 0) {
        scopePid_ = static_cast<DWORD>(pid);
      } else {
        return Failed(L"scope all, started or a pid");
      }
      return Done();
    }
    if (cmd == L"echo") {
      Words rest(w.begin() + 1, w.end());
      std::wstring out;
      for (const auto& word : rest) out += (out.empty() ? L"" : L" ") + word;
      return Done(out + L"\n");
    }
    if (cmd == L"expect" && argc >= 2) {
      // The last word is the wanted value and the words between form the command, which runs once.
      // `expect text Main id=5 Ready` runs `text Main id=5`, gets "Ready\n" and compares "Ready"
      // with "Ready".
      const Outcome o = Execute(Words(w.begin() + 1, w.end() - 1));
      // A query that failed keeps its own reason instead of being reported as a wrong value.
      if (!o.result) return o;
      const std::wstring wanted = Normalised(w.back());
      const std::wstring got = Normalised(o.out);
      if (got == wanted) return Done();
      return Failed(L"expected \"" + wanted + L"\", got \"" + got + L"\"");
    }
    if (cmd == L"until" && argc >= 2) {
      // A leading limit is never a query's name, so it cannot be mistaken for one.
      int ms = timeoutMs_;
      // A limit is looked for only if a query and a value remain after it. `until 30 text Main
      // id=5 Done` gives ms 30000 and first 2; without a limit ParseSeconds fails and ms keeps the
      // timeout.
      const std::size_t first = argc >= 3 && ParseSeconds(arg(1), &ms) ? 2 : 1;
      const Words query(w.begin() + static_cast<std::ptrdiff_t>(first), w.end() - 1);
      const std::wstring wanted = Normalised(w.back());
      // A message box stops the wait unless the query reads message boxes.
      const bool boxesStop = query[0] != L"msgbox" && query[0] != L"buttons";
      // Declared outside the lambda so that the answer of the final poll is still there for the
      // message below.
      Outcome last;
      const Result waited = uidriver::WaitFor(
          Join(query) + L" to give \"" + wanted + L"\"",
          [&] {
            // Saved and put back, not simply cleared, so that an `until` nested in another does
            // not end the outer one's polling state. While it is set, lookups do not wait and
            // WaitFor alone keeps the limit. The query runs anew on each poll, so a command that
            // acts, such as `click`, would act each time.
            const bool outer = polling_;
            polling_ = true;
            last = Execute(query);
            polling_ = outer;
            return last.result && Normalised(last.out) == wanted;
          },
          ms, Scope(), boxesStop);
      if (waited) return Done();
      // What the query last gave, or, when the limit was reached, why it failed.
      std::wstring why = waited.error;
      // The branch below recognises a timeout by the wording of the error, so it depends on that
      // text beginning with "timed out".
      if (last.result) why += L"; it gave \"" + Normalised(last.out) + L"\"";
      else if (why.rfind(L"timed out", 0) == 0) why += L"; it failed: " + last.result.error;
      return Failed(why);
    }
    if (cmd == L"fails" && argc >= 1) {
      const Words inner(w.begin() + 1, w.end());
      // Calling Execute directly keeps the expected failure out of the error output. Any failure
      // counts, including an unknown command or a wrong number of arguments.
      const Outcome o = Execute(inner);
      if (o.result) return Failed(L"succeeded");
      return Done(L"failed as expected: " + o.result.error + L"\n");
    }
    return Failed(L"unknown command or wrong arguments (uidriver -h lists them)");
  }

  // Needs one of the seven names that Execute lets through; whatever no branch matches is taken as
  // `progress`.
  static Outcome Query(const std::wstring& cmd, HWND h) {
    if (cmd == L"text") return Done(uidriver::Text(h) + L"\n");
    if (cmd == L"enabled") return Done(uidriver::Enabled(h) ? L"1\n" : L"0\n");
    if (cmd == L"visible") return Done(uidriver::Visible(h) ? L"1\n" : L"0\n");
    if (cmd == L"check") {
      const auto state = uidriver::CheckState(h);
      if (!state) return Failed(L"not a check box or option button");
      return Done(std::to_wstring(*state) + L"\n");
    }
    if (cmd == L"items" || cmd == L"selected") {
      const auto items = uidriver::Items(h);
      if (!items) return Failed(L"not a list");
      if (cmd == L"items") {
        std::wstring out;
        for (const auto& item : *items) out += item + L"\n";
        return Done(out);
      }
      // No selection prints an empty line and is not a failure, so `expect selected Main id=5 ""`
      // can test for it. The index comes from a second call, after the items were read, so it is
      // checked against their count before use.
      const int sel = uidriver::SelectedIndex(h).value_or(-1);
      return Done(sel >= 0 && sel < static_cast<int>(items->size()) ? (*items)[static_cast<std::size_t>(sel)] + L"\n" : L"\n");
    }
    const auto progress = uidriver::ProgressOf(h);
    if (!progress) return Failed(L"not a progress bar");
    return Done(FormatPercent(progress->percent()) + L"\n");
  }

  // A screenshot needs a display, which only the shell around Wine can read (xwd on the X server). The
  // handshake goes through the folder UIDRIVER_SHOTS: the driver writes the wanted name into ".shot",
  // followed by the window's outer rectangle "x y w h" when the picture is to be cropped to one window
  // (written aside and renamed, so it is never seen half-written); the shell takes the picture as
  // <name>.png and then deletes ".shot". Without the variable there is no screen: the shot is skipped.
  // The shell waits for the screen to hold still before the picture; a name marked "!" (`snap`, for a
  // window at work that keeps changing) is taken as the screen is.
  Outcome Shot(const std::wstring& name, const std::optional<uidriver::Rect>& crop, bool still) {
    // The name becomes a file name and the first field of a line separated by blanks, so blanks,
    // slashes and "!" must stay out. The test for c < 128 is needed because iswalnum can also
    // accept letters beyond ASCII.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](wchar_t c) {
          return (c < 128 && std::iswalnum(c)) || c == L'-' || c == L'_' || c == L'.';
        })) {
      return Failed(L"a shot name is letters, digits, - _ and .");
    }
    // Let every window in the scope finish what it was told and paint itself afresh before the
    // picture: a window shown a moment ago may not have painted yet.
    for (const auto& win : uidriver::TopWindows(Scope())) {
      if (!win.visible) continue;
      (void)uidriver::Settle(win.hwnd, 2000);  // a busy window is shot as it is
      // Marks the window, its frame and all its children for painting and asks for that at once.
      // The Settle after it gives the program time to work through what this set off.
      RedrawWindow(win.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      (void)uidriver::Settle(win.hwnd, 2000);
    }
    wchar_t dir[MAX_PATH];
    const DWORD len = GetEnvironmentVariableW(L"UIDRIVER_SHOTS", dir, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return Done(L"shot " + name + L": not taken, no screen\n");
    const std::wstring folder(dir, len);
    const std::wstring request = folder + L"\\.shot";
    const std::wstring pending = request + L".tmp";
    const std::wstring picture = folder + L"\\" + name + L".png";
    // A picture left from an earlier shot of the same name would otherwise pass the existence
    // check at the end.
    DeleteFileW(picture.c_str());
    HANDLE f = CreateFileW(pending.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return Failed(L"cannot write " + pending);
    // `shot main` writes "main"; `snap main Editor` with the window at 10,20 and 300 by 200 in
    // size writes "!main 10 20 300 200".
    std::string bytes = (still ? "" : "!") + Narrow(name);
    if (crop) {
      bytes += " " + std::to_string(crop->left) + " " + std::to_string(crop->top) + " " + std::to_string(crop->width) +
               " " + std::to_string(crop->height);
    }
    bytes += "\n";
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Must come before the rename: the file was opened without sharing, so moving it while the
    // handle is open would fail.
    CloseHandle(f);
    if (!MoveFileExW(pending.c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING)) return Failed(L"cannot write " + request);
    const ULONGLONG end = GetTickCount64() + 60000;
    // The disappearance of the request is the shell's answer, polled every 50 ms.
    while (GetFileAttributesW(request.c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (GetTickCount64() >= end) {
        // Withdraws the request, so that a shell arriving late does not act on one that nobody
        // waits for.
        DeleteFileW(request.c_str());
        return Failed(L"nobody took the screenshot within 60 s");
      }
      Sleep(50);
    }
    // A vanished request shows only that the shell is through with it, so the picture itself is
    // checked too.
    if (GetFileAttributesW(picture.c_str()) == INVALID_FILE_ATTRIBUTES) return Failed(L"the screenshot was not written");
    return Done(L"shot " + name + L".png\n");
  }

  Output& output_;
  bool verbose_;
  // In the order of starting; `waitexit` relies on the newest being last. Ended programs stay in
  // the list.
  std::vector<uidriver::Process> started_;
  bool scopeStarted_ = true;
  // 0 means that no pid is chosen and scopeStarted_ decides.
  DWORD scopePid_ = 0;
  // In milliseconds: the limit for lookups and the default wherever a command leaves out its
  // seconds.
  int timeoutMs_ = 10000;
  bool polling_ = false;  // inside the queries of an `until`
};

// Reads stdin and runs each line as soon as it is complete, so a shell can drive step by step.
bool RunStdin(Session& session) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // A console is read as UTF-16 with ReadConsoleW, a file or pipe as UTF-8 bytes. Both end up as
  // UTF-8 in pending, so the splitting into lines is the same.
  const bool console = GetConsoleMode(in, &mode) != 0;
  // Holds the bytes of a line not yet complete. Conversion waits for the whole line, so a UTF-8
  // character cut in two by a read is joined again first.
  std::string pending;
  int lineNo = 0;
  bool ok = true;
  // Runs every complete line in pending. With flush it also runs what is left without a line
  // break, which is needed for a last line that input ended on.
  auto runComplete = [&](bool flush) {
    std::size_t pos;
    while ((pos = pending.find('\n')) != std::string::npos || (flush && !pending.empty())) {
      std::string line = pos == std::string::npos ? pending : pending.substr(0, pos);
      pending.erase(0, pos == std::string::npos ? pending.size() : pos + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The count goes up for blank and comment lines too, so it matches the position in the
      // input. A byte order mark is removed from the first line only, where it would otherwise
      // stick to the command name.
      if (++lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      if (!session.RunLine(Widen(line), L"stdin line " + std::to_wstring(lineNo))) return false;
    }
    return true;
  };
  for (;;) {
    if (console) {
      wchar_t wbuf[1024];
      DWORD got = 0;
      if (!ReadConsoleW(in, wbuf, static_cast<DWORD>(std::size(wbuf)), &got, nullptr) || got == 0) break;
      pending += Narrow(std::wstring(wbuf, got));
    } else {
      char buf[4096];
      DWORD got = 0;
      // A pipe whose writer has closed makes ReadFile fail, which is taken as the normal end of
      // input like a count of 0.
      if (!ReadFile(in, buf, sizeof buf, &got, nullptr) || got == 0) break;
      pending.append(buf, got);
    }
    // After a failed line the rest of the input is neither read nor run.
    if (!(ok = runComplete(false))) return false;
  }
  return runComplete(true);
}

// Reads the whole file before running its first line, so changes made to the script during the run
// have no effect. Stops at the first line that fails.
bool RunScript(Session& session, const std::wstring& path, Output& output) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    output.Err(L"uidriver: cannot read " + path + L"\n");
    return false;
  }
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(f);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::size_t start = 0;
  int lineNo = 0;
  // With <=, a file ending in a line break yields one more empty line, which runs as no words and
  // succeeds. For "a\nb" start takes the values 0 and 2, then 4, which is past the size of 3 and
  // ends the loop.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineNo;
    if (!session.RunLine(Widen(line), path + L" line " + std::to_wstring(lineNo))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Keeps the system's critical-error and crash dialogs from appearing, which would hold up a run
  // that nobody watches. Child processes inherit this mode by default.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  Output output;
  bool verbose = false, killAtEnd = false;
  std::wstring codeFile;
  // One list for both kinds, so that -e and -f run in the order in which they were given.
  std::vector<std::pair<wchar_t, std::wstring>> steps;  // 'e' command, 'f' script
  std::vector<std::wstring> rest;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    // The first argument that is no option ends the options; all later ones belong to the command,
    // so `echo -v` prints -v.
    if (!rest.empty()) {
      rest.push_back(a);
    } else if (a == L"-h" || a == L"--help") {
      output.Out(kUsage);
      return 0;
    } else if (a == L"-v") {
      verbose = true;
    } else if (a == L"-k") {
      killAtEnd = true;
    } else if ((a == L"-o" || a == L"-r" || a == L"-e" || a == L"-f") && i + 1 < argc) {
      const std::wstring value = argv[++i];
      if (a == L"-o") {
        // Takes effect at once: complaints about later options already go to the file, those about
        // earlier ones went to stderr.
        if (!output.OpenFile(value)) {
          output.Err(L"uidriver: cannot write " + value + L"\n");
          return 2;
        }
      } else if (a == L"-r") {
        codeFile = value;
      } else {
        steps.emplace_back(a[1], value);
      }
    } else if (!a.empty() && a[0] == L'-' && a != L"-") {
      output.Err(std::wstring(L"uidriver: unknown option ") + a + L"\n" + kUsage);
      return 2;
    } else {
      rest.push_back(a);
    }
  }

  Session session(output, verbose);
  bool ok = true;
  for (const auto& [kind, value] : steps) {
    ok = kind == L'e' ? session.RunLine(value, L"-e") : RunScript(session, value, output);
    if (!ok) break;
  }
  if (ok && !rest.empty()) {
    std::vector<std::wstring> words;
    // Goes one step past the end so that the last command runs without a closing ";". `start a.exe
    // ; wait Main` runs two commands. The words are used as they are, without the quotes and
    // ${NAME} handling of SplitWords.
    for (std::size_t i = 0; ok && i <= rest.size(); ++i) {
      if (i == rest.size() || rest[i] == L";") {
        ok = session.RunWords(words, L"arguments");
        words.clear();
      } else {
        words.push_back(rest[i]);
      }
    }
  } else if (ok && steps.empty()) {
    // Reached only when there were no -e, -f or command words at all.
    ok = RunStdin(session);
  }
  // Happens after a failure as well, and before the code file is written, so whoever waits for
  // that file finds the programs already dealt with.
  if (killAtEnd) session.EndStarted();
  const int code = ok ? 0 : 1;
  if (!codeFile.empty()) {
    // Written as the last step, with "0" or "1" and a line break. If the file cannot be created,
    // the exit code still stands.
    HANDLE f = CreateFileW(codeFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      const std::string text = std::to_string(code) + "\n";
      DWORD written = 0;
      WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(f);
    }
  }
  return code;
}
