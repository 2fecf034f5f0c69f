// A small window of every standard control kind, for proving the UI driver from outside the process.
// Each control echoes what reached it into a label, so a driver can read back that its click, typing
// or choice arrived as a user's would. Win32.
//
// A second, hidden top-level window carries the same caption and a button of the same text, as the
// hidden pages of a wizard do: a driver that picked it would show up in the main window's counter.
// "Позже" stands for work that ends a moment after the click: its label changes on a timer.
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

// Both top-level windows and the message box carry this caption, so a search by caption alone
// can't tell them apart.
constexpr wchar_t kCaption[] = L"Тестовое окно";
constexpr int kClientWidth = 480;
constexpr int kClientHeight = 360;

// An enumerator without a value counts on from the one before: kPress is 110, so kPresses is 111.
// OnCommand takes the id from the low word of WM_COMMAND, so ids must fit in 16 bits and stay
// unique within the main window.
enum Id : int {
  kNameLabel = 100, kNameEdit, kEcho,
  kPress = 110, kPresses, kDisabled, kNoClose,
  kCheck = 120,
  kGroup = 130, kOne, kTwo, kChoice,
  kList = 140, kListChoice, kListOpened,
  kCombo = 150, kComboChoice,
  kProgress = 160, kStep,
  kMessage = 170, kAnswer,
  kNotifyLabel = 180, kLabelClicks, kPlainLabel, kWindowClicks,
  kRich = 190,
  kLater = 200, kLaterDone,
};
constexpr UINT_PTR kLaterTimer = 1;
constexpr UINT kLaterMs = 300;

// Set at the start of WM_CREATE, since CreateWindowExW has not yet returned the handle to wWinMain
// when the controls are made. OnCommand and TwinProc reach the labels through it.
HWND gMain = nullptr;
HFONT gFont = nullptr;
int gPresses = 0;
int gLabelClicks = 0;
int gWindowClicks = 0;
int gLaterDone = 0;
WNDPROC gGroupProc = nullptr;

// GetDlgItem looks at direct children only: the labels are found, but kOne and kTwo, which live
// inside the group box, are not.
HWND Item(int id) { return GetDlgItem(gMain, id); }
void SetItemText(int id, const std::wstring& text) { SetWindowTextW(Item(id), text.c_str()); }

// The length excludes the terminating null, hence the extra character; the copied count then trims
// it. "C:\Tesk.txt" has 11 characters: a buffer of 12, cut back to 11.
std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// For a child window the menu argument of CreateWindowExW carries the control id. gFont must be
// set before the first call.
HWND Add(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
  HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(gFont), FALSE);
  return hwnd;
}

// The notification code is checked in every case because one control sends several: an edit also
// reports focus changes under the same id. kCheck and kRich have no case, so their state is read
// from the controls themselves.
void OnCommand(int id, int code, HWND control) {
  switch (id) {
    case kNameEdit:
      if (code == EN_CHANGE) SetItemText(kEcho, L"Эхо: " + TextOf(control));
      break;
    case kPress:
      if (code == BN_CLICKED) SetItemText(kPresses, L"Нажатий: " + std::to_wstring(++gPresses));
      break;
    // The button is disabled from the start, so a user's click never gets here. The text exposes a
    // press that arrived anyway, and gPresses stays as it was.
    case kDisabled:
      if (code == BN_CLICKED) SetItemText(kPresses, L"Нажата недоступная кнопка");
      break;
    case kNoClose:
      // As a page that must not be closed does it: the title bar's close button stops working.
      if (code == BN_CLICKED) RemoveMenu(GetSystemMenu(gMain, FALSE), SC_CLOSE, MF_BYCOMMAND);
      break;
    case kOne:
    case kTwo:
      if (code == BN_CLICKED) SetItemText(kChoice, std::wstring(L"Выбор: ") + (id == kOne ? L"Один" : L"Два"));
      break;
    case kList:
      // The system sends this for a user's choice, not for LB_SETCURSEL, so a driver that sets the
      // selection by message must send the notification too. With nothing selected LB_GETCURSEL
      // gives -1 and the label ends after the colon. LB_GETTEXT takes no buffer size: items must
      // fit in 64 characters with their null.
      if (code == LBN_SELCHANGE) {
        wchar_t item[64] = L"";
        const LRESULT sel = SendMessageW(control, LB_GETCURSEL, 0, 0);
        if (sel >= 0) SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
        SetItemText(kListChoice, std::wstring(L"Список: ") + item);
      } else if (code == LBN_DBLCLK) {
        wchar_t item[64] = L"";
        const LRESULT sel = SendMessageW(control, LB_GETCURSEL, 0, 0);
        if (sel >= 0) SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
        SetItemText(kListOpened, std::wstring(L"Открыто: ") + item);
      }
      break;
    case kCombo:
      if (code == CBN_SELCHANGE) {
        wchar_t item[64] = L"";
        const LRESULT sel = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (sel >= 0) SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
        SetItemText(kComboChoice, std::wstring(L"Цвет: ") + item);
      }
      break;
    case kStep:
      if (code == BN_CLICKED) SendMessageW(Item(kProgress), PBM_STEPIT, 0, 0);
      break;
    case kMessage:
      if (code == BN_CLICKED) {
        // The box runs its own message loop, so this handler doesn't return, and the answer label
        // doesn't change, until a button is pressed. The last text covers a box that failed to
        // open.
        const int answer = MessageBoxW(gMain, L"Файл сохранён.\nПродолжить?", kCaption, MB_YESNO | MB_ICONQUESTION);
        SetItemText(kAnswer, answer == IDYES ? L"Ответ: Да" : answer == IDNO ? L"Ответ: Нет" : L"Ответ: ?");
      }
      break;
    case kNotifyLabel:
      if (code == STN_CLICKED) SetItemText(kLabelClicks, L"Щелчков: " + std::to_wstring(++gLabelClicks));
      break;
    case kLater:
      // Setting a timer that is already running restarts it: two clicks within 300 ms raise the
      // counter once.
      if (code == BN_CLICKED) SetTimer(gMain, kLaterTimer, kLaterMs, nullptr);
      break;
    default:
      break;
  }
}

