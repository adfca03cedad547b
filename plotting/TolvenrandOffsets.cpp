/*
 * Writes the nest as lines of text by following the connected outline curves of each panel.
 * Offsets1Click supplies the file name, ShowNestOffsetsReport runs the checks, and
 * NestOffsetsReportLines takes the panels from left to right, asking PanelOffsetsLines for the
 * text of each. The panels' compactOrder is borrowed as a "taken" mark meanwhile and restored
 * afterwards. The finished lines go to RunOffsetsReportHook, which has to be installed beforehand
 * for anything to appear.
 */
#include "plotting/TolvenrandOffsets.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefPlot.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"

void (*RunOffsetsReportHook)(const std::vector<std::string>& lines) = nullptr;

namespace {

constexpr double EndTolerance = 0.00001;

// Pads on the left to align numbers; text already wider than the column is returned uncut.
std::string Padded(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

struct PanelFrame {
  Panel2D* panel;
  double left;
  bool flipped;
  Point2D Sheet(Point2D p) const {
    PanelPointToSheet(panel, p);
    return p;
  }
  // A point as the one who marks out reads it: along from the panel's left edge, across
  // from the fabric's top edge.
  std::string Point(const Point2D& panelPoint) const {
    // With the panel's left edge at 100 and a fabric width of 1500, the sheet point (350, 1200)
    // reads as 250 along and 300 across.
    Point2D s = Sheet(panelPoint);
    return " (" + RealToStr(1, s.x - left) + " , " + RealToStr(1, FabricWidth.get() - s.y) + ")" +
           std::string(28, ' ');
  }
};

// The curve's offset from its chord at the fraction u of the chord (a fraction of the
// chord's length, as the points hold it).
double OffsetAt(const PointArrayHeader* a, double u) {
  // Needs at least one point, with x in ascending order. Between points it interpolates: from (0,
  // 0) to (0.5, 0.04), u = 0.25 gives 0.02. Outside the range the nearest end's offset is used.
  const Point2D* p = a->points;
  int n = a->count;
  if (u <= p[0].x) return p[0].y;
  for (int i = 1; i < n; ++i) {
    if (u <= p[i].x) {
      double span = p[i].x - p[i - 1].x;
      // Two points with the same x would divide by zero; the earlier one's offset is taken
      // instead.
      double t = span > 1e-12 ? (u - p[i - 1].x) / span : 0;
      return p[i - 1].y + t * (p[i].y - p[i - 1].y);
    }
  }
  return p[n - 1].y;
}

void WriteCurve(const PanelFrame& f, Curve* c, std::vector<std::string>& out) {
  // A flipped panel is walked the other way round, so a curve ends at its own start point.
  const Point2D farEnd = f.flipped ? c->startPoint : c->endPoint;
  std::string seam = std::fabs(c->outerSeam()) > 0.0001
                         ? "    seam= " + RealToStr(1, c->outerSeam())
                         : std::string();
  const PointArrayHeader* a = CurvePoints(c);
  double chord = Distance2D(c->startPoint, c->endPoint);
  double largest = 0;
  if (a && a->points)
    for (int i = 0; i < a->count; ++i)
      largest = std::max(largest, std::fabs(a->points[i].y));
  // Offsets are fractions of the chord, so the real depth is their product. A largest offset of
  // 0.001 is straight on a chord of 400 (0.4) but bent on one of 600 (0.6).
  bool bent = a && a->points && a->count >= 2 && chord >= 1 && largest * chord > 0.5;
  if (bent && a->count > 5 && c->curveType == LineCurveType) {
    out.push_back(f.Point(farEnd) + seam);
    // n counts both chord ends, so n - 2 offsets are printed. For 3 that is one at the middle; for
    // 5 they lie at 0.25, 0.5 and 0.75.
    int n = largest <= 0.002 ? 3 : OffsetDivisions.get();
    std::string line = "     bungi " + Padded(RealToStr(0, chord), 5) + ":    ";
    for (int k = 1; k <= n - 2; ++k) {
      double u = static_cast<double>(k) / (n - 1);
      // Walking backwards measures u from the other end, and mirroring turns the offset to the
      // other side of the chord.
      double v = f.flipped ? -OffsetAt(a, 1 - u) : OffsetAt(a, u);
      line += Padded(RealToStr(1, v * chord), 8);
    }
    out.push_back(line);
    return;
  }
  if (bent && a->count <= 5) {
    Point2D s, e, nrm;
    GetCurveEnds(c, s, e, nrm);
    // Only inner points are listed, since the ends are written as corners. With four points the
    // order is 1, 2, or 2, 1 when flipped.
    for (int k = 1; k + 1 < a->count; ++k) {
      int i = f.flipped ? a->count - 1 - k : k;
      out.push_back("*" + f.Point(UVToPoint2D(a->points[i], s, e, nrm)));
    }
  }
  out.push_back(f.Point(farEnd) + seam);
}

int CurveCount(const Panel2D* panel) {
  int n = 0;
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    ++n;
  return n;
}

} // namespace

std::vector<std::string> PanelOffsetsLines(Panel2D* panel, const double* previousLeft) {
  std::vector<std::string> out;
  int count = CurveCount(panel);
  if (count < 2) return out;
  // One mirroring reverses the walking direction; mirroring in both axes equals a half turn and
  // leaves it as it was.
  PanelFrame f{panel, panel->box.xMin, (panel->mirrorX != 0) != (panel->mirrorY != 0)};
  out.push_back("");
  std::string head = "panel No. " + GetPanelLabel(panel);
  if (previousLeft) head += "    " + RealToStr(1, f.left - *previousLeft);
  if (f.flipped) head += "    flipped";
  out.push_back(head);

  // Starts at the third curve, or at the second when there are only two; the count check above
  // makes these links non-null.
  Curve* first = count == 2 ? panel->firstCurve->next : panel->firstCurve->next->next;
  out.push_back(f.Point(f.flipped ? first->endPoint : first->startPoint));
  Curve* c = first;
  // A contour that never closes ends where its chain does; a malformed one that loops
  // elsewhere cannot run past the panel's own number of curves.
  for (int steps = 0; c && steps < count; ++steps) {
    if (c->isOutline == 1) WriteCurve(f, c, out);
    c = FindConnectedCurve(c, f.flipped, EndTolerance);
    if (c == first) break;
  }
  for (Curve* m = panel->firstCurve; m; m = m->next) {
    if (m->isOutline == 1) continue;
    if (m->curveType == CrossCurveType)
      out.push_back(" Eyelet : " + f.Point(m->startPoint));
    else if (m->curveType == CircleCurveType)
      out.push_back(" Batten : " + f.Point(m->startPoint));
  }
  return out;
}

std::vector<std::string> NestOffsetsReportLines(const std::string& fileName) {
  std::vector<std::string> out;
  std::time_t now = std::time(nullptr);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
  std::strftime(time, sizeof time, "%H:%M:%S", std::localtime(&now));
  out.push_back(std::string("Date       : ") + date + "   " + time);
  out.push_back("Program    : Tolvenrand  Created : " + GetVersionDate());
  out.push_back("Panel file : " + fileName);

  // Left to right: the compaction's marks say which panels are taken; they are put back.
  std::vector<std::pair<Panel2D*, uint16_t>> marks;
  for (Panel2D* p = NestList; p; p = p->next) {
    marks.push_back({p, p->compactOrder});
    p->compactOrder = 0;
  }
  bool any = false;
  double previous = 0;
  for (;;) {
    Panel2D* p = nullptr;
    FindExtremePanel(NestList, true, p);
    if (!p) break;
    // Marked before its lines are made, so that a panel giving none is not found again and the
    // loop ends.
    p->compactOrder = 1;
    std::vector<std::string> lines = PanelOffsetsLines(p, any ? &previous : nullptr);
    // A skipped panel leaves previous alone, so the next distance counts from the last panel
    // actually printed.
    if (lines.empty()) continue;
    out.insert(out.end(), lines.begin(), lines.end());
    previous = p->box.xMin;
    any = true;
  }
  for (auto& [p, m] : marks)
    p->compactOrder = m;
  return out;
}

void ShowNestOffsetsReport(const std::string& fileName) {
  if (!NestList) return;
  // Each check shows its own message when it finds a problem.
  if (CheckPanelOverlaps() || CheckFabricWidth()) return;
  std::vector<std::string> lines = NestOffsetsReportLines(fileName);
  if (RunOffsetsReportHook) RunOffsetsReportHook(lines);
}

void Offsets1Click() {
  ShowNestOffsetsReport(NestDocStatus.untitled ? "not named" : NestFileName.get());
}
