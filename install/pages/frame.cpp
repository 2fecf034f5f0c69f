// The installer's window form and its common page frame. Portable (control tables only).
#include "install/pages/frame.h"

#include "install/resource.h"

namespace install {

const forms::Font kTitleFont = {"Arial Black", 14.25f};
const forms::Font kLargeTitleFont = {"Arial Black", 18.0f};

// The side picture box takes the size of its bitmap (180 x 321 pixels); the twips are its size as laid
// out at 96 dots per inch.
const forms::ControlSpec kSidePicture = {"Picture1", forms::Kind::PictureBox, "", {0, 0, 2760, 4875},
                                         forms::kAutoSize, nullptr, forms::kNoColour, forms::kNoColour,
                                         nullptr, IDB_SIDEPICTURE};


forms::FormSpec DialogForm(const char* name, const char* caption, int clientWidth, int clientHeight,
                           forms::Border border, int icon, const forms::ControlSpec* controls, std::size_t count) {
  forms::FormSpec form{};
  form.name = name;
  form.caption = caption;
  form.clientWidth = clientWidth;
  form.clientHeight = clientHeight;
  form.border = border;
  form.minButton = false;
  form.maxButton = false;
  form.taskbar = false;
  form.start = forms::StartPosition::CentreScreen;
  form.icon = icon;
  form.controls = controls;
  form.controlCount = count;
  return form;
}

PageSpec::PageSpec(const char* name, const char* nextName, std::initializer_list<forms::ControlSpec> own) {
  using forms::Kind;
  controls_.push_back(kSidePicture);
  controls_.insert(controls_.end(), own.begin(), own.end());
  // name       kind                text        left  top   width height
  controls_.push_back({kBack, Kind::CommandButton, "< Назад", {2880, 4320, 2175, 495}});
  controls_.push_back({nextName, Kind::CommandButton, "Далее >", {5040, 4320, 2175, 495}});
  controls_.push_back({kExit, Kind::CommandButton, "Выход", {7200, 4320, 2175, 495}});

  form_ = DialogForm(name, "Ordalis", kFrameWidth, kFrameHeight, forms::Border::FixedDialog, IDI_INSTALL, controls_.data(),
                     controls_.size());
  form_.back = forms::kSysHighlightText;
}

}  // namespace install
