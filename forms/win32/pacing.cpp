// The deadlines that the program's message loop keeps: the forms' timers, and the frames in which
// moved progress bars are repainted. Win32.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/win32/form.h"
#include "forms/win32/internal.h"

namespace forms {

namespace {

// SetTimer never fires sooner than 10 ms after the last expiry, and Windows at its default resolution
// rounds that up to about 15.6 ms: a timer of a few milliseconds would run several times too slowly.
// Each timer therefore keeps its own deadline, which the message loop waits for with a timeout; the
// system timer stays armed beside it at the nearest interval it can keep, so that the ticks go on (at
// that coarser pace) in modal loops that are not ours: a message box, a window being moved.
//
// Ticks keep a grid: the next deadline is one interval after the last one, not after the end of the
// last tick, so a late wake-up or a tick that took long costs no time over the run. A timer that fell
// behind by more than this (a message box was open) starts its grid again instead of catching up.
constexpr double kCatchUpMs = 100;
// Intervals below this are shorter than the system timer's default resolution: while a timer with
// such an interval runs, the resolution is raised to 1 ms, so that the loop's waits end on time.
constexpr int kFastIntervalMs = 16;

// A progress bar repaints itself whenever its position moves. Under Wine a themed bar takes some 16 ms
// to draw, so bars moved on every tick of a fast timer would spend each tick drawing and the timer
// would never keep its interval. The repaints that moving a bar causes are held back and made in
// frames: the next frame comes three times the time the last one took after it (so drawing takes at
// most a quarter of the time), and no sooner than a screen's refresh.
constexpr double kFrameMs = 16;

struct Pacer {
  std::vector<Timer*> armed;
  int fastTimers = 0;
  bool periodRaised = false;
  std::vector<HWND> heldBars;
  HWND moving = nullptr;  // the bar whose position is being set now
  bool held = false;      // its paint came while it was set, and was held back
  double nextFrame = 0;
};

Pacer& pacer() {
  static Pacer state;
  return state;
}

// The system timer's resolution, from winmm loaded out of the system folder on first use.
void RaisePeriod(bool raise) {
  Pacer& state = pacer();
  if (raise == state.periodRaised) return;
  using PeriodCall = UINT(WINAPI*)(UINT);
  static PeriodCall begin = nullptr;
  static PeriodCall end = nullptr;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    if (const HMODULE winmm = LoadSystemLibrary(L"winmm.dll")) {
      begin = reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
      end = reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
    }
  }
  if (begin == nullptr || end == nullptr) return;
  state.periodRaised = raise;
  (void)(raise ? begin(1) : end(1));
}

bool Holds(const std::vector<HWND>& bars, HWND bar) {
  return std::find(bars.begin(), bars.end(), bar) != bars.end();
}

}  // namespace

