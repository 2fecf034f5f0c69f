// The frame the five wizard pages of the installer share: the window, the side picture `Picture1` and
// the buttons "< Назад", "Далее >", "Выход". A page's table is the frame's controls plus its own.
// Portable (control tables only).
#pragma once

#include <initializer_list>
#include <vector>

#include "forms/tables.h"

namespace install {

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
