// The welcome page `mainfrm`. Win32.
#include "install/pages/mainfrm.h"

#include "install/pages/app.h"
#include "install/pages/frame.h"

namespace install {

namespace {

using forms::Kind;

// Controls of the welcome page inside the frame. Label1 and Label2 get their texts at load.
const PageSpec& Page() {
  static const PageSpec page("mainfrm", "next", {
    // name     kind            text  left  top   width height  look
    {"Label1",  Kind::Label,    "",   {3240,  240, 6015, 1575}, kText | forms::kCentred, &kLargeTitleFont, kTitleColour},
    {"Label2",  Kind::Label,    "",   {3240, 1320, 5655, 1575}, kText},
    {"Label3",  Kind::Label,
     "Данный мастер поможет Вам конкретно установить продукт. Следуйте инструкциям, которые будет "
     "отображать мастер в процессе установки, и она пройдёт удачно.",
                                      {3240, 2160, 5655,  735}, kText},
    {"Label4",  Kind::Label,    "Для начала установки нажмите кнопку \"Далее\".",
                                      {3240, 2880, 5655,  735}, kText},
    // The description files are read through these boxes; they are never shown.
    {"Config",  Kind::RichText, "",   {3000,  240,  375,  375}, forms::kHidden},
    {"Regist",  Kind::RichText, "",   {3360,  240,  375,  375}, forms::kHidden},
    {"libcfg",  Kind::RichText, "",   {3000,  600,  375,  375}, forms::kHidden},
  });
  return page;
}

const char* BoxName(DescriptionFile file) {
  switch (file) {
    case DescriptionFile::Deploy: return "Config";
    case DescriptionFile::Registry: return "Regist";
    case DescriptionFile::Libraries: return "libcfg";
  }
  return "";
}

// Each box loads its file's full path; the loaders then take the file's own text from it. The box's
// control text would not do: it turns lone line feeds into CR LF, while packs rely on the records being
// cut from the bytes as written.
class HiddenBoxes : public DescriptionBoxes {
 public:
  HiddenBoxes(forms::Form& page, const std::string& folder) : page_(page), folder_(folder) {}

  bool Load(DescriptionFile file) override {
    return page_.richText(BoxName(file)).LoadFile(DescriptionPath(folder_, file));
  }
  const std::string& Text(DescriptionFile file) override { return page_.richText(BoxName(file)).FileText(); }

 private:
  forms::Form& page_;
  const std::string& folder_;
};

}  // namespace

const forms::FormSpec& MainfrmSpec() { return Page().form(); }

Mainfrm::Mainfrm(App& app) : forms::Form(MainfrmSpec()), app_(app) {
  OnClick("next", [this] { next_Click(); });
  OnClick(kExit, [this] { exit_Click(); });
}

void Mainfrm::Load() {
  button(kBack).SetEnabled(false);
  HiddenBoxes boxes(*this, app_.folder());
  startupFailure_ = LoadDescription(boxes, description_);
  if (startupFailure_) return;
  label("Label1").SetText(WelcomeTitle(forms::AnsiToUtf8(description_.ProductName)));
  label("Label2").SetText(WelcomeText(forms::AnsiToUtf8(description_.CompanyName)));
}

void Mainfrm::next_Click() { app_.GoTo(*this, app_.cont()); }

void Mainfrm::exit_Click() { app_.End(); }

}  // namespace install
