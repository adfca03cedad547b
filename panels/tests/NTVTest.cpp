#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/maths.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportNTV.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Ui.h"

namespace {

constexpr double Tol = 1e-6;

std::vector<Curve*> Curves(Panel2D* p) {
  std::vector<Curve*> out;
  for (Curve* c = p->firstCurve; c; c = c->next)
    out.push_back(c);
  return out;
}

// The curve's points in panel coordinates.
std::vector<Point2D> Global(const Curve* c) {
  std::vector<Point2D> out;
  const PointArrayHeader* a = CurvePoints(c);
  if (!a) return out;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  for (int i = 0; i < a->count; ++i)
    out.push_back(UVToPoint2D(a->points[i], s, e, n));
  return out;
}

void ExpectPoint(const Point2D& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
}

class NTVTest : public TextImportTest {
protected:
  static std::string Write(const std::string& text) { return WriteInput("NTVTEST.NTV", text); }
  // Reads a text as an NTV file; `origin` answers the question about origins, and the
  // messages expected after it are answered in order.
  void Read(const std::string& text, bool origin = false,
            const std::vector<std::string>& messages = {}) {
    uitest::AnswerMessage("use origin information?", origin ? platform::mrYes : platform::mrNo);
    for (const std::string& m : messages)
      uitest::AnswerMessage(m);
    std::string path = Write(text);
    ASSERT_TRUE(ResetFileChecked(path, true));
    EXPECT_TRUE(ImportNTV(ImportRequest{path, ".NTV", false}));
    CloseTxtFile();
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }
  // A panel of one record and an outline square after it, so that it is not a blue panel.
  Panel2D* ReadRecord(const std::string& header, const std::string& data) {
    Read("1A P 1 R\nP 5 (0,0) (10,0) (10,10) (0,10) (0,0) 0 0\n" + header + "\n" + data + "\n0\n");
    return NestList;
  }
};

TEST_F(NTVTest, FixtureOfTwoPanels) {
  Read(ReadFile(DataPath("two_panels.ntv")), true);
  std::vector<Panel2D*> panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  // The second panel of the file comes first.
  Panel2D* jib = panels[0];
  Panel2D* main = panels[1];
  ASSERT_TRUE(main->name && jib->name);
  EXPECT_EQ(*main->name, "MAIN");
  EXPECT_EQ(*jib->name, "JIB");
  // Origins in inches; the second name record of the first panel moves its origin only.
  ExpectPoint(main->origin, 254, 127);
  ExpectPoint(jib->origin, 25.4, 0);
  EXPECT_EQ(main->panelKind, OrdinaryPanel);
  EXPECT_EQ(jib->panelKind, OrdinaryPanel);

  std::vector<Curve*> c = Curves(main);
  // The square as four outline lines, then the text, circle, line, arc and label.
  ASSERT_EQ(c.size(), 9u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i]->curveType, LineCurveType);
    EXPECT_EQ(c[i]->isOutline, 1);
    EXPECT_EQ(c[i]->penStyle, PenCut);
    EXPECT_EQ(c[i]->contour, 0);
  }
  ExpectPoint(c[0]->startPoint, 0, 0);
  ExpectPoint(c[0]->endPoint, 254, 0);
  ExpectPoint(c[2]->endPoint, 0, 254);
  EXPECT_EQ(c[4]->hasText(), 1);
  EXPECT_EQ(*c[4]->text(), "HELLO");
  EXPECT_NEAR(c[4]->textStyle()->height, 12.7, Tol);
  EXPECT_EQ(c[4]->textStyle()->textOnly, 1);
  ExpectPoint(c[4]->startPoint, 50.8, 50.8);
  ExpectPoint(c[4]->endPoint, 50.8, 60.8); // 10 mm along 90 degrees
  EXPECT_EQ(c[5]->curveType, CircleCurveType);
  ExpectPoint(c[5]->startPoint, 127, 127);
  EXPECT_NEAR(c[5]->radius(), 25.4, Tol);
  EXPECT_EQ(c[5]->penStyle, PenCut);
  EXPECT_EQ(c[5]->isOutline, 0);
  EXPECT_EQ(c[6]->curveType, LineCurveType);
  ExpectPoint(c[6]->startPoint, 25.4, 25.4);
  ExpectPoint(c[6]->endPoint, 76.2, 25.4);
  EXPECT_EQ(c[7]->curveType, SplineCurveType);
  EXPECT_EQ(c[7]->penStyle, PenCut);
  EXPECT_EQ(*c[8]->text(), "AB");
  EXPECT_NEAR(c[8]->textStyle()->height, 6.35, Tol);
  for (int i = 4; i < 9; ++i) {
    EXPECT_EQ(c[i]->isOutline, 0);
    EXPECT_EQ(c[i]->contour, i - 3);
  }

  // The second panel: an outline spline and three lines, plotted by the C pen, cut.
  std::vector<Curve*> j = Curves(jib);
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]->curveType, SplineCurveType);
  EXPECT_EQ(j[0]->spline.count, 3);
  for (Curve* k : j)
    EXPECT_EQ(k->isOutline, 1);
  ExpectPoint(j[3]->endPoint, 0, 0);
}

