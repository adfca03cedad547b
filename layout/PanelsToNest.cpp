/*
 * Turns the developed panels of the layout into nest panels made of curves, and runs the command
 * that asks for it. NestingCommand settles the choices, SendPanelsToNesting has the list rebuilt
 * and the nest window refreshed, and SailMakeNestList walks the layout's panels, handing each to
 * SailPanelToNest. There a CurveBuilder appends the outline first and the marks after it, with the
 * outline's conversion to chord-local form in between. The nest window and the patches are reached
 * only through the function pointers in NestHandOver, which are tested before use, and new panels
 * follow one another through a tail pointer that the callers pass along.
 */
#include "layout/PanelsToNest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"

NestHandOverLink NestHandOver;
// The maker can be replaced; a null result makes SailPanelToNest return false, and
// SailMakeNestList then drops the whole nest.
Panel2D* (*NewNestPanel)() = NewPanel2D;

namespace {

// The curves of one panel as they are made: appended to its own list in turn. The runs of
// points are gathered in buffers kept from curve to curve.
struct CurveBuilder {
  explicit CurveBuilder(Panel2D* p) : panel(p) {}

  Panel2D* panel;
  // The tail of the list, null until the first Link, which then sets firstCurve; the builder
  // therefore has to start on a panel without curves.
  Curve* last = nullptr;
  // Shared by the helpers below: BottomRun, TopRun and PolylineMarks return a reference to run
  // that holds only until the next of them refills it. piece is separate because RoundEnd filters
  // points while it still reads them from run.
  std::vector<Point2D> run, piece;
  std::vector<bool> cut;

  // A line curve through the points, not yet in chord-local form.
  Curve* Line(const Point2D* pts, size_t count, double outer, double inner, uint8_t isCurved = 1,
              uint8_t penStyle = PenPlot, uint8_t isOutline = 1) {
    // The curve record keeps the two widths swapped when the inner one reaches past the
    // outer one to the other side.
    if (-inner >= outer && (outer != 0 || inner != 0)) std::swap(outer, inner);
    // After the swap, outer 5 with inner -8 arrives here as -8 and 5, since 8 >= 5; outer 5 with
    // inner 3 stays as given.
    Curve* c = newCurvePtr(LineCurveType, 0, penStyle, isOutline, static_cast<int32_t>(count),
                           isCurved, outer, inner, last);
    if (!c) return nullptr;
    for (size_t k = 0; k < count; ++k)
      AddPtToLineCurve(c->line, pts[k], true);
    Link(c);
    return c;
  }
  Curve* Line(const std::vector<Point2D>& pts, double outer, double inner, uint8_t isCurved = 1,
              uint8_t penStyle = PenPlot, uint8_t isOutline = 1) {
    return Line(pts.data(), pts.size(), outer, inner, isCurved, penStyle, isOutline);
  }
  Curve* Line(std::initializer_list<Point2D> pts, double outer, double inner, uint8_t isCurved = 1,
              uint8_t penStyle = PenPlot, uint8_t isOutline = 1) {
    return Line(pts.begin(), pts.size(), outer, inner, isCurved, penStyle, isOutline);
  }

  Curve* Cross(const Point2D& at, uint8_t markCode) {
    Curve* c = newCurvePtr(CrossCurveType, markCode, PenPlot, 0, 3, 0, 0, 0, last);
    if (!c) return nullptr;
    c->startPoint = at;
    c->endPoint = at;
    Link(c);
    return c;
  }

