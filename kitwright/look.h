// The one look of the pack creator's windows: caption, background, icon, fonts, graphical buttons and
// the sizable border pinned to each window's size. Portable (control tables only).
#pragma once

#include <cstddef>

#include "forms/tables.h"

namespace kitwright {

inline constexpr char kCaption[] = "Ordalis Install Kitwright";

extern const forms::Font kHeadingFont;      // "Шаг n из 5: ": Arial 14.25 pt bold
extern const forms::Font kInstructionFont;  // the step's instruction: MS Sans Serif 12 pt bold
extern const forms::Font kButtonFont;       // Arial 12 pt bold

// Buttons are graphical, in the system colour &H80000009&. (They carry no picture, so the mask colour
// &H00FFFFFF& of their layout has nothing to mask.)
inline constexpr unsigned kButton = forms::kGraphical;
inline constexpr forms::Colour kButtonBack = forms::kSysCaptionText;

// A window of the wizard: client area and pinned outer size in twips. It is placed by its Load (the
// start window by its table), so it starts at the manual place `left`, `top`.
forms::FormSpec WizardForm(const char* name, int clientWidth, int clientHeight, int pinWidth, int pinHeight,
                           const forms::ControlSpec* controls, std::size_t count, int left = 0, int top = 0);

// How far each step window lies from the one before it, in twips.
inline constexpr int kStepOffset = 1000;

}  // namespace kitwright
