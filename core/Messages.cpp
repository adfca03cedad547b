/*
 * Sends messages and diagnostics to a box, a store or stderr, depending on the thread that raises
 * them. While LoopMessages::Keep runs a range, its messages collect in a list of that thread; Show
 * later replays them in the order of the ranges. Outside a range the main thread opens a box and a
 * worker writes to stderr. The box geometry is worked out by functions that touch no window, so
 * the forms apply the numbers themselves.
 */
#include "core/Messages.h"
#include "core/LoopMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "core/Globals.h"
#include "platform/ui/InfoBox.h"

platform::FontSpec DialogFont;

int64_t DebugEventCounter = 0;
int32_t DebugStopCount = 0;
bool DebugOptions[6] = {false, false, false, false, false, false};

namespace {
bool debugOn = false;

// The margin the buttons keep from the box's right edge.
constexpr int kButtonMargin = 16;
// Yes and No take this width in boxes up to 400 pixels wide, so that three buttons fit.
constexpr int kYesNoNarrowWidth = 70;

// The messages of the range this thread is running, while LoopMessages::Keep runs it.
thread_local std::vector<LoopMessages::Message>* keptHere = nullptr;

// A message met where no window may open and nothing keeps it: a worker never shows one.
bool KeptOrOffMainThread(bool debug, const std::string& text) {
  // This test comes before the thread test, so a range run on the main thread also keeps its
  // messages instead of opening boxes. The debug flag goes along so that Show can replay each
  // through the routine it came from.
  if (keptHere) {
    keptHere->push_back({debug, text});
    return true;
  }
  if (platform::IsMainThread()) return false;
  std::fprintf(stderr, "message on a worker thread, not shown: %s\n", text.c_str());
  return true;
}

std::string WithValues(const std::string& text, std::initializer_list<double> values) {
  std::string out = text;
  for (double v : values)
    out += "  " + RealToStr(10, v);
  return out;
}
} // namespace

void ShowMsg(const std::string& text) {
  if (KeptOrOffMainThread(false, text)) return;
  platform::ScreenPoint mouse = platform::MousePos();
  // The last argument clears the placed mark, without which the shared box would stay where it
  // last stood.
  ShowMessageBox(text, false, false, 6, mouse.y, mouse.x, true);
}

void LoopMessages::Keep(std::size_t begin, FunctionRef<void()> work) {
  std::vector<Message> mine;
  // Declared before File and so destroyed after it: the messages are filed first, then the
  // thread's former list returns. A nested Keep therefore hands back the outer range's list, also
  // when work throws.
  struct Restore {
    std::vector<Message>* outer;
    ~Restore() { keptHere = outer; }
  } restore{keptHere};
  keptHere = &mine;
  // What a range met before it failed is kept too.
  struct File {
    LoopMessages& to;
    std::size_t begin;
    std::vector<Message>& mine;
    ~File() {
      if (mine.empty()) return;
      std::lock_guard<std::mutex> g(to.lock_);
      to.kept_.emplace_back(begin, std::move(mine));
    }
  } file{*this, begin, mine};
  work();
}

void LoopMessages::Show() {
  std::vector<std::pair<std::size_t, std::vector<Message>>> kept;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The list is taken out under the lock and shown after its release, as a box can stay open for
    // long and other threads may still be filing ranges.
    kept.swap(kept_);
  }
  // Ranges finish in no fixed order; sorting by begin restores the loop's order. Stability keeps
  // ranges with equal begins in the order they were filed.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& range : kept)
    for (Message& m : range.second)
      if (m.debug)
        DebugWarn(m.text);
      else
        ShowMsg(m.text);
}

int MessageBoxAt(const std::string& text, bool withCancel, bool withNo, int mode, int y, int x) {
  return ShowMessageBox(text, withCancel, withNo, mode, y, x, false);
}

int InformationBox(const std::string& text, bool withCancel) {
  return platform::ShowInformationBox(text, withCancel);
}

