// Tests of the compression tool's window, in process, and of squeezer.exe driven from outside. Win32,
// run under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "forms/win32/form.h"
#include "squeezer/Form1.h"
#include "answerer.h"
#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

constexpr char kFailure[] = "The compression was not successful. Something went terribly wrong.\r\n\r\n";
constexpr char kNotAStream[] =
    "The data either was not compressed with HE3 or is corrupt (identification string not found)";
constexpr char kBadChecksum[] = "The data might be corrupted (checksum did not match expected value)";
using testsupport::kWorkMs;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Text with a skewed distribution of byte values: it compresses, and its stream has a real code table.
std::vector<std::uint8_t> SampleText() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "The quick brown fox " + std::to_string(i * 7919 % 1000) + " jumps.\r\n";
  return Bytes(text);
}

bool Exists(const std::string& path) { return GetFileAttributesW(forms::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// What a message box showed, read while it was open.
struct Box {
  bool seen = false;
  std::string caption;
  std::string text;
  HICON icon = nullptr;
  std::size_t buttons = 0;
};

// The icon a message box shows: the one static control of icon style.
HICON IconOf(HWND box) {
  for (HWND child : uidriver::Descendants(box)) {
    if (uidriver::ClassName(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      return reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    }
  }
  return nullptr;
}

// Reads and dismisses the next message box of `pid` on a thread of its own: the box is modal, so the
// thread that opened it is inside its loop until the box is answered.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(DWORD pid)
      : thread_([this, pid] {
          const auto info = uidriver::WaitMessageBox(kWorkMs, uidriver::Scope::Of(pid));
          if (!info) return;
          box_.seen = true;
          box_.caption = uidriver::Narrow(info->caption);
          // The message itself, line breaks as given: the static control of id 0xFFFF holds it.
          wchar_t text[2048] = {};
          GetDlgItemTextW(info->hwnd, 0xFFFF, text, 2048);
          box_.text = uidriver::Narrow(text);
          box_.icon = IconOf(info->hwnd);
          box_.buttons = info->buttons.size();
          (void)uidriver::Press(*info, IDOK);  // a box that stays open fails the waiting test anyway
        }) {}
  Box Wait() {
    thread_.Join();
    return box_;
  }

 private:
  Box box_;
  testsupport::Answerer thread_;
};

HICON InformationIcon() { return LoadIconW(nullptr, IDI_INFORMATION); }
HICON ExclamationIcon() { return LoadIconW(nullptr, IDI_EXCLAMATION); }

// The window in this process, shown as the program shows it, with paths in a folder of its own.
class Form1Test : public testing::Test {
 protected:
  static void SetUpTestSuite() { forms::InitProgram("Squeezer"); }

  void SetUp() override { form_.Show(); }

  // Clicks a button as the user does and returns the box its handler ended with.
  Box Click(const char* button) {
    BoxAnswerer answerer(GetCurrentProcessId());
    SendMessageW(form_.button(button).hwnd(), BM_CLICK, 0, 0);
    return answerer.Wait();
  }
  void SetPaths(const std::string& source, const std::string& destination) {
    form_.textBox("Text1(0)").SetText(source);
    form_.textBox("Text1(1)").SetText(destination);
  }
  std::string Label(const char* name) { return form_.label(name).Text(); }

  TempDir dir_;
  squeezer::Form1 form_;
};

TEST_F(Form1Test, CompressAndDecompressRestoreTheSourceAndReportEachRun) {
  const std::string source = dir_.File("sample.txt");
  const std::string stream = dir_.File("sample.huf");
  const std::vector<std::uint8_t> original = SampleText();
  WriteBytes(source, original);
  SetPaths(source, stream);

  Box box = Click("Command1");
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.caption, "Squeezer");
  EXPECT_EQ(box.text, "Compression successful.");
  EXPECT_EQ(box.icon, InformationIcon());
  EXPECT_EQ(box.buttons, 1u);

  const std::vector<std::uint8_t> written = ReadBytes(stream);
  EXPECT_EQ(Label("Label2(0)"), std::to_string(original.size()) + " bytes");
  EXPECT_EQ(Label("Label2(1)"), std::to_string(written.size()) + " bytes");
  EXPECT_EQ(Label("Label2(2)"), std::to_string(written.size() * 100 / original.size()) + "%");
  wchar_t separator[8] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  const std::regex time("[0-9]+(" + uidriver::Narrow(separator) + "[0-9]+)?(E-[0-9]+)? s");
  EXPECT_TRUE(std::regex_match(Label("Label2(3)"), time)) << Label("Label2(3)");
  // The stream is the codec's own: it expands to the source.
  std::vector<std::uint8_t> decoded = written;
  clsHuffman().DecodeByte(decoded, static_cast<std::int32_t>(decoded.size()));
  EXPECT_EQ(decoded, original);

  box = Click("Command2");
  EXPECT_EQ(box.text, "Compression successful.");
  EXPECT_EQ(box.icon, InformationIcon());
  EXPECT_EQ(ReadBytes(source + ".bak"), original);
  EXPECT_EQ(ReadBytes(source), original);  // the source of the Compress is never the output
  EXPECT_EQ(Label("Label2(0)"), std::to_string(written.size()) + " bytes");
  EXPECT_EQ(Label("Label2(1)"), std::to_string(original.size()) + " bytes");
  EXPECT_EQ(Label("Label2(2)"), std::to_string(original.size() * 100 / written.size()) + "%");
}

TEST_F(Form1Test, OneRepeatedByteValueIsStoredFourBytesLonger) {
  const std::string source = dir_.File("same.bin");
  WriteBytes(source, std::vector<std::uint8_t>(1000, 0x41));
  SetPaths(source, dir_.File("same.huf"));

  EXPECT_EQ(Click("Command1").text, "Compression successful.");
  EXPECT_EQ(Label("Label2(0)"), "1000 bytes");
  EXPECT_EQ(Label("Label2(1)"), "1004 bytes");
  EXPECT_EQ(Label("Label2(2)"), "100%");
  const std::vector<std::uint8_t> written = ReadBytes(dir_.File("same.huf"));
  ASSERT_EQ(written.size(), 1004u);
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.begin() + 4), Bytes("HE0\r"));
}

