// The Form's own face: showing, hiding and moving its window, binding handlers by control name, and
// finding controls by name and by window. Win32.
#include <windows.h>

#include <string>
#include <unordered_map>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

// ---- Form ------------------------------------------------------------------------------------------

Form::Form(const FormSpec& spec) : spec_(spec), impl_(std::make_unique<Impl>(*this)) {}

// The window goes while impl_ still exists: members are destroyed after this body, and
// DestroyWindow sends WM_NCDESTROY through FormProc, which calls impl_->Handle.
Form::~Form() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool Form::Visible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_) != FALSE; }

// Safe to call repeatedly is the rule every lookup below relies on: an existing window, or one
// still being built, makes this return at once, so a lookup made from Load does not start a second
// creation. Load may itself call Unload, so callers test hwnd_ again afterwards.
void Form::Create() {
  if (hwnd_ != nullptr || impl_->creating) return;
  impl_->CreateWindowAndControls();
  Load();
}

void Form::Show() {
  Create();
  if (hwnd_ == nullptr) return;  // Load unloaded it
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void Form::Show(Form& owner) {
  const HWND ownerWindow = owner.Created() ? owner.hwnd() : nullptr;
  // The hint is set only around Create and cleared before Show, so a later creation does not pick
  // up an old owner.
  impl_->ownerHint = ownerWindow;
  if (hwnd_ == nullptr) {
    Create();
  } else if (ownerWindow != nullptr) {
    // For a top-level window GWLP_HWNDPARENT changes the owner, not the parent. When the new owner
    // has no window, this is skipped and the form keeps the owner it had.
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));
  }
  impl_->ownerHint = nullptr;
  Show();
}

// Runs a nested message loop that ends when a handler hides the form, when it is unloaded
// (WM_NCDESTROY clears hwnd_), or when PumpOne returns false.
void ShowModalWithin(Form& form, HWND owner) {
  Form::Impl& impl = *form.impl_;
  impl.ownerHint = owner;
  if (form.hwnd_ == nullptr) {
    form.Create();
  } else if (owner != nullptr) {
    SetWindowLongPtrW(form.hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  impl.ownerHint = nullptr;
  if (form.hwnd_ == nullptr) return;
  // Only an owner that was enabled is disabled and remembered. One already disabled, say by
  // another modal form, is therefore not enabled when this form ends.
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    impl.modalOwner = owner;
  }
  ShowWindow(form.hwnd_, SW_SHOW);
  UpdateWindow(form.hwnd_);
  // hwnd_ is read afresh on each turn, because the message just dispatched may have destroyed the
  // window.
  while (form.hwnd_ != nullptr && IsWindowVisible(form.hwnd_)) {
    if (!PumpOne()) break;
  }
  // Hide and Unload have already enabled the owner and cleared modalOwner; this covers the loop
  // ending in another way, such as PumpOne returning false.
  if (impl.modalOwner != nullptr) {
    EnableWindow(impl.modalOwner, TRUE);
    impl.modalOwner = nullptr;
  }
}

void Form::ShowModal(Form& owner) { ShowModalWithin(*this, owner.Created() ? owner.hwnd() : nullptr); }

void Form::Hide() {
  if (hwnd_ == nullptr) return;
  // The owner is enabled before the window goes, so that Windows hands the activation back to it.
  if (impl_->modalOwner != nullptr) {
    EnableWindow(impl_->modalOwner, TRUE);
    impl_->modalOwner = nullptr;
  }
  ShowWindow(hwnd_, SW_HIDE);
}

// Does not ask QueryClose; only WM_CLOSE does that before coming here. The owner is enabled first
// for the same reason as in Hide. DestroyWindow sends WM_NCDESTROY before it returns, and its
// handler sets hwnd_ to nullptr.
void Form::Unload() {
  if (hwnd_ == nullptr) return;
  if (impl_->modalOwner != nullptr) {
    EnableWindow(impl_->modalOwner, TRUE);
    impl_->modalOwner = nullptr;
  }
  DestroyWindow(hwnd_);
}

// The icon handles are passed on, not copied, so both windows share the same icons. Where the
// other window has none set, the 0 it answers clears this window's icon of that size.
void Form::SetIconFrom(const Form& other) {
  if (hwnd_ == nullptr || !other.Created()) return;
  for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
    const LRESULT icon = SendMessageW(other.hwnd(), WM_GETICON, size, 0);
    SendMessageW(hwnd_, WM_SETICON, size, icon);
  }
}

