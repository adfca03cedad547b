// The panel colours dialog over design panels and over pattern pieces: clicks, the dragged
// box, "make all", Copy Colour, Undo, OK and Cancel, and the colours stored per panel group
// or region in the order the rebuilds read them back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

#include "core/DisplayPrefs.h"
#include "core/PrefDisplay.h"
#include "design/ColourDia.h"
#include "design/ColourDiaForm.h"
#include "design/DesignView.h"
#include "design/pattern/PatternRegions.h"
#include "design/tests/PatternTestSupport.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/CanvasImage.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

namespace {

// Colours hold red in the low byte and blue in the third, so 0x0000FF is red and Teal is green 128
// with blue 128.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Yellow = 0x00FFFF;
constexpr uint32_t Grey = 0x808080;
constexpr uint32_t Teal = 0x808000;

void ResetPattern() {
  // The parts are released first, since overwriting the state would lose the pointers to them.
  KillAllRegions();
  DisposeBoundary(Pattern.sailOutline);
  KillPanelList(Pattern.crossCutPanels);
  Pattern = PatternState{};
}

void Mouse(QWidget* w, QEvent::Type type, const IntPoint& p) {
  const QPointF at(p.x, p.y);
  // As in Qt's own events, a move names no causing button but still reports the left one as held,
  // and a release no longer counts its button as held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  // sendEvent delivers at once, so a test can check the result on its next line, and the event may
  // live on the stack.
  QApplication::sendEvent(w, &e);
}

// Squares of 90 mm side, 100 mm apart along x, in item order, inside a picture with room
// around them.
class ColourDiaTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    ResetPattern();
    // The dialog starts with the last chosen colour, which is why the tests expect Blue from the
    // first click.
    LastChosenColour.set(static_cast<int32_t>(Blue));
    ASSERT_TRUE(NewDisplayList(&caller_, 10, true));
    // The closed rectangle spans x from -50 to 440. The four squares of the largest test end at
    // 390, which leaves 50 free around them.
    for (Point2D p : {Point2D{-50, -50}, Point2D{440, -50}, Point2D{440, 140}, Point2D{-50, 140},
                      Point2D{-50, -50}})
      AddDisplayPoint(&caller_, p, true);
  }
  void TearDown() override {
    KillDisplayList(&caller_);
    ResetPattern();
    // An unused answer means that a dialog or message a test expected did not open.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  // The parameter is true for pattern pieces and false for design panels.
  bool PatternMode() const { return GetParam(); }

  // The items in their colours: design panels of one group, or the pieces of one region.
  void Build(const std::vector<uint32_t>& colours) {
    // Both branches fill colour_, coloured_ and polygon_ in item order, so the tests can use index
    // k without knowing the mode. The pointers reach into the items and are good as long as those
    // exist.
    const int n = static_cast<int>(colours.size());
    if (PatternMode()) {
      PatternRegion* r = NewRegion(0);
      AppendRegion(r);
      r->boundary = patterntest::MakeBoundary({{{0, 0}}, {{500, 0}}, {{500, 90}}, {{0, 90}}});
      AddPattern(r);
      region_ = r;
      for (int k = 0; k < n; ++k) {
        const double x = 100.0 * k;
        PatternBoundary* piece =
            patterntest::MakeBoundary({{{x, 0}}, {{x + 90, 0}}, {{x + 90, 90}}, {{x, 90}}});
        piece->colour = colours[k];
        AppendPiece(r->pattern, piece);
        colour_.push_back(&piece->colour);
        coloured_.push_back(&piece->coloured);
        polygon_.push_back([piece] { return piece->dialogPolygon != nullptr; });
      }
      return;
    }
    group_ = NewPanelGroup(0, 0, 1, 0, 0);
    PanelLayout.groups = group_;
    // The list runs newest first: the rightmost square is made first.
    std::vector<Panel3D*> panels(n);
    // Making the squares from right to left puts item 0 at the head of the list, so a walk along
    // it meets the items from left to right.
    for (int k = n - 1; k >= 0; --k) {
      Panel3D* p = NewPanel(2, *group_);
      const double x = 100.0 * k;
      BottomPt(p, 1).surface.point = {x, 0, 0};
      BottomPt(p, 2).surface.point = {x + 90, 0, 0};
      TopPt(p, 1).surface.point = {x, 90, 0};
      TopPt(p, 2).surface.point = {x + 90, 90, 0};
      p->colour = colours[k];
      panels[k] = p;
    }
    // A second loop is needed because the panels were made in reverse, while the pointer lists
    // have to be in item order.
    for (Panel3D* p : panels) {
      colour_.push_back(&p->colour);
      coloured_.push_back(&p->coloured);
      polygon_.push_back([p] { return p->regionPolygon != nullptr; });
    }
  }

  std::vector<uint32_t> Colours() const {
    std::vector<uint32_t> c;
    for (uint32_t* p : colour_)
      c.push_back(*p);
    return c;
  }
  RegionColorBlock* Stored() const { return PatternMode() ? region_->colours : group_->colours; }
  // Returned by reference so that a test can plant a list of its own before the dialog runs.
  RegionColorBlock*& StoredRef() { return PatternMode() ? region_->colours : group_->colours; }

  // Where item k's centre (or a point dx, dy mm from it) is in the dialog.
  static IntPoint At(int k, double dx = 0, double dy = 0) {
    // The dialog's own view does the conversion, so this is meant for use while the dialog is
    // open. Item 0 has its centre at (45, 45), and dx = 50 gives x = 95, in the gap between 90 and
    // 100.
    IntPoint s;
    WorldToScreen(&ColourDia.view, Point2D{100.0 * k + 45 + dx, 45 + dy}, s);
    return s;
  }
  static std::vector<uint32_t> Working() {
    std::vector<uint32_t> w;
    ForEachWorking([&w](uint32_t c) { w.push_back(c); });
    return w;
  }
  static void ForEachWorking(const std::function<void(uint32_t)>& f) {
    // The mode decides which loop runs, as the other starts from null. Both read the colour being
    // edited, which reaches the item itself on OK.
    for (Panel3D* p = ColourDia.patternMode ? nullptr : PanelLayout.panels; p; p = p->next)
      f(p->savedColour);
    for (PatternRegion* r = ColourDia.patternMode ? Pattern.regions : nullptr; r; r = r->next)
      for (PatternBoundary* b = r->pattern ? r->pattern->pieces : nullptr; b; b = b->next)
        f(b->workingColour);
  }

  // Runs the dialog with `act` answering it; true on OK.
  bool Run(const std::function<void(TColourDia&)>& act) {
    // The answer is queued first because RunColourDialog does not return until the dialog closes.
    // The reference cast throws if another kind of form turns up.
    uitest::Answer([act](platform::Form& f) { act(dynamic_cast<TColourDia&>(f)); }, "TColourDia");
    return RunColourDialog(&caller_, PatternMode());
  }
  static void Click(TColourDia& f, const IntPoint& p) {
    Mouse(f.Shape1, QEvent::MouseButtonPress, p);
    Mouse(f.Shape1, QEvent::MouseButtonRelease, p);
  }
  static void PressPanel(QWidget* panel) {
    Mouse(panel, QEvent::MouseButtonPress, IntPoint{5, 5});
    Mouse(panel, QEvent::MouseButtonRelease, IntPoint{5, 5});
  }
  static uint32_t PixelAt(TColourDia& f, const IntPoint& p) {
    // The mask drops the top byte, leaving a value that compares directly with the colour
    // constants.
    return f.Shape1->canvas.Pixel(p.x, p.y) & 0xFFFFFF;
  }

  ViewRec caller_;
  PatternRegion* region_ = nullptr;
  PanelGroupRec* group_ = nullptr;
  std::vector<uint32_t*> colour_;
  std::vector<uint8_t*> coloured_;
  std::vector<std::function<bool()>> polygon_;
};

