// Whole-file reading and replacing for the compression tool. Win32.
#include "squeezer/files.h"

#include <limits>
#include <new>

#include "forms/win32/form.h"
#include "squeezer/report.h"

namespace squeezer {

namespace {

// The system's explanation of an error code, in English like the tool's own texts, without the line
// break FormatMessage ends it with.
std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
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

// Writes all of `bytes` to `file`; large buffers go in pieces, as WriteFile takes a 32-bit count.
bool WriteAll(HANDLE file, const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kPiece = 1u << 24;
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD piece = static_cast<DWORD>(bytes.size() - done < kPiece ? bytes.size() - done : kPiece);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

}  // namespace

SourceFile::~SourceFile() { Close(); }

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
    error = FileErrorText(FileStep::Open, path, SystemReason(GetLastError()));
    Close();
    return false;
  }
  if (size.QuadPart > std::numeric_limits<std::int32_t>::max()) {
    error = FileErrorText(FileStep::Open, path, "it holds more than 2147483647 bytes.");
    Close();
    return false;
  }
  length_ = static_cast<std::int32_t>(size.QuadPart);
  return true;
}

bool SourceFile::Read(std::vector<std::uint8_t>& bytes, std::string& error) {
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
    if (got == 0) {
      error = FileErrorText(FileStep::Read, path_, "it became shorter while it was read.");
      Close();
      return false;
    }
    done += got;
  }
  Close();
  bytes.swap(contents);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const auto fail = [&](DWORD code) {
    error = FileErrorText(FileStep::Write, path, SystemReason(code));
    return false;
  };
  const std::wstring wide = forms::Widen(path);
  // The full path tells the folder the new file must share with the old one, so that it can take the
  // old one's place by a rename rather than a copy.
  const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) return fail(GetLastError());
  std::wstring full(fullLength, L'\0');
  wchar_t* namePart = nullptr;
  const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), &namePart);
  if (written == 0 || written >= fullLength) return fail(GetLastError());
  full.resize(written);
  const std::wstring folder =
      namePart != nullptr ? full.substr(0, static_cast<std::size_t>(namePart - full.data())) : full;

  // A name of our own beside the target; CREATE_NEW never takes over a file that exists.
  static unsigned counter = 0;
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L"~sqz" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
                L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return fail(GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return fail(ERROR_FILE_EXISTS);

  // The data reaches the disk before the rename does, so a crash between them never leaves the
  // target holding a file whose contents are still missing.
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (ok) {
    ok = MoveFileExW(temporary.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) code = GetLastError();
  }
  if (!ok) {
    (void)DeleteFileW(temporary.c_str());  // the error to report is the one that stopped the write
    return fail(code);
  }
  return true;
}

}  // namespace squeezer
