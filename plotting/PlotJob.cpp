/*
 * Prepares a plot job and runs it frame by frame along the nest. PreparePlot checks the settings,
 * asks the user where needed and fixes the range; PlotFrames must follow it, as it relies on the
 * range and settings snapshot kept in the job and undoes the home option switch made for back
 * lines. For each frame PlotFrames opens the window with BeginFrame, lets PlotFrameContents plot
 * the panels that fall in it, and starts the next frame where this one ended. That end may have
 * been moved back so that panels stay whole.
 */
#include "plotting/PlotJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefPlot.h"
#include "core/Units.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/Hardware.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/StrokeFont.h"
#include "plotting/Korvid.h"
#include "plotting/PlotCurves.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotList.h"
#include "plotting/SpeedDialog.h"

PlotJob ThePlotJob;
uint8_t PlotRunningByte = 0;
PlotDialogRunner RunPlotDialogHook = nullptr;

namespace {

bool BoardMachine() {
  return IsPicMachine() || IsCarrMachine();
}

// Puts the settings back as they were at the last snapshot, so it may only be called once
// PreparePlot has taken one.
void Abort(PlotJob& job) {
  std::memcpy(PrefRec, job.snapshot, PrefRecSize);
}

bool Ask(const std::string& text) {
  return PlotMessage(text, true) == 6;
}

// Only the upper extent is returned, so the length is measured from x = 0 and not from the first
// panel.
double NestLength() {
  double lo, hi;
  GetNestLengthExtents(lo, hi);
  return hi;
}

bool AnyPanelSelected() {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) return true;
  return false;
}

// A panel's run of line and spline curves that follow on from each other, sent as one.
// A run that fills the buffer is sent as it stands and goes on from its last point, so no
// point of a long chain is lost.
struct RunBuffer {
  PlotRun run;
  // A coordinate far beyond any panel marks that there is no previous curve to continue.
  Point2D lastEnd{1e30, 1e30};
  bool lastOutline = false;
  uint8_t knife = 0;
  // Drops a point within 1e-5 of the previous one, as happens where two curves of a chain meet.
  // Append has no such check and keeps whatever it is given.
  void Add(const Point2D& p) {
    if (!run.empty() && Equal2DTol(run.back().point, p, 1e-5)) return;
    Append(p);
  }
  void Append(const Point2D& p) {
    if (run.size() >= static_cast<size_t>(MaxRunEntries)) {
      // The last point is copied before Send, which empties the run; the next part then starts
      // exactly where the sent one stopped.
      RunEntry from;
      from.point = run.back().point;
      Send();
      run.push_back(from);
    }
    RunEntry e;
    e.point = p;
    run.push_back(e);
  }
  void Send() {
    int32_t n = static_cast<int32_t>(run.size());
    if (n > 0) PlotPointRun(run, n, knife, lastOutline ? 0 : 1);
    run.clear();
  }
  void Flush() {
    Send();
    lastEnd = {1e30, 1e30};
  }
};

// A curve's points as the plot takes them: its polyline in sheet coordinates, rounded
// where it is smoothed.
std::vector<Point2D> PlotPointsOfCurve(const Panel2D* panel, Curve* c) {
  Curve* pc = nullptr;
  double factor;
  Point2D centre, end, start;
  uint8_t kind = 0;
  GetPlotCurve(panel, c, pc, 0, factor, centre, end, start, kind);
  std::vector<Point2D> pts;
  // The points are copied out because the temporary curve is released on the next line. No curve
  // gives an empty result.
  if (pc) pts.assign(pc->line.points, pc->line.points + pc->line.count);
  KillCurvePtr(pc);
  return pts;
}

// Kind 0 takes inner cut lines, 1 inner pen lines, 2 pen outlines with an outer seam above 0.001,
// and 3 whatever is left by the first two tests. With back set only the back styles pass, so kind
// 2 then takes nothing.
bool TakesCurve(const Curve* c, int kind, uint8_t back) {
  bool backStyle = c->penStyle == PenPlotBack || c->penStyle == PenCutBack;
  if (back ? !backStyle : backStyle) return false;
  if (c->textStyle() && c->textStyle()->kind == 0) return false; // hidden from plotting
  switch (kind) {
  case 0:
    return (c->penStyle == PenCut || c->penStyle == PenCutBack) && !c->isOutline;
  case 1:
    return (c->penStyle == PenPlot || c->penStyle == PenPlotBack) && !c->isOutline;
  case 2:
    return c->penStyle == PenPlot && c->isOutline && c->outerSeam() > 0.001;
  default:
    return true;
  }
}

