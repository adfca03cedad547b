/*
 * Builds panels of points and circles from the positions and button presses of a digitising puck,
 * shows them while they grow and turns them into nest panels. A reader thread asks the device for
 * a position, decodes the answer, applies the buttons to the current panel and has the main thread
 * redraw. Point edits made by the window touch the same panel, so they run between PauseReader and
 * ResumeReader. Positions are kept in encoder counts and divided by the x and y scales to give
 * millimetres, while circle radii are kept in millimetres. ShowDigitiser resets the shared state
 * before the reader starts and joins the reader before it frees the panels.
 */
#include "machine/boards/Digitiser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefDisplay.h"
#include "core/Spline.h"
#include "core/Units.h"
#include "core/maths.h"
#include "machine/boards/PicConnect.h"
#include "machine/link/ComPort.h"
#include "machine/link/UsbLink.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Ui.h"

DigitiseWindow Digitise;
DigitiseCallbacks DigitiseHooks;
uint8_t DigitiserDeviceVersion = 0;

namespace {

// Counts per millimetre: 1000 mm is 6410 counts in x and 16000 in y. They replace stored scales
// that are near zero, and calibration accepts only scales close to them.
constexpr double DefaultXScale = 6.41;
constexpr double DefaultYScale = 16;
// The square root is about 3162 counts, so at the default scales a click reaches a segment up to
// about 490 mm away in x but only 198 mm in y.
constexpr double InsertReach = 1e7; // squared counts
// Failed reads in a row; one good position packet sets the count back to 0.
constexpr int FailureLimit = 5;

// Set only while ShowDigitiser has its thread. Where it is null, the pause does not wait and a
// redraw request draws at once.
TReadEncoderThread* reader = nullptr;

void SendFrame(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    DigitiserSendByte(b);
}

void SendPositionRequest() {
  SendFrame({1, 15});
}

// A call of the reader into the main thread. While the reader waits for it, it counts as
// held: it touches no panel before it has looked at the pause counter again, and the main
// thread may be inside an event handler from which the reader's call cannot be taken up.
void InMainThread(const std::function<void()>& call) {
  Digitise.readerWaiting = true;
  platform::RunInMainThread(call);
  Digitise.readerWaiting = false;
}

// The hooks are looked at on the main thread only: the window sets and clears them there.
void Call(void (*DigitiseCallbacks::*hook)()) {
  InMainThread([hook] {
    if (DigitiseHooks.*hook) (DigitiseHooks.*hook)();
  });
}

void Redraw(bool full) {
  InMainThread([full] {
    if (DigitiseHooks.redraw) DigitiseHooks.redraw(full);
  });
}

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Low byte first; bits above the given number of bytes are dropped. 0x1234 in 2 bytes gives 0x34,
// 0x12.
void AppendLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

double DigXScale() {
  return DigitiserXScalePref.get();
}
double DigYScale() {
  return DigitiserYScalePref.get();
}

} // namespace

// ---- Rules of one panel

void DigitisedGroupOf(const DigitisedPanel& p, int i, int& first, int& last) {
  // A group ends at its final point, or at the last point of the panel while it is still open.
  // With the kinds corner, corner, final, corner, corner, index 2 gives 0 to 2 and index 3 gives 3
  // to 4. The index must lie inside the list.
  first = i;
  while (first > 0 && p.points[first - 1].kind != FinalPoint)
    --first;
  last = i;
  while (last < p.count - 1 && p.points[last].kind != FinalPoint)
    ++last;
}

// The end must match the start to the count, with no tolerance. That works because
// ApplyClosingRule and CloseLastDigitisedPoint copy the start coordinates onto the end point.
bool DigitisedGroupClosed(const DigitisedPanel& p, int first, int last) {
  if (last <= first) return false;
  const DigitisedPoint& a = p.points[first];
  const DigitisedPoint& b = p.points[last];
  return b.kind == FinalPoint && a.x == b.x && a.y == b.y;
}

// An empty panel gives size 0 with first at 0, so callers must test the size before they use
// first.
int DigitisedLastGroupSize(const DigitisedPanel& p, int& first) {
  first = 0;
  if (p.count == 0) return 0;
  int last = 0;
  DigitisedGroupOf(p, p.count - 1, first, last);
  return last - first + 1;
}

// Compares with the last point only and wants at least 2 counts on one axis. A button held on a
// resting puck therefore adds one point, and a jitter of one count adds none.
bool IsNewDigitisedPosition(const DigitisedPanel& p, int32_t x, int32_t y) {
  if (p.count == 0) return true;
  const DigitisedPoint& q = p.points[p.count - 1];
  return std::abs(x - q.x) >= 2 || std::abs(y - q.y) >= 2;
}

// A full panel is left unchanged. A successful append empties the undo stack, because its indexes
// belong to the list as it was before.
bool AppendDigitisedPoint(DigitisedPanel& p, int32_t x, int32_t y, uint8_t kind) {
  if (p.count >= DigitisedMaxPoints) return false;
  p.points[p.count++] = {x, y, kind};
  p.removedCount = 0;
  return true;
}

void ApplyClosingRule(DigitisedPanel& p, double gapMm, double xScale, double yScale) {
  int first = 0;
  if (DigitisedLastGroupSize(p, first) < 4) return;
  DigitisedPoint& end = p.points[p.count - 1];
  const DigitisedPoint& start = p.points[first];
  if (std::abs(end.x - start.x) < gapMm * xScale && std::abs(end.y - start.y) < gapMm * yScale) {
    end.x = start.x;
    end.y = start.y;
  }
}

