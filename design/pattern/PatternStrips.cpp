/*
 * Turns the stacked cross-cut panels into one outline of the sail and cuts that outline at the
 * seams into a boundary for each strip. BuildSailOutline walks once round the sail and marks seam
 * ends with negative keys; FitStrips looks those keys up to find its cuts and clears them from the
 * finished strips. A strip holds no pointer to a panel: the link is stripKey, the 1-based number
 * of its lowest panel. The regions and the outline must both exist before FitStrips runs.
 */
#include "design/pattern/PatternStrips.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "design/pattern/PatternFill.h"

namespace {

// Negative keys are seam markers, needed only while cutting; the positive keys that stay are the
// ones a record's corners can name.
void ClearNegativeKeys(PatternBoundary* b) {
  for (BoundaryPoint& p : b->points)
    if (p.key < 0) p.key = 0;
}

int CurveCount(const Panel2D* panel) {
  int n = 0;
  for (const Curve* c = panel->envelopeList; c; c = c->next)
    ++n;
  return n;
}

// Appends the curve's points last to first; the first added may take a key.
void AddReversed(PatternBoundary* outline, const Curve* curve, int32_t firstKey,
                 int32_t* lastKey = nullptr) {
  if (!curve) return;
  const std::vector<Point2D> pts = StoredPointsOfCurve(curve);
  for (size_t k = pts.size(); k-- > 0;) {
    const bool first = k == pts.size() - 1;
    AddBoundaryPoint(outline, pts[k], 1, 0, first ? firstKey : 0);
  }
  // The end mark replaces whatever key the last point has. A clash needs a one-point curve added
  // with a firstKey, since that point is then both first and last.
  if (lastKey && !pts.empty()) {
    BoundaryPoint& p = outline->points.back();
    if (p.key != 0)
      InformationBox("thePanelNo " + std::to_string(*lastKey) + " " + std::to_string(p.key));
    p.key = *lastKey;
  }
}

} // namespace

const Curve* GetCurve(const Panel2D* panel, int index) {
  if (!panel) {
    InformationBox("1 in GetCurve");
    return nullptr;
  }
  const Curve* c = panel->envelopeList;
  if (!c) {
    InformationBox("2 in GetCurve");
    return nullptr;
  }
  for (int i = 0; i < index; ++i) {
    if (!c->next) {
      InformationBox("invalid cross-cut panels!");
      return c;
    }
    c = c->next;
  }
  return c;
}

void TopCurveIndex(const Panel2D* panel, int& last, int& top) {
  last = panel ? CurveCount(panel) - 1 : -1;
  top = last - 1;
  int i = 0;
  for (const Curve* c = panel ? panel->envelopeList : nullptr; c; c = c->next, ++i)
    if (c->markCode() == 3) top = i;
}

