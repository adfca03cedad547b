// The spinnaker's road to cut cloth as a user takes it in the program as shipped: the sample
// spinnaker, a fan-cut layout on the dialogs' defaults, clew and head patches from the
// Patches window, Window > Nesting with the patches, automatic nesting and a plot to a DXF
// file read back by ezdxf; then the close asks for the patches.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "panels/OverLap.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/tests/WriterFixture.h"
#include "sail/LayoutState.h"
#include "sail/tests/SailTestUtil.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "design/patches/PatchForms.h"
#include "layout/NestForms.h"
#include "nesting/korvidScreenForm.h"
#include "panels/PanelDialogsForm.h"
#include "platform/ui/CanvasImage.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "programs/design/tests/RoadSteps.h"
#include "testing/DesignWindowInput.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QImage>

namespace {

using namespace corvelltest;

class PatchNestRoad : public CorvellProgram {};

void PlyCount(TPatchDia& f, int n) {
  f.PatchNumber->setCurrentIndex(n);
  emit f.PatchNumber->activated(n);
}

// The nest's panels by their names ("" for a design panel's), each with its mirror flags.
std::map<std::string, std::vector<Panel2D*>> NestByName() {
  std::map<std::string, std::vector<Panel2D*>> byName;
  for (Panel2D* n = NestList; n; n = n->next)
    byName[n->name ? *n->name : std::string()].push_back(n);
  return byName;
}

// The pixels of a picture in a colour (Windows layout), left and right of a screen x.
std::pair<int, int> PixelsOf(const QImage& picture, uint32_t colour, int centreX) {
  const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  std::pair<int, int> n{0, 0};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
        ++(x < centreX ? n.first : n.second);
  return n;
}

// The Patches window's corner picture shows the sail, both halves, behind the plies, so the
// head can be found and picked; and the plies stay on the design window's picture once the
// panels are filled with their colours.
TEST_F(PatchNestRoad, ThePatchPicturesShowTheSailAndColouredPanelsKeepTheirPlies) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  LayoutCodePref.set(7);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
  }
  ASSERT_NE(nullptr, PanelLayout.panels);
  std::pair<int, int> sail{0, 0};
  uitest::Answer([&sail](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    PlyCount(f, 2);
    f.Shape2->repaint();
    IntPoint centre;
    WorldToScreen(&PatchWindow.sketchView, {0, 0}, centre);
    // The sail's lines in the line colour, on a background of another.
    const QImage& sketch = platform::CanvasImage(f.Shape2->canvas);
    const std::pair<int, int> back =
        PixelsOf(sketch.copy(0, 0, 3, 3), LineColour.get(), sketch.width());
    EXPECT_EQ(0, back.first);
    sail = PixelsOf(sketch, LineColour.get(), centre.x);
    const Point3D& head = Patches.Head()->firstCorner3D;
    IntPoint at;
    WorldToScreen(&PatchWindow.sketchView, {head.x, head.y}, at);
    f.Shape2MouseDown(at.x, at.y);
    EXPECT_EQ("Head Patches :", f.LabelPatch->text().toStdString());
    f.Ok->click();
  });
  w.Click("Patches");
  ASSERT_EQ(0u, uitest::PendingAnswers());
  EXPECT_GT(sail.first, 200);
  EXPECT_GT(sail.second, 200);

  // Colour Panels, OK: the panels filled, the plies drawn over the fill at both clews.
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrOk); }, "TColourDia");
  w.Click("ColourPanels1");
  ASSERT_EQ(0u, uitest::PendingAnswers());
  ASSERT_TRUE(PanelsDrawnFilled());
  const QImage filled = walktest::Picture(w);
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  RedrawView();
  const QImage bare = walktest::Picture(w);
  const int cx = static_cast<int>(DesignView.view.originX);
  std::pair<int, int> plies{0, 0};
  for (int y = 0; y < filled.height(); ++y)
    for (int x = 0; x < filled.width(); ++x)
      if (filled.pixel(x, y) != bare.pixel(x, y)) ++(x < cx ? plies.first : plies.second);
  EXPECT_GT(plies.first, 20);
  EXPECT_GT(plies.second, 20);
}

