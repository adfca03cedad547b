#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "dorava/TwistDia.h"
#include "dorava/tests/DoravaSetFixture.h"
#include "dorava/tests/TwistSeamsTestUtil.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "platform/testing/ModalDriver.h"
#include "sail/Girths.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using sailtest::MessageLog;
using testsupport::Child;
using testsupport::Click;
using twisttest::AcceptFabricCheck;
using twisttest::AcceptTwistSeams;
using twisttest::Panels;
using twisttest::Seams;
using twisttest::SetSeams;

namespace {

// The flat length of a panel end, from its top corner through its round to its bottom corner.
double FlatEnd(const RowPoint& top, const RoundPoint* round, int count, const RowPoint& bottom) {
  double length = 0;
  Point2D at = top.flat;
  for (int k = 0; k < count; ++k) {
    length += Distance2D(at, round[k].flat);
    at = round[k].flat;
  }
  return length + Distance2D(at, bottom.flat);
}

// The surface's length along the edge u between v0 and v1.
double EdgeLength(double u, double v0, double v1) {
  double length = 0;
  Point3D at;
  GetSurfacePoint(at, u, v0);
  for (int k = 1; k <= 1000; ++k) {
    Point3D q;
    GetSurfacePoint(q, u, v0 + (v1 - v0) * k / 1000.0);
    length += Distance3D(at, q);
    at = q;
  }
  return length;
}

class DoravaLayout : public doravatest::DoravaSet {
protected:
  void SetUp() override {
    DoravaSet::SetUp();
    uitest::ResetModalDriver();
  }
  void TearDown() override {
    EXPECT_EQ(0u, uitest::PendingAnswers());
    uitest::ResetModalDriver();
    DoravaSet::TearDown();
  }
  // A hypar build: the upper half asks for its widths and seams, the lower half only for
  // its seams.
  void BuildHypar() {
    AcceptFabricCheck();
    AcceptTwistSeams();
    AcceptTwistSeams();
    BuildDoravaLayout();
  }
};

// A gore has no hollows: its panels' ends follow the luff and the leech as the surface runs.
TEST_F(DoravaLayout, GoreGetsOneTwistPanelPerSeamWithItsFootTurnoverTheLeechsAndNoHollow) {
  SetSeams({{1, 1}, {0.6, 0.7}, {0.3, 0.3}});
  PanelLayout.turnovers.leechOuter = 35;
  PanelLayout.turnovers.footOuter = 5;
  AcceptFabricCheck();
  AcceptTwistSeams();
  BuildDoravaLayout();
  const std::vector<Panel3D*> panels = Panels();
  ASSERT_EQ(3u, panels.size());
  EXPECT_EQ(35, PanelLayout.turnovers.footOuter);
  ASSERT_NE(nullptr, PanelLayout.groups);
  EXPECT_EQ(10000, PanelLayout.groups->fabricWidth);
  EXPECT_EQ(0, Layout.layoutCode);
  for (Panel3D* p : panels) {
    SCOPED_TRACE(p->number);
    EXPECT_EQ(KindTwist, p->kind);
    EXPECT_EQ(22, PanelCapacity(p));
    EXPECT_EQ(20, p->bottomLast);
    EXPECT_EQ(20, p->topLast);
    const RowPoint &lt = TopPt(p, 1), &lb = BottomPt(p, 1);
    const RowPoint &rt = TopPt(p, p->topEdgeEnd), &rb = BottomPt(p, p->bottomCount);
    const double luff = EdgeLength(0, lt.surface.v, lb.surface.v);
    const double leech = EdgeLength(1, rt.surface.v, rb.surface.v);
    EXPECT_NEAR(luff, FlatEnd(lt, p->leftRound, p->leftRoundCount, lb), 1e-3 * luff);
    EXPECT_NEAR(leech, FlatEnd(rt, p->rightRound, p->rightRoundCount, rb), 1e-3 * leech);
  }
  // The newest panel lies along the foot and takes the foot's turnover on its top.
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(0, TopPt(panels[0], i).surface.v);
  EXPECT_EQ(35, panels[0]->allowances[AllowTopOuter]);
  EXPECT_EQ((std::vector<std::pair<double, double>>{{1, 1}, {0.6, 0.7}, {0.3, 0.3}}), Seams());
}

TEST_F(DoravaLayout, LaterLayoutCodesTakeTheFirstGroupsWidths) {
  PanelGroupRec* first = GetPanelGroup(KindCrossCut, 0, 1, 0, 0);
  first->fabricWidth = 1200;
  first->seamWidth = 15;
  Layout.layoutCode = 1;
  Panel3D* upper = NewPanel(22, *first);
  upper->bottomLast = upper->topLast = upper->bottomCount = upper->topCount = 20;
  for (int i = 1; i <= 20; ++i) {
    BottomPt(upper, i).surface = SurfacePointAt((i - 1) / 19.0, 0.7);
    TopPt(upper, i).surface = SurfacePointAt((i - 1) / 19.0, 0.5);
  }
  upper->allowances[AllowBottomOuter] = 0;
  SetSeams({{1, 1}});
  AcceptTwistSeams();
  DoravagetTwistseam(true, 0);
  PanelGroupRec* twist = nullptr;
  ASSERT_TRUE(FindPanelGroup(KindTwist, 0, 1, twist));
  EXPECT_EQ(1200, twist->fabricWidth);
  EXPECT_EQ(15, twist->seamWidth);
  // The new panel goes on from the cross-cut panel's top row down to the foot.
  Panel3D* p = CurrentPanel();
  ASSERT_NE(upper, p);
  EXPECT_EQ(KindTwist, p->kind);
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(TopPt(upper, i).surface.point.y, BottomPt(p, i).surface.point.y);
}

TEST_F(DoravaLayout, HyparHalvesKeepTheSeamListAndBuildTheSameTwice) {
  NewDefaultDorava();
  SetSeams({{-1, 1}, {-0.5, 0.5}, {1, 1}, {0.4, 0.6}});
  PanelLayout.turnovers.footOuter = 17;
  BuildHypar();
  const std::vector<Panel3D*> panels = Panels();
  ASSERT_EQ(4u, panels.size());
  EXPECT_EQ((std::vector<std::pair<double, double>>{{-1, 1}, {-0.5, 0.5}, {1, 1}, {0.4, 0.6}}),
            Seams());
  EXPECT_EQ(17, PanelLayout.turnovers.footOuter);
  EXPECT_EQ(0, Layout.layoutCode);
  // Newest first: the lower half's two twist panels, then the upper half's as cross-cut.
  const uint8_t kinds[] = {KindTwist, KindTwist, KindCrossCut, KindCrossCut};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(kinds[k], panels[k]->kind) << k;
    EXPECT_EQ(int(k + 1), panels[k]->number);
  }
  // The halves meet at the middle, on a seam marked straight.
  EXPECT_NEAR(0.5, TopPt(panels[2], 1).surface.v, 1e-9);
  EXPECT_NEAR(0.5, TopPt(panels[2], 20).surface.v, 1e-9);
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(0,
              Distance3D(TopPt(panels[2], i).surface.point, BottomPt(panels[1], i).surface.point));
  EXPECT_EQ(1, panels[2]->topStraight);
  EXPECT_EQ(1, panels[0]->topStraight);