void PlotPanelCurves(Panel2D* panel, int kind, uint8_t back) {
  uint8_t knife = kind == 0;
  Curve* list = kind == 3 ? panel->partnerList : panel->firstCurve;
  RunBuffer buf;
  buf.knife = knife;
  for (Curve* c = list; c; c = c->next) {
    if (!TakesCurve(c, kind, back)) continue;
    if (c->curveType == LineCurveType || c->curveType == SplineCurveType ||
        c->curveType == BSplineCurveType) {
      std::vector<Point2D> pts = kind == 3 ? StoredPointsOfCurve(c) : PlotPointsOfCurve(panel, c);
      if (pts.empty()) continue;
      // A curve that doesn't begin where the last one ended starts a new run, so no line is drawn
      // across the gap.
      if (!buf.run.empty() && !Equal2DTol(pts.front(), buf.lastEnd, 1e-5)) buf.Flush();
      for (const Point2D& p : pts)
        buf.Add(p);
      buf.lastEnd = pts.back();
      buf.lastOutline = c->isOutline;
    } else {
      // Other curve types are plotted on their own. Sending the pending run first keeps the output
      // in list order.
      buf.Flush();
      kivplotCurve(kind == 3 ? nullptr : panel, c, knife);
    }
  }
  buf.Flush();
}

void PlotPanelOutline(Panel2D* panel, uint8_t back) {
  if (back) return;
  RunBuffer buf;
  buf.knife = 1;
  buf.lastOutline = true;
  bool any = false;
  Point2D first;
  for (Curve* c = panel->envelopeList; c; c = c->next) {
    std::vector<Point2D> pts = StoredPointsOfCurve(c);
    // Each curve leaves out its last point, since the next curve begins with it: sides AB, BC, CD
    // and DA give A, B, C, D, and the first point is then appended to close the outline. Writing i
    // + 1 keeps an empty curve from underflowing the unsigned size.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (!any) first = pts[i];
      any = true;
      buf.Add(pts[i]);
    }
  }
  if (!any) return;
  buf.Append(first);
  buf.Flush();
}

void PlotPanelLines(Panel2D* panel, uint8_t back) {
  // Back lines are plotted even when pen lines are switched off.
  if (PlotPlotLines.get() || back) {
    if (PlotInternalLines.get()) PlotPanelCurves(panel, 1, back);
    if (PlotSeamLines.get()) {
      PlotPanelCurves(panel, 2, back);
      PlotPanelCurves(panel, 3, back);
    }
    PlotCheckMarks(panel);
    if ((NumberSeamedPanels.get() || NumberUnseamedPanels.get()) && !back &&
        panel->panelKind != 1 && panel->panelKind != 2)
      PlotPanelLabel(nullptr, panel, 0);
    if (PlotTextFlag.get()) PlotPanelTexts(panel);
  }
  if (PlotCutLines.get()) {
    KnifeZoneOn();
    PlotEdgeMarks(panel);
    PenZoneOn();
    if (PlotInternalLines.get()) {
      PlotPanelCurves(panel, 0, back);
      // The inner cuts are queued before the outline is added, so they are cut while the panel is
      // still held in the cloth.
      if (CutInternalFirst.get() && PlotIndividually.get()) {
        QueuePenAndCutLists();
        StartNewPlotLists();
      }
    }
    if (panel->panelKind != 2) PlotPanelOutline(panel, back);
  }
}

} // namespace

double FrameLength() {
  return FrameFactor.get() * TableLength.get();
}

double GetFrameEnd(double start) {
  const MachineKind t = CurrentMachine();
  // With single-file output the frame end lies so far out that one frame takes the whole nest.
  if ((SingleFrameFileOutput.get() &&
       (t == MachineKind::ZktCutter || t == MachineKind::DxfCutter)) ||
      (t == MachineKind::DxfCutter && DebugOn()))
    return 1000000;
  return start + FrameLength();
}

bool CompletePanelFrames() {
  return CompletePanelsOnly.get() && !FramingOption.get();
}

