/*
 * Places new geometry in the shape editor: marks, lines, closed outlines, inserted sides, rounded
 * corners and extra control points. AddToolButtonClick arms a tool and sets ShapeMouse.clickState;
 * the mouse handlers then act on that state and return true when they have consumed the event. The
 * cursor preview is built in screen pixels and the curves in world units, and both are turned by
 * FitWin.quarterTurns, so the two turns must stay in step. LineChain carries a run of lines from
 * one press to the next.
 */
#include "shape_editor/FitAdd.h"

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "panels/EndSegments.h"
#include "shape_editor/FitCursor.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/RoundCorner.h"
#include "shape_editor/fit.h"

AddLineChain LineChain;

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

int Tool() {
  // An index outside the tool range falls back to the cross tool, so callers can switch on the
  // result without checking it.
  return FitWin.addTool >= 0 && FitWin.addTool < AddToolCount ? FitWin.addTool : AddCrossTool;
}

bool ShapeTool(int tool) {
  return tool == AddRectTool || tool == AddAngleTool || tool == AddSlotTool;
}

bool LineTool(int tool) {
  return tool == AddLineTool || tool == AddTextTool;
}

double PixelsPerMm() {
  // The scale's sign is dropped because only sizes are converted with it; the floor keeps it above
  // zero.
  return std::max(std::fabs(S().view.a11), 1e-9);
}

int Px(double mm) {
  return static_cast<int>(std::lround(mm * PixelsPerMm()));
}

// A quarter turn anticlockwise on the screen, whose y grows downwards.
IntPoint TurnScreen(IntPoint p, int turns) {
  // The double modulo also brings negative turns into 0 to 3: -1 gives 3. One turn takes (10, 0)
  // to (0, -10), which is upwards on the screen.
  for (int i = 0; i < (turns % 4 + 4) % 4; ++i)
    p = {p.y, -p.x};
  return p;
}

// Counterpart of TurnScreen for y growing upwards: one turn takes (10, 0) to (0, 10). The opposite
// signs make the placed shape turn the same way as its cursor.
Point2D TurnWorld(Point2D p, int turns) {
  for (int i = 0; i < (turns % 4 + 4) % 4; ++i)
    p = {-p.y, p.x};
  return p;
}

// Appends n points including both ends of the half circle, so n must be at least 2 or the step
// divides by zero. Subtracting the sine flips y for the screen: from 180 degrees the points run
// left, bottom, right.
void HalfCircle(std::vector<IntPoint>& out, int cx, int cy, int r, double fromDeg, int n) {
  for (int i = 0; i < n; ++i) {
    double a = (fromDeg + 180.0 * i / (n - 1)) * M_PI / 180;
    out.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))),
                   cy - static_cast<int>(std::lround(r * std::sin(a)))});
  }
}

// The new curve goes after the last one, current, highlighted and the only one selected.
void AppendAndSelect(Curve* c, bool endCurrent) {
  ShapeEditorState& st = S();
  Curve* last = findLastCurve(st.panel->firstCurve);
  if (last)
    InsertCurveAfter(c, last);
  else
    st.panel->firstCurve = c;
  // Clearing comes before the new curve is marked, otherwise its own mark would go too.
  ClearSelection();
  st.curve = c;
  st.atStart = !endCurrent;
  c->selected = 1;
}

// The curve comes back unlinked; the caller has to insert it in the panel's list.
Curve* ShapeLine(const Point2D& a, const Point2D& b, int32_t contour, uint8_t pen) {
  Curve* c = NewStraightLineCurve(a, b);
  c->isOutline = 0;
  c->penStyle = pen;
  c->contour = contour;
  c->selected = 1;
  return c;
}

// A half circle as a three-point spline: the middle point half a chord to the right.
Curve* ShapeArc(const Point2D& a, const Point2D& b, int32_t contour, uint8_t pen) {
  Curve* c = newCurvePtr(SplineCurveType, 0, pen, 0, 3, 1, 0, 0, nullptr);
  c->next = c->prev = nullptr;
  c->startPoint = a;
  c->endPoint = b;
  c->spline.count = 3;
  c->spline.points[0] = {0, 0};
  // The points are relative to the chord from a to b. From (-50, 0) to (50, 0) the chord is 100
  // long, so the middle point lies 50 to the right of that direction, at (0, -50). Swapping a and
  // b puts the bulge on the other side.
  c->spline.points[1] = {0.5, -0.5};
  c->spline.points[2] = {1, 0};
  FitSpline(c->spline);
  c->contour = contour;
  c->selected = 1;
  return c;
}

