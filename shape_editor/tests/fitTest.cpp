/*
 * Tests the shaping window and the editor state behind it. Panels are put in the nest, a callback
 * answers the window and works its controls, and then the panel geometry, the view, the print or
 * the saved file is checked. Other tests skip the window and call the fit:: handlers directly
 * after OpenShapeEditor. Both routes act on the same globals, ShapeEditor, FitWin and ShapeMouse,
 * so a setting changed in one test can reach the next unless it is put back. An answer has to be
 * registered before the call that shows its window.
 */
#include "shape_editor/fit.h"

// Before Qt: the nest undo ring has a field that Qt's keywords would take.
#include "nesting/NestUndo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "nesting/korvidScreen.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportPrefsForms.h"
#include "platform/ui/Text.h"
#include "shape_editor/RoundCorner.h"
#include "shape_editor/fitForm.h"
#include "shape_editor/tests/ShapeFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::mrNone;

// Extends the shape fixture with the window's own canvas and with OnWindow, which answers the
// window. ProgramTest builds on it to run the same window from a menu command.
class WindowTest : public ShapeFixture {
protected:
  void SetUp() override {
    ShapeFixture::SetUp();
    fitshap().BindEditor(); // this test draws on the window's canvas
  }
  void TearDown() override { ShapeFixture::TearDown(); }

  // The shaping window answered by `act`.
  // The window is kept, and its length check with it: each test finds it cleared.
  static void OnWindow(std::function<void(Tfitshap&)> act) {
    // The lambda holds its own copy of act, because it runs after OnWindow has returned. Whatever
    // act itself captures by reference must live until the window closes, which locals of the test
    // body do.
    uitest::Answer(
        [act](platform::Form& f) {
          // The cast is not checked at run time; it holds only because the answer is registered
          // under the name of this very form.
          auto& shaping = static_cast<Tfitshap&>(f);
          // A click runs the button's clicked handler as a user's click does; setChecked would
          // change the mark without it.
          if (shaping.L->isChecked()) shaping.L->click();
          act(shaping);
        },
        "Tfitshap");
  }
};

// The second panel is a text panel, which the window does not offer. That leaves one panel to step
// through, hence the disabled bar with a maximum of 1.
TEST_F(WindowTest, OneOfferedPanelDisablesThePanelScrollBar) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Panel2D* text = Rect(200, 0, 100, 50, 2);
  text->panelKind = TextPanel;
  OnWindow([](Tfitshap& f) {
    EXPECT_FALSE(f.PanelScroll->isEnabled());
    EXPECT_EQ(f.PanelScroll->maximum(), 1);
    EXPECT_EQ(f.windowTitle(), "shaping");
    f.Cancel->click();
  });
  EXPECT_FALSE(EditPanelShape(p));
  EXPECT_FALSE(EditPanelShape(nullptr));
}

