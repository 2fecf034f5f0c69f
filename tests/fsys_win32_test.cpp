// Tests of the file-system seam on the Win32 API, on real temporary folders. Win32, run under Wine.
// Tests run as root, which ignores the Unix permissions; read-only here is the FILE_ATTRIBUTE_READONLY
// attribute, which the code under test checks itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fsys/win32/win32fs.h"
#include "tempdir.h"

namespace {

using fsys::Bytes;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Takes the characters as raw bytes with no terminator, so B("one") holds three bytes.
Bytes B(const std::string& text) { return {text.begin(), text.end()}; }

// The packs' code page, 1251, whatever the system's is: as the file system seam reads its paths.
std::wstring Wide(const std::string& ansi) {
  // The null buffer makes this call only count the wide characters. With the length passed
  // explicitly no terminating NUL is counted, so n is exactly the size the second call fills. For
  // an empty string both calls return 0 and the result stays empty.
  const int n = MultiByteToWideChar(1251, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(1251, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

// Sets the whole attribute set, not one bit: FILE_ATTRIBUTE_NORMAL is valid only alone and so
// clears the others. A failed ASSERT in here marks the test as failed but returns only from this
// helper.
void SetReadOnly(const std::string& path, bool readOnly) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
}

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the read-only mask, so it is ruled
  // out first; a missing file counts as not read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order. The sort compares characters by value, so capitals
  // come before small letters and expected lists must be written that way.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files.
class Win32Fs : public ::testing::Test {
 protected:
  // Read-only files are made writable again, or the folder cannot be removed.
  void TearDown() override {
    // Runs while dir still exists, since members are destroyed only after TearDown. It is
    // recursive so that a read-only file inside a subfolder is reached too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  TempDir dir;
  fsys::Win32FileSystem fs;
};

// Puts each path to both queries. The trailing backslash must not hide a folder, and a path under
// a missing folder, like the empty path, is simply absent rather than an error.
TEST_F(Win32Fs, ExistsAndIsFolderTellFilesFoldersAndDrivesApart) {
  WriteBytes(dir.File("a.txt"), B("a"));
  // Setup steps use ASSERT: if the folder could not be made, the rows about it would fail for the
  // wrong reason.
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));
  struct Case {
    std::string path;
    bool exists, folder;
  } cases[] = {
      {dir.File("a.txt"), true, false},
      {dir.File("sub"), true, true},
      {dir.File("sub") + "\\", true, true},
      {dir.File("missing"), false, false},
      {dir.File("missing\\a.txt"), false, false},
      {"C:\\", true, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.Exists(c.path), c.exists) << c.path;
    EXPECT_EQ(fs.IsFolder(c.path), c.folder) << c.path;
  }
}

TEST_F(Win32Fs, MakeFolderNeedsTheParentAndFailsOnAnExistingName) {
  EXPECT_TRUE(fs.MakeFolder(dir.File("one")));
  EXPECT_FALSE(fs.MakeFolder(dir.File("one")));
  // Only one level is made per call: "two" is missing, so "two\\three" fails, and the listing at
  // the end shows that "two" was not made on the way.
  EXPECT_FALSE(fs.MakeFolder(dir.File("two\\three")));
  WriteBytes(dir.File("file"), B("x"));
  EXPECT_FALSE(fs.MakeFolder(dir.File("file")));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"file", "one"}));
}

TEST_F(Win32Fs, CopyKeepsOrReplacesAnExistingTargetAsAskedButNeverAReadOnlyOne) {
  WriteBytes(dir.File("from"), B("new contents"));
  WriteBytes(dir.File("to"), B("old"));
  // The third argument set to true keeps an existing target; false allows replacing it.
  EXPECT_FALSE(fs.Copy(dir.File("from"), dir.File("to"), true));
  EXPECT_EQ(ReadBytes(dir.File("to")), B("old"));

  SetReadOnly(dir.File("to"), true);
  // Replacing is allowed here, so the read-only attribute alone must stop the copy, and it must
  // still be set afterwards.
  EXPECT_FALSE(fs.Copy(dir.File("from"), dir.File("to"), false));
  EXPECT_EQ(ReadBytes(dir.File("to")), B("old"));
  EXPECT_TRUE(IsReadOnly(dir.File("to")));

  SetReadOnly(dir.File("to"), false);
  // The same call as the refused one, with only the attribute cleared, which shows that the
  // attribute was the cause.
  EXPECT_TRUE(fs.Copy(dir.File("from"), dir.File("to"), false));
  EXPECT_EQ(ReadBytes(dir.File("to")), B("new contents"));
  EXPECT_TRUE(fs.Copy(dir.File("from"), dir.File("fresh"), true));
  EXPECT_EQ(ReadBytes(dir.File("fresh")), B("new contents"));

  EXPECT_FALSE(fs.Copy(dir.File("missing"), dir.File("other"), false));
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(fs.Exists(dir.File("other")));
}

