/*
 * Cuts selected panels into pieces along lines already in the panel or laid across it at the
 * cloth's width, and gives the new edges their seams. CutAlongLowestLines takes a panel's lowest
 * line again and again: the panel is turned until the line lies along x, cutcurvelist splits the
 * outline, AddInternals shares out the inner curves, and the panel keeps one piece while copies of
 * it take the others. On curves workMark tells the cut lines; on panels it tags those marked in a
 * loaded file, and visited marks the pieces to flip.
 */
#include "nesting/ClothDivisionV1.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "core/Spline.h"
#include "nesting/DividePanels.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"

// The colour last given to a piece, carried on from cut to cut. The initial 0 is not in the cycle,
// so the first step leads to its first entry.
int32_t DivideColourCycle = 0;

namespace {

// A line copy of a spline, line or B-spline curve with its points in panel coordinates;
// nil for the other kinds.
Curve* GlobalLineCopy(const Curve* c) {
  // The caller owns the copy and has to kill it.
  Curve* copy = nullptr;
  if (c->curveType == LineCurveType)
    copy = DuplicateCurve(c);
  else if (c->curveType == SplineCurveType || c->curveType == BSplineCurveType)
    copy = createLineCurve(const_cast<Curve*>(c), 0, false);
  if (!copy) return nullptr;
  copy->curveType = LineCurveType;
  copy->next = copy->prev = nullptr;
  Point2D s, e, n;
  GetCurveEnds(copy, s, e, n);
  LocalToGlobalArray(copy, s, e, n);
  return copy;
}

// A copy of `model` (a global line curve) holding the given points, in chord-local form.
Curve* LinePiece(const Curve* model, const Point2D* points, int32_t count,
                 const Point2D* extraFirst, const Point2D* extraLast) {
  // The duplicate brings the model's other properties along; its points are dropped and filled in
  // anew, with the crossing point added at the front or the back.
  Curve* piece = DuplicateCurve(model);
  piece->next = piece->prev = nullptr;
  piece->line.count = 0;
  if (extraFirst) AddPtToLineCurve(piece->line, *extraFirst, true);
  for (int32_t i = 0; i < count; ++i)
    AddPtToLineCurve(piece->line, points[i], true);
  if (extraLast) AddPtToLineCurve(piece->line, *extraLast, true);
  GlobalToLocalArray(piece);
  return piece;
}

// Threads the curves into a list in the order of the loop. The last one's next stays null: the
// ring is closed by its geometry alone. An empty loop gives a null head.
void Link(const std::vector<Curve*>& loop, Curve*& head) {
  head = nullptr;
  Curve* last = nullptr;
  for (Curve* c : loop) {
    c->prev = last;
    c->next = nullptr;
    if (last)
      last->next = c;
    else
      head = c;
    last = c;
  }
}

void FreeLoop(std::vector<Curve*>& loop) {
  for (Curve*& c : loop) {
    c->next = c->prev = nullptr;
    KillCurvePtr(c);
  }
  loop.clear();
}

bool IsPointCurve(const Curve* c) {
  return c->curveType == SplineCurveType || c->curveType == LineCurveType ||
         c->curveType == BSplineCurveType;
}

// The edges' seams of a cut (5.6 of the rules): `first` runs from the right-hand crossing
// to the left-hand one along the kept piece.
void GiveSeams(Curve* first, Curve* second, const CutRecord& cut) {
  first->setOuterSeam(0);
  second->setOuterSeam(0);
  first->setInnerSeam(0);
  second->setInnerSeam(0);
  // A seam of -1 stands for no given width, and the cut line's own widths are used further down.
  if (cut.seam != -1) {
    // A one-sided seam normally goes to first; with divideMoveSeam on the cut lines page it goes
    // to second instead.
    if (DivideOnCutLinesPage() && divideMoveSeam.get()) {
      second->setOuterSeam(cut.seam);
      if (cut.seamBothSides) first->setOuterSeam(cut.seam);
    } else {
      first->setOuterSeam(cut.seam);
      if (cut.seamBothSides) second->setOuterSeam(cut.seam);
    }
    return;
  }
  // The line's own widths: a negative width belongs to the other side of the line.
  double outer = cut.line ? cut.line->outerSeam() : 0;
  double inner = cut.line ? cut.line->innerSeam() : 0;
  first->setOuterSeam(outer);
  first->setInnerSeam(inner);
  // An outer width of -5 gives second an outer seam of 5 and first none.
  if (outer < 0) {
    second->setOuterSeam(-outer);
    first->setOuterSeam(0);
  }
  if (inner < 0) {
    second->setInnerSeam(-inner);
    first->setOuterSeam(0);
    first->setInnerSeam(0);
  }
}

// Smooths the bulged edge in two rounds: a spline asked for with 3 points is turned into a line
// curve and then into the final spline, both asked for with points + 2. A setting of 4 thus passes
// 6.
void ShapeSeam(Curve*& edge, int points) {
  Curve* head = edge;
  LineCurveToSplineCurve(head, edge, 3);
  FitSpline(edge->spline);
  ConvertToLineCurve(head, edge, points + 2, false);
  LineCurveToSplineCurve(head, edge, points + 2);
  FitSpline(edge->spline);
}

} // namespace