  std::vector<std::vector<Point3D>> first;
  for (Panel3D* p : panels) {
    std::vector<Point3D> rows;
    for (int i = 1; i <= 20; ++i) {
      rows.push_back(BottomPt(p, i).surface.point);
      rows.push_back(TopPt(p, i).surface.point);
    }
    first.push_back(rows);
  }
  BuildHypar();
  const std::vector<Panel3D*> again = Panels();
  ASSERT_EQ(4u, again.size());
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(kinds[k], again[k]->kind);
    for (int i = 1; i <= 20; ++i) {
      EXPECT_EQ(0, Distance3D(first[k][2 * (i - 1)], BottomPt(again[k], i).surface.point));
      EXPECT_EQ(0, Distance3D(first[k][2 * i - 1], TopPt(again[k], i).surface.point));
    }
  }
}

TEST_F(DoravaLayout, HyparWithoutLowerSeamsStartsItsLowerHalfFromAnEmptyList) {
  NewDefaultDorava();
  SetSeams({{1, 1}, {0.5, 0.5}});
  BuildHypar();
  EXPECT_EQ(3u, Panels().size());
  // The lower half's one seam, the head of its list, is kept negated before the upper's.
  EXPECT_EQ((std::vector<std::pair<double, double>>{{-1, 1}, {1, 1}, {0.5, 0.5}}), Seams());
}