// Puts the point into the segment that passes closest to it. The position itself is stored, not
// its foot on the segment. Returns false and changes nothing when no segment is within reach.
bool InsertDigitisedPoint(DigitisedPanel& p, int32_t x, int32_t y, uint8_t kind) {
  if (p.count < 2 || p.count >= DigitisedMaxPoints) return false;
  int best = -1;
  double bestDistance = InsertReach;
  for (int i = 0; i + 1 < p.count; ++i) {
    const double ax = p.points[i].x, ay = p.points[i].y;
    const double dx = p.points[i + 1].x - ax, dy = p.points[i + 1].y - ay;
    const double lengthSq = dx * dx + dy * dy;
    // Two points at the same place have no direction, and the division below would be by zero.
    if (lengthSq <= 0) continue;
    // The foot of the perpendicular as a fraction of the segment. For (0,0) to (100,0) and a click
    // at (30,40), t is 0.3, the foot is (30,0) and the squared distance is 1600. Outside 0 to 1
    // the foot lies beyond an end and the segment is passed over.
    const double t = ((x - ax) * dx + (y - ay) * dy) / lengthSq;
    if (t < 0 || t > 1) continue;
    const double fx = ax + t * dx - x, fy = ay + t * dy - y;
    const double d = fx * fx + fy * fy;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best < 0) return false;
  // The ranges overlap and move up by one, so the copy must run from the back. The free slot it
  // needs was checked at the top.
  std::copy_backward(p.points + best + 1, p.points + p.count, p.points + p.count + 1);
  p.points[best + 1] = {x, y, kind};
  ++p.count;
  p.removedCount = 0;
  return true;
}

// The point is remembered together with its index for the undo. When the stack is full the point
// still goes, but that removal cannot be undone.
void RemoveDigitisedPoint(DigitisedPanel& p, int i) {
  if (i < 0 || i >= p.count) return;
  if (p.removedCount < DigitisedStackSize) p.removed[p.removedCount++] = {p.points[i], i};
  std::copy(p.points + i + 1, p.points + p.count, p.points + i);
  --p.count;
}

// Takes the removals back last first, so each index meets the list as it stood after that removal.
bool UndoDigitisedRemove(DigitisedPanel& p) {
  if (p.removedCount == 0 || p.count >= DigitisedMaxPoints) return false;
  const RemovedPoint r = p.removed[--p.removedCount];
  // Removals made while the stack was full were not recorded and can leave the list shorter than
  // the index expects; the clamp keeps the insertion inside the list.
  const int at = std::clamp(r.index, 0, static_cast<int>(p.count));
  std::copy_backward(p.points + at, p.points + p.count, p.points + p.count + 1);
  p.points[at] = r.point;
  ++p.count;
  return true;
}

// Moves the last point onto the start of its group instead of adding one, so the count stays the
// same and a full panel can still be closed.
bool CloseLastDigitisedPoint(DigitisedPanel& p) {
  int first = 0;
  if (DigitisedLastGroupSize(p, first) < 4) return false;
  p.points[p.count - 1] = p.points[first];
  p.points[p.count - 1].kind = FinalPoint;
  return true;
}

// A corner splits the outline into separate curves, while a spline point is passed through by one
// curve. One or two points are left alone, since a curve needs a point between two ends.
void ToggleDigitisedPoint(DigitisedPanel& p, int i) {
  if (p.count <= 2 || i < 0 || i >= p.count) return;
  uint8_t& k = p.points[i].kind;
  k = k == SplinePoint ? CornerPoint : SplinePoint;
}

// The lowest free number, so gaps are filled: with "1" and "3" in the list the result is "2". An
// empty list gives "1".
std::string NewDigitisedPanelName(const DigitisedPanel* list) {
  for (int n = 1;; ++n) {
    const std::string name = std::to_string(n);
    bool taken = false;
    for (const DigitisedPanel* p = list; p && !taken; p = p->next)
      taken = Lower(p->name) == name;
    if (!taken) return name;
  }
}

DigitisedPanel* NewDigitisedPanel(const DigitisedPanel* list) {
  auto* p = new DigitisedPanel;
  p->name = NewDigitisedPanelName(list);
  return p;
}

void FreeDigitisedPanels(DigitisedPanel*& list) {
  while (list) {
    DigitisedPanel* next = list->next;
    delete list;
    list = next;
  }
}

// ---- Packets and frames

int32_t EncoderUnwrap::Apply(uint16_t raw) {
  // Turns the 16-bit counter into a running one. A jump of more than 30000 between two packets is
  // taken as a wrap: 65500 followed by 20 raises wraps and gives 65556, and going back lowers it
  // again. This holds while the puck moves no more than 30000 counts between packets, about 1875
  // mm at 16 counts per mm. The first value has nothing to compare with and is taken as it is.
  const int32_t w = raw;
  if (started && std::abs(w - previous) > 30000) wraps += w > 30000 ? -1 : 1;
  started = true;
  previous = w;
  return w + 65536 * wraps;
}

// Byte 1 holds the buttons, bytes 2 to 4 the x count and bytes 5 and 6 the y counter. Frames that
// are too short or start with another byte are refused before the unwrap state is touched, so they
// cannot upset the wrap count.
bool DecodePositionPacket(const std::vector<uint8_t>& frame, EncoderUnwrap& unwrap, double skew,
                          uint8_t& buttons, int32_t& x, int32_t& y) {
  if (frame.size() < 7 || frame[0] != 50) return false;
  buttons = frame[1];
  // The high byte carries the sign and sits above two unsigned low bytes. A high byte of 0xFF with
  // both low bytes 0xFF is -65536 + 65535 = -1, which becomes x = 1 after the change of sign.
  const int32_t high = static_cast<int8_t>(frame[2]);
  const int32_t low = frame[3] | frame[4] << 8;
  x = -(high * 65536 + low);
  y = 16000 - unwrap.Apply(static_cast<uint16_t>(frame[5] | frame[6] << 8));
  // Skew is x counts per y count, so y must be finished first. With a skew of 0.01 and y at 1000,
  // x is lowered by 10.
  x -= static_cast<int32_t>(std::lround(skew * y));
  return true;
}

// The scale goes out as a whole number of 1e-8 units: 6.41 becomes 641,000,000. Four unsigned
// bytes hold scales up to about 42.9.
std::vector<uint8_t> XCalibrationFrame(double xScale) {
  std::vector<uint8_t> f{5, 6};
  AppendLE(f, static_cast<uint32_t>(std::llround(xScale * 1e8)), 4);
  return f;
}

