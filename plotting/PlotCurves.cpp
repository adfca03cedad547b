/*
 * Turns a panel's curves into pen strokes and knife cuts. GetPlotCurve brings a curve into sheet
 * coordinates and reports it as arc, circle, cross or polyline, rounding curved polylines on the
 * way. PlotPointRun takes a run of points, reduces it, and either draws it whole with the pen or
 * splits it at corners and tool changes for CutPiece. The tick routines work on temporary copies
 * of a panel's outlines. The drawing itself goes out through PlotTo, and curves created here
 * belong to the caller, who frees them with KillCurvePtr.
 */
#include "plotting/PlotCurves.h"

#include <algorithm>
#include <cmath>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/setup/Hardware.h"
#include "panels/Envelopes.h"
#include "plotting/Korvid.h"
#include "plotting/PlotFrame.h"

namespace {

// CutLineTool 2 selects the straight knife's settings further down, 1 the rotary ones; with
// another value, or the knife inactive, lines are treated as pen lines.
bool BladeTool() {
  return KnifeActiveFlag.get() && (CutLineTool.get() == 1 || CutLineTool.get() == 2);
}

double PolylineLength(const std::vector<Point2D>& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i)
    l += Distance2D(p[i - 1], p[i]);
  return l;
}

// Slows tight curves by the smallest circle found through three neighbouring points: the factor is
// the root of radius / 1000, held between 0.1 and 1. A radius of 250 gives 0.5, one of 10 or less
// 0.1. Straight or short runs and the machine kinds tested first keep 1.
double SpeedFactorOf(const std::vector<Point2D>& pts, bool smooth) {
  const MachineKind type = CurrentMachine();
  if (IsHpDialectMachine(type) || IsPicMachine() || IsCarrMachine() || pts.size() <= 2 || !smooth)
    return 1.0;
  double smallest = -1;
  for (size_t i = 1; i + 1 < pts.size();) {
    // Points closer than 1 to a neighbour are passed over, since a circle through them would say
    // little about the real bend.
    if (Distance2D(pts[i - 1], pts[i]) > 1 && Distance2D(pts[i], pts[i + 1]) > 1) {
      bool side;
      Point2D c;
      if (CircleCentre3Points(pts[i - 1], pts[i], pts[i + 1], side, c)) {
        double r = Distance2D(c, pts[i]);
        if (smallest < 0 || r < smallest) smallest = r;
      }
      i += 2;
    } else {
      i += 1;
    }
  }
  if (smallest < 0) return 1.0;
  return std::clamp(std::sqrt(smallest / 1000), 0.1, 1.0);
}

std::vector<Point2D> CurvePointsOf(const Curve* c) {
  return std::vector<Point2D>(c->line.points, c->line.points + c->line.count);
}

void Interp(const PlotRun& run, int i, double t, Point2D& p) {
  p = Interpolate2D(run[i].point, run[i + 1].point, t);
}

} // namespace

// Stored points are relative to the curve's two ends, so each is first converted to plane
// coordinates and then, given a panel, placed on the sheet. Splines are sampled into a temporary
// line curve. Circles and crosses yield an empty list, which callers have to expect.
std::vector<Point2D> SheetPointsOfCurve(const Panel2D* panel, Curve* curve) {
  std::vector<Point2D> pts;
  Curve* lineForm = nullptr;
  const Curve* line = curve;
  if (curve->curveType == SplineCurveType || curve->curveType == BSplineCurveType) {
    lineForm = createLineCurve(curve, 0, false);
    if (!lineForm) return pts;
    lineForm->next = lineForm->prev = nullptr;
    line = lineForm;
  } else if (curve->curveType != LineCurveType) {
    return pts;
  }
  Point2D s, e, n;
  GetCurveEnds(line, s, e, n);
  for (int32_t i = 0; i < line->line.count; ++i) {
    Point2D p = UVToPoint2D(line->line.points[i], s, e, n);
    if (panel) PanelPointToSheet(panel, p);
    pts.push_back(p);
  }
  KillCurvePtr(lineForm);
  return pts;
}