// A colour outside the cycle leads to the first entry, and so does the last entry.
void NextDivideColour(int32_t& colour) {
  static const int32_t cycle[] = {0xFFFF00, 0xFF0000, 0xFF00FF, 0x008000, 0x00FF00, 0x000080,
                                  0x800000, 0x008080, 0x800080, 0x0000FF, 0x808000, 0x00FFFF};
  constexpr int n = sizeof(cycle) / sizeof(cycle[0]);
  for (int i = 0; i < n; ++i)
    if (cycle[i] == colour) {
      colour = cycle[(i + 1) % n];
      return;
    }
  colour = cycle[0];
}

RealRect GetPanelFrame(const Curve* list, const Curve* leaveOut) {
  // The box starts inside out, so the first point sets its sides.
  RealRect box{1e30, 1e30, -1e30, -1e30};
  bool any = false;
  for (const Curve* c = list; c; c = c->next) {
    if (c == leaveOut) continue;
    if (Curve* g = GlobalLineCopy(c)) {
      for (int32_t i = 0; i < g->line.count; ++i)
        ExtendRealRect(g->line.points[i], box);
      any = any || g->line.count > 0;
      KillCurvePtr(g);
    } else {
      // A curve without a line copy counts by its start point: a circle with its radius around it,
      // another kind as a bare point, since r is then 0.
      const double r = c->curveType == CircleCurveType ? c->radius() : 0;
      ExtendRealRect({c->startPoint.x - r, c->startPoint.y - r}, box);
      ExtendRealRect({c->startPoint.x + r, c->startPoint.y + r}, box);
      any = true;
    }
  }
  // With an empty list, or nothing in it but leaveOut, the inside-out box must not reach the
  // caller.
  if (!any) {
    ShowMsg("1 in GetPanelFrame");
    return {};
  }
  return box;
}

// Length is judged by the distance between the ends, not along the curve. The successor is fetched
// first because the curve itself may be removed.
void RemoveShortCurves(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c;) {
    Curve* next = c->next;
    if (IsPointCurve(c) && Distance2D(c->startPoint, c->endPoint) < 1e-6)
      RemoveCurve(panel->firstCurve, c);
    c = next;
  }
}

// A cut line has to stand alone: a curve connected at either end rules it out. So does a cleared
// workMark, which is how CutAlongLowestLines retires a drawn line that it could not use.
bool IsCutLine(Curve* c) {
  return c && !c->isOutline && c->penStyle == PenCut && c->workMark == 1 && IsPointCurve(c) &&
         !FindConnectedCurve(c, true, 0.00001) && !FindConnectedCurve(c, false, 0.00001);
}

// Lines are compared by their start points alone, in the panel's present position; of equal ones
// the first in the list wins. Null tells the cutting loop that the panel is finished.
Curve* FindLowestCutLine(Panel2D* panel) {
  Curve* lowest = nullptr;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (IsCutLine(c) && (!lowest || c->startPoint.y < lowest->startPoint.y)) lowest = c;
  return lowest;
}