// Header columns after the two blanks are dropped: the record letter in 4, the outline
// digit in 6 and the pen letter in 8.
TEST_F(NTVTest, HeaderColumnsGiveOutlineAndPen) {
  struct Case {
    const char* header;
    uint8_t outline;
    uint8_t pen;
  } cases[] = {
      {" 1 A S 1 C", 1, PenCut}, {"1A S 1 R", 1, PenCut},  {"1A S 0 C", 0, PenCut},
      {"1A S 1 P", 0, PenPlot},  {"1A S 1 c", 0, PenPlot}, {"1AxS 1 R", 1, PenCut},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    Read(std::string(k.header) + "\nS 3 (0,0) (1,0.2) (2,0) 0 0\n" +
         "1A L 0 P\nL (2,0) (0,0)\n1A L 0 P\nL (0,0) (0,2)\n0\n");
    ASSERT_EQ(Panels().size(), 1u);
    Curve* first = NestList->firstCurve;
    // An outline run stays in front; a plotted spline makes the panel a blue one.
    Curve* spline = first->curveType == SplineCurveType ? first : nullptr;
    for (Curve* c = first; c && !spline; c = c->next)
      if (c->curveType == SplineCurveType) spline = c;
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->isOutline, k.outline);
    EXPECT_EQ(spline->penStyle, k.pen);
    KillPanelList(NestList);
  }
}

