// The installer's windows as its Windows tests, which drive install.exe from outside, wait for them: the
// end of the installation page and the Notepad the finish page opens on the read-me. Win32.
#pragma once

#include <windows.h>

#include <string>

#include "uidriver.h"
#include "waits.h"

namespace testsupport {

// The installation page's "Готово" once it is enabled, in the windows of `scope`, waited for as long as
// the installation of `files` files may take (a message box on the way ends the wait); nullptr, with
// `error` saying so, when it does not come.
inline HWND WaitForInstallationDone(const uidriver::Scope& scope, int files, std::string& error) {
  HWND done = nullptr;
  const uidriver::Result installed = uidriver::WaitFor(
      L"the end of the installation",
      [&] {
        const HWND hint = uidriver::FindControl(
            L"Ordalis", uidriver::Selector::Parse(L"Для окончания установки нажмите кнопку \"Готово\"."), scope);
        const HWND found =
            hint ? uidriver::FindControl(GetAncestor(hint, GA_ROOT), uidriver::Selector::Parse(L"Готово")) : nullptr;
        if (found != nullptr && uidriver::Enabled(found)) done = found;
        return done != nullptr;
      },
      InstallMs(files), scope);
  if (!installed) {
    error = uidriver::Narrow(installed.error);
    return nullptr;
  }
  return done;
}

// The visible top window of the session whose caption names Read.Me, waited for as long as a piece of
// work may take; nullptr, with `error` saying so, when it does not come.
inline HWND WaitForReadMeWindow(std::string& error) {
  HWND notepad = nullptr;
  const uidriver::Result opened = uidriver::WaitFor(
      L"Notepad with the read-me",
      [&] {
        for (const uidriver::WindowInfo& w : uidriver::TopWindows(uidriver::Scope::All())) {
          if (w.visible && w.caption.find(L"Read.Me") != std::wstring::npos) notepad = w.hwnd;
        }
        return notepad != nullptr;
      },
      kWorkMs, uidriver::Scope::All());
  if (!opened) {
    error = uidriver::Narrow(opened.error);
    return nullptr;
  }
  return notepad;
}

}  // namespace testsupport