// Window > Nesting's dialogs answered: new panels with the patches, then the fabric's width
// typed (none: as it stands) and taken; `between` answers what comes between the two.
void AnswerNewPanelsWithPatches(const std::string& width,
                                const std::function<void()>& between = {}) {
  uitest::Answer(
      [](platform::Form& form) {
        auto& f = dynamic_cast<TCreateNest&>(form);
        EXPECT_TRUE(f.CreatePatches->isEnabled());
        f.CreatePatches->setChecked(true);
        f.SetModalResult(platform::mrYes);
      },
      "TCreateNest");
  if (between) between();
  uitest::Answer(
      [width](platform::Form& f) {
        auto& d = dynamic_cast<TFabricWidthDia&>(f);
        if (!width.empty()) testsupport::Type(d.widthEdit, width.c_str());
        d.OK->click(); // takes the width
        d.OK->click();
      },
      "TFabricWidthDia");
}

// A nest piece's outline extents on the sheet: along the roll and across it.
Point2D SheetExtents(const Panel2D* n) {
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (const Curve* c = n->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    for (Point2D q : {c->startPoint, c->endPoint}) {
      PanelPointToSheet(n, q);
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
  }
  return {x1 - x0, y1 - y0};
}

// New panels with clew patches at the roll's own width: the panels the plies' lines cut into
// cloths give cloths that lie as their panel lies, each within its panel, none across the
// roll wider than the panel it comes from.
TEST_F(PatchNestRoad, ClothsCutAlongThePliesLieAsTheirPanelAtTheRollsWidth) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  LayoutCodePref.set(7);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
  }
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    PlyCount(f, 2);
    f.Ok->click();
  });
  w.Click("Patches");
  AnswerNewPanelsWithPatches("");
  w.Click("Nesting1");
  uitest::ResetModalDriver();
  std::map<int, Point2D> whole;
  int cloths = 0;
  for (const Panel2D* n = NestList; n; n = n->next)
    if (GetPanelLabel(n) == std::to_string(n->panelNumber)) {
      Point2D& e = whole[n->panelNumber];
      const Point2D own = SheetExtents(n);
      e = {std::max(e.x, own.x), std::max(e.y, own.y)};
    }
  for (const Panel2D* n = NestList; n; n = n->next) {
    const std::string label = GetPanelLabel(n);
    if (label == std::to_string(n->panelNumber) || label.back() == 'c' || label.back() == 'h')
      continue;
    ++cloths;
    ASSERT_EQ(1u, whole.count(n->panelNumber)) << label;
    const Point2D e = SheetExtents(n), panel = whole[n->panelNumber];
    // Within a few millimetres: the extents are those of the outline's curve ends.
    EXPECT_LE(e.x, 1.02 * panel.x) << label;
    EXPECT_LE(e.y, 1.02 * panel.y) << label << " across the roll";
  }
  EXPECT_GT(cloths, 0);
}

