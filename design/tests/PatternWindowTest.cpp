#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefDisplay.h"
#include "design/DesignWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternWindow.h"
#include "design/pattern/PatternWindowForm.h"
#include "design/tests/PatternTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/NestOutlines.h"
#include "panels/NestFileDialogForm.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FixtureBytes.h"
#include "testing/FormControls.h"
#include "testing/PatternSail.h"

using namespace patterntest;
namespace fs = std::filesystem;

namespace {

void CancelForm(platform::Form& f) {
  f.SetModalResult(platform::mrCancel);
}

void ChooseFile(const std::string& path) {
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
}

bool Shown(const std::string& message) {
  for (const std::string& m : uitest::ShownMessages())
    if (m == message) return true;
  return false;
}

class PatternWindowTest : public PatternTest {
protected:
  void SetUp() override {
    PatternTest::SetUp();
    PatternFormCreate();
    platform::FreezeClockForTest(true);
    dir = fs::temp_directory_path() / ("patwin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // 0.1 pixel a millimetre, the foot of the sail at y 400.
    ViewRec& v = PatternWindow.view;
    v.originX = 50;
    v.originY = 400;
    v.scale = v.a11 = v.a22 = 0.1;
    v.a12 = v.a21 = 0;
    v.rotated = 0;
  }
  void TearDown() override {
    if (form) {
      PatternWindow.visible = false;
      form->hide();
    }
    platform::FreezeClockForTest(false);
    KillDisplayList(&PatternWindow.view);
    PatternWindow.status = DocStatus{};
    fs::remove_all(dir);
    PatternTest::TearDown();
  }

  // n cross-cut panels 1,000 wide and 500 high stacked from y 0, each with its bottom as its
  // first outline curve, and one fitted strip over each.
  void MakeSail(int n) {
    testsupport::MakeStackedSail(n, 1000, 500);
    double y = 0;
    for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next, y += 500) {
      // In global coordinates, as the window's panels hold their lines.
      p->firstCurve = NewStraightLineCurve({1000, y}, {0, y});
      PointArrayHeader* points = CurvePoints(p->firstCurve);
      ASSERT_EQ(2, points->count);
      points->points[0] = {1000, y};
      points->points[1] = {0, y};
    }
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    RebuildRegions();
  }
  static void Fill(PatternRegion* r, int strip, int strips, double number) {
    int32_t corners[4];
    testsupport::StripCorners(strip, strips, corners);
    testsupport::FillWith(r, corners, number);
  }
  static PatternRegion* Region(int position) {
    PatternRegion* r = Pattern.regions;
    for (int i = 1; r && i < position; ++i)
      r = r->next;
    return r;
  }
  static IntPoint At(double x, double y) {
    IntPoint s;
    WorldToScreen(&PatternWindow.view, {x, y}, s);
    return s;
  }
  static void Click(double x, double y) {
    const IntPoint p = At(x, y);
    PatternMouseDown(p);
    PatternMouseUp(p);
  }
  // The window on the screen over the pattern as it is.
  TpatternDia& Form() {
    form = &PatternDiaForm();
    PatternWindow.visible = true;
    form->show();
    PatternResize(form->Shape1->width(), form->Shape1->height());
    PatternFitView();
    form->Refresh();
    form->Redraw();
    return *form;
  }
  // The pattern as it is, into a file of its own that becomes the stored one.
  void SaveAs(const std::string& path) {
    SetPatternFilePath(path);
    PatternWindow.status.untitled = 0;
    ASSERT_TRUE(PatternSaveFile());
  }
  std::string Path(const char* name) const { return (dir / name).string(); }

  fs::path dir;
  TpatternDia* form = nullptr;
};

} // namespace