// Note the order of the arguments: frame end first, then start. For a frame from 0 to 1000, a
// panel from 900 to 1300 doesn't belong, because it can wait for a later frame. One from 200 to
// 1500 does, being longer than a frame and so bound to be split.
bool PanelBelongsToFrame(const Panel2D* panel, double e, double s) {
  const RealRect& b = panel->box;
  if (b.xMin > s - 0.001 && b.xMax < e + 0.001) return true;
  if (b.xMin >= e) return false;
  return b.xMax > s && b.xMax - b.xMin > e - s;
}

// Moves the end back to the first panel that must wait: with 0 to 1000 and a panel from 900 to
// 1300 it returns 900. Only panels starting after frameStart count, so the frame never shrinks to
// nothing.
double CompleteFrameEnd(double end, double frameStart) {
  double e = end;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->box.xMin > frameStart && !PanelBelongsToFrame(p, end, frameStart) && p->box.xMin < e)
      e = p->box.xMin;
  return e;
}

// Steps by the plain frame length, whereas NextFrameStart goes through GetFrameEnd and so honours
// single-file output.
bool NextFrameBoundary(double& start, double nestEnd) {
  if (start >= nestEnd) return false;
  start = CompleteFrameEnd(start + FrameLength(), start);
  return true;
}

void FrameBoundaryAt(int32_t frames, double& x) {
  if (!CompletePanelsOnly.get()) {
    x = frames * FrameLength();
    return;
  }
  // Complete-panel frames differ in length, so the boundary is found by walking from 0. Once the
  // nest end is reached, further steps leave x unchanged.
  x = 0;
  double nestEnd = NestLength();
  for (int32_t i = 0; i < frames; ++i)
    NextFrameBoundary(x, nestEnd);
}

void CountFrames(int32_t& count) {
  if (!CompletePanelFrames()) {
    // The part-filled last frame counts too: a nest of 2500 with frames of 1000 gives 3.
    count = static_cast<int32_t>(std::trunc(NestLength() / FrameLength())) + 1;
    return;
  }
  double x = 0, nestEnd = NestLength();
  count = 1;
  while (NextFrameBoundary(x, nestEnd))
    ++count;
  --count;
}

void CountJobFrames(int32_t& count) {
  if (!CompletePanelFrames()) {
    count = static_cast<int32_t>(std::trunc(NestLength() / FrameLength())) + 1;
    return;
  }
  double x = 0, nestEnd = NestLength();
  count = 0;
  // Takes the same steps as PlotFrames, so the count matches the frames that are run.
  while (NextFrameStart(x, nestEnd))
    ++count;
}

bool NextFrameStart(double& start, double rangeEnd) {
  if (start >= rangeEnd) return false;
  start = CompleteFrameEnd(GetFrameEnd(start), start);
  return true;
}

bool RunPlotDialog(int32_t& firstFrame, int32_t& lastFrame, double& frameStart,
                   uint8_t forceScreenPlot, uint8_t& backLines, uint8_t saveButton,
                   uint8_t& selectedOnly, double& frameEnd) {
  if (RunPlotDialogHook)
    return RunPlotDialogHook(firstFrame, lastFrame, frameStart, forceScreenPlot, backLines,
                             saveButton, selectedOnly, frameEnd);
  // Without the dialog every frame runs with the settings as they stand.
  if (forceScreenPlot) ScreenPlotOnly.set(1);
  // A machine that can't cut draws its cut lines with the pen; PreparePlot then leaves the knife
  // flag off.
  if (!IsCutter()) UsePenForKnife.set(1);
  int32_t count;
  CountFrames(count);
  firstFrame = 1;
  lastFrame = count;
  FrameBoundaryAt(0, frameStart);
  FrameBoundaryAt(count, frameEnd);
  selectedOnly = 0;
  return true;
}

