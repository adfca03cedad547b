#include "design/pattern/PatternNest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "core/maths.h"
#include "design/pattern/PatternBoundary.h"
#include "design/pattern/PatternRegions.h"
#include "layout/PanelsToNest.h"
#include "platform/ui/Canvas.h"

namespace {

// Off only for the plain form the tests hold the clipping to.
bool RejectByBox = true;

// A line whose every turn stays within this many degrees is drawn and cut as a smooth curve.
constexpr double SmoothTurn = 15;
// Colours of the clipped points on the pattern view (red in the low byte).
constexpr uint32_t InsideColour = 0x00FF00;
constexpr uint32_t EnterColour = 0x0000FF;
constexpr uint32_t LeaveColour = 0xFF0000;
constexpr uint32_t PassColour = 0x00FFFF;

bool Same(const Point2D& a, const Point2D& b) {
  return a.x == b.x && a.y == b.y;
}

int Previous(const PatternBoundary* piece, int index) {
  StepBoundaryIndex(piece, -1, index);
  return index;
}

// The curves of one nest panel as they are made, appended to its own list in turn.
struct PanelCurves {
  Panel2D* panel;
  Curve* last = nullptr;
  int32_t contour = 0;

  explicit PanelCurves(Panel2D* p) : panel(p) {
    last = p->firstCurve;
    while (last && last->next)
      last = last->next;
    for (const Curve* c = p->firstCurve; c; c = c->next)
      contour = std::max(contour, c->contour);
  }

  void Append(Curve* c) {
    c->prev = last;
    c->next = nullptr;
    if (last)
      last->next = c;
    else
      panel->firstCurve = c;
    last = c;
  }
};

// Smooth flag, then chord-local form: the flag is judged on the points as they lie.
void FinishLine(Curve* c) {
  c->isCurved = c->line.count < 3 || LineCurveAnglesWithin(c, SmoothTurn);
  GlobalToLocalArray(c);
}

// One side of the outline from point `from` walked back to point `to`.
void SideCurve(PanelCurves& out, int from, int to, bool panelSeam, const PatternBoundary* piece) {
  const double seam = panelSeam ? Pattern.panelSeamWidth : DivideSeamWidth(piece, from, to);
  int n = 2;
  for (int i = Previous(piece, from); i != to; i = Previous(piece, i))
    ++n;
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, n, 0, seam, 0, out.last);
  if (!c) OutOfRam();
  AddPtToLineCurve(c->line, piece->at(from).p, true);
  for (int i = Previous(piece, from); i != to; i = Previous(piece, i))
    if (!Same(piece->at(i).p, c->line.points[c->line.count - 1]))
      AddPtToLineCurve(c->line, piece->at(i).p, true);
  AddPtToLineCurve(c->line, piece->at(to).p, true);
  FinishLine(c);
  out.Append(c);
}

// A side cut at its key points, so that each stretch takes the allowance of the line it
// lies on.
void SplitSide(PanelCurves& out, int from, int to, const PatternBoundary* piece) {
  int start = from;
  for (int i = from; i != to;) {
    i = Previous(piece, i);
    if (i != to && piece->at(i).key == 0) continue;
    if (!Same(piece->at(start).p, piece->at(i).p)) SideCurve(out, start, i, false, piece);
    start = i;
  }
}

// The open internal line of a panel, as the clipping makes it.
struct InnerLine {
  ViewRec* view; // nil: nothing is drawn
  PanelCurves& out;
  Curve* open = nullptr;
  Point2D last{-1000000, -1000000};

  void Close() {
    if (!open) return;
    // A line that kept a single point (a touch of the boundary) is no line to cut or plot.
    if (CurvePoints(open)->count < 2) {
      KillCurvePtr(open);
      return;
    }
    FinishLine(open);
    open->contour = ++out.contour;
    out.Append(open);
    open = nullptr;
  }
};

