#include "design/fibre/FibreDialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "design/DocPaths.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelLines.h"
#include "panels/NestFileDialog.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailShape.h"

FibreWindowState FibreWindow;

namespace {

// These colours carry blue in the high byte and red in the low one.
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Red = 0x0000FF;
// A squared distance in pixels: a node is picked when it is less than 10 pixels from the pointer.
constexpr int PickDistanceSq = 100;
constexpr const char* KindNames[] = {"leech", "luff", "foot"};

FibreWindowState& W() {
  return FibreWindow;
}

// Does nothing while painting is false, so a command can rearrange the layout without a
// half-changed state being drawn.
void Repaint() {
  if (W().repaint && W().painting) W().repaint();
}
void Refresh() {
  if (W().refresh) W().refresh();
}

// Null when nothing is selected or the index no longer fits the layout; the Can functions and the
// commands rely on this test.
MembraneRec* Selected() {
  const int32_t i = W().selectedMembrane;
  if (i < 0 || i >= Membranes.count) return nullptr;
  return &Membranes.membranes[i];
}

// The list is built anew for each call, so a row number holds only until a membrane is shown or
// hidden or its sub-membranes change.
bool RowAt(int32_t row, FibreRow& r) {
  const std::vector<FibreRow> rows = FibreRows();
  if (row < 0 || row >= static_cast<int32_t>(rows.size())) return false;
  r = rows[static_cast<size_t>(row)];
  return true;
}

// A line drawn with its nodes: next to a displayed sub-membrane.
bool LineHasNodes(const MembraneRec& m, int32_t j) {
  return (j >= 1 && m.lines[j].on) || (j + 1 <= m.subCount && m.lines[j + 1].on);
}

// The control polygon of a line: start, inner nodes, end.
std::vector<Point2D> ControlPolygon(const MembraneRec& m, int32_t j) {
  const MembraneLine& line = m.lines[j];
  Point2D start, end;
  MembraneLineEnds(line, start, end);
  const Point2D normal = Perpendicular2D(start, end);
  std::vector<Point2D> points;
  points.push_back(start);
  // Inner nodes are stored relative to the chord from start to end and turned into world points
  // here. The first and last node slots are not read, since the ends come from MembraneLineEnds.
  // With nodeCount 5, slots 1 to 3 are converted and the polygon has 5 points.
  for (int32_t n = 1; n < m.nodeCount - 1; ++n)
    points.push_back(UVToPoint2D(line.nodes[n], start, end, normal));
  points.push_back(end);
  return points;
}

void StrokeWorld(platform::Canvas& canvas, const ViewRec& view,
                 const std::vector<Point2D>& points) {
  // Callers may pass an empty or one-point path, such as a clipped piece with a single point;
  // nothing is drawn for it.
  if (points.size() < 2) return;
  std::vector<platform::ScreenPoint> screen(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    IntPoint s;
    WorldToScreen(&view, points[i], s);
    screen[i] = {s.x, s.y};
  }
  canvas.Polyline(screen.data(), static_cast<int>(screen.size()));
}

// A path cut into its pieces inside the design panels, each piece drawn alone.
void StrokeClipped(platform::Canvas& canvas, const ViewRec& view,
                   const std::vector<Point2D>& points, PanelLine& line) {
  PanelLineOptions options;
  options.withInside = true;
  options.checkTriangles = false;
  CalcPanelLine(points.data(), static_cast<int>(points.size()), FlatProjection{}, options, line);
  std::vector<Point2D> piece;
  for (int i = 1; i <= line.count(); ++i) {
    const PanelLineItem& item = line.item(i);
    // Items count from 1. A change of panel ends the piece, so no stroke bridges the gap between
    // two panels: items in panels 4, 4, 4, 7, 7 give a piece of three points and one of two. The
    // last piece is drawn after the loop.
    if (i > 1 && line.item(i - 1).panel != item.panel) {
      StrokeWorld(canvas, view, piece);
      piece.clear();
    }
    piece.push_back(item.flat);
  }
  StrokeWorld(canvas, view, piece);
}

bool SubDisplayed(const MembraneRec& m, int32_t k) {
  return m.enabled && m.shown && m.lines[k].on;
}

// One pass draws either the displayed or the undisplayed sub-membranes, so the caller can put the
// displayed ones on top. An enabled membrane that is not shown belongs to the undisplayed pass; a
// disabled one is in neither.
void DrawPaths(platform::Canvas& canvas, const ViewRec& view, bool displayed, uint32_t colour) {
  PanelLine cut;
  const bool clip = W().clip;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    const MembraneRec& m = Membranes.membranes[i];
    if (!m.enabled) continue;
    ForEachMembranePath(m, MembraneDrawSamples,
                        [&](const std::vector<Point2D>& path, int k, int index) {
                          if (SubDisplayed(m, k) != displayed) return;
                          canvas.SetPenColor(displayed && index == -1 && k > 1 ? Blue : colour);
                          if (clip)
                            StrokeClipped(canvas, view, path, cut);
                          else
                            StrokeWorld(canvas, view, path);
                        });
  }
}

