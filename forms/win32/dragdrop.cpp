// Files dropped from the shell onto a list: the OLE drop target (IDropTarget, CF_HDROP) and the reading
// of an HDROP, which WM_DROPFILES delivers too. Win32.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

std::vector<std::string> DroppedFiles(HDROP drop) {
  std::vector<std::string> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(got);
    // Wine counts an HDROP that lists no files as holding one empty name; no file has an empty path.
    if (!path.empty()) files.push_back(Narrow(path));
  }
  return files;
}

namespace {

FORMATETC HdropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The drop target of one list. Its callbacks come from the shell's code: nothing may throw out of them.
class DropTarget final : public IDropTarget {
 public:
  DropTarget(Form& form, std::size_t slot) : form_(form), slot_(slot) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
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

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format = HdropFormat();
    accepts_ = data != nullptr && data->QueryGetData(&format) == S_OK;
    if (effect != nullptr) *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (effect != nullptr) *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepts_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    accepts_ = false;
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    if (data == nullptr) return E_INVALIDARG;
    FORMATETC format = HdropFormat();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return S_OK;  // no files: nothing happens
    std::vector<std::string> files;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
      files = DroppedFiles(static_cast<HDROP>(medium.hGlobal));  // DragQueryFile locks the handle itself
    }
    ReleaseStgMedium(&medium);
    if (effect != nullptr && !files.empty()) *effect = DROPEFFECT_COPY;
    Guarded([&] { ImplOf(form_).FilesDropped(slot_, files); });
    return S_OK;
  }

 private:
  Form& form_;
  std::size_t slot_;
  LONG refs_ = 1;
  bool accepts_ = false;
};

}  // namespace

IDropTarget* NewDropTarget(Form& form, std::size_t slot) { return new DropTarget(form, slot); }

}  // namespace forms