// Lines are read as they stand: only a blank in the first place of a header (and then in
// the second) is dropped, and a data item is read at its place counted from the line's own
// first character.
TEST_F(NTVTest, LinesAreReadAsTheyStand) {
  const std::string square = "(0,0) (1,0) (1,1) (0,1) (0,0) 0 0";
  struct Case {
    std::string text;
    bool panel; // one ordinary panel of the square
  } cases[] = {
      {"1A P 1 R\nP 5 " + square + "\n0\n", true},
      {" 1A P 1 R\nP 5 " + square + "\n0\n", true},
      {" 1 A P 1 R\nP 5 " + square + "\n0\n", true},
      // The count in the third place of a data line that starts with blanks.
      {"1A P 1 R\n  5 " + square + "\n0\n", true},
      {"1A P 1 R\n\n   \n  5 " + square + "\n0\n", true},
      // Two leading blanks: the header begins with a blank after the rule, so it is no
      // record, nor is its data line.
      {"  1A P 1 R\nP 5 " + square + "\n0\n", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Read(k.text);
    if (k.panel) {
      ASSERT_EQ(Panels().size(), 1u);
      EXPECT_EQ(NestList->panelKind, OrdinaryPanel);
      EXPECT_EQ(NestList->firstCurve->isOutline, 1);
    } else {
      EXPECT_EQ(NestList, nullptr);
    }
    KillPanelList(NestList);
  }
}

TEST_F(NTVTest, LongSplineSplitsIntoRunsThatShareTheirEnds) {
  // Points far enough apart across the chord that none is thinned out.
  std::string data = "S 250";
  for (int i = 1; i <= 250; ++i)
    data += " (" + std::to_string(i) + "," + std::to_string(i % 2) + ")";
  Panel2D* p = ReadRecord("1A S 0 P", data + " 0 0");
  std::vector<Curve*> c = Curves(p);
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[4]->spline.count, 97);
  EXPECT_EQ(c[5]->spline.count, 97);
  EXPECT_EQ(c[6]->spline.count, 58);
  ExpectPoint(c[4]->startPoint, 25.4, 25.4);
  ExpectPoint(c[4]->endPoint, 97 * 25.4, 25.4);
  ExpectPoint(c[5]->startPoint, 97 * 25.4, 25.4);
  ExpectPoint(c[5]->endPoint, 193 * 25.4, 25.4);
  ExpectPoint(c[6]->startPoint, 193 * 25.4, 25.4);
  ExpectPoint(c[6]->endPoint, 250 * 25.4, 0);
  KillPanelList(NestList);

  // Points closer than a hundredth of the chord to a neighbour are thinned; the ends stay.
  p = ReadRecord("1A S 0 P", "S 5 (0,0) (1,1) (1.005,1) (2,0) (3,0.5) 0 0");
  c = Curves(p);
  ASSERT_EQ(c.size(), 5u);
  ASSERT_EQ(c[4]->spline.count, 4);
  std::vector<Point2D> g = Global(c[4]);
  ExpectPoint(g[0], 0, 0);
  ExpectPoint(g[1], 1.005 * 25.4, 25.4);
  ExpectPoint(g[3], 76.2, 12.7);
}

TEST_F(NTVTest, PolylinesSplitAtCornersTurnsAnd98Points) {
  Panel2D* p = ReadRecord("1A P 0 P", "P 5 (0,0) (1,0) (1,1) (0,1) (0,0) 0 0");
  std::vector<Curve*> c = Curves(p);
  ASSERT_EQ(c.size(), 8u);
  for (int i = 4; i < 8; ++i)
    EXPECT_EQ(c[i]->line.count, 2);
  ExpectPoint(c[6]->startPoint, 25.4, 25.4);
  ExpectPoint(c[6]->endPoint, 0, 25.4);
  KillPanelList(NestList);

  std::string data = "P 200";
  for (int i = 0; i < 200; ++i)
    data += " (" + std::to_string(i) + ",0)";
  p = ReadRecord("1A P 0 P", data + " 0 0");
  c = Curves(p);
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[4]->line.count, 98);
  EXPECT_EQ(c[5]->line.count, 98);
  EXPECT_EQ(c[6]->line.count, 6);
  ExpectPoint(c[5]->startPoint, 97 * 25.4, 0);
  ExpectPoint(c[6]->startPoint, 194 * 25.4, 0);
  KillPanelList(NestList);

  // A gentle curl is cut once it heads back more than 90 degrees from its start.
  data = "P 40";
  for (int i = 0; i < 40; ++i) {
    double a = i * 4 * 3.14159265358979 / 180;
    data += " (" + std::to_string(10 * std::cos(a)) + "," + std::to_string(10 * std::sin(a)) + ")";
  }
  p = ReadRecord("1A P 0 P", data + " 0 0");
  c = Curves(p);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[4]->line.count, 24); // the 23 segments up to 88 degrees
}