INSTANTIATE_TEST_SUITE_P(BothModes, ColourDiaTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pattern" : "Design"; });

TEST_P(ColourDiaTest, ClickOnAnEmptyPartKeepsUndoAsItWas) {
  Build({Red, Yellow, Grey});
  EXPECT_FALSE(Run([](TColourDia& f) {
    EXPECT_EQ("panel colours", f.windowTitle().toStdString());
    EXPECT_EQ(Qt::CrossCursor, f.Shape1->cursor().shape());
    EXPECT_FALSE(f.Undo->isEnabled());
    const IntPoint gap = At(0, 50); // between the first two squares
    Click(f, gap);
    EXPECT_TRUE(ColourDia.undo.empty());
    EXPECT_FALSE(f.Undo->isEnabled());
    Click(f, At(1));
    // The click paints the working copy, and the hit adds one undo entry. The second click in the
    // gap leaves that entry alone.
    EXPECT_EQ((std::vector<uint32_t>{Red, Blue, Grey}), Working());
    EXPECT_EQ(Blue, PixelAt(f, At(1)));
    ASSERT_EQ(1u, ColourDia.undo.size());
    EXPECT_TRUE(f.Undo->isEnabled());
    Click(f, gap);
    EXPECT_EQ(1u, ColourDia.undo.size());
    EXPECT_TRUE(f.Undo->isEnabled());
    f.Cancel->click();
  }));
}

TEST_P(ColourDiaTest, ABoxOverThreeItemsAndBackRestoresTheTwoItLeft) {
  Build({Red, Yellow, Grey});
  EXPECT_TRUE(Run([](TColourDia& f) {
    Mouse(f.Shape1, QEvent::MouseButtonPress, At(0));
    // The box keeps the point of the press as one corner, and the items it touches are worked out
    // again for each move.
    Mouse(f.Shape1, QEvent::MouseMove, At(1));
    Mouse(f.Shape1, QEvent::MouseMove, At(2));
    EXPECT_EQ((std::vector<uint32_t>{Blue, Blue, Blue}), Working());
    // The box is dragged along y = 45, so the pixels are taken 20 mm away, where its line does not
    // cover the fill.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Blue, PixelAt(f, At(k, 0, -20))) << k;
    // This is 10 mm from the starting point and still inside item 0, so the other two items get
    // their former colours back.
    Mouse(f.Shape1, QEvent::MouseMove, At(0, 10));
    EXPECT_EQ((std::vector<uint32_t>{Blue, Yellow, Grey}), Working());
    EXPECT_EQ(Yellow, PixelAt(f, At(1, 0, -20)));
    EXPECT_EQ(Grey, PixelAt(f, At(2, 0, -20)));
    Mouse(f.Shape1, QEvent::MouseButtonRelease, At(0, 10));
    // The whole drag counts as one step, however many moves it had, so a single Undo brings back
    // the three colours.
    EXPECT_EQ(1u, ColourDia.undo.size());
    EXPECT_TRUE(f.Undo->isEnabled());
    // The rubber box is gone and every redraw matches the whole picture drawn afresh.
    const QImage shown = platform::CanvasImage(f.Shape1->canvas).copy();
    ColourDiaPaint();
    EXPECT_TRUE(shown == platform::CanvasImage(f.Shape1->canvas));

    f.Undo->click();
    EXPECT_EQ((std::vector<uint32_t>{Red, Yellow, Grey}), Working());
    EXPECT_EQ(Red, PixelAt(f, At(0)));
    EXPECT_FALSE(f.Undo->isEnabled());
    // This drag runs from right to left, so the box has to work with its corners in reverse order
    // too.
    Mouse(f.Shape1, QEvent::MouseButtonPress, At(2));
    Mouse(f.Shape1, QEvent::MouseMove, At(1));
    Mouse(f.Shape1, QEvent::MouseButtonRelease, At(1));
    f.Ok->click();
  }));
  EXPECT_EQ((std::vector<uint32_t>{Red, Blue, Blue}), Colours());
  // OK marks the items as coloured, including item 0, whose colour was left as it was.
  for (uint8_t* c : coloured_)
    EXPECT_EQ(1, *c);
  for (const auto& hasPolygon : polygon_)
    EXPECT_FALSE(hasPolygon());
  EXPECT_EQ(nullptr, ColourDia.view.displayList);
}

TEST_P(ColourDiaTest, MakeAllWithTheColourEveryItemHasLeavesTheStackAsItWas) {
  Build({Red, Yellow, Grey});
  EXPECT_FALSE(Run([](TColourDia& f) {
    PressPanel(f.makeAll);
    EXPECT_EQ((std::vector<uint32_t>{Blue, Blue, Blue}), Working());
    ASSERT_EQ(1u, ColourDia.undo.size());
    EXPECT_TRUE(f.Undo->isEnabled());
    PressPanel(f.makeAll);
    // A second entry here would make the next Undo seem to do nothing, as it would restore the
    // same Blue.
    EXPECT_EQ(1u, ColourDia.undo.size());
    f.Undo->click();
    EXPECT_EQ((std::vector<uint32_t>{Red, Yellow, Grey}), Working());
    EXPECT_FALSE(f.Undo->isEnabled());
    f.Cancel->click();
  }));
}

TEST_P(ColourDiaTest, CopyColourTakesTheColourUnderTheClickAndShowsTheButtonsAgain) {
  Build({Yellow, Red, Grey});
  EXPECT_FALSE(Run([](TColourDia& f) {
    EXPECT_EQ(Blue, f.makeAll->Colour());
    f.Copy->click();
    // In copy mode these controls are hidden until a colour has been picked, while OK stays.
    for (QWidget* w : std::initializer_list<QWidget*>{f.Copy, f.Undo, f.makeAll, f.ColourButton})
      EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f.Ok->isVisible());
    Click(f, At(1));
    EXPECT_EQ(Red, ColourDia.currentColour);
    // The picked colour is remembered at once and stays so even though the dialog is cancelled at
    // the end.
    EXPECT_EQ(Red, static_cast<uint32_t>(LastChosenColour.get()));
    for (QWidget* w : std::initializer_list<QWidget*>{f.Copy, f.Undo, f.makeAll, f.ColourButton})
      EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Red, f.makeAll->Colour());
    EXPECT_EQ(Red, f.ColourButton->Colour());
    // The pick itself changes nothing; the next click paints in the picked colour.
    EXPECT_TRUE(ColourDia.undo.empty());
    EXPECT_EQ((std::vector<uint32_t>{Yellow, Red, Grey}), Working());
    Click(f, At(2));
    EXPECT_EQ((std::vector<uint32_t>{Yellow, Red, Red}), Working());
    f.Cancel->click();
  }));
}