TEST_F(Win32Fs, MoveRenamesButNeverReplaces) {
  WriteBytes(dir.File("a"), B("A"));
  WriteBytes(dir.File("b"), B("B"));
  EXPECT_FALSE(fs.Move(dir.File("a"), dir.File("b")));
  // After a refused move both files are checked, since losing the source would be as bad as
  // overwriting the target.
  EXPECT_EQ(ReadBytes(dir.File("a")), B("A"));
  EXPECT_EQ(ReadBytes(dir.File("b")), B("B"));
  EXPECT_TRUE(fs.Move(dir.File("a"), dir.File("c")));
  EXPECT_FALSE(fs.Exists(dir.File("a")));
  EXPECT_EQ(ReadBytes(dir.File("c")), B("A"));
  EXPECT_FALSE(fs.Move(dir.File("missing"), dir.File("d")));
}

TEST_F(Win32Fs, RemoveDeletesFilesButNotReadOnlyFilesOrFolders) {
  WriteBytes(dir.File("plain"), B("p"));
  WriteBytes(dir.File("locked"), B("l"));
  SetReadOnly(dir.File("locked"), true);
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));
  EXPECT_TRUE(fs.Remove(dir.File("plain")));
  EXPECT_FALSE(fs.Remove(dir.File("locked")));
  EXPECT_FALSE(fs.Remove(dir.File("sub")));
  EXPECT_FALSE(fs.Remove(dir.File("missing")));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"locked", "sub"}));
}

TEST_F(Win32Fs, RemoveFolderDeletesOnlyAnEmptyFolder) {
  ASSERT_TRUE(fs.MakeFolder(dir.File("full")));
  ASSERT_TRUE(fs.MakeFolder(dir.File("full\\inner")));
  ASSERT_TRUE(fs.MakeFolder(dir.File("empty")));
  WriteBytes(dir.File("plain"), B("p"));
  EXPECT_FALSE(fs.RemoveFolder(dir.File("full")));
  EXPECT_FALSE(fs.RemoveFolder(dir.File("plain")));
  EXPECT_FALSE(fs.RemoveFolder(dir.File("missing")));
  // A drive's root must be refused as well, although it is a folder that exists.
  EXPECT_FALSE(fs.RemoveFolder("C:\\"));
  EXPECT_TRUE(fs.RemoveFolder(dir.File("empty")));
  // Once "inner" is gone "full" is empty, but it is not removed along with its child: the listing
  // below still has it.
  EXPECT_TRUE(fs.RemoveFolder(dir.File("full\\inner")));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"full", "plain"}));
}

TEST_F(Win32Fs, ReadTakesTheWholeFileAndLeavesTheBufferOnFailure) {
  Bytes large(3 << 20);
  // The product i * 31 repeats every 256 bytes; adding i >> 9 shifts the values by one every 512
  // bytes. Byte 0 is 0 and byte 512 is 15872 + 1, cut to 1, so neighbouring blocks read twice or
  // in the wrong order show up. The whole pattern recurs after 131072 bytes.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  WriteBytes(dir.File("large"), large);
  WriteBytes(dir.File("empty"), {});
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));

  // Known contents that any write to the buffer would disturb; one comparison after both failed
  // reads covers the two.
  Bytes bytes = B("untouched");
  EXPECT_FALSE(fs.Read(dir.File("missing"), bytes));
  EXPECT_FALSE(fs.Read(dir.File("sub"), bytes));
  EXPECT_EQ(bytes, B("untouched"));
  EXPECT_TRUE(fs.Read(dir.File("large"), bytes));
  EXPECT_EQ(bytes, large);
  // The buffer still holds the large file here, so a successful read of an empty file has to clear
  // it.
  EXPECT_TRUE(fs.Read(dir.File("empty"), bytes));
  EXPECT_TRUE(bytes.empty());

  // A limit below the file's size refuses it; one at its size reads it.
  bytes = B("untouched");
  // The limit is 3145727 for a file of 3145728 bytes. The buffer is reset beforehand, so the later
  // match can come only from the read that succeeds.
  EXPECT_FALSE(fs.ReadAtMost(dir.File("large"), large.size() - 1, bytes));
  EXPECT_EQ(bytes, B("untouched"));
  EXPECT_TRUE(fs.ReadAtMost(dir.File("large"), large.size(), bytes));
  EXPECT_EQ(bytes, large);
}

