// The installer's common page frame. Portable (control tables only).
#include "install/frame.h"

#include "install/resource.h"

namespace install {

namespace {

using forms::Kind;

// The side picture box takes the size of its bitmap (180 x 321 pixels); the twips are its size as laid
// out at 96 dots per inch.
const forms::ControlSpec kPicture = {"Picture1", Kind::PictureBox, "", {0, 0, 2760, 4875},
                                     forms::kAutoSize, nullptr, forms::kNoColour, forms::kNoColour,
                                     nullptr, IDB_SIDEPICTURE};

}  // namespace

PageSpec::PageSpec(const char* name, const char* nextName, std::initializer_list<forms::ControlSpec> own) {
  controls_.push_back(kPicture);
  controls_.insert(controls_.end(), own.begin(), own.end());
  // name       kind                text        left  top   width height
  controls_.push_back({kBack, Kind::CommandButton, "< Назад", {2880, 4320, 2175, 495}});
  controls_.push_back({nextName, Kind::CommandButton, "Далее >", {5040, 4320, 2175, 495}});
  controls_.push_back({kExit, Kind::CommandButton, "Выход", {7200, 4320, 2175, 495}});

  form_.name = name;
  form_.caption = "Ordalis";
  form_.clientWidth = 9525;
  form_.clientHeight = 4845;
  form_.border = forms::Border::FixedDialog;
  form_.minButton = false;
  form_.maxButton = false;
  form_.taskbar = false;
  form_.start = forms::StartPosition::CentreScreen;
  form_.back = forms::kSysHighlightText;
  form_.icon = IDI_INSTALL;
  form_.controls = controls_.data();
  form_.controlCount = controls_.size();
}

}  // namespace install