TEST_F(PatchNestRoad, SampleSpinnakerWithPatchesToADxfFile) {
  StartOnSample();
  TviewScreen& w = viewScreen();

  // Panel > New: the fan-cut layout, every dialog on its defaults.
  LayoutCodePref.set(15);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
    QApplication::processEvents();
  }
  ASSERT_EQ(15, Layout.layoutCode);
  std::vector<const Panel3D*> fans;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    ASSERT_EQ(KindFanCut, p->kind);
    fans.push_back(p);
  }
  ASSERT_GT(fans.size(), 3u);

  // Window > Patches: two plies at the clew, one at the head, picked in the corner picture.
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    EXPECT_EQ("Clew Patches :", f.LabelPatch->text().toStdString());
    PlyCount(f, 2);
    const Point3D& head = Patches.Head()->firstCorner3D;
    IntPoint at;
    WorldToScreen(&PatchWindow.sketchView, {head.x, head.y}, at);
    f.Shape2MouseDown(at.x, at.y);
    EXPECT_EQ("Head Patches :", f.LabelPatch->text().toStdString());
    PlyCount(f, 1);
    f.Ok->click();
  });
  w.Click("Patches");
  ASSERT_EQ(0u, uitest::PendingAnswers());
  ASSERT_EQ(2, Patches.Clew()->plyCount);
  ASSERT_EQ(1, Patches.Head()->plyCount);
  int marks = 0;
  for (const Panel3D* p : fans)
    for (const PanelMark* m = p->marks; m; m = m->next)
      marks += m->kind == 10 || m->kind == 11;
  EXPECT_GT(marks, 0) << "the plies marked on the panels";

  // Window > Nesting: new panels with the patches.
  // The nesting window cuts a panel along its patch lines into cloths; a sliver of one goes.
  AnswerNewPanelsWithPatches("4000",
                             [] { uitest::AnswerMessage("small panel(s)", platform::mrYes); });
  w.Click("Nesting1");
  QApplication::processEvents();
  ASSERT_EQ(0u, uitest::PendingAnswers());
  Tkorvid& k = korvidForm();
  EXPECT_TRUE(k.isVisible());
  std::map<std::string, std::vector<Panel2D*>> nest = NestByName();
  // Each fan panel twice, the second turned half round as its mirror image; a panel that
  // carries patch lines is also there in its cloths, the whole kept for the lines.
  std::map<int, std::vector<double>> turns;
  for (const Panel2D* n : nest[""])
    turns[n->panelNumber].push_back(n->rotation);
  ASSERT_EQ(fans.size(), turns.size());
  for (const Panel3D* p : fans)
    EXPECT_EQ((std::vector<double>{0, 180}), turns[p->number]) << p->number;
  // The clew's plies for both clews, the head's once, the tack's never.
  ASSERT_EQ(4u, nest["c"].size());
  EXPECT_EQ(0, nest["c"][1]->rotation);
  EXPECT_EQ(180, nest["c"][2]->rotation);
  EXPECT_EQ(180, nest["c"][3]->rotation);
  EXPECT_EQ(1u, nest["h"].size());
  EXPECT_EQ(0u, nest.count("t"));
  size_t count = 0;
  for (Panel2D* n = NestList; n; n = n->next)
    ++count;

  // Automatic nesting: a few rounds, then Stop.
  designtest::AutoNestAFewRounds(k);
  size_t after = 0;
  for (Panel2D* n = NestList; n; n = n->next)
    ++after;
  EXPECT_EQ(count, after);

  // The copies of a panel's cloths packed by the outline drawn: none overlaps another.
  for (Panel2D* a = NestList; a; a = a->next)
    for (Panel2D* b = a->next; b; b = b->next)
      EXPECT_FALSE(PanelsOverlap(a, b, false)) << GetPanelLabel(a) << " & " << GetPanelLabel(b);

  // Plot Other : DXF, to a file, read back by ezdxf.
  designtest::PlotDxf(k, folder_ + "/SPIN.dxf");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const DxfAudit audit = AuditDxf(folder_ + "/SPIN-1.DXF");
  ASSERT_EQ(0, audit.status) << audit.out;
  EXPECT_EQ(0, audit.errors) << audit.out;
  EXPECT_GT(audit.box.xMax - audit.box.xMin, 10) << audit.out;
  uitest::ResetModalDriver();

  k.hide();

  // The close asks for the patches, which were never saved; Cancel keeps the window.
  sailtest::MessageLog questions({{"save patches", platform::mrCancel}, {"save", platform::mrNo}});
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(questions.Saw("save patches : untitled"));
}

} // namespace