// The polyline rule written out plainly: a corner of more than 5 degrees, a turn of more
// than 90 degrees from the start of the curve, or 98 points end a line curve.
std::vector<std::vector<Point2D>> ReferencePolylineCurves(const std::vector<Point2D>& points) {
  std::vector<std::vector<Point2D>> curves;
  std::vector<Point2D> run;
  auto finish = [&] {
    if (run.size() >= 2) curves.push_back(run);
    if (!run.empty()) run = {run.back()};
  };
  const double cos5 = std::cos(5 * 3.14159265358979323846 / 180);
  for (const Point2D& q : points) {
    size_t k = run.size();
    if (k == 0) {
      run.push_back(q);
      continue;
    }
    if (q.x == run[k - 1].x && q.y == run[k - 1].y) continue;
    if (k == 1) {
      run.push_back(q);
      continue;
    }
    if (k > 96) {
      run.push_back(q);
      finish();
      continue;
    }
    double c1, s1, c2, s2;
    RelativeDirection2D(run[k - 2], run[k - 1], run[k - 1], q, c1, s1);
    if (c1 < cos5) {
      finish();
    } else {
      RelativeDirection2D(run[0], run[1], run[k - 1], q, c2, s2);
      if (c2 < 0) finish();
    }
    run.push_back(q);
  }
  finish();
  return curves;
}

TEST_F(NTVTest, PolylinesSplitAsTheReferenceRuleSplitsThem) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string text = "1A P 1 R\nP 5 (0,0) (10,0) (10,10) (0,10) (0,0) 0 0\n";
    std::vector<std::vector<Point2D>> expected;
    for (int record = 0; record < 4; ++record) {
      // A walk that turns by about the break angle, now and then sharply or back on itself,
      // with steps down to below the length that has a direction.
      int n = 2 + static_cast<int>(rng() % 150);
      double x = unit(rng) * 10, y = unit(rng) * 10, heading = unit(rng) * 6.28;
      std::vector<Point2D> points;
      text += "1A P 0 P\nP " + std::to_string(n);
      for (int i = 0; i < n; ++i) {
        double r = unit(rng);
        heading += r < 0.05 ? 1.7 : r < 0.08 ? 3.1416 : (unit(rng) - 0.5) * 0.2;
        double step = r > 0.97 ? 0 : unit(rng) < 0.1 ? unit(rng) * 0.0001 : unit(rng);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
        char pt[64];
        std::snprintf(pt, sizeof pt, "(%.5f,%.5f)", x, y);
        text += (i % 5 == 4 ? "\n" : " ") + std::string(pt);
        std::string item(pt);
        size_t comma = item.find(',');
        double px = 0, py = 0;
        ASSERT_TRUE(StrToReal(item.substr(1, comma - 1), px));
        ASSERT_TRUE(StrToReal(item.substr(comma + 1, item.size() - comma - 2), py));
        points.push_back({px * 25.4, py * 25.4});
      }
      text += " 0 0\n";
      for (auto& curve : ReferencePolylineCurves(points))
        expected.push_back(curve);
    }
    Read(text + "0\n");
    ASSERT_EQ(Panels().size(), 1u);
    std::vector<Curve*> c = Curves(NestList);
    ASSERT_EQ(c.size(), 4 + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const Curve* curve = c[4 + i];
      ASSERT_EQ(curve->line.count, static_cast<int32_t>(expected[i].size()));
      EXPECT_EQ(curve->startPoint.x, expected[i].front().x);
      EXPECT_EQ(curve->startPoint.y, expected[i].front().y);
      EXPECT_EQ(curve->endPoint.x, expected[i].back().x);
      EXPECT_EQ(curve->endPoint.y, expected[i].back().y);
    }
    KillPanelList(NestList);
  }
}

TEST_F(NTVTest, ArcsRunCounterClockwise) {
  struct Case {
    double a1, a2, middleDeg;
  } cases[] = {{0, 90, 45}, {350, 10, 0}, {90, 10, 230}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.a1);
    Panel2D* p =
        ReadRecord("1A A 0 P", "A (1,2) 2 " + std::to_string(k.a1) + " " + std::to_string(k.a2));
    Curve* arc = Curves(p)[4];
    ASSERT_EQ(arc->curveType, SplineCurveType);
    std::vector<Point2D> g = Global(arc);
    ASSERT_EQ(g.size(), 3u);
    const double r = 50.8, cx = 25.4, cy = 50.8, d = 3.14159265358979323846 / 180;
    ExpectPoint(g[0], cx + r * std::cos(k.a1 * d), cy + r * std::sin(k.a1 * d));
    ExpectPoint(g[1], cx + r * std::cos(k.middleDeg * d), cy + r * std::sin(k.middleDeg * d));
    ExpectPoint(g[2], cx + r * std::cos(k.a2 * d), cy + r * std::sin(k.a2 * d));
    KillPanelList(NestList);
  }
}

