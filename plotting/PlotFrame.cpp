/*
 * Turns moves, lines, arcs and circles in nest coordinates into plot items on two linked lists,
 * one for the pen and one for the knife. BeginFrame sets the window before anything is drawn;
 * PlotTo then sends draws through DrawStep and PlotLineTo to MakeItem, while arcs and circles are
 * clipped and go to MakeItem directly. Two shared positions drive the output: where the job has
 * got to, and where the last item ended. If a draw doesn't start at the latter, or the chain flag
 * is set, a move item goes in first.
 */
#include "plotting/PlotFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/Hardware.h"
#include "panels/StrokeFont.h"
#include "plotting/ArcClip.h"
#include "plotting/DxfCutter.h"
#include "plotting/Korvid.h"
#include "plotting/PlotList.h"
#include "plotting/PlotterInfo.h"

PlotFrameState PlotFrameWindow;
Point2D PlotLastPoint{0, -100};
Point2D PlotLastEmitted{0, -100};
uint8_t PlotChainBroken = 1;
uint8_t PlotKnifeMode = 0;
uint8_t PlotSecondTool = 0;
// 0 runs an item from its start to its end, 1 the opposite way. 2 asks for neither and comes back
// with each pen-up move and each new frame.
uint8_t PlotDirectionRule = 2;
uint8_t TableJoinMet = 0;

