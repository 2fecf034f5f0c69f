// What the installer's windows share: the form of its windows (the pages and the two dialogs), and the
// frame of the five wizard pages (the window, the side picture `Picture1` and the buttons "< Назад",
// "Далее >", "Выход") with the pages' title and text. A page's table is the frame's controls plus its
// own. Portable (control tables only).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "forms/tables.h"

namespace install {

// A window of the installer: a fixed border, no task-bar button of its own, centred on the screen when
// first shown. Client size in twips; `icon` is a resource id, 0 for none.
forms::FormSpec DialogForm(const char* name, const char* caption, int clientWidth, int clientHeight,
                           forms::Border border, int icon, const forms::ControlSpec* controls, std::size_t count);

// A page's title ("Выберите папку для инсталляции:"): dark red Arial Black, larger on the welcome and
// finish pages; a page's text: transparent on the frame's background, wrapped at its width.
extern const forms::Font kTitleFont;       // Arial Black 14.25 pt
extern const forms::Font kLargeTitleFont;  // Arial Black 18 pt
inline constexpr forms::Colour kTitleColour = forms::kDarkRed;
inline constexpr unsigned kText = forms::kTransparent | forms::kWordWrap;

// The frame's window: its client size in twips, and its side picture `Picture1` at the left, which the
// uninstaller's window shares with the pages.
inline constexpr int kFrameWidth = 9525;
inline constexpr int kFrameHeight = 4845;
extern const forms::ControlSpec kSidePicture;

// Names of the frame's controls; the Next button is `next` on mainfrm and last, `nextb` elsewhere.
inline constexpr const char* kBack = "back";
inline constexpr const char* kExit = "exit";

// The table of one page. The Form keeps a reference to the FormSpec, so a PageSpec must outlive every
// window made from it: each page keeps its own in a function-local static.
class PageSpec {
 public:
  // `name` is the page's name ("mainfrm"), `nextName` the name of its Next button ("next" or "nextb"),
  // `own` the page's own controls. The frame's picture comes first, then the page's own controls, then
  // the three buttons, which is also the tab order.
  PageSpec(const char* name, const char* nextName, std::initializer_list<forms::ControlSpec> own);
  PageSpec(const PageSpec&) = delete;
  PageSpec& operator=(const PageSpec&) = delete;

  const forms::FormSpec& form() const { return form_; }

 private:
  std::vector<forms::ControlSpec> controls_;
  forms::FormSpec form_;
};

}  // namespace install