TEST_F(PatternWindowTest, OpenShowsTheFileAndSelectsDownToALeaf) {
  MakeSail(3);
  PatternRegion* strip = Region(1);
  ASSERT_TRUE(testsupport::SplitAcross(strip, 500, 0, 500, 0));
  ASSERT_TRUE(SplitByLine(strip->firstChild, {400, 250}, {1100, 250}));
  SaveAs(Path("SAIL.PTN"));
  SetPatternFilePath(Path("OTHER.PTN"));
  TpatternDia& f = Form();

  ChooseFile(Path("SAIL.PTN"));
  PatternOpenCommand();
  f.Refresh();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("SAIL.PTN", PatternWindow.caption);
  EXPECT_EQ("SAIL.PTN", f.windowTitle().toStdString());
  EXPECT_EQ(Path("SAIL.PTN"), PatternFilePath());
  EXPECT_EQ(0, PatternWindow.status.untitled);
  EXPECT_EQ(0, PatternWindow.status.modified);
  ASSERT_EQ(7, RegionCount());
  PatternRegion* leaf = Pattern.selectedRegion;
  ASSERT_NE(nullptr, leaf);
  EXPECT_EQ(Region(1)->firstChild->firstChild, leaf);
  EXPECT_EQ(nullptr, leaf->firstChild);
  EXPECT_NE(nullptr, leaf->boundary);
}

// A file the reader refuses leaves the stored name where it was: the new pattern that takes
// the refused file's place has no name, so a Save asks for one instead of writing over a file.
TEST_F(PatternWindowTest, ARefusedFileKeepsItsNameOffTheNextSave) {
  MakeSail(2);
  SaveAs(Path("GOOD.PTN"));
  const testsupport::Bytes good = testsupport::ReadFileBytes(Path("GOOD.PTN"));
  const testsupport::Bytes bad(good.begin(), good.begin() + 30);
  testsupport::WriteFileBytes(Path("BAD.PTN"), bad);

  uitest::AnswerMessage("read past the end", platform::mrOk);
  uitest::AnswerMessage("Unable to read pattern", platform::mrOk);
  EXPECT_FALSE(PatternOpenFile(Path("BAD.PTN")));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(Path("GOOD.PTN"), PatternFilePath());
  EXPECT_EQ(1, PatternWindow.status.untitled);
  EXPECT_EQ("untitled", PatternWindow.caption);

  uitest::ResetModalDriver();
  uitest::AnswerCancel();
  PatternSaveCommand();
  ASSERT_EQ(1u, uitest::Shown().size());
  EXPECT_EQ("TNestFileDialog", uitest::Shown()[0].className);
  EXPECT_EQ(bad, testsupport::ReadFileBytes(Path("BAD.PTN")));
  EXPECT_EQ(good, testsupport::ReadFileBytes(Path("GOOD.PTN")));
}

// A pattern that does not fit the sail gives way to a new one ("2803" when even that cannot
// be fitted), which is not the file's and has no name.
// Two clicks on the selected region open its dialog when they come within 0.4 s and the
// region has a fill; otherwise the region only stays selected.
// A strip's lower border moves to another cross-cut seam only between the borders of the
// strips on either side of it.
TEST_F(PatternWindowTest, AStripBorderStopsAtItsNeighbours) {
  struct Case {
    int key;
    double from, to; // heights of the seams
    int after;
  } const cases[] = {{2, 500, 1000, 3}, {2, 500, 1500, 2}, {4, 1500, 1000, 3}, {4, 1500, 500, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.from << " to " << c.to);
    Reset();
    PatternFormCreate();
    MakeSail(4);
    PatternRegion* third = Region(3);
    ASSERT_TRUE(RemoveStrip(third));
    RebuildAll();
    PatternRegion* strip = FindStripByKey(c.key);
    ASSERT_NE(nullptr, strip);

    PatternMouseDown(At(300, c.from));
    EXPECT_EQ(PatternBorderDrag, PatternWindow.state);
    PatternMouseMove(At(300, c.to));
    PatternMouseUp(At(300, c.to));
    EXPECT_EQ(PatternIdle, PatternWindow.state);
    EXPECT_EQ(c.after, strip->stripKey);
    EXPECT_EQ(c.after != c.key, PatternWindow.status.modified == 1);
    ASSERT_NE(nullptr, strip->boundary);
    EXPECT_DOUBLE_EQ((c.after - 1) * 500.0, strip->boundary->bounds.yMin);
  }
}

