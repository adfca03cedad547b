/*
 * Drives the nesting window's commands and key handler without a form and checks what they leave
 * in the panel list, the undo ring, the document status and the preferences. A test builds its
 * panels with Rect or Shape and, where the window matters, calls Show, which lays out and paints
 * the nest and restarts the ring with one snapshot. A command that opens a dialog runs it to the
 * end before returning, so the answer is queued before the command is called. Snapshot counts
 * therefore start at 1, and 2 means that one undo step was added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "nesting/tests/NestWindowFixture.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "core/DisplayPrefsForms.h"
#include "core/MessagesForms.h"
#include "panels/PanelDialogsForm.h"
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/ui/Text.h"
#include "testing/FormControls.h"
#include "testing/PanelBuilders.h"

namespace fs = std::filesystem;
using platform::Form;

namespace {

// Windows virtual-key values, as KorvidKeyDown takes them; the digit keys are passed as their
// characters, such as '7'.
constexpr int KeySpace = 0x20;
constexpr int KeyLeft = 0x25;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDelete = 0x2E;

using testsupport::Child;
using testsupport::Type;

// Turns a handler for one form type into the general handler that uitest::Answer takes. If another
// dialog opens, the cast gives null and ASSERT_NE leaves the lambda before the handler can touch
// the wrong form.
template <class F> std::function<void(Form&)> On(std::function<void(F&)> act) {
  return [act](Form& f) {
    F* form = dynamic_cast<F*>(&f);
    ASSERT_NE(nullptr, form);
    act(*form);
  };
}

// The nesting window's logic with a fabric 1000 mm wide, in fit mode, with its data files
// in a folder of the test's own.
class PanelCommands : public NestWindowFixture {
protected:
  // The base fixture comes first, since it sets the fabric and clears the nest; the settings below
  // must stand before CreateWindow. RotateOnlyForNesting is saved here because the base fixture
  // does not keep it.
  void SetUp() override {
    NestWindowFixture::SetUp();
    savedOnlyForNesting_ = RotateOnlyForNesting;
    // The tests of this class share one folder, but UseFolder empties it each time. A file found
    // there later was therefore written by the test itself.
    UseFolder(fs::path(uitest::TestOutputDir()) / "PanelCommands");
    FabricFileName.set((folder_ / "CLOTH.PST").string());
    Fabric1078.set(0);
    DisplayFlag.set(0);
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    FabricStartAcross.set(0);
    FabricStartUp.set(0);
    FlawCount.set(0);
    TableLength.set(30000);
    TableWidth.set(3000);
    PanelsInPanels.set(0);
    // The key test counts on this 2: its first digit is refused and must leave the number as it
    // is.
    NestZoomNumber.set(2);
    SetDebugOn(false);
    CreateWindow();
    InstallPanelCommands();
  }
  // The clipboard is a global list of its own that the base fixture does not free.
  void TearDown() override {
    KillPanelList(PanelClipboard);
    RotateOnlyForNesting = savedOnlyForNesting_;
    SetDebugOn(false);
    NestChanged = false;
    NestWindowFixture::TearDown();
    // An answer still queued means that a dialog or question the test expected never opened, so it
    // counts as a failure.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  // The corners are relative to the origin. Group 0 means ungrouped, and the colour keeps red in
  // its low byte, so 0x0000FF is the pure red that the colour test expects in the dialog.
  static Panel2D* Shape(const std::vector<Point2D>& corners, Point2D origin, int32_t group = 0) {
    Panel2D* panel = testsupport::PolygonPanel(corners);
    panel->origin = origin;
    panel->group = group;
    panel->colour = 0x0000FF;
    return testsupport::AddToNest(panel);
  }
  // Hides the base fixture's Rect: this one takes a group and the red colour through Shape, but
  // does not set the panel's fabricWidth.
  static Panel2D* Rect(double x, double y, double w, double h, int32_t group = 0) {
    return Shape({{0, 0}, {w, 0}, {w, h}, {0, h}}, {x, y}, group);
  }

  // The nest as a load shows it, its first state in the undo ring.
  static void Show() {
    ShowAsLoaded(true);
    // Cleared last, so that a modified flag seen afterwards comes from the command under test.
    ClearDocStatus(NestDocStatus);
  }

  // The ring's stepCount goes down with an undo, so this is the number of states up to the current
  // one, not counting those a redo could still reach.
  static int Snapshots() { return CurrentNestUndo->stepCount; }
  static int Count() {
    int n = 0;
    for (const Panel2D* p = NestList; p; p = p->next)
      ++n;
    return n;
  }
  // Turning and flipping may shift a panel's origin, so the tests compare the middle of its box
  // instead.
  static Point2D Centre(const Panel2D* p) {
    return {(p->box.xMin + p->box.xMax) / 2, (p->box.yMin + p->box.yMax) / 2};
  }

  bool savedOnlyForNesting_ = false;
};

TEST_F(PanelCommands, DeleteAsksNothingAndUndoBringsThePanelsBack) {
  Rect(100, 100, 200, 200)->selected = 1;
  Rect(500, 100, 200, 200);
  Show();
  korvid::deleteClick(); // nothing asked: a question would fail the test
  korvid::deleteClick(); // no selection left: nothing
  EXPECT_EQ(1, Count());
  EXPECT_EQ(500, NestList->origin.x);
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_EQ(2, Snapshots());
  // Undo puts a fresh copy of the snapshot in place of the list, so panel pointers taken before
  // this call must not be used after it.
  KorvidMenuClick("Undo1");
  EXPECT_EQ(2, Count());

  // The Delete key does the same and is consumed; every key counts as a stop key.
  SelectAllPanels(true);
  // Set to 0 first, so that the 1 checked below can only come from this key press.
  Korvid.stopKey = 0;
  EXPECT_TRUE(KorvidKeyDown(KeyDelete, 0));
  EXPECT_EQ(0, Count());
  EXPECT_EQ(1, Korvid.stopKey);
  EXPECT_EQ(KeyDelete, Korvid.lastKey);
}

// The panel is 400 by 200, so a quarter turn really changes its box: around the centre at y = 400
// it then reaches from 200 to 600, still inside the 1000 mm fabric.
TEST_F(PanelCommands, TurningAndFlippingTheSelectionTakeOneSnapshotEach) {
  struct Case {
    const char* what;
    void (*command)();
    double rotation;
    uint8_t mirrorX, mirrorY;
  } cases[] = {
      {"90", korvid::rotate90Click, 90, 0, 0},
      {"180", korvid::rotate180Click, 180, 0, 0},
      {"horizontally", korvid::flipHorizClick, 0, 1, 0},
      {"vertically", korvid::flipVertClick, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Panel2D* p = Rect(1000, 300, 400, 200);
    Panel2D* other = Rect(2000, 300, 400, 200);
    p->selected = 1;
    Show();
    const Point2D centre = Centre(p);
    c.command();
    EXPECT_DOUBLE_EQ(c.rotation, p->rotation) << c.what;
    EXPECT_EQ(c.mirrorX, p->mirrorX) << c.what;
    EXPECT_EQ(c.mirrorY, p->mirrorY) << c.what;
    EXPECT_NEAR(centre.x, Centre(p).x, 1e-6) << c.what;
    EXPECT_NEAR(centre.y, Centre(p).y, 1e-6) << c.what;
    EXPECT_EQ(0, other->rotation + other->mirrorX + other->mirrorY) << c.what;
    EXPECT_EQ(2, Snapshots()) << c.what;
    p->selected = 0;
    c.command(); // without a selection nothing
    EXPECT_EQ(2, Snapshots()) << c.what;
    // Without this the panels would stay in the list and appear in the next case's nest.
    ClearAllNestUndo();
    KillPanelList(NestList);
  }
}

TEST_F(PanelCommands, RotateByAngleGivesNestingAnglesOrTurnsTheCurvesWithoutASnapshot) {
  Panel2D* a = Rect(1000, 300, 200, 200);
  Panel2D* b = Rect(2000, 300, 200, 200);
  a->selected = b->selected = 1;
  // Different starting angles show how the entry is shared out. The first selected panel takes it
  // as its new angle and the others turn by the same difference: 45 - 10 = 35, so b goes from 30
  // to 65.
  RotatePanel(a, true, false, 10);
  RotatePanel(b, true, false, 30);
  Show();
  auto answer = [](const char* angle, bool onlyForNesting) {
    uitest::Answer(On<TRotateDia>([angle, onlyForNesting](TRotateDia& f) {
      Type(f.Angle, angle);
      f.onlyForNesting->setChecked(onlyForNesting);
      f.OK->click(); // reads the entry back
      f.OK->click();
    }));
  };
  answer("45", true);
  korvid::rotateAngleClick();
  EXPECT_NEAR(45, a->rotation, 1e-9);
  EXPECT_NEAR(65, b->rotation, 1e-9);

  // In the geometry: the nesting angle and the entry go into the curves.
  const Point2D corner = a->firstCurve->endPoint;
  answer("15", false);
  korvid::rotateAngleClick();
  EXPECT_EQ(0, a->rotation);
  EXPECT_EQ(0, b->rotation);
  // The angle a already had and the new entry add up, 45 + 15 = 60 degrees, and the curves turn by
  // that sum in the negative direction while the nesting angle returns to 0.
  const double t = -60 * std::acos(-1.0) / 180;
  EXPECT_NEAR(corner.x * std::cos(t) - corner.y * std::sin(t), a->firstCurve->endPoint.x, 1e-6);
  EXPECT_NEAR(corner.x * std::sin(t) + corner.y * std::cos(t), a->firstCurve->endPoint.y, 1e-6);
  EXPECT_EQ(1, Snapshots());

  uitest::AnswerCancel();
  korvid::rotateAngleClick();
  EXPECT_EQ(0, a->rotation);
}

// The slope is the rise over the run of the chosen chord. The sloping top gives 50 / 500 = 0.1. In
// the third case the chords are 110 / 200 = 0.55 and -10 / 200 = -0.05, and the second wins as the
// flatter. In the last, 200 / 100 = 2 is too steep: the result is false and the slope comes back
// as 1, not 2.
TEST_F(PanelCommands, TheTopOrBottomEdgeIsFoundByItsFlatterChordAndLevelled) {
  struct Case {
    const char* what;
    std::vector<Point2D> corners;
    bool bottom;
    bool found;
    double slope;
  } cases[] = {
      {"sloping top", {{0, 0}, {500, 0}, {500, 150}, {0, 100}}, false, true, 0.1},
      {"flat bottom", {{0, 0}, {500, 0}, {500, 150}, {0, 100}}, true, true, 0},
      {"the neighbour's chord is flatter",
       {{0, 0}, {400, 0}, {400, 300}, {200, 310}, {0, 200}},
       false,
       true,
       -0.05},
      {"steeper than 45 degrees", {{0, 0}, {100, 0}, {100, 500}, {0, 300}}, false, false, 1},
  };
  for (const Case& c : cases) {
    Panel2D* p = Shape(c.corners, {1000, 100});
    Curve* curve = nullptr;
    double slope = 0;
    EXPECT_EQ(c.found, FindEdgeSlope(p, c.bottom, curve, slope)) << c.what;
    EXPECT_NEAR(c.slope, slope, 1e-12) << c.what;
    KillPanelList(NestList);
  }
  // An edge that is too steep is reported by the return value alone; only the BluePanel below
  // brings up a message.
  EXPECT_TRUE(uitest::ShownMessages().empty());

  Panel2D* blue = Rect(100, 100, 200, 200);
  blue->panelKind = BluePanel;
  Curve* curve = nullptr;
  double slope = 0;
  uitest::AnswerMessage("can not rotate HPGL/DXF panels", platform::mrOk);
  EXPECT_FALSE(FindEdgeSlope(blue, false, curve, slope));
  KillPanelList(NestList);

  Panel2D* p = Shape(cases[0].corners, {1000, 100});
  p->selected = 1;
  Show();
  const Point2D centre = Centre(p);
  korvid::rotateTopEdgeClick();
  // The slope of 0.1 is an angle of about 5.71 degrees. The slope is then measured again on the
  // turned panel, which shows that FindEdgeSlope takes the nesting angle into account.
  EXPECT_NEAR(std::atan(0.1) * 180 / std::acos(-1.0), p->rotation, 1e-9);
  ASSERT_TRUE(FindEdgeSlope(p, false, curve, slope));
  EXPECT_NEAR(0, slope, 1e-9);
  EXPECT_NEAR(centre.x, Centre(p).x, 1e-6);
  EXPECT_NEAR(centre.y, Centre(p).y, 1e-6);
  EXPECT_EQ(2, Snapshots());
  EXPECT_TRUE(NestBackupPending);
}

TEST_F(PanelCommands, PureBlackColoursThePanelsDarkGrey) {
  Panel2D* a = Rect(100, 100, 200, 200);
  Panel2D* b = Rect(500, 100, 200, 200);
  Panel2D* c = Rect(900, 100, 200, 200);
  a->selected = b->selected = 1;
  // A colour different from a's, so that the red expected in the dialog shows whose colour it
  // starts from.
  b->colour = PanelBlackReplacement;
  Show();
  auto choose = [](QColor colour, int result) {
    uitest::Answer(On<TColorDialog>([colour, result](TColorDialog& f) {
      EXPECT_EQ(QColor(255, 0, 0), f.Dialog->currentColor()); // the first selected panel's
      f.Dialog->setCurrentColor(colour);
      f.ClickButtonWithResult(result);
    }));
  };
  // Black is chosen here too, but the dialog is cancelled: neither the colour nor the ring may
  // change.
  choose(QColor(0, 0, 0), platform::mrCancel);
  korvid::Colour1Click();
  EXPECT_EQ(0x0000FF, a->colour);
  EXPECT_EQ(1, Snapshots());

  choose(QColor(0, 0, 0), platform::mrOk);
  korvid::Colour1Click();
  EXPECT_EQ(0x3C3C3C, a->colour);
  EXPECT_EQ(0x3C3C3C, b->colour);
  EXPECT_EQ(0x0000FF, c->colour);
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_EQ(2, Snapshots());
  EXPECT_EQ(0x3C3C3Cu, Korvid.Swatch.Colour);
}

TEST_F(PanelCommands, EachPasteLandsAHundredMillimetresFurtherOn) {
  Panel2D* a = Rect(1000, 100, 200, 200);
  Rect(3000, 100, 200, 200);
  a->selected = 1;
  Show();
  korvid::N31Click(); // cut
  EXPECT_EQ(1, Count());
  // The pasted panel is deleted after each round, yet the second paste lands at 1200 and not at
  // 1100 again. The offset thus grows from paste to paste and does not depend on what lies in the
  // nest.
  for (double x : {1100, 1200}) {
    korvid::N51Click();
    ASSERT_EQ(2, Count()) << x;
    Panel2D* pasted = NestList->next;
    EXPECT_NEAR(x, pasted->origin.x, 1e-9);
    EXPECT_NEAR(x, pasted->envelopeBox.xMin, 1e-9); // rebuilt for the window
    EXPECT_EQ(1, pasted->selected);
    EXPECT_EQ(0, NestList->selected);
    // Removes just the pasted panel, since paste left it as the only one selected; the count is
    // then 2 again after the next paste.
    korvid::deleteClick();
  }
  // Copying with nothing selected leaves an empty clipboard.
  korvid::N41Click();
  EXPECT_EQ(nullptr, PanelClipboard);
}

// The digit rows build on each other, so their order matters. Without diagnostics '7' and '0' are
// refused and the zoom keeps the value of the row before, first 2 and later 4. With diagnostics
// the zoom is five times the digit, 7 * 5 = 35 and 9 * 5 = 45, while '0' gives 1.
TEST_F(PanelCommands, TheKeysOfTheWindow) {
  Panel2D* a = Rect(100, 100, 200, 200);
  Panel2D* b = Rect(500, 100, 200, 200);
  Show();

  // Zoom pick: the digits set the zoom number, as far as the diagnostics setting allows.
  struct Digit {
    bool diagnostics;
    int key;
    int zoom;
  } digits[] = {{false, '7', 2}, {false, '3', 3}, {false, 0x64, 4}, {false, '0', 4},
                {true, '7', 35}, {true, '0', 1},  {true, 0x69, 45}};
  Korvid.zoomPick = true;
  Korvid.currentPoint = {400, 200};
  for (const Digit& d : digits) {
    SetDebugOn(d.diagnostics);
    // The key sets the zoom number but is not reported as consumed, unlike Delete and Space.
    EXPECT_FALSE(KorvidKeyDown(d.key, 0));
    EXPECT_EQ(d.zoom, NestZoomNumber.get()) << d.key << " " << d.diagnostics;
  }
  SetDebugOn(false);
  EXPECT_FALSE(KorvidKeyDown(KeyRight, 0)); // other keys do nothing then
  // Outside zoom pick the same arrow would have selected a, as the next step shows.
  EXPECT_EQ(0, a->selected + b->selected);
  Korvid.zoomPick = false;

  // Arrows walk along the fabric; with Ctrl they push the selection, without a snapshot.
  KorvidKeyDown(KeyRight, 0);
  EXPECT_EQ(1, a->selected);
  KorvidKeyDown(KeyRight, 0);
  EXPECT_EQ(0, a->selected);
  EXPECT_EQ(1, b->selected);
  KorvidKeyDown(KeyLeft, 0);
  EXPECT_EQ(1, a->selected);
  KorvidKeyDown(KeyUp, KorvidCtrl);
  // The top edge starts at 100 + 200 = 300 and ends at 599.9998, well short of the fabric's 1000,
  // so the length of the push ends the move and not the edge.
  EXPECT_NEAR(300 + 300 - 0.0002, a->box.yMax, 1e-6); // one push with nothing in front
  EXPECT_EQ(1, NestDocStatus.modified);
  SelectAllPanels(false);
  const Point2D before = a->origin;
  KorvidKeyDown(KeyUp, KorvidCtrl); // no selection: nothing
  EXPECT_EQ(before.y, a->origin.y);
  EXPECT_EQ(1, Snapshots());

  // Space swaps the documents and is consumed.
  EXPECT_TRUE(KorvidKeyDown(KeySpace, 0));
  // The second document is empty, so its list is null; the next Space brings the two panels back.
  EXPECT_EQ(nullptr, NestList);
  EXPECT_TRUE(KorvidKeyDown(KeySpace, 0));
  EXPECT_EQ(2, Count());
}

TEST_F(PanelCommands, NumbersAndLabelsGoToTheSelectionWithASnapshot) {
  Panel2D* a = Rect(100, 100, 200, 200);
  Panel2D* b = Rect(500, 100, 200, 200);
  a->selected = 1;
  Show();
  uitest::Answer([](Form& f) {
    // A cast to a reference throws if another dialog opens, where On would report a failed
    // assertion.
    auto& d = dynamic_cast<TGetReal&>(f);
    EXPECT_EQ("Panel Number", platform::FromQString(d.Label1->text()));
    Type(d.Edit1, "7");
    d.OK->click();
    d.OK->click();
  });
  korvid::numberPanClick();
  EXPECT_EQ(7, a->panelNumber);
  EXPECT_EQ(0, b->panelNumber);
  EXPECT_EQ(2, Snapshots());
  // A cancelled label dialog must not add an undo step, so the count stays at the 2 left by the
  // numbering.
  uitest::AnswerCancel();
  korvid::letterPanClick();
  EXPECT_EQ(2, Snapshots());
  uitest::Answer([](Form& f) {
    auto& d = dynamic_cast<TGetString&>(f);
    d.Edit1->setText("luff");
    d.OK->click();
  });
  korvid::letterPanClick();
  // The name is held by pointer, so it is checked before the comparison reads through it.
  ASSERT_NE(nullptr, a->name);
  EXPECT_EQ("luff", *a->name);
  EXPECT_EQ(3, Snapshots());
}

TEST_F(PanelCommands, AChangedFabricStartOffersToRecompact) {
  Panel2D* a = Rect(2000, 100, 200, 200);
  Show();
  // The controls are looked up by their object names, so a renamed control breaks this handler.
  auto newStart = [](const char* across) {
    uitest::Answer([across](Form& f) {
      Child<QAbstractButton>(f, "SpeedButton3")->click();
      Type(Child<QLineEdit>(f, "Edit1"), across);
      Type(Child<QLineEdit>(f, "Edit2"), "300");
      Child<QAbstractButton>(f, "OK")->click();
      Child<QAbstractButton>(f, "OK")->click();
    });
  };
  newStart("500");
  uitest::AnswerMessage("Do you want to recompact?", platform::mrNo);
  korvid::fabricEdgeClick();
  // Declining leaves the panels where they are and adds no undo step, although the new start
  // itself was entered.
  EXPECT_EQ(2000, a->origin.x);
  EXPECT_EQ(1, Snapshots());

  // A value other than the 500 entered before, so that the start changes once more and the
  // question comes again.
  newStart("600");
  uitest::AnswerMessage("Do you want to recompact?", platform::mrYes);
  korvid::fabricEdgeClick();
  EXPECT_LT(a->box.xMin, 2000);
  EXPECT_EQ(2, Snapshots());
  // The list holds exactly two entries: each change asked once, whatever the answer was.
  EXPECT_EQ((std::vector<std::string>{"Do you want to recompact?", "Do you want to recompact?"}),
            uitest::ShownMessages());
}

// The panel reaches from 700 to 900 across the fabric. At a width of 800 it would stick out by
// 100, so it has to come down until its upper edge lies at 800.
TEST_F(PanelCommands, ANewFabricWidthReLaysTheNest) {
  Panel2D* a = Rect(100, 700, 200, 200);
  Show();
  uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
    EXPECT_EQ("200mm", platform::FromQString(f.largestBtn->text()));
    Type(f.widthEdit, "800");
    f.WidthReturn();
  }));
  korvid::Width1Click();
  EXPECT_EQ(800, FabricWidth.get());
  EXPECT_EQ(800, a->fabricWidth);
  EXPECT_NEAR(800, a->envelopeBox.yMax, 1e-6);
  EXPECT_TRUE(fs::exists(folder_ / "CLOTH.PST"));
}

TEST_F(PanelCommands, UnitsAreStoredInThePreferencesFile) {
  Rect(100, 100, 200, 200);
  Show();
  uitest::Answer([](Form& f) {
    for (QRadioButton* b : Child<QGroupBox>(f, "Units")->findChildren<QRadioButton*>())
      if (b->text() == "cm") b->click();
    EXPECT_TRUE(f.ClickButtonWithResult(platform::mrOk));
  });
  korvid::Units1Click();
  EXPECT_EQ(1, LengthUnit.get());
  EXPECT_TRUE(fs::exists(folder_ / "UNTITLED.QVR"));
  // Units are a preference and not part of the nest, so changing them adds no undo step.
  EXPECT_EQ(1, Snapshots());
}

TEST_F(PanelCommands, ThePositionDialogMovesTheSelectionWithItsGroup) {
  Panel2D* a = Rect(1000, 100, 200, 200, 3);
  Panel2D* b = Rect(1300, 400, 200, 200, 3);
  Panel2D* c = Rect(3000, 100, 200, 200);
  a->selected = 1; // its group partner is not
  a->compactOrder = b->compactOrder = c->compactOrder = 4;
  Show();
  uitest::Answer(On<TPanelXY>([](TPanelXY& f) {
    Type(f.EditX, "2000");
    Type(f.EditY, "50");
    f.OK->click();
    f.OK->click();
  }));
  PositionSelection();
  // The entry places the left and lower side of a's envelope, a move of +1000 and -50. The group
  // partner makes the same move, from 1300 to 2300, though it is not selected.
  EXPECT_NEAR(2000, a->envelopeBox.xMin, 1e-6);
  EXPECT_NEAR(50, a->envelopeBox.yMin, 1e-6);
  EXPECT_NEAR(2300, b->envelopeBox.xMin, 1e-6);
  EXPECT_EQ(3000, c->origin.x);
  // The moved panels lose their compact order, the partner included, while c, which stayed, keeps
  // its 4.
  EXPECT_EQ(0, a->compactOrder + b->compactOrder);
  EXPECT_EQ(4, c->compactOrder);
  // The move asks for a backup but leaves the snapshot to its caller.
  EXPECT_EQ(1, Snapshots());
  EXPECT_TRUE(NestBackupPending);
}

// The snapshot count runs through the whole test, so the steps can't be reordered freely: 1 after
// Show, 2 after compacting, 3 and 4 after grouping and ungrouping, still 4 after the cancelled
// scaling, 5 after the real one, and still 5 after duplicating.
TEST_F(PanelCommands, CompactingGroupingScalingAndDuplicating) {
  Panel2D* a = Rect(500, 100, 200, 200);
  Panel2D* b = Rect(1500, 100, 200, 200);
  Show();
  korvid::compactClick();
  EXPECT_NEAR(0, a->box.xMin, 0.01);
  EXPECT_NEAR(200, b->box.xMin, 0.01);
  EXPECT_EQ(2, Snapshots());
  EXPECT_TRUE(NestBackupPending);

  SelectAllPanels(true);
  korvid::Group1Click();
  EXPECT_NE(0, a->group);
  EXPECT_EQ(a->group, b->group);
  korvid::Ungroup1Click();
  EXPECT_EQ(0, a->group + b->group);
  EXPECT_EQ(4, Snapshots());

  uitest::AnswerCancel();
  korvid::Scale1Click(); // nothing scaled: no undo step
  EXPECT_EQ(4, Snapshots());
  uitest::Answer([](Form& f) {
    Type(Child<QLineEdit>(f, "upper"), "150");
    Type(Child<QLineEdit>(f, "lower"), "100");
    Child<QAbstractButton>(f, "OK")->click();
  });
  // Leaves a as the only selected panel, so duplicating adds one copy and the count becomes 3, not
  // 4.
  b->selected = 0;
  korvid::Scale1Click();
  EXPECT_EQ(5, Snapshots());

  korvid::duplicateClick(); // the picture that runs it takes the snapshot
  EXPECT_EQ(3, Count());
  EXPECT_EQ(5, Snapshots());
  EXPECT_EQ(0, NestList->selected);
  EXPECT_EQ(1, NestList->next->selected); // the copy follows its panel

  int count = 0;
  NestList->panelKind = TextPanel;
  // The copy was still selected from duplicating. Marking replaces the selection, so only the
  // panel just made a TextPanel is left selected.
  EXPECT_TRUE(MarkNonOrdinaryPanels(count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, NestList->selected);
  EXPECT_EQ(0, NestList->next->selected + NestList->next->next->selected);
}

// The numbers 1, 2 and 4 are in use, so the temporary group is 3, the lowest free one, and c is
// not drawn into it. Restoring gives each panel its own former number, not one common to both.
TEST_F(PanelCommands, APopupGroupIsTakenForTheSelectionAndGivenBack) {
  Panel2D* a = Rect(100, 100, 200, 200, 2);
  Panel2D* b = Rect(500, 100, 200, 200, 1);
  Panel2D* c = Rect(900, 100, 200, 200, 4);
  a->selected = b->selected = 1;
  a->compactOrder = b->compactOrder = c->compactOrder = 9;
  TemporaryGroupSelected();
  EXPECT_EQ(3, a->group);
  EXPECT_EQ(3, b->group);
  EXPECT_EQ(4, c->group);
  RestoreSelectedGroups();
  EXPECT_EQ(2, a->group);
  EXPECT_EQ(1, b->group);
  ClearSelectedCompactOrder();
  EXPECT_EQ(0, a->compactOrder + b->compactOrder);
  EXPECT_EQ(9, c->compactOrder);
}

} // namespace

namespace {

// The drawing area's frame, every pixel of its four sides.
void ExpectFrameWhole(const char* after) {
  // Adds the name of the step to a failure, since the same check runs after several redraws.
  SCOPED_TRACE(after);
  const IntRect b = Korvid.Shape1.Bounds(); // right and bottom just outside
  // Counts the frame pixels that are no longer white. A corner belongs to two sides and is counted
  // twice, which does not matter because the expected number is 0.
  int missing = 0;
  for (int x = b.Left; x < b.Right; ++x)
    for (int y : {b.Top, b.Bottom - 1})
      missing += KorvidCanvas.Pixel(x, y) != 0xFFFFFFu;
  for (int y = b.Top; y < b.Bottom; ++y)
    for (int x : {b.Left, b.Right - 1})
      missing += KorvidCanvas.Pixel(x, y) != 0xFFFFFFu;
  EXPECT_EQ(0, missing);
}

// One panel lies in the corner of the fabric, so clearing and redrawing it works close to the
// frame. Delete comes last because it empties the nest and would leave the other steps nothing to
// draw.
TEST_F(PanelCommands, TheDrawingAreasFrameOutlastsEveryRedraw) {
  Rect(0, 0, 300, 300);
  Rect(600, 500, 300, 300);
  Show();
  ExpectFrameWhole("the first paint");
  struct Step {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"compact", [] { korvid::compactClick(); }},
      {"rotate", [] { korvid::rotate180Click(); }},
      {"Ctrl+arrow", [] { KorvidKeyDown(KeyUp, KorvidCtrl); }},
      {"delete", [] { korvid::deleteClick(); }},
  };
  for (const Step& s : steps) {
    // Selected afresh before each step, because these commands act on the selection and an earlier
    // one may have changed it.
    SelectAllPanels(true);
    s.run();
    ExpectFrameWhole(s.name);
  }
}

} // namespace