TEST_F(Win32Fs, WriteNewMakesOnlyNewFiles) {
  WriteBytes(dir.File("old"), B("old"));
  EXPECT_FALSE(fs.WriteNew(dir.File("old"), B("new")));
  EXPECT_EQ(ReadBytes(dir.File("old")), B("old"));
  // The missing folder is not created for the file's sake.
  EXPECT_FALSE(fs.WriteNew(dir.File("missing\\new"), B("new")));
  EXPECT_TRUE(fs.WriteNew(dir.File("new"), B("new")));
  EXPECT_EQ(ReadBytes(dir.File("new")), B("new"));
  EXPECT_TRUE(fs.WriteNew(dir.File("empty"), {}));
  EXPECT_TRUE(ReadBytes(dir.File("empty")).empty());
}

// The new file takes the final name unless a file or folder has it, in any letter case; it is made only
// under a name that is free.
TEST_F(Win32Fs, WriteNewThenMoveRenamesTheNewFileButNeverReplaces) {
  using Placed = fsys::FileSystem::Placed;
  // The first path is the name the file is written under, the second the one it should end with;
  // the result tells where the data is.
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("new.bak"), dir.File("new"), B("new")), Placed::kFinal);
  EXPECT_EQ(ReadBytes(dir.File("new")), B("new"));
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("empty.bak"), dir.File("empty"), {}), Placed::kFinal);
  EXPECT_TRUE(ReadBytes(dir.File("empty")).empty());

  WriteBytes(dir.File("kept"), B("old"));
  // "Kept" collides with "kept" despite the capital, so the data stays under the first name and
  // the old file is untouched.
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("KEPT.bak"), dir.File("Kept"), B("second")), Placed::kTemporary);
  EXPECT_EQ(ReadBytes(dir.File("kept")), B("old"));
  EXPECT_EQ(ReadBytes(dir.File("KEPT.bak")), B("second"));
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("sub.bak"), dir.File("sub"), B("s")), Placed::kTemporary);
  EXPECT_TRUE(fs.IsFolder(dir.File("sub")));

  WriteBytes(dir.File("stale.bak"), B("stale"));
  // Here the first name is taken, so nothing is written, even though the final name "stale" is
  // free.
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("stale.bak"), dir.File("stale"), B("x")), Placed::kNowhere);
  EXPECT_EQ(ReadBytes(dir.File("stale.bak")), B("stale"));
  EXPECT_EQ(fs.WriteNewThenMove(dir.File("missing\\x.bak"), dir.File("missing\\x"), B("x")), Placed::kNowhere);

  // "new.bak" and "empty.bak" are absent because those files were renamed, not copied; "KEPT.bak"
  // leads because capitals sort first.
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"KEPT.bak", "empty", "kept", "new", "stale.bak", "sub", "sub.bak"}));
}

TEST_F(Win32Fs, ReplaceCreatesOrReplacesWholeAndLeavesNoTemporaryFile) {
  EXPECT_TRUE(fs.Replace(dir.File("target"), B("a long first version of the file")));
  EXPECT_EQ(ReadBytes(dir.File("target")), B("a long first version of the file"));
  // Five bytes over 32: writing over the old file without cutting it would leave a tail of the
  // first version.
  EXPECT_TRUE(fs.Replace(dir.File("target"), B("short")));
  EXPECT_EQ(ReadBytes(dir.File("target")), B("short"));
  EXPECT_TRUE(fs.Replace(dir.File("target"), {}));
  EXPECT_TRUE(ReadBytes(dir.File("target")).empty());
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"target"}));
}