TEST_F(Form1Test, ALongerOutputIsReplacedWhole) {
  const std::string source = dir_.File("short.txt");
  const std::string stream = dir_.File("short.huf");
  WriteBytes(source, Bytes("abc"));
  WriteBytes(stream, std::vector<std::uint8_t>(5000, 0xEE));
  SetPaths(source, stream);

  EXPECT_EQ(Click("Command1").text, "Compression successful.");
  EXPECT_EQ(ReadBytes(stream).size(), 19u);
  EXPECT_EQ(Label("Label2(1)"), "19 bytes");
}

TEST_F(Form1Test, PathsOutsideTheAnsiCodePageWork) {
  // Cyrillic is in the ANSI code page here; the check mark and the Greek letter are in none. Built by
  // hand: the temporary folder's own path is ASCII, and std::filesystem would read the UTF-8 name in
  // the ANSI code page.
  const std::string folder = dir_.path().string() + "\\Данные \xE2\x9C\x93";
  ASSERT_TRUE(CreateDirectoryW(forms::Widen(folder).c_str(), nullptr));
  const std::string source = folder + "\\\xCE\xB1.txt";
  const std::vector<std::uint8_t> original = SampleText();
  {
    std::ofstream out(std::filesystem::path(forms::Widen(source)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
  }
  SetPaths(source, folder + "\\\xCE\xB1.huf");

  EXPECT_EQ(Click("Command1").text, "Compression successful.");
  EXPECT_EQ(Click("Command2").text, "Compression successful.");
  std::ifstream in(std::filesystem::path(forms::Widen(source + ".bak")), std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            original);
}

// Failures of the decoder: the failure text with the codec's description, no output written, and only
// the labels set before the failure changed.
TEST_F(Form1Test, DecompressOfANonStreamReportsTheIdentificationErrorAndWritesNothing) {
  const std::string text = dir_.File("plain.txt");
  WriteBytes(text, Bytes("plain text, not a stream"));
  SetPaths(dir_.File("out.txt"), text);

  const Box box = Click("Command2");
  EXPECT_EQ(box.caption, "Squeezer");
  EXPECT_EQ(box.text, std::string(kFailure) + kNotAStream);
  EXPECT_EQ(box.icon, ExclamationIcon());
  EXPECT_EQ(box.buttons, 1u);
  EXPECT_FALSE(Exists(dir_.File("out.txt.bak")));
  EXPECT_EQ(Label("Label2(0)"), "24 bytes");
  EXPECT_EQ(Label("Label2(1)"), "<unknown>");
  EXPECT_EQ(Label("Label2(2)"), "<unknown>");
  EXPECT_EQ(Label("Label2(3)"), "<unknown>");
}

TEST_F(Form1Test, DecompressOfADamagedChecksumReportsItAndKeepsTheOldOutput) {
  const std::string source = dir_.File("sample.txt");
  const std::string stream = dir_.File("sample.huf");
  WriteBytes(source, SampleText());
  SetPaths(source, stream);
  ASSERT_EQ(Click("Command1").text, "Compression successful.");
  std::vector<std::uint8_t> damaged = ReadBytes(stream);
  damaged[4] ^= 0x5A;  // the stored checksum
  WriteBytes(stream, damaged);
  const std::vector<std::uint8_t> oldOutput = Bytes("an output of an earlier run");
  WriteBytes(source + ".bak", oldOutput);

  const Box box = Click("Command2");
  EXPECT_EQ(box.text, std::string(kFailure) + kBadChecksum);
  EXPECT_EQ(box.icon, ExclamationIcon());
  EXPECT_EQ(ReadBytes(source + ".bak"), oldOutput);
  EXPECT_EQ(Label("Label2(0)"), std::to_string(damaged.size()) + " bytes");
  EXPECT_EQ(Label("Label2(1)"), std::to_string(damaged.size()) + " bytes");  // still the Compress's
}

// File failures: the description names the file as typed, and nothing already on disk is lost.
TEST_F(Form1Test, AMissingSourceNamesTheFile) {
  const std::string missing = dir_.File("missing.txt");
  SetPaths(missing, dir_.File("missing.huf"));

  const Box box = Click("Command1");
  EXPECT_EQ(box.icon, ExclamationIcon());
  const std::string expected = std::string(kFailure) + "Cannot open file " + missing + ": ";
  EXPECT_EQ(box.text.rfind(expected, 0), 0u) << box.text;
  EXPECT_GT(box.text.size(), expected.size());  // the system's reason follows
  EXPECT_EQ(Label("Label2(0)"), "<unknown>");
  EXPECT_FALSE(Exists(dir_.File("missing.huf")));
}

TEST_F(Form1Test, AnEmptySourceIsRefusedAndTheOldOutputKept) {
  const std::string empty = dir_.File("empty.txt");
  const std::string stream = dir_.File("empty.huf");
  WriteBytes(empty, {});
  WriteBytes(stream, Bytes("older stream"));
  SetPaths(empty, stream);

  const Box box = Click("Command1");
  EXPECT_EQ(box.text, std::string(kFailure) + "File " + empty + " is empty: there is nothing to compress.");
  EXPECT_EQ(box.icon, ExclamationIcon());
  EXPECT_EQ(ReadBytes(stream), Bytes("older stream"));
  EXPECT_EQ(Label("Label2(0)"), "0 bytes");
  EXPECT_EQ(Label("Label2(1)"), "<unknown>");
}

TEST_F(Form1Test, AnUnwritableOutputIsReportedAfterTheLabelsAndLeavesNoTemporaryFile) {
  const std::string source = dir_.File("sample.txt");
  WriteBytes(source, SampleText());

  // A folder that does not exist.
  const std::string nowhere = dir_.File("no such folder") + "\\out.huf";
  SetPaths(source, nowhere);
  Box box = Click("Command1");
  EXPECT_EQ(box.text.rfind(std::string(kFailure) + "Cannot write file " + nowhere + ": ", 0), 0u) << box.text;
  EXPECT_NE(Label("Label2(1)"), "<unknown>");
  EXPECT_NE(Label("Label2(3)"), "<unknown>");

  // An output held open by another program without sharing: the rename fails, the file stays as it
  // was, and the new data is not left behind under another name.
  const std::string held = dir_.File("held.huf");
  WriteBytes(held, Bytes("held by another program"));
  HANDLE lock = CreateFileW(forms::Widen(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  SetPaths(source, held);
  box = Click("Command1");
  CloseHandle(lock);
  EXPECT_EQ(box.text.rfind(std::string(kFailure) + "Cannot write file " + held + ": ", 0), 0u) << box.text;
  EXPECT_EQ(ReadBytes(held), Bytes("held by another program"));

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"held.huf", "sample.txt"}));
}

// A file marked read-only is protected by its user: neither button replaces it (under Wine a rename would,
// and the file would lose the attribute). The message names the file and every file stays as it was.
TEST_F(Form1Test, AReadOnlyOutputOfEitherButtonIsNotReplaced) {
  const std::string source = dir_.File("sample.txt");
  const std::string stream = dir_.File("sample.huf");
  const std::string backup = source + ".bak";
  WriteBytes(source, SampleText());
  WriteBytes(stream, Bytes("a stream the user protects"));
  WriteBytes(backup, Bytes("an expanded file the user protects"));
  struct ReadOnly {
    std::vector<std::wstring> paths;
    ~ReadOnly() {  // or the temporary folder cannot be removed
      for (const std::wstring& path : paths) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  } readOnly{{forms::Widen(stream), forms::Widen(backup)}};
  const auto isReadOnly = [](const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  };
  for (const std::wstring& path : readOnly.paths) ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  SetPaths(source, stream);

  Box box = Click("Command1");
  EXPECT_EQ(box.text.rfind(std::string(kFailure) + "Cannot write file " + stream + ": ", 0), 0u) << box.text;
  EXPECT_EQ(box.icon, ExclamationIcon());
  EXPECT_EQ(ReadBytes(stream), Bytes("a stream the user protects"));

  // Decompress needs a stream: one in a file of its own, its output the protected ".bak".
  const std::string other = dir_.File("other.huf");
  std::vector<std::uint8_t> encoded = SampleText();
  clsHuffman().EncodeByte(encoded, static_cast<std::int32_t>(encoded.size()));
  WriteBytes(other, encoded);
  SetPaths(source, other);
  box = Click("Command2");
  EXPECT_EQ(box.text.rfind(std::string(kFailure) + "Cannot write file " + backup + ": ", 0), 0u) << box.text;
  EXPECT_EQ(box.icon, ExclamationIcon());
  EXPECT_EQ(ReadBytes(backup), Bytes("an expanded file the user protects"));

  for (const std::wstring& path : readOnly.paths) EXPECT_TRUE(isReadOnly(path));
  EXPECT_EQ(ReadBytes(source), SampleText());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"other.huf", "sample.huf", "sample.txt", "sample.txt.bak"}));
}