std::vector<uint8_t> YCalibrationFrame(double yScale, double skew) {
  std::vector<uint8_t> f{7, 7};
  AppendLE(f, static_cast<uint32_t>(std::llround(yScale * 1e8)), 4);
  // The skew goes out in units of 0.00001 as two bytes in two's complement: 0.01 is 1000, and
  // -0.01 is -1000, sent as 0xFC18 with the low byte first.
  AppendLE(f, static_cast<uint32_t>(static_cast<int32_t>(std::lround(skew * 100000))), 2);
  return f;
}

void DigitiserSendByte(uint8_t b) {
  // No message from here: the reader thread writes too, and a window must not come from it.
  WriteBytes(&b, 1);
}

// Accepts a scale within 2 percent of the nominal one. 12820 counts over 2000 mm give 6.41 and
// pass; over 2100 mm they give about 6.10, and the refusal suggests 2000mm. The sign of the counts
// is dropped, so the two points may be taken in either order. A distance of zero or less fails
// with an empty refusal, so the caller has no message to show.
bool CalibrationScale(int32_t counts, double distance, double nominal, double& scale,
                      std::string& refusal) {
  refusal.clear();
  if (distance <= 0) return false;
  const double s = std::abs(counts) / distance;
  if (std::abs(s - nominal) <= 0.02 * nominal) {
    scale = s;
    return true;
  }
  refusal = "sorry, this distance is not consistent with the 2 points.  It should be closer to " +
            std::to_string(std::lround(std::abs(counts) / nominal)) + "mm";
  return false;
}

// ---- Nest panels

namespace {

Point2D Mm(const DigitisedPoint& p, double xs, double ys) {
  return {p.x / xs, p.y / ys};
}

// The curves of a group: a curve from each corner or final point over the spline points that
// follow to the next point that is not one.
Curve* GroupCurves(const DigitisedPanel& d, int first, int last, double xs, double ys,
                   int32_t contour, bool outline, Curve*& tail) {
  Curve* head = nullptr;
  tail = nullptr;
  // Neighbouring curves share their meeting point, as the next one starts where this one ended.
  // Corner, spline, spline, corner, final gives a curve over points 0 to 3 and a line from 3 to 4.
  // A group of one point gives no curve and a null head.
  for (int s = first; s < last;) {
    int e = s + 1;
    while (e < last && d.points[e].kind == SplinePoint)
      ++e;
    const int n = e - s + 1;
    Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, outline ? 1 : 0, n, 0, 0, 0, nullptr);
    if (!c) OutOfRam();
    for (int i = s; i <= e; ++i)
      AddPtToLineCurve(c->line, Mm(d.points[i], xs, ys), true);
    GlobalToLocalArray(c);
    // Two points stay a straight line; three or more become a spline fitted through them.
    if (n > 2) {
      Curve* only = c;
      LineCurveToSplineCurve(only, c, 0);
      FitSpline(c->spline);
    }
    c->contour = contour;
    c->isOutline = outline ? 1 : 0;
    if (tail) {
      tail->next = c;
      c->prev = tail;
    } else {
      head = c;
    }
    tail = c;
    s = e;
  }
  return head;
}

// Adds a chain of curves at the end of the panel's list and keeps both link directions. An empty
// chain, as from a group of one point, changes nothing.
void Link(Panel2D* panel, Curve*& tail, Curve* head, Curve* last) {
  if (!head) return;
  if (tail) {
    tail->next = head;
    head->prev = tail;
  } else {
    panel->firstCurve = head;
  }
  tail = last;
}

} // namespace

// Chooses the outline among the point groups and circles, adds the finished panel to the list and
// selects it. A panel with at most one point and no circles gives null and adds nothing.
Panel2D* DigitisedToNestPanel(const DigitisedPanel& d, double xs, double ys) {
  if (d.count <= 1 && d.circleCount == 0) return nullptr;
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  int largest = -1;
  for (int i = 0; i < d.circleCount; ++i)
    if (largest < 0 || d.circles[i].radius > d.circles[largest].radius) largest = i;
  // Stays -1 unless a circle becomes the outline, so that no index matches it in the circle loop
  // below.
  int outlineCircle = -1;
  int32_t contour = 2;
  Curve* tail = nullptr;
  if (d.count <= 1) {
    panel->panelKind = BluePanel;
    panel->colour = 0xFF0000;
    outlineCircle = largest;
  } else {
    struct Group {
      int first, last;
      double area;
    };
    std::vector<Group> groups;
    for (int i = 0; i < d.count;) {
      int first = 0, last = 0;
      DigitisedGroupOf(d, i, first, last);
      double xMin = 1e300, xMax = -1e300, yMin = 1e300, yMax = -1e300;
      for (int k = first; k <= last; ++k) {
        Point2D q = Mm(d.points[k], xs, ys);
        xMin = std::min(xMin, q.x), xMax = std::max(xMax, q.x);
        yMin = std::min(yMin, q.y), yMax = std::max(yMax, q.y);
      }
      // The area of the bounding box in square millimetres, not of the shape itself. It serves to
      // pick the largest group.
      groups.push_back({first, last, (xMax - xMin) * (yMax - yMin)});
      i = last + 1;
    }
    size_t outline = 0;
    for (size_t g = 1; g < groups.size(); ++g)
      if (groups[g].area > groups[outline].area) outline = g;
    const Group& og = groups[outline];
    // The true area of the circle against the box of the group: a radius of 40 mm gives about 5027
    // and beats a box of 100 by 50 mm, which is 5000.
    const bool circleBigger =
        largest >= 0 && M_PI * d.circles[largest].radius * d.circles[largest].radius > og.area;
    // Without a closed group as the largest shape the panel becomes a blue one, and its group
    // curves are not marked as outline.
    const bool blue = circleBigger || !DigitisedGroupClosed(d, og.first, og.last);
    if (blue) {
      panel->panelKind = BluePanel;
      panel->colour = 0xFF0000;
    }
    if (circleBigger) outlineCircle = largest;
    // Contour numbers start at 0 for a real outline and at 1 for a blue panel. The other groups
    // and then the circles take the numbers that follow.
    contour = blue ? 1 : 0;
    Curve* last = nullptr;
    Curve* head = GroupCurves(d, og.first, og.last, xs, ys, contour, !blue, last);
    // The chosen group must run anticlockwise. Reversing makes the old head the last curve, so it
    // is remembered first and becomes the tail for linking.
    if (head && !AntiClockwiseFirstCurve(head, last, true)) {
      Curve* newLast = head;
      ReverseCurves(head, last, true);
      last = newLast;
    }
    Link(panel, tail, head, last);
    ++contour;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (g == outline) continue;
      Curve* gl = nullptr;
      Curve* gh = GroupCurves(d, groups[g].first, groups[g].last, xs, ys, contour, false, gl);
      Link(panel, tail, gh, gl);
      ++contour;
    }
  }
  for (int i = 0; i < d.circleCount; ++i) {
    const DigitisedCircle& k = d.circles[i];
    Curve* c = newCurvePtr(CircleCurveType, 0, i == outlineCircle ? PenCut : PenPlot, 0, 0, 0, 0, 0,
                           nullptr);
    if (!c) OutOfRam();
    // Both end points of the circle curve carry its centre. The radius is already in millimetres
    // and is not scaled.
    c->startPoint = c->endPoint = {k.x / xs, k.y / ys};
    c->setRadius(k.radius);
    c->contour = contour++;
    Link(panel, tail, c, c);
  }
  AddPanelToList(panel, true);
  panel->selected = 1;
  delete panel->name;
  panel->name = new std::string(d.name);
  return panel;
}