// The number decides first, so the 5s come before 3 and 1. Among the 5s the names run downwards: B
// gets 1, A gets 2, then the two unnamed ones, where the blue panel of the later row gets 3 and
// the ordinary one 4. The text panel's 9 would lead, but it is not offered and keeps 0.
TEST_F(WindowTest, SortPanelsOffersByDescendingNumberThenName) {
  struct Row {
    uint16_t number;
    const char* name;
    int16_t kind;
    int expected; // order index; 0 when not offered
  };
  // Unnamed panels of one number: the later in the nest first.
  const Row rows[] = {{3, "", OrdinaryPanel, 5}, {5, "B", OrdinaryPanel, 1},
                      {5, "", OrdinaryPanel, 4}, {5, "A", OrdinaryPanel, 2},
                      {9, "", TextPanel, 0},     {5, "", BluePanel, 3},
                      {1, "Z", OrdinaryPanel, 6}};
  std::vector<Panel2D*> panels;
  for (const Row& r : rows) {
    // Steps of 150 with a width of 100 leave a gap of 50 between neighbours.
    Panel2D* p = Rect(panels.size() * 150.0, 0, 100, 50, r.number);
    if (*r.name) p->name = new std::string(r.name);
    p->panelKind = r.kind;
    panels.push_back(p);
  }
  EXPECT_EQ(SortPanels(), 6);
  for (size_t i = 0; i < panels.size(); ++i)
    EXPECT_EQ(EditorPanel(panels[i]).orderIndex, rows[i].expected) << "row " << i;

  // Only the panels selected in the nest when the box is unchecked.
  panels[0]->selected = panels[3]->selected = 1;
  // The indices are counted afresh over the offered panels. Row 3, numbered 5, goes from 2 to 1,
  // and row 0, numbered 3, goes from 5 to 2.
  ShapeEditor.showAllChecked = false;
  EXPECT_EQ(SortPanels(), 2);
  EXPECT_EQ(EditorPanel(panels[3]).orderIndex, 1);
  EXPECT_EQ(EditorPanel(panels[0]).orderIndex, 2);
  // The flag lives in the global editor, so it is put back before the test ends.
  ShapeEditor.showAllChecked = true;
  for (Panel2D* p : panels)
    ForgetEditorPanel(p);
}

// Panel a has the higher number and so comes first in the order, with b at position 2. Both are
// rectangles, so the second side of one has its counterpart in the second side of the other.
TEST_F(WindowTest, SteppingKeepsTheSameSideOnAPanelBuiltAlike) {
  Panel2D* a = Rect(0, 0, 100, 50, 2);
  Panel2D* b = Rect(200, 0, 80, 40, 1);
  OpenShapeEditor(a);
  ShapeEditor.curve = Side(a, 2);
  fit::PanelScrollChange(2);
  EXPECT_EQ(ShapeEditor.panel, b);
  EXPECT_EQ(ShapeEditor.curve, Side(b, 2));
  EXPECT_EQ(FitWin.PanelNum, GetPanelLabel(b));
  // The handler was called directly above, without a scroll bar moving, so the position is set by
  // hand. PageUp then goes from 2 to 1, and from 1 it has nowhere to go.
  FitWin.PanelScroll.Position = 2;
  fit::FormKeyDown(ShapeKey::PageUp, 0);
  EXPECT_EQ(ShapeEditor.panel, a);
  fit::FormKeyDown(ShapeKey::PageUp, 0); // not below the first
  EXPECT_EQ(ShapeEditor.panel, a);
}

// Changes a point on each of two panels within one visit to the window, so that Cancel has to
// restore the panel left behind as well as the one on show.
TEST_F(WindowTest, CancelClosesTheToolbarFirstThenRestoresEverything) {
  Panel2D* a = Rect(0, 0, 100, 50, 2);
  Panel2D* b = Rect(200, 0, 100, 50, 1);
  OnWindow([&](Tfitshap& f) {
    f.Add->click();
    EXPECT_TRUE(f.Panel2->isVisibleTo(&f));
    ShapeEditor.curve = a->firstCurve;
    ShapeEditor.atStart = false;
    SetPointXY({130, 0}, false);
    // Position 2 is b, since a has the higher number. The current side and its end carry over, so
    // the next SetPointXY moves the end of b's first side.
    f.PanelScroll->setValue(2);
    EXPECT_EQ(ShapeEditor.panel, b);
    SetPointXY({150, 0}, false);
    f.Cancel->click();
    EXPECT_EQ(f.ModalResult(), mrNone) << "the first Cancel only closes the toolbar";
    EXPECT_FALSE(f.Panel2->isVisibleTo(&f));
    f.Cancel->click();
  });
  EXPECT_FALSE(EditPanelShape(a));
  // The ends are back at 100, from 130 on a and 150 on b. Panel b was placed at x = 200, so the
  // 100 also shows that curve points are relative to the panel and not to the fabric.
  EXPECT_EQ(a->firstCurve->endPoint.x, 100);
  EXPECT_EQ(b->firstCurve->next->startPoint.x, 100);
}