// The mirror flags are cleared for the turn and put back afterwards, so that RotatePanel treats
// the panel as unmirrored. A turn by an angle and one by its negative are used as a pair around
// each cut.
void RotatePanelPlain(Panel2D* panel, double angle) {
  const uint8_t mx = panel->mirrorX, my = panel->mirrorY;
  panel->mirrorX = panel->mirrorY = 0;
  RotatePanel(panel, false, true, angle);
  panel->mirrorX = mx;
  panel->mirrorY = my;
}

// Splits at the first crossing along the curve and stops there; a caller that wants them all
// passes the second part in again. On true the caller owns both parts, which come linked to each
// other; on false both are null.
bool CurveDivide(const Curve* curve, const CutRecord& cut, Curve*& first, Curve*& second, int& side,
                 Point2D& crossing) {
  first = second = nullptr;
  Curve* g = GlobalLineCopy(curve);
  if (!g) return false;
  const Point2D* p = g->line.points;
  const int32_t n = g->line.count;
  const double y = cut.y;
  const double lo = std::min(cut.x0, cut.x1), hi = std::max(cut.x0, cut.x1);
  bool found = false;
  for (int32_t i = 0; i + 1 < n && !found; ++i) {
    const Point2D& a = p[i];
    const Point2D& b = p[i + 1];
    // A segment must start off the line but may end on it, so a point on the line counts once:
    // with y = 10, points at 8, 10 and 12 cross in the first segment and not in the second. It
    // also keeps level segments out, so the division below never has a zero divisor.
    if (!((a.y < y && b.y >= y) || (a.y > y && b.y <= y))) continue;
    // From (0, 8) to (4, 12) with y = 10, t is 0.5 and the crossing lies at x = 2.
    const double t = (y - a.y) / (b.y - a.y);
    const Point2D x{a.x + t * (b.x - a.x), y};
    // Without extrapolation the line cuts just within its own x range.
    if (!divideExtrapolate.get() && (x.x < lo || x.x > hi)) continue;
    first = LinePiece(g, p, i + 1, nullptr, &x);
    second = LinePiece(g, p + i + 1, n - i - 1, &x, nullptr);
    first->next = second;
    second->prev = first;
    // 0 when the curve comes from above the line, 1 when from below; AddInternals picks the part
    // to keep by it.
    side = a.y > y ? 0 : 1;
    crossing = x;
    found = true;
  }
  KillCurvePtr(g);
  return found;
}

Curve* MakeSeamEdge(const Point2D& from, const Point2D& to, bool reverse, const CutRecord& cut) {
  Curve* edge = nullptr;
  // Here the new edge takes the shape of the cut line itself, stretched between the two crossings.
  if (DivideOnCutLinesPage() && cut.line) {
    edge = DuplicateCurve(cut.line);
    edge->next = edge->prev = nullptr;
    edge->startPoint = from;
    edge->endPoint = to;
    if (reverse)
      if (PointArrayHeader* a = CurvePoints(edge)) {
        // The points are relative to the chord, x as the share of its length and y as the offset.
        // Running it backwards maps (0.25, 0.1) to (0.75, -0.1), and the order is then reversed so
        // that the points still run from start to end.
        for (int32_t i = 0; i < a->count; ++i)
          a->points[i] = {1 - a->points[i].x, -a->points[i].y};
        std::reverse(a->points, a->points + a->count);
        if (edge->curveType == SplineCurveType) FitSpline(edge->spline);
      }
  } else if (divideShapeSeams.get()) {
    edge = NewBulgeCurve(from, to, -divideDepth.get());
    // At least one point is asked for, even when the setting is 0.
    ShapeSeam(edge, std::max<int>(dividePoints.get(), 1));
  } else {
    edge = NewStraightLineCurve(from, to);
  }
  // A duplicated line still carries the marks of a cut line; as an outline edge it is plotted and
  // IsCutLine does not find it again.
  edge->isOutline = 1;
  edge->penStyle = PenPlot;
  edge->contour = 0;
  edge->workMark = 0;
  return edge;
}