void AfterPlacing() {
  fit::FocusModeEdit(FitEditId::EditX);
  NotifyControlsChanged();
}

} // namespace

const char* AddToolInstruction(int tool) {
  switch (tool) {
  case AddCircleTool:
    return "Add circle: click mouse at desired location";
  case AddLineTool:
    return "Add line: click mouse at line start";
  case AddSideTool:
    return "Add corner: click mouse near a corner (closest side to mouse will not change)";
  case AddRoundTool:
    return "Round or Chamfer corner: click mouse near desired corner";
  case AddTextTool:
    return "Add text: click mouse at desired start of text";
  case AddRectTool:
    return "Add rectangle: left click mouse at desired location. Right click rotates";
  case AddAngleTool:
    return "Add angle: left click mouse at desired location. Right click rotates";
  case AddSlotTool:
    return "Add slot: left click mouse at desired location. Right click rotates";
  default:
    return "Add cross: click mouse at desired location";
  }
}

// These counts go with the indexes of SetAddParameter: 0 is the radius or width, 1 the height, 2
// the thickness. Zero also keeps Arm from moving the focus to the first parameter field.
int AddToolParameterCount(int tool) {
  switch (tool) {
  case AddCircleTool:
    return 1;
  case AddRectTool:
  case AddSlotTool:
    return 2;
  case AddAngleTool:
    return 3;
  default:
    return 0;
  }
}

const char* AddToolFirstLabel(int tool) {
  return tool == AddCircleTool || tool == AddSlotTool ? "radius" : "width";
}

void AddToolParameterRange(int tool, int index, double& lo, double& hi) {
  lo = 1;
  hi = index == 0 && (tool == AddCircleTool || tool == AddSlotTool) ? 20000 : 100000;
}

uint8_t NewCurvePen() {
  return S().useLastPenStyle ? S().lastPenStyle : PenPlot;
}

// The outline is relative to the click at (0, 0), with upwards as negative y. Tools without a
// preview shape give an empty list, which ShowAddCursor leaves out.
std::vector<IntPoint> BuildAddCursor(int tool) {
  const ShapeEditorState& st = S();
  std::vector<IntPoint> out;
  switch (tool) {
  case AddCircleTool: {
    int r = Px(st.addRadius);
    int n = r >= 30 ? 50 : 20;
    for (int i = 0; i < n; ++i) {
      // Dividing by n - 1 makes the last point repeat the first, which closes the circle.
      double a = 2 * M_PI * i / (n - 1);
      out.push_back({static_cast<int>(std::lround(r * std::cos(a))),
                     static_cast<int>(std::lround(r * std::sin(a)))});
    }
    break;
  }
  case AddRectTool: {
    int w = Px(st.addWidth), h = Px(st.addHeight);
    out = {{1, -1}, {w, -1}, {w, -h}, {1, -h}, {1, -1}};
    break;
  }
  case AddAngleTool: {
    int w = Px(st.addWidth), h = Px(st.addHeight), t = Px(st.addThickness);
    out = {{0, 0}, {w, 0}, {w, -t}, {t, -t}, {t, -h}, {0, -h}, {0, 0}};
    break;
  }
  case AddSlotTool: {
    int r = Px(st.addRadius), h = Px(st.addHeight);
    // Larger radii get more points. At 2 pixels per mm a 20 mm radius is 40 pixels, so each half
    // has 25 points and the closed outline 51.
    int n = r >= 30 ? 25 : 10;
    HalfCircle(out, 0, 0, r, 180, n); // below the click, from the left
    HalfCircle(out, 0, -h, r, 0, n);  // above the height, from the right
    out.push_back(out.front());
    break;
  }
  default:
    break;
  }
  for (IntPoint& p : out)
    p = TurnScreen(p, FitWin.quarterTurns);
  return out;
}