// Strip 1 of two: its points from the top right, with the keys 6, 2, 1 and 5.
TEST_F(PatternWindowTest, PickingCornersMakesATriangleAndRefusesOnePointThrice) {
  MakeSail(2);
  PatternRegion* r = Region(1);
  Pattern.selectedRegion = r;
  PatternIconClick();
  ASSERT_NE(nullptr, r->pattern);
  EXPECT_TRUE(PatternWindow.patternDown);
  // The same point for corners 2 and 4, the two foot corners for 1 and 3.
  for (const Point2D& p : {Point2D{0, 500}, Point2D{0, 500}, Point2D{0, 0}, Point2D{1000, 0}})
    Click(p.x, p.y);
  EXPECT_EQ(0u, uitest::Shown().size());
  EXPECT_FALSE(PatternWindow.cornerPick);
  EXPECT_FALSE(PatternWindow.patternDown);
  EXPECT_EQ(1, PatternWindow.status.modified);
  EXPECT_EQ((std::vector<int32_t>{5, 6, 5, 1}),
            std::vector<int32_t>(r->pattern->corners, r->pattern->corners + 4));
  EXPECT_GT(PieceCount(r->pattern), 1);
  ExpectPartition(r->boundary, r->pattern->pieces);

  // One point three times: the corners the record had come back, the pieces untouched.
  PatternWindow.status.modified = 0;
  Fill(r, 1, 2, 3);
  DisposeBoundary(r->pattern->pieces);
  Rebuild();
  const PatternBoundary* pieces = r->pattern->pieces;
  Pattern.selectedRegion = r;
  PatternIconClick();
  uitest::AnswerMessage("invalid pattern boundary", platform::mrOk);
  uitest::AnswerMessage("failed", platform::mrOk);
  for (const Point2D& p : {Point2D{0, 500}, Point2D{0, 500}, Point2D{0, 500}, Point2D{1000, 0}})
    Click(p.x, p.y);
  EXPECT_EQ((std::vector<std::string>{"invalid pattern boundary", "failed"}),
            uitest::ShownMessages());
  EXPECT_FALSE(PatternWindow.cornerPick);
  EXPECT_FALSE(PatternWindow.patternDown);
  EXPECT_EQ(0, PatternWindow.status.modified);
  EXPECT_EQ((std::vector<int32_t>{1, 5, 2, 6}),
            std::vector<int32_t>(r->pattern->corners, r->pattern->corners + 4));
  EXPECT_EQ(pieces, r->pattern->pieces);
  EXPECT_EQ(3, PieceCount(r->pattern));

  // Picks given up half-way, by pressing the button again, leave the corners as they were.
  PatternIconClick();
  Click(0, 500);
  Click(1000, 0);
  EXPECT_EQ(2, r->pattern->corners[3]); // corner 4 picked, in the record for now
  PatternIconClick();
  EXPECT_TRUE(PatternWindow.cornerPick);
  EXPECT_EQ((std::vector<int32_t>{1, 5, 2, 6}),
            std::vector<int32_t>(r->pattern->corners, r->pattern->corners + 4));
}

