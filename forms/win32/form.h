// The window layer: a Form makes real windows from its FormSpec table and routes their events to the
// handlers a page binds by control name. Win32.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/tables.h"
#include "text/win32/encoding.h"

struct IDropTarget;

namespace forms {

class Form;

// Thin wrappers over one child window each: every method is one or two messages. A wrapper never owns
// its HWND; the Form does. Texts are UTF-8.
class Control {
 public:
  Control(Form& form, const ControlSpec& spec, HWND hwnd) : form_(form), spec_(spec), hwnd_(hwnd) {}
  virtual ~Control() = default;

  HWND hwnd() const { return hwnd_; }
  const ControlSpec& spec() const { return spec_; }
  Form& form() const { return form_; }

  std::string Text() const;
  virtual void SetText(const std::string& text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  void SetFontSize(float points);  // keeps face and weight
  void SetFocus();

 protected:
  Form& form_;
  const ControlSpec& spec_;
  HWND hwnd_;
};

class Label : public Control {
 public:
  using Control::Control;
  void SetText(const std::string& text) override;  // an auto-sized label takes its new text's size
};

// Its Change handler runs whenever the text changes: typed by the user or set by SetText (setting the
// text it already has changes nothing and runs nothing).
class TextBox : public Control {
 public:
  using Control::Control;
  void SetText(const std::string& text) override;
  // Selects `length` characters from `start` (UTF-16 positions; -1 as length: to the end); with a
  // length of 0 it only places the caret.
  void SetSelection(int start, int length);
};

class CommandButton : public Control {
 public:
  using Control::Control;
  void Click();  // as the user's click: runs the Click handler
};

class OptionButton : public Control {
 public:
  using Control::Control;
  bool Checked() const;
  void SetChecked(bool checked);  // clears the other options of the group; runs no handler
};

class CheckBox : public Control {
 public:
  using Control::Control;
  int Value() const;           // 0 unchecked, 1 checked, 2 grey
  void SetValue(int value);
};

class ListBox : public Control {
 public:
  using Control::Control;
  void AddItem(const std::string& item);
  void Clear();
  int Count() const;
  std::string Item(int index) const;
  // The list's OLE drop target (a list made with kAcceptFiles), nullptr otherwise; the shell calls it,
  // tests may too. The list owns it.
  IDropTarget* dropTarget() const;
};

class PictureBox : public Control {
 public:
  using Control::Control;
};

class Frame : public Control {
 public:
  using Control::Control;
};

class Line : public Control {
 public:
  using Control::Control;
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  float Value() const { return value_; }  // exactly the value last set
  void SetValue(float value);  // clamped to 0 to 100

 private:
  float value_ = 0;
  int position_ = 0;  // the bar's own position, in hundredths of a per cent
};

class RichText : public Control {
 public:
  using Control::Control;
  // Loads a whole file: RTF (it begins with "{\rtf") shown formatted, anything else as plain text in
  // the ANSI code page. Returns false, and keeps the box as it was, when the file cannot be read. The
  // path is in the ANSI code page, as ProgramFolder gives it.
  bool LoadFile(const std::string& path);
  void SetRtf(const std::string& rtf);  // RTF source, UTF-8 or 7-bit with \'xx escapes
  // The text of the file last loaded, byte for byte as the file holds it (ANSI code page); the
  // control's own text would turn lone line feeds into CR LF.
  const std::string& FileText() const { return fileText_; }

 private:
  std::string fileText_;
};

// The drive list: one item per drive of the machine, "c:" style; its Change handler runs when the user
// picks a drive or SetDrive changes it.
class DriveList : public Control {
 public:
  DriveList(Form& form, const ControlSpec& spec, HWND hwnd);  // starts at the process's current drive
  std::string Drive() const;  // "c:"
  bool SetDrive(const std::string& drive);  // "C:", "c:\\", "c:" ...; false when there is no such drive
};

// The directory list. Its current path reads a drive root with its trailing backslash ("C:\") and any
// other folder without one ("C:\Program Files"). Moving succeeds only into an existing folder;
// otherwise the list keeps its previous path. A successful move runs the Change handler.
// The list shows the path's folders from the drive root down, then the folders inside the current one;
// a double click on one moves there. A new list starts at the process's current folder. Paths are
// UTF-8; a relative path counts from the process's current folder, "d:" alone is that drive's current
// folder. Moving to the path the list already has (letter case aside) succeeds and runs nothing.
class DirList : public Control {
 public:
  DirList(Form& form, const ControlSpec& spec, HWND hwnd);
  std::string Path() const { return path_; }
  bool SetPath(const std::string& path);
  // Moves to the current folder of `drive` ("d:"); false when the drive cannot be read.
  bool SetDrive(const std::string& drive);
  void Open(int item);  // moves to the folder of a list item, as a double click does

 private:
  void Fill();
  std::string path_;
  std::vector<std::string> itemPaths_;
};

// A timer of the window. It keeps its interval to the millisecond while the program's message loop
// runs, and ticks on at the system timer's coarser pace inside modal loops of the system (a message box,
// a window being moved). A tick never starts while another one is still running, also while that one
// shows a message box: ticks arriving meanwhile are dropped.
class Timer {
 public:
  Timer(Form& form, const ControlSpec& spec, UINT_PTR id);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  int Interval() const { return interval_; }
  // Can be called from inside the Tick handler; the count starts again from the call. An interval of 0
  // ticks as often as the loop comes round, after the messages that wait.
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const ControlSpec& spec() const { return spec_; }

