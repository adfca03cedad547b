// Loose imported curves to panels: shapes, internal lines, cuts at the envelope, the blue
// and red panels, names, and the stand-in line curves of arcs and circles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/Messages.h"
#include "core/Spline.h"
#include "panels/import/Separate.h"
#include "panels/tests/DXFTestUtil.h"
#include "platform/testing/ModalDriver.h"

using namespace dxftest;

namespace {

class SeparateTest : public ImportTest {
protected:
  // The import pipeline as the readers run it, with separation on or off.
  void Separate(bool separate, double clipSeam = 0, bool multiColour = true,
                const std::string& file = "C:/NESTS/DECK.DXF", bool nameFromFile = false) {
    createAltCurveList(ImportCurves);
    SeparateClosedShapes(separate, false, multiColour, 0.1, clipSeam, 10, nameFromFile, file, false,
                         blue, red);
    EXPECT_EQ(ImportCurves, nullptr);
  }
  bool blue = false;
  bool red = false;
};

// The radius of the arc of a three-point spline curve held in chord-local form.
double ArcRadius(const Curve* c) {
  std::vector<Point2D> p = GlobalPoints(c);
  bool side = false;
  Point2D centre;
  EXPECT_EQ(p.size(), 3u);
  EXPECT_TRUE(CircleCentre3Points(p[0], p[1], p[2], side, centre));
  return Distance2D(p[0], centre);
}

TEST_F(SeparateTest, WithoutSeparationEverythingIsOneBluePanel) {
  AddSquare(0, 0, 100);
  AddSquare(200, 0, 50);
  Add(CircleOf({50, 50}, 10));
  Separate(false);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_EQ(NestList->panelKind, BluePanel);
  EXPECT_EQ(NestList->colour, BluePanelColour);
  EXPECT_EQ(CountCurves(NestList->firstCurve), 9);
  EXPECT_TRUE(blue);
  EXPECT_FALSE(red);
}

TEST_F(SeparateTest, ClosedShapesBecomePanelsAndTheCircleInsideComesBackAsACircle) {
  AddSquare(0, 0, 100);
  AddSquare(300, 0, 100);
  Add(CircleOf({50, 50}, 10));
  Separate(true);
  EXPECT_FALSE(blue);
  ASSERT_EQ(CountPanels(), 2);
  Panel2D* withCircle = nullptr;
  for (Panel2D* p = NestList; p; p = p->next) {
    EXPECT_EQ(p->panelKind, OrdinaryPanel);
    int outline = 0;
    for (Curve* c = p->firstCurve; c; c = c->next) {
      if (c->isOutline) {
        ++outline;
        EXPECT_EQ(c->contour, 0);
        EXPECT_EQ(c->penStyle, PenPlot);
      } else {
        withCircle = p;
        EXPECT_EQ(c->curveType, CircleCurveType);
        EXPECT_EQ(c->contour, 1);
        EXPECT_DOUBLE_EQ(c->radius(), 10);
        EXPECT_EQ(c->altCurve(), nullptr);
      }
    }
    EXPECT_EQ(outline, 4);
  }
  ASSERT_NE(withCircle, nullptr);
  EXPECT_LT(withCircle->box.xMax, 101);
}

TEST_F(SeparateTest, ANestedSquareBecomesInternalLines) {
  AddSquare(0, 0, 100);
  AddSquare(20, 20, 30);
  Separate(true);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_FALSE(blue);
  int internal = 0;
  for (Curve* c = NestList->firstCurve; c; c = c->next)
    if (!c->isOutline) {
      ++internal;
      EXPECT_GE(c->contour, 1);
    }
  EXPECT_EQ(internal, 4);
  EXPECT_DOUBLE_EQ(NestList->box.xMax, 100);
}

TEST_F(SeparateTest, ALineCrossingTheEnvelopeIsCutJustBeforeItAndItsOutsidePartGoesBlue) {
  AddSquare(0, 0, 100);
  Add(LineOf({{50, 50}, {150, 50}}));
  Separate(true);
  ASSERT_EQ(CountPanels(), 2);
  EXPECT_TRUE(blue);
  Panel2D* panel = PanelAt(0);
  Panel2D* bluePanel = PanelAt(1);
  EXPECT_EQ(bluePanel->colour, BluePanelColour);
  EXPECT_EQ(bluePanel->panelKind, BluePanel);
  const Curve* inside = nullptr;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (!c->isOutline) inside = c;
  ASSERT_NE(inside, nullptr);
  EXPECT_NEAR(inside->startPoint.x, 50, 1e-9);
  EXPECT_NEAR(inside->endPoint.x, 100 - 0.001, 1e-9);
  ASSERT_EQ(CountCurves(bluePanel->firstCurve), 1);
  EXPECT_NEAR(bluePanel->firstCurve->startPoint.x, 100 + 0.001, 1e-9);
  EXPECT_NEAR(bluePanel->firstCurve->endPoint.x, 150, 1e-9);
}

TEST_F(SeparateTest, ACutArcComesBackAsTwoArcsOfItsRadius) {
  AddSquare(0, 0, 100);
  // Centre (100, 50), radius 20, from -30 to 150 degrees: it leaves the square at (100, 70).
  Curve* arc = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 0, 0, 0, nullptr);
  for (double a : {-30.0, 60.0, 150.0})
    AddPtToLineCurve(arc->spline, PointOnCircle2D({100, 50}, a, 20), true);
  Add(arc);
  Separate(true);
  ASSERT_EQ(CountPanels(), 2);
  std::vector<const Curve*> pieces;
  for (Panel2D* p = NestList; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next)
      if (!c->isOutline || p->colour == BluePanelColour) pieces.push_back(c);
  ASSERT_EQ(pieces.size(), 2u);
  for (const Curve* c : pieces) {
    EXPECT_EQ(c->curveType, SplineCurveType);
    EXPECT_NEAR(ArcRadius(c), 20, 1e-6);
    EXPECT_EQ(c->altRadius(), 0);
  }
}