TEST_F(WindowTest, AddToolSizesOutsideTheirLimitsAreReset) {
  struct Case {
    double value;
    bool kept;
  };
  Panel2D* p = Rect(0, 0, 100, 50);
  // The limits themselves are valid: 1 and 10000 are kept, while 0.5 and 20000 give way to each
  // size's own default, 100 for radius and width, 50 for height and 20 for thickness.
  for (const Case& k : {Case{0.5, false}, Case{20000, false}, Case{1, true}, Case{10000, true}}) {
    ShapeEditor.addRadius = ShapeEditor.addWidth = ShapeEditor.addHeight =
        ShapeEditor.addThickness = k.value;
    OpenShapeEditor(p);
    CloseShapeEditor(false);
    EXPECT_EQ(ShapeEditor.addRadius, k.kept ? k.value : 100) << k.value;
    EXPECT_EQ(ShapeEditor.addWidth, k.kept ? k.value : 100);
    EXPECT_EQ(ShapeEditor.addHeight, k.kept ? k.value : 50);
    EXPECT_EQ(ShapeEditor.addThickness, k.kept ? k.value : 20);
  }
}

// The add toolbar and the two length modes show pictures, each its own, with their hints:
// no sign ("+", "/", "L", "~") standing in for one.
TEST_F(WindowTest, TheToolsShowTheirPictures) {
  Tfitshap& f = fitshap();
  // Searching for the buttons instead of naming them means that a tool added to the toolbar later
  // is checked too.
  const QList<QPushButton*> tools = f.Panel2->findChildren<QPushButton*>();
  std::vector<const QPushButton*> buttons(tools.begin(), tools.end());
  // The length buttons must not be children of Panel2 as well: a button listed twice would be
  // compared with itself and fail.
  buttons.push_back(f.lengthSameDir);
  buttons.push_back(f.lengthNotSameDir);
  std::vector<std::pair<std::string, QImage>> pictures;
  for (const QPushButton* b : buttons) {
    const std::string name = b->objectName().toStdString();
    EXPECT_EQ("", b->text().toStdString()) << name;
    EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    // Ends the test at once, as a missing icon gives a null image and comparing that with the
    // others would say nothing.
    ASSERT_FALSE(b->icon().isNull()) << name;
    const QImage image = b->icon().pixmap(b->iconSize()).toImage();
    for (const auto& [other, seen] : pictures)
      EXPECT_NE(seen, image) << name << " shows the picture of " << other;
    pictures.emplace_back(name, image);
  }
  EXPECT_FALSE(pictures.empty());
}

// The wheel is turned twice at the same pixel, first while a corner is being dragged, where scale
// and zoomed flag must stay as they are, then after the release, where one notch of 120 enlarges
// the view by 1.2.
TEST_F(WindowTest, TheWheelZoomsAboutTheMouseExceptDuringADrag) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  IntPoint m = Screen({50, 25});
  const double scale = ShapeEditor.view.a11;
  ShapeEditor.ctrlRequired = false;
  IntPoint corner = Screen({100, 0});
  ShapeMouseDown(ShapeLeftButton, 0, corner.x, corner.y);
  // The checks that follow mean something only if the press really started a drag.
  ASSERT_TRUE(ShapeDragRunning());
  fit::FormMouseWheel(120, 0, m.x, m.y);
  EXPECT_EQ(ShapeEditor.view.a11, scale);
  EXPECT_FALSE(ShapeEditor.zoomed);
  ShapeMouseUp(ShapeLeftButton, 0, corner.x, corner.y);
  fit::FormMouseWheel(120, 0, m.x, m.y);
  EXPECT_NEAR(ShapeEditor.view.a11, scale * 1.2, 1e-9);
  EXPECT_TRUE(ShapeEditor.zoomed);
  // The pixel m lay over (50, 25) before the zoom and must still do so. The tolerance of 0.5
  // allows for m being rounded to whole pixels.
  Point2D w;
  ScreenToWorld(&ShapeEditor.view, m, w);
  EXPECT_NEAR(w.x, 50, 0.5);
  EXPECT_NEAR(w.y, 25, 0.5);
  // The zoom stays through a redraw.
  KillDisplayList(&ShapeEditor.view);
  RedrawShapeWindow();
  EXPECT_NEAR(ShapeEditor.view.a11, scale * 1.2, 1e-9);
}