// On success the panel holds one closed loop, pieces the others and internals the inner curves,
// which the caller has to free. The cut line is out of the lists but still alive, and belongs to
// the caller as well.
bool cutcurvelist(Panel2D* panel, const CutRecord& cut, std::vector<Curve*>& pieces,
                  Curve*& internals, int& pieceCount) {
  pieces.clear();
  internals = nullptr;
  pieceCount = 0;
  // The outline is split on copies, so that a cut that is refused leaves the panel as it was.
  std::vector<Curve*> ring;
  std::vector<Curve*> endsAtCrossing;
  std::vector<Point2D> crossings;
  Curve* c = panel->firstCurve;
  // The outline curves must come first in the panel's list: the first curve that is not outline
  // ends the loop, and everything from there on is taken as inner.
  for (; c && c->isOutline; c = c->next) {
    Curve* rest = DuplicateCurve(c);
    rest->next = rest->prev = nullptr;
    // One curve may cross the line several times: the part up to the crossing joins the ring, and
    // the rest is tried again until it no longer crosses.
    for (;;) {
      Curve *a = nullptr, *b = nullptr;
      int side = 0;
      Point2D x;
      if (!CurveDivide(rest, cut, a, b, side, x)) break;
      KillCurvePtr(rest);
      a->next = b->prev = nullptr;
      ring.push_back(a);
      endsAtCrossing.push_back(a);
      crossings.push_back(x);
      rest = b;
    }
    ring.push_back(rest);
  }
  const size_t count = crossings.size();
  if (count > static_cast<size_t>(MaxCutCrossings)) {
    ShowMsg("the cut line crosses the panel more than " + std::to_string(MaxCutCrossings) +
            " times and is not used");
    FreeLoop(ring);
    return false;
  }
  // Crossings are joined in pairs, one where the outline goes over the line and one where it comes
  // back, so fewer than two or an odd number cannot be closed with seams.
  if (count < 2 || count % 2 != 0) {
    FreeLoop(ring);
    return false;
  }
  // The inner curves go to a list of their own, without the cut line.
  if (c) {
    if (!c->prev) {
      ShowMsg("1 in cutcurvelist");
      FreeLoop(ring);
      return false;
    }
    c->prev->next = nullptr;
    c->prev = nullptr;
    internals = c;
    if (cut.line) TakeCurveOutOfList(internals, cut.line);
  } else if (cut.line) {
    TakeCurveOutOfList(panel->firstCurve, cut.line);
  }
  // The ring holds copies of the whole outline, so the old curves can go.
  KillCurveList(panel->firstCurve);

  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i)
    order[i] = i;
  // From right to left, neighbours pair up across the panel's material: crossings at x = 9, 7, 4
  // and 1 give seams from 9 to 7 and from 4 to 1, while 7 to 4 is open space.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return crossings[a].x > crossings[b].x; });
  auto position = [](const std::vector<Curve*>& loop, const Curve* curve) {
    return static_cast<size_t>(std::find(loop.begin(), loop.end(), curve) - loop.begin());
  };
  std::vector<Curve*> remainder = ring;
  for (size_t k = 0; k + 1 < count; k += 2) {
    const size_t ia = position(remainder, endsAtCrossing[order[k]]);
    const size_t ib = position(remainder, endsAtCrossing[order[k + 1]]);
    const Point2D pa = crossings[order[k]], pb = crossings[order[k + 1]];
    const size_t n = remainder.size();
    std::vector<Curve*> upper, lower;
    // Going round from behind one crossing to the other shares the curves out between two loops.
    // With four curves, ia = 0 and ib = 2, upper gets 1 and 2, and lower gets 3 and 0.
    for (size_t i = (ia + 1) % n;; i = (i + 1) % n) {
      upper.push_back(remainder[i]);
      if (i == ib) break;
    }
    for (size_t i = (ib + 1) % n;; i = (i + 1) % n) {
      lower.push_back(remainder[i]);
      if (i == ia) break;
    }
    // Lower ends at pa and begins at pb, so first closes it by running from pa to pb; second
    // closes upper the opposite way.
    Curve* first = MakeSeamEdge(pa, pb, false, cut);
    Curve* second = MakeSeamEdge(pb, pa, true, cut);
    GiveSeams(first, second, cut);
    lower.push_back(first);
    upper.push_back(second);
    // The loop that holds the crossings still to be cut goes on; the other is a piece.
    bool goOnWithUpper = false;
    if (k + 2 < count) {
      const Curve* next = endsAtCrossing[order[k + 2]];
      goOnWithUpper = position(upper, next) < upper.size();
    }
    Curve* piece = nullptr;
    Link(goOnWithUpper ? lower : upper, piece);
    pieces.push_back(piece);
    remainder = goOnWithUpper ? upper : lower;
  }
  // The last loop stays with the panel: four crossings make two pieces and this one.
  Link(remainder, panel->firstCurve);
  pieceCount = static_cast<int>(pieces.size());
  return true;
}