Placement PlaceRect(int left, int top, int w, int h, bool hasOk, platform::ScreenPoint okCentre,
                    int x, int y, int mode, const platform::ScreenRect& workArea) {
  // Mode 6 aims at the OK button; without one, the form's bottom right corner goes to the point
  // instead.
  if (mode == 6 && !hasOk) mode = 5;
  int newLeft;
  int newTop;
  switch (mode) {
  case 0:
    newLeft = x;
    newTop = y - h / 2;
    break;
  case 1:
    newLeft = x - w / 2;
    newTop = y - h;
    break;
  case 2:
    newLeft = x - w / 2;
    newTop = y;
    break;
  case 3:
    newLeft = x - w;
    newTop = y;
    break;
  case 4:
    newLeft = x - w;
    newTop = y - h / 2;
    break;
  case 5:
    newLeft = x - w;
    newTop = y - h;
    break;
  // With x = 500 and the OK centre 60 pixels into the form, left becomes 415 and the centre lands
  // at 475.
  case 6:
    // The OK button sits just left of the mouse, so a confirming click is a short move.
    newLeft = x - 25 - okCentre.x;
    newTop = y - okCentre.y;
    break;
  case 7:
    newLeft = x - w / 2;
    newTop = y - h / 2;
    break;
  // PlaceDialog passes 8 to centre a form in the work area.
  default:
    newLeft = workArea.left + (workArea.Width() - w) / 2;
    newTop = workArea.top + (workArea.Height() - h) / 2;
    break;
  }
  // Small moves are left out so that a form shown again near the same point does not jitter.
  if (std::abs(newLeft - left) > 5) left = newLeft;
  // Each axis is judged alone: a shift of 5 pixels is dropped, one of 6 is made.
  if (std::abs(newTop - top) > 5) top = newTop;

  // Runs after the jitter rule, so fitting the work area has the last word. A form too large for a
  // 5 pixel margin on both sides is centred: 1100 in a span of 1000 starts 50 before the low edge.
  auto keepInside = [](int& pos, int size, int low, int high) {
    if (size > (high - low) - 10) {
      pos = low + ((high - low) - size) / 2;
      return;
    }
    if (pos + size > high - 5) pos = high - 5 - size;
    if (pos < low + 5) pos = low + 5;
  };
  keepInside(left, w, workArea.left, workArea.right);
  keepInside(top, h, workArea.top, workArea.bottom);
  return {left, top};
}

MessageBoxGeometry MessageBoxLayout(int textWidth, int labelLeft, int cancelWidth, bool withCancel,
                                    bool withNo, const platform::ScreenRect& workArea) {
  MessageBoxGeometry g;
  int e = textWidth + labelLeft + 20;
  if (e > workArea.Width() / 2) e = workArea.Width() / 2;
  // The minimum is applied after the cap of half the work area and wins over it. A text of 200
  // with the label at 16 asks for 236, which becomes 286 with Cancel.
  int least = withCancel ? 286 : 180;
  if (e < least) e = least;
  g.width = e;
  g.labelWidth = e - labelLeft - 10;

  int yesNoWidth = e < 401 ? kYesNoNarrowWidth : cancelWidth;
  int cancelLeft = e - cancelWidth - kButtonMargin;
  g.yes = {withCancel || withNo, labelLeft, yesNoWidth};
  g.no = {withNo, 0, yesNoWidth};
  // Cancel is hidden just for a plain Yes/No question, where No takes its place. With neither flag
  // it is the single button and reads "Ok".
  g.cancel = {!withNo || withCancel, cancelLeft, cancelWidth};
  if (withNo && withCancel) {
    // In a box 286 wide with Cancel 75 wide, Yes spans 16 to 86, No 98 to 168 and Cancel 195 to
    // 270.
    g.no.left = e / 2 - yesNoWidth / 2 - 10;
  } else if (withNo) {
    g.no.left = cancelLeft;
  }
  g.cancelCaption = withCancel ? "Cancel" : "Ok";
  return g;
}

int MessageBoxHeight(int labelHeight, const platform::ScreenRect& workArea) {
  // The 100 holds the margins and the button row; when the height is capped, ShowMessageBox
  // shortens the label to match.
  int h = labelHeight + 100;
  return h > workArea.Height() ? workArea.Height() : h;
}

bool DebugOn() {
  return debugOn;
}
void SetDebugOn(bool on) {
  debugOn = on;
}

void DebugWarn(const std::string& text) {
  if (!debugOn) return;
  // Keeping comes before the stop count, so a kept message is measured against the counter as it
  // stands when Show replays it.
  if (KeptOrOffMainThread(true, text)) return;
  // A stop count lets service staff skip the boxes up to the event they are hunting.
  if (DebugEventCounter > 0 && DebugEventCounter < DebugStopCount) return;
  ShowDebugBox(text);
}

void DebugWarn1(const std::string& text, double a) {
  // Testing the switch here spares formatting the values while diagnostics are off.
  if (debugOn) DebugWarn(WithValues(text, {a}));
}
void DebugWarn2(const std::string& text, double a, double b) {
  if (debugOn) DebugWarn(WithValues(text, {a, b}));
}
void DebugWarn3(const std::string& text, double a, double b, double c) {
  if (debugOn) DebugWarn(WithValues(text, {a, b, c}));
}
void DebugWarn5(const std::string& text, double a, double b, double c, double d, double e) {
  if (debugOn) DebugWarn(WithValues(text, {a, b, c, d, e}));
}

bool ReadWholeNumber(const std::string& text, int32_t& value) {
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return false;
  std::string digits = text.substr(begin, end - begin + 1);
  size_t first = (digits[0] == '+' || digits[0] == '-') ? 1 : 0;
  if (first == digits.size()) return false;
  // Checked by hand because strtoll would read "12a" as 12 and skip leading tabs.
  for (size_t i = first; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  if (errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}