void ShowAddCursor(int x, int y) {
  IntPoint p{x, y};
  Point2D w;
  SnapScreenPoint(p, w);
  ShapeCursor cursor;
  cursor.mode = ShapeCursorCross;
  cursor.a = p;
  std::vector<IntPoint> shape = BuildAddCursor(Tool());
  if (!shape.empty()) cursor.outlines.push_back(shape);
  // The outline stays relative to the click; the offset moves it to the cursor position.
  cursor.offset = p;
  ShowShapeCursor(cursor);
}

// A mark has no length: both ends are the clicked point. The circle takes its radius from the
// current tool setting and its pen from NewCurvePen, while other marks get PenPlot. Without a
// panel nothing is made and the result is null.
Curve* AddMarkCurve(uint8_t curveType, const Point2D& p) {
  ShapeEditorState& st = S();
  if (!st.panel) return nullptr;
  uint8_t pen = curveType == CircleCurveType ? NewCurvePen() : PenPlot;
  Curve* c = newCurvePtr(curveType, 0, pen, 0, 0, 0, 10, 0, nullptr);
  c->next = c->prev = nullptr;
  if (curveType == CircleCurveType) c->setRadius(st.addRadius);
  c->contour = NextContourNumber(st.panel);
  c->startPoint = c->endPoint = p;
  DrawSelection(false);
  AppendAndSelect(c, false);
  NoteLastDuplicate(c);
  CompactContourNumbers(st.panel);
  InvalidateCurveDisplay(c);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return c;
}