// Returns the reason why the job can't run, or an empty text when it may go ahead. Jobs other than
// the nest job are checked for table and frame size only.
std::string PlotSettingsRefusal(bool nestJob) {
  if (TableLength.get() == 0)
    return "The table length in the preferences is 0 mm, so nothing can be plotted.";
  // A frame shorter than a millimetre splits a panel into more frames than any job can run.
  if (!(FrameLength() >= 1))
    return "The table size of " + LengthToText(FrameLength(), 0) +
           " is too small to plot anything.  Set \"Table size\" in \"Plot Options\" from the "
           "\"Fabric\" menu.";
  if (!nestJob) return "";
  // The lift is kept free along both edges, so fabric 1000 wide with a lift of 500 leaves nothing.
  if (FabricWidth.get() - 2 * PenLift.get() <= 0)
    return "The \"pen lift\" of " + LengthToText(PenLift.get(), 0) +
           " leaves no part of the fabric to plot on.  Change it in \"Plot Options\" from the "
           "\"Fabric\" menu.";
  uint16_t minimum = 0, maximum = 0;
  GetSpeedLimits(minimum, maximum);
  struct Speed {
    const char* name;
    uint16_t value;
    bool used;
  };
  // The knife speeds matter only on a cutter, and the straight blade's only when that blade is in
  // use; a low value elsewhere doesn't stop the job.
  const Speed speeds[] = {
      {"move speed", MoveSpeed.get(), true},
      {"pen speed", PenSpeed.get(), true},
      {"knife speed", RotarySpeed.get(), IsCutter()},
      {"straight blade speed", StraightSpeed.get(), IsCutter() && StraightBlade.get() != 0}};
  for (const Speed& s : speeds)
    if (s.used && s.value < minimum)
      return "The \"" + std::string(s.name) + "\" of " + std::to_string(s.value) +
             " mm/s is below the least the machine takes (" + std::to_string(minimum) +
             " mm/s).  Change it in \"Plot Options\" from the \"Fabric\" menu.";
  return "";
}

bool PreparePlot(PlotJob& job, uint8_t machineType, uint8_t forceScreenPlot,
                 uint8_t checkPlotterWidth, uint8_t) {
  const MachineKind kind = MachineKindOf(machineType);
  if (DebugOn())
    for (Panel2D* p = NestList; p; p = p->next)
      if (!p->envelopeList) PlotMessage("kiv 1 in PUtil");
  // Taken before the first check, so that each early return below can go through Abort.
  std::memcpy(job.snapshot, PrefRec, PrefRecSize);
  if (std::string refusal = PlotSettingsRefusal(job.jobCode == 0); !refusal.empty()) {
    PlotMessage(refusal);
    Abort(job);
    return false;
  }
  SetJobStateWord(0);
  job.firstFrame = 1;
  CountJobFrames(job.lastFrame);
  job.selectedOnly = 0;
  ScreenOnlyFlag = 0;
  job.backLines = 0;
  // Only the nest job is questioned and checked here; for other job codes the caller must already
  // have set frameStart and frameEnd.
  if (job.jobCode == 0) {
    bool screen = forceScreenPlot || ScreenPlotOnly.get();
    // PlotFrameLMarks puts the lower mark at the distance less the edge shift, while the window
    // starts at the pen lift. Distance 30, shift 10 and lift 25 would put it at 20, outside the
    // window.
    if (LMarkOption.get() && LMarkDistance.get() < PenLift.get() + EdgeShift.get() - 0.0001) {
      if (!Ask("The L-Mark will be clipped due to \"pen lift\" or \"edge shift\". Continue "
               "anyway?")) {
        PlotMessage("To prevent clipping go to the Hardware dialogue and make \"L-Mark\" at least "
                    "as large as \"pen lift\" + \"edge shift\"");
        Abort(job);
        return false;
      }
    }
    if (IsCutter() && EliminateDoubleCut.get() && PlotIndividually.get()) {
      if (!Ask("\"Eliminate double cutting\" will not work if \"plot panels individually\" is "
               "also ticked. Continue anyway?")) {
        PlotMessage("For \"Eliminate double cutting\" to work, please deselect \"plot panels "
                    "individually\" in \"preferences\" from the \"Plot\" menu.");
        Abort(job);
        return false;
      }
    }
    if (std::fabs(PlotSectionLength.get()) >= 0.01) {
      if (!Ask("Please note: \"Partial cutting\" is ticked in \"Plot Options\" from the "
               "\"Fabric\" menu.  Continue anyway")) {
        Abort(job);
        return false;
      }
    }
    if (BoardMachine() && IsCutter() && !screen) {
      int32_t pen = CurrentPen.get();
      // The pen number is checked against both limits before it is used to pick an offset.
      if (pen >= 1 && pen <= PenCount.get() && pen <= MaxPens &&
          std::fabs(PenXOffset(pen).get()) < 0.01)
        PenXOffset(pen).set(70);
    }
    if (BoardMachine() && !screen && (XScale.get() < 1.0 || YScale.get() < 1.0)) {
      PlotMessage("\"x-scale\" or \"y-scale\" in the Hardware dialogue are incorrect");
      Abort(job);
      return false;
    }
    // Acceleration is counted in half steps above 1: whole 0 and half 1 make step 1, shown as 1.5,
    // and whole 1 and half 0 make step 2, shown as 2.0. The lambda splits a step back into the
    // same two fields.
    int step = 2 * AccelStep.get() + AccelHalf.get();
    auto reduce = [](int to, const char* text) {
      PlotMessage(text);
      AccelStep.set(to / 2);
      AccelHalf.set(to % 2);
      ReadWriteFabricFile(false);
    };
    if (IsEarlyPlotter(kind)) {
      if (step > 1) reduce(1, "Acceleration is too high and is being reduced to 1.5");
    } else if (IsPlexoFamily(kind) && FabricWidth.get() > 2400) {
      if (WideFabricAccelStep2.get()) {
        if (step > 2) reduce(2, "Acceleration is too high and is being reduced to 2.0");
      } else if (step > 1) {
        reduce(1, "Acceleration is too high and is being reduced to 1.5");
      }
    }
    if (CheckPanelOverlaps() || CheckFabricWidth()) {
      Abort(job);
      return false;
    }
    if (checkPlotterWidth && FabricWidth.get() + EdgeShift.get() > TableWidth.get() + 0.001) {
      PlotMessage("(Fabric Width+Edge Shift) is greater than the width of the plotter");
      Abort(job);
      return false;
    }
    if (!RunPlotDialog(job.firstFrame, job.lastFrame, job.frameStart, forceScreenPlot,
                       job.backLines, kind == MachineKind::DxfCutter, job.selectedOnly,
                       job.frameEnd)) {
      Abort(job);
      return false;
    }
    // A second snapshot, so that a later restore keeps what was changed in the dialog instead of
    // going back to the settings before it.
    std::memcpy(job.snapshot, PrefRec, PrefRecSize);
    ScreenOnlyFlag = ScreenPlotOnly.get();
    // While this is off, KnifeZoneOn does nothing and cut lines end up on the pen list.
    KnifeActiveFlag.set(PlotCutLines.get() && !UsePenForKnife.get());
    if (job.selectedOnly && !AnyPanelSelected()) {
      PlotMessage("There are no panels selected");
      Abort(job);
      return false;
    }
  }
  job.rangeEnd = job.frameEnd;
  // Switched here and switched back at the end of PlotFrames. It comes after the last early
  // return, so a refused job leaves the option alone.
  if (job.backLines) NegativeHomeOption.set(NegativeHomeOption.get() ? 0 : 1);
  return true;
}