// Each failure comes after the new file beside the target was written, or before it could be made; in
// every case the target and the folder are as they were.
TEST_F(Win32Fs, AFailedReplaceKeepsTheTargetAndRemovesItsNewFile) {
  WriteBytes(dir.File("locked"), B("protected"));
  SetReadOnly(dir.File("locked"), true);
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));
  WriteBytes(dir.File("sub\\inside"), B("i"));

  EXPECT_FALSE(fs.Replace(dir.File("locked"), B("overwritten")));
  // Must directly follow the failed call, because the file reads below may change the thread's
  // last error. Whatever Replace does after the failure has to preserve this code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes(dir.File("locked")), B("protected"));
  EXPECT_TRUE(IsReadOnly(dir.File("locked")));

  EXPECT_FALSE(fs.Replace(dir.File("sub"), B("over a folder")));
  EXPECT_TRUE(fs.IsFolder(dir.File("sub")));
  EXPECT_FALSE(fs.Replace(dir.File("missing\\file"), B("x")));
  EXPECT_FALSE(fs.Replace("", B("x")));

  // The listings of both folders would show a leftover new file, or a "missing" folder made for
  // the failed write.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"locked", "sub"}));
  EXPECT_EQ(Names(dir.path() / "sub"), (std::vector<std::string>{"inside"}));
}

// Appending extends only an existing file that is not read-only, each write at its end, there as soon as
// the call returns.
TEST_F(Win32Fs, OpenAppendExtendsAnExistingFileAndNothingElse) {
  EXPECT_EQ(fs.OpenAppend(dir.File("missing")), nullptr);
  ASSERT_TRUE(fs.MakeFolder(dir.File("sub")));
  EXPECT_EQ(fs.OpenAppend(dir.File("sub")), nullptr);
  WriteBytes(dir.File("locked"), B("protected"));
  SetReadOnly(dir.File("locked"), true);
  EXPECT_EQ(fs.OpenAppend(dir.File("locked")), nullptr);
  EXPECT_EQ(ReadBytes(dir.File("locked")), B("protected"));

  ASSERT_TRUE(fs.Replace(dir.File("log"), B("whole")));
  {
    // The inner block ends the writer's life, so the Replace after it meets no open append handle
    // of this test.
    const std::unique_ptr<fsys::AppendFile> log = fs.OpenAppend(dir.File("log"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->Append(B(" one")));
    EXPECT_EQ(ReadBytes(dir.File("log")), B("whole one"));  // shared for reading by whoever allows the writer
    EXPECT_TRUE(log->Append(B(" two")));
    // Appending nothing counts as success and adds no bytes.
    EXPECT_TRUE(log->Append({}));
  }
  EXPECT_EQ(ReadBytes(dir.File("log")), B("whole one two"));
  EXPECT_TRUE(fs.Replace(dir.File("log"), B("new")));
  EXPECT_EQ(ReadBytes(dir.File("log")), B("new"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"locked", "log", "sub"}));
}

// Paths are ANSI code page text, as description files hold them: Cyrillic in code page 1251.
TEST_F(Win32Fs, AnsiPathsReachTheFilesTheyName) {
  // A precondition for the rest: under another code page the same bytes would spell other names.
  ASSERT_EQ(GetACP(), 1251u);
  // Built by hand: std::filesystem's narrow paths are not ANSI code page text.
  const std::string folder = dir.path().string() + "\\\xD0\xEE\xEC\xE0\xF8\xEA\xE0";  // "Ромашка"
  // A hex escape takes in every hex digit that follows; the dot ends the last one here. A letter
  // from a to f in its place would be swallowed.
  const std::string file = folder + "\\\xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0.txt";  // "Редактор.txt"
  ASSERT_TRUE(fs.MakeFolder(folder));
  EXPECT_TRUE(fs.WriteNew(file, B("one")));
  EXPECT_TRUE(fs.Replace(file, B("two")));
  EXPECT_TRUE(fs.Copy(file, file + ".bak", true));
  Bytes bytes;
  EXPECT_TRUE(fs.Read(file + ".bak", bytes));
  EXPECT_EQ(bytes, B("two"));
  EXPECT_EQ(fs.WriteNewThenMove(file + ".new", folder + "\\\xC0.txt", B("three")), fsys::FileSystem::Placed::kFinal);
  // Byte C0 is U+0410 in code page 1251. Reading through the wide path shows that the final name
  // was converted, not just accepted.
  EXPECT_EQ(testsupport::ReadText(dir.path() / L"\u0420\u043e\u043c\u0430\u0448\u043a\u0430" / L"\u0410.txt"), "three");
  const std::wstring wide = dir.path().wstring() + L"\\\u0420\u043e\u043c\u0430\u0448\u043a\u0430\\"
                            L"\u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440.txt";
  // The narrow calls above would agree with each other even if all of them misread the bytes the
  // same way. Looking the file up by its Unicode name, where byte D0 must have become U+0420,
  // rules that out.
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