// ---- The reader and the pause

void PauseReader() {
  // The counter goes up first, so that the reader sees the request on its next round; then the
  // wait lasts until the reader is held or ten seconds have passed. Pauses are counted and may
  // nest, so each one needs its own ResumeReader.
  ++Digitise.pauseCounter;
  if (!reader) return;
  // Bounded: a reader that never comes round must not hang the window.
  const int64_t until = platform::ClockHundredths() + 1000;
  platform::WaitServingMainThread([&] {
    return Digitise.paused || Digitise.readerWaiting || platform::ClockHundredths() >= until;
  });
}

// With a reader running this only sets a flag, which the reader turns into a full redraw on its
// next round.
void RequestDigitiseRedraw() {
  if (reader)
    reader->redrawRequest = true;
  else if (DigitiseHooks.redraw)
    DigitiseHooks.redraw(true);
}

void ResumeReader() {
  // The counter never drops below 0, since ShowDigitiser also sets it to 0 and a later resume must
  // not make it negative.
  if (Digitise.pauseCounter > 0) --Digitise.pauseCounter;
  platform::ProcessMainThreadCalls();
}

void EndDigitisedPanel() {
  DigitisedPanel* cur = Digitise.current;
  // An empty panel is kept as the current one, so repeated calls do not pile up empty panels.
  if (!cur || cur->count == 0) return;
  DigitisedPanel* fresh = NewDigitisedPanel(Digitise.list);
  // The new panel goes in directly after the current one, so its position is one higher. Ending
  // panel 2 of 3 makes the new one panel 3 of 4.
  fresh->next = cur->next;
  cur->next = fresh;
  Digitise.current = fresh;
  ++Digitise.selectorMax;
  ++Digitise.selectorPosition;
  Digitise.selectorEnabled = true;
  if (DigitiseHooks.panelEnded) DigitiseHooks.panelEnded();
}

void HandleDigitiserButtons(uint8_t buttons, int32_t x, int32_t y) {
  DigitisedPanel* cur = Digitise.current;
  // Packets without a button leave before previousButtons is stored, so it keeps the last press
  // across a release. That is how two presses can be seen as a pair.
  if (buttons == 0 || !cur || cur->count >= DigitisedMaxPoints) return;
  const int mode = Digitise.mode;
  if (mode == CalibrationMode) {
    // Only the latest click counts in calibration: it overwrites slot 0, where DigitiseCalibrate
    // picks it up.
    cur->points[0] = {x, y, CornerPoint};
    cur->count = 1;
  } else if (mode == InsertMode) {
    InsertDigitisedPoint(*cur, x, y, (buttons & 2) ? SplinePoint : CornerPoint);
  } else if (buttons & 2) {
    if (IsNewDigitisedPosition(*cur, x, y)) AppendDigitisedPoint(*cur, x, y, SplinePoint);
  } else if (buttons & 4) {
    // The first press with bit 4 adds the final point of the group, and a second one straight
    // after it ends the panel.
    if (Digitise.previousButtons & 4) {
      InMainThread([] { EndDigitisedPanel(); });
      // Stored as no button, so the next press with bit 4 adds a final point to the new panel and
      // does not end that one too.
      buttons = 0;
    } else {
      // Added without the position test, so a group can be ended on the very spot of its last
      // point.
      AppendDigitisedPoint(*cur, x, y, FinalPoint);
      ApplyClosingRule(*cur, DigitiserGapPref.get(), DigXScale(), DigYScale());
    }
  } else if (IsNewDigitisedPosition(*cur, x, y)) {
    AppendDigitisedPoint(*cur, x, y, CornerPoint);
  }
  if (reader) reader->redrawRequest = true;
  Digitise.previousButtons = buttons;
}

TReadEncoderThread::TReadEncoderThread() = default;

// A std::thread that is still joinable when destroyed ends the program, so the thread is stopped
// and joined here.
TReadEncoderThread::~TReadEncoderThread() {
  Terminate();
  WaitFor();
}

void TReadEncoderThread::Start() {
  // Both flags are reset before the thread exists, otherwise it could see the values left from an
  // earlier run.
  terminated_ = false;
  finished_ = false;
  thread_ = std::thread([this] {
    Execute();
    finished_ = true;
  });
}

void TReadEncoderThread::Terminate() {
  terminated_ = true;
}