void PlotPanel(Panel2D* panel, uint8_t backLines, double frameStart, double frameEnd,
               double clipEnd) {
  (void)frameStart;
  if (!panel) return;
  // The clip limit holds for this panel only and is set back to the frame end afterwards.
  SetWindowXMax(clipEnd);
  PlotPanelLines(panel, backLines);
  SetWindowXMax(frameEnd);
  if (PlotIndividually.get()) {
    const MachineKind t = CurrentMachine();
    if (IsVerarovMachine(t))
      PlotLabel(("/* sail panel " + GetPanelLabel(panel) + " follows */").substr(0, 100));
    // Queue first, then start new lists: this way each panel's pen and knife work goes out before
    // the next panel's.
    QueuePenAndCutLists();
    StartNewPlotLists();
  }
}

void PlotFrameContents(PlotJob& job, double& frameEnd, uint8_t selectedOnly, uint8_t backLines,
                       uint8_t& partlyPlotted, double frameStart) {
  // The walk marks each panel it takes in the done mark that FindExtremePanel reads; the
  // marks of the nest are kept aside and put back.
  std::vector<std::pair<Panel2D*, uint16_t>> marks;
  for (Panel2D* p = NestList; p; p = p->next) {
    marks.push_back({p, p->compactOrder});
    p->compactOrder = 0;
  }
  partlyPlotted = 0;
  const bool fromEnd = StartAtTableEnd.get() != 0;
  const bool complete = CompletePanelFrames();
  const double adjusted = complete ? CompleteFrameEnd(frameEnd, frameStart) : frameEnd;
  for (;;) {
    Panel2D* p = nullptr;
    FindExtremePanel(NestList, !fromEnd, p);
    if (!p) break;
    // Marked before the selection test; otherwise a panel that isn't selected would be found again
    // and again.
    p->compactOrder = 1;
    bool chosen = !selectedOnly || p->selected;
    if (!chosen) continue;
    if (!complete) {
      if (p->box.xMin < frameEnd && p->box.xMax > frameStart) {
        PlotPanel(p, backLines, frameStart, frameEnd, frameEnd);
        if (selectedOnly && p->box.xMax > frameEnd - 0.001) partlyPlotted = 1;
      }
    } else if (PanelBelongsToFrame(p, frameEnd, frameStart) && p->box.xMin <= adjusted - 0.001) {
      double width = p->box.xMax - p->box.xMin;
      // A panel that fits in a frame is finished here even beyond the adjusted end: with frame 0
      // to 1000 adjusted to 900, one from 100 to 960 is clipped at 1000. One from 200 to 1500 is
      // clipped at 900, where the next frame takes it up.
      double clip = frameEnd - frameStart >= width ? frameEnd : adjusted;
      PlotPanel(p, backLines, frameStart, frameEnd, clip);
      if (selectedOnly && p->box.xMax > adjusted - 0.001) partlyPlotted = 1;
    }
  }
  // Hands the shortened end back to PlotFrames, which starts the next frame from it.
  if (complete) frameEnd = adjusted;
  for (auto& [p, mark] : marks)
    p->compactOrder = mark;
  (void)job;
}

