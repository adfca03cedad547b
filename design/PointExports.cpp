#include "design/PointExports.h"

#include <cmath>
#include <vector>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "panels/NestFileDialog.h"
#include "platform/Errors.h"
#include "platform/files/RtlFile.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

PointExportLink ExportLink;

namespace {

constexpr uint32_t SeamLineRed = 0x0000FF;
// Rows below the foot that the grid adds with a shelf foot.
constexpr int ShelfFootRows = 5;
// The surface grid starts this far below the foot.
constexpr double GridFootV = -0.05;
constexpr int AeroGridCount = 15;

void Line(std::string s) {
  TxReadWriteString(s);
}

void CountLine(int n) {
  Line(RealToStr(0, n));
}

void PointLine(const Point3D& p) {
  Line(RealToStr(3, p.x) + "," + RealToStr(3, p.y) + "," + RealToStr(3, p.z));
}

void SetViewReady(bool ready) {
  DesignView.ready = ready;
}

// The view gets its own display list back once the export's grid is done with.
void RestoreView() {
  KillDisplayList(&DesignView.view);
  PrepareView(false);
  SetViewReady(true);
}

// Rows 0..chords of the grid GetGridSurface left in the display list, points 0..points each;
// a point the grid does not hold is left out.
void WriteGridRows(int chords, int points) {
  for (int i = 0; i <= chords; ++i) {
    Line("");
    for (int j = 0; j <= points; ++j) {
      Point3D p;
      if (GetGridPoint(points, j, i, p)) PointLine(p);
    }
  }
}

void WriteFootCurve() {
  const DataPointList& foot = Layout.footCurve.points;
  if (foot.count > 0) {
    CountLine(foot.count);
    for (int i = 0; i < foot.count && i < DataPointListSize; ++i)
      PointLine(foot.points[i].point);
    return;
  }
  Point3D tack, clew;
  GetSurfacePoint(tack, 0, 0);
  GetSurfacePoint(clew, 1, 0);
  CountLine(2);
  PointLine(tack);
  PointLine(clew);
}

// A run of row points from index `from` to `to` (either direction); entries the panel does
// not hold are left out, so that the count line always gives the lines that follow.
void AddRun(std::vector<Point3D>& run, const Panel3D* panel, bool top, int from, int to) {
  const int step = from <= to ? 1 : -1;
  const int capacity = PanelCapacity(panel);
  for (int i = from;; i += step) {
    if (i >= 1 && i <= capacity)
      run.push_back(top ? TopPt(panel, i).surface.point : BottomPt(panel, i).surface.point);
    if (i == to) break;
  }
}

void WriteRun(const std::vector<Point3D>& run) {
  CountLine(static_cast<int>(run.size()));
  for (const Point3D& p : run)
    PointLine(p);
}

void WritePanelBlock(const Panel3D* panel) {
  Line("Panel");
  CountLine(panel->number);
  const int bf = panel->bottomFirst, bl = panel->bottomLast, bc = panel->bottomCount;
  const int tf = panel->topFirst, tl = panel->topLast, tc = panel->topCount;
  std::vector<Point3D> run;
  AddRun(run, panel, false, bf, bl); // bottom edge
  WriteRun(run);
  run.clear();
  AddRun(run, panel, false, bl, bc); // right end
  AddRun(run, panel, true, tc, tl);
  WriteRun(run);
  run.clear();
  AddRun(run, panel, true, tl, tf); // top edge
  WriteRun(run);
  run.clear();
  AddRun(run, panel, true, tf, 1); // left end
  AddRun(run, panel, false, 1, bf);
  WriteRun(run);
  for (const PanelMark* m = panel->marks; m; m = m->next) {
    if (m->kind == 0)
      WriteMarkLine("eyelet", m->point);
    else if (m->kind == 1 && m->option)
      WriteMarkLine("outer batten", m->point);
    else if (m->kind == 3 && m->option)
      WriteMarkLine("inner batten", m->point);
  }
}

int AskGridCount(const std::string& prompt) {
  double value = 40;
  if (!AskReal(prompt, "", 0, value, 2, 100, 8)) return 15;
  return static_cast<int>(std::lround(value));
}

// Writes through `write` into a fresh text file at `path`. A line that cannot be written
// ends the file there: the half-written temporary goes and the old file stays as it was.
bool WriteTextExport(const std::string& path, void (*write)()) {
  if (!RewriteFileChecked(path, true)) return false;
  FileReading = false;
  try {
    write();
  } catch (const platform::InOutError& e) {
    TxtFile.Discard();
    platform::IOResult();
    FileError = e.code;
    ShowMsg("The file \"" + path + "\" could not be written: " + SaveFailureReason(e.code) +
            ".  It is as it was before.");
    RestoreView();
    return false;
  }
  CloseTxtFile();
  return FileError == 0;
}

void WriteAeroLines() {
  SetViewReady(false);
  if (Sail.needsRecalc && ExportLink.recalculateDesign) ExportLink.recalculateDesign();
  KillDisplayList(&DesignView.view);
  GetGridSurface(AeroGridCount, AeroGridCount, GridFootV);
  const int chords = AeroGridCount + (Sail.shelfFoot ? ShelfFootRows : 0);
  CountLine(AeroGridCount);
  CountLine(chords);
  WriteGridRows(chords, AeroGridCount);
  WriteFootCurve();
  if (DebugOn()) WritePanelSeamLines();
  RestoreView();
}

void WritePanelPointLines() {
  WriteMouldPoints();
  SetViewReady(false);
  Line("Panel Points");
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    WritePanelBlock(p);
  RestoreView();
}

bool AskExportPath(const char* name, const char* filter, std::string& path) {
  NestFileDialog d;
  d.name = name;
  d.title = "Save As";
  d.filter = filter;
  d.save = true;
  // The exports have no last path of their own: they start where the program keeps its files.
  d.initialDir = DataFolder();
  if (!RunNestFileDialog(d)) return false;
  path = d.fileName;
  return true;
}

} // namespace