TEST_P(ColourDiaTest, FourItemsAreStoredInReverseAndReadBackInOrder) {
  const std::vector<uint32_t> abcd{Red, Yellow, Grey, Teal};
  // No colours yet, too few, and more than there are items.
  for (int before : {0, 2, 6}) {
    SCOPED_TRACE(before);
    // Build appends to these lists, and their pointers refer to items that are about to be freed,
    // so they are emptied before each round.
    colour_.clear();
    coloured_.clear();
    polygon_.clear();
    ResetPattern();
    DisposeAllPanels();
    FreePanelGroups();
    Build(abcd);
    // The planted list has the wrong length for four items, so OK has to leave one of exactly four
    // in its place.
    if (before > 0) StoredRef() = NewRegionColor(before);
    EXPECT_TRUE(Run([](TColourDia& f) { f.Ok->click(); }));
    ASSERT_NE(nullptr, Stored());
    ASSERT_EQ(4, Stored()->count);
    // The size grows by 4 bytes per colour: 6 + 16 = 22 here.
    EXPECT_EQ(6 + 4 * 4, Stored()->blockSize);
    EXPECT_EQ((std::vector<uint32_t>{Teal, Grey, Yellow, Red}),
              std::vector<uint32_t>(Stored()->colors, Stored()->colors + 4));
    // The items are painted white first, so the colours found afterwards can have come from the
    // stored list alone.
    for (uint32_t* c : colour_)
      *c = 0xFFFFFF;
    if (PatternMode())
      ApplyRegionColours();
    else
      ApplyGroupColours();
    EXPECT_EQ(abcd, Colours());
  }
}

