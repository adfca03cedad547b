#include "nesting/tests/NestWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "core/Units.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestMouse.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "nesting/korvidScreenForm.h"
#include "platform/ui/CanvasImage.h"
#include "testing/PanelBuilders.h"
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace {

// Records the popups the window is asked to open.
class PopupHost : public KorvidHost {
public:
  bool Showing() const override { return true; }
  void Invalidate(const IntRect&) override {}
  void CanvasChanged() override {}
  void ControlsChanged() override {}
  platform::ScreenPoint ClientToScreen(const platform::ScreenPoint& p) const override {
    return {p.x + 100, p.y + 50};
  }
  void CloseWindow() override {}
  void Popup(const std::string& menu, const platform::ScreenPoint& p) override {
    popups.push_back(menu + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string> popups;
};

// The nesting window's logic on a 1600 x 1000 screen, a fabric 1000 mm wide, fit mode.
class NestMouse : public NestWindowFixture {
protected:
  void SetUp() override {
    NestWindowFixture::SetUp();
    Fabric1078.set(0);
    DisplayFlag.set(0);
    LengthUnit.set(0);
    Decimals.set(1);
    PanelsInPanels.set(0);
    CreateWindow();
    InstallNestMouse();
  }

  static Panel2D* Rect(double x, double y, double w, double h, int32_t group = 0) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->colour = 0x0000FF;
    p->group = group;
    return testsupport::AddToNest(p);
  }

  // The nest shown as a load shows it, painted, its first state in the undo ring.
  static void Show() { ShowAsLoaded(true); }

  static IntPoint At(const Point2D& world) {
    IntPoint s;
    WorldToScreen(&NestView, world, s);
    return s;
  }
  static IntPoint Centre(const Panel2D* p) {
    return At({(p->box.xMin + p->box.xMax) / 2, (p->box.yMin + p->box.yMax) / 2});
  }

  // Mouse events on the drawing area at client points.
  static int Top() { return Korvid.drawingArea.Top; }
  static void Down(IntPoint p, int shift = 0, int button = KorvidLeftButton) {
    KorvidEventHandlers.Shape1MouseDown(button, shift, p.x - Korvid.Shape1.Left, p.y - Top());
  }
  static void Move(IntPoint p, int shift = KorvidLeftHeld) {
    KorvidEventHandlers.Shape1MouseMove(shift, p.x - Korvid.Shape1.Left, p.y - Top());
  }
  static void Up(IntPoint p, int button = KorvidLeftButton) {
    KorvidEventHandlers.Shape1MouseUp(button, 0, p.x - Korvid.Shape1.Left, p.y - Top());
  }
  // A drag of the left button from `from` by (dx, dy) pixels, in a few steps.
  static void Drag(IntPoint from, int dx, int dy, int shift = 0) {
    Down(from, shift);
    for (int i = 0; i <= 4; ++i)
      Move({from.x + dx * i / 4, from.y + dy * i / 4}, KorvidLeftHeld | shift);
    Up({from.x + dx, from.y + dy});
  }

  static QImage Snapshot() { return platform::CanvasImage(KorvidCanvas).copy(); }
  static int Snapshots() { return CurrentNestUndo->stepCount; }
  static std::vector<bool> Selection() {
    std::vector<bool> s;
    for (const Panel2D* p = NestList; p; p = p->next)
      s.push_back(p->selected != 0);
    return s;
  }
};

TEST_F(NestMouse, AClickSelectsAPanelWithItsGroupAndShiftTogglesIt) {
  Panel2D* a = Rect(500, 100, 200, 200, 5);
  Panel2D* b = Rect(800, 100, 200, 200, 5);
  Panel2D* c = Rect(1100, 100, 200, 200);
  Show();
  struct Step {
    Panel2D* panel; // nil: empty fabric
    int shift;
    std::vector<bool> selected;
  } steps[] = {
      {c, 0, {false, false, true}},
      {a, 0, {true, true, false}},
      {c, KorvidShift, {true, true, true}},
      {b, 0, {true, true, true}}, // a selected panel keeps the rest for a drag
      {b, KorvidShift, {false, false, true}},
      {nullptr, 0, {false, false, false}},
  };
  for (const Step& s : steps) {
    IntPoint p = s.panel ? Centre(s.panel) : At({1500, 900});
    Down(p, s.shift);
    Up(p);
    EXPECT_EQ(s.selected, Selection()) << (s.panel ? s.panel->origin.x : 0) << " " << s.shift;
  }
  EXPECT_EQ(1, Snapshots()); // clicks change no place
  EXPECT_EQ(0, NestDocStatus.modified);
}

TEST_F(NestMouse, ARubberBandSelectsTheGroupsItTouchesAndDropsThemWhenItShrinks) {
  Rect(500, 100, 200, 200, 5);
  Rect(800, 600, 200, 200, 5);
  Rect(1100, 100, 200, 200);
  Show();
  const QImage before = Snapshot();
  IntPoint origin = At({300, 50});
  Down(origin);
  EXPECT_TRUE(Korvid.bandActive);
  struct Step {
    Point2D corner;
    std::vector<bool> selected;
  } steps[] = {
      {{400, 250}, {false, false, false}},
      {{600, 250}, {true, true, false}}, // one member of the group is enough
      {{1200, 250}, {true, true, true}},
      {{600, 250}, {true, true, false}},
      {{400, 250}, {false, false, false}},
  };
  for (const Step& s : steps) {
    Move(At(s.corner));
    EXPECT_EQ(s.selected, Selection()) << s.corner.x;
  }
  Up(At({400, 250}));
  EXPECT_FALSE(Korvid.bandActive);
  // The band was drawn in XOR: once removed, nothing of it is left.
  EXPECT_TRUE(before == Snapshot());
}

TEST_F(NestMouse, ADragMovesTheSelectionOnceAndStaysOnTheFabric) {
  struct Case {
    const char* what;
    Point2D by; // mm
    int button;
    Point2D xMinYMin; // where the panel's envelope box starts, within a pixel
  } cases[] = {
      {"free", {400, -200}, KorvidLeftButton, {1400, 300}},
      {"past the far edge", {0, 500}, KorvidLeftButton, {1000, 800}},
      {"past the near edge", {0, -800}, KorvidLeftButton, {1000, 0}},
      {"past the fabric start", {-1500, 0}, KorvidLeftButton, {0, 500}},
      {"right button: along only", {400, -200}, KorvidRightButton, {1400, 500}},
  };
  for (const Case& c : cases) {
    Panel2D* p = Rect(1000, 500, 200, 200);
    Panel2D* other = Rect(3000, 0, 200, 200);
    Show();
    ClearDocStatus(NestDocStatus);
    const double mmPerPixel = 1 / NestView.a22;
    IntPoint from = Centre(p);
    int dx = static_cast<int>(std::lround(c.by.x * NestView.a11));
    int dy = static_cast<int>(std::lround(-c.by.y * NestView.a22));
    int held = c.button == KorvidRightButton ? KorvidRightHeld : KorvidLeftHeld;
    Down(from, 0, c.button);
    for (int i = 0; i <= 4; ++i)
      Move({from.x + dx * i / 4, from.y + dy * i / 4}, held);
    Up({from.x + dx, from.y + dy}, c.button);
    EXPECT_NEAR(c.xMinYMin.x, p->envelopeBox.xMin, 1.5 * mmPerPixel) << c.what;
    EXPECT_NEAR(c.xMinYMin.y, p->envelopeBox.yMin, 1.5 * mmPerPixel) << c.what;
    EXPECT_GE(p->envelopeBox.xMin, 0) << c.what;
    EXPECT_GE(p->envelopeBox.yMin, 0) << c.what;
    EXPECT_LE(p->envelopeBox.yMax, 1000) << c.what;
    EXPECT_EQ(3000, other->origin.x) << c.what;
    EXPECT_EQ(2, Snapshots()) << c.what;
    EXPECT_EQ(1, NestDocStatus.modified) << c.what;
    EXPECT_TRUE(NestBackupPending) << c.what;
    EXPECT_EQ(nullptr, Korvid.dragList) << c.what;
    ClearAllNestUndo();
    KillPanelList(NestList);
    NestBackupPending = false;
  }
}

TEST_F(NestMouse, OutlinesDraggedFarOffTheStripGoBackAndTheReleaseMovesNothing) {
  Panel2D* p = Rect(1000, 500, 200, 200);
  Show();
  IntPoint from = Centre(p);
  Down(from);
  const QImage pressed = Snapshot();
  Move(from);                      // the drag starts: nothing drawn yet
  Move({from.x + 30, from.y + 5}); // outlines at the new place
  EXPECT_FALSE(pressed == Snapshot());
  int farAbove = Korvid.dragBounds.Top - 81 - Top();
  Move({from.x + 60, farAbove + Top()});
  EXPECT_EQ(from.x, Korvid.currentPoint.x);
  EXPECT_EQ(from.y, Korvid.currentPoint.y);
  Up({from.x + 60, farAbove + Top()});
  // The outlines, drawn a second time, are gone without a trace.
  EXPECT_TRUE(pressed == Snapshot());
  EXPECT_EQ(1000, p->origin.x);
  EXPECT_EQ(500, p->origin.y);
  EXPECT_EQ(1, Snapshots());
  EXPECT_EQ(0, NestDocStatus.modified);

  // Within 80 pixels of the strip the outlines stay, held at its edge.
  Down(from);
  Move(from);
  Move({from.x, Korvid.dragBounds.Top - 79});
  ASSERT_NE(nullptr, Korvid.dragList);
  EXPECT_EQ(Korvid.dragBounds.Top, Korvid.dragList->bounds.Top);
  Up({from.x, Korvid.dragBounds.Top - 79});
  EXPECT_NEAR(1000, p->envelopeBox.yMax, 1e-6);
  EXPECT_EQ(2, Snapshots());
}

TEST_F(NestMouse, ACtrlDragStopsWhereThePanelTouchesAnother) {
  PanelGap.set(20);
  Panel2D* a = Rect(500, 300, 200, 200);
  Panel2D* b = Rect(1000, 300, 200, 200);
  Rect(3000, 300, 100, 100);
  Show();
  UpdateAllPanelEnvelopes();
  CalcAllPanel2DPolyPoints();
  const RealRect start = a->box;
  IntPoint from = Centre(a);
  int dx = static_cast<int>(std::lround(500 * NestView.a11)); // well into b
  Down(from, KorvidCtrl);
  Move(from, KorvidLeftHeld | KorvidCtrl);
  Move({from.x + dx / 2, from.y}, KorvidLeftHeld | KorvidCtrl);
  EXPECT_EQ(nullptr, Korvid.contactOutline); // not there yet
  Move({from.x + dx, from.y}, KorvidLeftHeld | KorvidCtrl);
  ASSERT_NE(nullptr, Korvid.contactOutline);
  // The outline of the panel still follows the mouse while the contact outline shows.
  EXPECT_GT(a->polygon->bounds.Right, Korvid.contactOutline->bounds.Right);
  Up({from.x + dx, from.y});
  EXPECT_EQ(nullptr, Korvid.contactOutline);
  // Compaction boxes touch: the panel gap lies between the cut lines.
  EXPECT_NEAR(b->box.xMin, a->box.xMax, 0.001);
  EXPECT_NEAR(start.yMin, a->box.yMin, 1e-6);
  EXPECT_FALSE(PanelsOverlap(a, b, true));
  EXPECT_EQ(2, Snapshots());

  // Without a contact the Ctrl-drag puts the panel where it was let go.
  IntPoint down = Centre(a);
  Drag(down, 0, -20, KorvidCtrl);
  EXPECT_NEAR(b->box.xMin, a->box.xMax, 0.001);
  EXPECT_NEAR(start.yMin + 20 / NestView.a22, a->box.yMin, 1e-6);
  EXPECT_EQ(3, Snapshots());
}

TEST_F(NestMouse, RotationByMouseStaysWithinHalfATurnEitherWay) {
  Panel2D* a = Rect(1000, 300, 300, 300);
  Panel2D* b = Rect(2000, 300, 300, 300);
  Show();
  // Two panels: refused, nothing armed.
  a->selected = b->selected = 1;
  uitest::AnswerMessage("more than one panel selected", platform::mrOk);
  ArmMouseRotation(800, 300);
  EXPECT_EQ(std::vector<std::string>{"more than one panel selected"}, uitest::ShownMessages());
  EXPECT_EQ(0, Korvid.mouseMode);
  b->selected = 0;

  IntPoint centre = At(a->labelPoint);
  const QImage before = Snapshot();
  ArmMouseRotation(centre.x + 100, centre.y);
  EXPECT_EQ(1, Korvid.mouseMode);
  EXPECT_FALSE(before == Snapshot());
  // The line follows the mouse; drawn again where it is, it is gone.
  Move({centre.x + 100, centre.y + 3}, 0);
  DrawRotateLine(Korvid.currentPoint);
  EXPECT_TRUE(before == Snapshot());
  DrawRotateLine(Korvid.currentPoint);

  Down({centre.x + 100, centre.y + 3});
  EXPECT_EQ(2, Korvid.mouseMode);
  double previous = 0;
  for (int step = 1; step <= 12; ++step) {
    double turn = step * 30 - 10;
    double t = (turn + 1.7) * std::acos(-1.0) / 180;
    Move({centre.x + static_cast<int>(std::lround(100 * std::cos(t))),
          centre.y + 3 + static_cast<int>(std::lround(100 * std::sin(t)))},
         KorvidLeftHeld);
    double expected = turn > 180 ? turn - 360 : turn;
    EXPECT_LE(std::fabs(a->rotation), 180) << step;
    EXPECT_NEAR(expected, a->rotation, 2) << step;
    EXPECT_NE(previous, a->rotation);
    previous = a->rotation;
  }
  EXPECT_EQ(0, b->rotation);
  Up(Korvid.currentPoint);
  EXPECT_EQ(0, Korvid.mouseMode);
  EXPECT_EQ(2, Snapshots());

  // Let go outside the drawing area, the rotation ends the same way with a second snapshot.
  const double turned = a->rotation;
  ArmMouseRotation(centre.x + 100, centre.y);
  KorvidEventHandlers.FormMouseDown(KorvidLeftButton, 0, centre.x + 100, centre.y);
  KorvidEventHandlers.FormMouseMove(KorvidLeftHeld, centre.x, centre.y + 100);
  EXPECT_NEAR(turned + 90, a->rotation, 2);
  KorvidEventHandlers.formMouseUp(KorvidLeftButton, 0, centre.x, Korvid.ClientHeight - 5);
  EXPECT_EQ(0, Korvid.mouseMode);
  EXPECT_EQ(4, Snapshots());
}

TEST_F(NestMouse, ARightDragLeavesTheAreaAndStillMovesAlongTheFabric) {
  Panel2D* p = Rect(1000, 100, 200, 200);
  Show();
  IntPoint from = Centre(p);
  Down(from, 0, KorvidRightButton);
  Move(from, KorvidRightHeld);
  ASSERT_NE(nullptr, Korvid.dragList);
  const int outlineTop = Korvid.dragList->bounds.Top;
  // Below the drawing area the window passes its own moves on.
  int below = Korvid.drawingArea.Bottom + 40;
  KorvidEventHandlers.FormMouseMove(KorvidRightHeld, from.x + 50, below);
  EXPECT_EQ(outlineTop, Korvid.dragList->bounds.Top); // the outline keeps its height too
  KorvidEventHandlers.formMouseUp(KorvidRightButton, 0, from.x + 50, below);
  EXPECT_NEAR(1000 + 50 / NestView.a11, p->origin.x, 1e-6);
  EXPECT_EQ(100, p->origin.y);
  EXPECT_EQ(2, Snapshots());
}

TEST_F(NestMouse, ARightClickOnTheSelectionOpensThePopupMenu) {
  PopupHost host;
  SetKorvidHost(&host);
  Panel2D* p = Rect(1000, 100, 200, 200);
  Show();
  IntPoint at = Centre(p);
  Down(at, 0, KorvidRightButton);
  Up(at, KorvidRightButton);
  Down(At({2000, 800}), 0, KorvidRightButton); // empty fabric: a band, and no selection
  Up(At({2000, 800}), KorvidRightButton);
  ASSERT_EQ(1u, host.popups.size());
  EXPECT_EQ("PopupMenu1 " + std::to_string(at.x + 100) + "," +
                std::to_string(at.y - Top() + Korvid.Shape1.Top + 50),
            host.popups[0]);
  SetKorvidHost(nullptr);
}

TEST_F(NestMouse, TheStatusBarShowsTheCursorOnTheFabric) {
  Show();
  Move(At({500, 250}), 0);
  EXPECT_EQ("", Korvid.Status[7].Text); // no panels
  Rect(1000, 100, 200, 200);
  Show();
  struct Case {
    Point2D at;
    double x, y;
  } cases[] = {{{500, 250}, 500, 250}, {{-200, -100}, 0, 0}};
  for (const Case& c : cases) {
    IntPoint s = At(c.at);
    Move(s, 0);
    // Shape1's own coordinates: a pixel above the drawing area's.
    Point2D w;
    ScreenToWorld(&NestView, {s.x, s.y - 1}, w);
    std::string x, y;
    LengthToStr(0, 1, 0, c.x == 0 ? 0 : w.x, x);
    LengthToStr(0, 1, 0, c.y == 0 ? 0 : w.y, y);
    EXPECT_EQ(x, Korvid.Status[7].Text);
    EXPECT_EQ(y, Korvid.Status[9].Text);
    EXPECT_NEAR(c.x, c.x == 0 ? 0 : w.x, 5);
  }
}

TEST_F(NestMouse, AGesturePickedOnAPanelSurvivesThePanelsDeletion) {
  Panel2D* a = Rect(1000, 100, 200, 200);
  Rect(2000, 100, 200, 200);
  Show();
  IntPoint at = Centre(a);
  Down(at);
  Up(at);
  DeleteSelectedPanels();
  SelectAllPanels(true);
  // Shift on empty fabric starts no band; a Ctrl-drag must not reach the freed panel.
  IntPoint empty = At({3000, 800});
  Drag(empty, 20, 0, KorvidShift | KorvidCtrl);
  EXPECT_NEAR(2000 + 20 / NestView.a11, NestList->origin.x, 1e-6);
}

TEST_F(NestMouse, CtrlPressedDuringADragKeepsTheKindOfDragItBeganAs) {
  Panel2D* p = Rect(1000, 300, 200, 200);
  Show();
  IntPoint from = Centre(p);
  Down(from);
  Move(from);
  Move({from.x + 10, from.y}, KorvidLeftHeld | KorvidCtrl);
  Move({from.x + 20, from.y}, KorvidLeftHeld | KorvidCtrl);
  Up({from.x + 20, from.y});
  EXPECT_NEAR(1000 + 20 / NestView.a11, p->origin.x, 1e-6);
  ASSERT_NE(nullptr, p->envelopeList);
  EXPECT_NEAR(1000 + 20 / NestView.a11, p->envelopeBox.xMin, 1e-6);
  EXPECT_FALSE(Korvid.snapSaved);
}

// The window itself on the offscreen screen, with the mouse and keys as the user gives them.
class NestMouseWindow : public NestMouse {
protected:
  void SetUp() override {
    NestMouse::SetUp();
    Tkorvid& f = korvidForm();
    SetKorvidHost(&f);
    InitKorvidLayout();
    KorvidFormCreate();
    InstallNestMouse();
    f.SyncControls();
  }
  void TearDown() override {
    korvidForm().hide();
    QApplication::processEvents();
    NestMouse::TearDown();
  }
  static void Send(QEvent::Type type, IntPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* client = korvidForm().client;
    QPoint p(at.x, at.y);
    QMouseEvent e(type, p, client->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  }
};

TEST_F(NestMouseWindow, TheUserDragsAPanelAlongTheFabricWithTheRightButton) {
  Panel2D* p = Rect(1000, 300, 300, 300);
  Show();
  korvidForm().show();
  QApplication::processEvents();
  IntPoint from = Centre(p);
  Send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(1, p->selected);
  for (int i = 0; i <= 4; ++i)
    Send(QEvent::MouseMove, {from.x + 10 * i, from.y + 7 * i}, Qt::NoButton, Qt::RightButton);
  Send(QEvent::MouseButtonRelease, {from.x + 40, from.y + 28}, Qt::RightButton, Qt::NoButton);
  EXPECT_NEAR(1000 + 40 / NestView.a11, p->origin.x, 1e-6);
  EXPECT_EQ(300, p->origin.y);
  EXPECT_EQ(2, Snapshots());
}

} // namespace