void BuildSailOutline() {
  DisposeBoundary(Pattern.sailOutline);
  NewBoundary(Pattern.sailOutline);
  PatternBoundary* o = Pattern.sailOutline;
  std::vector<const Panel2D*> panels;
  for (const Panel2D* p = Pattern.crossCutPanels; p; p = p->next)
    panels.push_back(p);
  if (panels.empty()) return;
  // The base: the first panel's bottom curve.
  const size_t before = o->points.size();
  // The walk runs from key 2 to key 1, up the climbing side, over 3 and 4, and down the other
  // side. Curves are taken in falling index with their points reversed, so that each joins the one
  // before. FitStrips depends on this direction.
  AddReversed(o, GetCurve(panels[0], 0), 2);
  if (o->points.size() > before) o->points.back().key = 1;
  // Up the climbing side of each panel.
  for (size_t i = 0; i < panels.size(); ++i) {
    int last = 0, top = 0;
    TopCurveIndex(panels[i], last, top);
    // With curves 0 to 3 and the top at 2, curve 3 belongs to this side and curve 1 to the
    // descending one. The second panel's side starts with key -2.
    for (int c = last; c > top; --c) {
      const int32_t key = i > 0 && c == last ? -static_cast<int32_t>(i + 1) : 0;
      AddReversed(o, GetCurve(panels[i], c), key);
    }
  }
  // The far end: the last panel's top curve, straightened beyond its bulge when it is long.
  {
    int last = 0, top = 0;
    TopCurveIndex(panels.back(), last, top);
    const Curve* curve = GetCurve(panels.back(), top);
    const std::vector<Point2D> pts = curve ? StoredPointsOfCurve(curve) : std::vector<Point2D>{};
    if (!pts.empty() && Distance2D(pts.front(), pts.back()) > FarEndStraightenLength &&
        !DebugOn()) {
      const Point2D a = pts.back(), b = pts.front();
      const double len = Distance2D(a, b);
      const Point2D n = {-(b.y - a.y) / len, (b.x - a.x) / len};
      double bulge = 0;
      for (const Point2D& p : pts)
        bulge = std::max(bulge, (p.x - a.x) * n.x + (p.y - a.y) * n.y);
      // For a at (0, 0), b at (400, 0) and a highest point of 12, the shift is 13 and the ends
      // become (0, 13) and (400, 13). A curve that sags the other way leaves the bulge at 0 and
      // shifts by 1.
      const double shift = bulge + 1;
      AddBoundaryPoint(o, {a.x + shift * n.x, a.y + shift * n.y}, 1, 0, 3);
      AddBoundaryPoint(o, {b.x + shift * n.x, b.y + shift * n.y}, 1, 0, 4);
    } else if (!pts.empty()) {
      AddReversed(o, curve, 3);
      o->points.back().key = 4;
    }
  }
  // Down the descending side of each panel, from the last.
  for (size_t i = panels.size(); i-- > 0;) {
    int last = 0, top = 0;
    TopCurveIndex(panels[i], last, top);
    for (int c = top - 1; c >= 1; --c) {
      int32_t key = -static_cast<int32_t>(i + 1 + 1000);
      // Going down, a panel's seam end is reached last, so the key goes on the final point: -1002
      // for the second panel. The first panel has no seam below it.
      AddReversed(o, GetCurve(panels[i], c), 0, i > 0 && c == 1 ? &key : nullptr);
    }
  }
}

int CrossCutPanelCount() {
  int n = 0;
  for (const Panel2D* p = Pattern.crossCutPanels; p; p = p->next)
    ++n;
  return n;
}

void MakeStrips() {
  if (Pattern.regions) InformationBox("2742");
  const int n = CrossCutPanelCount();
  for (int i = 1; i <= n; ++i) {
    PatternRegion* strip = NewRegion(0);
    strip->stripFlag = 1;
    strip->stripKey = static_cast<uint8_t>(i);
    AppendRegion(strip);
  }
  Pattern.selectedRegion = Pattern.regions;
  Pattern.selectedInterface = nullptr;
}