TEST_P(ColourDiaTest, CancelAppliesNothing) {
  Build({Red, Yellow, Grey});
  EXPECT_FALSE(Run([](TColourDia& f) {
    Click(f, At(0));
    PressPanel(f.makeAll);
    EXPECT_EQ((std::vector<uint32_t>{Blue, Blue, Blue}), Working());
    f.Cancel->click();
  }));
  EXPECT_EQ((std::vector<uint32_t>{Red, Yellow, Grey}), Colours());
  // Cancel leaves the coloured flags at 0, stores no list and still releases the polygons, picture
  // and undo entries of the dialog.
  for (uint8_t* c : coloured_)
    EXPECT_EQ(0, *c);
  EXPECT_EQ(nullptr, Stored());
  for (const auto& hasPolygon : polygon_)
    EXPECT_FALSE(hasPolygon());
  EXPECT_EQ(nullptr, ColourDia.view.displayList);
  EXPECT_TRUE(ColourDia.undo.empty());
}

TEST_P(ColourDiaTest, AnUnknownOperationIsReportedForItsMode) {
  Build({Red});
  // No dialog is opened, so the mode it would have set is given here. It decides the number in the
  // message: 2 for pattern pieces, 1 for design panels.
  ColourDia.patternMode = PatternMode();
  uitest::AnswerMessage(PatternMode() ? "2 in Routine" : "1 in Routine", platform::mrOk);
  uint32_t colour = 0;
  EXPECT_FALSE(SailRoutine(2, IntPoint{}, colour));
  EXPECT_EQ(1u, uitest::ShownMessages().size());
}