// Draws each polygon first and its node squares over it, from the same points that FibreMouseDown
// tests, so what is seen is what can be picked.
void DrawNodes(platform::Canvas& canvas, const ViewRec& view) {
  for (int32_t i = 0; i < Membranes.count; ++i) {
    const MembraneRec& m = Membranes.membranes[i];
    if (!m.shown) continue;
    for (int32_t j = 0; j <= m.subCount; ++j) {
      if (!LineHasNodes(m, j)) continue;
      const std::vector<Point2D> polygon = ControlPolygon(m, j);
      canvas.SetPenColor(Blue);
      StrokeWorld(canvas, view, polygon);
      canvas.SetPenColor(Red);
      canvas.SetBrushColor(Red);
      canvas.SetBrushStyle(platform::BrushStyle::Solid);
      for (const Point2D& p : polygon) {
        IntPoint s;
        WorldToScreen(&view, p, s);
        canvas.Rectangle(s.x - 3, s.y - 3, s.x + 3, s.y + 3);
      }
    }
  }
}

// Fits the view to world points through a display list of its own.
void FitToPoints(const std::vector<Point2D>& points) {
  if (points.size() < 2) return;
  ViewRec fit = W().view;
  // The copy gets no list of its own yet: pointing it at the window's list would let
  // KillDisplayList below free the design copy that the window still draws and fits.
  fit.displayList = nullptr;
  fit.canvas = nullptr;
  // On failure the window's view is left as it was.
  if (!NewDisplayList(&fit, static_cast<int32_t>(points.size()), true)) return;
  for (const Point2D& p : points)
    AddDisplayPoint(&fit, p, false);
  ZoomToFit(&fit, W().drawRect);
  KillDisplayList(&fit);
  // The window's own list and canvas go back into the fitted copy before it replaces the view;
  // only the zoom and position change.
  fit.displayList = W().view.displayList;
  fit.canvas = W().view.canvas;
  W().view = fit;
}

std::string UpperExtension(const std::string& path) {
  const std::string name = NamePart(path);
  const size_t dot = name.find_last_of('.');
  // Takes the dot and at most three characters after it: "sail.mem" gives ".MEM", a name without a
  // dot gives an empty text. The dot is looked for in the name part only, so one in a folder name
  // does not count.
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot, 4);
  for (char& c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The stored path holds at most 255 bytes; a longer one loses its end.
void StorePath(const std::string& path) {
  std::string name = path;
  if (name.size() > 255) name.resize(255);
  FibreLayoutPath.set(name);
}

} // namespace

std::vector<FibreRow> FibreRows() {
  // Rows follow the shown membranes in order: with two sub-membranes in membrane 0, membrane 1
  // hidden and one sub-membrane in membrane 2, row 2 is membrane 2, sub-membrane 1.
  std::vector<FibreRow> rows;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    const MembraneRec& m = Membranes.membranes[i];
    if (!m.shown) continue;
    for (int32_t k = 1; k <= m.subCount; ++k)
      rows.push_back({i, k});
  }
  return rows;
}