namespace {

bool BoardMachine() {
  return IsPicMachine() || IsCarrMachine();
}

RealRect WindowRect() {
  return {PlotFrameWindow.xMin, PlotFrameWindow.yMin, PlotFrameWindow.xMax, PlotFrameWindow.yMax};
}

void Append(PlotItem* item) {
  if (!item) return;
  PlotItem*& head = PlotKnifeMode ? PlotCutList : PlotPenList;
  PlotItem*& end = PlotKnifeMode ? PlotFrameWindow.cutListEnd : PlotFrameWindow.penListEnd;
  // An emptied list may still have a stale end pointer; dropping it makes the new item the head
  // instead of linking it behind an old one.
  if (!head) end = nullptr;
  if (end)
    end->next = item;
  else
    head = item;
  end = item;
}

// For a circle the target carries the radius in x, so it skips the output transform and doesn't
// become the last emitted point. If no item can be had, the chain state stays as it was.
void MakeItem(uint8_t kind, const Point2D& target, const Point2D& centre, uint8_t direction) {
  uint8_t k = kind == PlotKindLine && PlotSecondTool ? PlotKindBlock : kind;
  bool circle = kind == PlotKindCircle;
  Point2D t = circle ? target : PlotOutputPoint(target);
  Point2D c = PlotOutputPoint(centre);
  PlotItem* item = NewPlotItem(k, t, c);
  if (!item) return;
  item->speedFactor = PlotFrameWindow.secondToolValue;
  item->arcDirection = direction;
  item->directionRule = circle ? 2 : PlotDirectionRule;
  Append(item);
  if (!circle) PlotLastEmitted = target;
  PlotChainBroken = 0;
}

void PlotLineTo(const Point2D& p) {
  const Point2D a = PlotLastPoint;
  const RealRect w = WindowRect();
  RealRect box = RealRectOfPoints(a, p);
  // A vertical line exactly on xMax is left out here and taken by the frame that starts there, so
  // it isn't plotted twice: at x = 1000 the frame 0 to 1000 skips it and the next one draws it.
  if (box.xMax < w.xMin || box.xMin >= w.xMax || box.yMin > w.yMax || box.yMax < w.yMin) return;
  Point2D c1, c2;
  if (!ClipLineToRect(a, p, w, c1, c2)) return;
  // The test uses the unclipped start a, so a segment entering from outside the window gets a move
  // to its clipped start c1.
  if (PlotChainBroken || !Same2D(a, PlotLastEmitted)) MakeItem(PlotKindMove, c1, c1, 1);
  if (!Same2D(c2, PlotLastEmitted)) MakeItem(PlotKindLine, c2, c2, 1);
}

// A draw with the current tool, turned outward near the fabric edges when asked.
void DrawStep(const Point2D& p) {
  if (OutwardPlotting.get() && OutwardDistance.get() >= 0.001) {
    const Point2D a = PlotLastPoint;
    double yMin = PlotFrameWindow.yMin, yMax = PlotFrameWindow.yMax;
    double d = OutwardDistance.get();
    // Keeps the two edge bands from overlapping. With a window 1000 high and a distance of 600,
    // 999 is less than 1200, so d becomes 400 and a middle band of 200 remains.
    if ((yMax - yMin) - 1 < 2 * d) d = 0.4 * (yMax - yMin);
    auto lower = [&](double y) { return y < yMin + d; };
    auto upper = [&](double y) { return y > yMax - d; };
    uint8_t old = PlotDirectionRule;
    bool split = false;
    // A draw leaving an edge band inwards gets rule 1, so it is run back towards the edge; one
    // heading for the edge gets 0. With both ends in the middle band the rule stays as the
    // previous draw left it.
    if (lower(a.y)) {
      if (upper(p.y))
        split = true;
      else
        PlotDirectionRule = p.y > a.y ? 1 : 0;
    } else if (upper(a.y)) {
      if (lower(p.y))
        split = true;
      else
        PlotDirectionRule = p.y < a.y ? 1 : 0;
    } else if (lower(p.y) || upper(p.y)) {
      PlotDirectionRule = 0;
    }
    if (split) {
      // Each half is cut from the middle out towards its own edge.
      Point2D mid = Interpolate2D(a, p, 0.5);
      PlotDirectionRule = 1;
      PlotLineTo(mid);
      PlotLastPoint = mid;
      PlotChainBroken = 1;
      PlotDirectionRule = 0;
    } else if (PlotSecondTool && old != PlotDirectionRule && old != 2 && PlotDirectionRule != 2) {
      // Switching the tool off and on breaks the chain, so the segment with the new direction
      // starts with its own move. The value is saved first because switching off resets it to 1.0.
      double v = PlotFrameWindow.secondToolValue;
      SetSecondTool(false, 1.0);
      SetSecondTool(true, v);
    }
  }
  PlotLineTo(p);
}

void DrawTo(const Point2D& p) {
  DrawStep(p);
  PlotLastPoint = p;
}

// The segment from a to p with the knife, lifted to the pen over every table join it
// crosses (nearest first), of the joins that run across its main direction.
void CutAcrossJoins(Point2D a, const Point2D& p, bool across) {
  // Joins already dealt with. After a crossing, a stands on the band's far edge, which still
  // counts as overlapping, so without this list the same join would be found again and the loop
  // would not end.
  std::vector<const JoinNode*> done;
  for (;;) {
    int c = across ? 0 : 1;
    auto coord = [c](const Point2D& q) { return c == 0 ? q.x : q.y; };
    double lo = std::min(coord(a), coord(p)), hi = std::max(coord(a), coord(p));
    // The nearest band to a that the rest of the segment overlaps.
    const JoinNode* best = nullptr;
    double bestDist = 0;
    for (const JoinNode* j = CutList; j; j = j->next) {
      if ((j->AcrossTable != 0) != across) continue;
      if (std::find(done.begin(), done.end(), j) != done.end()) continue;
      // Positions of joins across the table count from the frame start, so the window's xMin is
      // added to compare them with nest x.
      double pos = j->JoinPosition + (across ? PlotFrameWindow.xMin : 0);
      double bLo = pos - j->JoinTolerance, bHi = pos + j->JoinTolerance;
      if (bHi < lo || bLo > hi) continue;
      // Distance along the direction of travel to the band's near edge; it is negative when a
      // already lies inside the band, which puts that join first.
      double dist = coord(a) <= coord(p) ? bLo - coord(a) : coord(a) - bHi;
      if (!best || dist < bestDist) {
        best = j;
        bestDist = dist;
      }
    }
    if (!best) {
      DrawTo(p);
      return;
    }
    done.push_back(best);
    double pos = best->JoinPosition + (across ? PlotFrameWindow.xMin : 0);
    double bLo = pos - best->JoinTolerance, bHi = pos + best->JoinTolerance;
    bool aIn = coord(a) >= bLo && coord(a) <= bHi;
    bool pIn = coord(p) >= bLo && coord(p) <= bHi;
    if (aIn || pIn) TableJoinMet = 1;
    bool forward = coord(p) >= coord(a);
    double nearEdge = forward ? bLo : bHi, farEdge = forward ? bHi : bLo;
    // The point where the segment meets a band edge: from x = 100 to x = 300, an edge at 150 gives
    // the fraction 0.25. Extents up to 0.01 return a, which avoids dividing by almost nothing.
    auto crossing = [&](double edge) {
      double ext = coord(p) - coord(a);
      if (std::fabs(ext) <= 0.01) return a;
      return Interpolate2D(a, p, (edge - coord(a)) / ext);
    };
    if (aIn && pIn) {
      PenZoneOn();
      DrawTo(p);
      KnifeZoneOn();
      return;
    }
    if (!aIn && pIn) {
      DrawTo(crossing(nearEdge));
      PenZoneOn();
      DrawTo(p);
      KnifeZoneOn();
      return;
    }
    // The band is passed right through or left. A cut from x = 0 to 1000 over a join at 400 with
    // tolerance 10 is knifed to 390, penned to 410 and knifed on from there.
    Point2D far = crossing(farEdge);
    if (!aIn) DrawTo(crossing(nearEdge));
    PenZoneOn();
    DrawTo(far);
    KnifeZoneOn();
    // The rest of the segment meets the joins after this one.
    a = far;
    if (Same2D(a, p)) return;
  }
}

} // namespace