// The points are stored as they come, not relative to the ends, so the result must not go through
// SheetPointsOfCurve again. Pen style, outline mark and seams are taken from `like`, or are 0
// without one. The caller owns the curve.
Curve* NewPlotLineCurve(const std::vector<Point2D>& points, const Curve* like) {
  Curve* c = newCurvePtr(LineCurveType, 0, like ? like->penStyle : 0, like ? like->isOutline : 0,
                         static_cast<int32_t>(points.size()) + 2, 0, like ? like->outerSeam() : 0,
                         like ? like->innerSeam() : 0, nullptr);
  c->line.count = 0;
  for (const Point2D& p : points)
    AddPtToLineCurve(c->line, p, true);
  if (!points.empty()) {
    c->startPoint = points.front();
    c->endPoint = points.back();
  }
  return c;
}

// The number of sides; GetPlotCurve adds a closing point. A radius of 20 gives 90 sides of 4
// degrees and 91 points.
int CircleSegments(double radius) {
  return radius <= 20 ? 90 : radius <= 50 ? 100 : 101;
}

bool SplineArcCentre(const Panel2D* panel, const Curve* curve, Point2D& centre) {
  // Only a spline of exactly three points, the middle one off the chord, can go as an arc; points
  // on one line have no centre.
  const PointArrayHeader* a = CurvePoints(curve);
  if (curve->curveType != SplineCurveType || !a || a->count != 3 ||
      std::fabs(a->points[1].y) <= 1e-9)
    return false;
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  Point2D p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = UVToPoint2D(a->points[i], s, e, n);
    if (panel) PanelPointToSheet(panel, p[i]);
  }
  bool side = false;
  Point2D c;
  // Beyond 30 m the arc is as good as straight and a plotter's arc command would round
  // it badly: it goes as points.
  if (!CircleCentre3Points(p[0], p[1], p[2], side, c) || Distance2D(c, p[0]) >= 30000) return false;
  // Written on success only, so a refused arc leaves the caller's value alone.
  centre = c;
  return true;
}

// The caller must free `plotCurve`, which is set for polylines only and is null otherwise. Arcs
// are described by start, end and arcCentre; a circle or cross has its centre in `start`. An
// unknown curve type gives kind 0 and a message.
void GetPlotCurve(const Panel2D* panel, Curve* curve, Curve*& plotCurve, uint8_t allowArcs,
                  double& speedFactor, Point2D& arcCentre, Point2D& end, Point2D& start,
                  uint8_t& kind) {
  plotCurve = nullptr;
  speedFactor = 1.0;
  arcCentre = ZeroPoint;
  start = curve->startPoint;
  end = curve->endPoint;
  if (panel) {
    PanelPointToSheet(panel, start);
    PanelPointToSheet(panel, end);
  }
  switch (curve->curveType) {
  case CrossCurveType:
    kind = PlotCurveCross;
    return;
  case CircleCurveType: {
    if (allowArcs) {
      kind = PlotCurveCircle;
      return;
    }
    int n = CircleSegments(curve->radius());
    std::vector<Point2D> pts;
    // Runs to n inclusive, so the last point falls on the first and closes the circle.
    for (int k = 0; k <= n; ++k) {
      double a = 2 * M_PI * k / n;
      pts.push_back(
          {start.x + curve->radius() * std::cos(a), start.y + curve->radius() * std::sin(a)});
    }
    plotCurve = NewPlotLineCurve(pts, curve);
    kind = PlotCurvePolyline;
    return;
  }
  case SplineCurveType:
    // Splines of a text panel go as points even where arcs are allowed, as does any spline that
    // SplineArcCentre refuses.
    if (allowArcs && (!panel || panel->panelKind != TextPanel) &&
        SplineArcCentre(panel, curve, arcCentre)) {
      kind = PlotCurveArc;
      return;
    }
    [[fallthrough]];
  case BSplineCurveType:
  case LineCurveType: {
    std::vector<Point2D> pts = SheetPointsOfCurve(panel, curve);
    bool smooth = curve->curveType != LineCurveType || curve->isCurved;
    // Measured on the points before rounding, because the added samples would lie closer together.
    speedFactor = SpeedFactorOf(pts, smooth);
    plotCurve = NewPlotLineCurve(pts, curve);
    // The mark has to be set before the call below, which leaves curves without it untouched.
    plotCurve->isCurved = smooth ? 1 : 0;
    // A sampled spline is always rounded; a line only when it samples a curved edge.
    if (smooth) InterpolateSmoothArray(plotCurve);
    kind = PlotCurvePolyline;
    return;
  }
  default:
    PlotMessage("1 in GetPlotCurve");
    kind = 0;
    return;
  }
}

