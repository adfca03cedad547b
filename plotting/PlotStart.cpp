/*
 * Starts plot jobs from the menu commands and sees them through to the finish text. A command
 * picks the machine and checks for overlaps where needed. StartPlotJob then prepares the job and
 * runs it in the plot window, or passes it to PlotToOtherMachine. Both ways end in RunPlotJobCode,
 * which selects what is drawn. The job record ThePlotJob and the global preferences are shared by
 * all of this: settings are overwritten for a job and put back afterwards, so the order of saving,
 * preparing and restoring matters.
 */
#include "plotting/PlotStart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "core/View.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/CalibrateDialogs.h"
#include "machine/setup/Hardware.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"
#include "panels/StrokeFont.h"
#include "platform/ui/Canvas.h"
#include "plotting/Korvid.h"
#include "plotting/NestExport.h"
#include "plotting/NestWindowLink.h"
#include "plotting/PlotCurves.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotList.h"
#include "plotting/PlotterInfo.h"
#include "plotting/TestPlots.h"

// The hooks start as null and are tested before each call. Without this one, RunPlotWindow runs
// the job directly.
PlotWindowRunner RunPlotWindowHook = nullptr;
bool PlotWorkerRunning = false;
// Cleared at the start of RunPlotWindow and set by RequestPlotStop. It lets PlotFinishText tell an
// operator's stop from a fault when the board gave no stop word.
std::atomic<bool> StopPressedThisJob{false};
void (*ExportNtvHook)() = nullptr;
bool (*PrintNestHook)() = nullptr;
std::string PrintToPdfPath;

namespace {

bool OwnMachine() {
  return IsPicMachine() || IsCarrMachine();
}

// Copies the preference record byte for byte into the job. The restore in PlotToOtherMachine
// copies the same number of bytes back.
void TakeSettingsCopy() {
  std::memcpy(ThePlotJob.snapshot, PrefRec, PrefRecSize);
}

} // namespace

std::string PlotBackupPath() {
  return DataFolder() + "/BackupPlot.PLT";
}

// Writes the nest only while a backup is pending. The flag is cleared after the file is written,
// so a file that cannot be opened leaves it set and the next job tries again.
void WritePlotBackup(bool withTime) {
  if (!BackupPlot.get() || ScreenPlotOnly.get() || !NestBackupPending) return;
  if (!RewriteFileChecked(PlotBackupPath(), false)) return;
  std::string comment = "Backup of last plotted file";
  if (withTime) {
    std::time_t now = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", std::localtime(&now));
    comment += " : ";
    comment += buf;
  }
  WriteNestingFile(NestList, comment);
  CloseBinFile();
  NestBackupPending = false;
}

// Code 0 plots the nest; the others draw single frames, marks and test paths. An unknown code does
// nothing.
void RunPlotJobCode(int32_t jobCode) {
  switch (jobCode) {
  case 0:
    PlotFrames(ThePlotJob);
    break;
  case 1:
    PlotTableFrame(1, 0);
    break;
  case 2:
    PlotTableFrame(0, 1);
    break;
  case 3:
    PlotTableFrame(0, 0);
    break;
  case 4:
    DrawLMark();
    break;
  case 5:
    PlotSkewLine();
    break;
  case 6:
    PlotTestPath(0);
    break;
  case 7:
    PlotTestPath(1);
    break;
  default:
    break;
  }
}

