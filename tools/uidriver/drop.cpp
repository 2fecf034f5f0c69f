// Files dropped on a control as the desktop shell drops them: an OLE drag of a data object that
// carries CF_HDROP. Win32.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "uidriver.h"

namespace uidriver {

namespace {

// An HDROP as the shell makes it: DROPFILES, then the wide paths, each ended by NUL, and a final NUL
// (two NULs when there are no paths, so that a reader looking for the end finds it).
HGLOBAL MakeHdropOf(const std::vector<std::wstring>& paths) {
  std::size_t chars = paths.empty() ? 2 : 1;
  for (const auto& path : paths) chars += path.size() + 1;
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(header + 1);
  for (const auto& path : paths) {
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    out += path.size() + 1;
  }
  GlobalUnlock(memory);
  return memory;
}

class FileDataObject final : public IDataObject {
 public:
  FileDataObject(std::vector<std::wstring> paths, bool withFiles)
      : paths_(std::move(paths)), withFiles_(withFiles) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (medium == nullptr) return E_POINTER;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = MakeHdropOf(paths_);
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return withFiles_ && format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL)
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC hdrop = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(withFiles_ ? 1 : 0, &hdrop, formats);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<std::wstring> paths_;
  bool withFiles_;
  LONG refs_ = 1;
};

// The mouse as the drag loop asks after it (Wine's loop asks on every mouse message and every 50 ms):
// held until the target under the cursor has taken the drag (the loop reports the effect it gives
// through GiveFeedback), then released over it. A target that never takes it gets the drop after
// about two seconds, and refuses it.
class DropSource final : public IDropSource {
 public:
  explicit DropSource(POINT target) : target_(target) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the dropping thread's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    if (escape) return DRAGDROP_S_CANCEL;
    ++asked_;
    if ((taken_ && asked_ > 2) || asked_ > 40) return DRAGDROP_S_DROP;
    // Under an X server a cursor put on the target can come back to where the pointer really is when
    // the drag takes the mouse: it is put there again until the target has taken the drag.
    if (!taken_) SetCursorPos(target_.x, target_.y);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    taken_ = effect != DROPEFFECT_NONE;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  POINT target_;
  int asked_ = 0;
  bool taken_ = false;
};

}  // namespace

IDataObject* NewFileDataObject(const std::vector<std::wstring>& paths, bool withFiles) {
  return new FileDataObject(paths, withFiles);
}

HGLOBAL NewHdrop(const std::vector<std::wstring>& paths) { return MakeHdropOf(paths); }

Result DropFiles(HWND control, const std::vector<std::wstring>& paths) {
  if (!IsWindow(control)) return Result::Fail(L"no such control");
  if (!Visible(control) || !Enabled(control)) return Result::Fail(L"the control is hidden or disabled");
  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) return Result::Fail(L"OLE cannot be started");
  RECT r;
  GetWindowRect(control, &r);
  const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The drag finds its target under the cursor: the control's window is brought above the others
  // first, as a user brings forward the window to drop on.
  const HWND top = GetAncestor(control, GA_ROOT);
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!Settle(top, 10000)) return Result::Fail(L"the program does not respond");
  const HWND hit = WindowFromPoint(centre);
  if (hit != control && !IsChild(control, hit)) return Result::Fail(L"another window covers the control");
  SetCursorPos(centre.x, centre.y);
  IDataObject* data = NewFileDataObject(paths);
  DropSource source(centre);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT dropped = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
  data->Release();
  OleUninitialize();
  if (dropped != DRAGDROP_S_DROP) return Result::Fail(L"the drag was cancelled");
  if (effect == DROPEFFECT_NONE) {
    POINT at{};
    GetCursorPos(&at);
    return Result::Fail(L"the control refused the files (the cursor at " + std::to_wstring(at.x) + L"," +
                        std::to_wstring(at.y) + L", the control's centre at " + std::to_wstring(centre.x) + L"," +
                        std::to_wstring(centre.y) + L")");
  }
  if (!Settle(control, 60000)) return Result::Fail(L"the program does not respond");
  return Result::Ok();
}

}  // namespace uidriver