  void Link(Curve* c) {
    if (last)
      last->next = c;
    else
      panel->firstCurve = c;
    last = c;
  }
};

const Point2D& T(const Panel3D* p, int i) {
  return TopPt(p, i).flat;
}
const Point2D& B(const Panel3D* p, int i) {
  return BottomPt(p, i).flat;
}
// Compares points of either row, in spite of the name: topI and topJ choose the row for each side.
// It takes the points on the sail surface, not the flat ones. With both indices 1 and one row each
// it tells whether the panel's left end comes to a point, so that no edge is needed there.
bool SameTop3D(const Panel3D* p, int i, const Panel3D* q, int j, bool topI, bool topJ) {
  const Point3D& a = topI ? TopPt(p, i).surface.point : BottomPt(p, i).surface.point;
  const Point3D& b = topJ ? TopPt(q, j).surface.point : BottomPt(q, j).surface.point;
  return Equal3D(a, b);
}

// Splits a run of points into pieces at the indices flagged as cut points: a flagged point
// ends one piece and starts the next. Each piece is a stretch of the run, handed to f.
template <class F>
void ForPieces(const std::vector<Point2D>& pts, const std::vector<bool>& cut, F f) {
  // Five points flagged at index 2 give the pieces 0 to 2 and 2 to 4, which share the cut point so
  // that the outline has no gap. Flags on the first and last point are passed over, and a run
  // without cuts comes out whole in the final call.
  size_t start = 0;
  for (size_t k = 0; k < pts.size(); ++k)
    if (cut[k] && k > 0 && k + 1 < pts.size()) {
      f(pts.data() + start, k + 1 - start);
      start = k;
    }
  f(pts.data() + start, pts.size() - start);
}

// The end of a panel through its round points, from `from` to `to`; the points run in the
// order given (`reverse` takes the array from its last point to its first). Each piece with
// two distinct points or more is handed to f.
template <class F>
void RoundEnd(CurveBuilder& cb, const Point2D& from, const Point2D& to, const RoundPoint* round,
              int count, bool reverse, F f) {
  std::vector<Point2D>& pts = cb.run;
  std::vector<bool>& cut = cb.cut;
  pts.assign(1, from);
  cut.assign(1, false);
  // With 3 round points, reverse takes 2, 1, 0. With none, the end is the straight line between
  // the two given points, and a single round point does not cut the run.
  for (int k = 0; k < count; ++k) {
    const RoundPoint& r = round[reverse ? count - 1 - k : k];
    pts.push_back(r.flat);
    cut.push_back(count > 1 && r.rowEnd == 1);
  }
  pts.push_back(to);
  cut.push_back(false);
  // A flagged point on an end of the run gives no piece of its own.
  ForPieces(pts, cut, [&](const Point2D* piece, size_t n) {
    // A round point may coincide with an end of the row or with its neighbour; dropping the repeat
    // avoids a segment without length, and a piece reduced to one point gives no curve.
    std::vector<Point2D>& distinct = cb.piece;
    distinct.clear();
    for (size_t k = 0; k < n; ++k)
      if (distinct.empty() || Distance2D(distinct.back(), piece[k]) > 1e-9)
        distinct.push_back(piece[k]);
    if (distinct.size() >= 2) f(distinct.data(), distinct.size());
  });
}

// The bottom row from `from` back to `to` (from > to), cut at the entries with a batten
// mark when asked; each piece handed to f.
template <class F>
void BottomRun(CurveBuilder& cb, const Panel3D* p, int from, int to, bool cutAtBattens, F f) {
  cb.run.clear();
  cb.cut.clear();
  for (int i = from; i >= to; --i) {
    cb.run.push_back(B(p, i));
    // The panel's points count from 1 but its entries from 0, hence i - 1.
    cb.cut.push_back(cutAtBattens && p->entries[i - 1].battenMark != 0);
  }
  ForPieces(cb.run, cb.cut, f);
}

// The whole bottom row from `from` back to `to`.
const std::vector<Point2D>& BottomRun(CurveBuilder& cb, const Panel3D* p, int from, int to) {
  cb.run.clear();
  for (int i = from; i >= to; --i)
    cb.run.push_back(B(p, i));
  return cb.run;
}

const std::vector<Point2D>& TopRun(CurveBuilder& cb, const Panel3D* p, int from, int to) {
  cb.run.clear();
  for (int i = from; i <= to; ++i)
    cb.run.push_back(T(p, i));
  return cb.run;
}

// The foot's allowances for a run-out or lead-in of the top row: none when the first group
// has a shelf foot.
void FootAllowances(double& outer, double& inner) {
  const PanelGroupRec* first = PanelLayout.groups;
  if (first && first->shelfFoot > 0) {
    outer = inner = 0;
    return;
  }
  outer = PanelLayout.turnovers.footOuter;
  inner = PanelLayout.turnovers.footInnerInUse;
}

// Goes once round the panel, each part starting where the one before it ended: top row from left
// to right, right end down, bottom row back from right to left, left end up, and last the lead-in
// from the first top point to topFirst. Parts whose ends coincide on the sail are left out. The
// order of the blocks is the order of the curves in the list, so a new part has to go in at its
// place on the way round.
void OutlineCurves(const Panel3D* p, CurveBuilder& cb) {
  const double* a = p->allowances;
  // Top seam.
  if (!SameTop3D(p, p->topFirst, p, p->topLast, true, true)) {
    if (p->topStraight)
      cb.Line({T(p, p->topFirst), T(p, p->topLast)}, a[AllowTopOuter], a[AllowTopInner]);
    else
      cb.Line(TopRun(cb, p, p->topFirst, p->topLast), a[AllowTopOuter], a[AllowTopInner]);
  }
  // Top run-out.
  if (p->topLast < p->topEdgeEnd && PanelLayout.groups) {
    double outer, inner;
    FootAllowances(outer, inner);
    cb.Line(TopRun(cb, p, p->topLast, p->topEdgeEnd), outer, inner);
  }
  // Right end.
  if (!SameTop3D(p, p->topEdgeEnd, p, p->bottomCount, true, false)) {
    const double outer = a[AllowRightOuter], inner = a[AllowRightInner];
    // Without round points the end first follows the top points left after topEdgeEnd and then
    // drops to the last bottom point; the 0 marks it as not curved.
    if (p->rightRoundCount == 0) {
      TopRun(cb, p, p->topEdgeEnd, p->topCount);
      cb.run.push_back(B(p, p->bottomCount));
      cb.Line(cb.run, outer, inner, 0);
    } else {
      RoundEnd(cb, T(p, p->topEdgeEnd), B(p, p->bottomCount), p->rightRound, p->rightRoundCount,
               false, [&](const Point2D* piece, size_t n) { cb.Line(piece, n, outer, inner); });
    }
  }
  // Right run-out.
  if (p->bottomLast < p->bottomCount) {
    // Subtype 7 treats this stretch as part of the right end: it takes that end's widths and is
    // cut at the batten marks. Otherwise it is one curve with its own outer width and no inner
    // one.
    if (p->subtype == 7) {
      BottomRun(cb, p, p->bottomCount, p->bottomLast, true, [&](const Point2D* piece, size_t n) {
        cb.Line(piece, n, a[AllowRightOuter], a[AllowRightInner]);
      });
    } else {
      cb.Line(BottomRun(cb, p, p->bottomCount, p->bottomLast), a[AllowRightRunOutOuter], 0);
    }
  }
  // Bottom seam: the base edge.
  {
    auto base = [&](const Point2D* piece, size_t n) {
      if (Curve* c = cb.Line(piece, n, a[AllowBottomOuter], a[AllowBottomInner])) c->setMarkCode(3);
    };
    if (p->bottomStraight) {
      const Point2D ends[] = {B(p, p->bottomLast), B(p, p->bottomFirst)};
      base(ends, 2);
    } else {
      // The cut at batten marks applies to a range of kinds, so it depends on the order of the
      // Kind values: one added between KindVertical and KindRadialClew would be included. A
      // straight seam has only its two ends and is not cut.
      BottomRun(cb, p, p->bottomLast, p->bottomFirst,
                p->splitBottomSeam && p->kind >= KindVertical && p->kind <= KindRadialClew, base);
    }
  }
  // Left run-out.
  if (p->bottomFirst > 1 && !SameTop3D(p, 1, p, p->bottomFirst, false, false))
    cb.Line(BottomRun(cb, p, p->bottomFirst, 1), a[AllowLeftRunOutOuter], a[AllowLeftRunOutInner]);
  // Left end.
  if (!SameTop3D(p, 1, p, 1, true, false)) {
    const double outer = a[AllowLeftOuter], inner = a[AllowLeftInner];
    Curve* lastLeft = nullptr;
    RoundEnd(cb, B(p, 1), T(p, 1), p->leftRound, p->leftRoundCount, true,
             [&](const Point2D* piece, size_t n) { lastLeft = cb.Line(piece, n, outer, inner); });
    // Line flags a curve as curved by default. For these four kinds the last piece, the one that
    // reaches the top row, gets its flag from its angles instead, measured here while its points
    // are still in panel coordinates.
    const uint8_t k = p->kind;
    if (lastLeft && (k == KindCrossCut || k == KindFanCut || k == KindVertical || k == KindTwist))
      lastLeft->isCurved = LineCurveAnglesWithin(lastLeft, 7);
  }
  // Top lead-in.
  if ((p->kind == KindCrossCut || p->kind == KindFanCut) && p->topFirst > 1 && PanelLayout.groups) {
    double outer, inner;
    FootAllowances(outer, inner);
    // A subtype 6 panel has the mitre here instead of the foot, so the foot's widths are replaced.
    if (p->subtype == 6) {
      outer = Layout.mitre.mitreTopSeam ? Layout.mitre.mitreSeamWidth : 0;
      inner = 0;
    }
    cb.Line(TopRun(cb, p, 1, p->topFirst), outer, inner);
  } else if (p->kind == KindRadialClew && p->subtype == 3 && p->topFirst >= 2) {
    cb.Line(TopRun(cb, p, 1, p->topFirst), a[AllowLeftOuter], a[AllowLeftInner]);
  }
}

// The mark keeps the width as the bits of a double in two 32-bit halves, long1 first in memory.
// Copying the bytes restores it, where converting the integers would not.
double MarkWidth(const PanelMark& m) {
  uint32_t words[2] = {static_cast<uint32_t>(m.long1), static_cast<uint32_t>(m.long2)};
  double w;
  std::memcpy(&w, words, sizeof w);
  return w;
}

uint8_t CutMarkPen(int16_t style) {
  switch (style) {
  case 0:
    return 2;
  case 2:
    return 5;
  case 3:
    return 6;
  default:
    return 0;
  }
}

// The points of a polyline mark: its own and those of the continuing marks after it.
const std::vector<Point2D>& PolylineMarks(CurveBuilder& cb, const PanelMark*& m,
                                          uint8_t continuing) {
  // Moves the caller's m on to the last mark of the line, so that the loop in MarkCurves goes on
  // behind it. A caller that needs the first mark's fields has to save them or its pointer before
  // the call.
  std::vector<Point2D>& pts = cb.run;
  pts.assign(1, m->flat);
  while (m->next && m->next->kind == continuing) {
    m = m->next;
    pts.push_back(m->flat);
  }
  return pts;
}

Curve* Polyline(CurveBuilder& cb, const std::vector<Point2D>& pts, double outer, uint8_t pen,
                const char* shortMessage) {
  // A line of one point is reported but still made; only the conversion is skipped, as a single
  // point has no chord to refer to.
  if (pts.size() < 2) ShowMsg(shortMessage);
  Curve* c = cb.Line(pts, outer, 0, 0, pen, 0);
  if (c && pts.size() >= 2) GlobalToLocalArray(c);
  return c;
}

void MarkCurves(const Panel3D* p, CurveBuilder& cb, bool generatePatches) {
  const bool internal = BattenInternalMarks.get() != 0;
  int32_t contour = 0;
  // Numbers count from 1 in list order and only for curves that were made, so there are no gaps. A
  // kind 3 mark uses two, one for each stroke of its plus sign.
  auto number = [&](Curve* c) {
    if (c) c->contour = ++contour;
  };
  for (const PanelMark* m = p->marks; m; m = m->next) {
    const Point2D at = m->flat;
    const bool label = m->option != 0;
    const bool skip = m->option2 != 0;
    switch (m->kind) {
    case 0:
      number(cb.Cross(at, 1));
      break;
    case 1:
      if (label || internal) number(cb.Cross(at, 0));
      break;
    case 2:
      break;
    case 3: {
      if (!label && !internal) break;
      Curve* across = cb.Line({{at.x - 3, at.y}, {at.x + 3, at.y}}, 0, 0, 0, PenPlot, 0);
      if (across) {
        GlobalToLocalArray(across);
        if (label) {
          SetCurveText(across, std::to_string(m->word1));
          across->textStyle()->height = 7;
          across->textStyle()->along = -2.5;
        }
      }
      number(across);
      Curve* up = cb.Line({{at.x, at.y - 3}, {at.x, at.y + 3}}, 0, 0, 0, PenPlot, 0);
      if (up) GlobalToLocalArray(up);
      number(up);
      break;
    }
    case 5:
      // A 5 directly followed by a 6 is one line; moving m on to the 6 keeps that mark from being
      // drawn again as a cross by the default case.
      if (m->next && m->next->kind == 6) {
        const PanelMark* end = m->next;
        Curve* c = cb.Line({at, end->flat}, 0, 0, 0, PenPlot, 0);
        if (c) GlobalToLocalArray(c);
        number(c);
        m = end;
      } else {
        number(cb.Cross(at, 0));
      }
      break;
    case 8: {
      const PanelMark* head = m;
      const std::vector<Point2D>& pts = PolylineMarks(cb, m, 9);
      number(Polyline(cb, pts, MarkWidth(*head), CutMarkPen(head->word2), "1 in insert cutmark"));
      break;
    }
    case 10: {
      const PanelMark* head = m;
      const std::vector<Point2D>& pts = PolylineMarks(cb, m, 11);
      // The test comes after the points are gathered, so that a line left out still has its kind
      // 11 marks consumed; otherwise each of them would become a cross. Kind 12 follows the same
      // order.
      if (head->option2 != 0 || !generatePatches) break;
      number(Polyline(cb, pts, MarkWidth(*head), head->word2 != 0 ? PenPlot : 4,
                      "1 in insert cutmark"));
      break;
    }
    case 12: {
      const std::vector<Point2D>& pts = PolylineMarks(cb, m, 13);
      if (skip) break;
      number(Polyline(cb, pts, 0, 2, "1 in insert fibremark"));
      break;
    }
    default:
      number(cb.Cross(at, 0));
      break;
    }
  }
}

} // namespace

