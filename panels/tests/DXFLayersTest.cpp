// The DXF layer preview: the visibility rules, the list kept or rebuilt between imports,
// the remembered cut layers, and the window under the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <map>
#include <vector>

#include "core/View.h"
#include "panels/dxf/DXFLayers.h"
#include "panels/dxf/DXFRead.h"
#include "panels/tests/DXFDialogsTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"

using namespace dxftest;
using platform::Form;

namespace {

// Every character 10 pixels wide, a blank 5.
int TestWidth(const std::string& s) {
  // Widths add up character by character, so the mark string "C hf" measures 10 + 5 + 10 + 10 =
  // 35.
  int w = 0;
  for (char c : s)
    w += c == ' ' ? 5 : 10;
  return w;
}

// Gives each test an empty preview and an empty layer table. Both are globals that the code under
// test deliberately keeps from one import to the next, so without the reset the ticks and marks of
// one test would leak into another.
class DXFLayersTest : public ImportTest {
protected:
  void SetUp() override {
    ImportTest::SetUp();
    LayerPreview = LayerPreviewState{};
    ClearDXFLayers();
  }
  void TearDown() override {
    LayerPreview = LayerPreviewState{};
    ClearDXFLayers();
    // Also a global: it goes back to its default so that a test run later does not start from a
    // mouse position left here.
    LastMousePoint = IntPoint{};
    ImportTest::TearDown();
  }

  // The drawing read as the import reads it, ready for the preview.
  void Read(const std::string& text) {
    // The text is held by the fixture because the argument is usually a temporary; the member
    // outlives this call.
    text_ = text;
    ParseDXF(text_);
    // Comes after the parse, which is what fills ImportCurves.
    createAltCurveList(ImportCurves);
  }

  // Builds a line from (0,0) to (10,0) whose layer list holds the given indices in the given
  // order, and adds it to the test's curves. An empty vector leaves the curve on no layer at all;
  // the indices are not checked against the layer table, so one beyond its end can be tried.
  Curve* OnLayers(std::vector<int32_t> layers, bool text = false) {
    Curve* c = LineOf({{0, 0}, {10, 0}});
    // Points at the link still to be filled, so the first node needs no special case and the order
    // is kept: {2, 3} becomes 2, then 3.
    LayerIndexNode** tail = &c->firstDxfLayer;
    for (int32_t index : layers) {
      *tail = new LayerIndexNode{index, nullptr};
      tail = &(*tail)->next;
    }
    if (text) SetCurveText(c, "T");
    Add(c);
    return c;
  }