// On false, strips cut before the failure already have new boundaries while the others keep their
// old ones, so the result has to be checked; the pattern reader drops the whole pattern in that
// case.
bool FitStrips() {
  if (!Pattern.crossCutPanels) {
    InformationBox("2744");
    return false;
  }
  if (!Pattern.regions) {
    InformationBox("2736");
    return false;
  }
  if (!Pattern.sailOutline) {
    InformationBox("2737");
    return false;
  }
  const int panels = CrossCutPanelCount();
  int strips = 0;
  PatternRegion* lastStrip = nullptr;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->stripFlag) {
      ++strips;
      lastStrip = r;
    }
  if (panels < strips) {
    InformationBox("There are not enough cross-cut panels for this pattern");
    return false;
  }
  const int excess = lastStrip ? lastStrip->stripKey - panels : 0;
  // Keys move down into the gaps, but never below the strip's own position. With 4 panels and keys
  // 1, 3, 6 the excess is 2: the second strip can give up only 1, the third gives 2, and the keys
  // become 1, 2, 4.
  if (excess > 0) {
    InformationBox("Shifting region borders to fit regions");
    int position = 0, lastD = 0;
    for (PatternRegion* r = Pattern.regions; r; r = r->next) {
      ++position;
      if (!r->stripFlag) continue;
      const int d = r->stripKey - position;
      if (r == lastStrip) lastD = d;
      if (d > 0) r->stripKey = static_cast<uint8_t>(r->stripKey - std::min(excess, d));
    }
    // While the strips lead the region list this cannot happen: the last strip's position is then
    // the strip count, which is at most the panel count.
    if (excess > lastD) {
      InformationBox("2738");
      return false;
    }
  }
  PatternBoundary* copy = CopyBoundary(Pattern.sailOutline);
  bool reachedLast = false;
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    // The loop stops at the first region not followed by a strip, so strips must stand together at
    // the head of the list, in rising key order. The last one takes all that is left of the
    // outline.
    if (!r->next || !r->next->stripFlag) {
      ClearNegativeKeys(copy);
      DisposeBoundary(r->boundary);
      r->boundary = copy;
      copy->owner = r;
      copy = nullptr;
      reachedLast = true;
      break;
    }
    // This strip ends where the next one begins, at the bottom seam of panel i.
    const int i = r->next->stripKey;
    if (panels < i) InformationBox("2739");
    int p = 0, q = 0;
    if (!FindKeyPoint(copy, -i, p)) {
      InformationBox("2740");
      DisposeBoundary(copy);
      return false;
    }
    if (!FindKeyPoint(copy, -(i + 1000), q)) {
      InformationBox("2741 + " + std::to_string(i));
      DisposeBoundary(copy);
      return false;
    }
    const int16_t e = r->order;
    const Point2D pp = copy->at(p).p, qp = copy->at(q).p;
    DisposeInterfaceLine(r->interfaceLine);
    r->interfaceLine = NewInterfaceLine(0, e);
    AddInterfacePoint(r->interfaceLine, pp, nullptr, 0);
    AddInterfacePoint(r->interfaceLine, qp, nullptr, 1);
    int beforeQ = q, beforeP = p;
    StepBoundaryIndex(copy, -1, beforeQ);
    StepBoundaryIndex(copy, -1, beforeP);
    PatternBoundary* upper = nullptr;
    // From p forwards over the far end to q lies the part above the seam; from q through the base
    // to p lies this strip. The two numbers swap along with the points, so pp goes with 2e + 3 and
    // qp with 2e + 4 both times, 5 and 6 for order 1.
    SubBoundary(copy, pp, qp, upper, e, 2 * e + 3, 2 * e + 4, p, beforeQ);
    upper->points.front().code = 0;
    DisposeBoundary(r->boundary);
    SubBoundary(copy, qp, pp, r->boundary, e, 2 * e + 4, 2 * e + 3, q, beforeP);
    r->boundary->points.front().code = 0;
    // Clears also the seams inside a strip of several panels. The upper part keeps its markers,
    // because the next rounds search it for theirs.
    ClearNegativeKeys(r->boundary);
    r->boundary->owner = r;
    DisposeBoundary(copy);
    copy = upper;
  }
  DisposeBoundary(copy);
  if (!reachedLast) InformationBox("2750");
  return true;
}

bool CheckCrossCutPanels() {
  constexpr int32_t SidePoints = 25;
  bool ok = true;
  for (Panel2D* panel = Pattern.crossCutPanels; panel; panel = panel->next) {
    int count = 0;
    for (const Curve* c = panel->firstCurve; c; c = c->next)
      count += c->isOutline != 0;
    int index = 0;
    for (Curve* c = panel->firstCurve; c; c = c->next) {
      if (c->isOutline == 0) continue;
      ++index;
      if (c->curveType == LineCurveType) {
        if (index == count - 1 && panel->next && c->outerSeam() < 0.01) {
          InformationBox("There is no top seam width on a panel");
          ok = false;
        }
        const PointArrayHeader* pts = CurvePoints(c);
        // This only warns and does not refuse the panels. FitStrips draws each border as a
        // straight line between two points, so a bent bottom would not follow it.
        if (index == 1 && panel != Pattern.crossCutPanels && (!pts || pts->count != 2))
          InformationBox("Bottom of panel is not straight");
      } else if (c->curveType == SplineCurveType) {
        ConvertToLineCurve(panel->firstCurve, c, SidePoints, false);
      } else {
        InformationBox("Panel sides must be splines or lines");
        ok = false;
      }
    }
  }
  return ok;
}