void DrawFrameBoundary() {
  if (!(ScreenOnlyFlag || !BoardMachine())) return;
  if (CurrentMachine() == MachineKind::ZktCutter && SingleFrameFileOutput.get()) return;
  double l = FrameLength();
  QueuePlotEcho({l, 0}, {l, FabricWidth.get()}, 0x0000FF);
}

void PlotFrames(PlotJob& job) {
  TableJoinMet = 0;
  StartNewPlotLists();
  bool open = OpenPlotJob();
  // A machine that could not be reached (its messages said why) has not run the job.
  if (!open) SetJobStateWord(2);
  if (open) {
    // BeginFrame compares each new frame start with this, so it must be set before the loop.
    PlotFrameWindow.rangeEnd = job.rangeEnd;
    const double savedOrigin = NestView.originX;
    bool first = true;
    double frameStart = job.frameStart;
    double frameEnd = GetFrameEnd(frameStart);
    int32_t i = job.firstFrame;
    // BeginFrame stands first in the condition on purpose: its last call, with the start at the
    // range end, parks the machine and closes the last frame's file.
    while (BeginFrame(first, static_cast<int16_t>(i), job.frameName, frameStart, frameEnd) &&
           JobStateWord() == 0 && i <= job.lastFrame) {
      NestView.originX = savedOrigin + NestView.scale * frameStart;
      DrawFrameBoundary();
      uint8_t partly = 0;
      PlotFrameContents(job, frameEnd, job.selectedOnly, job.backLines, partly, frameStart);
      double length;
      if (frameEnd >= job.rangeEnd) {
        length = job.rangeEnd - frameStart;
        // When plotting starts at the table end, the last frame is measured only to the end of the
        // nest if that comes before the range end.
        double nestEnd = NestLength();
        if (StartAtTableEnd.get() && nestEnd < job.rangeEnd) length = nestEnd - frameStart;
      } else {
        // Marks are needed only where another frame follows, and in a selected-only job only if a
        // selected panel reaches the frame end.
        if (!job.selectedOnly || partly)
          PlotFrameLMarks(frameEnd - frameStart + PlotFrameWindow.xMin);
        length = frameEnd - frameStart;
      }
      SendPlotterPtr(0, 0, length);
      frameStart = frameEnd;
      frameEnd = GetFrameEnd(frameStart);
      ++i;
      first = false;
    }
    NestView.originX = savedOrigin;
  }
  // Runs even when opening failed, as do the steps below that put the home option and the settings
  // back.
  ClosePlotJob();
  if (JobStateWord() == 1) PlotMessage("Plotting Error : Out of computer memory");
  if (job.backLines) NegativeHomeOption.set(NegativeHomeOption.get() ? 0 : 1);
  PlotRunningByte = 0;
  if (job.restoreFlag) std::memcpy(PrefRec, job.snapshot, PrefRecSize);
}