  // The drawing of the latest Read; a second Read in the same test replaces it.
  std::string text_;
};

QListWidget* List(Form& f) {
  return Child<QListWidget>(f, "CheckListBox1");
}

// How many pixels of each colour the drawing shows.
std::map<QRgb, int> Colours(Form& f) {
  // The widget is rendered afresh at each call, so a count taken before a click says nothing about
  // the drawing after it.
  QImage image = Child<QWidget>(f, "Shape1")->grab().toImage();
  std::map<QRgb, int> count;
  // The mask drops the alpha byte: an opaque black pixel, 0xFF000000, is counted under 0, where
  // the colour constants below look for it.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ++count[image.pixel(x, y) & 0xFFFFFF];
  return count;
}

// Scans row by row from the top, each row from the left, so the result is the topmost pixel and,
// within its row, the leftmost. The outermost pixels on all four sides are left out.
QPoint FirstPixelOf(Form& f, QRgb colour) {
  QImage image = Child<QWidget>(f, "Shape1")->grab().toImage();
  for (int y = 1; y < image.height() - 1; ++y)
    for (int x = 1; x < image.width() - 1; ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == colour) return QPoint(x, y);
  // This marks the test as failed but does not stop it; the caller goes on with the point (-1,
  // -1).
  ADD_FAILURE() << "no pixel of colour " << std::hex << colour;
  return QPoint(-1, -1);
}

// Sends a press and a release straight to the widget; both are handled before this returns, so the
// effect can be checked on the next line.
void Click(QWidget* w, const QPoint& at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt wants the buttons held after the event: left for the press, none for the release.
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

// One press, a single jump to the end point and a release there, all handled before the return.
void Drag(QWidget* w, const QPoint& from, const QPoint& to) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), w->mapToGlobal(QPointF(from)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // A move is caused by no button, but the left one must be reported as held for it to count as a
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), w->mapToGlobal(QPointF(to)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Written without alpha, to match the keys that Colours makes.
const QRgb Black = 0x000000, Red = 0xFF0000, Yellow = 0xFFFF00, Silver = 0xC0C0C0;

TEST_F(DXFLayersTest, VisibilityFollowsFrozenHiddenCutTickedAndTextRules) {
  // 0 PLAIN, 1 FROZEN, 2 HIDDEN, 3 CUT, 4 OFF.
  Read(LayerTable({{0, "PLAIN"}, {1, "FROZEN"}, {2, "HIDDEN"}, {0, "CUT"}, {0, "OFF"}}) +
       Entities(""));
  // Set before the preview opens, because the remembered cut layers are marked while the list is
  // being built.
  dxfCutLayer2.set("CUT");
  OpenLayerPreview(nullptr, TestWidth);
  LayerPreview.items[4].checked = false;
  ASSERT_TRUE(LayerPreview.items[0].selected); // the current item
  // The indices and four switches go in, the last three flags are expected out. With {2, 3}, for
  // example, the curve's own layer 2 is hidden, yet the cut layer 3 further down its list shows it
  // and makes it cut.
  struct Case {
    std::vector<int32_t> layers;
    bool text, allowText, thaw, allowHidden;
    bool shown, cut, selected;
  } cases[] = {
      {{0}, false, false, false, false, true, false, true},
      {{}, false, false, false, false, true, false, false},
      {{1}, false, false, false, false, false, false, false},
      {{1}, false, false, true, false, true, false, false},
      {{1, 0}, false, false, false, false, false, false, false}, // a frozen insert layer hides
      {{2}, false, false, false, false, false, false, false},
      {{2}, false, false, false, true, true, false, false},
      {{2, 3}, false, false, false, false, true, true, false}, // hidden counts on its own layer
                                                               // only
      {{3}, false, false, false, false, true, true, false},
      {{4}, false, false, false, false, false, false, false}, // unticked
      {{9}, false, false, false, false, false, false, false}, // beyond the list
      {{0}, true, false, false, false, false, false, false},
      {{0}, true, true, false, false, true, false, true},
  };
  for (const Case& c : cases) {
    Curve* curve = OnLayers(c.layers, c.text);
    LayerPreview.allowText = c.allowText;
    // Every row sets all three switches again, so no row depends on the one before it.
    SetThawFrozenLayers(c.thaw);
    SetAllowHiddenLayers(c.allowHidden);
    // Both start as true, so a row expecting false passes only if LayerVisibility writes them,
    // even for a curve that is not shown.
    bool cut = true, selected = true;
    EXPECT_EQ(LayerVisibility(curve, cut, selected), c.shown) << ::testing::PrintToString(c.layers);
    EXPECT_EQ(cut, c.cut) << ::testing::PrintToString(c.layers);
    EXPECT_EQ(selected, c.selected) << ::testing::PrintToString(c.layers);
  }
}

TEST_F(DXFLayersTest, PrefixesArePaddedToSixtyPixels) {
  // The four marks are measured as one string, then blanks are added up to 60 pixels. "  h " is 25
  // wide, so 35 / 5 = 7 blanks follow. At 57 wide with a blank of 4, the missing 3 pixels still
  // get one blank; a blank of width 0 adds none, and neither does a string already 60 wide.
  struct Case {
    bool cut, hidden, frozen;
    TextWidthFn width;
    std::string prefix;
  } cases[] = {
      {false, false, false, TestWidth, std::string(12, ' ')},      // 20 px + 8 blanks
      {true, true, true, TestWidth, "C hf" + std::string(5, ' ')}, // 35 px + 5
      {false, true, false, TestWidth, "  h " + std::string(7, ' ')},
      {false, false, false, [](const std::string& s) { return s == " " ? 4 : 57; }, "     "},
      {true, false, false, [](const std::string& s) { return s == " " ? 0 : 40; }, "C   "},
      {false, false, true, [](const std::string& s) { return s == " " ? 5 : 60; }, "   f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayerItemPrefix(c.cut, c.hidden, c.frozen, c.width), c.prefix) << c.prefix;
}

TEST_F(DXFLayersTest, TheListIsKeptForTheSameLayersAndRebuiltForOthers) {
  Read(LayerTable({{0, "A"}, {0, "B"}}) + Entities(""));
  OpenLayerPreview(nullptr, TestWidth);
  EXPECT_EQ(LayerPreview.items[1].text, std::string(12, ' ') + "B");
  EXPECT_EQ(DXFLayers[1].prefixLength, 12);
  LayerPreview.items[1].checked = false;
  LayerPreview.items[0].selected = true;
  // Works on the selected items, here A alone.
  ToggleLayerCut(TestWidth);
  CloseLayerPreview();
  // Closing takes the padding out again and leaves the cut mark, or a blank in its place, directly
  // before the name.
  EXPECT_EQ(LayerPreview.items[0].text, "CA");
  EXPECT_EQ(LayerPreview.items[1].text, " B");

  // The same names in the same order, so the items are kept: A stays cut and B stays unticked.
  // Only the padding is made anew, "C   " being 25 wide and getting 7 blanks.
  Read(LayerTable({{0, "A"}, {0, "B"}}) + Entities(""));
  OpenLayerPreview(nullptr, TestWidth);
  EXPECT_EQ(LayerPreview.items[0].text, "C   " + std::string(7, ' ') + "A");
  EXPECT_TRUE(LayerPreview.items[0].checked);
  EXPECT_FALSE(LayerPreview.items[1].checked);
  CloseLayerPreview();

  // Other layers: a fresh list, with only the remembered cut layer marked.
  Read(LayerTable({{0, "B"}, {0, "A"}}) + Entities(""));
  OpenLayerPreview(nullptr, TestWidth);
  // B was unticked in the old list and is ticked here, which shows that the items are new. The cut
  // mark has followed the name A to its new place.
  EXPECT_TRUE(LayerPreview.items[0].checked);
  EXPECT_FALSE(LayerItemCut(LayerPreview.items[0]));
  EXPECT_TRUE(LayerItemCut(LayerPreview.items[1]));
}

TEST_F(DXFLayersTest, ClosingRemembersThreeCutLayers) {
  // An old entry that must give way to the new cut layers.
  dxfCutLayer3.set("OLD");
  Read(LayerTable({{0, "L1"}, {0, "L2"}, {0, "X"}, {0, "L3"}, {0, "L4"}}) + Entities(""));
  OpenLayerPreview(nullptr, TestWidth);
  // X at index 2 stays out, so the slots have to be filled by what is cut and not by position.
  // Four cut layers meet three slots: the first two stay, the third ends with the last one, L4,
  // and L3 is lost.
  for (int i : {0, 1, 3, 4})
    LayerPreview.items[i].selected = true;
  LayerPreview.items[2].selected = false;
  ToggleLayerCut(TestWidth);
  CloseLayerPreview();
  EXPECT_EQ(dxfCutLayer1.get(), "L1");
  EXPECT_EQ(dxfCutLayer2.get(), "L2");
  EXPECT_EQ(dxfCutLayer3.get(), "L4");

  // Any later drawing with such a layer starts with it marked; an empty slot marks nothing,
  // not even a layer without a name.
  dxfCutLayer2.set("");
  Read(LayerTable({{0, ""}, {0, "L4"}, {0, "L2"}}) + Entities(""));
  OpenLayerPreview(nullptr, TestWidth);
  EXPECT_FALSE(LayerItemCut(LayerPreview.items[0]));
  EXPECT_TRUE(LayerItemCut(LayerPreview.items[1]));
  EXPECT_FALSE(LayerItemCut(LayerPreview.items[2]));
}

TEST_F(DXFLayersTest, AllFrozenLayersAreDisabledUntilThawed) {
  Read(LayerTable({{1, "F1"}, {1, "F2"}}) +
       Entities(Line("F1", 0, 0, 100, 0) + Line("F2", 0, 0, 0, 50)));
  // The answer is queued first, because RunLayerPreview blocks until its window is closed; the
  // lambda runs while the window is open.
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "FROZEN.DXF");
        QListWidget* list = List(f);
        ASSERT_EQ(list->count(), 2);
        for (int i = 0; i < 2; ++i) {
          EXPECT_FALSE(list->item(i)->flags() & Qt::ItemIsEnabled);
          EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
        }
        // Padded in the list's own font.
        QFontMetrics metrics(list->font());
        // The expected prefix is computed from the list's font rather than written out, as the
        // number of blanks depends on the fonts of the machine.
        std::string prefix = LayerItemPrefix(false, false, true, [&](const std::string& s) {
          return metrics.horizontalAdvance(platform::ToQString(s));
        });
        EXPECT_GT(prefix.size(), 4u);
        EXPECT_EQ(list->item(0)->text().toStdString(), prefix + "F1");
        EXPECT_EQ(Colours(f)[Black], 0);
        QCheckBox* thaw = Child<QCheckBox>(f, "enableFrozen");
        EXPECT_TRUE(thaw->isEnabled());
        // The drawing has no hidden layer, so this box has nothing to act on.
        EXPECT_FALSE(Child<QCheckBox>(f, "enableHidden")->isEnabled());
        thaw->click();
        for (int i = 0; i < 2; ++i) {
          EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsEnabled);
          EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        }
        EXPECT_GT(Colours(f)[Black], 100);
        Child<QPushButton>(f, "OK")->click();
      },
      "TlayerDXFPreviewDia");
  EXPECT_EQ(RunLayerPreview("FROZEN.DXF", ImportCurves), platform::mrOk);
  bool cut, selected;
  // The thaw made in the window still holds after it has closed, when the import asks about each
  // curve.
  EXPECT_TRUE(LayerVisibility(ImportCurves, cut, selected));
}

