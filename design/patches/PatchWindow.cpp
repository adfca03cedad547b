/*
 * Runs the editing of sail patches: it keeps the state of one session, fits a sketch view and a
 * flat patch view, draws both and turns mouse drags into new control values. BeginPatchWindow
 * copies the records, status, corner, path and edge point counts, and EndPatchWindow copies them
 * back on a cancel. Between the two, the functions share PatchWindow, whose current record and
 * dragIndex decide what is drawn and dragged. A drag goes through PatchMouseDown, PatchMouseMove
 * and PatchMouseUp, in that order, and ends in PatchChanged, which marks the set modified and
 * remakes the marks. The document record at the end joins the same state to the common open and
 * save commands.
 */
#include "design/patches/PatchWindow.h"

#include <algorithm>
#include <cmath>

#include "core/Filing.h"
#include "core/Messages.h"
#include "design/DesignProgram.h"
#include "design/DocPaths.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "panels/Envelopes.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"

PatchWindowState PatchWindow;

namespace {

constexpr const char* PatchFilter = "patches (*.PTC)|*.PTC";
constexpr uint32_t EdgePen = 0x808080;
constexpr uint32_t MarkerFill = 0x00FFFF;

// These point at the layout's own curves, so a count written through them changes the sail itself.
// The order is also the index order of PatchWindow.savedCounts.
InterfaceCurve* const EdgeCurves[3] = {&Layout.luffCurve, &Layout.footCurve, &Layout.leechCurve};

// Reads the running length stored at the last point; a curve without points counts as 0 long.
double CurveLength(const InterfaceCurve& c) {
  return c.points.count > 0 ? c.points.points[c.points.count - 1].length : 0;
}

// Both kinds of mark go before the plies are marked again; otherwise old marks would stay beside
// the new ones.
void RemakeMarks() {
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  MarkAllPatchPlies();
}

// A view that shows the box in a w x h area, inset by 5 pixels, y up.
void FitView(ViewRec& view, double x0, double y0, double x1, double y1, int w, int h) {
  // The floor of 1e-6 keeps a box without width or height from dividing by zero.
  const double bw = std::max(x1 - x0, 1e-6), bh = std::max(y1 - y0, 1e-6);
  // The smaller ratio wins, so the whole box fits, and the origins centre it along the other
  // direction. A box from (0, 0) to (100, 50) in a 210 x 210 area gives min(2, 4) = 2, originX 5
  // and originY 155, so the box fills pixel rows 55 to 155.
  const double scale = std::min((w - 10) / bw, (h - 10) / bh);
  view.scale = scale;
  view.a11 = view.a22 = scale;
  view.rotated = 0;
  view.originX = 5 + ((w - 10) - bw * scale) / 2 - x0 * scale;
  view.originY = h - 5 - ((h - 10) - bh * scale) / 2 + y0 * scale;
}

struct Box {
  // The box starts inside out, so the first point added sets both limits of x and y, and Empty can
  // tell an untouched box by x alone.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(const Point2D& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  bool Empty() const { return x0 > x1; }
};

Point2D ScreenToFlat(IntPoint screen) {
  Point2D p;
  ScreenToWorld(&PatchWindow.patchView, screen, p);
  return p;
}

void Line(platform::Canvas& canvas, const ViewRec& view, const Point2D& a, const Point2D& b) {
  IntPoint sa, sb;
  WorldToScreen(&view, a, sa);
  WorldToScreen(&view, b, sb);
  canvas.MoveTo(sa.x, sa.y);
  canvas.LineTo(sb.x, sb.y);
}

void Polyline(platform::Canvas& canvas, const ViewRec& view, const Polyline2D& points) {
  // Starting at the second point means a list of no points or one point draws nothing.
  for (size_t i = 1; i < points.size(); ++i)
    Line(canvas, view, points[i - 1], points[i]);
}

void Marker(platform::Canvas& canvas, const Point2D& flat) {
  IntPoint s = PatchScreenPoint(flat);
  canvas.SetBrushColor(MarkerFill);
  canvas.SetPenColor(0);
  canvas.Rectangle(s.x - 2, s.y - 2, s.x + 3, s.y + 3);
}

// The sail itself through a view: the layout's interfaces, the gaff curve and the design
// panels with their marks (which carry the patch marks), drawn at once on the canvas.
void DrawSail(ViewRec& view, platform::Canvas& canvas, bool panelMarks) {
  view.canvas = &canvas;
  view.displayList = nullptr;
  DrawInterfaces(&view);
  DrawDataCurve(&view, false, Layout.gaffCurve.points);
  DrawAllPanels(&view, false, panelMarks, false);
  if (!panelMarks) DrawPanelMarks(&view);
}

} // namespace