void WriteMarkLine(const std::string& label, const Point3D& point) {
  Line(label);
  PointLine(point);
}

void WriteMouldPoints() {
  const int chords = AskGridCount("chord count");
  const int points = AskGridCount("points per chord");
  SetViewReady(false);
  KillDisplayList(&DesignView.view);
  GetGridSurface(chords, points, GridFootV);
  const int rows = chords + (Sail.shelfFoot ? ShelfFootRows : 0);
  Line("Mould Points");
  CountLine(points);
  CountLine(rows);
  WriteGridRows(rows, points);
  WriteFootCurve();
  Line("");
  RestoreView();
}

void WritePanelSeamLines() {
  if (!PanelLayout.panels) {
    ShowMsg("There are no panels on the sail");
    return;
  }
  ViewRec* view = &DesignView.view;
  if (view->canvas) view->canvas->SetPenColor(SeamLineRed);
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->bottomCount <= 0) continue;
    std::vector<Point3D> run;
    AddRun(run, p, true, 1, p->topEdgeEnd);
    WriteRun(run);
    if (!view->canvas) continue;
    for (size_t i = 0; i < run.size(); ++i)
      ForceDrawTo3D(view, run[i], i > 0);
  }
}

bool WriteAeroFile(const std::string& path) {
  return WriteTextExport(path, WriteAeroLines);
}

bool WritePanelPointsFile(const std::string& path) {
  return WriteTextExport(path, WritePanelPointLines);
}

void RunAeroExport() {
  std::string path;
  if (AskExportPath("SaveAero", "aerofiles (*.AER)|*.AER", path)) WriteAeroFile(path);
}

void RunPanelPointsExport() {
  std::string path;
  if (AskExportPath("SavePanel3D", "Panel3D (*.PAN)|*.PAN", path)) WritePanelPointsFile(path);
}
