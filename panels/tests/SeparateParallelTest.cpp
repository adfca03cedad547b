// The separation of a drawing of many panels shared out over several threads gives, curve
// for curve, the panels it gives on one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/Parallel.h"
#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFLayers.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/Separate.h"
#include "panels/tests/DXFTestUtil.h"
#include "platform/testing/ModalDriver.h"

using namespace dxftest;

namespace {

class Drawing {
public:
  // Given a value, the contour (colour) of the curves added from then on.
  int contour = -1;
  void Add(Curve* c) {
    if (contour >= 0) c->contour = contour;
    c->prev = tail_;
    c->next = nullptr;
    (tail_ ? tail_->next : head_) = c;
    tail_ = c;
  }
  void Line(std::vector<Point2D> points) {
    Curve* c = LineOf({points[0]});
    for (size_t k = 1; k < points.size(); ++k)
      AddPtToLineCurve(c->line, points[k], true);
    c->endPoint = points.back();
    Add(c);
  }
  // A three-point arc of `radius` round `centre` from angle `from` to `to` (degrees).
  void Arc(const Point2D& centre, double radius, double from, double to) {
    Curve* c = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 0, 0, 0, nullptr);
    for (double a : {from, (from + to) / 2, to})
      AddPtToLineCurve(c->spline, PointOnCircle2D(centre, a, radius), true);
    c->startPoint = c->spline.points[0];
    c->endPoint = c->spline.points[2];
    Add(c);
  }
  Curve* Copy() const { return DuplicateCurveList(head_, nullptr); }
  ~Drawing() { KillCurveList(head_); }

private:
  Curve* head_ = nullptr;
  Curve* tail_ = nullptr;
};

// Panels of every kind on a grid: squares with a bulged edge of many short lines, outlines
// of arcs, figures of eight, squares holding smaller squares, and loose lines, circles and
// arcs inside them, across their edges (several times) and outside all of them.
// With `colours` above one, the panels take turns at the colours.
void Generate(Drawing& d, int panels, std::mt19937& rng, int colours = 1) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < panels; ++k) {
    if (colours > 1) d.contour = k % colours;
    double x = 150.0 * (k % 20), y = 150.0 * (k / 20), s = 80 + 20 * unit(rng);
    Point2D a{x, y}, b{x + s, y}, c{x + s, y + s}, e{x, y + s};
    switch (k % 5) {
    case 0: {
      int n = 5 + static_cast<int>(rng() % 30);
      for (int i = 0; i < n; ++i) {
        double t0 = static_cast<double>(i) / n, t1 = static_cast<double>(i + 1) / n;
        d.Line({{x + s * t0, y - 10 * std::sin(M_PI * t0)},
                {x + s * t1, y - 10 * std::sin(M_PI * t1)}});
      }
      d.Line({b, c});
      d.Line({c, e});
      d.Line({e, a});
      break;
    }
    case 1: {
      Point2D m{x + s / 2, y + s / 2};
      d.Arc(m, s / 2, 0, 120);
      d.Arc(m, s / 2, 120, 240);
      d.Arc(m, s / 2, 240, 360);
      break;
    }
    case 2:
      d.Line({a, c});
      d.Line({c, b});
      d.Line({b, e});
      d.Line({e, a});
      break;
    default:
      d.Line({a, b, c});
      d.Line({c, e});
      d.Line({e, a});
      if (k % 5 == 3) {
        Point2D i0{x + 20, y + 20}, i1{x + 40, y + 20}, i2{x + 40, y + 40}, i3{x + 20, y + 40};
        d.Line({i0, i1});
        d.Line({i1, i2});
        d.Line({i2, i3});
        d.Line({i3, i0});
      }
      break;
    }
    // Inside, across an edge, zig-zagging across the right edge several times, outside.
    d.Line({{x + 50, y + 50}, {x + 60, y + 55}, {x + 55, y + 65}});
    d.Line({{x + 50, y + 30}, {x + s + 30, y + 30}});
    std::vector<Point2D> zig;
    for (int i = 0; i < 6; ++i)
      zig.push_back({x + s + (i % 2 ? 8 : -8), y + 10 + 10 * i});
    d.Line(zig);
    d.Add(CircleOf({x + 30 + 20 * unit(rng), y + 60}, 5 + 5 * unit(rng)));
    d.Arc({x, y + s / 2}, 15, -60, 60);
    d.Line({{x + s + 20, y + 100}, {x + s + 40, y + 120}});
  }
}

std::string Hex(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", v);
  return buffer;
}

std::string Text(const Point2D& p) {
  return Hex(p.x) + "," + Hex(p.y) + " ";
}

std::string Text(const RealRect& r) {
  return Hex(r.xMin) + "," + Hex(r.yMin) + "," + Hex(r.xMax) + "," + Hex(r.yMax) + " ";
}