void StoreInnerPt(InnerLine& line, uint8_t attribute, bool add, const Point2D& point,
                  uint32_t colour) {
  if (!add) {
    line.Close();
    line.open = newCurvePtr(LineCurveType, 0, attribute, 0, 2, 0, 0, 0, line.out.last);
    if (!line.open) OutOfRam();
  } else if (!line.open) {
    InformationBox("1 in StoreInnerPt");
    return;
  }
  AddPtToLineCurve(line.open->line, point, true);
  line.last = point;
  // A view with neither a canvas nor a display list has nowhere to draw.
  if (line.view && (line.view->canvas || line.view->displayList)) {
    if (line.view->canvas) line.view->canvas->SetPenColor(colour);
    DrawTo2D(line.view, point, add);
  }
}

// How far past its bounds a piece can be met: GetBoundaryCrossings takes an edge a ten
// thousandth of its length beyond each end, and the passing segments are lengthened by a
// millionth. A segment that lies further out on one side changes nothing.
struct PieceBox {
  RealRect reach; // the bounds widened by that margin

  explicit PieceBox(const PatternBoundary* piece) : reach(piece->bounds) {
    const double margin = 1e-4 * ((reach.xMax - reach.xMin) + (reach.yMax - reach.yMin)) + 1e-6;
    reach = {reach.xMin - margin, reach.yMin - margin, reach.xMax + margin, reach.yMax + margin};
  }
  // Whether every segment within a box (as Reach widens it) lies beyond one side.
  bool Misses(const RealRect& b) const {
    return b.xMax < reach.xMin || b.xMin > reach.xMax || b.yMax < reach.yMin || b.yMin > reach.yMax;
  }
  bool Misses(const Point2D& a, const Point2D& b) const {
    return Misses(Reach(
        RealRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}));
  }
  // A box widened by the lengthening of the segments inside it.
  static RealRect Reach(const RealRect& b) {
    const double sx = 2e-6 * (b.xMax - b.xMin), sy = 2e-6 * (b.yMax - b.yMin);
    return {b.xMin - sx, b.yMin - sy, b.xMax + sx, b.yMax + sy};
  }
};

// One line of the cross-cut panels with the box of its points, widened as PieceBox::Reach.
struct CrossCutLine {
  const Curve* curve;
  RealRect box;
};

// The lines chosen from the cross-cut panels in clipping order, and for each panel the box
// around its lines (apart, so that the pieces run through the boxes quickly) and where its
// lines start.
struct CrossCutChoice {
  std::vector<CrossCutLine> lines;
  std::vector<RealRect> groupBoxes;
  std::vector<size_t> groupStarts; // one more than the boxes: the end of the last group
};

void ClipCurve(const PatternBoundary* piece, const PieceBox& box, const Curve* source,
               InnerLine& line) {
  const PointArrayHeader* a = CurvePoints(source);
  const Point2D* pts = a->points;
  const uint8_t attribute = source->penStyle;
  line.last = {-1000000, -1000000};
  int32_t first = 0, lastIndex = 0;
  int16_t firstCode = 0, lastCode = 0;
  Point2D enter, leave;
  int32_t known = -1; // the point whose place is in knownInside
  bool knownInside = false;
  for (int32_t s = 0; s + 1 < a->count; ++s) {
    const Point2D& p = pts[s];
    const Point2D& q = pts[s + 1];
    if (RejectByBox && box.Misses(p, q)) continue;
    const bool inP = known == s ? knownInside : PointInBoundary(p, piece);
    const bool inQ = PointInBoundary(q, piece);
    known = s + 1;
    knownInside = inQ;
    if (inP && inQ) {
      if (!line.open || !Same(p, line.last)) StoreInnerPt(line, attribute, false, p, InsideColour);
      StoreInnerPt(line, attribute, true, q, InsideColour);
    } else if (inQ) {
      if (GetBoundaryCrossings(piece, p, q, first, lastIndex, enter, leave, firstCode, lastCode,
                               false)) {
        if (!line.open || !Same(enter, line.last))
          StoreInnerPt(line, attribute, false, enter, EnterColour);
        StoreInnerPt(line, attribute, true, q, EnterColour);
      } else {
        // No crossing found (the start lies on the edge): the line starts at the end.
        StoreInnerPt(line, attribute, false, q, EnterColour);
      }
    } else if (inP) {
      // A source line that starts inside the piece (on its edge, where the piece meets the
      // sail's side) has no open line yet: it starts at that point.
      if (!line.open || !Same(p, line.last)) StoreInnerPt(line, attribute, false, p, LeaveColour);
      if (GetBoundaryCrossings(piece, p, q, first, lastIndex, enter, leave, firstCode, lastCode,
                               false))
        StoreInnerPt(line, attribute, true, leave, LeaveColour);
    } else {
      const Point2D d = {(q.x - p.x) * 1e-6, (q.y - p.y) * 1e-6};
      const Point2D from = {p.x - d.x, p.y - d.y}, to = {q.x + d.x, q.y + d.y};
      if (GetBoundaryCrossings(piece, from, to, first, lastIndex, enter, leave, firstCode, lastCode,
                               true)) {
        StoreInnerPt(line, attribute, false, enter, PassColour);
        StoreInnerPt(line, attribute, true, leave, PassColour);
      }
    }
  }
  line.Close();
}