// A group box does not pass its children's notifications on; this one forwards them to the window.
LRESULT CALLBACK GroupProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COMMAND) return SendMessageW(GetParent(hwnd), msg, wparam, lparam);
  // The pointer SetWindowLongPtrW returned may be a handle rather than a plain address, so it must
  // go through CallWindowProcW.
  return CallWindowProcW(gGroupProc, hwnd, msg, wparam, lparam);
}

// Creation order matters: it gives the Tab order, and a driver's class-and-number selectors count
// in window order. "Static#2" is the echo label; a label inserted before it would shift every
// later number.
void CreateControls(HWND hwnd) {
  Add(hwnd, L"STATIC", L"Имя файла:", 0, 10, 12, 110, 20, kNameLabel);
  Add(hwnd, L"EDIT", L"C:\\Tesk.txt", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 120, 10, 200, 22, kNameEdit);
  Add(hwnd, L"STATIC", L"Эхо:", 0, 330, 12, 140, 20, kEcho);

  Add(hwnd, L"BUTTON", L"Нажми", WS_TABSTOP | BS_PUSHBUTTON, 10, 42, 100, 26, kPress);
  Add(hwnd, L"STATIC", L"Нажатий: 0", 0, 120, 47, 200, 20, kPresses);
  HWND disabled = Add(hwnd, L"BUTTON", L"Недоступно", WS_TABSTOP | BS_PUSHBUTTON, 10, 72, 100, 26, kDisabled);
  EnableWindow(disabled, FALSE);
  Add(hwnd, L"BUTTON", L"Флажок", WS_TABSTOP | BS_AUTOCHECKBOX, 120, 75, 150, 20, kCheck);

  HWND group = Add(hwnd, L"BUTTON", L"Группа", BS_GROUPBOX, 10, 104, 200, 76, kGroup);
  // Subclassed before the radio buttons exist, so that none of their notifications is lost.
  gGroupProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(group, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupProc)));
  // Coordinates are relative to the group box: 12,22 here is 22,126 in the window. WS_GROUP starts
  // the set in which checking one button clears the other.
  Add(group, L"BUTTON", L"Один", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 12, 22, 150, 20, kOne);
  Add(group, L"BUTTON", L"Два", BS_AUTORADIOBUTTON, 12, 46, 150, 20, kTwo);
  // BM_SETCHECK sends no BN_CLICKED, so the choice label below is created with the matching text.
  SendMessageW(GetDlgItem(group, kOne), BM_SETCHECK, BST_CHECKED, 0);
  Add(hwnd, L"STATIC", L"Выбор: Один", 0, 220, 130, 200, 20, kChoice);
  Add(hwnd, L"BUTTON", L"Без закрытия", WS_TABSTOP | BS_PUSHBUTTON, 220, 155, 130, 26, kNoClose);

  HWND list = Add(hwnd, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 190, 150, 66, kList);
  for (const wchar_t* item : {L"Альфа", L"Бета", L"Гамма"}) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  Add(hwnd, L"STATIC", L"Список:", 0, 170, 190, 150, 20, kListChoice);
  Add(hwnd, L"STATIC", L"Открыто:", 0, 330, 190, 140, 20, kListOpened);
  // This style has no edit field, so typing into it is refused by the driver. The height of 200
  // includes the dropped-down list.
  HWND combo = Add(hwnd, L"COMBOBOX", L"", WS_VSCROLL | CBS_DROPDOWNLIST, 170, 214, 140, 200, kCombo);
  for (const wchar_t* item : {L"Красный", L"Зелёный", L"Синий"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  Add(hwnd, L"STATIC", L"Цвет:", 0, 320, 217, 150, 20, kComboChoice);

  HWND progress = Add(hwnd, PROGRESS_CLASSW, L"", 0, 10, 268, 200, 20, kProgress);
  // From 30 in steps of 10, the first press of the step button gives 40 and the seventh reaches
  // 100.
  SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  SendMessageW(progress, PBM_SETSTEP, 10, 0);
  SendMessageW(progress, PBM_SETPOS, 30, 0);
  Add(hwnd, L"BUTTON", L"Шаг", WS_TABSTOP | BS_PUSHBUTTON, 220, 265, 80, 26, kStep);
  Add(hwnd, L"BUTTON", L"Сообщение", WS_TABSTOP | BS_PUSHBUTTON, 310, 265, 110, 26, kMessage);
  Add(hwnd, L"STATIC", L"Ответ:", 0, 310, 297, 160, 20, kAnswer);

  // Without SS_NOTIFY a label lets clicks through to the window, as the plain label below does: a
  // click there raises the window counter instead.
  Add(hwnd, L"STATIC", L"Щёлкни меня", SS_NOTIFY, 10, 300, 110, 20, kNotifyLabel);
  Add(hwnd, L"STATIC", L"Щелчков: 0", 0, 130, 300, 150, 20, kLabelClicks);
  Add(hwnd, L"STATIC", L"Фон", 0, 10, 330, 60, 20, kPlainLabel);
  Add(hwnd, L"STATIC", L"Окно: 0", 0, 80, 330, 150, 20, kWindowClicks);

  // The class comes from msftedit.dll, which wWinMain must load before it creates the main window.
  Add(hwnd, L"RICHEDIT50W", L"Строка один\r\nСтрока два",
      WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 330, 42, 140, 80, kRich);

  Add(hwnd, L"BUTTON", L"Позже", WS_TABSTOP | BS_PUSHBUTTON, 240, 328, 80, 26, kLater);
  Add(hwnd, L"STATIC", L"Позже:", 0, 330, 333, 140, 20, kLaterDone);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
      gMain = hwnd;
      CreateControls(hwnd);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_LBUTTONDOWN:
      SetItemText(kWindowClicks, L"Окно: " + std::to_wstring(++gWindowClicks));
      return 0;
    case WM_TIMER:
      if (wparam == kLaterTimer) {
        // A timer repeats until it is killed; this keeps it to one count.
        KillTimer(hwnd, kLaterTimer);
        SetItemText(kLaterDone, L"Позже: " + std::to_wstring(++gLaterDone));
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      // The exit code tells a driver how many presses of "Нажми" arrived.
      PostQuitMessage(gPresses);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

// The hidden twin: its button, if a driver ever reached it, marks the main window's counter.
LRESULT CALLBACK TwinProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Written through gMain, so it shows in the visible window, and gPresses is not raised.
  if (msg == WM_COMMAND && LOWORD(wparam) == kPress && HIWORD(wparam) == BN_CLICKED) {
    SetItemText(kPresses, L"Нажата кнопка скрытого окна");
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Each call needs its own class name, since the procedure belongs to the class. The window is
// created without WS_VISIBLE: the main one is shown later, the twin never.
HWND MakeWindow(const wchar_t* cls, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // The wanted client size goes in and the outer rectangle comes out, with negative left and top.
  // With 3-pixel borders, -3 to 483 gives a width of 486.
  RECT r = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  return CreateWindowExW(0, cls, kCaption, style, 40, 40, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, instance, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // A crash then ends the process instead of leaving it waiting behind a system error box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  gFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  // The twin first: it sits below the main window in Z order, as an earlier, hidden page would.
  HWND twin = MakeWindow(L"UidriverTestTwin", TwinProc, instance);
  Add(twin, L"BUTTON", L"Нажми", BS_PUSHBUTTON, 10, 10, 100, 26, kPress);
  HWND main = MakeWindow(L"UidriverTestWindow", MainProc, instance);
  // The window is shown even when the launcher asks for a hidden start, because the driver finds
  // visible windows only.
  ShowWindow(main, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(main);

  MSG m;
  // Ends on WM_QUIT (0) and on an error (-1) alike.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    // Gives Tab and arrow keys their dialog meaning; a message it has handled must not be
    // dispatched again.
    if (!IsDialogMessageW(main, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // TwinProc posts no quit message, so the loop's end depends on the main window alone. After
  // WM_QUIT, wParam holds gPresses: three presses exit with 3.
  DestroyWindow(twin);
  return static_cast<int>(m.wParam);
}
