// The input box: a small modal window of the layer's own, made from a table like every other one: the
// prompt, OK and "Отмена", and the text box. Win32.
#include <windows.h>

#include <optional>
#include <string>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

class InputForm final : public Form {
 public:
  InputForm(const FormSpec& spec, const std::string& initial) : Form(spec), initial_(initial) {
    OnClick("OK", [this] {
      result_ = textBox("Text1").Text();
      Hide();
    });
    OnClick("Cancel", [this] { Hide(); });
  }
  const std::optional<std::string>& result() const { return result_; }

 protected:
  void Load() override {
    TextBox& text = textBox("Text1");
    text.SetText(initial_);
    SendMessageW(text.hwnd(), EM_SETSEL, 0, -1);
  }
  bool QueryClose() override {  // the close box cancels, like "Отмена"
    Hide();
    return false;
  }

 private:
  std::string initial_;
  std::optional<std::string> result_;
};

}  // namespace

std::optional<std::string> InputBox(const Form* owner, const std::string& prompt, const std::string& title,
                                    const std::string& initial) {
  const std::string caption = title.empty() ? ProgramTitle() : title;
  // The text box comes right after the prompt: it is the first to take the focus.
  const ControlSpec controls[] = {
      // name     kind                 text            left  top   width height  look
      {"Prompt", Kind::Label,          prompt.c_str(), { 120,  120, 4335, 1215}, kWordWrap},
      {"Text1",  Kind::TextBox,        "",             { 120, 1440, 5715,  315}},
      {"OK",     Kind::CommandButton,  "OK",           {4560,  120, 1275,  375}, kDefault},
      {"Cancel", Kind::CommandButton,  "Отмена",       {4560,  600, 1275,  375}, kCancel},
  };
  FormSpec spec{};
  spec.name = "InputBox";
  spec.caption = caption.c_str();
  spec.clientWidth = 5955;
  spec.clientHeight = 1875;
  spec.border = Border::FixedDialog;
  spec.taskbar = false;
  spec.start = StartPosition::CentreOwner;
  spec.controls = controls;
  spec.controlCount = sizeof controls / sizeof controls[0];

  InputForm form(spec, initial);
  const HWND parent = owner != nullptr && owner->Created() ? owner->hwnd() : GetActiveWindow();
  ShowModalWithin(form, parent);
  form.Unload();
  return form.result();
}

}  // namespace forms