TEST_F(DXFLayersTest, TheDrawingShowsSelectionAndCutColoursAndPicksLayersByClick) {
  Read(LayerTable({{0, "A"}, {0, "B"}}) +
       Entities(Line("A", 0, 0, 100, 0) + Line("A", 100, 0, 100, 100) + Line("B", 0, 50, 50, 100)));
  uitest::Answer([](Form& f) {
    QListWidget* list = List(f);
    std::map<QRgb, int> colours = Colours(f);
    EXPECT_GT(colours[Yellow], 0); // the current layer A is selected
    EXPECT_GT(colours[Black], 0);
    EXPECT_GT(colours[Silver], 1000);

    // B picked in the drawing, then marked for cutting: red while selected.
    Click(Child<QWidget>(f, "Shape1"), FirstPixelOf(f, Black));
    // The first black pixel can only belong to B, since A is drawn in yellow; the click moves the
    // selection instead of adding to it.
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(1)->isSelected());
    Child<QPushButton>(f, "PlotCut")->click();
    EXPECT_TRUE(list->item(1)->text().startsWith("C"));
    colours = Colours(f);
    EXPECT_GT(colours[Red], 0);
    EXPECT_GT(colours[Black], 0); // A, now unselected
    EXPECT_EQ(colours[Yellow], 0);

    // Unticking erases at once; a rebuild (the mouse let go in the list) draws it again.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Colours(f)[Red], 0);
    list->item(1)->setCheckState(Qt::Checked);
    QWidget* viewport = list->viewport();
    // Sent to the viewport, as that is the widget in which a Qt item view receives its mouse
    // events.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), viewport->mapToGlobal(QPointF(1, 1)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &up);
    EXPECT_GT(Colours(f)[Red], 0);
    Child<QPushButton>(f, "Cancel")->click();
  });
  EXPECT_EQ(RunLayerPreview("AB.DXF", ImportCurves), platform::mrCancel);
  EXPECT_EQ(LayerPreview.items[1].text, "CB"); // a Cancel closes the list too
  EXPECT_EQ(dxfCutLayer1.get(), "B");
}