TEST_F(SeparateTest, AFigureOfEightGivesARedPanel) {
  Add(LineOf({{0, 0}, {100, 100}}));
  Add(LineOf({{100, 100}, {100, 0}}));
  Add(LineOf({{100, 0}, {0, 100}}));
  Add(LineOf({{0, 100}, {0, 0}}));
  Separate(true);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_TRUE(red);
  EXPECT_EQ(NestList->colour, RedPanelColour);
  EXPECT_EQ(NestList->panelKind, OrdinaryPanel);
}

TEST_F(SeparateTest, PanelsAlreadyInTheNestStayInFrontAndNewOnesTakeTheFileName) {
  Panel2D* old = NewPanel2D();
  NestList = old;
  AddSquare(0, 0, 100);
  Add(LineOf({{500, 0}, {600, 0}}));
  Separate(true, 0, true, "C:/NESTS/DECK.DXF", true);
  ASSERT_EQ(CountPanels(), 3);
  EXPECT_EQ(NestList, old);
  EXPECT_EQ(old->name, nullptr);
  for (Panel2D* p = old->next; p; p = p->next) {
    ASSERT_NE(p->name, nullptr);
    EXPECT_EQ(*p->name, "DECK");
  }
}

TEST_F(SeparateTest, AShortFileNameNamesNothing) {
  AddSquare(0, 0, 100);
  Separate(true, 0, true, "/tmp/A.DX", true);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_EQ(NestList->name, nullptr);
}

// A curve that closes in itself forms no shape, but it is drawing: it must not vanish.
TEST_F(SeparateTest, ACurveClosedInItselfIsKeptAsAnInternalLine) {
  AddSquare(0, 0, 100);
  Add(LineOf({{40, 40}, {60, 40}, {60, 60}, {40, 40}}));
  Separate(true);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_FALSE(blue);
  EXPECT_EQ(CountCurves(NestList->firstCurve), 5);
}

TEST_F(SeparateTest, ShapesOfOneColourOnlyCloseWithoutMultiColour) {
  // A square whose last side has another pen: it closes only when colours may mix.
  for (bool multi : {false, true}) {
    AddSquare(0, 0, 100);
    findLastCurve(ImportCurves)->contour = 5;
    Separate(true, 0, multi);
    EXPECT_EQ(blue, !multi) << multi;
    EXPECT_EQ(CountPanels(), 1) << multi;
    EXPECT_EQ(NestList->panelKind, multi ? OrdinaryPanel : BluePanel) << multi;
    KillPanelList(NestList);
  }
}

