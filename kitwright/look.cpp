// The one look of the pack creator's windows. Portable (control tables only).
#include "kitwright/look.h"

#include "kitwright/resource.h"

namespace kitwright {

// Defines the shared fonts and fills in the form description common to the wizard's windows. A
// caller supplies just the name, sizes, place and control table, so a change to border, background
// or icon made here reaches each window built through WizardForm.
const forms::Font kHeadingFont = {"Arial", 14.25f, true};
const forms::Font kInstructionFont = {"MS Sans Serif", 12.0f, true};
const forms::Font kButtonFont = {"Arial", 12.0f, true};

forms::FormSpec WizardForm(const char* name, int clientWidth, int clientHeight, int pinWidth, int pinHeight,
                           const forms::ControlSpec* controls, std::size_t count, int left, int top) {
  forms::FormSpec form;
  form.name = name;
  form.caption = kCaption;
  form.clientWidth = clientWidth;
  form.clientHeight = clientHeight;
  form.border = forms::Border::Sizable;
  form.minButton = true;
  form.maxButton = false;
  form.taskbar = true;
  // Manual placement is what gives `left` and `top` below their effect.
  form.start = forms::StartPosition::Manual;
  form.left = left;
  form.top = top;
  form.back = forms::kSysWindow;
  form.icon = IDI_KITWRIGHT;
  // The table is passed on as a pointer with its length, not copied here, so it has to stay alive
  // as long as the description is used.
  form.controls = controls;
  form.controlCount = count;
  form.pinWidth = pinWidth;
  form.pinHeight = pinHeight;
  return form;
}

}  // namespace kitwright