// Gives the piece its own copies of the inner curves and leaves internals whole, because the same
// list is offered to each piece in turn. A curve belongs to a piece when their frames overlap,
// which is coarser than a test against the outline.
void AddInternals(Curve*& piece, const Curve* internals, const CutRecord& cut) {
  if (!piece) {
    ShowMsg("3 in AddInternals");
    return;
  }
  const RealRect box = GetPanelFrame(piece, nullptr);
  // A piece whose top does not rise above the cut lies below it; the 0.0001 absorbs rounding.
  const bool below = cut.y + 0.0001 > box.yMax;
  Curve* last = findLastCurve(piece);
  auto append = [&](Curve* c) {
    c->prev = last;
    c->next = nullptr;
    last->next = c;
    last = c;
  };
  for (const Curve* c = internals; c; c = c->next) {
    Curve *a = nullptr, *b = nullptr;
    int side = 0;
    Point2D x;
    // An inner curve that crosses the cut is split like the outline, and just the part on this
    // piece's side is considered.
    if (IsPointCurve(c) && CurveDivide(c, cut, a, b, side, x)) {
      a->next = b->prev = nullptr;
      // Side 1: the curve comes from below, so its first part lies below the line.
      Curve* keep = (side == 1) == below ? a : b;
      Curve* drop = keep == a ? b : a;
      KillCurvePtr(drop);
      RealRect kb = GetPanelFrame(keep, nullptr);
      if (RealRectsOverlap(kb, box))
        append(keep);
      else
        KillCurvePtr(keep);
      continue;
    }
    Curve* copy = DuplicateCurve(c);
    copy->next = copy->prev = nullptr;
    const RealRect cb = GetPanelFrame(copy, nullptr);
    if (RealRectsOverlap(cb, box))
      append(copy);
    else
      KillCurvePtr(copy);
  }
}

namespace {

// What the window must draw again: the panel's area where it stands on the screen now.
void GrowRedrawRect(Panel2D* p) {
  if (!p->envelopeList) return;
  CalcPanel2DPolyPoints(p);
  if (p->polygon) UnionRectWith(p->polygon->bounds, NestDirtyRect);
}

} // namespace