bool SailPanelToNest(const Panel3D* panel, Panel2D*& lastPanel, int& drawingOrder,
                     bool generatePatches) {
  // Taken before the new panel exists, so it is one above the highest order so far. The caller
  // gets it back and hands it on to the patches.
  drawingOrder = GetMaxDrawingOrder() + 1;
  Panel2D* n = NewNestPanel();
  if (!n) return false;
  if (lastPanel)
    lastPanel->next = n;
  else
    AppendPanels(NestList, n);
  lastPanel = n;
  n->panelNumber = static_cast<uint16_t>(panel->number);
  n->drawingOrder = static_cast<uint16_t>(drawingOrder);
  if (panel->coloured) n->colour = static_cast<int32_t>(panel->colour);

  CurveBuilder cb{n};
  OutlineCurves(panel, cb);
  // Has to run between the two builders: the outline's curves are still in panel coordinates,
  // while MarkCurves converts its own lines and would have them converted twice if it came first.
  for (Curve* c = n->firstCurve; c; c = c->next)
    GlobalToLocalArray(c);
  MarkCurves(panel, cb, generatePatches);
  return true;
}

// Turning the two ends is enough, because the points between them are kept relative to the chord
// and turn with it.
void RotatePanelCurves(Panel2D* panel, double c, double s) {
  if (!panel) return;
  for (Curve* k = panel->firstCurve; k; k = k->next) {
    Rotate2D(k->startPoint, c, s);
    Rotate2D(k->endPoint, c, s);
  }
}

