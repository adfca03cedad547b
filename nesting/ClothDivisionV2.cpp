/*
 * Divides the selected panels along cut lines, either lines already in the panel or generated
 * parallels spaced by the cloth width, and changes the nest only after a preview.
 * DividePanelsVersion2 works on copies in a separate list; kivDividePanels turns their curves into
 * global points, repeats DividePanelAlongCurve until no usable cut is left, then converts back.
 * Each division clips two outline copies to opposite sides of the cut, adds the cut's inner parts
 * as edges and traces closed shapes from the shared ImportCurves. The marks visited and workMark
 * say which panels and curves are still pending.
 */
#include "nesting/ClothDivisionV2.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "core/View.h"
#include "nesting/DividePanels.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "panels/import/Separate.h"
#include "platform/ui/Canvas.h"

namespace {

// Ends of neighbouring outline curves that lie farther apart than this count as a gap.
constexpr double GapTolerance = 0.00001;

// The pieces the division made in this run: their outlines come from the tracer.
std::set<const Panel2D*> MadePieces;

// The tracer hands its shapes over clockwise, but seams are offset to the right of travel,
// which is outward only for an anticlockwise outline.
void OrientOutlineAntiClockwise(Panel2D* p) {
  // The outline has to stand at the head of the list, because the run up to the last outline curve
  // is judged and reversed as one.
  if (!p->firstCurve || !p->firstCurve->isOutline) return;
  Curve* last = p->firstCurve;
  while (last->next && last->next->isOutline)
    last = last->next;
  if (!AntiClockwiseFirstCurve(p->firstCurve, last, false))
    ReverseCurves(p->firstCurve, last, false);
}

bool IsPointCurve(const Curve* c) {
  return c->curveType == SplineCurveType || c->curveType == LineCurveType ||
         c->curveType == BSplineCurveType;
}

// Curves without a point array, or with an empty one, fall back on startPoint. The result is a
// global point only after ToGlobal; before that the array is chord-local.
Point2D FirstPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count ? a->points[0] : c->startPoint;
}
Point2D LastPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count ? a->points[a->count - 1] : c->endPoint;
}
// Array and endPoint are set together because HasOutlineGap reads one or the other, depending on
// its `local` flag.
void SetLastPt(Curve* c, const Point2D& p) {
  if (PointArrayHeader* a = CurvePoints(c); a && a->count) a->points[a->count - 1] = p;
  c->endPoint = p;
}

// Converts in place and keeps no note of it, so a second call would treat global points as
// chord-local ones. Curves without points are left as they are.
void ToGlobal(Curve* c) {
  if (!IsPointCurve(c)) return;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  LocalToGlobalArray(c, s, e, n);
}

// A straight global line curve.
Curve* GlobalLine(const Point2D& a, const Point2D& b) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, 2, 0, 0, 0, nullptr);
  if (!c) OutOfRam();
  AddPtToLineCurve(c->line, a, true);
  AddPtToLineCurve(c->line, b, true);
  c->startPoint = a;
  c->endPoint = b;
  return c;
}

// Takes over a whole list, not just one curve; the caller must not free it afterwards. An empty
// list leaves `head` unchanged.
void Append(Curve*& head, Curve* list) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
    return;
  }
  Curve* last = findLastCurve(head);
  last->next = list;
  list->prev = last;
}

Curve* OutlineEnd(Curve* list) {
  Curve* c = list;
  while (c && c->isOutline)
    c = c->next;
  return c;
}

// The panel's outline and its other curves as two lists.
void SplitOutline(Curve*& list, Curve*& internals) {
  internals = OutlineEnd(list);
  if (!internals) return;
  // Without an outline in front, the whole list becomes `internals` and `list` ends up null.
  if (internals->prev)
    internals->prev->next = nullptr;
  else
    list = nullptr;
  internals->prev = nullptr;
}

void SetSeam(Curve* list, double seam) {
  for (Curve* c = list; c; c = c->next) {
    c->setOuterSeam(seam);
    if (c->altCurve()) c->altCurve()->setOuterSeam(seam);
  }
}

bool WidthPageShapedSeams() {
  return !DivideOnCutLinesPage() && divideShapeSeams.get();
}

void BoxOf(const Curve* list, RealRect& box) {
  // The box starts inside out so that the first point sets all four sides; a list without points
  // leaves it that way.
  box = {1e30, 1e30, -1e30, -1e30};
  for (const Curve* c = list; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c))
      for (int32_t i = 0; i < a->count; ++i)
        ExtendRealRect(a->points[i], box);
}

} // namespace

