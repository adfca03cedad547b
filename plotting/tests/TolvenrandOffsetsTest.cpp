#include "plotting/TolvenrandOffsets.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "WriterFixture.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "panels/Envelopes.h"
#include "panels/RWPanel.h"
#include "plotting/PlotStart.h"

namespace {

const std::string Pad(28, ' ');

class OffsetsTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    KillPanelList(NestList);
    PanelGap.set(0);
    uitest::ResetModalDriver();
  }
  void TearDown() override {
    KillPanelList(NestList);
    PrintToPdfPath.clear();
    RunOffsetsReportHook = nullptr;
    WriterTest::TearDown();
  }
  static void Append(Panel2D* panel, Curve* c, Curve*& last) {
    if (last)
      InsertCurveAfter(c, last);
    else
      panel->firstCurve = c;
    last = c;
  }
  static Curve* Mark(uint8_t type, Point2D at) {
    Curve* c = newCurvePtr(type, 0, 0, 0, 0, 0, 0, 0, nullptr);
    c->startPoint = c->endPoint = at;
    c->setRadius(5);
    c->contour = 1;
    return c;
  }
  // A 200 x 100 panel. The curved one has a bottom side of nine points whose offsets from
  // the chord are known at every eighth, a bulged top of three points, a seamed left side,
  // an eyelet and a batten, and is mirrored.
  Panel2D* AddPanel(Point2D origin, int number, bool curved, RealRect box) {
    Panel2D* panel = NewPanel2D();
    panel->origin = origin;
    panel->panelNumber = static_cast<uint16_t>(number);
    Curve* last = nullptr;
    Curve* bottom = NewStraightLineCurve({0, 0}, {200, 0});
    if (curved) {
      KillCurvePtr(bottom);
      bottom = newCurvePtr(LineCurveType, 0, 0, 1, 9, 0, 0, 0, nullptr);
      for (int k = 0; k <= 8; ++k) {
        double x = k / 8.0;
        AddPtToLineCurve(bottom->line, {x, x * (1 - x) * (0.12 + 0.06 * x)}, true);
      }
      bottom->startPoint = {0, 0};
      bottom->endPoint = {200, 0};
    }
    Append(panel, bottom, last);
    Append(panel, NewStraightLineCurve({200, 0}, {200, 100}), last);
    Append(panel,
           curved ? NewBulgeCurve({200, 100}, {0, 100}, 0.05)
                  : NewStraightLineCurve({200, 100}, {0, 100}),
           last);
    Curve* left = NewStraightLineCurve({0, 100}, {0, 0});
    if (curved) left->setOuterSeam(15);
    Append(panel, left, last);
    for (Curve* c = panel->firstCurve; c; c = c->next)
      c->isOutline = 1;
    if (curved) {
      Append(panel, Mark(CrossCurveType, {50, 50}), last);
      Append(panel, Mark(CircleCurveType, {150, 50}), last);
      panel->mirrorX = 1;
    }
    AddPanelToList(panel, false);
    UpdatePanelEnvelopes(panel, 0);
    panel->box = box;
    return panel;
  }
  void TwoPanels() {
    // Listed right to left: the report goes left to right.
    AddPanel({700, 0}, 2, true, {500, 0, 700, 100});
    AddPanel({100, 0}, 1, false, {100, 0, 300, 100});
  }
};

TEST_F(OffsetsTest, TheReportOfATwoPanelNest) {
  TwoPanels();
  std::vector<std::string> lines = NestOffsetsReportLines("/loft/MAIN.PLT");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Date       : ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "Program    : Tolvenrand  Created : 22nd May 2018");
  EXPECT_EQ(lines[2], "Panel file : /loft/MAIN.PLT");
  std::vector<std::string> body(lines.begin() + 3, lines.end());
  std::vector<std::string> expected{
      "",
      "panel No. 1",
      " (200.0 , 900.0)" + Pad,
      " (0.0 , 900.0)" + Pad,
      " (0.0 , 1000.0)" + Pad,
      " (200.0 , 1000.0)" + Pad,
      " (200.0 , 900.0)" + Pad,
      "",
      "panel No. 2    400.0    flipped",
      // The mirrored panel runs from the other end of each curve.
      " (200.0 , 900.0)" + Pad,
      "* (100.0 , 910.0)" + Pad,
      " (0.0 , 900.0)" + Pad,
      " (0.0 , 1000.0)" + Pad,
      " (200.0 , 1000.0)" + Pad,
      "     bungi   200:        -3.8    -6.2    -7.4    -7.5    -6.7    -5.1    -2.8",
      " (200.0 , 900.0)" + Pad + "    seam= 15.0",
      " Eyelet :  (150.0 , 950.0)" + Pad,
      " Batten :  (50.0 , 950.0)" + Pad,
  };
  EXPECT_EQ(body, expected);
  // The compaction's marks the walk used are as they were.
  for (const Panel2D* p = NestList; p; p = p->next)
    EXPECT_EQ(p->compactOrder, 0);

  // Unmirrored, the same side lists its offsets from its own start with their own sign.
  NestList->mirrorX = 0;
  std::vector<std::string> plain = PanelOffsetsLines(NestList, nullptr);
  ASSERT_GE(plain.size(), 8u);
  EXPECT_EQ(plain[1], "panel No. 2");
  EXPECT_EQ(plain[7],
            "     bungi   200:         2.8     5.1     6.7     7.5     7.4     6.2     3.8");
}

TEST_F(OffsetsTest, OverlappingPanelsGiveOnlyTheOverlapMessage) {
  AddPanel({100, 0}, 1, false, {100, 0, 300, 100});
  AddPanel({150, 0}, 2, false, {150, 0, 350, 100});
  RunOffsetsReportHook = [](const std::vector<std::string>&) { ADD_FAILURE() << "report shown"; };
  uitest::AnswerMessage("overlap", platform::mrOk);
  ShowNestOffsetsReport("X.PLT");
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
}

// The "Offsets" command of an untitled nest shows the report in its window, which prints it
// to paper (here a PDF).
TEST_F(OffsetsTest, TheCommandShowsAndPrintsTheReport) {
  TwoPanels();
  InstallOffsetsReport();
  NestDocStatus.untitled = 1;
  std::filesystem::path pdf = std::filesystem::absolute(Folder() / "offsets.pdf");
  PrintToPdfPath = pdf.string();
  std::string text;
  uitest::Answer(
      [&](platform::Form& f) {
        text = f.findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
        for (QAction* a : f.findChildren<QAction*>())
          if (a->text() == "Print" && !a->menu()) a->trigger();
        f.SetModalResult(platform::mrCancel);
      },
      "TTolvenrandOff");
  Offsets1Click();
  NestDocStatus.untitled = 0;
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  EXPECT_NE(text.find("Panel file : not named\n"), std::string::npos);
  EXPECT_NE(text.find("panel No. 2    400.0    flipped"), std::string::npos);
  std::string bytes = ReadFileBytes(pdf);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
}

} // namespace