// Splits a panel into one panel for each contour number, counting up from 1 until a number has no
// curves, so the numbers must not have gaps. The last curve of each piece is its direction line,
// which sets the rotation and is then removed. A panel named "F" gives "F1", "F2" and so on. The
// source panel is deleted at the end and the caller's pointer to it set to null.
void SplitFanPatch(Panel2D*& panel, Panel2D*& lastPanel, uint8_t weave) {
  if (!panel) return;
  Panel2D* after = panel;
  const std::string name = panel->name ? *panel->name : std::string();
  for (int32_t piece = 1;; ++piece) {
    Curve* kept = nullptr;
    Curve* tail = nullptr;
    for (const Curve* k = panel->firstCurve; k; k = k->next) {
      if (k->contour != piece) continue;
      Curve* copy = DuplicateCurve(k);
      copy->prev = tail;
      copy->next = nullptr;
      if (tail)
        tail->next = copy;
      else
        kept = copy;
      tail = copy;
    }
    if (!kept) break;
    for (Curve* k = kept; k; k = k->next)
      k->contour = k->isOutline ? 0 : 1;
    // The piece lies along its direction line, which then goes.
    Curve* direction = tail;
    const Point2D d = Direction2D(direction->startPoint, direction->endPoint);
    if (direction->prev) {
      direction->prev->next = nullptr;
    } else {
      kept = nullptr;
    }
    // Cut loose on both sides so that KillCurveList frees this one curve and not the piece.
    direction->next = direction->prev = nullptr;
    KillCurveList(direction);
    Panel2D* copy = DuplicatePanelInList(after, false);
    // From the second piece on, the copy is made from the piece before it, so the curves and the
    // name it brings along are thrown away and replaced.
    KillCurveList(copy->firstCurve);
    copy->firstCurve = kept;
    DisposePtr(copy->name);
    copy->name = new std::string(name + std::to_string(piece));
    // The first pair turns the direction onto the positive x axis: (0, 1) gives cosine 0 and sine
    // -1, which takes it to (1, 0). The other pair turns it onto the negative y axis, a quarter
    // turn away.
    if (weave == 1)
      RotatePanelCurves(copy, d.x, -d.y);
    else
      RotatePanelCurves(copy, -d.y, -d.x);
    after = copy;
  }
  DeletePanel(panel);
  panel = nullptr;
  // The caller's tail may have been the deleted panel or may now lie before the new pieces, so it
  // is found again from the head.
  lastPanel = NestList;
  while (lastPanel && lastPanel->next)
    lastPanel = lastPanel->next;
}