// After Z or z the letters begin again at A, so the 27th piece of a source repeats the letter of
// the first.
char NextRenameLetter(char c) {
  if ((c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) return static_cast<char>(c + 1);
  return 'A';
}

// Gives the heights of the cuts between lo and hi for cloth width w and seam s. Each step is w -
// s, which leaves room for one allowance per strip: lo 0, hi 400, s 1, w 150 gives 149 and 298,
// and 447 would lie beyond hi.
std::vector<double> CutPositionsV2(double lo, double hi, bool symmetry, double s, double w) {
  std::vector<double> out;
  double h = lo;
  // The limit of 1000 positions ends the loop when w is not larger than s and h therefore stops
  // rising.
  for (int i = 0; h + w - s < hi && i <= 999; ++i) {
    if (i == 0 && symmetry && w - s < hi - lo && w > 0.001) {
      // Evens out the first and last strip. With lo 0, hi 400, s 1, w 150, n is 401 / 149 = 2.69
      // and k is 2, so h = 149 * 1.69 / 2 - 1 = 125; the next cut is at 274. The strips are 125,
      // 149 and 126 high, and the first matches the last once its seam of 1 is added.
      const double n = (hi - lo + s) / (w - s);
      const double k = std::trunc(n);
      h = (w - s) * (n - k + 1) / 2 + lo - s;
    } else if (i == 0 && divideMoveSeam.get()) {
      // With the seam moved to the upper piece, the lowest strip carries no allowance at its cut
      // and can use the full width: 150 instead of 149, then 299.
      h += w;
    } else {
      h += w - s;
    }
    DebugWarn1("they", h);
    out.push_back(h);
  }
  return out;
}

// Measures the panel along d, the cross direction of the cloth expressed in the panel's own
// coordinates, and adds one long line per cut position. Rotation 90 without mirroring makes d (-1,
// 0), so a point's height is then -x. A single mirroring reverses the angle, and mirrorY also
// reverses d.
void AddCutLinesV2(Panel2D* panel, bool symmetry, double seam, double clothWidth) {
  double angle = panel->rotation;
  if ((panel->mirrorX != 0) != (panel->mirrorY != 0)) angle = -angle;
  const double a = angle * DegreeFactor;
  Point2D d{-std::sin(a), std::cos(a)};
  if (panel->mirrorY) d = {-d.x, -d.y};
  double lo = 1e9, hi = -1e9;
  auto take = [&](const Point2D& p) {
    const double h = p.x * d.x + p.y * d.y;
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  };
  auto takeCurves = [&](const Curve* list) {
    for (const Curve* c = list; c; c = c->next) {
      if (c->curveType == CircleCurveType) {
        take({c->startPoint.x - c->radius() * d.x, c->startPoint.y - c->radius() * d.y});
        take({c->startPoint.x + c->radius() * d.x, c->startPoint.y + c->radius() * d.y});
        continue;
      }
      if (!IsPointCurve(c)) continue;
      // Measuring is done on a global line copy, so that splines count with their drawn shape and
      // the panel's own curves stay chord-local.
      Curve* copy = c->curveType == LineCurveType
                        ? DuplicateCurve(c)
                        : createLineCurve(const_cast<Curve*>(c), 0, false);
      copy->next = copy->prev = nullptr;
      ToGlobal(copy);
      for (int32_t i = 0; i < copy->line.count; ++i)
        take(copy->line.points[i]);
      KillCurvePtr(copy);
    }
  };
  if (panel->panelKind == BluePanel) {
    takeCurves(panel->firstCurve);
  } else {
    calcEnvelope(panel, 0, false);
    for (const Curve* c = panel->envelopeList; c; c = c->next)
      if (const PointArrayHeader* pa = CurvePoints(c))
        for (int32_t i = 0; i < pa->count; ++i)
          take(pa->points[i]);
  }
  const Point2D across{-d.y, d.x};
  for (double h : CutPositionsV2(lo, hi, symmetry, seam, clothWidth)) {
    const Point2D m{h * d.x, h * d.y};
    // The line runs so that the lower heights lie on its right, which is the side MakeCutRegion
    // covers for side 1. DividePanelAlongCurve relies on this when it gives the seam to the lower
    // or upper piece.
    Curve* line = NewStraightLineCurve({m.x + 1e6 * across.x, m.y + 1e6 * across.y},
                                       {m.x - 1e6 * across.x, m.y - 1e6 * across.y});
    line->isOutline = 0;
    line->penStyle = PenCut;
    line->contour = NextContourNumber(panel);
    // The mark by which kivDividePanels finds its cuts; it sets these marks itself only on the cut
    // lines page.
    line->workMark = 1;
    if (Curve* last = findLastCurve(panel->firstCurve))
      InsertCurveAfter(line, last);
    else
      panel->firstCurve = line;
  }
}

// Compares each outline curve's end with the start of the next, the last one with the first.
// `local` must match the state of the curves: true reads the stored ends of chord-local curves,
// false the global points.
bool HasOutlineGap(const Panel2D* panel, bool local) {
  const Curve* first = panel->firstCurve;
  for (const Curve* c = first; c && c->isOutline; c = c->next) {
    const Curve* next = c->next && c->next->isOutline ? c->next : first;
    const Point2D end = local ? c->endPoint : LastPt(c);
    const Point2D start = local ? next->startPoint : FirstPt(next);
    if (Distance2D(end, start) > GapTolerance) return true;
  }
  return false;
}

// Only ends are moved, each onto the start of the following curve; the starts stay fixed, so
// closing one gap cannot open another.
void CloseOutlineGaps(Curve* outline, bool local) {
  for (Curve* c = outline; c && c->isOutline; c = c->next) {
    Curve* next = c->next && c->next->isOutline ? c->next : outline;
    const Point2D to = local ? next->startPoint : FirstPt(next);
    if (local) {
      // The chord-local shape follows its moved end.
      c->endPoint = to;
    } else {
      SetLastPt(c, to);
    }
    if (c->altCurve()) SetLastPt(c->altCurve(), to);
  }
}

// Builds the shaped seam from the curve's first to its last point and hangs it on the curve as its
// alternate, in global points like the other alternates of the run.
void ShapeCutSeam(Curve*& list, Curve* curve) {
  if (!curve) return;
  const Curve* source = curve->altCurve() ? curve->altCurve() : curve;
  Curve* bulge = NewBulgeCurve(FirstPt(source), LastPt(source), divideDepth.get());
  Curve* head = bulge;
  LineCurveToSplineCurve(head, bulge, 3);
  FitSpline(bulge->spline);
  // The count is the inner points plus the two ends: dividePoints 5 gives 7, while 0 is raised to
  // 1 and gives 3.
  ConvertToLineCurve(head, bulge, std::max<int>(dividePoints.get(), 1) + 2, false);
  LineCurveToSplineCurve(head, bulge, std::max<int>(dividePoints.get(), 1) + 2);
  FitSpline(bulge->spline);
  // `source` may be the very alternate that KillAltCurve frees below, so everything needed from it
  // has to be copied before that.
  bulge->setOuterSeam(source->outerSeam());
  bulge->setInnerSeam(source->innerSeam());
  bulge->penStyle = source->penStyle;
  bulge->isOutline = source->isOutline;
  bulge->next = bulge->prev = nullptr;
  ToGlobal(bulge);
  // The straight stand-in keeps the shape's ends for the tracing; the shaped source comes
  // back in its place when the pieces are finished.
  KillAltCurve(curve);
  curve->setAltCurve(bulge);
  (void)list;
}

// Returns a closed outline made of the cut and a large rectangle on one side of it, right of its
// direction for side 1 and left for -1. The cut has to be in global points with its ends apart;
// kivDividePanels picks only cuts whose ends are more than 0.01 apart.
Curve* MakeCutRegion(const Curve* cut, int side) {
  Curve* start = DuplicateCurve(cut);
  start->next = start->prev = nullptr;
  start->isOutline = 1;
  const Point2D f = FirstPt(cut), e = LastPt(cut);
  Point2D v{e.x - f.x, e.y - f.y};
  const double len = std::hypot(v.x, v.y);
  if (len > 1e-7) v = {v.x * (100000 / len + 1), v.y * (100000 / len + 1)};
  const Point2D across{side * v.y, -side * v.x};
  // For a cut from (0,0) to (100,0) and side 1, v is (100100,0) and the corners are (100200,0),
  // (100200,-100100), (-100000,-100100) and (-100000,0), then back to (0,0).
  const Point2D steps[] = {v, across, {-2 * v.x, -2 * v.y}, {-across.x, -across.y}, v};
  Curve* head = start;
  Curve* last = start;
  Point2D at = e;
  for (int i = 0; i < 5; ++i) {
    Point2D to{at.x + steps[i].x, at.y + steps[i].y};
    // The last step would lead to the cut's end, as v includes the cut's own length; the region
    // has to close at its start.
    if (i == 4) to = f;
    Curve* line = GlobalLine(at, to);
    line->isOutline = 1;
    last->next = line;
    line->prev = last;
    last = line;
    at = to;
  }
  return head;
}

// Moves the parts of `curves` that lie inside the envelope to `out`, dividing curves where they
// cross it. What lies outside stays in `curves`, still owned by the caller. Moved curves lose
// isOutline, which BuildPiecePanels sets again on the traced shapes.
void ClipCurvesToEnvelope(Curve*& curves, const Curve* envelope, const RealRect& box,
                          bool shapeFlag, Curve*& out) {
  auto moveOut = [&](Curve* c) {
    TakeCurveOutOfList(curves, c);
    c->next = c->prev = nullptr;
    c->isOutline = 0;
    if (shapeFlag && WidthPageShapedSeams()) ShapeCutSeam(out, c);
    Append(out, c);
  };
  for (Curve* c = curves; c; c = c->next) {
    CalcCurveFrame(c);
    c->available = 0;
  }
  for (Curve* c = curves; c;) {
    // Read before the curve is moved or divided; the new parts are left for the loop below, which
    // finds them by `available`.
    Curve* const next = c->next;
    if (EntireCurveInEnvelope(c, envelope, box)) {
      moveOut(c);
    } else if (IsPointCurve(c) && RealRectsOverlap(c->box, box)) {
      // Cut where the segments cross the envelope (the crossing found first need not be the
      // first along the curve, so both parts are searched again); the parts are judged below.
      c->available = 1;
      std::vector<Curve*> work{c};
      while (!work.empty()) {
        Curve* piece = work.back();
        work.pop_back();
        for (int32_t segment = 1; segment < CurvePoints(piece)->count; ++segment) {
          const PointArrayHeader* a = CurvePoints(piece);
          EnvelopeCrossing x;
          if (!FindEnvelopeCrossing(envelope, a->points[segment - 1], a->points[segment], x))
            continue;
          // The alternate describes the undivided curve and would bring back the full length when
          // RestoreAltCurves runs.
          KillAltCurve(piece);
          // Either part can come back null, hence the two checks; a part without further crossings
          // simply drops off the work list.
          Curve* after = DivideCurve(curves, piece, segment, x);
          if (piece) {
            piece->available = 1;
            work.push_back(piece);
          }
          if (after) {
            after->available = 1;
            work.push_back(after);
          }
          break;
        }
      }
    }
    c = next;
  }
  for (Curve* c = curves; c;) {
    Curve* next = c->next;
    if (c->available) {
      CalcCurveFrame(c);
      if (EntireCurveInEnvelope(c, envelope, box)) moveOut(c);
    }
    c = next;
  }
}

bool BuildPiecePanels(Curve*& internals, Panel2D* panel, bool& selfOverlap) {
  return BuildPiecePanels(NestList, internals, panel, selfOverlap);
}

// Traces closed shapes from ImportCurves, which is emptied here, and appends a panel for each to
// `list`. Curves that close no shape are discarded. Returns false with `internals` untouched when
// no shape was found; otherwise `internals` is used up and set to null.
bool BuildPiecePanels(Panel2D*& list, Curve*& internals, Panel2D* panel, bool& selfOverlap) {
  ClosedShape* shapes = nullptr;
  Curve* leftover = nullptr;
  int32_t counter = -1;
  kivClosed(ImportCurves, false, shapes, 0.1, leftover, counter);
  KillCurveList(leftover);
  FreeImportCurves();
  std::vector<Panel2D*> made;
  for (ClosedShape* s = shapes; s; s = s->next) {
    Panel2D* p = NewPanel2D();
    p->panelKind = 0;
    p->spareWord = panel->spareWord;
    p->panelNumber = panel->panelNumber;
    p->colourIndex = panel->colourIndex;
    p->mirrorY = panel->mirrorY;
    p->mirrorX = panel->mirrorX;
    p->selected = panel->selected;
    p->heightRef = panel->heightRef;
    p->rotation = panel->rotation;
    p->origin = panel->origin;
    p->fabricWidth = panel->fabricWidth;
    p->factorA = panel->factorA;
    p->factorB = panel->factorB;
    p->textWord1 = panel->textWord1;
    p->textWord2 = panel->textWord2;
    p->slant = panel->slant;
    p->textScale = panel->textScale;
    // Pieces inherit the group, by which RenamePanels recognises those of one source and
    // DividePanelsVersion2 counts them.
    p->group = panel->group;
    p->colour = s->selfOverlap ? 0x0000FF : panel->colour;
    p->fillStyle = panel->fillStyle;
    // The name goes with the cloths: renaming extends it, and a cloth must not lose it.
    if (panel->name) p->name = new std::string(*panel->name);
    p->filePosition = panel->filePosition;
    // Puts the piece in line for the remaining cuts (visited) and for the finishing pass of
    // kivDividePanels (workMark).
    p->visited = 1;
    p->workMark = 1;
    if (s->selfOverlap) selfOverlap = true;
    p->firstCurve = s->curves;
    s->curves = nullptr;
    for (Curve* c = p->firstCurve; c; c = c->next) {
      c->isOutline = 1;
      // An edge made from the cut line must not keep its mark, or it would be picked as a cut
      // again.
      c->workMark = 0;
    }
    BoxOf(p->firstCurve, p->box);
    if (HasOutlineGap(p, false)) CloseOutlineGaps(p->firstCurve, false);
    AddPanelToList(list, p, false);
    made.push_back(p);
    MadePieces.insert(p);
  }
  KillClosedShapeList(shapes);
  if (made.empty()) return false;
  for (Panel2D* p : made) {
    // The envelopes are needed only to decide which piece an inner curve belongs to, and are freed
    // again at the end.
    KillCurveList(p->envelopeList);
    CalcDXFClipEnvelope(p->firstCurve, p->envelopeList, 0);
    CalcEnvFrame(p->envelopeList, p->envelopeBox);
  }
  // Further cut lines go to every piece; they are tried on each and dropped where they miss.
  Curve* rest = nullptr;
  for (Curve* c = internals; c;) {
    Curve* next = c->next;
    c->next = c->prev = nullptr;
    if (c->workMark == 1) {
      for (Panel2D* p : made) {
        Curve* copy = DuplicateCurve(c);
        copy->next = copy->prev = nullptr;
        Append(p->firstCurve, copy);
      }
      KillCurvePtr(c);
    } else {
      Append(rest, c);
    }
    c = next;
  }
  internals = nullptr;
  // The pieces were appended one after another, so they form the run from the first one made up to
  // the successor of the last.
  DistributeCurvesToPanels(rest, made.front(), made.back()->next);
  KillCurveList(rest);
  for (Panel2D* p : made)
    KillCurveList(p->envelopeList);
  return true;
}

void DividePanelAlongCurve(Panel2D* panel, Curve* cut, bool seamBothSides, double seam) {
  DividePanelAlongCurve(NestList, panel, cut, seamBothSides, seam);
}

// Replaces the panel by the pieces on both sides of the cut. The cut leaves the panel and is freed
// even if it misses or the tracing fails, so the repeated search in kivDividePanels comes to an
// end; `visited` is then set again so that the panel's other cuts get their turn.
void DividePanelAlongCurve(Panel2D*& list, Panel2D* panel, Curve* cut, bool seamBothSides,
                           double seam) {
  if (!TakeCurveOutOfList(panel->firstCurve, cut)) {
    InformationBox("problem dividing a panel : 0");
    panel->visited = 1;
    return;
  }
  cut->next = cut->prev = nullptr;
  Curve* outline = panel->firstCurve;
  Curve* internals = nullptr;
  SplitOutline(outline, internals);
  // Two copies of everything, because clipping one side divides and uses up its outline.
  Curve* outline1 = DuplicateCurveList(outline, nullptr);
  Curve* outline2 = DuplicateCurveList(outline, nullptr);
  Curve* internals1 = DuplicateCurveList(internals, nullptr);
  Curve* internals2 = DuplicateCurveList(internals, nullptr);
  // The panel's own list is joined again: it stays whole until both sides made panels.
  Append(outline, internals);
  panel->firstCurve = outline;

  Curve* envelope = nullptr;
  CalcDXFClipEnvelope(outline1, envelope, 0);
  RealRect box;
  CalcEnvFrame(envelope, box);
  Curve* cutCopy = DuplicateCurve(cut);
  cutCopy->next = cutCopy->prev = nullptr;
  Curve* a = nullptr;
  // `a` receives the stretches of the cut inside the panel, several if the outline is concave.
  // `cut` itself stays whole for MakeCutRegion.
  ClipCurvesToEnvelope(cutCopy, envelope, box, true, a);
  KillCurveList(cutCopy);
  KillCurveList(envelope);
  auto freeScratch = [&] {
    KillCurveList(outline1);
    KillCurveList(outline2);
    KillCurveList(internals1);
    KillCurveList(internals2);
    KillCurveList(a);
    KillCurvePtr(cut);
  };
  // The line misses this panel, as happens when a piece received a copy of a cut that lies on
  // another piece.
  if (!a) {
    panel->visited = 1;
    freeScratch();
    return;
  }
  Curve* b = DuplicateCurveList(a, nullptr);
  if (WidthPageShapedSeams())
    for (Curve* c = b; c; c = c->next)
      if (c->altCurve()) {
        Curve* alt = c->altCurve();
        // Mirrors the shaped seam of the second side about its chord: a point 5 to one side moves
        // 5 to the other. Both pieces thus show the same shape seen from their own side. The
        // spline has to be fitted anew after its points changed.
        GlobalToLocalArray(alt);
        if (PointArrayHeader* pa = CurvePoints(alt))
          for (int32_t i = 0; i < pa->count; ++i)
            pa->points[i].y = -pa->points[i].y;
        if (alt->curveType == SplineCurveType) FitSpline(alt->spline);
        ToGlobal(alt);
      }
  // `a` edges the piece on the right of the cut, for generated lines the lower one, and `b` the
  // other. One of them gets the allowance in any case, the other only with seamBothSides;
  // CutPositionsV2 sizes the first strip to suit.
  if (divideMoveSeam.get()) {
    SetSeam(b, seam);
    if (seamBothSides) SetSeam(a, seam);
  } else {
    SetSeam(a, seam);
    if (seamBothSides) SetSeam(b, seam);
  }
  Panel2D* lastBefore = list;
  // Remembers the end of the list so that the first side's pieces can be removed if the second
  // side fails.
  while (lastBefore && lastBefore->next)
    lastBefore = lastBefore->next;
  auto region = [&](int side, Curve*& sideOutline, Curve*& sideCurves, Curve*& sideInternals) {
    FreeImportCurves();
    ImportCurves = sideCurves;
    // The edges now belong to ImportCurves; clearing the pointer keeps the clean-up from freeing
    // them twice.
    sideCurves = nullptr;
    Curve* r = MakeCutRegion(cut, side);
    Curve* renv = nullptr;
    CalcDXFClipEnvelope(r, renv, 0);
    RealRect rbox;
    CalcEnvFrame(renv, rbox);
    Curve* inside = nullptr;
    ClipCurvesToEnvelope(sideOutline, renv, rbox, false, inside);
    Append(ImportCurves, inside);
    KillCurveList(r);
    KillCurveList(renv);
    bool overlap = false;
    return BuildPiecePanels(list, sideInternals, panel, overlap);
  };
  if (!region(1, outline1, a, internals1)) {
    InformationBox("problem dividing a panel : 3");
    // Its other cut lines are still tried.
    panel->visited = 1;
    freeScratch();
    // `b` has not been handed to ImportCurves yet and is not covered by freeScratch.
    KillCurveList(b);
    return;
  }
  if (!region(-1, outline2, b, internals2)) {
    // Without the second side the fabric beyond the cut would be lost: the panel stays whole.
    InformationBox("problem dividing a panel : 4");
    // The pieces made so far are cut off the nest where they begin.
    Panel2D*& first = lastBefore ? lastBefore->next : list;
    Panel2D* made = first;
    first = nullptr;
    for (Panel2D* q = made; q; q = q->next)
      MadePieces.erase(q);
    KillPanelList(made);
    RenumberDrawingOrder(list);
    panel->visited = 1;
    freeScratch();
    return;
  }
  freeScratch();
  UnlinkPanel(list, panel);
  panel->next = nullptr;
  // The set holds addresses, so a panel has to leave it before it is freed.
  MadePieces.erase(panel);
  KillPanelPtr(panel);
  // The list keeps its drawing order 1..n without gaps.
  RenumberDrawingOrder(list);
}

bool kivDividePanels(bool seamBothSides, double seam) {
  return kivDividePanels(NestList, seamBothSides, seam);
}

// Divides the panels of `list` whose visited mark is set. Returns false only if the user cancels
// at the question about gaps. A panel 400 high with cuts at 149 and 298 first becomes 0-149 and
// 149-400, each with a copy of the second line; the lower piece drops it and the upper one is
// divided, leaving three panels.
bool kivDividePanels(Panel2D*& list, bool seamBothSides, double seam) {
  bool all = false;
  // All questions come before the first conversion, so that a cancelled run leaves the curves
  // chord-local. Gaps already agreed to stay closed.
  for (Panel2D* p = list; p; p = p->next) {
    if (!p->visited || !HasOutlineGap(p, true)) continue;
    if (!all) {
      const int answer = AskGapQuestion();
      if (answer == platform::mrCancel) return false;
      if (answer == platform::mrNo) continue;
      if (answer == GapAnswerAll) all = true;
    }
    CloseOutlineGaps(p->firstCurve, true);
  }
  for (Panel2D* p = list; p; p = p->next) {
    if (!p->visited) continue;
    for (Curve* c = p->firstCurve; c; c = c->next) {
      if (c->altCurve()) ShowMsg("0 in kivDividePanels");
      ToGlobal(c);
    }
    createAltCurveList(p->firstCurve);
    if (DivideOnCutLinesPage()) {
      Curve* env = nullptr;
      CalcDXFClipEnvelope(p->firstCurve, env, -0.1);
      // A cut line counts only if neither end lies within the envelope; one that stops inside the
      // panel would not separate it.
      for (Curve* c = p->firstCurve; c; c = c->next) {
        const Curve* source = c->altCurve() ? c->altCurve() : c;
        c->workMark = !c->isOutline && c->penStyle == PenCut && IsPointCurve(source) &&
                              !NewInsidePanel(env, FirstPt(c)) && !NewInsidePanel(env, LastPt(c))
                          ? 1
                          : 0;
      }
      KillCurveList(env);
    }
    // `visited` is cleared during the search, so membership in this run is kept in workMark for
    // the finishing pass.
    p->workMark = p->visited;
  }
  for (bool again = true; again;) {
    again = false;
    for (Panel2D* p = list; p; p = p->next) {
      if (!p->visited) continue;
      p->visited = 0;
      Curve* cut = p->firstCurve;
      // A cut whose ends meet has no chord from which MakeCutRegion could lay out its two sides.
      while (cut && !(cut->workMark == 1 && Distance2D(FirstPt(cut), LastPt(cut)) > 0.01))
        cut = cut->next;
      if (!cut) continue;
      DividePanelAlongCurve(list, p, cut, seamBothSides, seam);
      // The division may have freed `p` and appended pieces, so the search starts again from the
      // head of the list.
      again = true;
      break;
    }
  }
  for (Panel2D* p = list; p; p = p->next) {
    if (p->workMark != 1) continue;
    RestoreAltCurves(p->firstCurve);
    // Undivided panels keep the direction they came with. This follows RestoreAltCurves so that
    // the curves reversed are the final ones.
    if (MadePieces.count(p)) OrientOutlineAntiClockwise(p);
    NumberImportContours(p->firstCurve);
    for (Curve* c = p->firstCurve; c;) {
      Curve* next = c->next;
      c->workMark = 0;
      if (IsPointCurve(c)) {
        GlobalToLocalArray(c);
        if (c->curveType == SplineCurveType) {
          // Points that nearly coincide are removed before the spline is fitted again.
          if (RemoveClosePoints(c->spline.points, c->spline.count))
            DebugWarn("spline points too close");
          FitSpline(c->spline);
        }
      }
      c = next;
    }
    ClearOutlineCutStyle(p);
    ApplyPanelLineEndConditions(p);
    p->workMark = 0;
  }
  MadePieces.clear();
  RenumberDrawingOrder(list);
  return true;
}

void RenamePanels(int32_t sourceCount) {
  RenamePanels(NestList, sourceCount);
}

// Counts letters separately for each group from 1 to sourceCount, in list order. A source that
// gave three pieces gets A, B and C added to its name; one that stayed whole still gets an A.
void RenamePanels(Panel2D* list, int32_t sourceCount) {
  for (int32_t g = 1; g <= sourceCount; ++g) {
    char letter = 0;
    for (Panel2D* p = list; p; p = p->next) {
      if (p->group != g) continue;
      letter = letter ? NextRenameLetter(letter) : 'A';
      if (!p->name) p->name = new std::string;
      *p->name += letter;
    }
  }
}

namespace {

// The preview's view and the display list of the pieces drawn into it.
platform::Canvas PreviewCanvas;
ViewRec PreviewView;

// False when the list cannot be made and the user chose Cancel.
bool RecordDivisionPreview(const Panel2D* list) {
  InitView(&PreviewCanvas, PreviewView);
  if (!NewDisplayList(&PreviewView, 1000, true))
    return InformationBox("1 in DividePanelsVersion2", true) == platform::mrOk;
  for (const Panel2D* p = list; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next) {
      if (!IsPointCurve(c)) continue;
      // Flattened copies are drawn, leaving the panel's curves chord-local.
      Curve* g = c->curveType == LineCurveType ? DuplicateCurve(c) : createLineCurve(c, 0, false);
      g->next = g->prev = nullptr;
      ToGlobal(g);
      PreviewCanvas.SetPenColor(c->isOutline || p->panelKind == BluePanel ? 0x000000 : 0xFFFFFF);
      for (int32_t i = 0; i < g->line.count; ++i) {
        Point2D q = g->line.points[i];
        PanelPointToSheet(p, q);
        // The first point only moves the pen; the others draw to their position.
        DrawTo2D(&PreviewView, q, i > 0);
      }
      KillCurvePtr(g);
    }
  return true;
}

} // namespace

// Replays the recorded list on the given canvas, fitted to w by h. The view borrows that canvas
// for the drawing only and then returns to its own, so no pointer to the caller's canvas remains.
void DrawDivisionPreview(platform::Canvas& canvas, int w, int h) {
  canvas.SetSize(w, h);
  canvas.SetBrushColor(0x808080);
  canvas.FillRect({0, 0, w, h});
  canvas.SetClipRect({0, 0, w, h});
  PreviewView.canvas = &canvas;
  ZoomToFit(&PreviewView, {0, 0, w, h});
  DrawDisplayList(&PreviewView);
  PreviewView.canvas = &PreviewCanvas;
}

// Returns true when the pieces have replaced the selected panels in the nest, false when the
// preview was not accepted; the copies are then freed and the originals stay.
bool DividePanelsVersion2(bool seamBothSides, bool symmetry) {
  // The selected panels are divided as copies in a list of their own; the nest is only
  // changed once the preview was accepted.
  Panel2D* made = nullptr;
  int32_t n = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    Panel2D* copy = DuplicatePanel(p);
    // filePosition holds the original group while `group` numbers the sources from 1 for
    // RenamePanels. Pieces inherit both fields, so the group can be put back after the renaming.
    copy->filePosition = p->group;
    copy->group = ++n;
    copy->visited = 1;
    copy->next = nullptr;
    AddPanelToList(made, copy, false);
  }
  if (!DivideOnCutLinesPage())
    for (Panel2D* p = made; p; p = p->next) {
      // Marks left on copied curves would otherwise be taken for generated cuts.
      for (Curve* c = p->firstCurve; c; c = c->next)
        c->workMark = 0;
      AddCutLinesV2(p, symmetry, divideSeam.get(), divideClothWidth.get());
    }
  if (!kivDividePanels(made, seamBothSides, divideSeam.get()) && !DivideOnCutLinesPage())
    // Undivided, the copies must not keep the lines generated across them: they run a
    // kilometre either way and would be cut.
    for (Panel2D* p = made; p; p = p->next)
      for (Curve* c = p->firstCurve; c;) {
        Curve* next = c->next;
        if (!c->isOutline && c->workMark == 1) RemoveCurve(p->firstCurve, c);
        c = next;
      }
  UpdateAllPanelEnvelopesOf(made);
  const bool shown = RecordDivisionPreview(made) && ShowDivisionPreview();
  KillDisplayList(&PreviewView);
  if (!shown) {
    KillPanelList(made);
    SetNestModified();
    return false;
  }
  if (divideRename.get()) RenamePanels(made, n);
  for (Panel2D* p = made; p; p = p->next)
    p->group = p->filePosition;
  if (symmetry && made) {
    RotatePanel(made, true, true, 180);
    // Shifts each piece by minus the lower edge of its envelope box, bringing that edge to y 0: a
    // yMin of 12 gives a move of -12.
    for (Panel2D* p = made; p; p = p->next)
      MovePanel(p, 0, -p->envelopeBox.yMin);
  }
  // The originals go before the pieces are appended: pieces inherit `selected` and would be
  // deleted by this loop as well.
  for (Panel2D* p = NestList; p;) {
    Panel2D* next = p->next;
    if (p->selected) {
      UnlinkPanel(NestList, p);
      p->next = nullptr;
      KillPanelPtr(p);
    }
    p = next;
  }
  AppendPanels(NestList, made);
  RenumberDrawingOrder();
  KeepAllPanelsOnFabric();
  SetNestModified();
  return true;
}
