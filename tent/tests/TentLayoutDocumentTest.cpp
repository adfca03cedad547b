/*
 * Saves tent layouts and report tents to disk, reads them back, and checks how the offsets outline
 * of a developed panel is drawn. The filing tests write a temporary file, close it, change or free
 * what is in memory, then open the file again, so a value that comes back must have been read. The
 * readers take no file argument and work on the file that ResetFileChecked opened, so open, read
 * and close must keep that order. Seams, Tent and PanelLayout are globals shared by all of it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Filing.h"
#include "core/PrefDesign.h"
#include "core/View.h"
#include "design/DesignProgram.h"
#include "dorava/tests/TwistSeamsTestUtil.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/LayoutFile.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentFile.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"
#include "tent/TentPanelCommands.h"
#include "tent/tests/TentSetFixture.h"

using sailtest::MessageLog;
using twisttest::Seams;
using twisttest::SetSeams;

namespace {

std::string TempPath(const std::string& name) {
  // The process id keeps test programs that run at the same time off each other's files: process
  // 4711 gets 4711-tent.TCN.
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name))
      .string();
}

class TentDocuments : public tenttest::TentSet {
protected:
  void TearDown() override {
    FreeTwistSeams();
    // Removing a file that is not there is no error, so a test that wrote none ends the same way.
    std::filesystem::remove(path_);
    TentSet::TearDown();
  }
  std::string path_;
};

TEST_F(TentDocuments, SavedCrossCutLayoutWithCornerSeamsOpensAgainInTheTent) {
  const std::vector<std::pair<double, double>> seams = {
      {-0.75, 0.7}, {-0.25, 0.3}, {1, 1}, {0.5, 0.6}};
  SetSeams(seams);
  Layout.layoutCode = 0;
  path_ = TempPath("tent.TCN");
  ASSERT_TRUE(RewriteFileChecked(path_, false));
  WriteConfig();
  CloseBinFile();
  ASSERT_EQ(0, FileError);
  FreeTwistSeams();
  {
    // The shared reader takes no luff fraction below 0.
    MessageLog log;
    ASSERT_TRUE(ResetFileChecked(path_, false));
    EXPECT_FALSE(ReadConfig());
    CloseBinFile();
  }
  // Drops whatever the refused read may have left, so the tent's reader is judged on its own seams
  // alone.
  FreeTwistSeams();
  ASSERT_TRUE(ResetFileChecked(path_, false));
  EXPECT_TRUE(ReadTentLayout());
  CloseBinFile();
  // As Real48 holds them.
  const std::vector<std::pair<double, double>> read = Seams();
  ASSERT_EQ(seams.size(), read.size());
  for (size_t i = 0; i < seams.size(); ++i) {
    // Real48 keeps about 12 significant digits, so 0.7 comes back off by less than 1e-12 and an
    // exact comparison would fail.
    EXPECT_NEAR(seams[i].first, read[i].first, 1e-10) << i;
    EXPECT_NEAR(seams[i].second, read[i].second, 1e-10) << i;
  }
}

TEST_F(TentDocuments, ReportTentReplacesTheOpenOneOnlyWhenReadWholeAndThenIsUntitled) {
  // Only the file holds 777. Each case starts from 500, so the pole height shows which tent is
  // open.
  Tent.PoleHeight = 777;
  path_ = TempPath("report.TNT");
  ASSERT_TRUE(RewriteFileChecked(path_, false));
  WriteReportTent();
  CloseBinFile();
  ASSERT_EQ(TentFileSize, std::filesystem::file_size(path_));
  struct Case {
    // The order of the cases matters. The first cuts the file for good, and the second grows it
    // back to full length with zero bytes after byte 100, so the pole height has to lie within the
    // first 100.
    uintmax_t size; // the file cut to this many bytes
    bool read;
  } const cases[] = {{100, false}, {TentFileSize, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::filesystem::resize_file(path_, c.size);
    Tent.PoleHeight = 500;
    // Both flags start opposite to what a whole read leaves, so a refused read that touched either
    // would show.
    TentStatus.modified = 1;
    TentStatus.untitled = 0;
    MessageLog log;
    ASSERT_TRUE(ResetFileChecked(path_, false));
    EXPECT_EQ(c.read, ReadReportTent());
    CloseBinFile();
    // Expected in both cases: the message tells that a read began, not that it succeeded.
    EXPECT_TRUE(log.Saw("reading sail"));
    EXPECT_EQ(c.read ? 777 : 500, Tent.PoleHeight);
    EXPECT_EQ(c.read ? 0 : 1, TentStatus.modified);
    EXPECT_EQ(c.read ? 1 : 0, TentStatus.untitled);
  }
}

TEST_F(TentDocuments, LayoutDocumentWritesAndReadsTheTcnAndAFailedSaveStaysModified) {
  const DesignDocument doc = TentLayoutDesignDocument();
  EXPECT_EQ((std::vector<std::string>{".TCN"}), doc.extensions);
  EXPECT_EQ("untitled.tcn", doc.untitledName);
  // The document's path outlives the test, so it is kept here and put back at the end.
  const std::string saved = DocumentPath(doc);
  SetSeams({{-0.5, 0.5}, {1, 1}});
  Layout.layoutCode = 0;
  path_ = TempPath("doc.TCN");
  ASSERT_TRUE(doc.write(path_));
  FreeTwistSeams();
  EXPECT_TRUE(doc.read(path_));
  EXPECT_EQ(2u, Seams().size());
  // A folder that does not exist: the save reports and the layout stays modified.
  SetDocumentPath(doc, TempPath("no-such-folder") + "/x.TCN");
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 0;
  {
    MessageLog log;
    EXPECT_FALSE(SaveDocument(doc));
    EXPECT_FALSE(log.texts().empty());
  }
  EXPECT_EQ(1, PanelLayout.status.modified);
  SetDocumentPath(doc, saved);
}

// The developed outline's points, as the Panel Offsets window records them.
std::vector<Point2D> Outline(const Panel3D* p) {
  platform::Canvas canvas(200, 200);
  ViewRec view;
  InitView(&canvas, view);
  NewDisplayList(&view, 200, false);
  DrawPanelOffsetOutline(&view, p, 10, false);
  std::vector<Point2D> r;
  for (int i = 0; i < view.displayList->count; ++i)
    r.push_back({view.displayList->items[i].world.x, view.displayList->items[i].world.y});
  KillDisplayList(&view);
  return r;
}

TEST_F(TentDocuments, OffsetsOutlineMagnifiesAVerticalTopRowOnlyWithShapeBothSides) {
  Panel3D* p = layouttest::StripPanel({5, 5, 0.2, 0.6, -0.6, 0.6}, layouttest::Group(KindVertical));
  FlattenPanel(p);
  // The top row bowed off its chord.
  TopPt(p, 3).flat.y += 5;
  ShapeBothSides.set(0);
  const std::vector<Point2D> plain = Outline(p);
  ShapeBothSides.set(1);
  const std::vector<Point2D> shaped = Outline(p);
  // Magnifying moves points but must not add or drop any.
  ASSERT_EQ(plain.size(), shaped.size());
  auto hasTopPoint = [&](const std::vector<Point2D>& line) {
    for (const Point2D& q : line)
      if (Distance2D(q, TopPt(p, 3).flat) < 1e-9) return true;
    return false;
  };
  EXPECT_TRUE(hasTopPoint(plain));
  EXPECT_FALSE(hasTopPoint(shaped));
  // Other kinds keep their top row at true size.
  p->kind = KindCrossCut;
  // ShapeBothSides is still 1 here, so the kind alone makes the difference.
  EXPECT_TRUE(hasTopPoint(Outline(p)));
  DisposeAllPanels();
}

} // namespace