std::string PlotFinishText(int32_t jobCode) {
  if (jobCode != 0) return {};
  // How the job ended: as the board's last stop says, unless the job went on after it; else a
  // job left stopped was stopped by the operator or ended by a fault, and one still going at
  // its end ran to completion, unless a trace was given up without the board reporting it
  // done: then cloth is uncut however quietly the link ended.
  const int32_t boardStop = LastBoardStop;
  const bool stopped = JobStateWord() == 2;
  // Complete needs all three: no stop left standing from the board, a job not in the stopped
  // state, and, on machines that report their traces, none left uncut.
  const bool complete =
      boardStop == BoardRanOn && !stopped && (!OwnMachine() || UncutTraces() == 0);
  std::string text;
  if (complete)
    text = std::string(TableJoinMet ? "finished (NOTE: PVC Joins)" : "finished plotting") +
           " : complete";
  else if (boardStop == BoardStoppedByOperator || (boardStop == BoardRanOn && StopPressedThisJob))
    text = "plotting stopped";
  else
    text = "plotting failed";
  if (!OwnMachine()) return text;
  // What the board reported done, so that the operator knows what is on the cloth.
  auto metres = [](double mm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fm", mm / 1000);
    return std::string(buf);
  };
  // Lengths in mm by kind of trace: 2 is cut, 1 is drawn. A complete job with 12340 cut and 2500
  // drawn gives "finished plotting : complete, 12.3m cut, 2.5m drawn"; a stopped one with neither
  // gives "plotting stopped : nothing cut".
  const double cut = DoneTraceLength(2), drawn = DoneTraceLength(1);
  text += complete ? ", " : " : ";
  if (cut <= 0 && drawn <= 0) return text + "nothing cut";
  if (cut > 0) text += metres(cut) + " cut";
  if (drawn > 0) text += (cut > 0 ? ", " : "") + metres(drawn) + " drawn";
  return text;
}

void RunPlotWindow() {
  bool screen = ScreenOnlyFlag != 0;
  // The stop flag and the job record belong to one job. Both are reset before the run, or the
  // finish text would report the previous job's stop and lengths.
  StopPressedThisJob = false;
  ResetJobRecord();
  if (!screen) WritePlotBackup(true);
  if (RunPlotWindowHook) {
    RunPlotWindowHook(ThePlotJob.jobCode, screen);
  } else {
    RunPlotJobCode(ThePlotJob.jobCode);
  }
  DrawQueuedPlotEcho();
}

void RequestPlotStop() {
  // A request already standing is not sent again.
  if (OperatorStopRequest) return;
  OperatorStopRequest = 1;
  StopPressedThisJob = true;
  // The serial boards stop on RTS; the cutter, the boards behind the adapter and the
  // carriage drives are told through their link. The job is not marked stopped here: the
  // link must still carry the request to the board and read the board's stop reply, which
  // is what stops the job (with the board's stop word, and the resume from it).
  const MachineKind t = CurrentMachine();
  if (ThreadRunning && t != MachineKind::CutterMkIII && t != MachineKind::PlexoCan &&
      !IsCarrMachine(t))
    if (SerialPort* port = ComHandle()) port->SetRTS(false);
}

// Runs a job on the current machine in one of four ways: on screen when there is no plotter, in
// the plot window for the program's own machines, through the export hook for Ntv, or through
// PlotToOtherMachine. In the first two the result tells whether PreparePlot succeeded; in the
// others it is true regardless of the outcome.
bool StartPlotJob(int32_t jobCode) {
  const MachineKind type = CurrentMachine();
  auto prepare = [&](uint8_t runType, uint8_t force) {
    ThePlotJob.jobCode = jobCode;
    ThePlotJob.restoreFlag = 0;
    TakeSettingsCopy();
    return PreparePlot(ThePlotJob, runType, force, 1);
  };
  // Without a plotter the job is prepared as for a CutterMkII and shown on screen. The machine is
  // set back even when the preparation fails.
  if (type == MachineKind::NoPlotter) {
    ScreenPlotOnly.set(1);
    SetCurrentMachine(MachineKind::CutterMkII);
    const bool ran = prepare(MachineNumber(MachineKind::CutterMkII), 1);
    if (ran) {
      if (jobCode != 5) RefreshPlotNestWindow();
      SetNestPlotRunning(true);
      RunPlotWindow();
      SetNestPlotRunning(false);
    }
    SetCurrentMachine(MachineKind::NoPlotter);
    return ran;
  }
  if (OwnMachine()) {
    const bool ran = prepare(MachineNumber(type), 0);
    if (ran) {
      if (jobCode != 5) RefreshPlotNestWindow();
      SetNestPlotRunning(true);
      RunPlotWindow();
      SetNestPlotRunning(false);
    }
    return ran;
  }
  if (type == MachineKind::Ntv) {
    if (ExportNtvHook) ExportNtvHook();
    return true;
  }
  // Panels are not plotted one by one here. The old value must be put back after the call:
  // PlotToOtherMachine takes its snapshot with the field already 0, so its own restore brings back
  // 0.
  uint8_t individually = PlotIndividually.get();
  PlotIndividually.set(0);
  SetNestPlotRunning(true);
  PlotToOtherMachine(jobCode, MachineNumber(type), false, true);
  SetNestPlotRunning(false);
  PlotIndividually.set(individually);
  return true;
}