// Each panel written out in full: its kind, colour, name and boxes, and every curve's type,
// marks, numbers, ends, box and points in order.
std::vector<std::string> Panels() {
  std::vector<std::string> out;
  for (const Panel2D* p = NestList; p; p = p->next) {
    std::string t = std::to_string(p->panelKind) + " " + std::to_string(p->colour) + " " +
                    (p->name ? *p->name : "-") + " " + Text(p->box) + Text(p->envelopeBox) + "\n";
    for (const Curve* c = p->firstCurve; c; c = c->next) {
      for (int v : {int{c->curveType}, int{c->isOutline}, int{c->penStyle}, int{c->workMark},
                    int{c->tangentAtStart()}, int{c->tangentAtEnd()}, int{c->hasText()},
                    static_cast<int>(c->contour), c->altCurve() ? 1 : 0})
        t += std::to_string(v) + " ";
      t += Text(c->startPoint) + Text(c->endPoint) + Text(c->box) + Hex(c->radius()) + " " +
           Hex(c->altRadius()) + " |";
      if (const PointArrayHeader* a = CurvePoints(c))
        for (int32_t i = 0; i < a->count; ++i)
          t += Text(a->points[i]);
      if (c->curveType == SplineCurveType)
        t += std::to_string(c->spline.coefBytes) + std::to_string(c->spline.straightFlag);
      t += "\n";
    }
    out.push_back(t);
  }
  return out;
}

class SeparateParallelTest : public ImportTest {
protected:
  void TearDown() override {
    parallel::SetWorkers(0);
    SetDXFImportDialogs({});
    ImportTest::TearDown();
  }
};

std::vector<Curve*> ArrayOf(Curve* list) {
  std::vector<Curve*> order;
  for (Curve* c = list; c; c = c->next)
    order.push_back(c);
  return order;
}

// The steps handed the arrays of their lists give what they give walking the lists, on any
// number of threads: a drawing in inches, separated colour by colour (several colours, and
// one), all colours at once, and not separated at all.
TEST_F(SeparateParallelTest, TheArraysOfTheListsGiveWhatTheListsGive) {
  std::mt19937 rng(11);
  Drawing drawing;
  Generate(drawing, 400, rng, 3);
  DXFUnits.set(1);
  struct Case {
    bool separate;
    bool multiColour;
    bool oneColour;
  };
  for (Case k : {Case{true, false, false}, Case{true, false, true}, Case{true, true, false},
                 Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(k.separate) + std::to_string(k.multiColour) +
                 std::to_string(k.oneColour));
    std::vector<std::string> lists;
    struct Run {
      int workers;
      bool arrays;
    };
    for (Run run : {Run{1, false}, Run{1, true}, Run{8, true}, Run{3, true}}) {
      SCOPED_TRACE(std::to_string(run.workers) + (run.arrays ? " arrays" : " lists"));
      parallel::SetWorkers(run.workers);
      ImportCurves = drawing.Copy();
      if (k.oneColour)
        for (Curve* c = ImportCurves; c; c = c->next)
          c->contour = 0;
      std::vector<Curve*> order = ArrayOf(ImportCurves);
      std::vector<Curve*>* given = run.arrays ? &order : nullptr;
      createAltCurveList(ImportCurves, given);
      ScaleCurveListIncludingAlt(ImportCurves, given);
      bool blue = false, red = false;
      SeparateClosedShapes(k.separate, false, k.multiColour, 0.1, 1.0, 10, false, "", true, blue,
                           red, given);
      EXPECT_EQ(ImportCurves, nullptr);
      std::vector<std::string> panels = Panels();
      KillPanelList(NestList);
      if (lists.empty()) {
        ASSERT_GT(panels.size(), k.separate ? 400u : 0u);
        lists = panels;
        continue;
      }
      ASSERT_EQ(panels.size(), lists.size());
      for (size_t i = 0; i < panels.size(); ++i)
        ASSERT_EQ(panels[i], lists[i]) << "panel " << i;
    }
  }
}

std::string Entity(std::initializer_list<Pair> pairs) {
  return Pairs(pairs);
}

std::string LineOn(const std::string& layer, const Point2D& a, const Point2D& b) {
  return Entity({{0, "LINE"},
                 {8, layer},
                 {10, std::to_string(a.x)},
                 {20, std::to_string(a.y)},
                 {11, std::to_string(b.x)},
                 {21, std::to_string(b.y)}});
}

