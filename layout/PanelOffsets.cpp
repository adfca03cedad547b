/*
 * Turns the seam offsets of design panels into short texts and an exaggerated outline drawing, and
 * moves the offset settings between preferences and a plain struct. Labels start as station tables
 * from GetPanelOffsets, may have their end values zeroed, and are then formatted in the current
 * length unit. The outline is drawn separately, straight from the panel's flat row points. Nothing
 * is cached here: units, settings and the panel list are read from globals on each call, so a
 * changed preference shows the next time a label is built.
 */
#include "layout/PanelOffsets.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "layout/DesignPanel.h"
#include "layout/PanelEnds.h"
#include "sail/ProgramVariants.h"

namespace {

constexpr double MmToInches = 0.03937;

bool InchUnit(int unit) {
  return unit >= 3 && unit <= 5;
}

int ValidCount(int n) {
  // An out-of-range count becomes 5 rather than the nearest limit: 12 gives 5, not 9.
  return n >= 5 && n <= 9 ? n : 5;
}

} // namespace

std::string FormatOffsetValue(double mm) {
  const int unit = LengthUnit.get();
  if (unit == 1) return RealToStr(2, mm * 0.1);
  if (InchUnit(unit)) return RealToStr(2, mm * MmToInches);
  return RealToStr(1, mm);
}

std::string OffsetUnitSuffix() {
  const int unit = LengthUnit.get();
  if (unit == 1) return " cm";
  if (InchUnit(unit)) return std::string(" ") + char(34);
  return " mm";
}

int CountDesignPanels() {
  int n = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++n;
  return n;
}

// Positions count from the list's tail: with 5 panels, position 2 takes 3 steps and returns the
// fourth. Position 5 or above returns the list head; 0 or below runs off the end and gives null.
Panel3D* PanelAtPosition(int position) {
  Panel3D* p = PanelLayout.panels;
  for (int k = CountDesignPanels() - position; k > 0 && p; --k)
    p = p->next;
  return p;
}

PanelOffsetLabels GetPanelOffsetLabels(Panel3D* panel) {
  return GetPanelOffsetLabels(panel, OffsetsFromChord.get() != 0);
}

PanelOffsetLabels GetPanelOffsetLabels(Panel3D* panel, bool zeroEnds) {
  PanelOffsetLabels labels;
  if (!panel) return labels;
  PanelOffsetTable tables[2];
  GetPanelOffsets(panel, &tables[0], 5, 0);
  if (!panel->topStraight) GetPanelOffsets(panel, &tables[1], 5, 1);
  if (zeroEnds)
    for (PanelOffsetTable& t : tables)
      if (t.count > 0) {
        t.stations[0].offset = 0;
        // The cap keeps the index within the stored stations if the count exceeds them.
        t.stations[std::min(t.count, MaxOffsetStations) - 1].offset = 0;
      }
  auto fill = [](const PanelOffsetTable& t, std::array<std::string, 5>& out) {
    const int n = std::min(t.count, 5);
    for (int i = 0; i < n; ++i)
      out[i] = FormatOffsetValue(t.stations[i].offset);
    // Only the fifth label carries the unit, so a table with fewer stations shows bare numbers.
    if (n == 5) out[4] += OffsetUnitSuffix();
  };
  fill(tables[0], labels.top);
  if (!panel->topStraight) fill(tables[1], labels.bot);
  return labels;
}

std::string PanelOffsetCaption(const Panel3D* panel) {
  if (!panel) return {};
  const char* name = "";
  switch (panel->kind) {
  case KindCrossCut:
  case KindFanCut:
    name = "cross-cut ";
    break;
  case KindVertical:
    name = "vertical ";
    break;
  case KindRadialHead:
    name = "head ";
    break;
  case KindRadialClew:
    name = "clew ";
    break;
  case KindRadialTack:
    name = "tack ";
    break;
  case KindTwist:
    name = "twist ";
    break;
  default:
    break;
  }
  return name + std::to_string(panel->number);
}

void SailDrawPanelOffsetOutline(ViewRec* view, const Panel3D* p, double scale, bool triangles) {
  DrawPanelOffsetOutlineScaled(view, p, scale, 1.0, triangles);
}