// Ctrl while a zoom box is dragged centres the box on its first corner: the view is centred
// there and, the box being twice as wide, zoomed half as far.
TEST_F(WindowTest, CtrlCentresTheZoomBoxOnItsFirstCorner) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  EXPECT_FALSE(fit::FormKeyDown(ShapeKey::Ctrl, 0)); // no box being dragged
  for (bool centred : {false, true}) {
    fit::unzoom2Click();
    // A copy, because the zoom overwrites ShapeEditor.view and the expected values are worked out
    // from the view before it.
    const ViewRec before = ShapeEditor.view;
    const IntPoint first = Screen({50, 25}), mouse = Screen({70, 35});
    IntPoint other = mouse;
    // Works out the corner that the dragged box will really have, with the window's proportions,
    // since the box need not end at the mouse. Its width is the base for the expected scale below.
    KeepBoxAspect(first, ShapeEditor.drawRect, other);
    const int boxWidth = std::abs(other.x - first.x);
    fit::zoom2Click();
    fit::Shape1MouseDown(ShapeLeftButton, 0, first.x, first.y);
    fit::Shape1MouseMove(0, mouse.x, mouse.y);
    if (centred) {
      EXPECT_TRUE(fit::FormKeyDown(ShapeKey::Ctrl, 0));
    }
    fit::Shape1MouseUp(ShapeLeftButton, 0, mouse.x, mouse.y);
    // The flag is global and Ctrl has set it, so it is cleared before it can affect a later box.
    CentredZoomBox = false;
    EXPECT_TRUE(ShapeEditor.zoomed);
    const IntRect& r = ShapeEditor.drawRect;
    Point2D middle, expected;
    ScreenToWorld(&ShapeEditor.view, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, middle);
    // ScreenToWorld takes a pointer to a view that is not const, so it gets a second copy instead
    // of before itself.
    ViewRec old = before;
    ScreenToWorld(&old,
                  centred ? first : IntPoint{(first.x + other.x) / 2, (first.y + other.y) / 2},
                  expected);
    EXPECT_NEAR(middle.x, expected.x, 0.5) << centred;
    EXPECT_NEAR(middle.y, expected.y, 0.5) << centred;
    // The scale grows by window width over box width. With a window 600 wide and a box 60 wide
    // that is 10 times, and with Ctrl, where the box counts as 120 wide, 5 times. One percent is
    // allowed for whole pixels.
    EXPECT_NEAR(ShapeEditor.view.a11,
                before.a11 * (r.Right - r.Left) / (centred ? 2 * boxWidth : boxWidth),
                before.a11 * 0.01)
        << centred;
  }
  CloseShapeEditor(false);
}

