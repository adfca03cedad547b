#pragma once
// What the logic needs of the windowing layer, without a toolkit header: the work area,
// the mouse, idle handlers, calls into the main thread, fonts and modal results.
#include <functional>
#include <string>

namespace platform {

// Modal results of forms and message boxes.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrRetry = 4;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Left/top inclusive, right/bottom exclusive, as the screen reports its work area.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The part of the primary screen that windows may use (without task bars).
ScreenRect WorkArea();
// The mouse position in screen coordinates.
ScreenPoint MousePos();
// Tests fix both so that placements are repeatable.
void SetWorkAreaForTest(const ScreenRect& r);
void SetMousePosForTest(const ScreenPoint& p);
void ClearScreenOverridesForTest();

// Idle handling: the handler runs when the message loop has nothing else to do. Setting
// `done` to false asks to be called again at once; true waits for the next messages.
using IdleHandler = std::function<void(bool& done)>;
// Installs a handler and returns the one it replaced, so that a dialog can put it back.
IdleHandler SetIdleHandler(IdleHandler handler);
// Runs the installed handler once; false when none is installed. The message loop calls
// it; tests call it to stand in for the loop.
bool RunIdleHandler(bool& done);

// Runs `call` on the main thread and waits for it to finish; on the main thread it runs at
// once.
void RunInMainThread(const std::function<void()>& call);
bool IsMainThread();
// As RunInMainThread, but gives up when the main thread has not taken the call up within
// `milliseconds` (it then never runs); false in that case. Once started, the call runs to its
// end however long it takes (a user answering a box).
bool RunInMainThreadWithin(const std::function<void()>& call, int milliseconds);
// On the main thread, runs the calls that workers are waiting for; elsewhere nothing. A main
// thread that waits for a worker calls it so that the worker's calls do not wait for ever.
void ProcessMainThreadCalls();

// A font as the settings describe it.
struct FontSpec {
  std::string name = "Calibri";
  int size = 12;
  bool bold = false;
  int charset = 1;
  bool operator==(const FontSpec&) const = default;
};

} // namespace platform