TEST_F(DoravaLayout, HyparWhoseUpperSeamsWereCancelledLaysNoLowerHalf) {
  NewDefaultDorava();
  SetSeams({{-1, 1}, {-0.5, 0.5}, {1, 1}});
  PanelLayout.turnovers.footOuter = 17;
  AcceptFabricCheck();
  uitest::AnswerCancel();
  BuildDoravaLayout();
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_EQ((std::vector<std::pair<double, double>>{{-1, 1}, {-0.5, 0.5}, {1, 1}}), Seams());
  EXPECT_EQ(17, PanelLayout.turnovers.footOuter);
  EXPECT_EQ(0, Layout.layoutCode);
}

TEST_F(DoravaLayout, HyparSideHollowsCutOnlyTheirHalf) {
  NewDefaultDorava();
  for (PoleRec& pole : Dorava.poles)
    pole.SideHollow = 0.05;
  SetSeams({{-1, 1}, {-0.5, 0.5}, {1, 1}, {0.5, 0.5}});
  BuildHypar();
  const std::vector<Panel3D*> panels = Panels();
  ASSERT_EQ(4u, panels.size());
  for (Panel3D* p : panels) {
    EXPECT_GT(p->leftRoundCount, 0) << p->number;
    EXPECT_GT(p->rightRoundCount, 0) << p->number;
  }
  // Each half's middle seam is cut inward on both sides, away from the surface's edge.
  for (Panel3D* p : {panels[0], panels[2]}) {
    Point3D edgeLuff, edgeLeech;
    const SurfacePoint& luffEnd = BottomPt(p, 1).surface;
    const SurfacePoint& leechEnd = BottomPt(p, 20).surface;
    GetSurfacePoint(edgeLuff, luffEnd.u, luffEnd.v);
    GetSurfacePoint(edgeLeech, leechEnd.u, leechEnd.v);
    EXPECT_GT(Distance3D(edgeLuff, luffEnd.point), 1) << p->number;
    EXPECT_GT(Distance3D(edgeLeech, leechEnd.point), 1) << p->number;
  }
}

// ---- Hollows on a flat run of seams.

// A run of n panels on the plane: seam j (0 to n) runs inward from (j * 1000 / n, 0) along y
// in 20 points 10 mm apart; panel j (the list's j-th) lies between seams j - 1 (its top row)
// and j (its bottom row), so the list's head holds seam 0 and the oldest panel seam n.
void FlatRun(int n, double spread = 1000) {
  PanelGroupRec g;
  g.kind = KindTwist;
  for (int j = n; j >= 1; --j) {
    Panel3D* p = NewPanel(22, g);
    p->bottomLast = p->topLast = p->bottomCount = p->topCount = 20;
    for (int i = 1; i <= 20; ++i) {
      BottomPt(p, i).surface.point = {j * spread / n, (i - 1) * 10.0, 0};
      TopPt(p, i).surface.point = {(j - 1) * spread / n, (i - 1) * 10.0, 0};
    }
    EvenTriangleOrderOf(p);
    FlattenPanel(p);
  }
}

// How far the luff end of seam j moved inward.
double LuffCut(const std::vector<Panel3D*>& run, int j) {
  return BottomPt(run[j - 1], 1).surface.point.y;
}