// Knife points are shifted by the pen offset, except on the ZktCutter. On a board machine without
// the negative x option, x 2150 with an offset of 70 and a frame start of 2000 comes out as 80.
Point2D PlotOutputPoint(const Point2D& p) {
  Point2D q = p;
  if (PlotKnifeMode && CurrentMachine() != MachineKind::ZktCutter) {
    q.y += PenOffsetY.get();
    if (!BoardMachine() || NegativeXOption.get())
      q.x += PenOffsetX.get();
    else
      q.x -= PenOffsetX.get();
  }
  q.x -= PlotFrameWindow.xMin;
  q.y += EdgeShift.get();
  return q;
}

void PlotTo(const Point2D& p, uint8_t draw) {
  const Point2D a = PlotLastPoint;
  if (AllJoins && draw && KnifeActiveFlag.get() && PlotKnifeMode && CutList) {
    double dx = std::fabs(p.x - a.x), dy = std::fabs(p.y - a.y);
    double k = AngleLimitTan;
    bool anyAlong = false, anyAcross = false;
    for (const JoinNode* j = CutList; j; j = j->next)
      (j->AcrossTable ? anyAcross : anyAlong) = true;
    // The slope test picks the joins that matter for this segment. Were AngleLimitTan 2, dx 150
    // and dy 100 would pass, since 200 exceeds 150. Joins across the table are tested first, and a
    // segment handled for them isn't checked against the others.
    if (anyAcross && dy * k > dx) {
      CutAcrossJoins(a, p, true);
      PlotLastPoint = p;
      return;
    }
    if (anyAlong && dx * k > dy) {
      CutAcrossJoins(a, p, false);
      PlotLastPoint = p;
      return;
    }
  }
  // A pen-up move adds no item. The next draw makes the move itself, so several moves in a row
  // cost nothing.
  if (!draw) {
    PlotDirectionRule = 2;
    PlotChainBroken = 1;
  } else {
    DrawStep(p);
  }
  PlotLastPoint = p;
}