TEST_F(NTVTest, PointsAndValuesAreInches) {
  Panel2D* p = ReadRecord("1A L 0 P", "L (1,2) (-1.5,+0.5)");
  Curve* line = Curves(p)[4];
  ExpectPoint(line->startPoint, 25.4, 50.8);
  ExpectPoint(line->endPoint, -38.1, 12.7);
}

TEST_F(NTVTest, PanelOfDrawnLinesIsBlue) {
  Read("1A L 0 R\nL (0,0) (1,0)\n1A L 0 P\nL (1,0) (1,1)\n1A L 2 C\nL (1,1) (0,0)\n0\n");
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelKind, BluePanel);
  int i = 0;
  for (Curve* c : Curves(NestList)) {
    EXPECT_EQ(c->isOutline, 0);
    EXPECT_EQ(c->contour, i++);
  }
  EXPECT_EQ(i, 3);
}

TEST_F(NTVTest, CircleFirstMakesARoundPanelAboutItsZero) {
  Read("1A C 0 C\nC (7,3) 2\n1A L 0 P\nL (0,0) (1,0)\n0\n");
  ASSERT_EQ(Panels().size(), 1u);
  Panel2D* p = NestList;
  EXPECT_EQ(p->panelNumber, 1);
  EXPECT_EQ(p->drawingOrder, 1);
  EXPECT_EQ(p->panelKind, OrdinaryPanel);
  std::vector<Curve*> c = Curves(p);
  ASSERT_EQ(c.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i]->isOutline, 1);
    EXPECT_NEAR(Length2D(c[i]->startPoint), 50.8, 1e-6);
  }
  EXPECT_EQ(c[4]->curveType, LineCurveType);
  EXPECT_EQ(c[4]->isOutline, 0);
  EXPECT_EQ(c[4]->contour, 1);
}

TEST_F(NTVTest, ScrambledClockwiseOutlineIsChainedAndTurned) {
  // The square's sides come out of order and clockwise.
  Read("1A L 1 R\nL (0,0) (0,1)\n1A L 1 R\nL (1,0) (0,0)\n1A L 1 R\nL (0,1) (1,1)\n"
       "1A L 1 R\nL (1,1) (1,0)\n1A L 0 P\nL (0.2,0.2) (0.5,0.5)\n0\n");
  ASSERT_EQ(Panels().size(), 1u);
  std::vector<Curve*> c = Curves(NestList);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(NestList->panelKind, OrdinaryPanel);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i]->isOutline, 1);
    const Point2D& next = c[(i + 1) % 4]->startPoint;
    EXPECT_NEAR(Distance2D(c[i]->endPoint, next), 0, 1e-9) << i;
  }
  // Anticlockwise now: the signed area of the chain is positive.
  double area = 0;
  for (int i = 0; i < 4; ++i)
    area += c[i]->startPoint.x * c[i]->endPoint.y - c[i]->endPoint.x * c[i]->startPoint.y;
  EXPECT_GT(area, 0);
  EXPECT_EQ(c[4]->isOutline, 0);
  EXPECT_EQ(c[4]->contour, 1);
}

TEST_F(NTVTest, OriginsOnlyWhenAskedAndNamesFromTheFirstRecord) {
  const std::string file = "1A 4 MAIN (10,5)\n1A  5 OTHER(1,1)\n1A L 0 P\nL (0,0) (1,0)\n0\n";
  Read(file, false, {"readNTV1"});
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(*NestList->name, "MAIN");
  ExpectPoint(NestList->origin, 0, 0);
  EXPECT_EQ(NestList->panelKind, BluePanel);
  KillPanelList(NestList);
  Read(file, true, {"readNTV1"});
  ExpectPoint(NestList->origin, 25.4, 25.4);
}