// While the zoom box or an add tool waits for a click, the edits leave the tab order and the
// menus are off; afterwards both come back and the edit focused last has the focus again.
TEST_F(WindowTest, TabStopsAndMenusWaitForTheClick) {
  struct Row {
    const char* name;
    std::function<void(Tfitshap&)> arm, finish;
    bool placed = false; // a placement focuses EditX, else the last edit comes back
  };
  // Sends the key straight to the form, so the result does not depend on the window being active,
  // and it has been handled when the call returns.
  auto key = [](Tfitshap& f, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &e);
  };
  const Row rows[] = {
      {"zoom box released", [](Tfitshap& f) { f.zoom2->trigger(); },
       [](Tfitshap& f) {
         IntPoint a = Screen({10, 10}), b = Screen({60, 40});
         fit::Shape1MouseDown(ShapeLeftButton, 0, a.x, a.y);
         fit::Shape1MouseUp(ShapeLeftButton, 0, b.x, b.y);
         // The mouse handlers were called directly and not through the window, so its controls are
         // brought up to date by hand. The Esc rows go through the form and need no such call.
         f.ShowControls();
       }},
      {"zoom box with Esc", [](Tfitshap& f) { f.zoom2->trigger(); },
       [key](Tfitshap& f) { key(f, Qt::Key_Escape); }},
      {"add toolbar with Esc", [](Tfitshap& f) { f.Add->click(); },
       [key](Tfitshap& f) { key(f, Qt::Key_Escape); }},
      {"round tool placed",
       [](Tfitshap& f) {
         f.Add->click();
         f.bsplineButton->click();
       },
       [](Tfitshap& f) {
         // Pressing the mouse with the round tool opens the radius dialog, so its answer is
         // registered first. Even though the dialog is cancelled, the row counts as placed and the
         // focus is expected in EditX.
         uitest::Answer([](platform::Form& d) { d.SetModalResult(platform::mrCancel); },
                        "TRadiusDia");
         IntPoint a = Screen({0, 0});
         fit::Shape1MouseDown(ShapeLeftButton, 0, a.x, a.y);
         f.ShowControls();
       },
       true},
  };
  Panel2D* p = Rect(0, 0, 100, 50);
  for (const Row& r : rows) {
    OnWindow([&](Tfitshap& f) {
      SCOPED_TRACE(r.name);
      f.EditY->setFocus();
      fit::NoteFocusedEdit(FitEditId::EditY); // an offscreen window may not be active
      r.arm(f);
      for (QLineEdit* e : {f.EditX, f.EditY, f.EditR, f.EditL})
        EXPECT_FALSE(e->focusPolicy() & Qt::TabFocus);
      for (QMenu* m : {f.WindowMenu, f.ViewMenu, f.EditMenu, f.GroupingMenu, f.PrintMenu})
        EXPECT_FALSE(m->menuAction()->isEnabled());
      f.Ok->setFocus(); // the focus wanders off meanwhile
      r.finish(f);
      EXPECT_EQ(ShapeMouse.clickState, ClickIdle);
      for (QLineEdit* e : {f.EditX, f.EditY, f.EditR, f.EditL})
        EXPECT_TRUE(e->focusPolicy() & Qt::TabFocus);
      for (QMenu* m : {f.WindowMenu, f.ViewMenu, f.EditMenu, f.GroupingMenu, f.PrintMenu})
        EXPECT_TRUE(m->menuAction()->isEnabled());
      // focusWidget gives the child last given the focus inside this window, even while the window
      // is inactive; hasFocus would be false there.
      EXPECT_EQ(f.focusWidget(), r.placed ? f.EditX : f.EditY);
      // One click is enough only because the toolbar is closed by now; with it open, the first
      // Cancel would close just the toolbar.
      f.Cancel->click();
    });
    EXPECT_FALSE(EditPanelShape(p));
  }
}

// Enter in an edit goes to the off-form default button, which takes over the typed value.
TEST_F(WindowTest, EnterTakesOverATypedLengthThroughTheDefaultButton) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OnWindow([p](Tfitshap& f) {
    EXPECT_EQ(f.Default->x(), -200);
    EXPECT_TRUE(f.Default->isDefault());
    // Picks the far end of the first side, (0, 0) to (100, 0), as the point to move, and has the
    // length changed along the side's own direction.
    ShapeEditor.curve = p->firstCurve;
    ShapeEditor.atStart = false;
    ShapeEditor.lengthSameDir = true;
    f.ShowControls();
    f.L->click();
    f.EditL->setText("80");
    // setText clears the modified mark of a QLineEdit, so it is set by hand to make the text look
    // typed.
    f.EditL->setModified(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(f.EditL, &enter);
    f.L->click(); // the check outlives the window
    const Curve* side = p->firstCurve;
    EXPECT_NEAR(
        std::hypot(side->endPoint.x - side->startPoint.x, side->endPoint.y - side->startPoint.y),
        80, 1e-6);
    f.Ok->click();
  });
  EXPECT_TRUE(EditPanelShape(p));
}