// ---------------------------------------------------------------------------------------
// Opening and closing

bool StartFibreWindow(const ViewRec* designView) {
  FibreWindowState& w = W();
  if (Layout.leechCurve.points.count == 0) BuildLeechCurve();
  // Stays off until the end, so neither Refresh nor the fit can draw an unfinished view.
  w.painting = false;
  w.pickMembrane = w.pickLine = w.pickNode = -1;
  w.zoomMode = 0;
  // Frees the list of an earlier opening before InitView sets the view up again; the canvas is
  // taken out first and handed back to it.
  KillDisplayList(&w.view);
  platform::Canvas* canvas = w.view.canvas;
  InitView(canvas, w.view);
  // A failure leaves before anything is saved or shown, and visible is not set.
  if (!copysurface(designView, &w.view)) return false;
  // Copied before an empty layout is filled below, so that Cancel also brings back the empty one.
  w.saved = Membranes;
  w.savedStatus = MembraneDocStatus;
  w.savedPath = FibreLayoutPath.get();
  if (Membranes.count == 0) NewMembraneLayout(w.multiple);
  SetMembraneEnds(Membranes);
  w.visible = true;
  Refresh();
  FibreRefit();
  w.painting = true;
  return true;
}

void EndFibreWindow(bool ok) {
  FibreWindowState& w = W();
  if (ok) {
    platform::Canvas* canvas = w.view.canvas;
    // The lambda draws through a copy of the view. Without a canvas the marks are still laid, only
    // not drawn.
    const ViewRec view = w.view;
    LayMembraneMarks(Membranes, [canvas, &view](const std::vector<Point2D>& path) {
      if (!canvas) return;
      canvas->SetPenColor(White);
      StrokeWorld(*canvas, view, path);
    });
    // OK marks the document modified whether or not anything was edited.
    MembraneDocStatus.modified = 1;
  } else {
    // Cancel undoes every edit since the opening, including a new or opened layout, and restores
    // the modified mark and the path along with it.
    Membranes = w.saved;
    MembraneDocStatus = w.savedStatus;
    FibreLayoutPath.set(w.savedPath);
  }
  KillDisplayList(&w.view);
  w.visible = false;
  w.painting = false;
  w.pickMembrane = w.pickLine = w.pickNode = -1;
}

// ---------------------------------------------------------------------------------------
// The list

void FibreSingleSelection() {
  // Outside multiple mode at most one membrane may be shown; the first shown one in list order
  // stays and the later ones are hidden.
  if (W().multiple) return;
  bool first = true;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    MembraneRec& m = Membranes.membranes[i];
    if (m.shown && !first) m.shown = 0;
    if (m.shown) first = false;
  }
}

void FibreMembraneClicked(int32_t membrane, bool checked) {
  if (!W().visible || membrane < 0 || membrane >= Membranes.count) return;
  // In single mode ticking a box first hides all membranes, then shows this one. Unticking hides
  // only this one, so it is possible that none is shown.
  if (checked && !W().multiple)
    for (int32_t i = 0; i < Membranes.count; ++i)
      Membranes.membranes[i].shown = 0;
  Membranes.membranes[membrane].shown = checked ? 1 : 0;
  W().lastMembraneBox = membrane;
  if (W().fitNodes) FibreRefit();
  Refresh();
  Repaint();
}

void FibreMultipleClicked(bool multiple) {
  W().multiple = multiple;
  const int32_t last = W().lastMembraneBox;
  // Replays the last clicked box with its present state under the new mode: if that membrane is
  // shown and multiple was just turned off, the others are hidden.
  if (last >= 0 && last < Membranes.count)
    FibreMembraneClicked(last, Membranes.membranes[last].shown != 0);
}