TEST_F(DoravaLayout, HollowMovesEachSeamEndToTheParabolaAndRoundsTheEnds) {
  struct Case {
    int panels;
    double hollow;
  } const cases[] = {{4, 0.05}, {4, 0}, {60, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.panels) + " panels, hollow " + std::to_string(c.hollow));
    DisposeAllPanels();
    FlatRun(c.panels);
    const int32_t created = PanelLayout.panelsCreated;
    AddHollow(true, nullptr, c.hollow);
    EXPECT_EQ(created, PanelLayout.panelsCreated);
    const std::vector<Panel3D*> run = Panels();
    ASSERT_EQ(size_t(c.panels), run.size()) << "the strip is gone";
    const double radius = HollowRadius(c.hollow, 1000);
    for (int j = 1; j < c.panels; ++j) {
      const double x = j / double(c.panels);
      const double depth = 4 * c.hollow * 1000 * x * (1 - x);
      EXPECT_NEAR(depth, LuffCut(run, j), 0.2) << "seam " << j;
      // The next panel's top row is the same seam.
      EXPECT_EQ(BottomPt(run[j - 1], 1).surface.point.y, TopPt(run[j], 1).surface.point.y);
    }
    // The run's two end seams stay where they were; the leech ends are untouched.
    EXPECT_EQ(0, TopPt(run[0], 1).surface.point.y);
    EXPECT_EQ(0, LuffCut(run, c.panels));
    EXPECT_EQ(190, BottomPt(run[0], 20).surface.point.y);
    for (Panel3D* p : run) {
      ASSERT_GT(p->leftRoundCount, 0);
      EXPECT_EQ(0, p->rightRoundCount);
      // The sagitta of the round over the panel's end.
      const double chord = Distance3D(TopPt(p, 1).surface.point, BottomPt(p, 1).surface.point);
      const double sagitta = radius - std::sqrt(radius * radius - chord * chord / 4);
      EXPECT_NEAR(sagitta, std::fabs(p->leftRoundDepth), 0.05);
    }
  }
  EXPECT_EQ(2525, HollowRadius(0.05, 1000));
  EXPECT_EQ(1000000, HollowRadius(0, 1000));
}

TEST_F(DoravaLayout, HollowOnTheLeechSideMovesTheLastEnds) {
  FlatRun(4);
  // Seen from the leech end the seams run back along -y; a hollow goes in towards the luff.
  AddHollow(false, nullptr, 0.05);
  const std::vector<Panel3D*> run = Panels();
  EXPECT_NEAR(190 - 50, BottomPt(run[1], 20).surface.point.y, 0.2);
  EXPECT_EQ(0, LuffCut(run, 2));
  EXPECT_GT(run[1]->rightRoundCount, 0);
  EXPECT_EQ(0, run[1]->leftRoundCount);
}

TEST_F(DoravaLayout, HollowStopsAtTheGivenPanel) {
  FlatRun(4);
  const std::vector<Panel3D*> all = Panels();
  AddHollow(true, all[2], 0.05);
  // Two panels, one seam between them: the middle of a chord from seam 0 to seam 2.
  EXPECT_NEAR(25, LuffCut(all, 1), 0.2);
  EXPECT_EQ(0, LuffCut(all, 2));
  EXPECT_EQ(0, LuffCut(all, 3));
  EXPECT_EQ(0, all[2]->leftRoundCount);
  AddHollow(true, all[0], 0.05);
  EXPECT_EQ(4u, Panels().size());
}

TEST_F(DoravaLayout, HollowThatMeetsNoSeamSaysSoForEachPanel) {
  // Every seam starts at one point: the side has no chord for a hollow to lie over.
  FlatRun(3, 0);
  MessageLog log;
  AddHollow(true, nullptr, 0.05);
  EXPECT_EQ((std::vector<std::string>{"Can not add hollow", "Can not add hollow"}), log.texts());
  EXPECT_EQ(3u, Panels().size());
}

TEST_F(DoravaLayout, StripRowsFillToTheStripsSizeThenReplaceItsLast) {
  PanelGroupRec g;
  Panel3D* strip = NewPanel(3, g);
  strip->bottomCount = strip->topCount = strip->bottomLast = strip->topLast = 0;
  for (int k = 1; k <= 5; ++k)
    AppendStripRow(SurfacePointAt(0, k / 10.0), SurfacePointAt(0.1, k / 10.0));
  EXPECT_EQ(3, strip->bottomCount);
  EXPECT_EQ(3, strip->topLast);
  EXPECT_DOUBLE_EQ(0.2, BottomPt(strip, 2).surface.v);
  EXPECT_DOUBLE_EQ(0.5, BottomPt(strip, 3).surface.v);
  EXPECT_DOUBLE_EQ(0.1, TopPt(strip, 3).surface.u);
}