TEST_F(SeparateTest, StandInsKeepTheirSourcesAndGiveThemBack) {
  Add(CircleOf({0, 0}, 50));
  ImportCurves->contour = 3;
  Curve* cross = newCurvePtr(CrossCurveType, 0, PenCut, 1, 0, 0, 0, 0, nullptr);
  cross->startPoint = cross->endPoint = {7, 8};
  Add(cross);
  Add(LineOf({{0, 0}, {1, 1}}));
  createAltCurveList(ImportCurves);
  Curve* circleLine = ImportCurves;
  ASSERT_EQ(circleLine->curveType, LineCurveType);
  // A circle of radius 50 has 60 steps: 59 points, the first and last on (50, 0).
  EXPECT_EQ(circleLine->line.count, 59);
  EXPECT_NEAR(circleLine->line.points[0].x, 50, 1e-9);
  EXPECT_NEAR(circleLine->line.points[58].x, 50, 1e-9);
  EXPECT_NEAR(circleLine->line.points[29].x, -50, 1e-9);
  EXPECT_DOUBLE_EQ(circleLine->altRadius(), 50);
  // Its pen, by which separation groups curves, is the circle's.
  EXPECT_EQ(circleLine->contour, 3);
  Curve* crossLine = circleLine->next;
  EXPECT_EQ(crossLine->line.count, 2);
  EXPECT_EQ(crossLine->penStyle, PenCut);
  EXPECT_EQ(crossLine->isOutline, 1);
  EXPECT_EQ(crossLine->next->altCurve(), nullptr);
  RestoreAltCurves(ImportCurves);
  EXPECT_EQ(ImportCurves->curveType, CircleCurveType);
  EXPECT_EQ(ImportCurves->next->curveType, CrossCurveType);
  EXPECT_EQ(ImportCurves->next->prev, ImportCurves);
  EXPECT_EQ(ImportCurves->next->next->curveType, LineCurveType);
  EXPECT_EQ(CountCurves(ImportCurves), 3);
}

// Inch drawings: the points, the source circle and the radius of a cut arc piece all scale,
// so that a piece cut from an arc comes back with the arc's radius in millimetres.
TEST_F(SeparateTest, InchScalingCarriesTheArcRadiusOfCutPieces) {
  DXFUnits.set(1);
  AddSquare(0, 0, 100 / 25.4);
  Curve* arc = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 0, 0, 0, nullptr);
  for (double a : {-30.0, 60.0, 150.0})
    AddPtToLineCurve(arc->spline, PointOnCircle2D({100 / 25.4, 50 / 25.4}, a, 20 / 25.4), true);
  Add(arc);
  Add(CircleOf({1, 1}, 0.5));
  createAltCurveList(ImportCurves);
  ScaleCurveListIncludingAlt(ImportCurves);
  SeparateClosedShapes(true, false, true, 0.1, 0, 10, false, "", false, blue, red);
  int arcs = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next) {
      if (c->curveType == SplineCurveType) {
        ++arcs;
        EXPECT_NEAR(ArcRadius(c), 20, 1e-6);
      }
      if (c->curveType == CircleCurveType) {
        EXPECT_NEAR(c->radius(), 12.7, 1e-9);
      }
    }
  EXPECT_EQ(arcs, 2);
  EXPECT_NEAR(NestList->box.xMax, 100, 1e-9);
}

TEST_F(SeparateTest, UnitsOtherThanInchOrMillimetreScaleNothing) {
  DXFUnits.set(2);
  Add(LineOf({{1, 1}, {2, 2}}));
  uitest::AnswerMessage("preferences.DXFUnits <> 1");
  ScaleCurveListIncludingAlt(ImportCurves);
  EXPECT_DOUBLE_EQ(ImportCurves->line.points[1].x, 2);
}

TEST_F(SeparateTest, TextNamesThePanelAfterItsLastShortText) {
  Panel2D* p = NewPanel2D();
  NestList = p;
  p->panelNumber = 7;
  Curve* a = LineOf({{0, 0}, {1, 0}});
  SetCurveText(a, "JIB");
  Curve* b = LineOf({{0, 0}, {1, 0}});
  SetCurveText(b, "A TEXT OF TWENTY CHS");
  a->next = b;
  b->prev = a;
  p->firstCurve = a;
  TextToPanelName(p);
  ASSERT_NE(p->name, nullptr);
  EXPECT_EQ(*p->name, "JIB");
  EXPECT_EQ(p->panelNumber, 0);
}