void FibreRowOn(int32_t row, bool on) {
  FibreRow r;
  if (!W().visible || !RowAt(row, r)) return;
  Membranes.membranes[r.membrane].lines[r.sub].on = on ? 1 : 0;
  if (W().fitNodes) FibreRefit();
  Refresh();
  Repaint();
}

void FibreToggleDirection(int32_t row) {
  FibreRow r;
  if (!W().visible || !RowAt(row, r)) return;
  uint8_t& d = Membranes.membranes[r.membrane].lines[r.sub].direction;
  d = d ? 0 : 1;
  Refresh();
  Repaint();
}

// Out-of-range input is pulled to the nearest limit, not refused: an e2 of 45 is stored as 30, an
// e3 of -3 as -1.
void FibreSetRowValues(int32_t row, int32_t e1, double e2, double e3) {
  FibreRow r;
  if (!W().visible || !RowAt(row, r)) return;
  MembraneLine& line = Membranes.membranes[r.membrane].lines[r.sub];
  line.e1 = std::clamp(e1, 0, MaxMembranePaths);
  line.e2 = std::clamp(e2, 1.0, 30.0);
  line.e3 = std::clamp(e3, -1.0, 1.0);
  Repaint();
}

void FibreShowAll(bool show) {
  if (!W().visible) return;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    MembraneRec& m = Membranes.membranes[i];
    if (!m.enabled) continue;
    m.shown = show ? 1 : 0;
    // Sets every line slot, also those above subCount, which the row list does not read.
    for (MembraneLine& line : m.lines)
      line.on = show ? 1 : 0;
  }
  Refresh();
  Repaint();
}

// ---------------------------------------------------------------------------------------
// Membrane and row commands

bool CanDuplicateMembrane() {
  // The Can functions serve both as the test inside each command and as the answer to whether it
  // may be offered.
  return Selected() && Membranes.count < MaxMembranes;
}
bool CanDisableMembrane() {
  return Selected() && Membranes.count > 1;
}
bool CanDeleteMembrane() {
  return Selected() && Membranes.count >= 2;
}
bool CanAddNode() {
  const MembraneRec* m = Selected();
  return m && m->enabled && m->nodeCount < MaxMembraneNodes;
}
bool CanDeleteNode() {
  const MembraneRec* m = Selected();
  // From 4 nodes on one can go, so each line keeps its two ends and at least one inner node.
  return m && m->enabled && m->nodeCount >= 4;
}
bool CanInsertSubMembrane(int32_t row) {
  FibreRow r;
  return RowAt(row, r) && Membranes.membranes[r.membrane].subCount < MaxSubMembranes;
}
bool CanRemoveSubMembrane(int32_t row) {
  FibreRow r;
  return RowAt(row, r) && Membranes.membranes[r.membrane].subCount >= 2;
}

bool FibreRename(const std::string& name) {
  MembraneRec* m = Selected();
  if (!W().visible || !m) return false;
  m->name = name.substr(0, 25);
  Refresh();
  return true;
}

// The copy goes right after the original and takes over its place: it is selected, while the
// original stays in the layout disabled and hidden.
bool FibreDuplicate(const std::string& name) {
  if (!W().visible || !CanDuplicateMembrane()) return false;
  const int32_t i = W().selectedMembrane;
  W().painting = false;
  // Moves the later membranes up by one, from the last down because source and target overlap.
  // With 3 membranes and the first selected, 1 and 2 move to 2 and 3, and slot 1 takes the copy.
  std::copy_backward(Membranes.membranes + i + 1, Membranes.membranes + Membranes.count,
                     Membranes.membranes + Membranes.count + 1);
  ++Membranes.count;
  MembraneRec& copy = Membranes.membranes[i + 1];
  copy = Membranes.membranes[i];
  copy.name = name.substr(0, 25);
  // Must follow the copying, or the copy would be disabled and hidden too.
  Membranes.membranes[i].enabled = 0;
  Membranes.membranes[i].shown = 0;
  W().selectedMembrane = i + 1;
  W().painting = true;
  Refresh();
  return true;
}