TEST_F(DXFLayersTest, ZoomBoxEnlargesAndUnzoomFitsAgain) {
  Read(LayerTable({{0, "A"}}) + Entities(Line("A", 0, 0, 100, 0) + Line("A", 0, 0, 0, 100)));
  uitest::Answer([](Form& f) {
    QWidget* frame = Child<QWidget>(f, "Shape1");
    // The reference picture: both calls of unzoom below must give exactly this again, the first of
    // them from a view that is already fitted.
    const QImage fitted = frame->grab().toImage();
    // The only layer is the current one, drawn as selected.
    const int before = Colours(f)[Yellow];
    ASSERT_GT(before, 100);
    f.findChild<QAction*>("unzoom")->trigger();
    EXPECT_EQ(frame->grab().toImage(), fitted);

    // Triggered before the drag, so that the drag is taken as a zoom box; a plain click in the
    // frame picks a layer.
    f.findChild<QAction*>("zoom")->trigger();
    QPoint corner = FirstPixelOf(f, Yellow) - QPoint(20, 0); // the top of the vertical line
    Drag(frame, corner, corner + QPoint(frame->width() / 4, frame->height() / 4));
    // The quarter box fills the frame four times enlarged: the vertical line runs from top
    // to bottom, 80 pixels in; the horizontal one is out of sight.
    EXPECT_NEAR(FirstPixelOf(f, Yellow).x(), 80, 4);
    // A line one pixel wide gives one yellow pixel per row, without the border rows at top and
    // bottom.
    EXPECT_NEAR(Colours(f)[Yellow], frame->height() - 2, 4);
    f.findChild<QAction*>("unzoom")->trigger();
    EXPECT_EQ(frame->grab().toImage(), fitted);
    Child<QPushButton>(f, "OK")->click();
  });
  EXPECT_EQ(RunLayerPreview("Z.DXF", ImportCurves), platform::mrOk);
}

TEST_F(DXFLayersTest, ThePickListGivesTheEntryDoubleClicked) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "colors");
        QListWidget* list = Child<QListWidget>(f, "ListBox1");
        ASSERT_EQ(list->count(), 3);
        list->setCurrentRow(2);
        emit list->itemDoubleClicked(list->item(2));
      },
      "TlayerDXFDia");
  // The result counts from zero, so 2 is "pen 3".
  EXPECT_EQ(PickDXFListEntry("colors", {"pen 1", "pen 2", "pen 3"}), 2);
  uitest::Answer([](Form& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "layers");
    f.close();
  });
  // Closing the window without a choice gives -1, which cannot be mistaken for an entry.
  EXPECT_EQ(PickDXFListEntry("", {"pen 1"}), -1);
}

} // namespace