// 0 is also a real position, so a caller that must tell the two apart checks Created first.
int Form::Left() const {
  RECT rc;
  return hwnd_ != nullptr && GetWindowRect(hwnd_, &rc) ? PixelsToTwipsX(rc.left) : 0;
}

int Form::Top() const {
  RECT rc;
  return hwnd_ != nullptr && GetWindowRect(hwnd_, &rc) ? PixelsToTwipsY(rc.top) : 0;
}

void Form::Move(int left, int top) {
  if (hwnd_ == nullptr) return;
  // SWP_NOSIZE makes the two zero sizes ignored, and also makes Pin leave this change alone.
  SetWindowPos(hwnd_, nullptr, TwipsToPixelsX(left), TwipsToPixelsY(top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// EndProgram does not return, so no value is needed. An override that returns true lets WM_CLOSE
// go on to Unload.
bool Form::QueryClose() { EndProgram(); }

// Looks in the spec table rather than the slots, since pages bind in their constructor, before a
// window exists. Only the name is checked, not whether that kind of control raises the event.
void Form::Bind(std::string_view control, const char* event) {
  for (std::size_t i = 0; i < spec_.controlCount; ++i) {
    if (control == spec_.controls[i].name) return;
  }
  Fatal(std::string(spec_.name) + ": no control " + std::string(control) + " to bind " + event + " to");
}

// Handlers are kept per control name, one for each event: binding the same event again replaces
// the earlier handler and leaves the control's other events as they were.
void Form::OnClick(std::string_view control, std::function<void()> handler) {
  Bind(control, "Click");
  impl_->handlers[std::string(control)].click = std::move(handler);
}

void Form::OnChange(std::string_view control, std::function<void()> handler) {
  Bind(control, "Change");
  impl_->handlers[std::string(control)].change = std::move(handler);
}

void Form::OnMouseDown(std::string_view control, std::function<void()> handler) {
  Bind(control, "MouseDown");
  impl_->handlers[std::string(control)].mouseDown = std::move(handler);
}

// RunTick looks the handler up by the timer's name at each tick, so a new binding counts from the
// next tick on.
void Form::OnTick(std::string_view timer, std::function<void()> handler) {
  Bind(timer, "Tick");
  impl_->handlers[std::string(timer)].tick = std::move(handler);
}

void Form::OnFilesDropped(std::string_view list, std::function<void(const std::vector<std::string>&)> handler) {
  Bind(list, "FilesDropped");
  impl_->handlers[std::string(list)].files = std::move(handler);
}

namespace {

// The static_cast checks nothing at run time, so the kind comparison before it is what keeps a
// wrong type from being returned. Asking label() for a text box ends with "<form>: <name> is not a
// label".
template <typename T>
T& Typed(const char* formName, Slot* slot, std::string_view name, Kind kind, const char* kindName) {
  if (slot == nullptr) Fatal(std::string(formName) + ": no control " + std::string(name));
  if (slot->spec->kind != kind) Fatal(std::string(formName) + ": " + std::string(name) + " is not a " + kindName);
  return static_cast<T&>(*slot->control);
}

}  // namespace

// Create comes first because the slots are searched for live controls. The control can still be
// missing if Load unloaded the form or its creation is under way, hence the second half of the
// message.
Control& Form::control(std::string_view name) {
  Create();
  Slot* slot = impl_->SlotByName(name);
  if (slot == nullptr || slot->control == nullptr) {
    Fatal(std::string(spec_.name) + ": no control " + std::string(name) + " (or the form is not created)");
  }
  return *slot->control;
}

Label& Form::label(std::string_view name) {
  Create();
  return Typed<Label>(spec_.name, impl_->SlotByName(name), name, Kind::Label, "label");
}
TextBox& Form::textBox(std::string_view name) {
  Create();
  return Typed<TextBox>(spec_.name, impl_->SlotByName(name), name, Kind::TextBox, "text box");
}
CommandButton& Form::button(std::string_view name) {
  Create();
  return Typed<CommandButton>(spec_.name, impl_->SlotByName(name), name, Kind::CommandButton, "command button");
}
OptionButton& Form::option(std::string_view name) {
  Create();
  return Typed<OptionButton>(spec_.name, impl_->SlotByName(name), name, Kind::OptionButton, "option button");
}
CheckBox& Form::checkBox(std::string_view name) {
  Create();
  return Typed<CheckBox>(spec_.name, impl_->SlotByName(name), name, Kind::CheckBox, "check box");
}
ListBox& Form::listBox(std::string_view name) {
  Create();
  return Typed<ListBox>(spec_.name, impl_->SlotByName(name), name, Kind::ListBox, "list box");
}
ProgressBar& Form::progressBar(std::string_view name) {
  Create();
  return Typed<ProgressBar>(spec_.name, impl_->SlotByName(name), name, Kind::ProgressBar, "progress bar");
}
RichText& Form::richText(std::string_view name) {
  Create();
  return Typed<RichText>(spec_.name, impl_->SlotByName(name), name, Kind::RichText, "rich-text box");
}
DriveList& Form::driveList(std::string_view name) {
  Create();
  return Typed<DriveList>(spec_.name, impl_->SlotByName(name), name, Kind::DriveList, "drive list");
}
DirList& Form::dirList(std::string_view name) {
  Create();
  return Typed<DirList>(spec_.name, impl_->SlotByName(name), name, Kind::DirList, "directory list");
}

// Timers are searched in their own list, by the name in their spec.
Timer& Form::timer(std::string_view name) {
  Create();
  for (auto& timer : impl_->timers) {
    if (name == timer->spec().name) return *timer;
  }
  Fatal(std::string(spec_.name) + ": no timer " + std::string(name));
}

// ---- Lookup ------------------------------------------------------------------------------------------

// The slots of the control windows, by window. A table in the process rather than a window property:
// every message of every control looks its slot up, and under Wine each property lookup is a call to
// the server.
std::unordered_map<HWND, Slot*>& SlotsByWindow() {
  // The table holds plain pointers: an entry has to be removed before its Slot moves or is
  // destroyed, or SlotOfWindow would return a dangling pointer.
  static std::unordered_map<HWND, Slot*> slots;
  return slots;
}

Slot* Form::Impl::SlotByName(std::string_view name) {
  for (Slot& slot : slots) {
    if (slot.spec != nullptr && name == slot.spec->name) return &slot;
  }
  return nullptr;
}

// Null is an ordinary input here: DialogKey passes on GetFocus, which returns null when no window
// of this thread has the focus.
Slot* SlotOfWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  const auto& slots = SlotsByWindow();
  const auto found = slots.find(hwnd);
  return found != slots.end() ? found->second : nullptr;
}

// The table covers the windows of all forms, so a slot found there may belong to another one. With
// index 2, its address is compared with this form's slots[2], and a mismatch gives nullptr. The
// bounds test must come first, as the other form may have more slots.
Slot* Form::Impl::SlotOf(HWND child) {
  Slot* slot = SlotOfWindow(child);
  if (slot == nullptr || slot->index >= slots.size() || &slots[slot->index] != slot) return nullptr;
  return slot;
}

// A result other than nullptr means only that some event of this name was bound; callers still
// test the handler they want.
Handlers* Form::Impl::HandlersOf(const Slot& slot) {
  const auto found = handlers.find(std::string_view(slot.spec->name));
  return found != handlers.end() ? &found->second : nullptr;
}

}  // namespace forms