bool FibreToggleEnabled() {
  MembraneRec* m = Selected();
  if (!W().visible || !CanDisableMembrane()) return false;
  m->enabled = m->enabled ? 0 : 1;
  // Disabling also hides the membrane and enabling shows it again.
  m->shown = m->enabled;
  Refresh();
  Repaint();
  return true;
}

bool FibreDelete() {
  if (!W().visible || !CanDeleteMembrane()) return false;
  const int32_t i = W().selectedMembrane;
  W().painting = false;
  std::copy(Membranes.membranes + i + 1, Membranes.membranes + Membranes.count,
            Membranes.membranes + i);
  --Membranes.count;
  // The slot freed at the end is reset, so no old data stays behind the last membrane.
  Membranes.membranes[Membranes.count] = MembraneRec{};
  // The old index would now name the next membrane, so nothing is selected until the user chooses
  // again.
  W().selectedMembrane = -1;
  W().painting = true;
  Refresh();
  Repaint();
  return true;
}

bool FibreAddNode() {
  MembraneRec* m = Selected();
  if (!W().visible || !CanAddNode()) return false;
  const int32_t n = m->nodeCount, at = (n + 1) / 2;
  // nodeCount is one number for the whole membrane, so the nodes change in every line slot, used
  // or not.
  for (MembraneLine& line : m->lines) {
    std::copy_backward(line.nodes + at, line.nodes + n, line.nodes + n + 1);
    line.nodes[at + 1] = Interpolate2D(line.nodes[at], line.nodes[at + 2], 0.5);
  }
  ++m->nodeCount;
  Repaint();
  return true;
}

bool FibreDeleteNode() {
  MembraneRec* m = Selected();
  if (!W().visible || !CanDeleteNode()) return false;
  // The removed slot always holds an inner node: with 5 nodes at is 3, slot 4 moves down to 3 and
  // 4 nodes remain; with 4 nodes at is 2 and slot 3 moves down.
  const int32_t n = m->nodeCount, at = (n + 1) / 2;
  for (MembraneLine& line : m->lines)
    std::copy(line.nodes + at + 1, line.nodes + n, line.nodes + at);
  --m->nodeCount;
  Repaint();
  return true;
}

bool FibreInsert(int32_t row) {
  FibreRow r;
  if (!W().visible || !CanInsertSubMembrane(row) || !RowAt(row, r)) return false;
  MembraneRec& m = Membranes.membranes[r.membrane];
  const int32_t k = r.sub;
  W().painting = false;
  std::copy_backward(m.lines + k, m.lines + m.subCount + 1, m.lines + m.subCount + 2);
  // Line k keeps the settings of the old line k (now k + 1), half way between its neighbours.
  MembraneLine& mid = m.lines[k];
  const MembraneLine& below = m.lines[k - 1];
  const MembraneLine& above = m.lines[k + 1];
  mid.startOffset = (below.startOffset + above.startOffset) / 2;
  mid.startT = (below.startT + above.startT) / 2;
  mid.endOffset = (below.endOffset + above.endOffset) / 2;
  mid.endT = (below.endT + above.endT) / 2;
  for (int32_t n = 0; n < MaxMembraneNodes; ++n)
    mid.nodes[n] = Interpolate2D(below.nodes[n], above.nodes[n], 0.5);
  ++m.subCount;
  W().painting = true;
  Refresh();
  Repaint();
  return true;
}

bool FibreRemove(int32_t row) {
  FibreRow r;
  if (!W().visible || !CanRemoveSubMembrane(row) || !RowAt(row, r)) return false;
  MembraneRec& m = Membranes.membranes[r.membrane];
  // The outer lines stay: the last sub-membrane merges with the one below it.
  const int32_t gone = r.sub < m.subCount ? r.sub : r.sub - 1;
  W().painting = false;
  std::copy(m.lines + gone + 1, m.lines + m.subCount + 1, m.lines + gone);
  --m.subCount;
  W().painting = true;
  Refresh();
  Repaint();
  return true;
}