TEST_F(PatternWindowTest, APrintCarriesTheFileNameAtTheTopLeft) {
  MakeSail(2);
  SaveAs(Path("SAIL.PTN"));
  TpatternDia& f = Form();
  const std::string pdf = Path("print.pdf"), text = Path("print.html");
  ASSERT_TRUE(f.PrintScreen1Click(pdf));
  const std::string command = "pdftotext -bbox '" + pdf + "' '" + text + "'";
  ASSERT_EQ(0, std::system(command.c_str())) << "pdftotext (poppler-utils) is needed";
  std::ifstream in(text);
  std::stringstream all;
  all << in.rdbuf();
  const std::string html = all.str();
  std::smatch page, word;
  ASSERT_TRUE(
      std::regex_search(html, page, std::regex(R"re(<page width="([\d.]+)" height="([\d.]+)")re")));
  ASSERT_TRUE(std::regex_search(
      html, word, std::regex(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re")));
  EXPECT_EQ(Path("SAIL.PTN"), word[3].str());
  EXPECT_LT(std::stod(word[1].str()), 0.05 * std::stod(page[1].str()));
  EXPECT_LT(std::stod(word[2].str()), 0.05 * std::stod(page[2].str()));
}

// The page is white with the pattern in black, whatever the window's colours, which come back
// afterwards with the window's view.
TEST_F(PatternWindowTest, ClosingAModifiedPatternAsksFirst) {
  MakeSail(1);
  TpatternDia& f = Form();
  PatternWindow.status.modified = 1;
  uitest::AnswerMessage("save pattern : untitled", platform::mrCancel);
  f.close();
  EXPECT_TRUE(f.isVisible());
  uitest::AnswerMessage("save pattern : untitled", platform::mrNo);
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The design window asks about the pattern after the patches, and Cancel keeps it open.
TEST_F(PatternWindowTest, TheDesignWindowAsksAboutThePatternAfterThePatches) {
  const DocStatus patches = Patches.status;
  Sail.docStatus.modified = 0;
  PanelLayout.status.modified = 0;
  Patches.status.modified = 1;
  Patches.status.untitled = 1;
  PatternWindow.status.modified = 1;
  uitest::AnswerMessage("save patches : untitled", platform::mrNo);
  uitest::AnswerMessage("save pattern : untitled", platform::mrCancel);
  EXPECT_FALSE(DesignFormClose());
  EXPECT_EQ((std::vector<std::string>{"save patches : untitled", "save pattern : untitled"}),
            uitest::ShownMessages());
  Patches.status = patches;
}

// Delete joins the split above the selected interface or region, or removes a selected strip,
// whose neighbour below then takes its panels.
TEST_F(PatternWindowTest, DeleteJoinsSplitsAndRemovesStrips) {
  MakeSail(2);
  PatternRegion* strip = Region(1);
  for (bool byRegion : {false, true}) {
    SCOPED_TRACE(byRegion);
    PatternWindow.status.modified = 0;
    ASSERT_TRUE(testsupport::SplitAcross(strip, 500, 0, 500, 0));
    ASSERT_EQ(strip->firstChild, Pattern.selectedInterface);
    if (byRegion) Pattern.selectedRegion = strip->secondChild;
    DeleteIconClick();
    EXPECT_EQ(2, RegionCount());
    EXPECT_EQ(nullptr, strip->firstChild);
    EXPECT_EQ(strip, Pattern.selectedRegion);
    EXPECT_EQ(nullptr, Pattern.selectedInterface);
    EXPECT_NE(nullptr, strip->boundary);
    EXPECT_EQ(1, PatternWindow.status.modified);
  }
  PatternWindow.status.modified = 0;
  Pattern.selectedRegion = Region(2);
  DeleteIconClick();
  ASSERT_EQ(1, RegionCount());
  EXPECT_EQ(strip, Pattern.selectedRegion);
  ASSERT_NE(nullptr, strip->boundary);
  EXPECT_DOUBLE_EQ(1000, strip->boundary->bounds.yMax);
  EXPECT_EQ(1, PatternWindow.status.modified);
}

TEST_F(PatternWindowTest, AZoomBoxFillsTheViewAndUnzoomFitsTheSailAgain) {
  MakeSail(2);
  PatternFitView();
  const ViewRec fitted = PatternWindow.view;
  PatternZoomCommand();
  EXPECT_EQ(PatternZoomArmed, PatternWindow.state);
  PatternMouseDown(At(0, 500));
  EXPECT_EQ(PatternZoomBox, PatternWindow.state);
  PatternMouseMove(At(500, 0));
  PatternMouseUp(At(500, 0));
  EXPECT_EQ(PatternIdle, PatternWindow.state);
  EXPECT_TRUE(PatternWindow.unzoomVisible);
  EXPECT_GT(PatternWindow.view.a11, 1.5 * fitted.a11);
  UnzoomIconClick();
  EXPECT_FALSE(PatternWindow.unzoomVisible);
  EXPECT_DOUBLE_EQ(fitted.a11, PatternWindow.view.a11);
  EXPECT_DOUBLE_EQ(fitted.originX, PatternWindow.view.originX);
  EXPECT_DOUBLE_EQ(fitted.originY, PatternWindow.view.originY);
}

// A split line's end dragged along the foot and let go just below it moves to where the line
// from the other end crosses the foot, and the pattern is to be saved.
TEST_F(PatternWindowTest, DraggingASplitEndMovesItAndMarksThePattern) {
  MakeSail(2);
  PatternRegion* strip = Region(1);
  ASSERT_TRUE(testsupport::SplitAcross(strip, 500, 0, 500, 0));
  const InterfaceEnd a = strip->endA, b = strip->endB;
  PatternMouseDown(At(500, 0));
  ASSERT_EQ(PatternEndDrag, PatternWindow.state);
  PatternMouseMove(At(700, -50));
  PatternMouseUp(At(700, -50));
  EXPECT_EQ(PatternIdle, PatternWindow.state);
  EXPECT_EQ(1, PatternWindow.status.modified);
  EXPECT_NE(a.fraction == strip->endA.fraction, b.fraction == strip->endB.fraction);
  ASSERT_NE(nullptr, strip->secondChild->boundary);
  ASSERT_NE(nullptr, strip->firstChild->boundary);
  // The left half now reaches along the foot to the crossing; the right half still starts at
  // 500 on top.
  EXPECT_NEAR(700 - 200.0 / 11, strip->secondChild->boundary->bounds.xMax, 1e-6);
  EXPECT_NEAR(500, strip->firstChild->boundary->bounds.xMin, 1e-6);
}

// With cross-cut panels in the window already, Cancel leaves everything; No keeps them when
// the design has none to give, and the window shows them.
TEST_F(PatternWindowTest, ShowingAsksBeforeTakingTheDesignsPanels) {
  MakeSail(2);
  const Panel2D* panels = Pattern.crossCutPanels;
  form = &PatternDiaForm();
  uitest::AnswerMessage("Use these cross-cut panels", platform::mrCancel);
  RunPatternWindow();
  EXPECT_FALSE(PatternWindow.visible);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(panels, Pattern.crossCutPanels);

  uitest::ResetModalDriver();
  uitest::AnswerMessage("Use these cross-cut panels", platform::mrNo);
  // Whatever the intake says about a design without cross-cut panels.
  for (int i = 0; i < 4; ++i)
    uitest::AnswerMessage("", platform::mrOk);
  RunPatternWindow();
  EXPECT_EQ("Use these cross-cut panels", uitest::ShownMessages().at(0));
  EXPECT_EQ(panels, Pattern.crossCutPanels);
  EXPECT_TRUE(PatternWindow.visible);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ("untitled", form->windowTitle().toStdString());
  EXPECT_TRUE(PatternWindow.painting);
}

// In number mode a click on a region numbers the pieces from it; a click beside the sail
// ends the mode.
TEST_F(PatternWindowTest, NumberModeRenumbersFromTheClickedRegion) {
  MakeSail(2);
  Fill(Region(1), 1, 2, 2);
  Fill(Region(2), 2, 2, 3);
  Rebuild();
  auto labels = [](const PatternRegion* r) {
    std::vector<int> out;
    for (const PatternBoundary* p = r->pattern->pieces; p; p = p->next)
      out.push_back(p->labelNumber);
    return out;
  };
  ASSERT_EQ((std::vector<int>{5, 4}), labels(Region(1)));
  NumberIconClick();
  EXPECT_EQ(PatternNumbering, PatternWindow.state);
  EXPECT_TRUE(PatternWindow.numberDown);
  Click(500, 250);
  EXPECT_EQ((std::vector<int>{2, 1}), labels(Region(1)));
  EXPECT_EQ((std::vector<int>{5, 4, 3}), labels(Region(2)));
  EXPECT_EQ(1, PatternWindow.status.modified);
  EXPECT_EQ(PatternNumbering, PatternWindow.state);
  Click(2000, 250);
  EXPECT_EQ(PatternIdle, PatternWindow.state);
  EXPECT_FALSE(PatternWindow.numberDown);
}

TEST_F(PatternWindowTest, TwoQuickClicksOnAFilledRegionOpenItsDialog) {
  struct Case {
    bool filled;
    int gap; // hundredths of a second
    bool dialog;
  } const cases[] = {{true, 30, true}, {true, 50, false}, {false, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filled << " " << c.gap);
    Reset();
    uitest::ResetModalDriver();
    PatternFormCreate();
    MakeSail(2);
    Fill(Region(1), 1, 2, 2);
    Rebuild();
    PatternRegion* r = Region(1);
    if (!c.filled) DisposePatternRec(r);
    if (c.dialog) uitest::Answer(CancelForm, "TpatDia");
    Click(500, 250);
    EXPECT_EQ(r, Pattern.selectedRegion);
    platform::AdvanceClockForTest(c.gap);
    Click(500, 250);
    EXPECT_EQ(c.dialog ? 1u : 0u, uitest::Shown().size());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(r, Pattern.selectedRegion);
    EXPECT_EQ(0, PatternWindow.status.modified);
  }
}

TEST_F(PatternWindowTest, APrintIsBlackOnWhite) {
  MakeSail(2);
  const uint32_t window = 0xC0C0C0, lines = 0xFFFFFF;
  WindowColour.set(window);
  LineColour.set(lines);
  const ViewRec before = PatternWindow.view;
  platform::Canvas page(600, 800);
  std::vector<std::string> texts;
  PrintPattern(page, 600, 800, [&](int x, int y, const std::string& t) {
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, y);
    texts.push_back(t);
  });
  EXPECT_EQ(std::vector<std::string>{"untitled"}, texts);
  int black = 0, grey = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 600; ++x) {
      const uint32_t c = page.Pixel(x, y);
      black += c == 0;
      grey += c == window;
    }
  EXPECT_GT(black, 0);
  EXPECT_EQ(0, grey);
  EXPECT_EQ(window, WindowColour.get());
  EXPECT_EQ(lines, LineColour.get());
  EXPECT_EQ(before.originX, PatternWindow.view.originX);
  EXPECT_EQ(before.a11, PatternWindow.view.a11);
  EXPECT_TRUE(PatternWindow.painting);
}

TEST_F(PatternWindowTest, TwoQuickClicksOnASplitLineOpenItsDialog) {
  MakeSail(2);
  PatternRegion* strip = Region(1);
  ASSERT_TRUE(testsupport::SplitAcross(strip, 500, 0, 500, 0));
  Click(500, 250);
  EXPECT_EQ(strip->firstChild, Pattern.selectedInterface);
  EXPECT_EQ(nullptr, Pattern.selectedRegion);
  EXPECT_EQ(0u, uitest::Shown().size());
  platform::AdvanceClockForTest(30);
  uitest::Answer(CancelForm, "TinterDial");
  Click(500, 250);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(strip->firstChild, Pattern.selectedInterface);
}

// The panel colours dialog colours the pieces over the window's own view; only OK is a change.
TEST_F(PatternWindowTest, ThePanelColoursDialogMarksThePatternOnOk) {
  for (const char* button : {"Cancel", "Ok"}) {
    SCOPED_TRACE(button);
    Reset();
    uitest::ResetModalDriver();
    PatternFormCreate();
    MakeSail(2);
    Fill(Region(1), 1, 2, 2);
    Rebuild();
    Form();
    uitest::Answer([button](platform::Form& f) { testsupport::Click(f, button); }, "TColourDia");
    PatternColourPanelsCommand();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(std::string(button) == "Ok", PatternWindow.status.modified == 1);
  }
}

// The split button's line cuts the selected region when it crosses the region's outline twice.
TEST_F(PatternWindowTest, TheSplitButtonCutsAlongTheDraggedLine) {
  struct Case {
    double from, to; // heights of the line's ends at x 500
    bool split;
  } const cases[] = {{-100, 600, true}, {100, 400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    Reset();
    PatternFormCreate();
    MakeSail(1);
    Click(500, 250);
    ASSERT_EQ(Region(1), Pattern.selectedRegion);
    CutIconClick();
    EXPECT_TRUE(PatternWindow.cutDown);
    EXPECT_EQ(PatternSplitArmed, PatternWindow.state);
    PatternMouseDown(At(500, c.from));
    EXPECT_EQ(PatternSplitDrag, PatternWindow.state);
    PatternMouseMove(At(500, c.to));
    PatternMouseUp(At(500, c.to));
    EXPECT_EQ(PatternIdle, PatternWindow.state);
    EXPECT_FALSE(PatternWindow.cutDown);
    EXPECT_EQ(c.split ? 3 : 1, RegionCount());
    EXPECT_EQ(c.split, PatternWindow.status.modified == 1);
    if (c.split) {
      EXPECT_EQ(Region(1)->firstChild, Pattern.selectedInterface);
    }
  }
}

TEST_F(PatternWindowTest, NewLaysOneStripOnEveryPanelAndAsksForTheSeams) {
  MakeSail(3);
  ASSERT_TRUE(testsupport::SplitAcross(Region(1), 500, 0, 500, 0));
  ASSERT_EQ(5, RegionCount());
  PatternWindow.status.modified = 0;
  uitest::Answer(CancelForm, "TPatternSeamDia");
  PatternNewCommand();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_EQ(3, RegionCount());
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(1, Region(e)->stripFlag);
    EXPECT_NE(nullptr, Region(e)->boundary);
  }
  EXPECT_EQ("untitled", PatternWindow.caption);
  EXPECT_EQ(1, PatternWindow.status.untitled);
  EXPECT_EQ(1, PatternWindow.status.modified);
}

TEST_F(PatternWindowTest, AFailedFitFallsBackToANewPattern) {
  struct Case {
    const char* what;
    int filePanels, sailPanels;
    bool seamKeys;
    bool message2803;
  } const cases[] = {
      {"more strips than panels", 3, 2, true, false},
      {"a sail without seam ends", 2, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    uitest::ResetModalDriver();
    MakeSail(c.filePanels);
    SaveAs(Path("WIDE.PTN"));
    SetPatternFilePath(Path("KEPT.PTN"));
    PatternWindow.status.modified = 0;
    KillAllRegions();
    DisposeBoundary(Pattern.sailOutline);
    KillPanelList(Pattern.crossCutPanels);
    testsupport::MakeStackedSail(c.sailPanels, 1000, 500);
    if (!c.seamKeys)
      for (BoundaryPoint& p : Pattern.sailOutline->points)
        if (p.key < 0) p.key = 0;
    for (int i = 0; i < 8; ++i)
      uitest::AnswerMessage("", platform::mrOk);

    EXPECT_FALSE(PatternOpenFile(Path("WIDE.PTN")));
    EXPECT_EQ(c.message2803, Shown("2803"));
    EXPECT_EQ(c.sailPanels, RegionCount());
    EXPECT_EQ(Path("KEPT.PTN"), PatternFilePath());
    EXPECT_EQ(1, PatternWindow.status.untitled);
    EXPECT_EQ("untitled", PatternWindow.caption);
  }
}

TEST_F(PatternWindowTest, NestingMakesOneNestPanelForEveryPiece) {
  static int shows = 0;
  shows = 0;
  const NestHandOverLink kept = NestHandOver;
  NestHandOver = NestHandOverLink{};
  NestHandOver.show = [] { ++shows; };
  MakeSail(2);
  Form();
  NestList = NewPanel2D();

  // Without a filled region the window is only shown.
  PatternNestingCommand();
  EXPECT_EQ(0u, uitest::Shown().size());
  EXPECT_EQ(1, shows);
  ASSERT_NE(nullptr, NestList);
  EXPECT_EQ(nullptr, NestList->next);

  Fill(Region(1), 1, 2, 3);
  Fill(Region(2), 2, 2, 2);
  Rebuild();
  ASSERT_EQ(3, PieceCount(Region(1)->pattern));
  ASSERT_EQ(2, PieceCount(Region(2)->pattern));
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Yes"); }, "TCreateNest");
  PatternNestingCommand();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(2, shows);
  int panels = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    ++panels;
  EXPECT_EQ(5, panels);
  KillPanelList(NestList);
  NestHandOver = kept;
}

// The split line takes two quick clicks the same way and opens the interface dialog.

// Window > Grisveld over a designed cross-cut jib: one strip over every cloth, the sail fitted
// into the window, and each cloth's lower seam the border of its strip.
TEST_F(PatternWindowTest, GrisveldOverACrossCutJibShowsItsStrips) {
  {
    sailtest::MessageLog log;
    layouttest::CrossCutJib();
  }
  int cloths = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    cloths += p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindTwist;
  ASSERT_GT(cloths, 2);
  form = &PatternDiaForm();
  RunPatternWindow();
  EXPECT_EQ(0u, uitest::Shown().size());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ("untitled", form->windowTitle().toStdString());
  ASSERT_EQ(cloths, RegionCount());

  IntRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (const BoundaryPoint& p : Pattern.sailOutline->points)
    ExtendRectToPoint(At(p.p.x, p.p.y), box);
  const IntRect& fit = PatternWindow.fitRect;
  EXPECT_GE(box.Left, fit.Left);
  EXPECT_GE(box.Top, fit.Top);
  EXPECT_LE(box.Right, fit.Right);
  EXPECT_LE(box.Bottom, fit.Bottom);
  EXPECT_TRUE(box.Top - fit.Top <= 6 || box.Left - fit.Left <= 6);

  const Panel2D* second = Pattern.crossCutPanels->next;
  const std::vector<Point2D> seam = StoredPointsOfCurve(second->firstCurve);
  ASSERT_GE(seam.size(), 2u);
  const IntPoint middle =
      At((seam.front().x + seam.back().x) / 2, (seam.front().y + seam.back().y) / 2);
  PatternMouseDown(middle);
  EXPECT_EQ(PatternBorderDrag, PatternWindow.state);
  EXPECT_EQ(FindStripByKey(2), PatternWindow.dragStrip);
  PatternMouseUp(middle);
  EXPECT_EQ(PatternIdle, PatternWindow.state);
  EXPECT_EQ(2, FindStripByKey(2)->stripKey);
  EXPECT_EQ(0, PatternWindow.status.modified);
}

// A Yes whose save fails leaves the pattern modified, and the question answers as Cancel does.
TEST_F(PatternWindowTest, ASaveThatFailsKeepsThePatternModified) {
  MakeSail(1);
  SetPatternFilePath(Path("gone/SAIL.PTN"));
  PatternWindow.status.untitled = 0;
  PatternWindow.status.modified = 1;
  uitest::AnswerMessage("save pattern : SAIL.PTN", platform::mrYes);
  uitest::AnswerMessage("SAIL.PTN", platform::mrOk); // the file could not be made
  EXPECT_FALSE(AskSavePattern());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1, PatternWindow.status.modified);
  EXPECT_FALSE(fs::exists(Path("gone/SAIL.PTN")));
}