TEST_F(WindowTest, PrintsThePanelToPdf) {
  Panel2D* p = Rect(0, 0, 100, 50);
  AddInternal(p, {10, 10}, {90, 40}, PenPlotBack, 2);
  const std::string pdf = fs::absolute(uitest::TestOutputDir() + "/shaping.pdf").string();
  // A file left by an earlier run would otherwise satisfy the checks below even if nothing were
  // printed.
  fs::remove(pdf);
  // A reference to the printer inside the shared dialog, so the PDF settings made here are the
  // ones the window prints with.
  QPrinter& printer = ShapePrintDialog().printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(platform::ToQString(pdf));
  OnWindow([](Tfitshap& f) {
    f.PrintItem->trigger();
    f.Cancel->click();
  });
  // The print dialog opens from within the shaping window's answer, so its own answer also has to
  // be in place before EditPanelShape is called.
  uitest::Answer([](platform::Form& f) { static_cast<ThpPrintDia&>(f).OK->click(); },
                 "ThpPrintDia");
  EXPECT_FALSE(EditPanelShape(p));
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 500u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");

  // What is printed: the curves in grey and black on white, fitted inside the margins.
  platform::Canvas page(400, 600);
  // The window has been closed, so the editor is opened on the panel again: PrintPanelOn is given
  // only a page and a rectangle and takes the panel from the editor.
  OpenShapeEditor(p);
  fit::PrintPanelOn(page, {0, 0, 400, 600});
  int dark = 0, grey = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) {
      uint32_t c = page.Pixel(x, y);
      if (c == 0x000000) {
        ++dark;
        // On the page of 400 by 600, black has to leave 20 pixels free at the left and right and
        // 30 at the foot.
        EXPECT_TRUE(x >= 20 && x < 380 && y < 570) << x << " " << y;
      }
      // This grey is the internal PenPlotBack line; the outline is printed in black.
      if (c == 0x909090) ++grey;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(grey, 50);
}