TEST_F(DoravaLayout, CutBeyondTheRowChangesNothing) {
  FlatRun(2);
  const std::vector<Panel3D*> run = Panels();
  CutRowAtSide(run[0], true, 500);
  EXPECT_EQ(0, LuffCut(run, 1));
  CutRowAtSide(run[0], true, 25);
  EXPECT_NEAR(25, LuffCut(run, 1), 1e-9);
  EXPECT_NEAR(25, BottomPt(run[0], 3).surface.point.y, 1e-9);
  EXPECT_EQ(30, BottomPt(run[0], 4).surface.point.y);
  // The next panel's developed top row has the same cut.
  EXPECT_NEAR(0, Distance2D(TopPt(run[1], 1).flat, TopPt(run[1], 3).flat), 1e-9);
  EXPECT_NEAR(5, Distance2D(TopPt(run[1], 3).flat, TopPt(run[1], 4).flat), 1e-9);
  // The oldest panel has no panel after it to share its bottom seam with.
  CutRowAtSide(run[1], true, 25);
  EXPECT_EQ(0, BottomPt(run[1], 1).surface.point.y);
}

// ---- The layout command and the layout file.

TEST_F(DoravaLayout, LayoutCommandKeepsTheOldPanelsWhenTheHyparCannotBeMet) {
  NewDefaultDorava();
  SetSeams({{1, 1}});
  BuildHypar();
  ASSERT_EQ(2u, Panels().size());
  Panel3D* old = PanelLayout.panels;
  Dorava.Diagonal = 10 * (Dorava.poles[0].SideLength + Dorava.poles[1].SideLength);
  MessageLog log;
  ApplyLayout();
  EXPECT_EQ(std::vector<std::string>{"Invalid Dimensions"}, log.texts());
  EXPECT_EQ(old, PanelLayout.panels);
}

TEST_F(DoravaLayout, LayoutCommandBuildsWithInflexionsOffAndShowsThePanels) {
  Dorava = DoravaRecord{};
  SetupShape(Dorava);
  SetSeams({{1, 1}, {0.5, 0.5}});
  RemoveInflexionsPref.set(1);
  std::vector<std::string> calls;
  DoravaLayoutWindow& w = DoravaLayoutLink();
  const DoravaLayoutWindow kept = w;
  bool render = true;
  w.renderMode = [&] { return render; };
  w.setRenderMode = [&](bool on) { render = on; };
  w.pressViewButton = [&](int b) { calls.push_back("press " + std::to_string(b)); };
  w.showPanelButtons = [&](bool on) { calls.push_back(on ? "panels on" : "panels off"); };
  w.redrawView = [&] {
    calls.push_back(PanelLayout.panels ? "redraw with panels" : "redraw bare");
    EXPECT_FALSE(render);
  };
  uitest::Answer([](Form& f) { Click(f, "Ok"); }, "TTurnDia");
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ(0, RemoveInflexionsPref.get());
        Click(f, "Ok");
      },
      "TfabricDia");
  AcceptTwistSeams();
  // Two panels over the gore's curvature are short of cloth, and the layout says so.
  uitest::AnswerMessage("The gore's 2 panels have 4.7 % less cloth than its membrane",
                        platform::mrOk);
  ApplyLayout();
  w = kept;
  EXPECT_EQ(1, RemoveInflexionsPref.get());
  EXPECT_TRUE(render);
  EXPECT_EQ(2u, Panels().size());
  const std::string panelsButton = std::to_string(ConstructionViewAfterLayout.get() ? 4 : 3);
  EXPECT_EQ(
      (std::vector<std::string>{"press 4", "redraw bare", "panels on", "press " + panelsButton}),
      calls);
}