// Walks the points in triples A, B, C and, where B stands out from the chord, replaces it by
// samples of a parabola through all three. C then serves as the next A. Points of flat or very
// uneven triples are kept as they are. The curve's points are rewritten in place.
void InterpolateSmoothArray(Curve*& curve) {
  if (!SmoothCurves.get() || !curve || curve->curveType != LineCurveType ||
      curve->line.count <= 2 || !curve->isCurved)
    return;
  const std::vector<Point2D> p = CurvePointsOf(curve);
  const int count = static_cast<int>(p.size());
  std::vector<Point2D> out{p[0]};
  bool limitHit = false;
  int i = 1;
  while (i < count) {
    // With four points the first triple is 0, 1, 2 and leaves point 3 over. The triple 1, 2, 3 is
    // then used, but only its half after point 2 is added, as point 2 is already in the output.
    const bool final = i == count - 1; // one point left: the last triple again, after B
    if (final) i = count - 2;
    const Point2D a = p[i - 1], b = p[i], c = p[i + 1];
    const double L = Distance2D(a, c);
    // The height of B above the chord; when A and C coincide there is no chord and the distance to
    // B stands in.
    const double e = L > 0 ? std::fabs((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / L
                           : Distance2D(a, b);
    const double along = L > 0 ? Distance2D(a, b) / L : 0;
    const bool bump = L >= 1 && (e >= 1 || e / L >= 0.05) && along >= 0.2 && along <= 0.8;
    if (!bump) {
      if (final) {
        out.push_back(c);
        break;
      }
      out.push_back(b);
      i += 1;
      continue;
    }
    // More samples for a sharper bend: on a chord of 100, a height of 3 gives 7, and 1.5 gives 5;
    // on a chord of 200, a height of 1.5 gives 3.
    int m = e / L > 0.02 || e > 4 ? 7 : e / L > 0.01 || e > 2 ? 5 : 3;
    if (final) m /= 2;
    // Counts the samples, the points already out and those after B. Past 97 no samples are added,
    // but the original points still go through, so the shape is never cut short.
    if (m + static_cast<int>(out.size()) + (count - i - 1) > 97) {
      limitHit = true;
      out.push_back(final ? c : b);
      if (final) break;
      i += 1;
      continue;
    }
    // B in the frame of A to C, scaled by 1 / L.
    const Point2D dir{(c.x - a.x) / L, (c.y - a.y) / L};
    const Point2D nrm{-dir.y, dir.x};
    const double u = ((b.x - a.x) * dir.x + (b.y - a.y) * dir.y) / L;
    const double v = ((b.x - a.x) * nrm.x + (b.y - a.y) * nrm.y) / L;
    // B stands almost straight above A, where the division below would be by nearly zero, so the
    // corner stays. The other zero, u = 1, cannot occur because the bump test keeps B within 0.8 L
    // of A.
    if (std::fabs(u) < 0.01) {
      if (!final) out.push_back(b);
    } else {
      // The parabola y = k(t² - t) is zero at A (t = 0) and C (t = 1); this k makes it equal v at
      // t = u, which is B.
      const double k = v / (u * u - u);
      for (int j = 1; j <= m; ++j) {
        double t = static_cast<double>(j) / (m + 1);
        // Squeezes the samples into the stretch from B to C: t = 0.5 with u = 0.4 becomes 0.7.
        if (final) t += (1 - t) * u;
        const double y = k * (t * t - t);
        out.push_back({a.x + L * (t * dir.x + y * nrm.x), a.y + L * (t * dir.y + y * nrm.y)});
      }
    }
    out.push_back(c);
    if (final) break;
    i += 2;
  }
  curve->line.count = 0;
  for (const Point2D& q : out)
    AddPtToLineCurve(curve->line, q, true);
  if (limitHit && DebugOn()) PlotMessage("reached curve size limit in InterpolateSmoothArray");
}

// Splits `head` at `length` along it and returns true, with the remainder in `rest` as a new curve
// the caller owns. If the curve is no longer than that, it returns false, `head` stays whole and
// `lengthReached` is its full length. Segments of 30 and 30 cut at 45 meet at the middle of the
// second.
bool TruncateCurve(Curve*& head, Curve*& rest, double& lengthReached, double length) {
  rest = nullptr;
  lengthReached = 0;
  if (!head) return false;
  // Too short to leave a usable head: the whole curve moves to `rest` and `head` becomes null, so
  // callers must test it.
  if (length <= 0.1) {
    rest = head;
    head = nullptr;
    return true;
  }
  std::vector<Point2D> pts = CurvePointsOf(head);
  double sum = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    double seg = Distance2D(pts[i - 1], pts[i]);
    if (sum + seg > length) {
      Point2D cut =
          seg <= 1e-4 ? pts[i - 1] : Interpolate2D(pts[i - 1], pts[i], (length - sum) / seg);
      // The rest holds every remaining point, however many: it is sized to the run.
      std::vector<Point2D> restPts{cut};
      restPts.insert(restPts.end(), pts.begin() + i, pts.end());
      rest = NewPlotLineCurve(restPts, head);
      rest->curveType = head->curveType;
      std::vector<Point2D> headPts(pts.begin(), pts.begin() + i);
      // The cut point ends the head and also starts the rest, so the two parts join without a gap.
      headPts.push_back(cut);
      head->line.count = 0;
      for (const Point2D& p : headPts)
        AddPtToLineCurve(head->line, p, true);
      head->endPoint = cut;
      lengthReached = length;
      return true;
    }
    sum += seg;
  }
  lengthReached = sum;
  return false;
}

// Handles only crosses and circles, whose start point is their centre. Polylines go through
// PlotPointRun, and one arriving here only raises the message. If the knife zone is switched on,
// the pen zone is restored before returning.
void kivplotCurve(const Panel2D* panel, Curve* curve, uint8_t knife) {
  Point2D p = curve->startPoint;
  if (panel) PanelPointToSheet(panel, p);
  bool useKnife = knife && BladeTool();
  if (useKnife) KnifeZoneOn();
  if (curve->curveType == CrossCurveType) {
    // Mark code 1 is a closed square with sides of 6 mm, centred on the point.
    if (curve->markCode() == 1) {
      PlotTo({p.x - 3, p.y - 3}, 0);
      PlotTo({p.x + 3, p.y - 3}, 1);
      PlotTo({p.x + 3, p.y + 3}, 1);
      PlotTo({p.x - 3, p.y + 3}, 1);
      PlotTo({p.x - 3, p.y - 3}, 1);
    } else {
      PlotTo({p.x - 3, p.y}, 0);
      PlotTo({p.x + 3, p.y}, 1);
      PlotTo({p.x, p.y - 3}, 1);
      PlotTo({p.x, p.y + 3}, 1);
    }
  } else if (curve->curveType == CircleCurveType) {
    PlotCircleItem(p, curve->radius());
  } else {
    PlotMessage("1 in kivplotCurve");
  }
  if (useKnife) PenZoneOn();
}

void ReducePlotRun(PlotRun& run, bool blade) {
  // The tool's smoothing level w (1 to 5) sets the largest fillet deviation (w / 5 mm) and
  // the chord tolerance (w / 25 mm); its smallest radius and cusp angle the fillets and the
  // corners. The pen rounds nothing to speak of (radius 0.001 mm).
  const bool straight = CutLineTool.get() == 2;
  double w, radius, cusp;
  if (blade) {
    // A level of 3 allows a deviation of 0.6 mm and a chord tolerance of 0.12 mm.
    w = straight ? StraightSmoothing.get() : RotarySmoothing.get();
    radius = straight ? StraightMinRadius.get() : RotaryMinRadius.get();
    cusp = straight ? StraightCuspAngle.get() : RotaryCuspAngle.get();
  } else {
    w = PenSmoothing.get();
    radius = 0.001;
    cusp = PenCuspAngle.get();
  }
  if (run.size() < 2) return;
  double deviation = 0;
  bool closed = false;
  if (!ReducePointRun(run, deviation, closed, 0.5, w / 5, 500, radius, cusp, w / 25, 0)) return;
  if (!closed || run.size() < 2) return;
  // A closed run starts at its first corner, so that the tool turns there and not midway
  // along a side.
  if (Equal2DTol(run.front().point, run.back().point, 0.001)) run.pop_back();
  if (run.size() + 1 > static_cast<size_t>(MaxRunEntries)) return;
  auto corner = std::find_if(run.begin(), run.end(), [](const RunEntry& e) { return e.kind < 0; });
  if (corner != run.end()) std::rotate(run.begin(), corner, run.end());
  run.push_back(run.front());
}

void PlotPolyline(const PlotRun& run, int first, int last) {
  if (first >= last) return;
  // While the knife is active, pen lines appear only if their setting is on; without the knife
  // they are always drawn.
  if (!PlotPlotLines.get() && KnifeActiveFlag.get()) return;
  PlotTo(run[first].point, 0);
  for (int i = first + 1; i < last; ++i) {
    PlotTo(run[i].point, 1);
    // Lifts at a corner without moving, so the next side begins as a new stroke.
    if (run[i].kind < 0) PlotTo(run[i].point, 0);
  }
  PlotTo(run[last].point, 1);
}

// Cuts the points first to last in alternating cut and gap lengths that carry on around corners.
// With a cut of 100 and a gap of 5, a side of 150 is cut to 100, skipped to 105 and cut to its
// end, and 55 of that cut remain for the next side.
void PartialCut(const PlotRun& run, int first, int last) {
  KnifeZoneOn();
  double cutLen = CutSectionLength.get();
  double gap = PlotSectionLength.get();
  // Without a gap the cut length is made so large that the piece is cut in one go.
  if (gap <= 1e-5) cutLen = 10000000;
  PlotTo(run[first].point, 0);
  bool cutting = true;
  double left = cutLen;
  Point2D at = run[first].point;
  for (int i = first; i < last; ++i) {
    Point2D b = run[i + 1].point;
    double seg = Distance2D(at, b);
    while (seg > left) {
      Point2D q = Interpolate2D(at, b, left / seg);
      PlotTo(q, cutting ? 1 : 0);
      at = q;
      seg -= left;
      cutting = !cutting;
      left = cutting ? cutLen : gap;
    }
    left -= seg;
    // Points passed inside a gap need no move of their own; the tool goes straight to where the
    // gap ends, or to the piece's last point.
    if (cutting || i + 1 == last) PlotTo(b, cutting ? 1 : 0);
    at = b;
  }
  // The piece's last point is always cut to.
  if (!cutting) PlotTo(run[last].point, 1);
  // The pen zone is the state between pieces; PlotPolyline relies on it and switches nothing
  // itself.
  PenZoneOn();
}

// Cuts one piece, first shortened by `under` at each lifted corner (kind -2), or at both ends when
// internal. A piece of 50 with `under` 3 at both ends is cut over 44. A piece with a nonzero flag
// is drawn by the pen instead.
void CutPiece(PlotRun& run, int first, int last, uint8_t internal) {
  double under = CutLineTool.get() == 2 ? StraightExtraUnder.get() : RotaryExtraUnder.get();
  if (run[first].flag != 0) {
    PlotPolyline(run, first, last);
    return;
  }
  bool liftStart = run[first].kind == -2, liftEnd = run[last].kind == -2;
  if (under > 0.001 && (internal || liftStart || liftEnd)) {
    double len = 0;
    for (int i = first; i < last; ++i)
      len += Distance2D(run[i].point, run[i + 1].point);
    if (len <= under) return; // not longer than the distance: not cut at all
    Point2D savedFirst = run[first].point, savedLast = run[last].point;
    int f = first, l = last;
    if (internal || liftStart) {
      double d = under;
      // Steps over whole segments that fit into the distance. With `under` 3 and a first segment
      // of 2, the cut starts 1 into the second segment.
      while (f < l && Distance2D(run[f].point, run[f + 1].point) <= d) {
        d -= Distance2D(run[f].point, run[f + 1].point);
        ++f;
      }
      Interp(run, f, d / Distance2D(run[f].point, run[f + 1].point), run[f].point);
    }
    Point2D movedFirstAt = run[f].point;
    if (internal || liftEnd) {
      double d = under;
      while (l > f && Distance2D(run[l - 1].point, run[l].point) <= d) {
        d -= Distance2D(run[l - 1].point, run[l].point);
        --l;
      }
      double seg = Distance2D(run[l - 1].point, run[l].point);
      run[l].point = Interpolate2D(run[l].point, run[l - 1].point, d / seg);
    }
    PartialCut(run, f, l);
    (void)movedFirstAt;
    // Neighbouring pieces share these two points, so the next piece must find them unmoved.
    run[first].point = savedFirst;
    run[last].point = savedLast;
    return;
  }
  PartialCut(run, first, last);
}

// Only the first `count` entries of the run are used; both the run and `count` come back changed
// by the reduction.
void PlotPointRun(PlotRun& run, int32_t& count, uint8_t knife, uint8_t internal) {
  run.resize(count);
  bool blade = knife && BladeTool();
  ReducePlotRun(run, blade);
  count = static_cast<int32_t>(run.size());
  if (count < 2) return;
  if (!blade) {
    PlotPolyline(run, 0, count - 1);
    return;
  }
  int start = 0;
  for (int i = 1; i < count; ++i) {
    // A piece ends at the last point, at a corner, or where the flag differs from that of the
    // piece's start. Point i ends one piece and begins the next: six points with one corner at 2
    // give 0 to 2 and 2 to 5.
    bool split = i == count - 1 || run[i].kind < 0 || run[i].flag != run[start].flag;
    if (split) {
      CutPiece(run, start, i, internal);
      start = i;
    }
  }
}

namespace {

// A tick at one end of a polyline: E the end, the points walked inward from it.
void CheckMark(const std::vector<Point2D>& pts, bool atStart, bool seam, bool mirrored) {
  int n = static_cast<int>(pts.size());
  Point2D e = atStart ? pts.front() : pts.back();
  Point2D q = e;
  for (int k = 1; k < n; ++k) {
    q = atStart ? pts[k] : pts[n - 1 - k];
    if (Distance2D(e, q) > 5) break;
  }
  double dist = Distance2D(e, q);
  // Too little line to take a direction from, so no tick.
  if (dist <= 4) return;
  Point2D d{(q.x - e.x) / dist * 5, (q.y - e.y) / dist * 5};
  Point2D nrm{d.y, -d.x};
  int odd = (seam ? 1 : 0) + (mirrored ? 1 : 0) + (atStart ? 1 : 0);
  // The direction runs along the curve at its start but against it at its end, so counting
  // `atStart` puts both ticks on the same side. A seam and a single mirroring each swap that side.
  if (odd % 2) nrm = {-nrm.x, -nrm.y};
  if (seam && !PlotInternalLines.get()) {
    PlotTo(e, 0);
    PlotTo(Add2D(e, d), 1);
  }
  // With a seam the tick also reaches 2.5 mm across the edge, 7.5 mm in all; otherwise it is 5 mm
  // long and starts on the edge.
  Point2D from = seam ? Point2D{e.x - 0.5 * nrm.x, e.y - 0.5 * nrm.y} : e;
  PlotTo(from, 0);
  PlotTo(Add2D(e, nrm), 1);
}

} // namespace

void PlotCheckMarks(const Panel2D* panel) {
  if (!CheckMarks.get() || !panel) return;
  // Mirroring in both directions is a half turn and keeps left and right, so only a single
  // mirroring counts.
  bool mirrored = panel->mirrorX != panel->mirrorY;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline) continue;
    Point2D s = c->startPoint, e = c->endPoint;
    if (Distance2D(s, e) <= CheckMarkMinSide.get()) continue;
    Curve* pc = nullptr;
    double f;
    Point2D ce, pe, ps;
    uint8_t kind;
    // Arcs are refused here because the marks need points to measure along.
    GetPlotCurve(panel, c, pc, 0, f, ce, pe, ps, kind);
    if (kind != PlotCurvePolyline || !pc) {
      KillCurvePtr(pc);
      continue;
    }
    std::vector<Point2D> pts = CurvePointsOf(pc);
    KillCurvePtr(pc);
    if (pts.size() < 2) continue;
    bool seam = c->outerSeam() > 0.001;
    double L = PolylineLength(pts);
    if (!PlotInternalLines.get()) CheckMark(pts, true, seam, mirrored);
    int n = CheckMarkCount.get();
    double minCheck = CheckMarkMinimum.get();
    // Adds marks where the spacing would exceed the set minimum value. For a length of 1000, one
    // mark and a value of 300, the spacing of 500 is too wide; n becomes 3 and the marks fall at
    // 250, 500 and 750.
    if (CheckMarkMinSide.get() > 1 && minCheck > 0 && minCheck < L / (n + 1))
      n = static_cast<int>(L / minCheck);
    // Marks along the curve, each at the end of the part cut off so far.
    Curve* head = NewPlotLineCurve(pts, c);
    double done = 0;
    for (int k = 1; k <= n && head; ++k) {
      Curve* rest = nullptr;
      double reached;
      // The length is counted from the start of the remaining curve, hence the subtraction of what
      // is already cut off.
      if (!TruncateCurve(head, rest, reached, k * L / (n + 1) - done)) break;
      if (head) CheckMark(CurvePointsOf(head), false, seam, mirrored);
      done = k * L / (n + 1);
      KillCurvePtr(head);
      head = rest;
    }
    KillCurvePtr(head);
    if (!PlotInternalLines.get()) CheckMark(pts, false, seam, mirrored);
  }
}