// An edge needs at least two points to have a direction and a length, so one short curve rules out
// the whole session.
bool PatchEdgesUsable() {
  for (const InterfaceCurve* c : EdgeCurves)
    if (c->points.count <= 1) return false;
  return true;
}

// Prefers the corner last worked on, then the first record that has plies, and falls back on the
// tack when no record has any.
PatchRec* ChooseCurrentPatch() {
  PatchRec* rec = Patches.ForCorner(Patches.currentCorner);
  if (rec && rec->plyCount > 0) return rec;
  for (auto& r : Patches.records)
    if (r->plyCount > 0) return r.get();
  return Patches.Tack();
}

bool BeginPatchWindow() {
  PatchWindow.dragIndex = -1;
  // The counts are taken before BuildHeadEdge and the rebuild run, so that EndPatchWindow can put
  // back the ones the sail came with.
  for (int i = 0; i < 3; ++i)
    PatchWindow.savedCounts[i] = EdgeCurves[i]->points.count;
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  PatchWindow.savedPath = PatchFilePath();
  if (!PatchEdgesUsable()) return false;
  BuildHeadEdge();
  if (!Patches.Exists()) {
    NewPatches();
    Patches.status.untitled = 1;
    PatchWindow.caption = "untitled";
  } else {
    PatchWindow.caption = PatchCaption();
  }
  RebuildPatches();
  // The copies are taken after the rebuild, so a cancel returns to the rebuilt records, not to the
  // state before it.
  for (int i = 0; i < PatchSetSize; ++i)
    PatchWindow.saved[i] = *Patches.records[i];
  PatchWindow.savedStatus = Patches.status;
  PatchWindow.savedCorner = Patches.currentCorner;
  PatchWindow.current = ChooseCurrentPatch();
  SetCurrentPatch();
  return true;
}

void EndPatchWindow(bool ok) {
  // BeginPatchWindow sets the current record only after the copies are taken, and it is cleared
  // below. After a begin that stopped early on unusable edges, nothing is therefore copied back.
  if (!ok && Patches.Exists() && PatchWindow.current) {
    for (int i = 0; i < PatchSetSize; ++i)
      *Patches.records[i] = PatchWindow.saved[i];
    Patches.status = PatchWindow.savedStatus;
    Patches.currentCorner = PatchWindow.savedCorner;
    SetPatchFilePath(PatchWindow.savedPath);
  }
  // The counts go back on OK as well as on cancel. They must precede RemakeMarks, so that the
  // marks are made with the sail's own counts.
  for (int i = 0; i < 3; ++i)
    EdgeCurves[i]->points.count = PatchWindow.savedCounts[i];
  RemakeMarks();
  PatchWindow.dragIndex = -1;
  PatchWindow.current = nullptr;
}

// Constraining and marking come before the checks, so the marks are remade even when there is no
// current record. On false the stored lengths and both views stay as they were.
bool SetCurrentPatch() {
  PatchRec* rec = PatchWindow.current;
  InterfaceCurve *first = nullptr, *second = nullptr;
  ConstrainPatches();
  RemakeMarks();
  if (!rec || !InterfaceForPatch(rec, first, second)) return false;
  const double l1 = CurveLength(*first), l2 = CurveLength(*second);
  // An edge shorter than 0.1 is refused before the lengths are stored and the views fitted.
  if (l1 < 0.1 || l2 < 0.1) return false;
  PatchWindow.firstLength = l1;
  PatchWindow.secondLength = l2;
  FitPatchViews();
  return true;
}

