// The file-system seam over the standard library, on real temporary folders: the contract every
// implementation keeps, and the turning of Windows-form code page 1251 paths into host paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fsys/stdfs.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;
using fsys::Bytes;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// A string literal passed here ends at its first zero byte, because it becomes a std::string
// before its characters are copied.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A host file's bytes, opened by its path object (a narrow name would go through the ANSI code page on
// Windows).
Bytes HostBytes(const fs::path& path) {
  // A file that cannot be opened gives empty Bytes and no error, so a missing file looks like an
  // empty one. The tests therefore compare the result with non-empty content.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes away the write permissions and leaves the others, so the tests can still read the file
// back. Without an error_code argument, a failure throws and ends the test.
void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own TempDir. P
// names a file for calls through the seam, while H names the same file for the standard library;
// setting up or checking through H keeps a mapping error from hiding itself. P dereferences the
// result of FromHost, so the temporary folder's own path must be expressible in the seam's form.
class StdFileSystem : public testing::Test {
 protected:
  // The seam's form of a name in the temporary folder ("<temp>\<name>").
  std::string P(const std::string& name) const { return *fsys::StdFileSystem::FromHost(temp.path()) + "\\" + name; }
  // Takes UTF-8, whereas P takes code page 1251 bytes. The same literal suits both only while it
  // is plain ASCII.
  fs::path H(const std::string& utf8Name) const { return temp.path() / fs::u8path(utf8Name); }
  // Every name in the folder, so a test sees that no scratch file was left behind.
  std::vector<std::string> Names() const {
    // Directory iteration has no set order, so the names are sorted by byte value and expected
    // lists must be written in that order. Subfolders are listed but not entered.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed in reverse order, so files goes before the folder it worked in.
  testsupport::TempDir temp;
  fsys::StdFileSystem files;
};

TEST_F(StdFileSystem, MapsCodePage1251NamesAndBackslashesToTheHost) {
  // "Ромашка\отчёт.txt": a folder and a file with Cyrillic names.
  const std::string folder = P("\xD0\xEE\xEC\xE0\xF8\xEA\xE0");
  ASSERT_TRUE(files.MakeFolder(folder));
  // The byte B8 is "ё", which lies outside the unbroken run C0 to FF that holds the other letters
  // here, so a mapping by one fixed offset would fail.
  ASSERT_TRUE(files.WriteNew(folder + "\\\xEE\xF2\xF7\xB8\xF2.txt", B("data")));
  EXPECT_EQ(HostBytes(H(u8"Ромашка") / fs::u8path(u8"отчёт.txt")), B("data"));
  EXPECT_TRUE(files.IsFolder(folder));
  EXPECT_TRUE(files.Exists(folder + "\\\xEE\xF2\xF7\xB8\xF2.txt"));

  const auto host = fsys::StdFileSystem::ToHost(folder);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(fsys::StdFileSystem::FromHost(*host), folder);
  // The one byte without a character names no file: every call fails.
  EXPECT_FALSE(fsys::StdFileSystem::ToHost(P("a\x98")).has_value());
  EXPECT_FALSE(files.WriteNew(P("a\x98"), B("x")));
  // These characters have no byte in code page 1251. The file is never created, so the refusal
  // comes from the name alone.
  EXPECT_FALSE(fsys::StdFileSystem::FromHost(H(u8"日本")).has_value());
}

TEST_F(StdFileSystem, MakeFolderNeedsTheParentAndFailsForAnExistingFolder) {
  EXPECT_FALSE(files.MakeFolder(P("a\\b")));
  EXPECT_TRUE(files.MakeFolder(P("a")));
  // An existing folder counts as failure, so true means that this call made it.
  EXPECT_FALSE(files.MakeFolder(P("a")));
  EXPECT_TRUE(files.MakeFolder(P("a\\b")));
  EXPECT_TRUE(files.IsFolder(P("a\\b")));
  EXPECT_FALSE(files.IsFolder(P("missing")));
  EXPECT_FALSE(files.Exists(P("missing")));
}

TEST_F(StdFileSystem, WriteNewNeverTouchesAnExistingFile) {
  ASSERT_TRUE(files.WriteNew(P("new.txt"), B("first")));
  EXPECT_FALSE(files.WriteNew(P("new.txt"), B("second")));
  EXPECT_EQ(ReadBytes(H("new.txt").string()), B("first"));
  // A missing parent folder is not created on the way, which the list of names below confirms.
  EXPECT_FALSE(files.WriteNew(P("missing\\x.txt"), B("x")));
  EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
}

TEST_F(StdFileSystem, ReplaceWritesWholeAndNeverOverAReadOnlyFileOrAFolder) {
  ASSERT_TRUE(files.Replace(P("a.txt"), B("a long first content")));
  // The second content is shorter on purpose: writing over the old bytes without truncating would
  // leave "shortg first content".
  ASSERT_TRUE(files.Replace(P("a.txt"), B("short")));
  EXPECT_EQ(ReadBytes(H("a.txt").string()), B("short"));

  WriteBytes(H("ro.txt").string(), B("kept"));
  MakeReadOnly(H("ro.txt"));
  // On POSIX, renaming over a file needs write access to its folder, not to the file, so this
  // refusal cannot be left to a rename.
  EXPECT_FALSE(files.Replace(P("ro.txt"), B("lost")));
  EXPECT_EQ(ReadBytes(H("ro.txt").string()), B("kept"));

  fs::create_directory(H("dir"));
  EXPECT_FALSE(files.Replace(P("dir"), B("x")));
  EXPECT_TRUE(fs::is_directory(H("dir")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "dir", "ro.txt"}));
}

// Appending extends only an existing writable file, each call at its end.
TEST_F(StdFileSystem, OpenAppendExtendsAnExistingFileAndNothingElse) {
  EXPECT_EQ(files.OpenAppend(P("missing.txt")), nullptr);
  fs::create_directory(H("dir"));
  EXPECT_EQ(files.OpenAppend(P("dir")), nullptr);
  WriteBytes(H("ro.txt").string(), B("kept"));
  MakeReadOnly(H("ro.txt"));
  EXPECT_EQ(files.OpenAppend(P("ro.txt")), nullptr);
  EXPECT_EQ(ReadBytes(H("ro.txt").string()), B("kept"));

  ASSERT_TRUE(files.Replace(P("log.txt"), B("whole")));
  {
    // The inner scope closes the handle before the Replace that follows it.
    const std::unique_ptr<fsys::AppendFile> log = files.OpenAppend(P("log.txt"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->Append(B(" one")));
    // Each write is in the file as soon as the call returns, with the handle still open.
    EXPECT_EQ(HostBytes(H("log.txt")), B("whole one"));
    EXPECT_TRUE(log->Append(B(" two")));
    // An empty append succeeds and adds nothing.
    EXPECT_TRUE(log->Append({}));
  }
  EXPECT_EQ(HostBytes(H("log.txt")), B("whole one two"));
  ASSERT_TRUE(files.Replace(P("log.txt"), B("new")));
  EXPECT_EQ(HostBytes(H("log.txt")), B("new"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir", "log.txt", "ro.txt"}));
}

TEST_F(StdFileSystem, CopyFailsIfAskedAndNeverReplacesAReadOnlyFile) {
  WriteBytes(H("from.bin").string(), B("source"));
  WriteBytes(H("to.bin").string(), B("old"));
  // The last argument is true to fail when the target exists and false to overwrite it.
  EXPECT_FALSE(files.Copy(P("from.bin"), P("to.bin"), true));
  EXPECT_EQ(ReadBytes(H("to.bin").string()), B("old"));
  EXPECT_TRUE(files.Copy(P("from.bin"), P("to.bin"), false));
  EXPECT_EQ(ReadBytes(H("to.bin").string()), B("source"));
  EXPECT_TRUE(files.Copy(P("from.bin"), P("fresh.bin"), true));
  EXPECT_EQ(ReadBytes(H("fresh.bin").string()), B("source"));

  WriteBytes(H("ro.bin").string(), B("kept"));
  MakeReadOnly(H("ro.bin"));
  EXPECT_FALSE(files.Copy(P("from.bin"), P("ro.bin"), false));
  EXPECT_EQ(ReadBytes(H("ro.bin").string()), B("kept"));
  // A failed copy must not leave an empty target, so other.bin is absent from the names below.
  EXPECT_FALSE(files.Copy(P("missing.bin"), P("other.bin"), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.bin", "from.bin", "ro.bin", "to.bin"}));
}

TEST_F(StdFileSystem, MoveRenamesButNeverReplaces) {
  WriteBytes(H("a").string(), B("A"));
  WriteBytes(H("b").string(), B("B"));
  // A plain POSIX rename would silently replace the target, so both files are checked for their
  // old content.
  EXPECT_FALSE(files.Move(P("a"), P("b")));
  EXPECT_EQ(ReadBytes(H("a").string()), B("A"));
  EXPECT_EQ(ReadBytes(H("b").string()), B("B"));
  EXPECT_TRUE(files.Move(P("a"), P("c")));
  EXPECT_EQ(ReadBytes(H("c").string()), B("A"));
  EXPECT_FALSE(files.Move(P("a"), P("d")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(StdFileSystem, RemoveDeletesFilesOnlyAndNoReadOnlyOne) {
  WriteBytes(H("f").string(), B("x"));
  WriteBytes(H("ro").string(), B("x"));
  MakeReadOnly(H("ro"));
  fs::create_directory(H("dir"));
  EXPECT_TRUE(files.Remove(P("f")));
  EXPECT_FALSE(files.Remove(P("ro")));
  // The standard library's remove also deletes an empty folder, so the seam has to tell files from
  // folders itself.
  EXPECT_FALSE(files.Remove(P("dir")));
  // Removing a file that is already gone is a failure, not a quiet success.
  EXPECT_FALSE(files.Remove(P("f")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir", "ro"}));
}

TEST_F(StdFileSystem, RemoveFolderDeletesOnlyAnEmptyFolder) {
  fs::create_directories(H("full") / "inner");
  fs::create_directory(H("empty"));
  WriteBytes(H("f").string(), B("x"));
  EXPECT_FALSE(files.RemoveFolder(P("full")));
  EXPECT_FALSE(files.RemoveFolder(P("f")));
  EXPECT_FALSE(files.RemoveFolder(P("missing")));
  EXPECT_TRUE(files.RemoveFolder(P("empty")));
  // Only the inner folder goes; its parent, now empty, stays in the list.
  EXPECT_TRUE(files.RemoveFolder(P("full\\inner")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"f", "full"}));
}

TEST_F(StdFileSystem, ReadLeavesTheBufferUnchangedOnFailureAndHoldsItsLimit) {
  WriteBytes(H("f").string(), B("12345"));
  fs::create_directory(H("dir"));
  Bytes bytes = B("before");
  EXPECT_FALSE(files.Read(P("missing"), bytes));
  EXPECT_FALSE(files.Read(P("dir"), bytes));
  // Five bytes exceed the limit of 4, so the call fails outright instead of returning the first
  // four.
  EXPECT_FALSE(files.ReadAtMost(P("f"), 4, bytes));
  EXPECT_EQ(bytes, B("before"));
  // The limit is inclusive: five bytes fit a limit of 5.
  EXPECT_TRUE(files.ReadAtMost(P("f"), 5, bytes));
  EXPECT_EQ(bytes, B("12345"));
  WriteBytes(H("empty").string(), {});
  // Reading an empty file succeeds and must clear the "12345" left by the previous read.
  EXPECT_TRUE(files.Read(P("empty"), bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