void TReadEncoderThread::WaitFor() {
  // Not joinable means not started or already joined, so the destructor can follow an explicit
  // WaitFor.
  if (!thread_.joinable()) return;
  // The reader may be waiting for the main thread (a redraw) when it is told to end.
  platform::JoinServingMainThread(thread_, finished_);
}

// Keeps the exchange going one request at a time: each position packet, or each failed read, leads
// to the next request. The end flag, a pause and a redraw request are looked at between packets.
void TReadEncoderThread::Execute() {
  SendPositionRequest();
  while (!terminated_) {
    if (Digitise.pauseCounter > 0) {
      // The flag is cleared only once the counter was seen at 0 after clearing it: a pause
      // asked for in between keeps the reader held.
      Digitise.paused = true;
      for (;;) {
        platform::WaitServingMainThread([&] { return Digitise.pauseCounter == 0 || terminated_; });
        Digitise.paused = false;
        if (Digitise.pauseCounter == 0 || terminated_) break;
        Digitise.paused = true;
      }
      continue;
    }
    // Reading and clearing in one step keeps a request that arrives during the redraw for the next
    // round.
    if (redrawRequest.exchange(false)) Redraw(true);
    if (Digitise.failures >= FailureLimit) {
      // A reader that gave up only waits to be told something.
      platform::WaitServingMainThread([&] {
        return terminated_ || Digitise.pauseCounter > 0 || redrawRequest ||
               Digitise.failures < FailureLimit;
      });
      continue;
    }
    int count = 0;
    std::vector<uint8_t> frame;
    if (!readCanArray(count, frame)) {
      if (terminated_) break;
      // The request or its answer may be lost, so it is sent again; otherwise the loop would wait
      // for an answer nobody was asked for.
      SendPositionRequest();
      // Tested for equality, so the message is given once when the limit is reached.
      if (++Digitise.failures == FailureLimit)
        InMainThread([] {
          Digitise.failedText = "failed";
          if (DigitiseHooks.failed) DigitiseHooks.failed();
        });
      continue;
    }
    uint8_t buttons = 0;
    int32_t x = 0, y = 0;
    // Another kind of frame is skipped without a new request, because the answer to the last one
    // may still come. It does not count as a failure.
    if (!DecodePositionPacket(frame, Digitise.unwrap, DigitiserSkewPref.get(), buttons, x, y))
      continue;
    // Sent before the packet is handled, so the device can prepare its answer while the buttons
    // and the redraw are worked on.
    SendPositionRequest();
    Digitise.failures = 0;
    Digitise.puckX = x;
    Digitise.puckY = y;
    HandleDigitiserButtons(buttons, x, y);
    Redraw(false);
    if (Digitise.mode != CalibrationMode) Call(&DigitiseCallbacks::tools);
    // Raised last, so a change of the count means the packet's buttons and redraw are finished.
    ++Digitise.packetsHandled;
  }
}

// ---- View and drawing

void FitDigitiseView() {
  // viewScale is in pixels per millimetre, and centreX and centreY are where the zero position
  // falls on the screen. With nothing to fit the scale is 1 and zero lies in the middle of the
  // rectangle.
  DigitiseWindow& w = Digitise;
  const DigitisedPanel* p = w.current;
  const double xs = DigXScale(), ys = DigYScale();
  const double rcx = w.rectLeft + w.rectWidth / 2.0, rcy = w.rectTop + w.rectHeight / 2.0;
  if (!p || (p->count <= 1 && p->circleCount == 0)) {
    w.viewScale = 1;
    w.centreX = rcx;
    w.centreY = rcy;
    return;
  }
  double xMin = 1e300, xMax = -1e300, yMin = 1e300, yMax = -1e300;
  auto take = [&](double x, double y) {
    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  };
  for (int i = 0; i < p->count; ++i)
    take(p->points[i].x, p->points[i].y);
  for (int i = 0; i < p->circleCount; ++i) {
    const DigitisedCircle& c = p->circles[i];
    // The radius is in millimetres, so it is turned into counts separately for each axis.
    take(c.x - c.radius * xs, c.y - c.radius * ys);
    take(c.x + c.radius * xs, c.y + c.radius * ys);
  }
  const double bw = xMax - xMin, bh = yMax - yMin;
  // The 50 pixels leave a margin of 25 on each side: a panel 1000 mm wide in a rectangle of 550
  // pixels gives 0.5. An axis without extent gets 1e10, so the other one decides; when both have
  // none, the scale falls back to 1.
  const double sx = bw > 0 ? xs * (w.rectWidth - 50) / bw : 1e10;
  const double sy = bh > 0 ? ys * (w.rectHeight - 50) / bh : 1e10;
  w.viewScale = std::min(sx, sy);
  if (w.viewScale >= 1e10) w.viewScale = 1;
  w.centreX = rcx - (xMin + bw / 2) / xs * w.viewScale;
  // The sign differs from the x line because screen y grows downwards while puck y grows upwards.
  w.centreY = rcy + (yMin + bh / 2) / ys * w.viewScale;
}

