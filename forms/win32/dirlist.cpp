// The drive list and the directory list, with the current-path rules the target folder page relies on:
// a drive root reads "C:\", any other folder has no trailing "\", and the list moves only into a folder
// that exists; and the directory list's items, which it draws itself. Win32.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

std::wstring CurrentFolderW() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(length, L'\0');
  const DWORD got = GetCurrentDirectoryW(length, path.data());
  path.resize(got < length ? got : 0);
  return path;
}

// The absolute form of a path: "." and ".." resolved, the drive letter in capitals, no trailing "\"
// but on a drive root.
std::wstring Normalise(const std::wstring& path) {
  if (path.empty()) return {};
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return {};
  full.resize(got);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.size() >= 2 && full[1] == L':') {
    full[0] = static_cast<wchar_t>(std::towupper(full[0]));
    if (full.size() == 2) full += L'\\';
  }
  return full;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::wstring> SubFolders(const std::wstring& path) {
  std::vector<std::wstring> names;
  std::wstring pattern = path;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) &&
        name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
  return names;
}

// The shell's small folder icons, closed and open; none where the shell cannot give them.
HICON FolderIcon(bool open) {
  static HICON icons[2] = {};
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    for (int i = 0; i < 2; ++i) {
      SHFILEINFOW info{};
      const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | (i == 1 ? SHGFI_OPENICON : 0);
      if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) != 0) icons[i] = info.hIcon;
    }
  }
  return icons[open ? 1 : 0];
}

}  // namespace

std::string CurrentFolder() { return Narrow(CurrentFolderW()); }

// ---- DriveList ----------------------------------------------------------------------------------------

DriveList::DriveList(Form& form, const ControlSpec& spec, HWND hwnd) : Control(form, spec, hwnd) {
  wchar_t drives[512] = {};
  const DWORD length = GetLogicalDriveStringsW(511, drives);
  for (const wchar_t* drive = drives; length > 0 && length < 512 && *drive != L'\0'; drive += lstrlenW(drive) + 1) {
    const wchar_t item[] = {static_cast<wchar_t>(std::towlower(drive[0])), L':', L'\0'};
    SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  const std::wstring current = CurrentFolderW();
  if (current.size() >= 2 && current[1] == L':') {
    const wchar_t item[] = {static_cast<wchar_t>(std::towlower(current[0])), L':', L'\0'};
    SendMessageW(hwnd_, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
  }
  if (SendMessageW(hwnd_, CB_GETCURSEL, 0, 0) == CB_ERR) SendMessageW(hwnd_, CB_SETCURSEL, 0, 0);
}

std::string DriveList::Drive() const {
  const LRESULT item = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return {};
  wchar_t text[8] = {};
  if (SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) >= 8) return {};
  SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

bool DriveList::SetDrive(const std::string& drive) {
  if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) return false;
  const wchar_t item[] = {static_cast<wchar_t>(std::towlower(static_cast<wchar_t>(drive[0]))), L':', L'\0'};
  const LRESULT index = SendMessageW(hwnd_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
  if (index == CB_ERR) return false;
  if (SendMessageW(hwnd_, CB_GETCURSEL, 0, 0) == index) return true;
  SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (const Slot* slot = SlotOfWindow(hwnd_)) ImplOf(form_).Run(*slot, &Handlers::change);
  return true;
}

// ---- DirList ------------------------------------------------------------------------------------------

DirList::DirList(Form& form, const ControlSpec& spec, HWND hwnd) : Control(form, spec, hwnd) {
  std::wstring start = Normalise(CurrentFolderW());
  if (start.empty() || !IsFolder(start)) start = L"C:\\";
  path_ = Narrow(start);
  Fill();
}

bool DirList::SetPath(const std::string& path) {
  const std::wstring full = Normalise(Widen(path));
  if (full.empty() || !IsFolder(full)) return false;  // the list keeps its path
  if (lstrcmpiW(full.c_str(), Widen(path_).c_str()) == 0) return true;
  path_ = Narrow(full);
  Fill();
  if (const Slot* slot = SlotOfWindow(hwnd_)) ImplOf(form_).Run(*slot, &Handlers::change);
  return true;
}

bool DirList::SetDrive(const std::string& drive) {
  if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) return false;
  const std::string letter(1, drive[0]);
  // The drive's current folder, or its root when that folder has gone.
  return SetPath(letter + ":") || SetPath(letter + ":\\");
}

void DirList::Open(int item) {
  if (item < 0 || static_cast<std::size_t>(item) >= itemPaths_.size()) return;
  const std::string target = itemPaths_[static_cast<std::size_t>(item)];
  SetPath(target);
}

// The classic layout: the root and every folder of the path, each one step further in, the current
// one selected; then the folders inside it, one step further still. Item data holds the depth and
// whether the folder is open (on the path), for drawing.
void DirList::Fill() {
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  itemPaths_.clear();
  const std::wstring path = Widen(path_);
  std::vector<std::wstring> levels;  // full paths from the root down
  std::size_t rootEnd = path.size() >= 3 && path[1] == L':' ? 3 : path.find(L'\\', 2);
  if (rootEnd == std::wstring::npos) rootEnd = path.size();
  levels.push_back(path.substr(0, rootEnd));
  for (std::size_t at = rootEnd; at < path.size();) {
    std::size_t next = path.find(L'\\', at + 1);
    if (next == std::wstring::npos) next = path.size();
    levels.push_back(path.substr(0, next));
    at = next;
  }
  auto add = [&](const std::wstring& shown, const std::wstring& full, int depth, bool open) {
    const auto index = SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    SendMessageW(hwnd_, LB_SETITEMDATA, static_cast<WPARAM>(index), MAKELPARAM(depth, open ? 1 : 0));
    itemPaths_.push_back(Narrow(full));
  };
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::wstring& full = levels[i];
    const std::wstring shown = i == 0 ? full : full.substr(full.find_last_of(L'\\') + 1);
    add(shown, full, static_cast<int>(i), true);
  }
  const int current = static_cast<int>(levels.size()) - 1;
  const std::wstring prefix = path.back() == L'\\' ? path : path + L'\\';
  for (const std::wstring& name : SubFolders(path)) add(name, prefix + name, current + 1, false);
  SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- Drawing the items -------------------------------------------------------------------------------

// An item is as high as the list's font or the small icon, whichever is higher.
UINT FolderItemHeight(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  return static_cast<UINT>(std::max<LONG>(metrics.tmHeight + 2, GetSystemMetrics(SM_CYSMICON) + 2));
}

// One item of a directory list: indented by its depth, a folder icon (open on the path), the name.
void DrawFolderItem(const DRAWITEMSTRUCT& item, HFONT font) {
  const HDC dc = item.hDC;
  const RECT rc = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID == static_cast<UINT>(-1)) return;
  const int depth = LOWORD(item.itemData);
  const bool open = HIWORD(item.itemData) != 0;
  const int iconSize = GetSystemMetrics(SM_CXSMICON);
  int x = rc.left + 2 + depth * (iconSize / 2 + 2);
  if (const HICON icon = FolderIcon(open)) {
    DrawIconEx(dc, x, rc.top + (rc.bottom - rc.top - iconSize) / 2, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
  }
  x += iconSize + 4;
  const LRESULT length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
  std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
  const LRESULT got = SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT textRect{x, rc.top, rc.right, rc.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
}

}  // namespace forms