// Plots to a machine outside the plot window, or to a file for the file machines. With ask set,
// the operator first confirms the output settings, and the job then uses the output scales in
// place of the machine's own.
void PlotToOtherMachine(int32_t jobCode, uint8_t type, bool ask, bool checkWidth) {
  const MachineKind kind = MachineKindOf(type);
  ThePlotJob.jobCode = jobCode;
  ThePlotJob.restoreFlag = 0;
  // These two are saved apart from the snapshot because they may be changed below before it is
  // taken. The restore therefore copies the snapshot first and sets them over it.
  const uint16_t tableLength = TableLength.get();
  const double frameFactor = FrameFactor.get();
  auto restore = [&] {
    std::memcpy(PrefRec, ThePlotJob.snapshot, PrefRecSize);
    TableLength.set(tableLength);
    FrameFactor.set(frameFactor);
  };
  if (ask) {
    // Up to the snapshot an exit must not call restore, which would write an earlier job's
    // settings over the present ones.
    if (!ShowPlotterInfo(type)) return;
    if (kind == MachineKind::DxfCutter && AamaOutput.get()) {
      ExportAamaDxf();
      return;
    }
    if (IsVerarovMachine(CurrentMachine())) {
      TableLength.set(static_cast<uint16_t>(std::lround(OutputTableLength.get())));
      FrameFactor.set(1);
    }
  }
  TakeSettingsCopy();
  if (!PreparePlot(ThePlotJob, type, 0, checkWidth)) {
    restore();
    return;
  }
  // The fabric record is not part of the snapshot, so it has its own copy, which goes back on each
  // way out from here.
  uint8_t fabric[FabricRecSize];
  std::memcpy(fabric, FabricRec, FabricRecSize);
  MachineType.set(type);
  if (IsFileMachine(kind) && !ScreenPlotOnly.get()) {
    bool verarov = IsVerarovMachine(kind);
    if (!PlotToFile(verarov ? "Verarov (*.UC)|*.UC" : "DXF (*.DXF)|*.DXF",
                    verarov ? "uc" : "dxf")) {
      std::memcpy(FabricRec, fabric, FabricRecSize);
      restore();
      return;
    }
    // The restore at the end must keep the name chosen.
    prefs::StringField<255>{DocPathSlot(18).offset}.set(ThePlotJob.snapshot, ExportName());
  }
  if (!ScreenPlotOnly.get()) WritePlotBackup(false);
  // Output to another machine gets neutral settings: no skew, pen offset or edge shift, and a
  // section length too long to divide a normal plot. They are meant for this job alone, and the
  // copies taken above undo them.
  if (ask && !ScreenPlotOnly.get()) {
    TableWidth.set(5000);
    XScale.set(OutputXScale.get());
    YScale.set(OutputYScale.get());
    SkewAngle.set(0);
    PlotIndividually.set(0);
    if (!IsVerarovMachine(kind)) {
      LMarkDistance.set(0);
      LMarkOption.set(0);
    }
    KnifeActiveFlag.set(1);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    PenLift.set(0);
    EdgeShift.set(0);
    PlotSectionLength.set(0);
    RotaryStartUnder.set(0);
    RotaryEndUnder.set(0);
    RotaryKnifeLift.set(0);
    CutSectionLength.set(1000000);
  }
  // Codes 5 to 7, the skew line and the test paths, draw nothing on this route.
  if (jobCode >= 0 && jobCode <= 4) RunPlotJobCode(jobCode);
  std::memcpy(FabricRec, fabric, FabricRecSize);
  restore();
}