namespace {

// The stroke texts' lines: the "AAMA" DXF output writes each as a line of the DRAW layer in
// inches; every other machine plots them with the pen.
void StrokeToPlot(const Point2D& from, const Point2D& to, bool draw) {
  if (CurrentMachine() == MachineKind::DxfCutter && AamaOutput.get()) {
    // Each LINE carries both its ends, so pen-up steps need no output. These lines bypass PlotTo
    // and so are neither clipped to the frame nor shifted by its start.
    if (!draw) return;
    auto in = [](double v, double scale) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.3f", v * scale / 25.4);
      return std::string(buf);
    };
    const double sx = OutputXScale.get(), sy = OutputYScale.get();
    WriteDxfGroup(0, "LINE");
    WriteDxfGroup(8, "DRAW");
    WriteDxfGroup(62, "5");
    WriteDxfGroup(10, in(from.x, sx));
    WriteDxfGroup(20, in(from.y, sy));
    WriteDxfGroup(11, in(to.x, sx));
    WriteDxfGroup(21, in(to.y, sy));
    return;
  }
  PlotTo(to, draw ? 1 : 0);
}

// Set with the pen's own routine, so that no plot can run before the texts reach it.
[[maybe_unused]] const bool StrokeOutputSet = (StrokeToOutput = StrokeToPlot, true);

} // namespace

void PlotCircleItem(const Point2D& centre, double radius) {
  ArcRecord arc{centre, 1, {radius, 0}};
  ArcClipPieces pieces;
  // When clipping yields pieces, each becomes an arc item; otherwise the whole circle goes out as
  // one item and the last point returns to its reset value.
  if (ClipArcToRect(ZeroPoint, arc, 1, pieces, WindowRect())) {
    for (int i = 0; i < pieces.count; ++i) {
      const ArcPiece& g = pieces.pieces[i];
      if (PlotChainBroken || !Same2D(g.start, PlotLastEmitted))
        MakeItem(PlotKindMove, g.start, g.start, 1);
      MakeItem(PlotKindArc, g.end, centre, 1);
      PlotLastPoint = g.end;
    }
    return;
  }
  MakeItem(PlotKindCircle, {radius, 0}, centre, 1);
  PlotLastPoint = {0, -100};
}

void PlotArcItem(const Point2D& end, const Point2D& centre, uint8_t direction) {
  const Point2D a = PlotLastPoint;
  ArcRecord arc{centre, direction, end};
  ArcClipPieces pieces;
  if (ClipArcToRect(a, arc, 0, pieces, WindowRect())) {
    for (int i = 0; i < pieces.count; ++i) {
      const ArcPiece& g = pieces.pieces[i];
      if (PlotChainBroken || !Same2D(g.start, PlotLastEmitted))
        MakeItem(PlotKindMove, g.start, g.start, 1);
      MakeItem(PlotKindArc, g.end, centre, direction);
    }
  } else {
    if (PlotChainBroken || !Same2D(a, PlotLastEmitted)) MakeItem(PlotKindMove, a, a, 1);
    MakeItem(PlotKindArc, end, centre, direction);
  }
  // The job position becomes the true end even if the arc was clipped short; a draw from there
  // then finds a different last emitted point and makes a move.
  PlotLastPoint = end;
}

// Without an active knife both zone routines do nothing, so the pen limits and pen list set by
// BeginFrame stay in force. With fabric 1500 wide and a lift of 20 those limits are 19.99 and
// 1480.01.
void PenZoneOn() {
  if (!KnifeActiveFlag.get()) return;
  PlotFrameWindow.yMin = PenLift.get() - 0.01;
  PlotFrameWindow.yMax = FabricWidth.get() - PenLift.get() + 0.01;
  PlotKnifeMode = 0;
  PlotChainBroken = 1;
}

void KnifeZoneOn() {
  if (!KnifeActiveFlag.get()) return;
  double lift = CutLineTool.get() == 2 ? StraightKnifeLift.get() : RotaryKnifeLift.get();
  PlotFrameWindow.yMin = lift - 0.1;
  PlotFrameWindow.yMax = FabricWidth.get() - lift + 0.1;
  PlotKnifeMode = 1;
  PlotChainBroken = 1;
}