// The whole import, which hands the arrays from step to step and drops the hidden layers'
// curves on all threads, gives what the steps give over the lists on one.
TEST_F(SeparateParallelTest, TheImportGivesWhatItsStepsGiveOverTheLists) {
  std::string body;
  for (int k = 0; k < 800; ++k) {
    double x = 150.0 * (k % 30), y = 150.0 * (k / 30), s = 80 + k % 7;
    Point2D a{x, y}, b{x + s, y}, c{x + s, y + s}, e{x, y + s};
    body += LineOn("P", a, b) + LineOn("P", b, c) + LineOn("P", c, e) + LineOn("P", e, a);
    body += Entity({{0, "CIRCLE"},
                    {8, "P"},
                    {10, std::to_string(x + 30)},
                    {20, std::to_string(y + 40)},
                    {40, "5"}});
    body += LineOn("CUT", {x + 20, y + 20}, {x + s + 20, y + 30});
    body += LineOn(k % 3 ? "HIDE" : "P", {x + 10, y + 60}, {x + 70, y + 60});
    body += LineOn("HIDE", {x + s + 30, y}, {x + s + 40, y + 10});
    body += LineOn("P", {x + s + 20, y + 100}, {x + s + 40, y + 120});
  }
  const std::string text =
      Pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}, {70, "1"}, {0, "ENDSEC"}}) +
      Entities(body);
  auto visible = [](const Curve* c, bool& cut, bool&) {
    const std::string& name = DXFLayers[c->firstDxfLayer->index].name;
    cut = name == "CUT";
    return name != "HIDE";
  };
  std::vector<std::string> lists;
  {
    // The import's steps one by one over the lists.
    parallel::SetWorkers(1);
    ClearDXFLayers();
    DXFRecommendedUnits = -1;
    DXFUnits.set(0);
    ParseDXF(text);
    ASSERT_EQ(DXFRecommendedUnits, 1);
    DXFUnits.set(1);
    createAltCurveList(ImportCurves);
    for (Curve* c = ImportCurves; c;) {
      Curve* next = c->next;
      bool cut = false, selected = false;
      if (!visible(c, cut, selected)) {
        RemoveCurve(ImportCurves, c);
      } else {
        if (cut) c->penStyle = PenCut;
        if (cut && c->altCurve()) c->altCurve()->penStyle = PenCut;
        KillLayerIndexList(c);
      }
      c = next;
    }
    ScaleCurveListIncludingAlt(ImportCurves);
    bool blue = false, red = false;
    SeparateClosedShapes(importSeparateShapes.get(), false, importMultiColourShapes.get(),
                         importMaxGap.get(), importClipSeam.get(), importSmoothAngle.get(),
                         importNameFromFile.get(), "/tmp/LAYERS.DXF", dxfUseSmoothAngle.get(), blue,
                         red);
    ASSERT_TRUE(blue);
    lists = Panels();
    ASSERT_GT(lists.size(), 800u);
    KillPanelList(NestList);
  }
  SetDXFImportDialogs({nullptr, visible});
  for (int workers : {1, 8, 3}) {
    SCOPED_TRACE(workers);
    parallel::SetWorkers(workers);
    DXFUnits.set(0);
    uitest::AnswerMessage("Blue panel created");
    ASSERT_TRUE(ReadDXFDrawing(text, "/tmp/LAYERS.DXF", false));
    EXPECT_EQ(DXFUnits.get(), 1);
    std::vector<std::string> panels = Panels();
    KillPanelList(NestList);
    ASSERT_EQ(panels.size(), lists.size());
    for (size_t i = 0; i < panels.size(); ++i)
      ASSERT_EQ(panels[i], lists[i]) << "panel " << i;
  }
}

// With stand-ins (every outline of line curves) and without (outlines of arcs, whose
// envelopes go through curves), with a clip seam and without, lines combined or not.
TEST_F(SeparateParallelTest, ManyPanelsComeOutTheSameOnAnyNumberOfThreads) {
  std::mt19937 rng(7);
  Drawing drawing;
  Generate(drawing, 400, rng);
  struct Case {
    bool standIns;
    double clipSeam;
    bool combine;
  };
  for (Case k : {Case{true, 1.0, true}, Case{false, 0.0, true}, Case{true, 0.0, false}}) {
    SCOPED_TRACE(std::to_string(k.standIns) + " " + std::to_string(k.clipSeam));
    std::vector<std::string> one;
    for (int workers : {1, 8, 3}) {
      SCOPED_TRACE(workers);
      parallel::SetWorkers(workers);
      ImportCurves = drawing.Copy();
      if (k.standIns) createAltCurveList(ImportCurves);
      bool blue = false, red = false;
      SeparateClosedShapes(true, false, true, 0.1, k.clipSeam, 10, true, "/tmp/SAIL.DXF", k.combine,
                           blue, red);
      EXPECT_TRUE(blue);
      EXPECT_TRUE(red);
      std::vector<std::string> panels = Panels();
      KillPanelList(NestList);
      if (workers == 1) {
        // Every shape but the nested squares became a panel, and the blue one holds the rest.
        ASSERT_EQ(panels.size(), 401u);
        one = panels;
        continue;
      }
      ASSERT_EQ(panels.size(), one.size());
      for (size_t i = 0; i < panels.size(); ++i)
        ASSERT_EQ(panels[i], one[i]) << "panel " << i;
    }
  }
}

} // namespace