// The inside test of an envelope gives the contour routine's answer for every point, far
// from the boundary, near it and on it, for convex and star-shaped envelopes of several
// curves, closed or left open by a gap.
// An outline drawn twice, as a drawing that holds it on two layers: the copy lies on the
// outline point for point, which the nesting and envelope tests see from the points alone.
// One panel, the copy inside it with the square it holds.
TEST_F(SeparateTest, AnOutlineDrawnTwiceIsOnePanelWithTheCopyInside) {
  const int n = 400;
  std::vector<Point2D> p;
  for (int k = 0; k < n; ++k) {
    double a = 2 * M_PI * k / n;
    p.push_back({1000 + 500 * std::cos(a), 1000 + 500 * std::sin(a)});
  }
  for (int copy = 0; copy < 2; ++copy)
    for (int k = 0; k < n; ++k)
      Add(testsupport::PointLine({p[k], p[(k + 1) % n]}, {.curved = 1}));
  AddSquare(900, 900, 100);
  Separate(true);
  EXPECT_FALSE(blue);
  EXPECT_FALSE(red);
  ASSERT_EQ(CountPanels(), 1);
  EXPECT_EQ(NestList->panelKind, OrdinaryPanel);
  int outline = 0, inside = 0;
  for (Curve* c = NestList->firstCurve; c; c = c->next)
    ++(c->isOutline ? outline : inside);
  EXPECT_EQ(outline, n);
  EXPECT_EQ(inside, n + 4);
}

TEST_F(SeparateTest, EnvelopeInsideTestAgreesWithTheContourRoutine) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int shape = 0; shape < 40; ++shape) {
    int n = 3 + shape % 9;
    std::vector<Point2D> ring;
    for (int k = 0; k < n; ++k) {
      double a = 2 * M_PI * k / n;
      double r = shape % 2 ? 50 : 20 + 60 * unit(rng);
      ring.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    bool open = shape % 5 == 4;
    Curve* envelope = nullptr;
    Curve* tail = nullptr;
    for (int k = 0; k < n; ++k) {
      Point2D b = ring[(k + 1) % n];
      if (open && k == n - 1) b = Interpolate2D(ring[k], b, 0.9);
      Curve* c = LineOf({ring[k], Interpolate2D(ring[k], b, 0.5), b});
      c->prev = tail;
      (tail ? tail->next : envelope) = c;
      tail = c;
    }
    RealRect box{0, 0, 200, 200};
    std::vector<Point2D> probes;
    for (int i = 0; i < 200; ++i)
      probes.push_back({200 * unit(rng), 200 * unit(rng)});
    for (int k = 0; k < n; ++k) {
      Point2D a = ring[k], b = ring[(k + 1) % n];
      probes.push_back(a);
      probes.push_back(Interpolate2D(a, b, unit(rng)));
      Point2D m = Interpolate2D(a, b, 0.5);
      for (double off : {1e-7, 1e-4, 2e-3})
        probes.push_back({m.x + off, m.y - off});
    }
    for (const Point2D& p : probes) {
      Curve* dot = LineOf({p});
      dot->box = RealRectOfPoints(p, p);
      EXPECT_EQ(EntireCurveInEnvelope(dot, envelope, box), NewInsidePanel(envelope, p))
          << "shape " << shape << " at " << p.x << ", " << p.y;
      KillCurvePtr(dot);
    }
    KillCurveList(envelope);
  }
}

// The distribution as the plain walks over panels and envelope curves make it: each curve
// into the first panel whose envelope holds it, the curves that cross an envelope cut there
// first, then the marked pieces placed again.
bool CutByCurves(Curve*& list, Curve*& c, const Curve* envelope, Curve*& successor) {
  int32_t points = 0;
  for (const Curve* e = envelope; e; e = e->next)
    points += e->line.count;
  int32_t cutsLeft = 2 * (c->line.count + points) + 16;
  int32_t i = 1;
  while (c && i < c->line.count) {
    EnvelopeCrossing x;
    if (cutsLeft <= 0 ||
        !FindEnvelopeCrossing(envelope, c->line.points[i - 1], c->line.points[i], x)) {
      ++i;
      continue;
    }
    --cutsLeft;
    successor = c->next;
    Curve* piece = DivideCurve(list, c, i, x);
    if (piece) piece->available = 1;
    if (!c) return false;
    c->available = 1;
  }
  return c != nullptr;
}