// squeezer.exe as built, as a path Wine takes.
std::wstring SqueezerExe() {
  std::wstring exe = uidriver::Widen(KIT_SQUEEZER_EXE);
  // CMake gives the build machine's path; under Wine the Linux root is drive Z:.
  if (!exe.empty() && exe[0] == L'/') exe = L"Z:" + exe;
  for (wchar_t& c : exe) {
    if (c == L'/') c = L'\\';
  }
  return exe;
}

// What Explorer shows of the file: its version information, Russian texts included.
TEST(SqueezerExe, TellsWhatItIsInItsVersionInformation) {
  const std::wstring exe = SqueezerExe();
  DWORD ignored = 0;
  std::vector<std::uint8_t> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  const auto value = [&](const std::wstring& name) {
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\041904E3\\" + name;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || length == 0) return std::string();
    return uidriver::Narrow(std::wstring(text, wcsnlen(text, length)));
  };
  EXPECT_EQ(value(L"FileDescription"), "Squeezer: сжатие и распаковка файла");
  EXPECT_EQ(value(L"ProductName"), "Ordalis distribution kit");
  EXPECT_EQ(value(L"CompanyName"), "Ordalis");
  EXPECT_EQ(value(L"FileVersion"), "1.0.0.0");
  EXPECT_EQ(value(L"OriginalFilename"), "squeezer.exe");
}