// With diagnostics on the print asks whether to print to scale; a curve's text is printed in
// black before it, and a text-only curve's line is left out.
TEST_F(WindowTest, PrintToScaleAndCurveTexts) {
  Panel2D* p = Rect(0, 0, 50, 20);
  OpenShapeEditor(p);
  // Gives the distance between the leftmost and rightmost black pixel. On a page without black the
  // starting values remain, -1 - 400 = -401, which no expected width can match.
  auto blackWidth = [](const platform::Canvas& page) {
    int lo = page.Width(), hi = -1;
    for (int y = 0; y < page.Height(); ++y)
      for (int x = 0; x < page.Width(); ++x)
        if (page.Pixel(x, y) == 0x000000) lo = std::min(lo, x), hi = std::max(hi, x);
    return hi - lo;
  };
  // 50 mm at 96 pixels to the inch is about 189 pixels, and the factor 122 / 126 brings that to
  // about 183.
  const double toScale = 50 * 96 / 25.4 * 122 / 126;
  struct Case {
    int answer;
    double width;
  };
  platform::Canvas fittedPage(400, 600);
  fit::PrintPanelOn(fittedPage, {0, 0, 400, 600});
  const double fitted = blackWidth(fittedPage);
  // Keeps the fitted width well away from the 183 of the print to scale, so that the two answers
  // can be told apart within the tolerance of 5.
  EXPECT_GT(fitted, 300);
  SetDebugOn(true);
  for (const Case& k : {Case{platform::mrYes, toScale}, Case{platform::mrNo, fitted}}) {
    platform::Canvas page(400, 600);
    uitest::AnswerMessage("print to scale?", k.answer);
    fit::PrintPanelOn(page, {0, 0, 400, 600});
    EXPECT_NEAR(blackWidth(page), k.width, 5) << k.answer;
  }
  // Switched off again so that the prints below run without the question, for which no answer is
  // registered any more.
  SetDebugOn(false);

  Curve* back = AddInternal(p, {5, 10}, {45, 10}, PenPlotBack, 2);
  SetCurveText(back, "88");
  back->textStyle()->height = 6;
  back->textStyle()->across = 4;
  // Prints on a fresh page each time and counts the pixels of exactly one colour, so that two
  // settings of the text can be compared by their counts.
  auto printed = [](uint32_t colour) {
    platform::Canvas page(400, 600);
    fit::PrintPanelOn(page, {0, 0, 400, 600});
    int n = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 400; ++x)
        n += page.Pixel(x, y) == colour;
    return n;
  };
  // With the text off, the black is the outline alone. That count is the base which the printed
  // digits must exceed by more than 50 pixels.
  back->setHasText(0);
  const int blackBare = printed(0x000000);
  back->setHasText(1);
  back->textStyle()->textOnly = 0;
  EXPECT_GT(printed(0x000000), blackBare + 50);
  EXPECT_GT(printed(0x909090), 50);
  // The back line is the only grey curve on this panel, so leaving it out must bring the grey
  // count to 0.
  back->textStyle()->textOnly = 1;
  EXPECT_EQ(printed(0x909090), 0);
  CloseShapeEditor(false);
}

// ---- In the program: the nesting window's Shaping command on a nest read from its file.

class ProgramTest : public WindowTest {
protected:
  // Saves the two panels, drops them and reads them back, so the tests start from panels as the
  // file reader builds them. The folder carries the test's name and is emptied first, which keeps
  // tests and runs apart.
  void SetUp() override {
    WindowTest::SetUp();
    dir_ = fs::absolute(uitest::TestOutputDir()).string() + "/shaping-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    InstallShapeEditorCommands();
    Rect(0, 0, 300, 200, 1);
    Rect(400, 0, 200, 100, 2);
    ASSERT_TRUE(Save(dir_ + "/NEST.PLT"));
    KillPanelList(NestList);
    ASSERT_TRUE(OpenNestingFile(dir_ + "/NEST.PLT", false));
    UpdateAllPanelEnvelopes();
    // Cleared last, so that a modified mark found later can only come from the command under test.
    ClearDocStatus(NestDocStatus);
  }
  void TearDown() override {
    // The handler is registered globally, so it is taken out again, and the undo steps are dropped
    // before the base fixture clears up.
    SetKorvidMenuHandler("Shaping1", nullptr);
    ClearAllNestUndo();
    WindowTest::TearDown();
  }
  // The writer works on one global file: open, write, close. FileError is read after the close, so
  // an error while closing counts as a failed save too.
  static bool Save(const std::string& path) {
    if (!RewriteFileChecked(path, false)) return false;
    WriteNestingFile();
    CloseBinFile();
    return FileError == 0;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Returns the first panel with the number, or null. Panels must be looked up again after the
  // nest is reread, since KillPanelList leaves earlier pointers dangling.
  Panel2D* Numbered(int n) {
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->panelNumber == n) return p;
    return nullptr;
  }
  std::string dir_;
};

