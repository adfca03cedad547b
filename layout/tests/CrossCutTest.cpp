#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

// The plan of a sail with a straight, upright luff: the tack at the origin, the head straight
// above it, the clew on the x axis, a headboard `head` wide (0 for a jib). u runs from the
// luff to the leech, v from the foot to the head.
class PlanModel final : public sailtest::PlaneModel {
public:
  PlanModel(double luff, double foot, double head) : PlaneModel(foot, luff), l_(luff), f_(foot), h_(head) {}
  void Point(Point3D& p, double u, double v) override { p = {u * Width(v), v * l_, 0}; }
  bool FindUV(bool, double& u, double& v, double x, double y, double, double) override {
    v = y / l_;
    double w = Width(v);
    u = std::fabs(w) > 1e-9 ? x / w : 0;
    return true;
  }
  double Area() const { return l_ * (f_ + h_) / 2; }

private:
  double Width(double v) const { return f_ + v * (h_ - f_); }
  double l_, f_, h_;
};

// The developed height of a panel: its flat rows' spread across the roll.
double DevelopedHeight(const Panel3D* p) {
  double lo = 1e300, hi = -1e300;
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i) {
    lo = std::min(lo, BottomPt(p, i).flat.y);
    hi = std::max(hi, BottomPt(p, i).flat.y);
  }
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    lo = std::min(lo, TopPt(p, i).flat.y);
    hi = std::max(hi, TopPt(p, i).flat.y);
  }
  return hi - lo;
}

std::vector<Panel3D*> OldestFirst() {
  std::vector<Panel3D*> v;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    v.push_back(p);
  std::reverse(v.begin(), v.end());
  return v;
}

TEST(CrossCut, Probe) {
  MessageLog log;
  PlanModel jib(9000, 3500, 0);
  sailtest::BoundModel bound(jib);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.twistSeams = 0;
    return true;
  };
  Layout.leechCurve.points.count = 0;
  GetSurfaceLine(17, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  Layout.leechCurve.points.count = 17;
  Layout.layoutCode = 1;
  BuildPanelLayout(1);
  for (Panel3D* p : OldestFirst()) {
    std::printf("panel %d kind %d sub %d b %d..%d t %d..%d v luff %.4f leech %.4f h %.2f dev %d\n",
                p->number, p->kind, p->subtype, p->bottomFirst, p->bottomLast, p->topFirst,
                p->topLast, TopPt(p, p->topFirst).surface.v, TopPt(p, p->topLast).surface.v,
                DevelopedHeight(p), p->developed);
  }
  for (auto& t : log.texts())
    std::printf("msg: %s\n", t.c_str());
}

} // namespace
namespace {
TEST(CrossCut, ProbeHead) {
  MessageLog log;
  PlanModel jib(9000, 3500, 0);
  sailtest::BoundModel bound(jib);
  Layout.layoutCode = 1;
  BuildLuffCurve(1);
  GetSurfaceLine(17, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  PanelGroupRec g;
  double d = 0;
  bool ok = HeadSeam(g, 0.03, d);
  std::printf("ok %d n %g d %g luff %d\n", ok, g.number, d, Layout.luffCurve.points.count);
}
}