// Returns true when no two panels overlap. The selected flags are borrowed to mark the panels
// found, so they are saved and cleared first and put back at the end.
bool CheckNestOverlaps() {
  std::vector<std::pair<Panel2D*, uint8_t>> kept;
  for (Panel2D* p = NestList; p; p = p->next) {
    kept.push_back({p, p->selected});
    p->selected = 0;
  }
  std::string report;
  bool clear = true;
  for (Panel2D* p = NestList; p; p = p->next) {
    Panel2D* q = nullptr;
    // The search for a panel starts at the one after it, so a pair is not met twice. One partner
    // is reported per panel, even if it overlaps several.
    if (!p->next || !FindOverlappingPanel(p, p->next, false, q) || !q) continue;
    std::string line = GetPanelLabel(p) + " , " + GetPanelLabel(q) + "\r";
    // The message is kept under 254 characters. A pair that no longer fits is left out of the text
    // but is still marked and still makes the check fail.
    if (report.size() + line.size() < 254) report += line;
    p->selected = q->selected = 1;
    clear = false;
  }
  if (!report.empty()) {
    // The window is redrawn while the overlapping panels are marked, before the message names
    // them.
    RefreshPlotNestWindow();
    ShowMsg("Overlappig Panels : \r" + report);
  }
  for (auto& [p, s] : kept)
    p->selected = s;
  return clear;
}

void PlotItemClick() {
  double ox = OutputXScale.get(), oy = OutputYScale.get();
  bool dxf = CurrentMachine() == MachineKind::DxfCutter;
  // For the DXF cutter the output scales follow the machine scales during the job. They go back
  // even if overlaps prevent the plot.
  if (dxf) {
    OutputXScale.set(XScale.get());
    OutputYScale.set(YScale.get());
  }
  if (CheckNestOverlaps()) StartPlotJob(0);
  if (dxf) {
    OutputXScale.set(ox);
    OutputYScale.set(oy);
  }
  RefreshPlotNestWindow();
}

// Borrows the Ntv machine for one plot, with screen-only mode off, then puts both settings back.
void PlotOtherClick() {
  uint8_t type = MachineType.get(), screen = ScreenPlotOnly.get();
  SetCurrentMachine(MachineKind::Ntv);
  ScreenPlotOnly.set(0);
  PlotItemClick();
  MachineType.set(type);
  ScreenPlotOnly.set(screen);
}

void PlotOtherDXF1Click() {
  uint8_t type = MachineType.get(), screen = ScreenPlotOnly.get(), joins = AllJoins;
  SetCurrentMachine(MachineKind::DxfCutter);
  ScreenPlotOnly.set(0);
  // Joins are switched off for the DXF output and set back after it. This command and the Verarov
  // one go straight to PlotToOtherMachine, without the overlap check.
  AllJoins = 0;
  PlotToOtherMachine(0, 10, true, false);
  MachineType.set(type);
  ScreenPlotOnly.set(screen);
  AllJoins = joins;
}

void PlotOtherVerarovClick() {
  uint8_t type = MachineType.get(), screen = ScreenPlotOnly.get();
  SetCurrentMachine(MachineKind::VerarovCutter);
  ScreenPlotOnly.set(0);
  PlotToOtherMachine(0, 8, true, false);
  MachineType.set(type);
  ScreenPlotOnly.set(screen);
}

