// The radial head group sewn to the cross-cut panels below it: on the layouts whose first
// cross-cut row is interface 1, the head panels' ends on that row are cut along it. Each
// corner is a point of the row as the panel below is cut (straight between the row's
// points), and each end runs through the row's points between its corners, as long flat as
// it is on the surface, the ends together covering the whole row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/LayoutState.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace {

using namespace corvelltest;

class HeadRowSeam : public CorvellProgram {};

// How far q lies from the row's straight spans.
double OffRow(const DataPointList& row, const Point3D& q) {
  double best = 1e300;
  for (int k = 0; k + 1 < row.count; ++k) {
    const Point3D& a = row.points[k].point;
    const Point3D ab = Subtract3D(row.points[k + 1].point, a);
    const double l2 = Dot3D(ab, ab);
    const double t = l2 > 0 ? std::clamp(Dot3D(Subtract3D(q, a), ab) / l2, 0.0, 1.0) : 0;
    best = std::min(best, Distance3D(Interpolate3D(a, row.points[k + 1].point, t), q));
  }
  return best;
}

double RowLength(const DataPointList& row) {
  double length = 0;
  for (int k = 1; k < row.count; ++k)
    length += Distance3D(row.points[k - 1].point, row.points[k].point);
  return length;
}

TEST_F(HeadRowSeam, HeadPanelEndsAreCutAlongTheCrossCutRowBelow) {
  StartOnSample();
  for (int code : {5, 12}) {
    SCOPED_TRACE("layout code " + std::to_string(code));
    LayoutCodePref.set(code);
    {
      TakeTheDefaults defaults;
      viewScreen().Click("New1");
    }
    // The first cross-cut row below the head group: interface 1, as the panel below takes it.
    const DataPointList& row = Layout.interfaces[0].points;
    ASSERT_GE(row.count, 2);
    int heads = 0;
    double covered = 0;
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      if (p->kind != KindRadialHead) continue;
      ++heads;
      SCOPED_TRACE("head panel " + std::to_string(p->number));
      const RowPoint& top = TopPt(p, p->topEdgeEnd);
      const RowPoint& bottom = BottomPt(p, p->bottomCount);
      EXPECT_LT(OffRow(row, top.surface.point), 1e-6);
      EXPECT_LT(OffRow(row, bottom.surface.point), 1e-6);
      // The end as cut: corner, its round, corner; on the surface and in the flat.
      double onSurface = 0, flat = 0;
      Point3D at = top.surface.point;
      Point2D flatAt = top.flat;
      for (int i = 0; i < p->rightRoundCount; ++i) {
        const RoundPoint& r = p->rightRound[i];
        EXPECT_LT(OffRow(row, r.point), 1e-6) << "round point " << i;
        onSurface += Distance3D(at, r.point);
        flat += Distance2D(flatAt, r.flat);
        at = r.point;
        flatAt = r.flat;
      }
      onSurface += Distance3D(at, bottom.surface.point);
      flat += Distance2D(flatAt, bottom.flat);
      EXPECT_NEAR(onSurface, flat, 0.01);
      covered += onSurface;
    }
    EXPECT_GE(heads, 2);
    EXPECT_NEAR(RowLength(row), covered, 0.01);
  }
}

} // namespace