 private:
  friend class Form;
  friend bool RunDue();
  friend DWORD MsUntilNextDeadline();
  void Arm();
  void Disarm();
  void Track(bool armed);
  void Fire(double now);
  void Expired();  // the system timer's message came
  Form& form_;
  const ControlSpec& spec_;
  UINT_PTR id_;
  int interval_;
  bool enabled_ = true;
  bool inTick_ = false;
  bool armed_ = false;
  bool fast_ = false;  // armed with an interval the default system timer cannot keep
  double due_ = 0;     // the next tick's deadline, on NowMs's clock
};

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
// The buttons of a message box, and the one the user pressed.
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

class Form {
 public:
  explicit Form(const FormSpec& spec);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const FormSpec& spec() const { return spec_; }
  HWND hwnd() const { return hwnd_; }
  bool Created() const { return hwnd_ != nullptr; }
  bool Visible() const;

  // Creates the window and its controls, hidden, and runs Load, once; nothing when already created.
  void Create();
  void Show();                 // creates on first show (placing the window as its spec says)
  // Shown modeless and owned by `owner`, so that it stays above it (a CentreOwner form created here is
  // centred on it).
  void Show(Form& owner);
  // Runs until the form is hidden or unloaded; the owner is disabled meanwhile and owns the window (a
  // CentreOwner form created here is centred on it).
  void ShowModal(Form& owner);
  void Hide();
  // Destroys the window; the next Show creates it afresh and runs Load again.
  void Unload();
  // Takes the icons of `other`'s window (both sizes) as this window's own; nothing while either is not
  // created.
  void SetIconFrom(const Form& other);

  // Outer position of the window on the screen, in twips; 0 and nothing while it is not created.
  int Left() const;
  int Top() const;
  void Move(int left, int top);

  // Controls by their table name. A form not created yet is created first (and runs Load), as reading
  // a window's control loads it. A wrong name or kind is a programming error and ends the program
  // with a message naming it.
  Control& control(std::string_view name);
  Label& label(std::string_view name);
  TextBox& textBox(std::string_view name);
  CommandButton& button(std::string_view name);
  OptionButton& option(std::string_view name);
  CheckBox& checkBox(std::string_view name);
  ListBox& listBox(std::string_view name);
  ProgressBar& progressBar(std::string_view name);
  RichText& richText(std::string_view name);
  DriveList& driveList(std::string_view name);
  DirList& dirList(std::string_view name);
  Timer& timer(std::string_view name);

 protected:
  virtual void Load() {}
  // Closing through the title bar or the system menu. Return true to let the window close; the
  // default ends the program, as every page of the installer and the wizard does.
  virtual bool QueryClose();

  // Event binding, done in the page's constructor; handlers are named <control>_<Event>.
  void OnClick(std::string_view control, std::function<void()> handler);
  void OnChange(std::string_view control, std::function<void()> handler);
  void OnMouseDown(std::string_view control, std::function<void()> handler);
  void OnTick(std::string_view timer, std::function<void()> handler);
  void OnFilesDropped(std::string_view list, std::function<void(const std::vector<std::string>&)> handler);

 private:
  struct Impl;
  friend struct Impl;
  friend class Timer;
  friend Impl& ImplOf(Form& form);
  friend LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK ControlProc(HWND, UINT, WPARAM, LPARAM);
  friend void ShowModalWithin(Form& form, HWND owner);
  void Bind(std::string_view control, const char* event);
  const FormSpec& spec_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

// Program-wide services.
// The first statement of every program's WinMain: restricts DLL loading to System32 (a DLL planted
// beside the exe never loads), then loads the control DLLs (comctl32, RichEdit) from there, starts OLE
// and learns the screen's DPI.
void InitProgram(const std::string& title);
int RunMessageLoop();                        // until EndProgram
// Runs the program's message loop, timers included, until `done` is true (checked before each message
// or tick) or `timeoutMs` have passed; returns `done`'s last answer. For tests and benchmarks that show a
// program's windows in their own process, and for a window that waits for another program meanwhile
// (`done` is asked at least every 100 ms).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
[[noreturn]] void EndProgram(int exitCode = 0);  // ends the program at once
const std::string& ProgramTitle();
std::string ProgramFolder();                 // the folder of the running exe, ANSI, no trailing "\"
std::string CurrentFolder();                 // the process's current folder, UTF-8

void MsgBox(const Form* owner, const std::string& text, MsgIcon icon = MsgIcon::None);
// A message box with the given buttons (the system's own, in the system's language: "Да" and "Нет" on a
// Russian system), the first one the default; closing a yes/no box without an answer is not offered.
MsgAnswer MsgBox(const Form* owner, const std::string& text, MsgIcon icon, MsgButtons buttons);
// The input box: nullopt when cancelled.
std::optional<std::string> InputBox(const Form* owner, const std::string& prompt, const std::string& title,
                                    const std::string& initial = "");
void Beep();  // the system's default sound
// Removes the Close command and the separator above it from the form's system menu (items 6 and 5 of
// the standard menu); the title bar's close box goes grey with it.
void RemoveCloseMenu(const Form& form);

// Twips to pixels and back for this screen (its DPI as InitProgram found it).
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

// The text encodings of the programs (text/win32/encoding.h), by the names the windows' code uses.
using text::AnsiToUtf8;
using text::Narrow;
using text::Utf8ToAnsi;
using text::Widen;

}  // namespace forms