// A kind is offered while there is room and no membrane of that kind exists, disabled ones
// included. Kinds above MembraneFoot are skipped because they would index outside the array.
void FibreAddKinds(bool offered[3]) {
  for (int kind = 0; kind < 3; ++kind)
    offered[kind] = Membranes.count < MaxMembranes;
  for (int32_t i = 0; i < Membranes.count; ++i)
    if (Membranes.membranes[i].kind <= MembraneFoot) offered[Membranes.membranes[i].kind] = false;
}

bool FibreAddMembrane(uint8_t kind) {
  if (!W().visible || kind > MembraneFoot) return false;
  bool offered[3];
  FibreAddKinds(offered);
  if (!offered[kind]) return false;
  // The others are hidden before the new membrane is made, whatever the multiple setting.
  for (int32_t i = 0; i < Membranes.count; ++i)
    Membranes.membranes[i].shown = 0;
  NewMembrane(Membranes, KindNames[kind], kind);
  SetMembraneEnds(Membranes);
  Refresh();
  FibreRefit();
  Repaint();
  return true;
}

// ---------------------------------------------------------------------------------------
// The view

void FibreFitSail() {
  // Switches the lasting fit mode as well: later FibreRefit calls then fit the whole display list
  // again.
  W().fitNodes = false;
  W().zoomedByHand = false;
  ZoomToFit(&W().view, W().drawRect);
  Repaint();
}

void FibreFitNodes() {
  W().fitNodes = true;
  W().zoomedByHand = false;
  // Collects the control polygons of the shown membranes' lines that are on. When there are none
  // the view stays as it is.
  std::vector<Point2D> points;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    const MembraneRec& m = Membranes.membranes[i];
    if (!m.shown) continue;
    for (int32_t j = 0; j <= m.subCount; ++j) {
      if (!m.lines[j].on) continue;
      const std::vector<Point2D> polygon = ControlPolygon(m, j);
      points.insert(points.end(), polygon.begin(), polygon.end());
    }
  }
  FitToPoints(points);
  Repaint();
}

void FibreRefit() {
  // Repeats the fit mode chosen last. The second branch does not repaint, so callers that need the
  // picture renewed ask for it themselves.
  if (W().fitNodes)
    FibreFitNodes();
  else
    ZoomToFit(&W().view, W().drawRect);
}

void FibreWheel(const IntPoint& pointer, bool forward) {
  if (!W().visible) return;
  ViewRec& v = W().view;
  const double f = forward ? 1.05 : 0.95;
  // Keeps the point under the pointer in place: with the pointer at 300, the origin at 100 and f =
  // 1.05, the origin moves to 90 and the distance grows from 200 to 210, just 1.05 times.
  v.originX += (1 - f) * (pointer.x - v.originX);
  v.originY += (1 - f) * (pointer.y - v.originY);
  v.scale *= f;
  v.a11 *= f;
  v.a12 *= f;
  v.a21 *= f;
  v.a22 *= f;
  v.a13 *= f;
  v.a23 *= f;
  // Keeps FibreMouseUp from throwing this zoom away by fitting the nodes after a drag.
  W().zoomedByHand = true;
  Repaint();
}

// Only the membrane index is checked; the line must lie within 0 to subCount.
std::vector<IntPoint> FibreNodeScreenPoints(int32_t membrane, int32_t line) {
  std::vector<IntPoint> screen;
  if (membrane < 0 || membrane >= Membranes.count) return screen;
  for (const Point2D& p : ControlPolygon(Membranes.membranes[membrane], line)) {
    IntPoint s;
    WorldToScreen(&W().view, p, s);
    screen.push_back(s);
  }
  return screen;
}