// True means that a corner was hit and made current; the result of SetCurrentPatch is not passed
// on.
bool PickCornerAt(IntPoint screen) {
  RebuildPatches();
  int code = FindPatchCorner(&PatchWindow.sketchView, screen);
  PatchRec* rec = code == NoPatchCorner ? nullptr : Patches.ForCorner(static_cast<uint8_t>(code));
  if (!rec) return false;
  PatchWindow.current = rec;
  Patches.currentCorner = rec->corner;
  SetCurrentPatch();
  return true;
}

IntPoint PatchScreenPoint(const Point2D& flat) {
  IntPoint s;
  WorldToScreen(&PatchWindow.patchView, flat, s);
  return s;
}

bool PatchMouseDown(IntPoint screen) {
  PatchRec* rec = PatchWindow.current;
  PatchWindow.dragIndex = -1;
  // The flat frame has to be set first, because the control points and the handle are compared
  // with the mouse where the patch view shows them.
  if (!rec || rec->plyCount <= 0 || !GetPatch12(rec, true)) return false;
  PlyLine line;
  GetPlyLine(rec, line, 1);
  auto near = [&](const Point2D& p) {
    IntPoint s = PatchScreenPoint(p);
    double dx = s.x - screen.x, dy = s.y - screen.y;
    // Squared pixel distance, with the limit itself outside: an offset of (6, 7) gives 85 and
    // hits, while (6, 8) gives 100 and misses.
    return dx * dx + dy * dy < 100;
  };
  const Point2D mouse = ScreenToFlat(screen);
  // The ends of the ply line are skipped, so a control point's index is at least 1. That leaves 0
  // free for the orientation handle and -1 for no drag.
  for (int k = 1; k <= rec->controlCount && k < line.count - 1; ++k)
    if (near(line.p[k])) {
      PatchWindow.dragIndex = k;
      PatchWindow.dragOffset = Subtract2D(mouse, line.p[k]);
      break;
    }
  // The handle is tried only when no control point was hit, so a control point lying over it wins.
  if (PatchWindow.dragIndex < 0 && rec->orientation == OrientOther) {
    Point2D handle;
    GetPatchOrientPoint(rec, handle);
    if (near(handle)) {
      PatchWindow.dragIndex = 0;
      PatchWindow.dragOffset = Subtract2D(mouse, handle);
    }
  }
  if (PatchWindow.dragIndex < 0) return false;
  PatchWindow.dragAt = Add2D(mouse, PatchWindow.dragOffset);
  // The marks stay away during the drag; PatchMouseUp brings them back through PatchChanged.
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  return true;
}

void PatchMouseMove(IntPoint screen) {
  PatchRec* rec = PatchWindow.current;
  if (!rec || PatchWindow.dragIndex < 0) return;
  // The marker keeps its offset from the mouse.
  const Point2D p = Add2D(ScreenToFlat(screen), PatchWindow.dragOffset);
  PatchWindow.dragAt = p;
  if (PatchWindow.dragIndex == 0) return; // the handle is a rubber band until released
  const int k = PatchWindow.dragIndex;
  const Point2D q = Subtract2D(rec->secondCorner, p);
  const Point2D e1 = Subtract2D(rec->secondCorner, rec->firstEnd);
  const Point2D e2 = Subtract2D(rec->secondCorner, rec->secondEnd);
  // Solves q = a * e1 + b * e2, which expresses the dragged point in fractions of the vectors
  // between the second corner and the two ends. With e1 = (100, 0), e2 = (0, 50) and q = (40, 30),
  // d is 5000, a is 2000 / 5000 = 0.4 and b is 30 / 50 = 0.6, so the control becomes {0.4, 0.6}.
  const double d = e1.x * e2.y - e1.y * e2.x;
  // With e1 and e2 nearly parallel there is no unique solution, so the control keeps its last
  // value.
  if (std::fabs(d) <= 1e-4) return;
  const double a = (e2.y * q.x - e2.x * q.y) / d;
  // b is found by dividing by a component of e2 longer than 0.1; if neither is, the old b stays.
  double b = rec->control[k].y;
  if (std::fabs(e2.x) > 0.1)
    b = (q.x - a * e1.x) / e2.x;
  else if (std::fabs(e2.y) > 0.1)
    b = (q.y - a * e1.y) / e2.y;
  rec->control[k] = {a, b};
}

