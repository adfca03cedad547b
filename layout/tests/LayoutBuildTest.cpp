/*
 * Runs the panel-layout builder and its generators with scripted dialogs in place of the real
 * ones, and checks the panels, seams and curves they leave in the global Layout and PanelLayout.
 * Most build tests bind a simple sheet as the sail model, set Layout.layoutCode, fill the leech
 * curve and then call BuildPanelLayout. That order matters, because a build with a different code
 * empties the curve. Other tests call the chooser, the turnover functions, the twist-seam list or
 * a single generator directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/PlanModel.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

using Sheet = layouttest::PlanModel;

// Fills the leech curve with 17 points along u = 1. Tests set Layout.layoutCode to the code they
// build before calling this, since a change of code empties the curve again.
void SheetEdges() {
  GetSurfaceLine(17, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  Layout.leechCurve.points.count = 17;
}

int PanelCount() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++n;
  return n;
}

// The build's finishing steps, counted.
struct CountedFinishing {
  int normals = 0, batten = 0;
  // Member initialisers run before the constructor body, so this copy holds the real steps. The
  // destructor puts them back, which also removes the hooks that refer to this object.
  LayoutBuildSteps old = BuildSteps();
  CountedFinishing() {
    BuildSteps().CalcPanelNormals = [this] { ++normals; };
    BuildSteps().AddBattenMarks = [this] { ++batten; };
  }
  ~CountedFinishing() { BuildSteps() = old; }
};

TEST(Chooser, ButtonsMapToCodesAndAStoredCodeWithoutOneStartsNothing) {
  std::vector<int> codes;
  for (const LayoutButton& b : LayoutButtons)
    codes.push_back(b.code);
  EXPECT_EQ((std::vector<int>{0, 1, 11, 2, 19, 3, 4, 12, 18, 5, 6, 7, 8, 9, 10, 13, 14}), codes);
  EXPECT_STREQ("mitre-cut", LayoutButtons[LayoutButtonOf(19)].hint);
  EXPECT_EQ(0, LayoutButtons[LayoutButtonOf(19)].row);
  EXPECT_EQ(4, LayoutButtons[LayoutButtonOf(14)].row);
  ScriptedDialogs dialogs;
  // None of these codes belongs to a button, so the chooser opens with none down and OK has
  // nothing to start.
  for (int stored : {15, 16, 17, 20, 21}) {
    LayoutCodePref.set(static_cast<int16_t>(stored));
    // Neither a button index nor the -1 for no button, so it shows if the chooser was not asked.
    int shown = 99;
    dialogs.chooser = [&](int& button) {
      shown = button;
      return true; // OK with no button down
    };
    EXPECT_FALSE(SelectPanelLayout()) << stored;
    EXPECT_EQ(-1, shown) << stored;
    EXPECT_EQ(stored, LayoutCodePref.get());
  }
  dialogs.chooser = [](int& button) {
    // The script answers as the dialog would, by writing the index of the pressed button into its
    // argument.
    button = LayoutButtonOf(6);
    return true;
  };
  EXPECT_TRUE(SelectPanelLayout());
  EXPECT_EQ(6, LayoutCodePref.get());
  dialogs.chooser = [](int&) { return false; };
  EXPECT_FALSE(SelectPanelLayout());
}

// A build reached before any set is installed says so rather than passing for a Cancel.
TEST(Chooser, WithNoDialogsInstalledEachAskIsReportedAndAnswersCancel) {
  LayoutDialogs* old = InstallLayoutDialogs(nullptr);
  MessageLog log;
  EXPECT_FALSE(SelectPanelLayout());
  TurnoverSettings t;
  bool changed = false;
  EXPECT_FALSE(CurrentLayoutDialogs().Turnovers(t, changed));
  EXPECT_EQ(
      (std::vector<std::string>{"0 in layout dialog Chooser", "0 in layout dialog Turnovers"}),
      log.texts());
  // The set of dialogs is global, so the earlier one goes back for the tests that follow.
  InstallLayoutDialogs(old);
}

TEST(Turnovers, InnerSeamsOffPutsNoneInUseAndTickingBringsThemBack) {
  TurnoverSettings t;
  t.innerSeams = 1;
  t.luffInner = 5;
  t.leechInner = 6;
  t.footInner = 7;
  t.headInner = 8;
  TurnoverSettings copy = t;
  copy.innerSeams = 0;
  // Switching inner seams off zeroes the values in use and leaves the entered ones alone, which is
  // why ticking the box again can bring back 5, 6, 7 and 8.
  AcceptTurnovers(t, copy, true);
  EXPECT_EQ(1, PanelLayout.status.modified);
  for (double v : {t.luffInnerInUse, t.leechInnerInUse, t.footInnerInUse, t.headInnerInUse})
    EXPECT_EQ(0, v);
  copy = t;
  copy.innerSeams = 1;
  AcceptTurnovers(t, copy, false);
  EXPECT_EQ((std::vector<double>{5, 6, 7, 8}),
            (std::vector<double>{t.luffInnerInUse, t.leechInnerInUse, t.footInnerInUse,
                                 t.headInnerInUse}));
  // "inner seams change with turnovers": the leech's inner value follows its outer one.
  InnerSeamsWithTurnovers.set(1);
  // Edge 0 is the leech: its outer value becomes 25 and its inner one follows, while the luff's
  // inner value stays at 5.
  SetOuterTurnover(t, 0, 25);
  EXPECT_EQ(25, t.leechOuter);
  EXPECT_EQ(25, t.leechInner);
  EXPECT_EQ(5, t.luffInner);
  // With the preference off, a new outer value leaves the inner ones as they are.
  InnerSeamsWithTurnovers.set(0);
  SetOuterTurnover(t, 1, 30);
  EXPECT_EQ(5, t.luffInner);
}

TEST(Turnovers, GaffSailsLabelTheirRows) {
  Sheet sheet(6000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  EXPECT_EQ("luff", TurnoverRowLabels().luff);
  sheet.gaff = true;
  sheet.gaffCornerV = 0.7; // measured round luff and gaff
  EXPECT_EQ("luff/gaff", TurnoverRowLabels().luff);
  EXPECT_EQ("head", TurnoverRowLabels().head);
  sheet.gaffCornerV = 1.0; // the gaff a separate edge
  EXPECT_EQ("luff only", TurnoverRowLabels().luff);
  EXPECT_EQ("gaff", TurnoverRowLabels().head);
}

TEST(Build, TheLuffCurveRunsUpTheLuffAndRoundTheGaff) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeJib);
  BuildLuffCurve(1);
  // Refers to the global curve, so it shows the result of every later BuildLuffCurve call.
  const DataPointList& luff = Layout.luffCurve.points;
  ASSERT_EQ(15, luff.count);
  EXPECT_EQ(0, luff.points[0].v);
  EXPECT_NEAR(1, luff.points[14].v, 1e-12);
  sailtest::DefaultSailOfType(SailTypeGaff);
  Sail.modeFlag = 1;
  BuildLuffCurve(1);
  ASSERT_EQ(15, luff.count);
  // The share of the combined luff and gaff length that belongs to the luff. Point 9 sits on this
  // corner and the last five points divide the rest evenly: with 6000 and 4000, t is 0.6 and they
  // lie at 0.68, 0.76, 0.84, 0.92 and 1.
  const double t = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
  EXPECT_NEAR(t, luff.points[9].v, 1e-9);
  for (int k = 1; k <= 5; ++k)
    EXPECT_NEAR(t + (1 - t) * k / 5, luff.points[9 + k].v, 1e-9) << k;
  Sail.modeFlag = 0;
  BuildLuffCurve(1);
  ASSERT_EQ(15, luff.count);
  EXPECT_NEAR(1, luff.points[14].u, 1e-12); // along the head to the peak
  // With this argument the part along the head is left out, and the ten points of the luff remain.
  BuildLuffCurve(3);
  EXPECT_EQ(10, luff.count);
}

TEST(Build, TheSameCodeKeepsItsGroupsAnotherStartsFromTheDefaults) {
  MessageLog log;
  Sheet sheet(9000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  double shown = 0;
  dialogs.cross = [&](PanelGroupRec& g, bool, bool) {
    // Notes the width the dialog was opened with before changing it, so the next build shows
    // whether the change was kept.
    shown = g.fabricWidth;
    g.fabricWidth = 1200;
    return true;
  };
  Layout.layoutCode = 1;
  SheetEdges();
  BuildPanelLayout(1);
  EXPECT_EQ(914, shown);
  BuildPanelLayout(1);
  EXPECT_EQ(1200, shown);
  // Cancelling is enough here: the build has already moved on to code 2.
  dialogs.widths = [](const std::string&, PanelGroupRec&) { return false; };
  BuildPanelLayout(2);
  Layout.layoutCode = 1; // keep the stand-in's leech
  SheetEdges();          // which the change of code emptied
  // With the code set back by hand, the next build takes it for the same layout and would keep any
  // groups it finds. Freeing them makes it start from the default width of 914 again.
  FreePanelGroups();
  BuildPanelLayout(1);
  EXPECT_EQ(914, shown);
}

TEST(Build, ACancelledGeneratorStillFinishesAndCode15OnlyFinishes) {
  MessageLog log;
  Sheet sheet(9000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  CountedFinishing counted;
  Layout.layoutCode = 1;
  SheetEdges();
  BuildPanelLayout(1);
  ASSERT_GT(PanelCount(), 2);
  EXPECT_EQ(1, counted.normals);
  const int made = PanelCount();
  // Wipes the numbers, so that a 1 afterwards proves the cancelled build still renumbered the
  // panels.
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->number = 0;
  dialogs.cross = [](PanelGroupRec&, bool, bool) { return false; };
  BuildPanelLayout(1);
  EXPECT_EQ(made, PanelCount()); // the panels made stay
  EXPECT_EQ(1, CurrentPanel()->number);
  EXPECT_EQ(2, counted.normals);
  EXPECT_EQ(2, counted.batten);
  // This code makes no panels of its own: the old ones are deleted and the finishing steps still
  // run.
  BuildPanelLayout(15);
  EXPECT_EQ(0, PanelCount());
  EXPECT_EQ(15, Layout.layoutCode);
  EXPECT_EQ(3, counted.normals);
}

TEST(TwistSeams, ListOperations) {
  PanelLayout.twistSeams = NewTwistSeam();
  TwistSeam* s = AddTwistSeamAfter(PanelLayout.twistSeams);
  // A seam added at the end of the list gets half the luff position of the one before it: 1 gives
  // 0.5, and 0.4 gives 0.2.
  EXPECT_EQ(0.5, s->luff);
  s->luff = 0.4;
  TwistSeam* last = AddTwistSeamAfter(s);
  EXPECT_NEAR(0.2, last->luff, 1e-12);
  AddTwistSeamAfter(PanelLayout.twistSeams);
  SpaceTwistSeamsEvenly();
  std::vector<double> f;
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    f.push_back(q->luff);
  // Four nodes in even steps of a quarter, from the head down.
  EXPECT_EQ((std::vector<double>{1, 0.75, 0.5, 0.25}), f);
  // Sorting by luff keeps the head node first.
  PanelLayout.twistSeams->next->luff = 0.1;
  OrderAllSeams();
  f.clear();
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    f.push_back(q->luff);
  EXPECT_EQ((std::vector<double>{1, 0.5, 0.25, 0.1}), f);
  DeleteTwistSeam(PanelLayout.twistSeams->next);
  DeleteTwistSeam(PanelLayout.twistSeams); // never the head node
  int n = 0;
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    ++n;
  EXPECT_EQ(3, n);
  // The lower limit of -0.5 is itself accepted.
  EXPECT_TRUE(TwistLeechFractionAccepted(-0.5));
  EXPECT_FALSE(TwistLeechFractionAccepted(-0.51));
}

TEST(TwistSeams, BattensGiveOneSeamEachFromTheTopDown) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeMain);
  InstallBattens(4, false);
  PrepareSailModel();
  BuildLuffCurve(0);
  BuildLeechCurve();
  PanelLayout.twistSeams = NewTwistSeam();
  // An extra seam that is there beforehand; finding exactly four later shows that it was replaced
  // and not added to.
  AddTwistSeamAfter(PanelLayout.twistSeams);
  PlaceSeamsAtBattens(0);
  std::vector<double> luff, leech;
  for (TwistSeam* q = PanelLayout.twistSeams->next; q; q = q->next) {
    luff.push_back(q->luff);
    leech.push_back(q->leech);
  }
  ASSERT_EQ(4u, luff.size());
  for (size_t k = 1; k < luff.size(); ++k) {
    EXPECT_LT(luff[k], luff[k - 1]) << k;
    EXPECT_LT(leech[k], leech[k - 1]) << k;
  }
  EXPECT_GT(leech.back(), 0);
  EXPECT_LT(leech.front(), 1);
  // The offset moves every seam down by the same share of the leech.
  PlaceSeamsAtBattens(100);
  TwistSeam* top = PanelLayout.twistSeams->next;
  // The offset is a length and the position a fraction, so it is divided by the leech length: 100
  // on a leech of 10000 would lower the seams by 0.01.
  EXPECT_NEAR(leech.front() - 100 / Sail.dims[2], top->leech, 1e-9);
  EXPECT_FALSE(log.Saw("in PlaceSeamsAtBattens"));
}

TEST(TwistSeams, TheHeadNodeAloneGivesOnePanelToTheFoot) {
  MessageLog log;
  Sheet sheet(4000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  Layout.layoutCode = 0;
  SheetEdges();
  BuildPanelLayout(0);
  EXPECT_EQ("horizontal", dialogs.lastCaption);
  EXPECT_EQ(1, dialogs.twistCalls);
  ASSERT_EQ(1, PanelCount());
  Panel3D* p = CurrentPanel();
  EXPECT_EQ(KindTwist, p->kind);
  // Panels are laid from the head downwards, so the bottom row of this one lies at the head (v =
  // 1) and its top row at the foot. The foot turnover is therefore found in the top allowance.
  EXPECT_NEAR(1, BottomPt(p, 1).surface.v, 1e-9);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    EXPECT_NEAR(0, TopPt(p, i).surface.v, 1e-9);
  EXPECT_EQ(PanelLayout.turnovers.footOuter, p->allowances[AllowTopOuter]);
  // Two nodes: the seam at half the luff and the leech.
  AddTwistSeamAfter(PanelLayout.twistSeams);
  // The code is unchanged, so the build keeps the seam just added. New panels go to the front of
  // the list, which makes the upper one, made first, the second entry.
  BuildPanelLayout(0);
  ASSERT_EQ(2, PanelCount());
  Panel3D* upper = CurrentPanel()->next;
  EXPECT_NEAR(0.5, TopPt(upper, 1).surface.v, 1e-3);
  EXPECT_NEAR(0.5, TopPt(upper, upper->topLast).surface.v, 1e-3);
}

TEST(TwistSeams, AShelfFootUnderPanelsThatReachTheFootAddsOnlyTheShelf) {
  MessageLog log;
  Sheet sheet(4000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    // Without twist seams the dialog for them is not opened; the shelf foot alone adds a single
    // twist panel, the last one made.
    g.twistSeams = 0;
    g.shelfFoot = 1;
    return true;
  };
  Layout.layoutCode = 1;
  SheetEdges();
  BuildPanelLayout(1);
  EXPECT_EQ(0, dialogs.twistCalls);
  int twist = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    twist += p->kind == KindTwist;
  EXPECT_EQ(1, twist);
  EXPECT_EQ(KindTwist, CurrentPanel()->kind);
  EXPECT_EQ(PanelLayout.turnovers.footOuter, CurrentPanel()->allowances[AllowTopOuter]);
}

TEST(VerticalCut, ANarrowSailIsOnePanelClosedAtTheTack) {
  MessageLog log;
  Sheet sheet(800, 700, 0);
  sheet.bothSides = true;
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  Layout.layoutCode = 2;
  SheetEdges();
  BuildPanelLayout(2);
  EXPECT_EQ("vertical", dialogs.lastCaption);
  ASSERT_EQ(1, PanelCount());
  Panel3D* p = CurrentPanel();
  // Every point of the top row falls on u = 0, v = 0, so the panel closes to a point at the tack.
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    EXPECT_NEAR(0, TopPt(p, i).surface.u, 1e-9);
    EXPECT_NEAR(0, TopPt(p, i).surface.v, 1e-9);
  }
  EXPECT_EQ(30, p->allowances[AllowTopOuter]); // seams on both sides
  EXPECT_EQ(1, p->splitBottomSeam);
}

TEST(VerticalCut, TheLoopIsCappedWhenTheFitNeverReportsTheEnd) {
  MessageLog log;
  Sheet sheet(9000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  ProgramVariants set = InstalledVariants();
  // The fit never signals that the sail is used up, so nothing but the cap on the number of panels
  // can end the loop.
  set.engine.FitPanelLoop = [](FitState&, SplineRec*, uint8_t& stopped) { stopped = 0; };
  ProgramVariants old = InstallProgramVariants(set);
  Layout.layoutCode = 2;
  SheetEdges();
  BuildPanelLayout(2);
  // The variants are global, so the old set is put back as soon as the build is done.
  InstallProgramVariants(old);
  EXPECT_EQ(MaxGeneratedPanels, PanelCount());
  EXPECT_TRUE(log.Saw("MakeVerticalPanels: stopped after 400 panels"));
}

TEST(CrossMid, ThreePanelsBelowInterface1AndTheLastTopRowBecomesInterface2) {
  MessageLog log;
  Sheet sheet(9000, 3000, 0);
  sailtest::BoundModel bound(sheet);
  ScriptedDialogs dialogs;
  double number = 3;
  dialogs.crossMid = [&](PanelGroupRec& g) {
    // number is captured by reference, so changing it below alters the next answer without a new
    // script.
    g.number = number;
    return true;
  };
  Layout.layoutCode = 5;
  SheetEdges();
  // The generator is called directly here, so the luff curve and interface 1 that it works from
  // have to be filled by hand.
  GetSurfaceLine(15, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
  Layout.luffCurve.points.count = 15;
  GetSurfaceLine(11, 1, true, 0, 0.8, 1, 0.8, Layout.interfaces[0].points);
  Layout.interfaces[0].points.count = 11;
  EXPECT_TRUE(MakeCrossMidGroup(true, 25));
  ASSERT_EQ(3, PanelCount());
  Panel3D* last = CurrentPanel();
  const DataPointList& i2 = Layout.interfaces[1].points;
  ASSERT_EQ(last->topLast - last->topFirst + 1, i2.count);
  // Compared exactly, because the top row of the last panel is itself the new interface and not an
  // approximation of it.
  for (int i = 0; i < i2.count; ++i)
    EXPECT_EQ(TopPt(last, last->topFirst + i).surface.v, i2.points[i].v);
  // The newest panel heads the list, so two steps on is the first one made. It borders interface 1
  // and carries the 25 that was passed in.
  Panel3D* first = last->next->next;
  EXPECT_EQ(25, first->allowances[AllowBottomOuter]);
  EXPECT_NEAR(0.8, BottomPt(first, 1).surface.v, 1e-9);
  number = 81;
  log.Clear();
  // A refused number still returns true, so the return value alone does not show that panels were
  // made.
  EXPECT_TRUE(MakeCrossMidGroup(true, 25)); // refused: the panels stay as they were
  EXPECT_TRUE(log.Saw("81 outside range 1 to 80"));
  EXPECT_EQ(3, PanelCount());
}

} // namespace