TEST_F(NTVTest, PanelWithoutEndLineIsDropped) {
  Read("1A L 0 P\nL (0,0) (1,0)\n1A L 0 P\nL (1,0) (1,1)\n0\n1A L 0 P\nL (5,5) (6,6)\n");
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Curves(NestList).size(), 2u);
  KillPanelList(NestList);
  // A point list that the file cuts short: the scanner stops at the end of the file.
  Read("1A P 0 P\nP 50 (0,0) (1,0) (2", false, {"2 in ExtractPt at line 1"});
  EXPECT_TRUE(Panels().empty());
}

TEST_F(NTVTest, BadNumbersAreReportedAndReadingGoesOn) {
  Read("1A L 0 P\nL (0,0) (1,0)\n1A C 0 P\nC (x,1) abc\n1A L 0 P\nL (1,0) (1,1)\n0\n", false,
       {"1 in ExtractPt at line 2", "1 in ExtractValue"});
  ASSERT_EQ(Panels().size(), 1u);
  std::vector<Curve*> c = Curves(NestList);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1]->curveType, CircleCurveType);
  ExpectPoint(c[1]->startPoint, 0, 25.4);
  EXPECT_EQ(c[1]->radius(), 0);
}

TEST_F(NTVTest, SingleCurvePanelIsReported) {
  Read("1A L 1 R\nL (0,0) (1,0)\n0\n", false, {"readNTV1"});
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelKind, BluePanel);
  EXPECT_EQ(NestList->firstCurve->isOutline, 0);
}

TEST_F(NTVTest, DispatchImportsByExtension) {
  ASSERT_NE(FindImporter(".NTV"), nullptr);
  uitest::AnswerMessage("use origin information?", platform::mrNo);
  std::string path = Write(ReadFile(DataPath("two_panels.ntv")));
  ASSERT_TRUE(OpenNestingFile(path, false));
  EXPECT_EQ(Panels().size(), 2u);
  EXPECT_EQ(NestDocStatus.untitled, 1);
}

// Truncated and corrupted copies of the fixture, and random bytes: the reader reports and
// carries on, every message answered, nothing left behind.
TEST_F(NTVTest, DamagedFilesImportWithoutHarm) {
  const std::string good = ReadFile(DataPath("two_panels.ntv"));
  ASSERT_FALSE(good.empty());
  std::mt19937 rng(7);
  platform::ModalHook old = platform::SetModalHook([](platform::Form& f) {
    f.show();
    f.ClickButtonWithResult(platform::mrNo) || f.ClickButtonWithResult(platform::mrOk) ||
        f.ClickButtonWithResult(platform::mrCancel);
    return f.ModalResult() == platform::mrNone ? platform::mrCancel : f.ModalResult();
  });
  std::vector<std::string> inputs;
  for (size_t n = 0; n < good.size(); n += 7)
    inputs.push_back(good.substr(0, n));
  for (int k = 0; k < 200; ++k) {
    std::string bad = good;
    for (int j = 0; j < 4; ++j)
      bad[rng() % bad.size()] = "0123456789(),. +-SPLCAT1\n\r"[rng() % 27];
    inputs.push_back(bad);
  }
  for (int k = 0; k < 50; ++k) {
    std::string noise(rng() % 2000, ' ');
    for (char& ch : noise)
      ch = static_cast<char>(rng());
    inputs.push_back(noise);
  }
  for (const std::string& text : inputs) {
    std::string path = Write(text);
    ASSERT_TRUE(ResetFileChecked(path, true));
    auto start = std::chrono::steady_clock::now();
    ImportNTV(ImportRequest{path, ".NTV", false});
    CloseTxtFile();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    KillPanelList(NestList);
  }
  platform::SetModalHook(old);
}

} // namespace