bool FibreMouseDown(const IntPoint& p) {
  FibreWindowState& w = W();
  if (!w.visible) return false;
  LastMousePoint = p;
  // zoomMode is 0 for no zoom box, 1 when the next press sets its first corner and 2 while the box
  // is dragged. No node is picked unless it is 0.
  if (w.zoomMode == 1) {
    w.boxCorner = p;
    w.zoomMode = 2;
    return false;
  }
  if (w.zoomMode != 0) return false;
  int best = PickDistanceSq;
  w.pickMembrane = w.pickLine = w.pickNode = -1;
  for (int32_t i = 0; i < Membranes.count; ++i) {
    const MembraneRec& m = Membranes.membranes[i];
    if (!m.shown) continue;
    for (int32_t j = 0; j <= m.subCount; ++j) {
      if (!LineHasNodes(m, j)) continue;
      const std::vector<IntPoint> nodes = FibreNodeScreenPoints(i, j);
      for (size_t n = 0; n < nodes.size(); ++n) {
        const int dx = nodes[n].x - p.x, dy = nodes[n].y - p.y;
        // Strictly less: 6 and 7 pixels away give 85 and hit, 6 and 8 give 100 and miss. The
        // nearest node wins, and the first one found on equal distance.
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          w.pickMembrane = i;
          w.pickLine = j;
          // Nodes are numbered from 1 here: 1 is the start and nodeCount the end, with the inner
          // nodes between them.
          w.pickNode = static_cast<int32_t>(n) + 1;
        }
      }
    }
  }
  return w.pickMembrane >= 0;
}

void FibreMouseMove(const IntPoint& p) {
  FibreWindowState& w = W();
  if (!w.visible) return;
  LastMousePoint = p;
  if (w.zoomMode == 2) {
    KeepBoxAspect(w.boxCorner, w.drawRect, LastMousePoint);
    Repaint();
    return;
  }
  if (w.pickMembrane < 0 || w.pickMembrane >= Membranes.count) return;
  MembraneRec& m = Membranes.membranes[w.pickMembrane];
  MembraneLine& line = m.lines[w.pickLine];
  Point2D world;
  ScreenToWorld(&w.view, p, world);
  const double foot = MembraneFootLength();
  // Offsets are stored in foot lengths, so without a positive length nothing can be dragged; the
  // negated test also catches a NaN.
  if (!(foot > 0)) return;
  // t is the height of the pointer as a fraction of the way from a to b, offset its horizontal
  // distance from that point in foot lengths. With a (0, 0), b (100, 1000), foot 500 and the
  // pointer at (150, 500), t is 0.5, the line is at x = 50 and offset is 100 / 500 = 0.2.
  auto dragEnd = [&](const Point2D& a, const Point2D& b, double& t, double& offset) {
    // With both points the same there is no height to divide by, so t becomes a height in foot
    // lengths as well. Distinct points at equal height leave both values unchanged.
    if (Same2D(a, b)) {
      t = (world.y - a.y) / foot;
      offset = (world.x - a.x) / foot;
    } else if (b.y != a.y) {
      t = (world.y - a.y) / (b.y - a.y);
      offset = (world.x - (a.x + t * (b.x - a.x))) / foot;
    }
  };
  if (w.pickNode == 1) {
    dragEnd(line.startA, line.startB, line.startT, line.startOffset);
  } else if (w.pickNode == m.nodeCount) {
    dragEnd(line.endA, line.endB, line.endT, line.endOffset);
  } else if (w.pickNode > 1 && w.pickNode < m.nodeCount) {
    Point2D start, end;
    MembraneLineEnds(line, start, end);
    // Stored relative to the chord, so an inner node moves along when an end is dragged later. The
    // number from 1 becomes an index from 0.
    line.nodes[w.pickNode - 1] = PointToUV2D(world, start, end, Perpendicular2D(start, end));
  }
  Repaint();
}

