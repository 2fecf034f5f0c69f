// A window as data: the control tables of every window of the three programs. Portable: no platform
// header, so the tables (and checks on them) build and run natively too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace forms {

// Colour codes as the layout tables write them: 0x80000000 | n is the system colour n (the index the
// platform's GetSysColor takes), anything else is 0x00BBGGRR.
using Colour = std::uint32_t;
constexpr Colour kNoColour = 0xFFFFFFFFu;  // the control class's own colour
constexpr Colour kDarkRed = 0x00000080u;
constexpr Colour kWhite = 0x00FFFFFFu;
constexpr Colour kSysWindow = 0x80000005u;         // window background
constexpr Colour kSysWindowText = 0x80000008u;     // window text
constexpr Colour kSysCaptionText = 0x80000009u;    // title bar text
constexpr Colour kSysHighlightText = 0x8000000Eu;  // highlighted text
constexpr Colour kSysButtonFace = 0x8000000Fu;     // button face

constexpr bool IsSystemColour(Colour c) { return c != kNoColour && (c & 0x80000000u) != 0; }
constexpr int SystemColourIndex(Colour c) { return static_cast<int>(c & 0xFFu); }

// A font as the tables give it. Every font of the programs uses the Cyrillic character set.
struct Font {
  const char* face;
  float points;
  bool bold = false;
};

enum class Kind {
  Label,          // STATIC
  TextBox,        // EDIT
  CommandButton,  // BUTTON
  OptionButton,   // BUTTON, radio; the option buttons of one container form one group
  CheckBox,       // BUTTON, three-state (value 0, 1 or 2 = grey)
  ListBox,        // LISTBOX; a non-empty text is its first item ("<сюда>")
  PictureBox,     // STATIC holding a bitmap
  Frame,          // BUTTON, group box; controls name it as their container
  Line,           // a drawn line: place is (x1, y1) and the extent (x2 - x1, y2 - y1)
  DriveList,      // COMBOBOX, drop-down list of the machine's drives
  DirList,        // LISTBOX of the folders of the current path
  Timer,          // no window; value is the interval in ms
  ProgressBar,    // msctls_progress32, 0 to 100 with fractional values
  RichText,       // RichEdit
};

// Style bits of a control; combine with |.
enum Style : unsigned {
  kTransparent = 1u << 0,  // label: the window's background shows through
  kHidden = 1u << 1,       // not visible initially
  kDisabled = 1u << 2,     // not enabled initially
  kCentred = 1u << 3,      // text centred
  kAutoSize = 1u << 4,     // label: sized to its text; the table's width and height are ignored
                           // (a picture box always takes its picture's size)
  kGraphical = 1u << 5,    // command button drawn flat in its back colour
  kMultiLine = 1u << 6,    // text box with several lines
  kWordWrap = 1u << 7,     // label text wraps at the control's width
  kChecked = 1u << 8,      // option button chosen initially
  kAcceptFiles = 1u << 9,  // list box: takes files dropped from the shell (OLE and WM_DROPFILES)
  kReadOnly = 1u << 10,    // text box or rich-text box the user cannot edit
  kScrollBars = 1u << 11,  // multi-line text box or rich-text box with a vertical scroll bar
  kDefault = 1u << 12,     // command button pressed by Enter
  kCancel = 1u << 13,      // command button pressed by Esc
  kPathEllipsis = 1u << 14,  // label on one line: a path too long for it loses folders in its middle
                             // ("C:\...\pack_12"); its text stays whole
};

// Position and size in twips (1/1440 inch), relative to the client area of the window or of the
// control's container.
struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct ControlSpec {
  const char* name;  // as in the layout table: "Label1", "nextb", "Text1(0)"
  Kind kind;
  const char* text;  // UTF-8
  Twips place;
  unsigned style = 0;
  const Font* font = nullptr;  // nullptr: the window's default font
  Colour fore = kNoColour;
  Colour back = kNoColour;
  const char* container = nullptr;  // the name of the Frame or PictureBox that holds the control
  int value = 0;  // Timer: interval in ms; CheckBox: initial value 0, 1 or 2; PictureBox: bitmap id
};

enum class Border {
  FixedDialog,  // thin dialog frame, not resizable
  FixedSingle,  // single frame, not resizable
  Sizable,      // resizable frame
};

enum class StartPosition {
  Manual,        // at `left`, `top`: the client area's top-left corner on the screen, in twips
  CentreScreen,  // centred on the screen when first shown
  CentreOwner,   // centred on the owner window, on the screen when there is none
};

struct FormSpec {
  const char* name;     // "mainfrm", "Form1"
  const char* caption;  // UTF-8
  int clientWidth;      // twips
  int clientHeight;     // twips
  Border border = Border::FixedDialog;
  bool minButton = false;
  bool maxButton = false;
  bool taskbar = true;  // a task-bar button of its own
  StartPosition start = StartPosition::CentreScreen;
  int left = 0;  // Manual placement, twips
  int top = 0;
  Colour back = kNoColour;  // kNoColour: the button face colour
  int icon = 0;             // icon resource id; 0: none
  const ControlSpec* controls = nullptr;
  std::size_t controlCount = 0;
  Font font = {"MS Sans Serif", 8.25f, false};  // the default font of the window's controls
  int pinWidth = 0;   // the window's outer size, pinned after every change of size (twips);
  int pinHeight = 0;  // 0: not pinned
};

// Twips to pixels for a screen of `dpi` dots per inch, rounded to the nearest pixel.
constexpr int TwipsToPixels(int twips, int dpi) {
  const long long scaled = static_cast<long long>(twips) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}

}  // namespace forms