void PlotEdgeMarks(const Panel2D* panel) {
  if (!panel) return;
  bool mirrored = panel->mirrorX != panel->mirrorY;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline || !c->nicks()) continue;
    double seam = c->outerSeam(), perMark = c->nicks()->anglePerNick;
    if (std::fabs(seam) < 1e-4 || std::fabs(perMark) < 1e-4) continue;
    std::vector<Point2D> sheet = SheetPointsOfCurve(panel, c);
    // Circles and crosses give no points and drop out here.
    if (sheet.size() < 2) continue;
    Curve* tmp = NewPlotLineCurve(sheet, c);
    int32_t count;
    std::vector<Point2D> pts;
    std::vector<double> weights;
    double S = 0, weight = 0, turning = 0;
    bool ok = ThinCurvePoints(tmp, count, pts, S, weight, turning, weights, c->nicks()->balance);
    KillCurvePtr(tmp);
    if (!ok || S < 0.001) continue;
    // One interval for each `perMark` degrees of turning: 90 degrees at 15 a mark gives 6
    // intervals and so 5 marks, none at the ends.
    int n = static_cast<int>(std::lround(turning * 180 / M_PI / perMark));
    if (n < 2) continue;
    double step = S / n;
    // Sizes above 1 are taken as percent, so 25 and 0.25 mean the same.
    double fraction = c->nicks()->size > 1 ? c->nicks()->size / 100 : c->nicks()->size;
    double at = 0;
    size_t seg = 1;
    for (int k = 1; k < n; ++k) {
      double want = k * step;
      // `at` and `seg` carry over between marks; as the wanted distance only grows, the points are
      // walked just once.
      while (seg < pts.size() && at + Distance2D(pts[seg - 1], pts[seg]) < want) {
        at += Distance2D(pts[seg - 1], pts[seg]);
        ++seg;
      }
      if (seg >= pts.size()) break;
      double len = Distance2D(pts[seg - 1], pts[seg]);
      if (len <= 0) continue;
      Point2D p = Interpolate2D(pts[seg - 1], pts[seg], (want - at) / len);
      Point2D d{(pts[seg].x - pts[seg - 1].x) / len, (pts[seg].y - pts[seg - 1].y) / len};
      Point2D right = mirrored ? Point2D{-d.y, d.x} : Point2D{d.y, -d.x};
      Point2D q{p.x + right.x * seam, p.y + right.y * seam};
      // The tick ends at the full seam distance from the edge and starts short of it: a seam of 10
      // with fraction 0.3 is marked from 7 to 10.
      PlotTo({q.x - fraction * (q.x - p.x), q.y - fraction * (q.y - p.y)}, 0);
      PlotDirectionRule = 0;
      PlotTo(q, 1);
    }
  }
}