// The lines of the cross-cut panels that a piece is clipped against, in clipping order: the
// seams with the cut line of their allowance, the sides that carry an allowance, the panels'
// internal lines and their inner seam lines. They are the same for every piece, so the nest
// chooses them once.
CrossCutChoice CrossCutLines() {
  CrossCutChoice out;
  auto take = [&](const Curve* c) {
    const PointArrayHeader* a = c && c->curveType == LineCurveType ? CurvePoints(c) : nullptr;
    if (!a || a->count < 2) return;
    RealRect box{a->points[0].x, a->points[0].y, a->points[0].x, a->points[0].y};
    for (int32_t i = 1; i < a->count; ++i)
      ExtendRealRect(a->points[i], box);
    box = PieceBox::Reach(box);
    RealRect& group = out.groupBoxes.back();
    if (out.lines.size() == out.groupStarts.back()) group = box;
    ExtendRealRect({box.xMin, box.yMin}, group);
    ExtendRealRect({box.xMax, box.yMax}, group);
    out.lines.push_back({c, box});
  };
  int i = 0;
  for (const Panel2D* cp = Pattern.crossCutPanels; cp; cp = cp->next) {
    ++i;
    out.groupStarts.push_back(out.lines.size());
    out.groupBoxes.emplace_back();
    std::vector<const Curve*> envelope;
    for (const Curve* c = cp->envelopeList; c; c = c->next)
      envelope.push_back(c);
    const int m = static_cast<int>(envelope.size()) - 1;
    int k = 0;
    for (const Curve* c = cp->firstCurve; c; c = c->next, ++k) {
      const double seam = c->outerSeam();
      bool clip = false;
      if (k == 0)
        clip = seam > 0.01 || !FindStripByKey(i);
      else if (k <= m - 2)
        clip = seam > 0.001;
      else if (k == m - 1)
        clip = true;
      else if (k == m)
        clip = seam > 0;
      else
        clip = true;
      if (clip) take(c);
      if (k == m - 1 && k > 0 && seam > 0.001) take(envelope[static_cast<size_t>(k)]);
    }
    for (const Curve* c = cp->partnerList; c; c = c->next)
      if (c->isOutline != 1 || c->outerSeam() != 0) take(c);
  }
  out.groupStarts.push_back(out.lines.size());
  return out;
}

void ClipCrossCutLines(ViewRec* view, const PatternBoundary* piece, Panel2D* panel,
                       const CrossCutChoice& choice) {
  PanelCurves out(panel);
  InnerLine line{view, out};
  const PieceBox box(piece);
  const bool reject = RejectByBox;
  for (size_t g = 0; g < choice.groupBoxes.size(); ++g) {
    if (reject && box.Misses(choice.groupBoxes[g])) continue;
    for (size_t l = choice.groupStarts[g]; l < choice.groupStarts[g + 1]; ++l)
      if (!reject || !box.Misses(choice.lines[l].box))
        ClipCurve(piece, box, choice.lines[l].curve, line);
  }
}