void FibreMouseUp(const IntPoint& p) {
  FibreWindowState& w = W();
  if (!w.visible) return;
  LastMousePoint = p;
  if (w.zoomMode == 2) {
    w.zoomMode = 0;
    const IntPoint corner = CentredZoomBox ? p : w.boxCorner;
    if (ZoomToBox(&w.view, w.drawRect, corner, true, w.boxCorner)) w.zoomedByHand = true;
    Repaint();
    return;
  }
  if (w.pickMembrane < 0) return;
  w.pickMembrane = w.pickLine = w.pickNode = -1;
  // Refits only after the drag ends, so the view holds still under the pointer, and not over a
  // zoom made by hand.
  if (w.fitNodes && !w.zoomedByHand) FibreFitNodes();
  Repaint();
}

// ---------------------------------------------------------------------------------------
// Drawing

void DrawFibreWindow(platform::Canvas& canvas) {
  FibreWindowState& w = W();
  const platform::ScreenRect rect{w.drawRect.Left, w.drawRect.Top, w.drawRect.Right,
                                  w.drawRect.Bottom};
  const uint32_t background = BackColour.get();
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(background);
  canvas.FillRect(rect);
  canvas.SetClipRect(rect);
  // Works on a copy of the view, so the window's own canvas and list are not replaced by this
  // drawing.
  ViewRec view = w.view;
  view.canvas = &canvas;
  view.displayList = nullptr; // drawn at once, never into the copy of the design's list
  // Drawn first so that the interfaces, panels and displayed paths lie over it; left out when
  // paths are clipped to the panels.
  if (!w.clip) DrawPaths(canvas, view, false, ShadeColor(background, false, 20));
  canvas.SetPenColor(White);
  DrawInterfaces(&view);
  if (PanelLayout.panels) DrawAllPanels(&view, false, false, false);
  DrawPaths(canvas, view, true, Black);
  if (w.nodesVisible) DrawNodes(canvas, view);
  if (w.zoomMode == 2) DrawDragCursor(canvas, rect, true, 2, nullptr, w.boxCorner, LastMousePoint);
  canvas.ClearClip();
}

// ---------------------------------------------------------------------------------------
// Files

void FibreFileNew() {
  // The question comes before any change: if it returns false, the current layout stays untouched.
  if (!W().visible || !AskSaveMembranes()) return;
  W().painting = false;
  NewMembraneLayout(W().multiple);
  SetMembraneEnds(Membranes);
  Refresh();
  FibreRefit();
  W().painting = true;
  Repaint();
}

void FibreFileOpen() {
  if (!W().visible || !AskSaveMembranes()) return;
  NestFileDialog d;
  d.name = "OpenDialog";
  d.title = "Open";
  d.filter = "fibre layouts (*.MEM)|*.MEM";
  d.defaultExt = "MEM";
  d.mustExist = true;
  // The dialog starts from the path stored last.
  const OpenDialogStart start = StoredFileStart(FibreLayoutPath.get());
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  if (!RunNestFileDialog(d)) return;
  FibreOpenChosen(d.fileName);
}

void FibreOpenChosen(const std::string& path) {
  // Refused before anything is changed, so a wrong choice keeps the current layout.
  if (UpperExtension(path) != ".MEM") {
    ShowMsg("invalid extension : " + path);
    return;
  }
  W().painting = false;
  StorePath(path);
  if (OpenMembraneFile(path)) {
    SetMembraneEnds(Membranes);
    // The file may have several membranes shown; in single mode only the first of them stays
    // shown.
    FibreSingleSelection();
    W().caption = NamePart(path);
  } else {
    // A failed read ends in a new untitled layout, not in the one that was open before.
    NewMembraneLayout(W().multiple);
    SetMembraneEnds(Membranes);
    W().caption = "untitled";
  }
  Refresh();
  W().painting = true;
  Repaint();
}

void FibreFileSave() {
  if (!W().visible) return;
  // The caption follows the stored path only after a successful save, so a cancelled or failed one
  // keeps the old name.
  if (SaveMembranes()) W().caption = NamePart(FibreLayoutPath.get());
}

void FibreFileSaveAs() {
  if (!W().visible) return;
  if (SaveMembranesAs()) W().caption = NamePart(FibreLayoutPath.get());
}