// squeezer.exe as the user runs it, driven from outside.
class SqueezerProgram : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"C:\\Tesk.txt", "C:\\Tesk.huf", "C:\\Tesk.txt.bak"}) DeleteFileA(name);
    std::wstring error;
    auto process = uidriver::Start(SqueezerExe(), L"", L"", &error);
    ASSERT_TRUE(process) << uidriver::Narrow(error);
    process_ = std::move(*process);
    window_ = uidriver::WaitTopWindow(L"Squeezer", kWorkMs, uidriver::Scope::Of(process_), &error);
    ASSERT_NE(window_, nullptr) << uidriver::Narrow(error);
  }
  void TearDown() override {
    if (window_ != nullptr) (void)uidriver::Close(window_);
    if (!process_.WaitExit(kWorkMs)) process_.Kill();
    for (const char* name : {"C:\\Tesk.txt", "C:\\Tesk.huf", "C:\\Tesk.txt.bak"}) DeleteFileA(name);
  }

  HWND Control(const std::wstring& selector) {
    return uidriver::FindControl(window_, uidriver::Selector::Parse(selector));
  }
  // Presses a button and returns the text of the box that follows, after pressing its OK.
  std::string Press(const wchar_t* button) {
    EXPECT_TRUE(uidriver::Click(Control(button)));
    std::wstring error;
    const auto box = uidriver::WaitMessageBox(kWorkMs, uidriver::Scope::Of(process_), &error);
    if (!box) return "(no message box: " + uidriver::Narrow(error) + ")";
    EXPECT_EQ(box->caption, L"Squeezer");
    wchar_t text[2048] = {};
    GetDlgItemTextW(box->hwnd, 0xFFFF, text, 2048);
    EXPECT_TRUE(uidriver::Press(*box, L"OK"));
    EXPECT_TRUE(uidriver::Settle(window_));
    return uidriver::Narrow(text);
  }

  uidriver::Process process_;
  HWND window_ = nullptr;
};