TEST_P(ColourDiaTest, WithoutAPictureTheDialogIsNotShown) {
  Build({Red});
  // The dialog works on a copy of the caller's picture; without one it reports the failure and
  // returns false before a form appears.
  KillDisplayList(&caller_);
  uitest::AnswerMessage("1 in copysurface", platform::mrOk);
  EXPECT_FALSE(RunColourDialog(&caller_, PatternMode()));
  EXPECT_EQ(Red, *colour_[0]);
}

TEST_P(ColourDiaTest, NewColourOpensOnTheCurrentColourWithTheStoredCustomColours) {
  Build({Red, Yellow});
  // The text is hexadecimal with blue, green and red after the leading 00, so 00123456 gives red
  // 0x56, green 0x34 and blue 0x12.
  CustomColours1.item(2).set("00123456");
  EXPECT_FALSE(Run([](TColourDia& f) {
    // This second answer is queued from inside the first, because the colour dialog opens on top
    // of the one already running.
    uitest::Answer(
        [](platform::Form& form) {
          auto& d = dynamic_cast<TColorDialog&>(form);
          EXPECT_EQ(QColor(0, 0, 255), d.Dialog->currentColor());
          EXPECT_EQ(QColor(0x56, 0x34, 0x12), QColorDialog::customColor(2));
          d.Dialog->setCurrentColor(QColor(0, 128, 128)); // Teal, red in the low byte
          QColorDialog::setCustomColor(5, QColor(1, 2, 3));
          d.ClickButtonWithResult(platform::mrOk);
        },
        "TColorDialog");
    PressPanel(f.ColourButton);
    EXPECT_EQ(Teal, ColourDia.currentColour);
    EXPECT_EQ(Teal, f.ColourButton->Colour());
    EXPECT_EQ(Teal, f.makeAll->Colour());
    Click(f, At(1));
    EXPECT_EQ((std::vector<uint32_t>{Red, Teal}), Working());
    f.Cancel->click();
  }));
  EXPECT_EQ(Teal, static_cast<uint32_t>(LastChosenColour.get()));
  // Custom colours go back to the preferences in the same form: red 1, green 2 and blue 3 become
  // 00030201.
  EXPECT_EQ("00030201", CustomColours1.item(5).get());
}

TEST_P(ColourDiaTest, ADialogLeftInCopyModeOpensWithItsButtons) {
  Build({Red});
  EXPECT_FALSE(Run([](TColourDia& f) {
    f.Copy->click();
    f.Cancel->click();
  }));
  EXPECT_FALSE(Run([](TColourDia& f) {
    // Cancelling in copy mode must not carry over, or the next dialog would open with its controls
    // hidden.
    EXPECT_FALSE(ColourDia.copyMode);
    for (QWidget* w : std::initializer_list<QWidget*>{f.Copy, f.Undo, f.makeAll, f.ColourButton})
      EXPECT_TRUE(w->isVisible());
    f.Cancel->click();
  }));
}

TEST_P(ColourDiaTest, TheMouseMoveGoesThroughTheProgramsVersion) {
  Build({Red, Yellow});
  // Starting from the installed set changes one function and leaves the others working as before.
  ProgramVariants set = InstalledVariants();
  std::vector<IntPoint> moves;
  set.nest.ColourDiaShape1MouseMove = [&moves](IntPoint p) { moves.push_back(p); };
  const ProgramVariants old = InstallProgramVariants(set);
  IntPoint to;
  EXPECT_FALSE(Run([&to](TColourDia& f) {
    // The point is worked out inside the dialog, where its view is set, and kept outside for the
    // checks after it has closed.
    to = At(1);
    Mouse(f.Shape1, QEvent::MouseButtonPress, At(0));
    Mouse(f.Shape1, QEvent::MouseMove, to);
    Mouse(f.Shape1, QEvent::MouseButtonRelease, to);
    // The press alone has painted item 0. Item 1 stays Yellow because the replacement records the
    // moves without extending the box.
    EXPECT_EQ((std::vector<uint32_t>{Blue, Yellow}), Working());
    f.Cancel->click();
  }));
  // The old set goes back before the assertion, which would leave the test early on failure. The
  // replacement also refers to the local moves and must not outlive it.
  InstallProgramVariants(old);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(to.x, moves.back().x);
  EXPECT_EQ(to.y, moves.back().y);
}

