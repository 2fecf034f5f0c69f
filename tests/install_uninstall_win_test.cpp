// Tests of the uninstaller under Wine: the copy that deletes the uninstaller's own file, and install.exe
// and its uninstall.exe driven from outside, through their windows and silently. Win32.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tempdir.h"
#include "uidriver.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

fs::path InstallExe() {
  std::wstring path = uidriver::Widen(KIT_INSTALL_EXE);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Linux path: Wine's Z: is the root
  return path;
}

// Runs `exe` with `args` to its end; its exit code, or nothing (with the reason) when it did not end in
// time.
std::optional<DWORD> RunToEnd(const fs::path& exe, const std::wstring& args, const fs::path& current) {
  std::wstring error;
  std::optional<uidriver::Process> process = uidriver::Start(exe.wstring(), current.wstring(), args, &error);
  EXPECT_TRUE(process.has_value()) << uidriver::Narrow(error);
  if (!process) return std::nullopt;
  const std::optional<DWORD> code = process->WaitExit(testsupport::kWorkMs, &error);
  EXPECT_TRUE(code.has_value()) << uidriver::Narrow(error);
  if (!code) process->Kill();
  return code;
}

// The files the system will delete at its next restart, as the pending renames list them.
std::wstring PendingDeletions() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return L"";
  }
  DWORD size = 0;
  std::wstring list;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    list.resize(size / sizeof(wchar_t) + 1);
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(list.data()),
                         &size) != ERROR_SUCCESS) {
      list.clear();
    }
  }
  RegCloseKey(key);
  for (wchar_t& c : list) {
    if (c == L'\0') c = L'\n';
  }
  return list;
}

// ---- The cleanup copy -----------------------------------------------------------------------------------

// The copy deletes the file it is given only when it holds the copy's own bytes, then removes that
// file's folder and the levels above it it is allowed, each only while empty; it always leaves itself to
// the next restart.
struct CleanupCase {
  const char* name;
  bool sameBytes;      // the file is a copy of the program
  int up;              // /UP=
  bool userFileInB;    // a file of the user in the middle level
  DWORD status;
  bool fileGone, cGone, bGone, aGone;
};
const CleanupCase kCleanupCases[] = {
    {"ItsOwnCopyGoesWithTheFoldersItMayTake", true, 2, false, 0, true, true, true, false},
    {"NoLevelsKeepsTheFolder", true, 0, false, 0, true, false, false, false},
    {"AFolderThatIsNotEmptyStopsTheClimb", true, 3, true, 0, true, true, false, false},
    {"AnotherFileIsNeverDeleted", false, 3, false, 1, false, false, false, false},
};

class Cleanup : public testing::TestWithParam<CleanupCase> {};

TEST_P(Cleanup, DeletesOnlyItsOwnCopyAndEmptyFolders) {
  const CleanupCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path a = dir.path() / L"А";
  const fs::path b = a / L"Б в";
  const fs::path folder = b / "C";
  fs::create_directories(folder);
  const fs::path copy = dir.path() / L"копия.exe";
  fs::copy_file(InstallExe(), copy);
  const fs::path file = folder / "uninstall.exe";
  if (c.sameBytes) {
    fs::copy_file(InstallExe(), file);
  } else {
    std::string other = ReadText(InstallExe());
    other.back() ^= 1;
    WriteText(file, other);
  }
  if (c.userFileInB) WriteText(b / "notes.txt", "mine");
  WriteText(dir.path() / "beside.txt", "stays");

  const std::wstring args = L"\"/CLEANUP=" + file.wstring() + L"\" -up=" + std::to_wstring(c.up);
  EXPECT_EQ(RunToEnd(copy, args, dir.path()), std::optional<DWORD>(c.status));
  EXPECT_EQ(!fs::exists(file), c.fileGone);
  EXPECT_EQ(!fs::exists(folder), c.cGone);
  EXPECT_EQ(!fs::exists(b), c.bGone);
  EXPECT_EQ(!fs::exists(a), c.aGone);
  EXPECT_TRUE(fs::exists(dir.path() / "beside.txt"));
  EXPECT_NE(PendingDeletions().find(copy.wstring()), std::wstring::npos) << uidriver::Narrow(PendingDeletions());
}

INSTANTIATE_TEST_SUITE_P(Cases, Cleanup, testing::ValuesIn(kCleanupCases),
                         [](const testing::TestParamInfo<CleanupCase>& info) { return info.param.name; });

// A cleanup line that is not whole is refused before anything is touched.
TEST(Cleanup, RefusesAWrongLineAndTouchesNothing) {
  testsupport::TempDir dir;
  const fs::path copy = dir.path() / "copy.exe";
  fs::copy_file(InstallExe(), copy);
  const fs::path file = dir.path() / "sub" / "uninstall.exe";
  fs::create_directories(file.parent_path());
  fs::copy_file(InstallExe(), file);
  for (const std::wstring& wrong : {L"/UP=x", L"/UP=65", L"/WAIT=", L"/S"}) {
    SCOPED_TRACE(uidriver::Narrow(wrong));
    EXPECT_EQ(RunToEnd(copy, L"\"/CLEANUP=" + file.wstring() + L"\" /UP=1 " + wrong, dir.path()), std::optional<DWORD>(2));
    EXPECT_TRUE(fs::exists(file));
  }
}

}  // namespace
