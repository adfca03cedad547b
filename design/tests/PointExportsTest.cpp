// The point exports read back line by line: the surface rows of the ".AER" and ".PAN" files,
// the foot block, the panels' seam lines and outlines, and a write that fails part-way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "design/DesignView.h"
#include "design/PointExports.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FileSizeLimit.h"

using sailtest::MessageLog;

namespace {

// Each test starts from a recalculated default mainsail and a ready design view, has an exporter
// write into a folder of the test's own, and reads the text back through Reader. The parsed points
// are compared with live state (the sail surface, the layout's foot curve, the panels and their
// marks), so that state must not change between the write and the checks. Reader takes lines
// strictly in order, so each section has to be consumed in file order, and AtEnd then shows that
// nothing follows the last one.
const std::regex PointForm(R"(-?\d+\.\d{3},-?\d+\.\d{3},-?\d+\.\d{3})");

// Binary mode with the '\r' stripped gives the same lines for both kinds of line ending. Empty
// lines are kept because Rows uses them as row marks. A file that cannot be opened gives no lines.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// sscanf ignores text after the third number; Reader::Point catches that by matching the whole
// line against PointForm first.
Point3D ParsePoint(const std::string& line) {
  Point3D p;
  EXPECT_EQ(3, std::sscanf(line.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z)) << line;
  return p;
}

double Distance(const Point3D& a, const Point3D& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Reads the file's lines in order, each checked as it is taken.
class Reader {
public:
  explicit Reader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool AtEnd() const { return at_ >= lines_.size(); }
  std::string Next() {
    EXPECT_FALSE(AtEnd()) << "the file ends early";
    // A failed EXPECT does not stop the test, so reading past the end gives an empty string
    // instead of indexing outside the vector.
    return AtEnd() ? std::string() : lines_[at_++];
  }
  int Count() {
    const std::string s = Next();
    EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d+)"))) << "a count line: " << s;
    // Text without a number, such as an empty string, gives 0 here, so Run then reads no points.
    return std::atoi(s.c_str());
  }
  Point3D Point() {
    const std::string s = Next();
    EXPECT_TRUE(std::regex_match(s, PointForm)) << "a point line: " << s;
    return ParsePoint(s);
  }
  // A count line and as many point lines.
  std::vector<Point3D> Run() {
    std::vector<Point3D> run(static_cast<size_t>(Count()));
    for (Point3D& p : run)
      p = Point();
    return run;
  }
  // `rows` rows, each an empty line and `points` point lines.
  std::vector<std::vector<Point3D>> Rows(int rows, int points) {
    std::vector<std::vector<Point3D>> grid(static_cast<size_t>(rows));
    for (auto& row : grid) {
      EXPECT_EQ("", Next());
      for (int j = 0; j < points; ++j)
        row.push_back(Point());
    }
    return grid;
  }

private:
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

class PointExports : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/exports-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Emptied first, so a file left by an earlier run cannot stand in for one the test failed to
    // write.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    {
      MessageLog quiet;
      sailtest::DefaultSailOfType(SailTypeMain);
      RecalcSailShape();
    }
    InitDesignView(nullptr);
    DesignView.clientWidth = DesignView.clientHeight = 402;
    DesignView.shape1.bounds = IntRect{0, 0, 402, 402};
    SetDrawClip();
    DesignView.visible = DesignView.ready = true;
  }
  void TearDown() override {
    // These are globals that outlive the fixture; a test that turns diagnostics on or builds a
    // layout leaves the reset to this method.
    SetDebugOn(false);
    InitPanelLayout();
    KillDisplayList(&DesignView.view);
  }

  void BuildLayout() {
    layouttest::ScriptedDialogs dialogs;
    MessageLog quiet;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(StartPanelLayout(1));
    ASSERT_TRUE(PanelLayoutHasPanels());
  }

  static void ExpectFootBlock(Reader& r) {
    const DataPointList& foot = Layout.footCurve.points;
    const std::vector<Point3D> block = r.Run();
    if (foot.count == 0) {
      // No foot curve: the tack and the clew.
      ASSERT_EQ(2u, block.size());
      Point3D tack, clew;
      GetSurfacePoint(tack, 0, 0);
      GetSurfacePoint(clew, 1, 0);
      // Rounding to three decimals moves each coordinate by at most 0.0005, so a point by at most
      // about 0.00087, just inside the 0.001 allowed.
      EXPECT_LT(Distance(tack, block[0]), 0.001);
      EXPECT_LT(Distance(clew, block[1]), 0.001);
      return;
    }
    ASSERT_EQ(static_cast<size_t>(foot.count), block.size());
    for (size_t i = 0; i < block.size(); ++i)
      EXPECT_LT(Distance(foot.points[i].point, block[i]), 0.001) << i;
  }

  // The grid's rows run from below the foot up to the head, across from luff to leech.
  static void ExpectGridSpansTheSail(const std::vector<std::vector<Point3D>>& grid) {
    Point3D tack, head;
    GetSurfacePoint(tack, 0, 0);
    GetSurfacePoint(head, 1, 1);
    // Only two opposite corners are checked: the first point by its height alone, the last to
    // within 1.0 of the surface point at (1, 1).
    EXPECT_LT(grid.front().front().y, tack.y) << "the first row lies below the foot";
    EXPECT_LT(Distance(head, grid.back().back()), 1.0);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(PointExports, TheAeroFileOfTheDefaultSailIsSixteenRowsAndTheTackAndClew) {
  ASSERT_EQ(0, Layout.footCurve.points.count);
  // Marks the shape as stale, so the export has to call the link's recalculation, which is counted
  // and clears the mark.
  Sail.needsRecalc = 1;
  int recalcs = 0;
  ExportLink.recalculateDesign = [&] {
    ++recalcs;
    Sail.needsRecalc = 0;
  };
  ASSERT_TRUE(WriteAeroFile(Path("SAIL.AER")));
  // The handler captures a local by reference, so it must not stay installed after the test ends.
  ExportLink = {};
  EXPECT_EQ(1, recalcs);
  Reader r(Lines(Path("SAIL.AER")));
  // The two header numbers are one less than the counts: 15 and 15 precede 16 rows of 16 points.
  EXPECT_EQ("15", r.Next());
  EXPECT_EQ("15", r.Next());
  ExpectGridSpansTheSail(r.Rows(16, 16));
  ExpectFootBlock(r);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(PointExports, AShelfFootAddsFiveRowsAndALayoutGivesItsFootCurve) {
  BuildLayout();
  Sail.shelfFoot = 1;
  // More than two points, so the foot block cannot be mistaken for the tack and clew pair.
  ASSERT_GT(Layout.footCurve.points.count, 2);
  ASSERT_TRUE(WriteAeroFile(Path("SHELF.AER")));
  Reader r(Lines(Path("SHELF.AER")));
  EXPECT_EQ("15", r.Next());
  // Only the second number grows, from 15 to 20, which makes 21 rows; the points in a row stay at
  // 16.
  EXPECT_EQ("20", r.Next());
  r.Rows(21, 16);
  ExpectFootBlock(r);
  EXPECT_TRUE(r.AtEnd()) << "no seam lines without the diagnostics";
}

TEST_F(PointExports, WithDiagnosticsEachPanelsCountGivesTheLinesThatFollow) {
  BuildLayout();
  SetDebugOn(true);
  ASSERT_TRUE(WriteAeroFile(Path("SEAMS.AER")));
  Reader r(Lines(Path("SEAMS.AER")));
  r.Next();
  r.Next();
  r.Rows(16, 16);
  ExpectFootBlock(r);
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    // Such a panel has no run in the file; reading one for it would put the reader out of step.
    if (p->bottomCount <= 0) continue;
    SCOPED_TRACE(p->number);
    const std::vector<Point3D> run = r.Run();
    ASSERT_EQ(static_cast<size_t>(std::min(p->topEdgeEnd, PanelCapacity(p))), run.size());
    // TopPt counts from 1, so run[0] belongs to top point 1.
    for (size_t i = 0; i < run.size(); ++i)
      EXPECT_LT(Distance(TopPt(p, static_cast<int>(i) + 1).surface.point, run[i]), 0.001);
  }
  EXPECT_TRUE(r.AtEnd());

  // Without panels the block is only a message.
  InitPanelLayout();
  MessageLog log;
  ASSERT_TRUE(WriteAeroFile(Path("NONE.AER")));
  EXPECT_TRUE(log.Saw("There are no panels on the sail"));
}

TEST_F(PointExports, ThePanelFileWithBothQuestionsCancelledIsAFifteenByFifteenGrid) {
  BuildLayout();
  uitest::AnswerCancel();
  uitest::AnswerCancel();
  ASSERT_TRUE(WritePanelPointsFile(Path("SAIL.PAN")));
  // Both queued cancels must be used up, which shows that both questions were asked.
  EXPECT_EQ(0u, uitest::PendingAnswers());
  Reader r(Lines(Path("SAIL.PAN")));
  EXPECT_EQ("Mould Points", r.Next());
  EXPECT_EQ("15", r.Next());
  EXPECT_EQ("15", r.Next());
  ExpectGridSpansTheSail(r.Rows(16, 16));
  ExpectFootBlock(r);
  EXPECT_EQ("", r.Next());
  EXPECT_EQ("Panel Points", r.Next());
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    SCOPED_TRACE(p->number);
    EXPECT_EQ("Panel", r.Next());
    EXPECT_EQ(p->number, r.Count());
    // Declarators in one declaration are initialised from left to right, so the four runs are
    // taken in file order.
    const std::vector<Point3D> bottom = r.Run(), right = r.Run(), top = r.Run(), left = r.Run();
    ASSERT_EQ(static_cast<size_t>(p->bottomLast - p->bottomFirst + 1), bottom.size());
    ASSERT_EQ(static_cast<size_t>(p->topLast - p->topFirst + 1), top.size());
    // Fits an edge going from topFirst down to 1 and then from 1 up to bottomFirst: with 3 and 2
    // that is 3 + 2 = 5 points. The right edge likewise counts both ends' leftovers, corners
    // included.
    ASSERT_EQ(static_cast<size_t>(p->topFirst + p->bottomFirst), left.size());
    ASSERT_EQ(
        static_cast<size_t>(p->bottomCount - p->bottomLast + 1 + p->topCount - p->topLast + 1),
        right.size());
    // The outline closes: each run starts where the one before it ended.
    EXPECT_LT(Distance(bottom.back(), right.front()), 0.001);
    EXPECT_LT(Distance(right.back(), top.front()), 0.001);
    EXPECT_LT(Distance(top.back(), left.front()), 0.001);
    EXPECT_LT(Distance(left.back(), bottom.front()), 0.001);
    for (const PanelMark* m = p->marks; m; m = m->next) {
      const char* label = m->kind == 0                ? "eyelet"
                          : m->kind == 1 && m->option ? "outer batten"
                          : m->kind == 3 && m->option ? "inner batten"
                                                      : nullptr;
      // Other marks have no lines in the file, so nothing may be read for them.
      if (!label) continue;
      EXPECT_EQ(label, r.Next());
      EXPECT_LT(Distance(m->point, r.Point()), 0.001);
    }
  }
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(PointExports, AFileThatCannotBeWrittenWholeKeepsTheOldOne) {
  const std::string path = Path("OLD.AER");
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the export starts.
  std::ofstream(path) << "the old export\n";
  MessageLog log;
  bool written = true;
  // The grid's 256 point lines need at least 17 characters each, over 4000 bytes, so a 200 byte
  // limit stops the write part-way.
  testsupport::WithFileSizeLimit(200, [&] { written = WriteAeroFile(path); });
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Saw("could not be written"));
  EXPECT_EQ(std::vector<std::string>{"the old export"}, Lines(path));
  EXPECT_TRUE(DesignView.ready);
}

} // namespace