void PrintNestScreen(platform::Canvas& canvas, int W, int H) {
  canvas.SetPenColor(0);
  canvas.SetFontSize(std::max(1, static_cast<int>(std::lround(0.015 * W))));
  canvas.SetPenWidth(std::max(1, static_cast<int>(std::lround(0.001 * W))));
  std::string name = NestDocStatus.untitled ? "file not named" : NestFileName.get();
  int t = canvas.TextHeight(name);
  IntRect frame{static_cast<int>(0.05 * W), 3 * t + 9, W - static_cast<int>(0.05 * W),
                3 * t + 9 + H};
  ViewRec saved = NestView;
  // Scales the fabric width to H; the 1.0 keeps a zero width from dividing. If the nest is then
  // too long for the frame, only the length is squeezed. With W 2000, H 1500, width 1500 and
  // longest 3600, s is 1 and r is 3600 / 1800 = 2, so a11 is 0.5 and a22 stays 1.
  double s = H / std::max(1.0, FabricWidth.get());
  double longest = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    longest = std::max(longest, p->box.xMax);
  double r = s * longest / std::max(1L, std::lround(0.9 * W));
  NestView.originX = frame.Left;
  NestView.originY = frame.Bottom;
  NestView.a11 = r > 1 ? s / r : s;
  NestView.a22 = s;
  NestView.scale = NestView.a11;
  // The shared view points at the caller's canvas while drawing, so the saved view must be put
  // back before returning, or later drawing would go to that canvas.
  NestView.canvas = &canvas;
  canvas.TextOut(1, 1, name);
  canvas.TextOut(frame.Left, frame.Bottom,
                 "fabric width = " + RealToStr(0, FabricWidth.get()) + "      efficiency = " +
                     (PlotNestWindow.efficiencyText ? PlotNestWindow.efficiencyText() : ""));
  canvas.MoveTo(frame.Left, frame.Top);
  canvas.LineTo(frame.Right, frame.Top);
  canvas.LineTo(frame.Right, frame.Bottom);
  canvas.LineTo(frame.Left, frame.Bottom);
  canvas.LineTo(frame.Left, frame.Top);
  for (Panel2D* p = NestList; p; p = p->next) {
    if (p->panelKind == 2) continue;
    for (Curve* c = p->envelopeList; c; c = c->next) {
      std::vector<Point2D> pts = StoredPointsOfCurve(c);
      for (size_t i = 0; i < pts.size(); ++i) {
        IntPoint q;
        WorldToScreen(&NestView, pts[i], q);
        if (i == 0)
          canvas.MoveTo(q.x, q.y);
        else
          canvas.LineTo(q.x, q.y);
      }
    }
    DrawPanelLabel(p, canvas, false);
  }
  NestView = saved;
}

void Screen2Click() {
  if (PrintNestHook) PrintNestHook();
}

// Draws the segments queued during the job through the nest view and gives the canvas its pen
// colour back. The queue is taken before the canvas is tested, so without a canvas those segments
// are not drawn.
void DrawQueuedPlotEcho() {
  std::vector<PlotEchoSegment> segments = TakePlotEcho();
  if (segments.empty() || !NestView.canvas) return;
  platform::Canvas& canvas = *NestView.canvas;
  uint32_t colour = canvas.PenColor();
  for (const PlotEchoSegment& s : segments) {
    IntPoint a, b;
    WorldToScreen(&NestView, s.a, a);
    WorldToScreen(&NestView, s.b, b);
    canvas.SetPenColor(s.colour);
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
  }
  canvas.SetPenColor(colour);
  PlotNestCanvasChanged();
}

void InstallPlotCommands() {
  InstallPlotWindowForm();
  // Fits PlotText to the hook, whose signature lacks the fourth argument; it is fixed at 1 here.
  StrokeTextHook = [](ViewRec* view, const std::string& text, const Point2D& centre, double height,
                      const Point2D& direction) {
    PlotText(view, text, centre, 1, height, direction);
  };
}
