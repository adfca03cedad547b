// One drawing through every import route: the panel must come out the same whichever reader
// took it in and whichever way the outline was drawn, since seams and the nest's gap are laid
// to the right of travel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Contours.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefImport.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/dxf/DXFImport.h"
#include "panels/import/ImportASCII.h"
#include "panels/import/ImportEastman.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportNTV.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/ImportVerarov.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"

namespace {

using Outline = std::vector<Point2D>;

std::string Num(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

std::string DXF(const Outline& o) {
  std::string s =
      "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(o.size()) + "\n70\n0\n";
  for (const Point2D& p : o)
    s += "10\n" + Num(p.x) + "\n20\n" + Num(p.y) + "\n";
  return s + "0\nENDSEC\n0\nEOF\n";
}

std::string HPGL(const Outline& o) {
  std::string s = "IN;SP1;PU" + Num(o[0].x) + "," + Num(o[0].y) + ";PD";
  for (size_t i = 1; i < o.size(); ++i)
    s += (i > 1 ? "," : "") + Num(o[i].x) + "," + Num(o[i].y);
  return s + ";";
}

std::string Eastman(const Outline& o) {
  std::string s = "HEADER\n<PANO>1\n<SEGA";
  for (const Point2D& p : o)
    s += " " + Num(p.x) + " " + Num(p.y) + "\n";
  return s;
}

std::string Verarov(const Outline& o) {
  auto p = [](const Point2D& q) { return Num(q.x) + " " + Num(q.y) + " acut\n"; };
  std::string s = "1 penup\n" + p(o[0]) + "3 pendown\n";
  for (size_t i = 1; i < o.size(); ++i)
    s += p(o[i]);
  return s + "3 penup\n";
}

std::string ASCII(const Outline& o) {
  std::string s = "ASCII\nNUMBER OF PANELS\n1\nPANEL NUMBER\n7\nNumber of Panel Edges\n4\n"
                  "Number of Cut Shapes\n1\ncut shape 1\n" +
                  std::to_string(o.size()) + "\n";
  for (const Point2D& p : o)
    s += Num(p.x) + " " + Num(p.y) + "\n";
  return s + "---\n";
}

// NTV files are in inches.
std::string NTV(const Outline& o) {
  std::string s = "1A P 1 R\nP " + std::to_string(o.size());
  for (const Point2D& p : o)
    s += " (" + Num(p.x / 25.4) + "," + Num(p.y / 25.4) + ")";
  return s + " 0 0\n0\n";
}

class ImportRoutesTest : public TextImportTest {
protected:
  void SetUp() override {
    TextImportTest::SetUp();
    savedHP_ = HPSettings;
    savedEastman_ = EastmanSettings;
    savedVerarov_ = VerarovSettings;
    HPSettings = HPImportSettings{};
    HPSettings.units = HPPerMm;
    EastmanSettings = EastmanImportSettings{};
    VerarovSettings = VerarovImportSettings{};
    savedHPDialog_ = HPPrefDialog;
    savedEastmanDialog_ = EastmanDialog;
    savedVerarovDialog_ = VerarovDialog;
    HPPrefDialog = nullptr;
    EastmanDialog = nullptr;
    VerarovDialog = nullptr;
    savedDXFDialogs_ = SetDXFImportDialogs({});
    importSeparateShapes.set(1);
    PanelGap.set(20);
  }
  void TearDown() override {
    KillPanelList(NestList);
    KillCurveList(ImportCurves);
    HPSettings = savedHP_;
    EastmanSettings = savedEastman_;
    VerarovSettings = savedVerarov_;
    // The dialogs the program installed, for the tests that follow.
    HPPrefDialog = savedHPDialog_;
    EastmanDialog = savedEastmanDialog_;
    VerarovDialog = savedVerarovDialog_;
    SetDXFImportDialogs(savedDXFDialogs_);
    TextImportTest::TearDown();
  }

public:
  static std::string Write(const std::string& name, const std::string& text) {
    return WriteInput(name, text);
  }

  HPImportSettings savedHP_;
  EastmanImportSettings savedEastman_;
  VerarovImportSettings savedVerarov_;
  HPPrefDialogRoutine savedHPDialog_ = nullptr;
  EastmanDialogRoutine savedEastmanDialog_ = nullptr;
  VerarovDialogRoutine savedVerarovDialog_ = nullptr;
  DXFImportDialogs savedDXFDialogs_;
};

struct Route {
  const char* name;
  std::function<void(ImportRoutesTest&, const Outline&)> read;
};

// What the nest sees of a panel, relative to its outline's box.
struct Seen {
  bool antiClockwise = false;
  double area = 0;
  RealRect outline, envelope, compaction;
};

Seen Look(Panel2D* p) {
  Seen s;
  Curve* last = p->firstCurve;
  while (last->next && last->next->isOutline)
    last = last->next;
  s.antiClockwise = AntiClockwiseFirstCurve(p->firstCurve, last, true);
  for (Curve* c = p->firstCurve; c && c->isOutline; c = c->next)
    c->setOuterSeam(10);
  UpdatePanelEnvelopes(p, 0);
  s.area = p->area;
  s.envelope = p->envelopeBox;
  s.compaction = p->box;
  s.outline = {1e9, 1e9, -1e9, -1e9};
  for (Curve* c = p->firstCurve; c && c->isOutline; c = c->next)
    for (const Point2D& q : {c->startPoint, c->endPoint}) {
      s.outline.xMin = std::min(s.outline.xMin, q.x);
      s.outline.yMin = std::min(s.outline.yMin, q.y);
      s.outline.xMax = std::max(s.outline.xMax, q.x);
      s.outline.yMax = std::max(s.outline.yMax, q.y);
    }
  return s;
}

TEST_F(ImportRoutesTest, EveryRouteGivesTheSamePanelWhicheverWayTheOutlineWasDrawn) {
  const Route routes[] = {
      {"DXF", [](ImportRoutesTest&,
                 const Outline& o) { EXPECT_TRUE(ReadDXFDrawing(DXF(o), "SQUARE.DXF", false)); }},
      {"HP-GL standard",
       [](ImportRoutesTest&, const Outline& o) {
         HPSettings.flavour = HPStandard;
         ReadHPGLFile(HPGL(o), ".IGL");
       }},
      {"HP-GL extended",
       [](ImportRoutesTest&, const Outline& o) {
         HPSettings.flavour = HPExtended;
         ReadExtendedHPGLFile(HPGL(o), "SQUARE.IGL");
       }},
      {"Eastman", [](ImportRoutesTest&, const Outline& o) { ReadEastmanText(Eastman(o)); }},
      {"Verarov", [](ImportRoutesTest&, const Outline& o) { ReadVerarovText(Verarov(o)); }},
      {"ASCII",
       [](ImportRoutesTest& t, const Outline& o) {
         uitest::Answer(
             [](platform::Form& f) {
               auto& d = static_cast<TASCIIDialog&>(f);
               d.cseparate->setChecked(true);
               d.OK->click();
             },
             "TASCIIDialog");
         std::string path = t.Write("SQUARE.DAT", ASCII(o));
         ASSERT_TRUE(ResetFileChecked(path, true));
         EXPECT_TRUE(ImportSailMakerASCII(ImportRequest{path, ".DAT", false}));
         CloseTxtFile();
       }},
      {"NTV",
       [](ImportRoutesTest& t, const Outline& o) {
         uitest::AnswerMessage("use origin information?", platform::mrNo);
         std::string path = t.Write("SQUARE.NTV", NTV(o));
         ASSERT_TRUE(ResetFileChecked(path, true));
         EXPECT_TRUE(ImportNTV(ImportRequest{path, ".NTV", false}));
         CloseTxtFile();
       }},
  };
  const Outline anticlockwise = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  const Outline clockwise(anticlockwise.rbegin(), anticlockwise.rend());
  for (const Route& r : routes) {
    for (const Outline* o : {&anticlockwise, &clockwise}) {
      SCOPED_TRACE(std::string(r.name) + (o == &clockwise ? " clockwise" : " anticlockwise"));
      r.read(*this, *o);
      EXPECT_EQ(uitest::PendingAnswers(), 0u);
      ASSERT_EQ(Panels().size(), 1u);
      ASSERT_EQ(NestList->panelKind, OrdinaryPanel);
      Seen s = Look(NestList);
      EXPECT_TRUE(s.antiClockwise);
      EXPECT_NEAR(s.area, 120 * 120, 1e-6);
      const RealRect& b = s.outline;
      EXPECT_NEAR(b.xMax - b.xMin, 100, 1e-6);
      EXPECT_NEAR(b.yMax - b.yMin, 100, 1e-6);
      EXPECT_NEAR(s.envelope.xMin, b.xMin - 10, 1e-6);
      EXPECT_NEAR(s.envelope.xMax, b.xMax + 10, 1e-6);
      EXPECT_NEAR(s.envelope.yMin, b.yMin - 10, 1e-6);
      EXPECT_NEAR(s.envelope.yMax, b.yMax + 10, 1e-6);
      EXPECT_NEAR(s.compaction.xMin, b.xMin - 20, 1e-6);
      EXPECT_NEAR(s.compaction.xMax, b.xMax + 20, 1e-6);
      EXPECT_NEAR(s.compaction.yMin, b.yMin - 20, 1e-6);
      EXPECT_NEAR(s.compaction.yMax, b.yMax + 20, 1e-6);
      KillPanelList(NestList);
      uitest::ResetModalDriver();
    }
  }
}

} // namespace

namespace {

// The panel order of a drawing with a closed polyline and, after it, an insert of a block of
// three lines (a triangle). The reader lists the drawing's curves from the last entity to the
// first; each traced shape goes to the front of the shape list, and the shapes become panels
// in that list's order. With shapes of all colours together the tracing takes the curves as
// listed (the insert's first), so the polyline's shape is the front one; colour by colour,
// each colour's curves are taken out of the list onto the front of their own, which turns
// them back to the drawing's order, and the triangle's shape, traced last, is the front one.
TEST_F(ImportRoutesTest, APolylineAndAnInsertBecomePanelsInTheTracingsOrder) {
  auto line = [](double x0, double y0, double x1, double y1) {
    return "0\nLINE\n8\n0\n10\n" + Num(x0) + "\n20\n" + Num(y0) + "\n11\n" + Num(x1) + "\n21\n" +
           Num(y1) + "\n";
  };
  const std::string drawing =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nTRI\n70\n0\n10\n0\n20\n0\n3\nTRI\n" +
      line(0, 0, 300, 0) + line(300, 0, 0, 200) + line(0, 200, 0, 0) +
      "0\nENDBLK\n8\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n100\n10\n0\n"
      "20\n100\n"
      "0\nINSERT\n8\n0\n2\nTRI\n10\n500\n20\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const uint8_t saved = importMultiColourShapes.get();
  struct Case {
    uint8_t multiColour;
    std::vector<double> widths; // each panel's outline width, in panel order
  } cases[] = {{1, {100, 300}}, {0, {300, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.multiColour));
    KillPanelList(NestList);
    importMultiColourShapes.set(c.multiColour);
    ASSERT_TRUE(ReadDXFDrawing(drawing, "ORDER.DXF", false));
    std::vector<double> widths;
    for (Panel2D* p = NestList; p; p = p->next) {
      double lo = 1e9, hi = -1e9;
      for (Curve* k = p->firstCurve; k && k->isOutline; k = k->next)
        for (const Point2D& q : {k->startPoint, k->endPoint}) {
          lo = std::min(lo, q.x);
          hi = std::max(hi, q.x);
        }
      widths.push_back(std::round(hi - lo));
    }
    EXPECT_EQ(c.widths, widths);
  }
  importMultiColourShapes.set(saved);
}

} // namespace