namespace {

platform::ScreenPoint Screen(double xCounts, double yCounts) {
  const DigitiseWindow& w = Digitise;
  // At 0.5 pixels per mm and 6.41 counts per mm, 641 counts are 100 mm and land 50 pixels right of
  // centreX.
  return {static_cast<int>(std::lround(xCounts * w.viewScale / DigXScale() + w.centreX)),
          static_cast<int>(std::lround(w.centreY - yCounts * w.viewScale / DigYScale()))};
}

platform::ScreenPoint ScreenMm(const Point2D& mm) {
  return Screen(mm.x * DigXScale(), mm.y * DigYScale());
}

// Draws the points s to e, where only spline points may lie between the ends. Two points give a
// plain line; more give the fitted curve with a dotted chord from end to end.
void DrawRun(platform::Canvas& c, const DigitisedPanel& p, int s, int e) {
  platform::ScreenPoint a = Screen(p.points[s].x, p.points[s].y);
  platform::ScreenPoint b = Screen(p.points[e].x, p.points[e].y);
  if (e - s < 2) {
    c.MoveTo(a.x, a.y);
    c.LineTo(b.x, b.y);
    return;
  }
  Curve* tail = nullptr;
  Curve* curve = GroupCurves(p, s, e, DigXScale(), DigYScale(), 0, false, tail);
  if (curve) {
    c.MoveTo(a.x, a.y);
    // Points at 0.05 to 0.9 of the curve are joined by short lines. The last line goes to the
    // exact end point, so neighbouring runs meet.
    for (int k = 1; k <= 18; ++k) {
      platform::ScreenPoint q = ScreenMm(EvalCurve(curve, k / 20.0));
      c.LineTo(q.x, q.y);
    }
    c.LineTo(b.x, b.y);
    // The curves were made for this drawing only and belong to no panel, so they are freed here.
    KillCurveList(curve);
  }
  const platform::PenStyle style = c.GetPenStyle();
  c.SetPenStyle(platform::PenStyle::Dot);
  c.MoveTo(a.x, a.y);
  c.LineTo(b.x, b.y);
  c.SetPenStyle(style);
}

// Drawn in Xor mode, so a second call at the same place wipes the cross without repainting the
// panel below it. The arms reach far out and the clip rectangle cuts them off.
void DrawCross(platform::Canvas& c, int x, int y) {
  c.SetPenMode(platform::PenMode::Xor);
  c.SetPenColor(0xFFFF00); // aqua
  c.SetPenStyle(platform::PenStyle::Dot);
  c.SetPenWidth(1);
  c.MoveTo(x - 3000, y);
  c.LineTo(x + 3000, y);
  c.MoveTo(x, y - 3000);
  c.LineTo(x, y + 3000);
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenStyle(platform::PenStyle::Solid);
}

std::string StatusLength(double mm) {
  return LengthToText(mm, 0);
}

} // namespace

platform::Canvas& DigitiseCanvas() {
  static platform::Canvas canvas;
  return canvas;
}

// Repaints the panel only when asked to or when the fitted view has changed; otherwise just the
// cross moves. The status texts are renewed on both paths.
void DrawDigitiser(bool full) {
  DigitiseWindow& w = Digitise;
  platform::Canvas& c = DigitiseCanvas();
  if (w.rectWidth <= 0 || w.rectHeight <= 0) return;
  if (c.Width() != w.rectLeft + w.rectWidth + 1 || c.Height() != w.rectTop + w.rectHeight + 1)
    c.SetSize(w.rectLeft + w.rectWidth + 1, w.rectTop + w.rectHeight + 1);
  c.SetClipRect({w.rectLeft, w.rectTop, w.rectLeft + w.rectWidth, w.rectTop + w.rectHeight});
  FitDigitiseView();
  // Changes of up to one pixel or 0.1 percent of the scale do not cause a repaint. ShowDigitiser
  // sets drawnScale to 0, which makes the tolerance 0 and the first drawing a full one.
  const bool moved = std::abs(w.centreX - w.drawnCentreX) > 1 ||
                     std::abs(w.centreY - w.drawnCentreY) > 1 ||
                     std::abs(w.viewScale - w.drawnScale) > 0.001 * std::abs(w.drawnScale);
  const int mode = w.mode;
  if (full || moved) {
    w.drawnCentreX = w.centreX;
    w.drawnCentreY = w.centreY;
    w.drawnScale = w.viewScale;
    // The fill below wipes the old cross too; drawing it once more in Xor mode would leave a stray
    // one.
    w.crossShown = false;
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColor(WindowColour.get());
    c.FillRect({w.rectLeft, w.rectTop, w.rectLeft + w.rectWidth, w.rectTop + w.rectHeight});
    if (const DigitisedPanel* p = w.current) {
      c.SetPenWidth(w.bold ? 2 : 1);
      for (int i = 0; i < p->count;) {
        int first = 0, last = 0;
        DigitisedGroupOf(*p, i, first, last);
        // Closed groups are white and open ones black.
        c.SetPenColor(DigitisedGroupClosed(*p, first, last) ? 0xFFFFFF : 0x000000);
        for (int s = first; s < last;) {
          int e = s + 1;
          while (e < last && p->points[e].kind == SplinePoint)
            ++e;
          DrawRun(c, *p, s, e);
          s = e;
        }
        i = last + 1;
      }
      c.SetPenWidth(1);
      c.SetBrushStyle(platform::BrushStyle::Clear);
      if (mode != CalibrationMode) {
        const int square = w.bold ? 8 : 3, ring = w.bold ? 8 : 5;
        for (int i = 0; i < p->count; ++i) {
          platform::ScreenPoint q = Screen(p->points[i].x, p->points[i].y);
          if (p->points[i].kind == SplinePoint)
            c.Ellipse(q.x - ring, q.y - ring, q.x + ring, q.y + ring);
          else
            c.Rectangle(q.x - square, q.y - square, q.x + square, q.y + square);
        }
        for (int i = 0; i < p->circleCount; ++i) {
          const DigitisedCircle& k = p->circles[i];
          platform::ScreenPoint q = Screen(k.x, k.y);
          const int r = static_cast<int>(std::lround(k.radius * w.viewScale));
          c.Ellipse(q.x - r, q.y - r, q.x + r, q.y + r);
        }
      }
    }
  }
  // In the edit modes the cross follows the mouse, in the others it follows the puck.
  platform::ScreenPoint at = mode >= ToggleMode && mode <= CircleMode
                                 ? platform::ScreenPoint{w.mouseX, w.mouseY}
                                 : Screen(w.puckX, w.puckY);
  if (w.crossShown) DrawCross(c, w.crossX, w.crossY);
  DrawCross(c, at.x, at.y);
  w.crossShown = true;
  w.crossX = at.x;
  w.crossY = at.y;
  const double x = (w.puckX - w.originX) / DigXScale(), y = (w.puckY - w.originY) / DigYScale();
  w.statusX = "X=" + StatusLength(x);
  w.statusY = "Y=" + StatusLength(y);
  w.statusL = "L=" + StatusLength(std::sqrt(x * x + y * y));
}