namespace {

// The larger side of the box of a panel's developed points; infinite when one is not a number.
double FlatPanelSize(const Panel3D* p) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  auto add = [&](const Point2D& q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
      x0 = -HUGE_VAL;
      return;
    }
    // The first point sets all four sides; starting from the zeros would stretch the box of a
    // distant panel to the origin.
    if (first) {
      x0 = x1 = q.x;
      y0 = y1 = q.y;
      first = false;
    }
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  };
  for (int i = 1; i <= p->bottomCount; ++i)
    add(BottomPt(p, i).flat);
  for (int i = 1; i <= p->topCount; ++i)
    add(TopPt(p, i).flat);
  for (int k = 0; k < p->leftRoundCount && p->leftRound; ++k)
    add(p->leftRound[k].flat);
  for (int k = 0; k < p->rightRoundCount && p->rightRound; ++k)
    add(p->rightRound[k].flat);
  return std::max(x1 - x0, y1 - y0);
}

// No cloth is a kilometre long: a panel developed beyond that is a broken layout, and nested
// it would stretch the nest (and every length shown of it) past what any table can cut.
constexpr double AbsurdPanelSize = 1e6;

} // namespace

// Replaces the nest with the layout's panels, then the patches if asked for. Panels that are too
// large are left out and reported, and the rest are still nested; one failure to make a panel
// empties the whole list, patches included, so no partial nest is left.
void SailMakeNestList(bool onlyStripKinds, bool generatePatches, uint8_t weave) {
  NestComment = "comments";
  KillPanelList(NestList);
  bool failed = false;
  Panel2D* last = nullptr;
  int drawingOrder = 0;
  std::vector<std::string> refused;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (onlyStripKinds && p->kind != KindCrossCut && p->kind != KindFanCut && p->kind != KindTwist)
      continue;
    const double size = FlatPanelSize(p);
    // Written as a negated comparison so that a size that is not a number is refused too; exactly
    // 1e6 is still accepted.
    if (!(size <= AbsurdPanelSize)) {
      char text[96];
      std::snprintf(text, sizeof text, "Panel %d is %.4g mm across: it is left out of the nest",
                    p->number, size);
      refused.emplace_back(text);
      continue;
    }
    if (!SailPanelToNest(p, last, drawingOrder, generatePatches)) failed = true;
  }
  for (const std::string& text : refused)
    ShowMsg(text);
  if (generatePatches && NestHandOver.patchesToNest) {
    // The patches come after the panels and go on from the tail and drawing order that the last
    // one left; each call may move both for the next.
    NestHandOver.patchesToNest('t', last, drawingOrder, weave);
    NestHandOver.patchesToNest('c', last, drawingOrder, weave);
    NestHandOver.patchesToNest('h', last, drawingOrder, weave);
    if (IsGaffSail()) NestHandOver.patchesToNest('g', last, drawingOrder, weave);
  }
  if (failed) {
    KillPanelList(NestList);
    ShowMsg("Memory low : Try selecting \"Erase 3D Panels\"");
  }
}