void DistributeByCurves(Curve*& leftovers, const std::vector<Panel2D*>& panels) {
  auto boxOf = [](const Curve* c) {
    RealRect r = RealRectOfPoints(c->line.points[0], c->line.points[0]);
    for (int32_t i = 1; i < c->line.count; ++i)
      ExtendRealRect(c->line.points[i], r);
    return r;
  };
  auto append = [](Curve*& head, Curve* c) {
    Curve* tail = head;
    while (tail && tail->next)
      tail = tail->next;
    c->prev = tail;
    c->next = nullptr;
    (tail ? tail->next : head) = c;
  };
  auto moveInside = [&](bool markedOnly) {
    for (Curve* c = leftovers; c;) {
      Curve* next = c->next;
      if (!markedOnly || c->available)
        for (Panel2D* p : panels)
          if (RealRectsOverlap(boxOf(c), p->envelopeBox) &&
              EntireCurveInEnvelope(c, p->envelopeList, p->envelopeBox)) {
            TakeCurveOutOfList(leftovers, c);
            if (c->next) c->next->prev = c->prev;
            c->isOutline = 0;
            append(p->firstCurve, c);
            break;
          }
      c = next;
    }
  };
  for (Curve* c = leftovers; c; c = c->next) {
    c->box = boxOf(c);
    c->available = 0;
  }
  moveInside(false);
  for (Curve* c = leftovers; c;) {
    Curve* after = c->next;
    bool kept = true;
    std::vector<Panel2D*> met;
    for (Panel2D* p : panels)
      if (RealRectsOverlap(c->box, p->envelopeBox)) met.push_back(p);
    for (Panel2D* p : met) {
      if (!RealRectsOverlap(p->envelopeBox, c->box)) continue;
      if (!CutByCurves(leftovers, c, p->envelopeList, after)) {
        kept = false;
        break;
      }
    }
    c = kept ? c->next : after;
  }
  moveInside(true);
}

std::vector<std::vector<Point2D>> PointsOf(const Curve* list) {
  std::vector<std::vector<Point2D>> out;
  for (const Curve* c = list; c; c = c->next)
    out.push_back(GlobalPoints(c));
  return out;
}

bool SamePoints(const std::vector<std::vector<Point2D>>& a,
                const std::vector<std::vector<Point2D>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); ++k)
      if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
  }
  return true;
}