DigitiseTools DigitiseToolState() {
  DigitiseTools t;
  if (const DigitisedPanel* p = Digitise.current) {
    t.toggle = t.circles = p->count > 0;
    t.insert = p->count >= 2;
    t.remove = p->count > 0 || p->circleCount > 0;
  }
  return t;
}

// Measured in screen pixels and without a limit, so a click anywhere finds a point as long as the
// panel has one. Without a panel or points the result is -1.
int NearestDigitisedPoint(int sx, int sy) {
  const DigitisedPanel* p = Digitise.current;
  if (!p) return -1;
  int best = -1;
  double bestD = 0;
  for (int i = 0; i < p->count; ++i) {
    platform::ScreenPoint q = Screen(p->points[i].x, p->points[i].y);
    const double d = std::hypot(double(q.x - sx), double(q.y - sy));
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

namespace {

// Both ends are included, and nothing is put on the undo stack.
void RemoveRange(DigitisedPanel& p, int first, int last) {
  std::copy(p.points + last + 1, p.points + p.count, p.points + first);
  p.count -= last - first + 1;
}

// Replaces a group of two or three points by a circle. Two points give the centre by the first one
// and the radius by question; three give a circle through all of them, whose radius is offered for
// confirmation. Other group sizes, a full circle list, a missing centre or a cancelled question
// leave the panel as it was.
void ConvertToCircle(DigitisedPanel& p, int i) {
  int first = 0, last = 0;
  DigitisedGroupOf(p, i, first, last);
  const int n = last - first + 1;
  if ((n != 2 && n != 3) || p.circleCount >= DigitisedMaxCircles) return;
  const double xs = DigXScale(), ys = DigYScale();
  DigitisedCircle circle;
  double radius = 5;
  if (n == 2) {
    if (!AskReal("radius", "The first point digitised will become the centre of the circle", 0,
                 radius, 1, 10000, LengthUnit.get()))
      return;
    circle.x = p.points[first].x;
    circle.y = p.points[first].y;
  } else {
    Point2D centre;
    bool side = false;
    const Point2D a = Mm(p.points[first], xs, ys), b = Mm(p.points[first + 1], xs, ys),
                  c = Mm(p.points[first + 2], xs, ys);
    if (!CircleCentre3Points(a, b, c, side, centre)) return;
    radius = std::hypot(centre.x - a.x, centre.y - a.y);
    if (!AskReal("3 point radius", "The circle will pass through all 3 points", 0, radius, 1, 10000,
                 LengthUnit.get()))
      return;
    // The centre goes back into counts like the points, while the radius stays in millimetres.
    circle.x = static_cast<int32_t>(std::lround(centre.x * xs));
    circle.y = static_cast<int32_t>(std::lround(centre.y * ys));
  }
  circle.radius = radius;
  p.circles[p.circleCount++] = circle;
  RemoveRange(p, first, last);
  // The indexes on the undo stack no longer fit once a whole group has gone.
  p.removedCount = 0;
}

} // namespace

void DigitiseMouseEdit(int sx, int sy) {
  DigitisedPanel* p = Digitise.current;
  const int mode = Digitise.mode;
  if (!p || mode < ToggleMode || mode > CircleMode) return;
  const int i = NearestDigitisedPoint(sx, sy);
  if (i < 0) return;
  // The reader appends to the same list, so it is held while points are moved or taken out.
  PauseReader();
  if (mode == ToggleMode)
    ToggleDigitisedPoint(*p, i);
  else if (mode == RemoveMode)
    RemoveDigitisedPoint(*p, i);
  else
    ConvertToCircle(*p, i);
  ResumeReader();
}

void DigitiseMakeOrigin() {
  // Shifts only the readout of X, Y and L; the stored points keep their counts.
  Digitise.originX = Digitise.puckX;
  Digitise.originY = Digitise.puckY;
}

void DigitiseUndoRemove() {
  if (!Digitise.current) return;
  PauseReader();
  UndoDigitisedRemove(*Digitise.current);
  ResumeReader();
}

void DigitiseCloseLastPoint() {
  if (!Digitise.current) return;
  PauseReader();
  const bool closed = CloseLastDigitisedPoint(*Digitise.current);
  ResumeReader();
  // Shown after the reader is released, so that it is not held while the message is open.
  if (!closed) ShowMsg("need at least 4 points to form a closed shape");
}

std::string DigitiseInfoText() {
  auto fixed = [](double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::string(buf);
  };
  return "x-scale: " + fixed(DigXScale(), 3) + "\r" + "y-scale: " + fixed(DigYScale(), 3) + "\r" +
         "skew   : " + fixed(DigitiserSkewPref.get(), 5);
}

void DigitiseSelectPanel(int position) {
  PauseReader();
  // Positions count from 1. A position beyond the list leaves the current panel as it is.
  int k = 1;
  for (DigitisedPanel* p = Digitise.list; p; p = p->next, ++k)
    if (k == position) {
      Digitise.current = p;
      Digitise.selectorPosition = position;
    }
  ResumeReader();
}

void DigitiseRename(const std::string& text) {
  // A name that is too long is ignored as a whole, not cut.
  if (Digitise.current && text.size() < DigitisedNameLength) Digitise.current->name = text;
}

// Takes two clicks into a temporary panel, asks for their measured distance and stores the scale,
// for y also the skew. The user's panel is set aside and comes back on each path after that.
// waitForPoint returning false cancels the calibration.
bool DigitiseCalibrate(bool yAxis, bool (*waitForPoint)(),
                       void (*instruction)(const std::string&)) {
  DigitiseWindow& w = Digitise;
  if (w.mode != AddMode) {
    ShowMsg(yAxis ? "Need to have the left most icon selected (digitise mode) in order to do a "
                    "calibration"
                  : "Need to have the left most icon selected (digitise mode) in order to do a "
                    "calibration.");
    return false;
  }
  // A reader that has given up delivers no points, so there would be nothing to wait for.
  if (w.failures >= FailureLimit) return false;
  w.mode = CalibrationMode;
  ShowMsg(yAxis ? "This will adjust for y-belt stretch and xy-skew.  You need 2 points \"A\" and "
                  "\"B\" forming a line EXACTLY 90 degrees to the RAIL and as long as possible.\r"
                  "NOTE : To get a 90 degree line you will need to have a 90 degree square and use "
                  "it to draw a line at 90 degrees to the rail.  Do not assume the digitiser is "
                  "exactly 90 degrees."
                : "This will adjust for x-belt stretch.  You need 2 points \"A\" and \"B\", near "
                  "to and parallel with the rail.  These should be at least a few metres apart.");
  instruction(yAxis ? "Move carriage to point \"A\" near one end of the arm and click."
                    : "Move carriage to point \"A\" and click.");
  const double storedSkew = DigitiserSkewPref.get();
  PauseReader();
  DigitisedPanel* setAside = w.current;
  auto* temporary = new DigitisedPanel;
  w.current = temporary;
  // The decoder takes the skew out of x, so it must be 0 while the points are taken; otherwise the
  // old skew would be mixed into the new one.
  if (yAxis) DigitiserSkewPref.set(0);
  ResumeReader();
  bool stored = false;
  DigitisedPoint a, b;
  bool gotA = waitForPoint();
  if (gotA) {
    PauseReader();
    a = temporary->points[0];
    // Emptied so that the click for B can be told from the one for A, as both land in slot 0.
    temporary->count = 0;
    ResumeReader();
    instruction(yAxis ? "Move carriage to point \"B\" at the other end of the arm and click."
                      : "Move carriage to point \"B\" and click.");
  }
  if (gotA && waitForPoint()) {
    PauseReader();
    b = temporary->points[0];
    ResumeReader();
    // A refused distance is asked for again with the same two points; only an accepted scale or a
    // cancelled question ends the loop.
    for (;;) {
      double distance = 0;
      if (!AskReal("Please measure the distance between point \"A\" and \"B\" with a ruler and "
                   "enter into this dialogue.",
                   "", 0, distance, 500, yAxis ? 5000 : 50000, LengthUnit.get())) {
        ShowMsg("Calibration failed.");
        break;
      }
      double scale = 0;
      std::string refusal;
      if (!CalibrationScale(yAxis ? b.y - a.y : b.x - a.x, distance,
                            yAxis ? DefaultYScale : DefaultXScale, scale, refusal)) {
        if (!refusal.empty()) ShowMsg(refusal);
        continue;
      }
      if (!yAxis) {
        DigitiserXScalePref.set(scale);
        stored = true;
        break;
      }
      const double skew = b.y != a.y ? double(b.x - a.x) / double(b.y - a.y) : 1e9;
      // Both differences are in counts. At the default scales 0.035 is about 0.087 mm per mm, a
      // lean of roughly 5 degrees. In debug mode larger angles are stored too.
      if (std::abs(skew) <= 0.035 || DebugOn()) {
        DigitiserYScalePref.set(scale);
        DigitiserSkewPref.set(skew);
        stored = true;
      } else {
        ShowMsg("sorry, the angle of the line between A and B is not close to 90 degrees.  "
                "Calibration failed.");
      }
      break;
    }
  }
  PauseReader();
  delete temporary;
  w.current = setAside;
  // The skew was set to 0 for the measurement, so a calibration that stored nothing must put the
  // old value back.
  if (yAxis && !stored) DigitiserSkewPref.set(storedSkew);
  // Sent after success and failure alike, with the values now in force. The reader is held, so its
  // position requests do not mix with these bytes.
  SendFrame(yAxis ? YCalibrationFrame(DigYScale(), DigitiserSkewPref.get())
                  : XCalibrationFrame(DigXScale()));
  if (yAxis && DebugOn()) {
    DebugWarn1("yscale", DigYScale());
    DebugWarn1("skew  ", DigitiserSkewPref.get());
  }
  ResumeReader();
  w.mode = AddMode;
  return stored;
}

// DigitisedToNestPanel adds each result to the panel list itself, so its return value is not
// needed. Empty panels add nothing.
void DigitiseStore() {
  PauseReader();
  for (DigitisedPanel* p = Digitise.list; p; p = p->next)
    DigitisedToNestPanel(*p, DigXScale(), DigYScale());
  ResumeReader();
}

bool ShowDigitiser() {
  DigitiseWindow& w = Digitise;
  SendFrame({2, 13, 20});
  // The scales are divisors throughout, so values near zero are replaced before anything is drawn
  // or decoded.
  if (std::abs(DigXScale()) < 0.01 || std::abs(DigYScale()) < 0.01) {
    DigitiserXScalePref.set(DefaultXScale);
    DigitiserYScalePref.set(DefaultYScale);
    DigitiserSkewPref.set(0);
  }
  w.viewScale = 1;
  w.centreX = w.centreY = 0;
  w.puckX = w.puckY = 0;
  w.originX = w.originY = 0;
  w.previousButtons = 0;
  // The new session must not compare its first y count with the last one of an earlier session,
  // which could pass for a wrap.
  w.unwrap = {};
  w.selectorMax = w.selectorPosition = 1;
  w.selectorEnabled = true;
  w.mode = AddMode;
  w.packetsHandled = 0;
  w.failedText.clear();
  FreeDigitisedPanels(w.list);
  w.list = w.current = NewDigitisedPanel(nullptr);
  w.pauseCounter = 0;
  w.paused = false;
  w.drawnScale = 0;
  w.crossShown = false;
  auto* thread = new TReadEncoderThread;
  // Set before the thread starts, because HandleDigitiserButtons looks at it from that thread.
  reader = thread;
  thread->Start();
  DelayHundredths(2);
  const bool added = RunDigitiseWindow();
  // Closing: the reader ends before the panels it reads go.
  w.mode = AddMode;
  // Lifts a pause that is still in force, so that the reader is not held when it is told to end.
  w.pauseCounter = 0;
  thread->Terminate();
  thread->WaitFor();
  reader = nullptr;
  delete thread;
  FreeDigitisedPanels(w.list);
  w.current = nullptr;
  PicClosePlotter();
  return added;
}