// The panel must already be turned so that the line is level, as the start point alone gives the
// height of the cut; turnedBy is that turn, undone here on success. On true the caller has to kill
// the line, on false it has to turn the panel back.
bool DividePanelAlongLine(Panel2D* panel, Curve* line, double seam, bool seamBothSides,
                          double turnedBy) {
  CutRecord cut;
  cut.line = line;
  cut.y = line->startPoint.y;
  cut.x0 = line->startPoint.x;
  cut.x1 = line->endPoint.x;
  cut.seam = seam;
  cut.seamBothSides = seamBothSides;
  std::vector<Curve*> pieces;
  Curve* internals = nullptr;
  int count = 0;
  if (!cutcurvelist(panel, cut, pieces, internals, count)) return false;
  // These lists were derived from the uncut outline. They go before the panel is duplicated below,
  // and the envelopes are then built from the new curves.
  KillCurveList(panel->envelopeList);
  KillCurveList(panel->compactList);
  KillCurveList(panel->seamList);
  KillCurveList(panel->partnerList);
  RemoveShortCurves(panel);
  AddInternals(panel->firstCurve, internals, cut);
  UpdatePanelEnvelopes(panel, 0);

  if (!panel->name) panel->name = new std::string;
  if (panel->name->empty()) *panel->name = "A";
  // The last character of the name counts the pieces. If the panel is the part below the cut, or
  // on the cut lines page, the copy of A becomes B; otherwise the copy stays A and the panel
  // becomes B. Past 254 the names no longer change.
  int counter = static_cast<unsigned char>(panel->name->back());
  const bool cutLines = DivideOnCutLinesPage();
  const bool panelBelow = GetPanelFrame(panel->firstCurve, nullptr).yMax < cut.y + 0.0001;
  std::vector<Panel2D*> made{panel};
  Panel2D* previous = panel;
  for (Curve*& piece : pieces) {
    Panel2D* copy = DuplicatePanelInList(panel, true);
    // Each copy follows the one before it.
    if (previous != panel) {
      // The copy is taken from its place right behind the panel and put behind the previous piece,
      // which keeps the pieces in the order they were cut.
      panel->next = copy->next;
      copy->next = previous->next;
      previous->next = copy;
    }
    copy->group = 0;
    if (divideColours.get()) {
      NextDivideColour(DivideColourCycle);
      if (static_cast<uint32_t>(DivideColourCycle) == NestBackgroundColour)
        NextDivideColour(DivideColourCycle);
      copy->colour = DivideColourCycle;
    }
    // The duplicated outline makes way for the piece, and the entry is cleared because the copy
    // now owns those curves.
    KillCurveList(copy->firstCurve);
    copy->firstCurve = piece;
    piece = nullptr;
    copy->panelNumber = panel->panelNumber;
    if (copy->name && !copy->name->empty() && counter < 254) {
      ++counter;
      if (panelBelow || cutLines) {
        copy->name->back() = static_cast<char>(counter);
      } else {
        copy->name->back() = panel->name->back();
        panel->name->back() = static_cast<char>(counter);
      }
    }
    RemoveShortCurves(copy);
    AddInternals(copy->firstCurve, internals, cut);
    UpdatePanelEnvelopes(copy, 0);
    // Each copy is marked opposite to the piece before it, so that DividePanelsV1 can flip every
    // second one.
    copy->visited = previous->visited ? 0 : 1;
    // The copy's left edge goes 1 to the right of the previous piece's, so that the pieces do not
    // lie exactly over each other.
    MovePanel(copy, previous->box.xMin + 1 - copy->box.xMin, 0);
    previous = copy;
    made.push_back(copy);
  }
  KillCurveList(internals);
  // The line, turned to lie along x, no longer tells the turn: the pieces go back by the turn
  // the panel was given.
  for (Panel2D* p : made) {
    RotatePanelPlain(p, -turnedBy);
    KeepPanelOnFabric(p);
  }
  SetNestModified();
  for (Panel2D* p : made)
    GrowRedrawRect(p);
  return true;
}

void PrepareSelectedPanels() {
  // On the cut lines page every curve of a selected panel becomes a candidate for IsCutLine. On
  // the width page the marks are cleared, so that just the lines added by AddCutLinesV1 count.
  const uint8_t mark = DivideOnCutLinesPage() ? 1 : 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    // A mirror in y equals a mirror in x with a half turn, so afterwards mirrorX is the one flag
    // that AddCutLinesV1 has to allow for.
    if (p->mirrorY) {
      p->mirrorY = 0;
      p->mirrorX = p->mirrorX ? 0 : 1;
      p->rotation += 180;
    }
    if (std::fabs(p->rotation) < 0.001) {
      UpdatePanelEnvelopes(p, 0);
    } else {
      const double angle = p->rotation;
      // The angle is taken out of the field before RotatePanel applies it, so that it does not
      // count twice.
      p->rotation = 0;
      RotatePanel(p, false, true, angle);
    }
    for (Curve* c = p->firstCurve; c; c = c->next)
      c->workMark = mark;
  }
}