double NowMs() {
  static const double ticksPerMs = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// ---- Timer --------------------------------------------------------------------------------------------

Timer::Timer(Form& form, const ControlSpec& spec, UINT_PTR id)
    : form_(form), spec_(spec), id_(id), interval_(spec.value), enabled_((spec.style & kDisabled) == 0) {}

Timer::~Timer() { Track(false); }

void Timer::SetInterval(int ms) {
  interval_ = std::max(ms, 0);
  Arm();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Arm();
}

// Starts the count again from now, as SetTimer with the same id does, also from inside a tick.
void Timer::Arm() {
  const HWND hwnd = form_.hwnd();
  if (hwnd == nullptr || !enabled_) {
    Disarm();
    return;
  }
  due_ = NowMs() + interval_;
  Track(true);
  SetTimer(hwnd, id_, static_cast<UINT>(std::max(interval_, static_cast<int>(USER_TIMER_MINIMUM))), nullptr);
}

void Timer::Disarm() {
  if (form_.hwnd() != nullptr) KillTimer(form_.hwnd(), id_);
  Track(false);
}

void Timer::Track(bool armed) {
  Pacer& state = pacer();
  if (armed && !armed_) state.armed.push_back(this);
  if (!armed && armed_) state.armed.erase(std::find(state.armed.begin(), state.armed.end(), this));
  armed_ = armed;
  const bool fast = armed && interval_ < kFastIntervalMs;
  if (fast != fast_) state.fastTimers += fast ? 1 : -1;
  fast_ = fast;
  RaisePeriod(state.fastTimers > 0);
}

void Timer::Fire(double now) {
  // Inside its own tick (a message box of the tick is open) the tick is dropped and the grid kept.
  if (inTick_) return;
  due_ = std::max(due_, now - kCatchUpMs) + interval_;
  ImplOf(form_).RunTick(*this);
  // After a tick that took long the grid starts again from its end: the next tick comes at once, and
  // no run of ticks follows to make up for the time.
  const double after = NowMs();
  if (armed_ && after - due_ > kCatchUpMs) due_ = after;
}

void Timer::Expired() {
  // The system timer's message: a tick unless the deadline has not come yet (the loop ran the tick on
  // time already, or the count was started again since the message was posted).
  const double now = NowMs();
  if (armed_ && now + 0.5 >= due_) Fire(now);
}

// ---- The message loop's deadlines -----------------------------------------------------------------

bool RunDue() {
  Pacer& state = pacer();
  bool ran = false;
  const double now = NowMs();
  // A copy: a tick may arm, stop or destroy timers, its own included.
  const std::vector<Timer*> timers = state.armed;
  for (Timer* timer : timers) {
    if (std::find(state.armed.begin(), state.armed.end(), timer) == state.armed.end()) continue;
    if (timer->due_ > now) continue;
    timer->Fire(now);
    ran = true;
  }
  if (!state.heldBars.empty() && NowMs() >= state.nextFrame) {
    PaintHeldBars();
    ran = true;
  }
  return ran;
}

DWORD MsUntilNextDeadline() {
  const Pacer& state = pacer();
  double next = HUGE_VAL;
  for (const Timer* timer : state.armed) next = std::min(next, timer->due_);
  if (!state.heldBars.empty()) next = std::min(next, state.nextFrame);
  if (next == HUGE_VAL) return INFINITE;
  const double wait = std::ceil(next - NowMs());
  return wait <= 0 ? 0 : static_cast<DWORD>(std::min(wait, 60000.0));
}

// ---- Progress bars' repaints -------------------------------------------------------------------------

void MoveBar(HWND bar, int position, bool forward) {
  Pacer& state = pacer();
  // A bar that starts over is drawn with the next pass of the loop, right after the handler that set
  // it (and with where the handler left it: a bar set to 0 and then on in one tick never shows the 0).
  if (!forward) state.nextFrame = 0;
  state.moving = bar;
  state.held = false;
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  state.moving = nullptr;
  // A bar that only invalidates itself would paint at the next message: held back all the same.
  if (!state.held && GetUpdateRect(bar, nullptr, FALSE)) {
    ValidateRect(bar, nullptr);
    if (!Holds(state.heldBars, bar)) state.heldBars.push_back(bar);
  }
}

bool HoldBarPaint(HWND bar) {
  Pacer& state = pacer();
  if (bar != state.moving) return false;
  state.held = true;
  ValidateRect(bar, nullptr);
  if (!Holds(state.heldBars, bar)) state.heldBars.push_back(bar);
  return true;
}

void BarPainted(HWND bar) {
  Pacer& state = pacer();
  state.heldBars.erase(std::remove(state.heldBars.begin(), state.heldBars.end(), bar), state.heldBars.end());
}

void PaintHeldBars() {
  Pacer& state = pacer();
  const double start = NowMs();
  const std::vector<HWND> bars = state.heldBars;
  state.heldBars.clear();
  for (const HWND bar : bars) {
    if (!IsWindow(bar)) continue;
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
  }
  const double end = NowMs();
  state.nextFrame = end + std::max(kFrameMs, 3 * (end - start));
}

}  // namespace forms