// Turns the panel so that the side its record names lies along +x.
void OrientPanel(Panel2D* panel, const PatternBoundary* piece, const PatternRec* record) {
  const Point2D c1 = piece->at(piece->corners[0]).p, c2 = piece->at(piece->corners[1]).p;
  const Point2D c3 = piece->at(piece->corners[2]).p, c4 = piece->at(piece->corners[3]).p;
  Point2D from = c1, to = c2;
  if (record->orientation == 1) {
    from = {(c3.x + c1.x) / 2, (c3.y + c1.y) / 2};
    to = {(c4.x + c2.x) / 2, (c4.y + c2.y) / 2};
  } else if (record->orientation == 2) {
    from = c3;
    to = c4;
  }
  const Point2D d = Subtract2D(from, to);
  const double length = Length2D(d);
  if (length > 0.0001) RotatePanelCurves(panel, d.x / length, -d.y / length);
}

bool CornersHold(PatternBoundary* piece) {
  for (int c = 0; c < 4; ++c) {
    const int i = piece->corners[c];
    if (i < 1 || i > piece->count || piece->at(i).key != -(c + 1)) return GetBoundCorner(piece);
  }
  return true;
}

void MakePieceNestPanel(ViewRec* view, PatternBoundary* piece, const PatternRec* record,
                        bool firstOfRegion, int& drawingOrder, int& panelNumber, Panel2D*& previous,
                        const CrossCutChoice& lines) {
  if (!CornersHold(piece)) return;
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  if (previous)
    previous->next = panel;
  else
    AppendPanels(NestList, panel);
  previous = panel;
  ++drawingOrder;
  ++panelNumber;
  panel->panelNumber = static_cast<uint16_t>(piece->labelNumber);
  if (!record->name.empty()) panel->name = new std::string(record->name);
  panel->drawingOrder = static_cast<uint16_t>(drawingOrder);
  // A piece holds its screen polygon only when the window drew it filled in its colour.
  if (piece->screenPolygon) panel->colour = static_cast<int32_t>(piece->colour);

  const int i1 = piece->corners[0], i2 = piece->corners[1];
  const int i3 = piece->corners[2], i4 = piece->corners[3];
  PanelCurves out(panel);
  SideCurve(out, i3, i4, false, piece);
  SplitSide(out, i4, i2, piece);
  SideCurve(out, i2, i1, !firstOfRegion, piece);
  SplitSide(out, i1, i3, piece);
  ClipCrossCutLines(view, piece, panel, lines);
  OrientPanel(panel, piece, record);
}

} // namespace

double DivideSeamWidth(const PatternBoundary* piece, int a, int b) {
  if (!piece || a == b || b < 1 || b > piece->count) return 0;
  const int16_t code = piece->at(b).code;
  if (code == 0) return 0;
  const PatternRegion* holder = FindInterfaceRegion(code);
  if (!holder || holder->interfaceLine->kind == 0) return 0;
  PatternRegion* split = nullptr;
  if (!FindParentRegion(holder, split) || !split) return 0;
  const auto* owner = static_cast<const PatternRegion*>(piece->owner);
  const bool inFirst = owner && PatternInSubtree(owner->pattern, split->firstChild);
  const bool firstSide = (split->seamSide & 1) != 0;
  return inFirst == firstSide ? split->divideSeamWidth : 0;
}

bool MakeNestFromPatternByScan(ViewRec* view, bool draw) {
  struct Plain {
    Plain() { RejectByBox = false; }
    ~Plain() { RejectByBox = true; }
  } plain;
  return MakeNestFromPattern(view, draw);
}

bool MakeNestFromPattern(ViewRec* view, bool draw) {
  KillPanelList(NestList);
  int drawingOrder = 0, panelNumber = 0;
  Panel2D* previous = nullptr;
  ViewRec* drawOn = draw ? view : nullptr;
  const CrossCutChoice lines = CrossCutLines();
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    if (r->firstChild || r->secondChild || !r->boundary || !r->pattern) continue;
    bool first = true;
    for (PatternBoundary* p = r->pattern->pieces; p; p = p->next) {
      MakePieceNestPanel(drawOn, p, r->pattern, first, drawingOrder, panelNumber, previous, lines);
      first = false;
    }
  }
  return NestList != nullptr;
}