void AddCutLinesV1(double seam, double clothWidth) {
  // Each strip gives up one seam of the cloth's width. A width of 150 with a seam of 2 makes a
  // pitch of 148: a height of 400 gets lines at 148 and 296, and a height of exactly 296 gets one
  // line, as the test below is strict.
  const double pitch = clothWidth - seam;
  // With a pitch of 0 or less the loop below would never end.
  if (pitch <= 0) return;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    const RealRect box = p->box;
    const Point2D o = p->origin;
    const double height = box.yMax - box.yMin;
    for (int k = 1; height > k * pitch; ++k) {
      // The box includes the panel's origin while the curves are relative to it, so it is taken
      // off here.
      const double y = box.yMin + k * pitch - o.y;
      // The line reaches 100 beyond the box on both sides, so that it crosses the whole outline
      // even without extrapolation.
      double xa = box.xMin - o.x - 100, xb = box.xMax - o.x + 100;
      if (p->mirrorX) {
        xa = -xa;
        xb = -xb;
      }
      Curve* line = NewStraightLineCurve({xa, y}, {xb, y});
      line->isOutline = 0;
      line->penStyle = PenCut;
      line->contour = NextContourNumber(p);
      line->workMark = 1;
      if (Curve* last = findLastCurve(p->firstCurve))
        InsertCurveAfter(line, last);
      else
        p->firstCurve = line;
    }
  }
}

void CutAlongLowestLines(double seam, bool seamBothSides) {
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    // The loop ends because each pass uses up its line: it is killed after a cut, and unmarked or
    // removed after a refusal. New pieces are linked in behind p, so the outer loop reaches them
    // later and cuts the selected ones further.
    while (Curve* line = FindLowestCutLine(p)) {
      Point2D s, e, n;
      GetCurveEnds(line, s, e, n);
      const double angle = LineAngleDeg(s, e);
      RotatePanelPlain(p, angle);
      if (DividePanelAlongLine(p, line, seam, seamBothSides, angle)) {
        KillCurvePtr(line);
        continue;
      }
      // A refused cut has changed nothing but the position. A line that was already in the panel
      // stays there without its mark, while one added for the cloth's width is deleted.
      RotatePanelPlain(p, -angle);
      if (DivideOnCutLinesPage())
        line->workMark = 0;
      else
        RemoveCurve(p->firstCurve, line);
    }
  }
}

bool DividePanelsV1(Panel2D* panel, bool seamBothSides) {
  for (Panel2D* p = NestList; p; p = p->next)
    p->visited = 0;
  const bool widthPage = !DivideOnCutLinesPage();
  // Refusing the preview leaves the panels as they were, apart from the visited marks cleared
  // above.
  if (widthPage && !ShowDivideSeamsPreview(panel, divideClothWidth.get() - divideSeam.get()))
    return false;
  // Where the panels stood is drawn again too, and where the pieces end up after the turns.
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) GrowRedrawRect(p);
  const double gap = PanelGap.get();
  // The cutting works with a gap of 0; the user's gap is put back afterwards, and the envelopes
  // are brought up to date after each change.
  PanelGap.set(0);
  UpdateSelectedPanelEnvelopes();
  PrepareSelectedPanels();
  if (widthPage) AddCutLinesV1(divideSeam.get(), divideClothWidth.get());
  CutAlongLowestLines(divideSeam.get(), seamBothSides);
  PanelGap.set(gap);
  UpdateSelectedPanelEnvelopes();
  // The alternating marks count on the width page alone; pieces cut along lines of the panel keep
  // their position.
  if (widthPage)
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->visited) FlipPanel(p, true, true);
  KeepAllPanelsOnFabric();
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) GrowRedrawRect(p);
  return true;
}

namespace {

constexpr uint8_t PenDivideKeepCopy = 4; // cut here; a copy keeps the line as a plot line
constexpr uint8_t PenDivide = 5;         // cut here
constexpr uint8_t PenDivideCopy = 6;     // cut a copy here; the panel keeps a plot line

// One pass: the record and the gap are those of the user again afterwards, whatever the
// division set on the way.
void DivideMarked(bool ownColours) {
  std::vector<uint8_t> prefs(PrefRec, PrefRec + PrefRecSize);
  const double gap = PanelGap.get();
  PanelGap.set(0);
  divideCutLinesPage.set(1);
  // A line that stops short of the outline still cuts right through the panel.
  divideExtrapolate.set(1);
  divideMoveSeam.set(0);
  divideColours.set(ownColours ? 1 : 0);
  // Only the marked panels are divided: a panel the file left selected keeps its lines.
  std::vector<std::pair<Panel2D*, uint8_t>> others;
  for (Panel2D* p = NestList; p; p = p->next)
    if (!p->workMark && p->selected) {
      others.push_back({p, p->selected});
      p->selected = 0;
    }
  UpdateSelectedPanelEnvelopes();
  PrepareSelectedPanels();
  // The -1 makes GiveSeams take the widths from each line itself.
  CutAlongLowestLines(-1, false);
  for (auto& [p, s] : others)
    p->selected = s;
  std::copy(prefs.begin(), prefs.end(), PrefRec);
  PanelGap.set(gap);
}

bool NamedExactly(const Panel2D* p, const char* name) {
  return p->name && *p->name == name;
}

} // namespace