void SetWindowXMax(double x) {
  PlotFrameWindow.xMax = x;
}

// Only the ends are cleared, not the heads: the next item then replaces the head. Call it once the
// lists have been queued, as PlotPanel does.
void StartNewPlotLists() {
  PlotFrameWindow.penListEnd = nullptr;
  PlotFrameWindow.cutListEnd = nullptr;
}

void SetSecondTool(bool on, double value) {
  PlotSecondTool = on;
  PlotFrameWindow.secondToolValue = on ? value : 1.0;
  PlotChainBroken = 1;
}

std::string FrameFileName(const std::string& jobName, int frameNumber, int machineType) {
  const MachineKind kind = MachineKindOf(machineType);
  return jobName + "-" + std::to_string(frameNumber) + (IsVerarovMachine(kind) ? ".UC" : ".DXF");
}

bool BeginFrame(uint8_t first, int16_t frameNumber, const std::string& frameName, double start,
                double end) {
  (void)frameName;
  bool result = true;
  const MachineKind type = CurrentMachine();
  if (!first) {
    // The previous frame ended where this one starts: its end after complete-panel frames
    // moved it back, which is what the range end must be compared with.
    if (start >= PlotFrameWindow.rangeEnd) {
      ParkAfterPlot();
      result = false;
    } else {
      AdvanceToNextFrame(frameNumber);
    }
    // The previous frame's file is closed even when the range is finished, so the final call,
    // which returns false, also completes the last file.
    if (!ScreenOnlyFlag && IsFileMachine(type)) {
      KorvidEndFrameFile();
      CloseTxtFile();
    }
  }
  if ((first || result) && !ScreenOnlyFlag && IsFileMachine(type)) {
    if (!RewriteFileChecked(FrameFileName(DocPathSlot(18).get(), frameNumber, MachineNumber(type)),
                            true))
      return false;
    // The text routines read or write by this one switch; a file read before the job would
    // otherwise leave it reading.
    FileReading = false;
    KorvidStartFrameFile();
  }
  PlotSecondTool = 0;
  PlotKnifeMode = 0;
  PlotChainBroken = 1;
  PlotLastPoint = PlotLastEmitted = {0, -100};
  PlotDirectionRule = 2;
  PlotFrameWindow.xMin = start;
  PlotFrameWindow.xMax = end;
  PlotFrameWindow.yMin = PenLift.get() - 0.01;
  PlotFrameWindow.yMax = FabricWidth.get() - PenLift.get() + 0.01;
  StartNewPlotLists();
  KillPlotQueue();
  PlotFrameWindow.secondToolValue = 1.0;
  return result;
}

void PlotFrameLMarks(double x) {
  if (!LMarkOption.get()) return;
  double x0, a;
  if (x > 1) {
    // The mark stays 0.01 inside the frame, because PlotLineTo drops a vertical line lying exactly
    // on xMax.
    x0 = x - 0.01;
    a = -5;
  } else {
    x0 = x + 0.01;
    a = 5;
  }
  const MachineKind type = CurrentMachine();
  bool mirror = FabricToRailSide.get() && (IsRailSideMachine(type));
  auto to = [&](double px, double py, uint8_t draw) {
    if (mirror) py = TableWidth.get() - py;
    PlotTo({px, py}, draw);
  };
  double size = LMarkDistance.get();
  // The edge shift is taken off here because PlotOutputPoint adds it again: distance 30 and shift
  // 10 give y 20, which lands at 30 on the table.
  double y = size - EdgeShift.get();
  to(x0 + a, y, 0);
  to(x0, y, 1);
  to(x0, y + 5, 1);
  y = PlotFrameWindow.yMax - size + EdgeShift.get() - PenLift.get();
  to(x0, y, 0);
  to(x0, y - 5, 1);
}

void InitPlotFrames() {}
