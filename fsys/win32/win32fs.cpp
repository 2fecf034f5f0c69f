// The file-system seam on the Win32 API. Win32.
#include "fsys/win32/win32fs.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "text/win32/encoding.h"

namespace fsys {

namespace {

// ANSI code page text as the wide calls take it. Every byte of a single-byte code page maps to some
// character, so no path is refused here; an empty path stays empty and fails in the call that gets it.
std::wstring WidePath(const std::string& path) { return text::AnsiToWide(path); }

// FILE_ATTRIBUTE_READONLY on an existing file. Windows refuses to replace such a file by a rename or a
// copy; Wine replaces it and drops the attribute, so the callers that replace check it first themselves.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Writes all `size` bytes to `file`; large buffers go in pieces, as WriteFile takes a 32-bit count.
bool WriteAll(HANDLE file, const void* data, std::size_t size) {
  constexpr std::size_t kPiece = 1u << 24;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < size;) {
    const DWORD piece = static_cast<DWORD>(size - done < kPiece ? size - done : kPiece);
    DWORD written = 0;
    if (!WriteFile(file, bytes + done, piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

// A journal's handle. Opened with FILE_APPEND_DATA only, so every write lands at the end of the file; the
// lines a journal appends are far below WriteAll's piece, so each Append is one WriteFile.
class Win32AppendFile : public AppendFile {
 public:
  explicit Win32AppendFile(HANDLE file) : file_(file) {}
  ~Win32AppendFile() override { CloseHandle(file_); }
  Win32AppendFile(const Win32AppendFile&) = delete;
  Win32AppendFile& operator=(const Win32AppendFile&) = delete;
  bool Append(const Bytes& bytes) override { return WriteAll(file_, bytes.data(), bytes.size()); }

 private:
  HANDLE file_;
};

}  // namespace

DWORD ReplaceWholeFile(const std::wstring& path, const void* data, std::size_t size) {
  if (path.empty()) return ERROR_INVALID_NAME;
  // The full path tells the folder the new file must share with the target, so that it can take the
  // target's place by a rename rather than a copy.
  const DWORD fullLength = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) return GetLastError();
  std::wstring full(fullLength, L'\0');
  wchar_t* namePart = nullptr;
  const DWORD length = GetFullPathNameW(path.c_str(), fullLength, full.data(), &namePart);
  if (length == 0) return GetLastError();
  if (length >= fullLength) return ERROR_INVALID_NAME;
  full.resize(length);
  if (namePart == nullptr) return ERROR_INVALID_NAME;  // "C:\folder\": no file name
  const std::wstring folder = full.substr(0, static_cast<std::size_t>(namePart - full.data()));

  static volatile LONG counter = 0;
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L"~new" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(static_cast<unsigned long>(InterlockedIncrement(&counter))) + L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;

  // The data reaches the disk before the rename does, so a crash between them never leaves the target
  // naming a file whose contents are still missing.
  DWORD code = WriteAll(file, data, size) && FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (code == ERROR_SUCCESS && IsReadOnlyFile(full)) code = ERROR_ACCESS_DENIED;
  if (code == ERROR_SUCCESS &&
      !MoveFileExW(temporary.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
  }
  if (code != ERROR_SUCCESS) {
    (void)DeleteFileW(temporary.c_str());  // the code to report is the one that stopped the replacing
    SetLastError(code);
  }
  return code;
}

bool Win32FileSystem::Exists(const std::string& path) {
  return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::MakeFolder(const std::string& path) {
  return CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

bool Win32FileSystem::Copy(const std::string& from, const std::string& to, bool failIfExists) {
  const std::wstring target = WidePath(to);
  if (!failIfExists && IsReadOnlyFile(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return CopyFileW(WidePath(from).c_str(), target.c_str(), failIfExists ? TRUE : FALSE) != 0;
}

bool Win32FileSystem::Move(const std::string& from, const std::string& to) {
  return MoveFileW(WidePath(from).c_str(), WidePath(to).c_str()) != 0;
}

bool Win32FileSystem::Remove(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

// RemoveDirectoryW refuses a folder that holds anything, and a drive root.
bool Win32FileSystem::RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(WidePath(path).c_str()) != 0;
}

bool Win32FileSystem::Read(const std::string& path, Bytes& bytes) {
  return ReadAtMost(path, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()), bytes);
}

bool Win32FileSystem::ReadAtMost(const std::string& path, std::size_t limit, Bytes& bytes) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Bytes contents;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  // Lengths of data are signed 32-bit throughout the kit; the size is checked before anything is had.
  if (ok && (size.QuadPart > std::numeric_limits<std::int32_t>::max() ||
             static_cast<std::uint64_t>(size.QuadPart) > limit)) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    ok = false;
  }
  if (ok) {
    try {
      contents.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = false;
    }
  }
  for (std::size_t done = 0; ok && done < contents.size();) {
    DWORD got = 0;
    ok = ReadFile(file, contents.data() + done, static_cast<DWORD>(contents.size() - done), &got, nullptr) != 0;
    if (ok && got == 0) {  // the file became shorter while it was read
      SetLastError(ERROR_HANDLE_EOF);
      ok = false;
    }
    done += got;
  }
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!ok) {
    SetLastError(code);
    return false;
  }
  bytes.swap(contents);
  return true;
}

bool Win32FileSystem::WriteNew(const std::string& path, const Bytes& bytes) {
  const std::wstring wide = WidePath(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteAll(file, bytes.data(), bytes.size());
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!ok) {
    (void)DeleteFileW(wide.c_str());  // the file is ours: no half-written file stays behind
    SetLastError(code);
  }
  return ok;
}

FileSystem::Placed Win32FileSystem::WriteNewThenMove(const std::string& temporary, const std::string& path,
                                                     const Bytes& bytes) {
  const std::wstring wide = WidePath(temporary);
  // DELETE access lets the file be renamed through this handle once it is written.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Placed::kNowhere;
  if (!WriteAll(file, bytes.data(), bytes.size())) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    (void)DeleteFileW(wide.c_str());  // the file is ours: no half-written file stays behind
    SetLastError(code);
    return Placed::kNowhere;
  }
  // The rename never replaces (ReplaceIfExists is FALSE): an existing `path` makes it fail with
  // ERROR_ALREADY_EXISTS and keeps the new file under its own name.
  const std::wstring target = WidePath(path);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), rename->FileName);
  bool moved = !target.empty() &&
               SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
  const DWORD code = GetLastError();
  CloseHandle(file);
  // A system that renames no open file this way is given the closed file to rename by name.
  if (!moved && code != ERROR_ALREADY_EXISTS) moved = MoveFileW(wide.c_str(), target.c_str()) != 0;
  return moved ? Placed::kFinal : Placed::kTemporary;
}

bool Win32FileSystem::Replace(const std::string& path, const Bytes& bytes) {
  return ReplaceWholeFile(WidePath(path), bytes.data(), bytes.size()) == ERROR_SUCCESS;
}

std::unique_ptr<AppendFile> Win32FileSystem::OpenAppend(const std::string& path) {
  const std::wstring wide = WidePath(path);
  // As for replacing: Wine lets a read-only file be written, so the attribute is looked at first.
  if (IsReadOnlyFile(wide)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32AppendFile>(file);
}

}  // namespace fsys