// The gore's cloth is measured against the membrane of the gore as it is at each build: a gore
// twice the size, laid after the default one, has its cloth as far off its own membrane, four
// times the default's, and the default gore laid again is told what it was told first.
TEST_F(DoravaLayout, GoreClothIsMeasuredAgainstTheMembraneOfTheShapeLaid) {
  std::vector<std::string> said;
  for (const double scale : {1.0, 2.0, 1.0}) {
    Dorava = DoravaRecord{};
    Dorava.HighApex *= scale;
    Dorava.LowApex *= scale;
    SetupShape(Dorava);
    SetSeams({{1, 1}, {0.5, 0.5}});
    AcceptFabricCheck();
    AcceptTwistSeams();
    uitest::AnswerMessage("cloth than its membrane", platform::mrOk);
    BuildDoravaLayout();
    const std::vector<std::string> shown = uitest::ShownMessages();
    ASSERT_FALSE(shown.empty());
    said.push_back(shown.back());
    uitest::ResetModalDriver();
  }
  const std::string part = "The gore's 2 panels have 4.7 % less cloth than its membrane";
  for (const std::string& s : said)
    EXPECT_EQ(0u, s.find(part)) << s;
  EXPECT_EQ(said[0], said[2]);
  double cloth[2], membrane[2];
  for (int k = 0; k < 2; ++k)
    ASSERT_EQ(2, std::sscanf(said[k].c_str() + said[k].find('('), "(%lf against %lf", &cloth[k],
                             &membrane[k]))
        << said[k];
  EXPECT_NEAR(4 * membrane[0], membrane[1], 0.004);
  EXPECT_NEAR(4 * cloth[0], cloth[1], 0.004);
}

TEST_F(DoravaLayout, SavedHyparLayoutOpensAgainInTheDoravaOnly) {
  SetSeams({{-1, 1}, {-0.5, 0.5}, {1, 1}, {0.25, 0.5}});
  Layout.layoutCode = 0;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("dorava-" + std::to_string(::getpid()) + ".PCN"))
          .string();
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteConfig();
  CloseBinFile();
  ASSERT_EQ(0, FileError);
  FreeTwistSeams();
  {
    MessageLog log;
    ASSERT_TRUE(ResetFileChecked(path, false));
    EXPECT_FALSE(ReadConfig());
    CloseBinFile();
    EXPECT_TRUE(log.Saw("twist seam"));
  }
  ASSERT_TRUE(ResetFileChecked(path, false));
  EXPECT_TRUE(ReadDoravaLayout());
  CloseBinFile();
  FileError = 0;
  std::filesystem::remove(path);
  EXPECT_EQ((std::vector<std::pair<double, double>>{{-1, 1}, {-0.5, 0.5}, {1, 1}, {0.25, 0.5}}),
            Seams());
}

// ---- The Twist seams window.

TEST_F(DoravaLayout, TwistWindowDeletesNoFirstSeamAndShowsNoBattens) {
  SetSeams({{1, 1}, {0.5, 0.5}, {0.25, 0.25}});
  TwistDialogInput in;
  in.luffIndex = Layout.luffCurve.points.count;
  in.leechIndex = Layout.leechCurve.points.count;
  in.luffTop = Layout.luffCurve.points.points[in.luffIndex - 1];
  in.leechTop = Layout.leechCurve.points.points[in.leechIndex - 1];
  in.luffLength = in.leechLength = 1000;
  PanelLayout.status.modified = 0;
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Twist seams", f.windowTitle().toStdString());
        EXPECT_EQ("left", Child<QLabel>(f, "labelLuff")->text().toStdString());
        EXPECT_EQ("right", Child<QLabel>(f, "LabelLeech")->text().toStdString());
        EXPECT_TRUE(Child<QPushButton>(f, "Battens")->isHidden());
        EXPECT_FALSE(Child<QPushButton>(f, "Delete")->isHidden());
        EXPECT_NE(nullptr, Child<QPushButton>(f, "icon3"));
        Click(f, "Delete"); // the first seam is the current one
        Click(f, "OK");
      },
      "TTwistDia");
  bool changed = true;
  EXPECT_TRUE(DoravaShowTwistSeams(in, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(3u, Seams().size());
  EXPECT_EQ(0, PanelLayout.status.modified);
  uitest::Answer(
      [](Form& f) {
        Click(f, "Evenly");
        Click(f, "OK");
      },
      "TTwistDia");
  EXPECT_TRUE(DoravaShowTwistSeams(in, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(
      (std::vector<std::pair<double, double>>{{1, 1}, {2 / 3.0, 2 / 3.0}, {1 / 3.0, 1 / 3.0}}),
      Seams());
}

} // namespace