// Walks the outline in one run: bottom seam, right end, top seam backwards, left end, then back to
// the bottom seam's start.
void DrawPanelOffsetOutlineScaled(ViewRec* view, const Panel3D* p, double scale, double topScale,
                                  bool triangles) {
  if (!view || !p) return;
  bool first = true;
  auto to = [&](const Point2D& q) {
    AddDisplayPoint(view, q, !first);
    first = false;
  };
  auto B = [&](int i) { return BottomPt(p, i).flat; };
  auto T = [&](int i) { return TopPt(p, i).flat; };
  // A point of a row with its distance from the row's chord a -> b multiplied by s.
  auto scaled = [](const Point2D& a, const Point2D& b, const Point2D& q, double s) {
    const double chord = Distance2D(a, b);
    if (chord <= 1e-9) return q;
    const Point2D d{(b.x - a.x) / chord, (b.y - a.y) / chord};
    const double along = (q.x - a.x) * d.x + (q.y - a.y) * d.y;
    // Signed distance from the chord, so the bulge keeps its side. With a (0,0), b (100,0), q
    // (40,3) and s 10, along is 40 and across 3, giving (40,30).
    const double across = d.x * (q.y - a.y) - d.y * (q.x - a.x);
    return Point2D{a.x + along * d.x - s * across * d.y, a.y + along * d.y + s * across * d.x};
  };
  // The bottom seam with its offsets from the chord exaggerated.
  const Point2D a = B(p->bottomFirst), b = B(p->bottomLast);
  to(a);
  if (!p->bottomStraight && Distance2D(a, b) > 1e-9)
    for (int i = p->bottomFirst + 1; i < p->bottomLast; ++i)
      to(scaled(a, b, B(i), scale));
  to(b);
  for (int i = p->bottomLast + 1; i <= p->bottomCount; ++i)
    to(B(i));
  // Both branches finish on the topLast point, because the top seam below starts one point before
  // it.
  if (p->rightRoundCount > 0 && p->rightRound) {
    for (int k = p->rightRoundCount; k >= 1; --k)
      to(p->rightRound[k - 1].flat);
    to(T(p->topLast));
  } else {
    for (int i = p->topCount; i >= p->topLast; --i)
      to(T(i));
  }
  if (p->topStraight) {
    to(T(p->topFirst));
  } else {
    const Point2D ta = T(p->topFirst), tb = T(p->topLast);
    for (int i = p->topLast - 1; i > p->topFirst; --i)
      to(topScale == 1.0 ? T(i) : scaled(ta, tb, T(i), topScale));
    to(ta);
  }
  for (int i = p->topFirst - 1; i >= 1; --i)
    to(T(i));
  if (p->leftRound)
    for (int k = 1; k <= p->leftRoundCount; ++k)
      to(p->leftRound[k - 1].flat);
  for (int i = 1; i <= p->bottomFirst; ++i)
    to(B(i));
  if (!triangles) return;
  int t = 1, bi = 1;
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  for (int k = 1; k <= steps; ++k) {
    // Each step moves one row on by a point, then joins the two current points: a first step of 1
    // draws top 1 to bottom 2.
    if (p->triangleOrder[k - 1] == 1)
      ++bi;
    else
      ++t;
    if (bi > p->bottomCount || t > p->topCount) break;
    AddDisplayPoint(view, T(t), false);
    AddDisplayPoint(view, B(bi), true);
  }
}

OffsetPrefs ReadOffsetPrefs() {
  OffsetPrefs o;
  o.number = ValidCount(OffsetDivisions.get());
  // Offset 24 is the "X positions" setting of the offsets preferences.
  o.xPositions = Pref24.get() != 0;
  o.yFromFabricWidth = OffsetsFromFabricEdge.get() != 0;
  // The same preference decides whether GetPanelOffsetLabels zeroes the end offsets.
  o.endsAsPairs = OffsetsFromChord.get() != 0;
  o.headNumber = ValidCount(Pref26.get());
  o.headXPositions = Pref28.get() != 0;
  // Out-of-range modes read as 0, while WriteOffsetPrefs clamps: 7 reads as 0 but is written as 2.
  o.headYMode = Pref29.get() > 2 || Pref29.get() < 0 ? 0 : Pref29.get();
  return o;
}

void WriteOffsetPrefs(const OffsetPrefs& o) {
  OffsetDivisions.set(static_cast<int16_t>(ValidCount(o.number)));
  Pref24.set(o.xPositions ? 1 : 0);
  OffsetsFromFabricEdge.set(o.yFromFabricWidth ? 1 : 0);
  OffsetsFromChord.set(o.endsAsPairs ? 1 : 0);
  Pref26.set(static_cast<int16_t>(ValidCount(o.headNumber)));
  Pref28.set(o.headXPositions ? 1 : 0);
  Pref29.set(static_cast<int16_t>(std::clamp(o.headYMode, 0, 2)));
}

int OffsetsScale() {
  // Limited on reading as well as on writing, so a stored 0 still yields a scale of 1.
  return std::clamp<int>(Pref40.get(), 1, 50);
}

void SetOffsetsScale(int scale) {
  Pref40.set(static_cast<int16_t>(std::clamp(scale, 1, 50)));
}