void PatchMouseUp(IntPoint screen) {
  PatchRec* rec = PatchWindow.current;
  if (!rec || PatchWindow.dragIndex < 0) return;
  // The release position counts as a last move, so dragAt and the control are up to date before
  // the drag ends.
  PatchMouseMove(screen);
  if (PatchWindow.dragIndex == 0) {
    double fraction = 0;
    // The fraction changes only when one can be found for the released position; otherwise the
    // handle returns to its old place.
    if (OrientFractionAt(rec, PatchWindow.dragAt, fraction)) rec->orientFraction = fraction;
  }
  PatchWindow.dragIndex = -1;
  PatchChanged();
}

void PatchChanged() {
  Patches.status.modified = 1;
  RemakeMarks();
}

void FitPatchViews() {
  Box sail;
  for (const InterfaceCurve* c : EdgeCurves)
    for (int i = 0; i < c->points.count; ++i) {
      const Point3D& p = c->points.points[i].point;
      sail.Add({p.x, p.y});
      if (PatchWindow.bothHalves) sail.Add({-p.x, p.y});
    }
  // Without edge points the sketch view keeps its last fit.
  if (!sail.Empty())
    FitView(PatchWindow.sketchView, sail.x0, sail.y0, sail.x1, sail.y1, PatchWindow.sketchWidth,
            PatchWindow.sketchHeight);
  PatchRec* rec = PatchWindow.current;
  if (!rec || !GetPatch12(rec, true)) return;
  Box patch;
  for (const Point2D& p : {rec->firstCorner, rec->secondCorner, rec->firstEnd, rec->secondEnd}) {
    patch.Add(p);
    // A patch on the centre line is drawn on both halves.
    if (PatchWindow.bothHalves && rec->corner == HeadCorner) patch.Add({-p.x, p.y});
  }
  // Room round the corner for the handle and the control points.
  const double margin = 0.25 * std::max(patch.x1 - patch.x0, patch.y1 - patch.y0);
  FitView(PatchWindow.patchView, patch.x0 - margin, patch.y0 - margin, patch.x1 + margin,
          patch.y1 + margin, PatchWindow.patchWidth, PatchWindow.patchHeight);
}

void DrawPatchView(platform::Canvas& canvas) {
  canvas.SetBrushColor(PatchWindow.background);
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
  PatchRec* rec = PatchWindow.current;
  if (!rec || rec->plyCount <= 0 || !PatchInUse(rec) || !GetPatch12(rec, true)) return;
  const ViewRec& view = PatchWindow.patchView;
  for (const PatchDrawLine& l : DrawPatchFanPlies(rec, true)) {
    canvas.SetPenColor(l.colour);
    Polyline(canvas, view, l.points);
  }
  // The ply lines are made at their own scales, so the record's corners and ends are worked out
  // again before the edges and the control line are drawn from them.
  GetPatch12(rec, true);
  canvas.SetPenColor(EdgePen);
  Line(canvas, view, rec->firstCorner, rec->firstEnd);
  Line(canvas, view, rec->secondCorner, rec->secondEnd);
  DrawPatchControlLine(canvas, rec);
  DrawPatchControlMarks(canvas, rec);
  // The sail in the patch's flat frame: the flat view's origin and scale with the turn that
  // lays the first side flat (about the vertical axis, or for the head about the x axis).
  double c = 1, s = 0;
  uint8_t axis = 0;
  GetPatchDirection(rec, c, s, axis);
  // The turn is put on a copy, which leaves the view used for mouse positions flat. At a scale of
  // 2 with c = 0.8 and s = 0.6, a11 becomes 1.6 and a13 becomes -1.2; for the head the same
  // happens to a22 and a23.
  ViewRec sail = view;
  sail.rotated = 1;
  if (rec->corner == HeadCorner) {
    sail.a23 = -view.a22 * s;
    sail.a22 = view.a22 * c;
  } else {
    sail.a13 = -view.a11 * s;
    sail.a11 = view.a11 * c;
  }
  DrawSail(sail, canvas, true);
}