TEST_F(SqueezerProgram, RoundTripWithTheInitialPaths) {
  const std::vector<std::uint8_t> original = SampleText();
  WriteBytes("C:\\Tesk.txt", original);

  EXPECT_EQ(Press(L"Compress"), "Compression successful.");
  const std::vector<std::uint8_t> stream = ReadBytes("C:\\Tesk.huf");
  EXPECT_LT(stream.size(), original.size());
  EXPECT_NE(Control(L"text=" + std::to_wstring(stream.size()) + L" bytes"), nullptr);

  EXPECT_EQ(Press(L"Decompress"), "Compression successful.");
  EXPECT_EQ(ReadBytes("C:\\Tesk.txt.bak"), original);
  EXPECT_EQ(ReadBytes("C:\\Tesk.txt"), original);
}

TEST_F(SqueezerProgram, ReportsTheCodecErrorsOfBadStreams) {
  TempDir dir;
  const std::string plain = dir.File("plain.txt");
  WriteBytes(plain, Bytes("plain text, not a stream"));
  ASSERT_TRUE(uidriver::Type(Control(L"Edit#1"), uidriver::Widen(dir.File("out.txt"))));
  ASSERT_TRUE(uidriver::Type(Control(L"Edit#2"), uidriver::Widen(plain)));
  EXPECT_EQ(Press(L"Decompress"), std::string(kFailure) + kNotAStream);
  EXPECT_FALSE(Exists(dir.File("out.txt.bak")));

  const std::string source = dir.File("sample.txt");
  const std::string stream = dir.File("sample.huf");
  WriteBytes(source, SampleText());
  ASSERT_TRUE(uidriver::Type(Control(L"Edit#1"), uidriver::Widen(source)));
  ASSERT_TRUE(uidriver::Type(Control(L"Edit#2"), uidriver::Widen(stream)));
  ASSERT_EQ(Press(L"Compress"), "Compression successful.");
  std::vector<std::uint8_t> damaged = ReadBytes(stream);
  damaged[4] ^= 0x01;
  WriteBytes(stream, damaged);
  EXPECT_EQ(Press(L"Decompress"), std::string(kFailure) + kBadChecksum);
  EXPECT_FALSE(Exists(source + ".bak"));
}

}  // namespace