// Builds the pieces unlinked first and then inserts them in order, all with one contour number and
// one pen. Each piece starts where the one before it ended, and the last ends at the first start,
// so the outline is closed.
void AddOutlineShape(const Point2D& p) {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  const int tool = Tool();
  const int turns = FitWin.quarterTurns;
  const int32_t contour = NextContourNumber(st.panel);
  const uint8_t pen = NewCurvePen();
  // Turns a shape offset about the click and then moves it there. With one turn and a click at
  // (100, 200), the offset (50, 0) lands at (100, 250).
  auto at = [&](double dx, double dy) {
    Point2D d = TurnWorld({dx, dy}, turns);
    return Point2D{p.x + d.x, p.y + d.y};
  };
  std::vector<Curve*> made;
  const double w = st.addWidth, h = st.addHeight, t = st.addThickness, r = st.addRadius;
  auto line = [&](Point2D a, Point2D b) {
    made.push_back(ShapeLine(at(a.x, a.y), at(b.x, b.y), contour, pen));
  };
  auto arc = [&](Point2D a, Point2D b) {
    made.push_back(ShapeArc(at(a.x, a.y), at(b.x, b.y), contour, pen));
  };
  if (tool == AddRectTool) {
    line({0, 0}, {w, 0});
    line({w, 0}, {w, h});
    line({w, h}, {0, h});
    line({0, h}, {0, 0});
  } else if (tool == AddAngleTool) {
    line({0, 0}, {w, 0});
    line({w, 0}, {w, t});
    line({w, t}, {t, t});
    line({t, t}, {t, h});
    line({t, h}, {0, h});
    line({0, h}, {0, 0});
  } else if (tool == AddSlotTool) {
    // The click is the centre of the lower half circle, and the height is the length of the
    // straight sides, so the slot is h + 2r long overall. The upper arc runs from right to left so
    // that its bulge points away from the lower one.
    arc({-r, 0}, {r, 0});
    line({r, 0}, {r, h});
    arc({r, h}, {-r, h});
    line({-r, h}, {-r, 0});
  } else {
    return;
  }
  DrawSelection(false);
  // The old selection is cleared before the new pieces are linked, so they keep the selected mark
  // they were built with and the whole outline ends up selected.
  ClearSelection();
  Curve* last = findLastCurve(st.panel->firstCurve);
  for (Curve* c : made) {
    if (last)
      InsertCurveAfter(c, last);
    else
      st.panel->firstCurve = c;
    // Moving on to the piece just placed keeps the drawing order; in an empty panel the first
    // piece becomes the head and the others follow it.
    last = c;
  }
  st.curve = made.front();
  st.atStart = true;
  NoteLastDuplicate(made.front());
  CompactContourNumbers(st.panel);
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

// Puts a new side at the current end of the current curve, between it and its neighbour there. It
// does nothing without a current curve that has a point array, or when that end has no neighbour.
void InsertSide(bool copy) {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!st.panel || !cur || !HasPointArray(cur)) return;
  const bool atStart = st.atStart;
  Curve* nb = NeighbourAt(cur, atStart);
  if (!nb) return;
  const Point2D c = atStart ? cur->startPoint : cur->endPoint;
  const Point2D f = atStart ? cur->endPoint : cur->startPoint;
  // The neighbour may run in either direction, so its far end is the one that does not coincide
  // with the corner.
  const Point2D n = Equal2DTol(nb->startPoint, c, 1e-5) ? nb->endPoint : nb->startPoint;
  // The new end is offset from the corner by a fifth of the vector between the two far ends. With
  // f (0, 0), corner (100, 0) and n (100, 100) it lies at (120, 20).
  const Point2D p{c.x + 0.2 * (n.x - f.x), c.y + 0.2 * (n.y - f.y)};
  Curve* side;
  if (copy) {
    side = DuplicateCurve(cur);
    // The duplicate must not keep the links or the selected mark of its source, as it is linked
    // and selected on its own below.
    side->next = side->prev = nullptr;
    side->selected = 0;
  } else {
    side = NewStraightLineCurve(p, p);
    side->isOutline = cur->isOutline;
    side->penStyle = cur->penStyle;
    side->contour = cur->contour;
    KeepNarrowerSeams(side, cur, nb);
  }
  // The side runs in the same sense as the current curve: it ends at the corner when placed before
  // it and starts there when placed after it. This also replaces the zero-length ends given to a
  // new straight line.
  side->startPoint = atStart ? p : c;
  side->endPoint = atStart ? c : p;
  DrawSelection(false);
  LinkCurveAtEnd(st.panel, cur, atStart, side);
  ClearSelection();
  st.curve = side;
  side->selected = 1;
  InvalidateCurveDisplay(side);
  ReapplyEndConditions();
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

Curve* AddLineCurve(const Point2D& first, const Point2D& second, bool sameContour) {
  ShapeEditorState& st = S();
  if (!st.panel) return nullptr;
  Point2D a = first, b = second;
  // Reusing the chain's contour needs an earlier line to have set it; LinePress asks for it only
  // when LineChain.lines is above zero.
  int32_t contour = sameContour ? LineChain.contour : NextContourNumber(st.panel);
  Curve* c = ShapeLine(a, b, contour, NewCurvePen());
  DrawSelection(false);
  AppendAndSelect(c, true);
  NoteLastDuplicate(c);
  SnapPoint sp;
  sp.world = b;
  WorldToScreen(&st.view, sp.world, sp.screen);
  // The line's end goes to the front of the snap points, ahead of the older ones.
  st.snapPoints.insert(st.snapPoints.begin(), sp);
  InvalidateCurveDisplay(c);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return c;
}

namespace fit {

namespace {

void Arm(int tool) {
  FitWin.addTool = tool;
  FitWin.instructions = AddToolInstruction(tool);
  // Line and text tools need two points and go through their own click states; the other tools are
  // done with one click.
  ShapeMouse.clickState = LineTool(tool) ? ClickLineFirst : ClickAddTool;
  LineChain.lines = 0;
  if (AddToolParameterCount(tool) > 0) FocusModeEdit(FitEditId::EditAdd1);
}

void ShowLineCursor(int x, int y) {
  ShapeCursor cursor;
  IntPoint p{x, y};
  Point2D w;
  SnapScreenPoint(p, w);
  // Once a start point is set the cursor is a line from it to the mouse; before that it is a
  // cross.
  if (ShapeMouse.clickState == ClickLineNext) {
    cursor.mode = ShapeCursorLine;
    cursor.a = p;
    cursor.b = LineChain.startScreen;
  } else {
    cursor.mode = ShapeCursorCross;
    cursor.a = p;
  }
  ShowShapeCursor(cursor);
}

// A left click while a point tool is armed.
void PlaceAt(int x, int y) {
  ShapeEditorState& st = S();
  // The tool and the snapped point are read before the toolbar is closed.
  const int tool = Tool();
  IntPoint p{x, y};
  Point2D w;
  SnapScreenPoint(p, w);
  CloseAddToolbar();
  if (MultipleSelected()) {
    ClearSelection();
    if (st.curve) st.curve->selected = 1;
  }
  switch (tool) {
  case AddCrossTool:
    AddMarkCurve(CrossCurveType, w);
    break;
  case AddCircleTool:
    AddMarkCurve(CircleCurveType, w);
    break;
  case AddSideTool:
  case AddRoundTool: {
    CurvePick pick;
    // The pick uses the raw mouse position, not the snapped one. A hit on the body of a curve
    // instead of near an end adds nothing, though the toolbar is already closed by then.
    if (!FindNearestCurve({x, y}, false, pick) || pick.bodyHit) break;
    st.curve = pick.curve;
    st.atStart = pick.atStart;
    if (tool == AddSideTool) {
      InsertSide(false);
    } else if (!RoundCorner(st.curve, st.atStart, true)) {
      ExtendSelectionToGroups();
      RedrawShapeWindow();
    }
    break;
  }
  default:
    if (ShapeTool(tool)) AddOutlineShape(w);
    break;
  }
  AfterPlacing();
}

// A press of the line and text tools.
void LinePress(int shift, int x, int y) {
  // The first press stores the start and later ones each add a line. Each press that leaves the
  // chain open goes to ClickLineHeld, and the button release moves it on to ClickLineNext. A press
  // without shift ends the chain in ClickIdle.
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  IntPoint p{x, y};
  Point2D w;
  SnapScreenPoint(p, w);
  if (m.clickState == ClickLineFirst) {
    HideShapeCursor();
    if (MultipleSelected()) {
      DrawSelection(false);
      ClearSelection();
    }
    LineChain.start = LineChain.first = w;
    LineChain.startScreen = p;
    LineChain.lines = 0;
    SnapPoint sp{w, p};
    st.snapPoints.insert(st.snapPoints.begin(), sp);
    FitWin.instructions = "click for end of line (hold down shift key for multiple lines)";
    FitWin.toolButtonsShown = false;
    m.clickState = ClickLineHeld;
    NotifyControlsChanged();
    return;
  }
  // The next point.
  HideShapeCursor();
  const int tool = Tool();
  bool more = (shift & ShapeShift) != 0;
  Point2D end = w;
  if (more) {
    m.clickState = ClickLineHeld;
    FitWin.instructions = "click for end of line (release shift key before last click)";
  } else {
    FitWin.addToolbarOpen = false;
    FitWin.instructions.clear();
    EndClickWait();
    IntPoint firstScreen;
    WorldToScreen(&st.view, LineChain.first, firstScreen);
    // A last click near the first point closes the chain exactly on it. The distance is the sum of
    // both pixel offsets: (6, 3) gives 9 and closes, (5, 5) gives 10 and does not. A chain with no
    // line yet is exempt, or a short first line would collapse to a point.
    if (LineChain.lines > 0 && std::abs(p.x - firstScreen.x) + std::abs(p.y - firstScreen.y) < 10)
      end = LineChain.first;
    m.clickState = ClickIdle;
  }
  // Lines of one chain share a contour, but each text line gets a contour of its own.
  bool sameContour = tool == AddLineTool && LineChain.lines > 0;
  Curve* c = AddLineCurve(LineChain.start, end, sameContour);
  if (c) {
    LineChain.contour = c->contour;
    ++LineChain.lines;
    if (tool == AddTextTool) {
      if (EditCurveText(c)) {
        InvalidateCurveDisplay(c);
        RedrawShapeWindow();
      }
    }
  }
  // The next line starts at the adjusted end, and its screen position is refreshed for the line
  // cursor.
  LineChain.start = end;
  WorldToScreen(&st.view, end, LineChain.startScreen);
  AfterPlacing();
}

} // namespace

void AddToolButtonClick(int tool) {
  if (tool < 0 || tool >= AddToolCount) return;
  HideShapeCursor();
  FitWin.addToolbarOpen = true;
  FitWin.toolButtonsShown = false;
  SetEditTabStops(false);
  EnableEditorMenus(false);
  // Arming comes before the cursor is shown, because ShowAddCursor takes its outline from the
  // armed tool.
  Arm(tool);
  ShowAddCursor(ShapeMouse.lastPoint.x, ShapeMouse.lastPoint.y);
  FitControlsChanged();
}

bool SetAddParameter(int index, double value) {
  ShapeEditorState& st = S();
  const int tool = Tool();
  double lo, hi;
  AddToolParameterRange(tool, index, lo, hi);
  // A value out of range is refused and the old one stays in force.
  if (value < lo || value > hi) return false;
  double* target =
      index == 0   ? (tool == AddCircleTool || tool == AddSlotTool ? &st.addRadius : &st.addWidth)
      : index == 1 ? &st.addHeight
                   : &st.addThickness;
  // An unchanged value counts as accepted but skips redrawing the cursor.
  if (*target == value) return true;
  *target = value;
  if (ShapeMouse.clickState == ClickAddTool) {
    HideShapeCursor();
    ShowAddCursor(ShapeMouse.lastPoint.x, ShapeMouse.lastPoint.y);
  }
  return true;
}

bool AddMouseDown(int button, int shift, int x, int y) {
  ShapeMouseState& m = ShapeMouse;
  m.lastPoint = {x, y};
  switch (m.clickState) {
  case ClickAddTool:
    if (button == ShapeRightButton) {
      if (ShapeTool(Tool())) {
        HideShapeCursor();
        // The count just grows with each right click; the turning functions reduce it modulo 4.
        ++FitWin.quarterTurns;
        ShowAddCursor(x, y);
      }
      return true;
    }
    if (button == ShapeLeftButton) PlaceAt(x, y);
    return true;
  case ClickLineFirst:
  case ClickLineNext:
    if (button == ShapeLeftButton) LinePress(shift, x, y);
    return true;
  case ClickLineHeld:
    return true;
  case ClickCurveAdd: {
    ShapeEditorState& st = S();
    FitWin.zoomPanelOpen = false;
    FitWin.instructions.clear();
    m.clickState = ClickIdle;
    PointArrayHeader* a = st.curve ? CurvePoints(st.curve) : nullptr;
    bool added = false;
    if (a) {
      // AddControlPt works through these shared variables, so they are set up for the current
      // curve first. The two pointers are cleared afterwards so that they do not go on referring
      // to this curve.
      EditedProfile = a;
      ProfileKind = st.curve->curveType == SplineCurveType ? ProfileSpline
                    : st.curve->curveType == LineCurveType ? ProfileLine
                                                           : ProfileBSpline;
      GraphView = &st.view;
      SelectedPt = st.pointIndex;
      added = AddControlPt({x, y});
      if (added) {
        // The selected index is taken back only when a point was added, and a spline must be
        // fitted again before it is redrawn.
        st.pointIndex = SelectedPt;
        if (st.curve->curveType == SplineCurveType) FitSpline(st.curve->spline);
      }
      EditedProfile = nullptr;
      GraphView = nullptr;
    }
    SetEditTabStops(true);
    EnableEditorMenus(true);
    if (added) {
      InvalidateCurveDisplay(st.curve);
      MarkChangedAndAddUndo();
      RedrawShapeWindow();
      ShowCurveGirth();
      FocusModeEdit(FitEditId::EditH);
    } else {
      ReselectActiveEdit();
    }
    FitControlsChanged();
    return true;
  }
  default:
    return false;
  }
}

bool AddMouseMove(int /*shift*/, int x, int y) {
  ShapeMouseState& m = ShapeMouse;
  switch (m.clickState) {
  case ClickAddTool:
    m.lastPoint = {x, y};
    ShowAddCursor(x, y);
    return true;
  case ClickLineFirst:
  case ClickLineNext:
    m.lastPoint = {x, y};
    ShowLineCursor(x, y);
    return true;
  // While the button is held the move is consumed, but neither the cursor nor lastPoint follows.
  case ClickLineHeld:
    return true;
  default:
    return false;
  }
}

bool AddMouseUp(int /*button*/, int /*shift*/, int x, int y) {
  ShapeMouseState& m = ShapeMouse;
  // The release after a press that leaves the chain open starts the wait for the next point. The
  // last press has already set ClickIdle, so its release is not consumed here.
  if (m.clickState == ClickLineHeld) {
    m.clickState = ClickLineNext;
    ShowLineCursor(x, y);
    return true;
  }
  return m.clickState == ClickAddTool || m.clickState == ClickLineFirst ||
         m.clickState == ClickLineNext || m.clickState == ClickCurveAdd;
}

} // namespace fit