void SailConstrainPatches() {}

// Uses the record's frame as it stands, so GetPatch12 must have set the flat frame first, as
// DrawPatchView does.
void SailDrawPatchControlLine(platform::Canvas& canvas, PatchRec* rec) {
  PlyLine line;
  GetPlyLine(rec, line, 1);
  canvas.SetPenColor(0);
  Polyline(canvas, PatchWindow.patchView, Polyline2D(line.p, line.p + line.count));
}

void SailDrawPatchControlMarks(platform::Canvas& canvas, PatchRec* rec) {
  PlyLine line;
  GetPlyLine(rec, line, 1);
  for (int k = 1; k < line.count - 1; ++k)
    Marker(canvas, line.p[k]);
  if (rec->orientation == OrientOther) {
    Point2D handle;
    GetPatchOrientPoint(rec, handle);
    // The record's fraction changes only on release, so during a drag the handle is drawn at the
    // mouse's place instead.
    if (PatchWindow.dragIndex == 0) handle = PatchWindow.dragAt;
    canvas.SetPenColor(0);
    Line(canvas, PatchWindow.patchView, rec->secondCorner, handle);
    Marker(canvas, handle);
  }
}

void SailDrawPatchSketch(platform::Canvas& canvas) {
  canvas.SetBrushColor(PatchWindow.background);
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
  canvas.SetPenColor(0);
  // DrawSail writes the canvas into the view it gets; a copy keeps that pointer out of
  // PatchWindow.
  ViewRec sketch = PatchWindow.sketchView;
  DrawSail(sketch, canvas, false);
}

std::string PatchCaption() {
  // The untitled flag goes before the path, so a new set shows as untitled even while a path is
  // still stored.
  if (Patches.status.untitled) return "untitled";
  const std::string path = PatchFilePath();
  return path.empty() ? "untitled" : NamePart(path);
}

const DesignDocument& PatchDocument() {
  // Built once, on the first call. The handlers capture nothing and read PatchWindow and Patches
  // when they run, so the one record serves later sessions too.
  static const DesignDocument doc = [] {
    DesignDocument d;
    d.kind = "patches";
    d.question = "save patches : ";
    d.extensions = {".PTC"};
    d.openFilter = PatchFilter;
    d.saveFilter = PatchFilter;
    d.defaultExt = "ptc";
    d.openDialog = "OpenPatch";
    d.saveDialog = "SavePatch";
    d.untitledName = "untitled.ptc";
    d.path = PatchFilePath;
    d.setPath = SetPatchFilePath;
    // The reference return type lets the document commands change the flags in Patches itself, not
    // in a copy.
    d.status = []() -> DocStatus& { return Patches.status; };
    // The marks of the plies are made again from what the file leaves.
    d.read = [](const std::string& path) {
      DeletePanelMarks(10);
      DeletePanelMarks(11);
      if (OpenPatchFile(path)) return true;
      // After a failed read the marks are already gone, so they are remade here; after a good one
      // this is left to the opened handler.
      SetCurrentPatch();
      return false;
    };
    d.opened = [](const std::string&) {
      // The loaded set may have no plies at the corner shown before, so the current record is
      // chosen afresh.
      PatchWindow.current = ChooseCurrentPatch();
      PatchWindow.caption = PatchCaption();
      SetCurrentPatch();
    };
    d.write = SavePatchFile;
    d.saved = [](const std::string&) { PatchWindow.caption = PatchCaption(); };
    return d;
  }();
  return doc;
}

bool AskSavePatches() {
  return AskSave(PatchDocument());
}

void PatchOpenCommand() {
  // A false result from the save question ends the command before anything is read over the
  // present patches.
  if (!AskSavePatches()) return;
  OpenDocument(PatchDocument());
}

bool PatchSaveCommand() {
  return SaveDocument(PatchDocument());
}

bool PatchSaveAsCommand() {
  return SaveDocumentAs(PatchDocument());
}