void SendPanelsToNesting(bool generatePatches, uint8_t weave) {
  // Painting is held off while the old panels are freed and the new ones built, and allowed again
  // only once the view scale and the refresh are done; the invalidate then asks for the repaint.
  if (NestHandOver.setPaintReady) NestHandOver.setPaintReady(false);
  if (NestHandOver.show) NestHandOver.show();
  MakeNestList(false, generatePatches, weave);
  CalcNestViewScale();
  if (NestHandOver.refreshAfterLoad) NestHandOver.refreshAfterLoad(true, true);
  if (NestHandOver.setPaintReady) NestHandOver.setPaintReady(true);
  if (NestHandOver.invalidate) NestHandOver.invalidate();
}

// Without a layout, or when the dialog declines a rebuild, the nest window is just shown with what
// it holds. The choices are edited in local copies, and apart from the patches choice they are
// stored only for a rebuild, before it starts.
void NestingCommand() {
  if (!PanelLayout.panels) {
    if (NestHandOver.show) NestHandOver.show();
    return;
  }
  const bool patchesExist = NestHandOver.patchesExist && NestHandOver.patchesExist();
  uint8_t generate = GeneratePatches.get(), weave = GenerateWeave.get();
  uint8_t markBase = MarkBasePatches.get(), fanSeams = FanPatchSeams.get();
  const bool rebuild = AskGenerateNesting(patchesExist, generate, weave, markBase, fanSeams);
  // Without patches the dialog clears the choice to make them, whatever the answer.
  GeneratePatches.set(generate);
  if (!rebuild) {
    if (NestHandOver.show) NestHandOver.show();
    return;
  }
  GenerateWeave.set(weave);
  MarkBasePatches.set(markBase);
  FanPatchSeams.set(fanSeams);
  SendPanelsToNesting(generate != 0, weave);
}
