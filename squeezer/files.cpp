// Whole-file reading and replacing for the compression tool. Win32.
#include "squeezer/files.h"

#include <limits>
#include <new>

#include "forms/win32/form.h"
#include "fsys/win32/win32fs.h"
#include "squeezer/report.h"

namespace squeezer {

namespace {

// The system's explanation of an error code, in English like the tool's own texts, without the line
// break FormatMessage ends it with.
std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast of a pointer
  // to a pointer and the LocalFree below. Inserts stay unexpanded because no arguments are passed
  // for a message that contains "%1".
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The English text may not be installed; language 0 lets the system search its own order of
  // languages.
  if (length == 0) {
    length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  std::wstring reason = length != 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
    reason.pop_back();
  }
  if (reason.empty()) return "system error " + std::to_string(code) + ".";
  return forms::Narrow(reason);
}

}  // namespace

SourceFile::~SourceFile() { Close(); }

// Resetting the handle makes a second call harmless, so the destructor can follow a Read that has
// already closed the file.
void SourceFile::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

bool SourceFile::Open(const std::string& path, std::string& error) {
  Close();
  path_ = path;
  length_ = 0;
  handle_ = CreateFileW(forms::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    error = FileErrorText(FileStep::Open, path, SystemReason(GetLastError()));
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size)) {
    // The error code is fetched before Close, since CloseHandle can overwrite it.
    error = FileErrorText(FileStep::Open, path, SystemReason(GetLastError()));
    Close();
    return false;
  }
  // 2147483647 bytes still pass and 2147483648 do not, so the cast below loses nothing.
  if (size.QuadPart > std::numeric_limits<std::int32_t>::max()) {
    error = FileErrorText(FileStep::Open, path, "it holds more than 2147483647 bytes.");
    Close();
    return false;
  }
  length_ = static_cast<std::int32_t>(size.QuadPart);
  return true;
}

bool SourceFile::Read(std::vector<std::uint8_t>& bytes, std::string& error) {
  // Filled separately and swapped in only at the end, which keeps the caller's data intact on
  // every failure. With a length of 0 the loop is skipped and the caller gets an empty vector.
  std::vector<std::uint8_t> contents;
  try {
    contents.resize(static_cast<std::size_t>(length_));
  } catch (const std::bad_alloc&) {
    Close();
    error = FileErrorText(FileStep::Read, path_, kNoMemoryText);
    return false;
  }
  std::size_t done = 0;
  while (done < contents.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(contents.size() - done);
    if (!ReadFile(handle_, contents.data() + done, want, &got, nullptr)) {
      error = FileErrorText(FileStep::Read, path_, SystemReason(GetLastError()));
      Close();
      return false;
    }
    // A successful read of 0 bytes means end of file; without this exit the loop would never
    // finish.
    if (got == 0) {
      error = FileErrorText(FileStep::Read, path_, "it became shorter while it was read.");
      Close();
      return false;
    }
    done += got;
  }
  // Form1::Run still holds this object when it writes the result. A handle left open here, shared
  // for reading only, would block replacing the file when source and target are the same path.
  Close();
  bytes.swap(contents);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  // The routine returns the system error code itself, so GetLastError is not consulted.
  const DWORD code = fsys::ReplaceWholeFile(forms::Widen(path), bytes.data(), bytes.size());
  if (code == ERROR_SUCCESS) return true;
  error = FileErrorText(FileStep::Write, path, SystemReason(code));
  return false;
}

}  // namespace squeezer