// Overlapping star-shaped envelopes, some left open, now and then a triangle with one long
// side, and loose polylines over them - inside, outside, across edges, touching them and
// ending at their joints: the distribution through the flat envelopes and
// their bands puts every piece where the plain walks put it, cut at the same points.
TEST_F(SeparateTest, DistributionMatchesThePlainWalksOverTheEnvelopes) {
  std::mt19937 rng(91);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::vector<Panel2D*> fast, plain;
    for (int k = 0; k < 4; ++k) {
      int n = 3 + static_cast<int>(rng() % 40);
      Point2D centre{60.0 + 70 * (k % 2), 60.0 + 70 * (k / 2)};
      std::vector<Point2D> ring;
      for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n, r = 30 + 30 * unit(rng);
        ring.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
      }
      // A right triangle whose legs are many short pieces and whose long side is one, which
      // reaches over all the envelope's bands with the box's corner outside it.
      if (round % 3 == 0 && k == 0) {
        ring.clear();
        for (int i = 0; i < 30; ++i)
          ring.push_back({centre.x - 40 + 80.0 * i / 30, centre.y - 40});
        for (int i = 0; i < 30; ++i)
          ring.push_back({centre.x + 40, centre.y - 40 + 80.0 * i / 30});
        ring.push_back({centre.x + 40, centre.y + 40});
        n = static_cast<int>(ring.size());
      }
      bool open = rng() % 6 == 0;
      for (std::vector<Panel2D*>* side : {&fast, &plain}) {
        Panel2D* p = NewPanel2D();
        Curve* tail = nullptr;
        RealRect box = RealRectOfPoints(ring[0], ring[0]);
        for (int i = 0; i < n; ++i) {
          Point2D b = ring[(i + 1) % n];
          // An open ring has a gap at its end and one halfway round.
          if (open && (i == n - 1 || i == n / 2)) b = Interpolate2D(ring[i], b, 0.8);
          Curve* c = LineOf({ring[i], b});
          ExtendRealRect(b, box);
          c->prev = tail;
          (tail ? tail->next : p->envelopeList) = c;
          tail = c;
        }
        p->envelopeBox = box;
        side->push_back(p);
      }
    }
    Curve* loose = nullptr;
    Curve* tail = nullptr;
    for (int i = 0; i < 60; ++i) {
      std::vector<Point2D> pts{{200 * unit(rng), 200 * unit(rng)}};
      int more = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < more; ++k)
        pts.push_back(
            {pts.back().x + 40 * (unit(rng) - 0.5), pts.back().y + 40 * (unit(rng) - 0.5)});
      if (i % 7 == 0) pts.back() = fast[i % 4]->envelopeList->line.points[0];
      // From a ring's centre to one of its joints, and to just outside one: the inside test
      // finds such a point on the envelope, however the envelope's points are laid out.
      if (i % 7 == 3 || i % 7 == 5) {
        int k = i % 4;
        Point2D centre{60.0 + 70 * (k % 2), 60.0 + 70 * (k / 2)};
        const Curve* piece = fast[k]->envelopeList;
        for (int step = 0; step < i % 3 && piece->next; ++step)
          piece = piece->next;
        Point2D joint = piece->line.points[1];
        Point2D out = Subtract2D(centre, joint);
        double off = i % 7 == 5 ? 5e-4 / Distance2D(joint, centre) : 0;
        pts = {centre, {joint.x + out.x * off, joint.y + out.y * off}};
      }
      Curve* c = LineOf({pts[0]});
      for (size_t k = 1; k < pts.size(); ++k)
        AddPtToLineCurve(c->line, pts[k], true);
      c->endPoint = pts.back();
      c->prev = tail;
      (tail ? tail->next : loose) = c;
      tail = c;
    }
    Curve* looseCopy = DuplicateCurveList(loose, nullptr);
    for (size_t k = 1; k < fast.size(); ++k) {
      fast[k - 1]->next = fast[k];
      plain[k - 1]->next = plain[k];
    }
    DistributeCurvesToPanels(loose, fast.front(), nullptr);
    DistributeByCurves(looseCopy, plain);
    EXPECT_TRUE(SamePoints(PointsOf(loose), PointsOf(looseCopy)));
    for (size_t k = 0; k < fast.size(); ++k)
      EXPECT_TRUE(SamePoints(PointsOf(fast[k]->firstCurve), PointsOf(plain[k]->firstCurve)))
          << "panel " << k;
    KillCurveList(loose);
    KillCurveList(looseCopy);
    for (std::vector<Panel2D*>* side : {&fast, &plain}) {
      for (Panel2D* p : *side) {
        KillCurveList(p->envelopeList);
        p->next = nullptr;
        KillPanelList(p);
      }
    }
  }
}