// Goes over the nest twice, once for style 4 and once for styles 5 and 6. Both rounds tag panels
// through workMark, cut the tagged ones with DivideMarked, and then sort the results by tag and
// exact name.
void DivideMarkedPanelsAfterLoad() {
  // Style 4: the panel is cut along the lines; a copy keeps them to be plotted.
  bool marked = false;
  for (Panel2D* p = NestList; p; p = p->next) {
    p->workMark = 0;
    bool found = false;
    for (Curve* c = p->firstCurve; c; c = c->next)
      if (c->penStyle == PenDivideKeepCopy) found = true;
    if (!found) continue;
    marked = true;
    // The copy is made before the pens change, so both panels still have the style 4 lines: the
    // copy's become plot lines and the panel's become cut lines.
    Panel2D* copy = DuplicatePanelInList(p, false);
    copy->workMark = 0;
    for (Curve* c = copy->firstCurve; c; c = c->next)
      if (c->penStyle == PenDivideKeepCopy) c->penStyle = PenPlot;
    for (Curve* c = p->firstCurve; c; c = c->next)
      if (c->penStyle == PenDivideKeepCopy) c->penStyle = PenCut;
    p->workMark = 1;
    p->selected = 1;
    p = copy; // the copy is not visited again
  }
  if (marked) {
    DivideColourCycle = 0;
    DivideMarked(true);
    // The whole name is compared, with case: of the tagged pieces "a" is deleted and "b" becomes
    // "p", while others keep their names. The successor is read before the panel can be deleted.
    for (Panel2D* p = NestList; p;) {
      Panel2D* next = p->next;
      if (p->workMark == 1 && NamedExactly(p, "a"))
        DeletePanel(p);
      else if (p->workMark == 1 && NamedExactly(p, "b"))
        *p->name = "p";
      p = next;
    }
    UpdateSelectedPanelEnvelopes();
  }

  // Styles 5 and 6: the first such curve of a panel cuts it, or (6) cuts a copy of it.
  marked = false;
  for (Panel2D* p = NestList; p; p = p->next) {
    p->workMark = 0;
    Curve* c = p->firstCurve;
    while (c && c->penStyle != PenDivide && c->penStyle != PenDivideCopy)
      c = c->next;
    if (!c) continue;
    marked = true;
    if (c->penStyle == PenDivide) {
      c->penStyle = PenCut;
      p->workMark = 1;
      p->selected = 1;
      continue;
    }
    int index = 0;
    // The pointer c belongs to the original panel, so the matching curve in the copy is found by
    // its place in the list.
    for (Curve* k = p->firstCurve; k != c; k = k->next)
      ++index;
    c->penStyle = PenPlot;
    p->selected = 0;
    Panel2D* copy = DuplicatePanelInList(p, false);
    Curve* own = copy->firstCurve;
    for (int i = 0; i < index; ++i)
      own = own->next;
    own->penStyle = PenCut;
    // The 2 tells a cut copy from a panel cut itself, which has 1. Afterwards piece "a" is deleted
    // for 2 alone, so a panel cut itself keeps both pieces.
    copy->workMark = 2;
    copy->selected = 1;
    p = copy;
  }
  if (marked) {
    DivideMarked(false);
    for (Panel2D* p = NestList; p;) {
      Panel2D* next = p->next;
      if (p->workMark) {
        // Tagged pieces lose their selection, and just those named "b" get it back, together with
        // a new colour.
        p->selected = 0;
        if (NamedExactly(p, "b")) {
          p->selected = 1;
          NextPanelColour(p);
        } else if (p->workMark == 2 && NamedExactly(p, "a")) {
          DeletePanel(p);
        }
      }
      p = next;
    }
    UpdateSelectedPanelEnvelopes();
  }
}