// Makes two changes in one visit, saves the nest, reads it back and checks the geometry from the
// file and not from memory.
TEST_F(ProgramTest, RoundACornerChangeALengthAndSave) {
  Panel2D* panel = Numbered(1);
  ASSERT_NE(panel, nullptr);
  panel->selected = 1;
  OnWindow([&](Tfitshap& f) {
    ASSERT_EQ(ShapeEditor.panel, panel);
    // The round tool on the corner at (300, 0).
    f.Add->click();
    f.bsplineButton->click();
    // Registered before the click on the corner, since that click opens the radius dialog while
    // the shaping window is still being answered.
    uitest::Answer(
        [](platform::Form& d) {
          auto& r = static_cast<TRadiusDia&>(d);
          r.kindGroup->button(CornerArc)->click();
          r.SpeedButton[0]->click();
          r.size->setText("40");
          r.size->setModified(true);
          r.OK->click();
          r.OK->click();
        },
        "TRadiusDia");
    IntPoint c = Screen({300, 0});
    fit::Shape1MouseDown(ShapeLeftButton, 0, c.x, c.y);
    EXPECT_EQ(ShapeEditor.curve->curveType, SplineCurveType);
    // The left side (0, 200)-(0, 0) gets a length of 150 from its end at (0, 0).
    ShapeEditor.curve = findLastCurve(panel->firstCurve);
    ShapeEditor.atStart = false;
    ShapeEditor.lengthSameDir = true;
    f.ShowControls();
    f.L->click();
    ASSERT_TRUE(f.EditL->isEnabled());
    f.EditL->setText("150");
    f.EditL->setModified(true);
    // No Enter is sent to the edit, so Ok itself has to take over the pending 150.
    f.Ok->click();
  });
  KorvidMenuClick("Shaping1");
  EXPECT_EQ(NestDocStatus.modified, 1);
  ASSERT_TRUE(Save(dir_ + "/CHANGED.PLT"));
  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(dir_ + "/CHANGED.PLT", false));
  UpdateAllPanelEnvelopes();
  Panel2D* back = Numbered(1);
  ASSERT_NE(back, nullptr);
  int curves = 0;
  for (Curve* c = back->firstCurve; c; c = c->next)
    ++curves;
  // The four sides of the rectangle plus the arc, which comes second because it was put in between
  // the first side and the next.
  EXPECT_EQ(curves, 5);
  Curve* arc = back->firstCurve->next;
  ASSERT_EQ(arc->curveType, SplineCurveType);
  // The radius may carry a sign, so only its size is compared with the 40 typed in.
  EXPECT_NEAR(std::fabs(ArcSideRadius(arc)), 40, 1e-3);
  Curve* left = findLastCurve(back->firstCurve);
  EXPECT_NEAR(Distance2D(left->startPoint, left->endPoint), 150, 1e-3);
  // The box corner stayed where it was on the fabric.
  EXPECT_NEAR(back->box.xMin, 0, 1e-6);
  EXPECT_NEAR(back->box.yMin, 0, 1e-6);
}

TEST_F(ProgramTest, CancelLeavesTheFileByteIdentical) {
  Numbered(2)->selected = 1; // the selection is saved with the panels
  ASSERT_TRUE(Save(dir_ + "/BEFORE.PLT"));
  OnWindow([&](Tfitshap& f) {
    ShapeEditor.curve = ShapeEditor.panel->firstCurve;
    ShapeEditor.atStart = false;
    SetPointXY({250, 30}, false);
    // Panel 2 has the higher number and is shown first, so position 2 is panel 1. Both panels have
    // then been changed before Cancel.
    f.PanelScroll->setValue(2);
    SetPointXY({10, 10}, true);
    f.Cancel->click();
  });
  KorvidMenuClick("Shaping1");
  EXPECT_EQ(NestDocStatus.modified, 0);
  ASSERT_TRUE(Save(dir_ + "/AGAIN.PLT"));
  const std::string again = Bytes(dir_ + "/AGAIN.PLT"), first = Bytes(dir_ + "/BEFORE.PLT");
  // The sizes must agree before the comparison: this form of std::mismatch is given no end for the
  // second range and would read past a shorter one.
  ASSERT_EQ(again.size(), first.size());
  auto differ = std::mismatch(again.begin(), again.end(), first.begin());
  EXPECT_TRUE(differ.first == again.end())
      << "first difference at " << (differ.first - again.begin());
}

} // namespace