// A region holds more pieces than a colour list can: the list keeps the first 1,000 in
// reverse, and the rebuild gives the rest the first entry, as it does for any short list.
TEST(ColourDiaStore, MorePiecesThanAColourListHolds) {
  ResetPattern();
  PatternRegion* r = NewRegion(0);
  AppendRegion(r);
  AddPattern(r);
  constexpr int Pieces = 1001;
  for (int k = 0; k < Pieces; ++k) {
    PatternBoundary* piece = nullptr;
    NewBoundary(piece);
    // The colour is the number of the piece, so an entry of the list shows directly which piece it
    // came from.
    piece->colour = static_cast<uint32_t>(k);
    AppendPiece(r->pattern, piece);
  }
  uitest::AnswerMessage("2 in NewRegionColor 1001", platform::mrOk);
  StoreColourDiaColours(true);
  ASSERT_NE(nullptr, r->colours);
  ASSERT_EQ(1000, r->colours->count);
  // Pieces 0 to 999 are kept in reverse, so entry i holds 999 - i, and the colour of piece 1000 is
  // dropped.
  EXPECT_EQ(0u, r->colours->colors[999]);
  EXPECT_EQ(999u, r->colours->colors[0]);
  ApplyRegionColours();
  const PatternBoundary* last = r->pattern->pieces;
  while (last->next)
    last = last->next;
  // Piece 1000 has no entry of its own and takes entry 0, which is 999, in place of its former
  // 1000.
  EXPECT_EQ(999u, last->colour);
  ResetPattern();
}

// The Window menu's command runs the dialog over the design view's picture; OK marks the
// layout modified.
TEST(ColourDiaCommand, ColourPanelsRunsOnTheDesignViewAndMarksTheLayoutModified) {
  uitest::ResetModalDriver();
  {
    sailtest::MessageLog quiet;
    // A sail shape has to exist before GetSurfacePoint can place the panel's corners on it. The
    // inner block ends the message log once the shape is made.
    sailtest::DefaultSailOfType(SailTypeJib);
    RecalcSailShape();
  }
  InitDesignView(nullptr);
  DesignView.clientWidth = DesignView.clientHeight = 402;
  DesignView.drawRect = IntRect{1, 1, 401, 401};
  DesignView.visible = DesignView.ready = true;
  PanelLayout.status.modified = 0;
  EXPECT_FALSE(ColourPanelsCommand()); // no panels: no dialog
  EXPECT_EQ(0, PanelLayout.status.modified);

  // The group is a local one, which is enough here because the test checks the panel's colour and
  // not a stored list.
  PanelGroupRec group;
  Panel3D* p = NewPanel(2, group);
  for (int i = 1; i <= 2; ++i) {
    // The points sit at 0.2 and 0.8 along the first parameter, with the bottom at 0.2 and the top
    // at 0.4 of the second, so the panel has an area to show.
    GetSurfacePoint(BottomPt(p, i).surface.point, 0.2 + 0.6 * (i - 1), 0.2);
    GetSurfacePoint(TopPt(p, i).surface.point, 0.2 + 0.6 * (i - 1), 0.4);
  }
  LastChosenColour.set(static_cast<int32_t>(Blue));
  p->colour = Red;
  uitest::Answer(
      [](platform::Form& f) {
        EXPECT_FALSE(ColourDia.patternMode);
        // The assertion stops the handler before it uses the controls if the design view's picture
        // was not taken over.
        ASSERT_NE(nullptr, ColourDia.view.displayList);
        dynamic_cast<TColourDia&>(f).makeAll->onClick();
        dynamic_cast<TColourDia&>(f).Ok->click();
      },
      "TColourDia");
  EXPECT_TRUE(ColourPanelsCommand());
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(Blue, p->colour);
  KillDisplayList(&DesignView.view);
}

} // namespace