// Outlines as the tracing hands them over - a bulged edge of many short segments, concave
// stars, pieces of several points, short and zero-length pieces, a piece that ends where it
// starts - with offsets outward, inward and none (a red panel's): the envelope laid out
// straight from the outline's points is the one built through curves, point for point.
TEST_F(SeparateTest, EnvelopeFromOutlinePointsMatchesTheOneBuiltThroughCurves) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 48; ++round) {
    SCOPED_TRACE(round);
    int kind = round % 4;
    std::vector<std::vector<Point2D>> pieces;
    if (kind == 0) {
      // A square with one edge bulged in many short segments, a corner piece of zero length.
      std::vector<Point2D> bulge;
      int n = 20 + static_cast<int>(rng() % 100);
      for (int i = 0; i <= n; ++i) {
        double a = M_PI * i / n;
        bulge.push_back({50 - 50 * std::cos(a), -25 * std::sin(a)});
      }
      for (int i = 0; i < n; ++i)
        pieces.push_back({bulge[i], bulge[i + 1]});
      // Now and then a piece that stops short of the next one's start.
      if (round % 8 == 4) pieces[n / 2][1] = Interpolate2D(bulge[n / 2], bulge[n / 2 + 1], 0.9);
      pieces.push_back({{100, 0}, {100, 100}});
      pieces.push_back({{100, 100}, {100, 100}});
      pieces.push_back({{100, 100}, {0, 100}});
      pieces.push_back({{0, 100}, {0, 0}});
    } else {
      // A star, concave between its points, cut into pieces of one to four segments.
      int n = 5 + static_cast<int>(rng() % 12);
      std::vector<Point2D> ring;
      for (int i = 0; i < 2 * n; ++i) {
        double a = M_PI * i / n, r = i % 2 ? 20 + 10 * unit(rng) : 60 + 20 * unit(rng);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
      }
      ring.push_back(ring[0]);
      for (size_t i = 0; i + 1 < ring.size();) {
        size_t step = 1 + rng() % 4;
        size_t end = std::min(ring.size() - 1, i + step);
        std::vector<Point2D> piece(ring.begin() + i, ring.begin() + end + 1);
        // Steps shorter than the trimming and offset steps, inside a piece.
        if (kind == 2 && piece.size() > 2)
          piece.insert(piece.begin() + 1,
                       Interpolate2D(piece[0], piece[1], 0.002 + 0.05 * unit(rng)));
        pieces.push_back(piece);
        if (kind == 3 && i % 3 == 0) pieces.push_back({ring[end], ring[end]});
        i = end;
      }
    }
    Curve* outline = nullptr;
    Curve* tail = nullptr;
    for (const std::vector<Point2D>& piece : pieces) {
      Curve* c = LineOf({piece[0]});
      for (size_t k = 1; k < piece.size(); ++k)
        AddPtToLineCurve(c->line, piece[k], true);
      c->endPoint = piece.back();
      c->isOutline = 1;
      c->prev = tail;
      (tail ? tail->next : outline) = c;
      tail = c;
    }
    // An internal line after the outline is no part of its envelope.
    Curve* internal = LineOf({{10, 10}, {20, 20}});
    internal->prev = tail;
    tail->next = internal;
    SetDebugOn(round % 8 == 5);
    for (double offset : {0.0, 5.0, -3.0, 1e-7}) {
      SCOPED_TRACE(offset);
      Curve* envelope = nullptr;
      CalcDXFClipEnvelope(outline, envelope, offset);
      std::vector<Point2D> points;
      std::vector<int32_t> ends;
      ASSERT_TRUE(OutlineEnvelopePoints(outline, offset, points, ends));
      std::vector<std::vector<Point2D>> runs;
      int32_t from = 0;
      for (int32_t end : ends) {
        runs.emplace_back(points.begin() + from, points.begin() + end);
        from = end;
      }
      std::vector<std::vector<Point2D>> stored;
      for (const Curve* c = envelope; c; c = c->next)
        stored.emplace_back(c->line.points, c->line.points + c->line.count);
      EXPECT_TRUE(SamePoints(runs, stored));
      KillCurveList(envelope);
    }
    SetDebugOn(false);
    KillCurveList(outline);
  }
  // An outline with a curve that is not a line of two points or more has no such layout.
  Curve* arc = newCurvePtr(SplineCurveType, 0, PenPlot, 1, 3, 0, 0, 0, nullptr);
  for (const Point2D& p : {Point2D{0, 0}, Point2D{5, 5}, Point2D{10, 0}})
    AddPtToLineCurve(arc->spline, p, true);
  Curve* line = LineOf({{10, 0}, {0, 0}});
  line->isOutline = 1;
  arc->next = line;
  line->prev = arc;
  Curve* dot = LineOf({{0, 0}});
  dot->isOutline = 1;
  std::vector<Point2D> points;
  std::vector<int32_t> ends;
  for (Curve* c : {arc, dot}) {
    EXPECT_FALSE(OutlineEnvelopePoints(c, 0, points, ends));
    EXPECT_TRUE(points.empty() && ends.empty());
  }
  KillCurveList(arc);
  KillCurvePtr(dot);
}

} // namespace
