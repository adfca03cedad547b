/*
 * Loads cross-cut panels into the shared Pattern, from a panel file or from the current design,
 * and checks the geometry and state that result. The tests build flat panels and either store them
 * with the nest writer and queue an answer that picks the file, or link them straight into
 * Pattern.crossCutPanels. Answers have to be queued before the call that opens the dialog or
 * message, because the call does not return until it is answered. Afterwards the tests look at the
 * panels, their cut lines, the strips and the sail outline. Where a load is refused, they compare
 * pointers with those saved before it, so that a rebuilt copy does not pass for the old state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/CommentsForms.h"
#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/maths.h"
#include "design/pattern/PatternIntake.h"
#include "design/pattern/PatternStrips.h"
#include "design/tests/PatternTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/NestOutlines.h"
#include "panels/NestFileDialogForm.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/PanelBuilders.h"
#include "testing/PatternSail.h"

using namespace patterntest;
namespace fs = std::filesystem;

namespace {

// Both the seam width that test panels get by default and the distance expected between a side and
// its cut line.
constexpr double Seam = 10;

// Collects the pointers only. The panels still belong to the list, so the vector is stale once
// that list is freed.
std::vector<Panel2D*> Panels(Panel2D* list) {
  std::vector<Panel2D*> v;
  for (Panel2D* p = list; p; p = p->next)
    v.push_back(p);
  return v;
}

// Gives the points as stored, without any transform. A curve without a point array gives an empty
// vector, so check the size before using front() or back() where that can happen.
std::vector<Point2D> Points(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a ? std::vector<Point2D>(a->points, a->points + a->count) : std::vector<Point2D>{};
}

// TopCurveIndex fills in two indexes; the first one is needed for the call but not used here.
const Curve* TopOf(const Panel2D* p) {
  int last = 0, top = 0;
  TopCurveIndex(p, last, top);
  return GetCurve(p, top);
}

// The distance of p from the line through a and b.
double FromLine(const Point2D& p, const Point2D& a, const Point2D& b) {
  // The cross product is twice the triangle's area, and dividing it by the base gives the height.
  // With a = (0, 0), b = (4, 0) and p = (1, 3) it is 12 / 4 = 3. The points a and b must differ,
  // or the division is by zero.
  const double len = Distance2D(a, b);
  return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
}

// Every straight outline side lies its seam inside its cut line: the lines the pattern clips
// and the cut lines it builds the sail from are in one frame.
void ExpectSidesInsideTheirCutLines(const Panel2D* p) {
  const Curve* env = p->envelopeList;
  // Side and cut line are paired by position, so the envelope must hold one curve per outline side
  // in the same order. The walk ends at the first curve that is not outline, which leaves the
  // marks after it without a partner.
  for (const Curve* c = p->firstCurve; c && c->isOutline; c = c->next, env = env->next) {
    ASSERT_NE(nullptr, env);
    const std::vector<Point2D> side = Points(c), cut = Points(env);
    for (const Point2D& q : side)
      EXPECT_NEAR(Seam, FromLine(q, cut.front(), cut.back()), 1e-6);
  }
}

// Gives each test a folder of its own and clears the file name and window hooks on both sides of
// the test, since these are globals that would carry over into the next one.
class PatternIntake : public PatternTest {
protected:
  void SetUp() override {
    PatternTest::SetUp();
    dir_ =
        fs::absolute(uitest::TestOutputDir()) /
        ("intake-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Emptied at the start, so that a file left by an earlier run cannot be loaded by mistake.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    CrossCutFileName.clear();
    PatternWindowClearPicks = nullptr;
    PatternWindowFitView = nullptr;
  }
  void TearDown() override {
    CrossCutFileName.clear();
    PatternWindowClearPicks = nullptr;
    PatternWindowFitView = nullptr;
    PatternTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The panels written as a panel file by the nest writer; the panels are freed.
  std::string WritePanels(const std::string& name, const std::vector<Panel2D*>& panels,
                          const std::string& comment = "comments") {
    // Links the panels in vector order, which becomes their order in the file. The last panel's
    // next is not touched, so it must already be null.
    for (size_t i = 0; i + 1 < panels.size(); ++i)
      panels[i]->next = panels[i + 1];
    Panel2D* list = panels.empty() ? nullptr : panels.front();
    const std::string path = Path(name);
    // WriteNestingFile takes no path: it writes to the file opened here. The open, write and close
    // must therefore stay in this order, and the close must come before a test reads the file
    // back.
    EXPECT_TRUE(RewriteFileChecked(path, false));
    WriteNestingFile(list, comment);
    CloseBinFile();
    KillPanelList(list);
    return path;
  }

  // The corners run anticlockwise from the origin, so side 0 is the bottom and side 2 is the top,
  // which runs along -x.
  static Panel2D* Rectangle(double w, double h, double seam = Seam) {
    return testsupport::PolygonPanel({{0, 0}, {w, 0}, {w, h}, {0, h}}, {PenPlot, seam, 0});
  }

  // The next file dialog chooses `path` after `look` has seen it.
  static void ChooseFile(const std::string& path,
                         std::function<void(TNestFileDialog&)> look = nullptr) {
    // The answer runs later, inside the call under test, so path and look are captured by value.
    // The cast to a reference throws if the form is of another type.
    uitest::Answer(
        [path, look](platform::Form& f) {
          auto& d = dynamic_cast<TNestFileDialog&>(f);
          if (look) look(d);
          d.Choose({path});
        },
        "TNestFileDialog");
  }

  // A nest of the user's own, with its file and its unsaved state.
  struct UserNest {
    // Kept to compare its address with NestList; this struct does not free it.
    Panel2D* panel = nullptr;
    std::string name;
  };
  // Sets the nest's globals to values that a load passing through them would disturb, for
  // ExpectUserNest to compare later.
  UserNest MakeUserNest() {
    UserNest u;
    u.panel = testsupport::NestRectangle(0, 0, 300, 200);
    u.name = Path("MINE.PLT");
    NestFileName.set(u.name);
    NestComment = "my nest";
    NestDocStatus.modified = 1;
    NestDocStatus.untitled = 0;
    return u;
  }
  // The panel is compared by address, so a nest that was replaced by an equal copy counts as
  // changed.
  static void ExpectUserNest(const UserNest& u) {
    EXPECT_EQ(u.panel, NestList);
    EXPECT_EQ(nullptr, NestList ? NestList->next : nullptr);
    EXPECT_EQ(u.name, NestFileName.get());
    EXPECT_EQ("my nest", NestComment);
    EXPECT_EQ(1, NestDocStatus.modified);
  }

  fs::path dir_;
};

TEST_F(PatternIntake, APanelFileWithACircleMarkGivesTwoCrossingLinesThere) {
  // The lower panel lies on the fabric away from the origin and carries a circle mark.
  Panel2D* lower = Rectangle(1000, 400);
  // The mark at (300, 200) in the panel thus lies at (2300, 700) on the fabric, which is the
  // centre expected of both lines below.
  lower->origin = {2000, 500};
  Curve* circle = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 10, 0, nullptr);
  circle->startPoint = circle->endPoint = {300, 200};
  circle->setRadius(5);
  testsupport::AppendCurve(lower, circle);
  // WritePanels frees both panels, so lower and circle must not be used after this.
  const std::string path = WritePanels("MARKED.PLT", {lower, Rectangle(900, 300)}, "two cloths");
  // The dialog opens on the nest file with the comment window showing its comment.
  NestFileName.set(path);
  // The lambda may hold these by reference because it runs during LoadCrossCutPanels, while they
  // are still alive.
  std::string shownComment, proposed;
  ChooseFile(path, [&](TNestFileDialog& d) {
    // Read before ChooseFile makes its choice, so this is what the dialog proposed by itself.
    const QStringList now = d.Dialog->selectedFiles();
    proposed = now.isEmpty() ? std::string() : now.front().toStdString();
    // The comment window is a top-level widget separate from the dialog, so it is searched for
    // among all of them, and a hidden one does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* memo = dynamic_cast<TOpenMem*>(w); memo && memo->isVisible())
        shownComment = memo->Memo1->toPlainText().toStdString();
  });
  ASSERT_TRUE(LoadCrossCutPanels(true));
  // The dialog itself is counted, so 1 means that no message came up.
  EXPECT_EQ(1u, uitest::Shown().size()) << "a message besides the dialog";
  EXPECT_EQ(path, proposed);
  EXPECT_EQ("two cloths", shownComment);

  std::vector<Panel2D*> panels = Panels(Pattern.crossCutPanels);
  ASSERT_EQ(2u, panels.size());
  std::vector<const Curve*> marks;
  for (const Curve* c = panels[0]->firstCurve; c; c = c->next)
    if (!c->isOutline) marks.push_back(c);
  // Stops the test here if the count is wrong, since the loop below indexes marks directly.
  ASSERT_EQ(2u, marks.size());
  for (size_t k = 0; k < 2; ++k) {
    const Curve* c = marks[k];
    EXPECT_EQ(LineCurveType, c->curveType);
    const std::vector<Point2D> pts = Points(c);
    ASSERT_EQ(2u, pts.size());
    EXPECT_NEAR(10, Distance2D(pts[0], pts[1]), 1e-9);
    // Where the mark was on the fabric: the first panel's top already runs along -x.
    EXPECT_NEAR(2300, (pts[0].x + pts[1].x) / 2, 1e-9);
    EXPECT_NEAR(700, (pts[0].y + pts[1].y) / 2, 1e-9);
    // With a length of 10, a rise of 0 makes the first line level and a rise of 10 makes the
    // second upright.
    EXPECT_NEAR(k == 0 ? 0 : 10, std::fabs(pts[1].y - pts[0].y), 1e-9);
  }
  for (const Panel2D* p : panels)
    ExpectSidesInsideTheirCutLines(p);
  // A successful load also makes the strips, one for each of the two panels.
  EXPECT_EQ(2, RegionCount());
}

TEST_F(PatternIntake, TheOpenDialogStartsInTheNestFilesFolderOrTheDataFolder) {
  // None of these files is created here, so the folder decides: the first path lies in the test's
  // own folder, while the third names a subfolder that was not made and falls back to the data
  // folder.
  const struct {
    std::string nestFile;
    std::string folder;
  } cases[] = {
      {Path("GONE.PLT"), dir_.string()},
      {"C:\\quintar\\.PLT", DataFolder()},
      {Path("nowhere/GONE.PLT"), DataFolder()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nestFile);
    NestFileName.set(c.nestFile);
    std::string shown;
    uitest::Answer(
        [&shown](platform::Form& f) {
          // The folder is read while the dialog is up, and then the dialog is cancelled, which
          // must make the load return false and leave NestFileName alone.
          shown =
              dynamic_cast<TNestFileDialog&>(f).Dialog->directory().absolutePath().toStdString();
          f.SetModalResult(platform::mrCancel);
        },
        "TNestFileDialog");
    EXPECT_FALSE(LoadCrossCutPanels(true));
    // Both paths go through absolutePath, so a difference in separators alone does not fail the
    // test.
    EXPECT_EQ(QDir(QString::fromStdString(c.folder)).absolutePath().toStdString(), shown);
    EXPECT_EQ(c.nestFile, NestFileName.get());
  }
}

// The tilted cloth's bottom rises 342 over 940, about 20 degrees, and another cloth is placed with
// an origin and a rotation, so stacking has to both turn and shift the panels.
TEST_F(PatternIntake, StackedPanelsLieOneMillimetreAboveAndCentredOnTheOneBelow) {
  // Cloths of different widths, one tilted and one turned on the fabric.
  Panel2D* tilted =
      testsupport::PolygonPanel({{0, 0}, {940, 342}, {803, 718}, {-50, 430}}, {PenPlot, Seam, 0});
  Panel2D* turned = Rectangle(1200, 350);
  turned->origin = {3000, 100};
  turned->rotation = 30;
  // Holds the panels in stacking order. The pointers stay good after PrepareCrossCutPanels, which
  // works on these same panels.
  const std::vector<Panel2D*> made{Rectangle(1000, 400), tilted, turned, Rectangle(600, 250)};
  for (size_t i = 0; i + 1 < made.size(); ++i)
    made[i]->next = made[i + 1];
  Pattern.crossCutPanels = made.front();
  ASSERT_TRUE(PrepareCrossCutPanels());
  EXPECT_TRUE(uitest::Shown().empty());

  // The first panel sets the frame for the stack: its top must be level and run from right to
  // left.
  const std::vector<Point2D> firstTop = Points(TopOf(made[0]));
  EXPECT_NEAR(firstTop.front().y, firstTop.back().y, 1e-9);
  EXPECT_GT(firstTop.front().x, firstTop.back().x);
  for (size_t k = 0; k + 1 < made.size(); ++k) {
    SCOPED_TRACE("panel " + std::to_string(k + 2));
    // These are copies, so turning them below leaves the panels as they are for the next round.
    std::vector<Point2D> top = Points(TopOf(made[k]));
    std::vector<Point2D> bottom = Points(GetCurve(made[k + 1], 0));
    // Seen with the lower panel's top running along -x.
    const Point2D d = Direction2D(top.front(), top.back());
    // With cos -d.x and sin d.y the direction d goes to (-1, 0): x is -d.x*d.x - d.y*d.y = -1 and
    // y is d.y*d.x - d.x*d.y = 0. Both curves get the same turn, which keeps the gap between them.
    for (std::vector<Point2D>* pts : {&top, &bottom})
      for (Point2D& p : *pts)
        Rotate2D(p, -d.x, d.y);
    // The gap is measured from the highest point of the top, which on a curved or sloping top need
    // not be an end.
    double highest = top.front().y;
    for (const Point2D& p : top)
      highest = std::max(highest, p.y);
    EXPECT_NEAR(bottom.front().y, bottom.back().y, 1e-9);
    EXPECT_LT(bottom.front().x, bottom.back().x);
    EXPECT_NEAR(highest + 1, bottom.front().y, 1e-9);
    EXPECT_NEAR((top.front().x + top.back().x) / 2, (bottom.front().x + bottom.back().x) / 2, 1e-9);
  }
  for (const Panel2D* p : made) {
    // The checks above read the stored points without applying a rotation, so no rotation may be
    // left over on the panel.
    EXPECT_EQ(0, p->rotation);
    ExpectSidesInsideTheirCutLines(p);
  }
}

TEST_F(PatternIntake, ASplineSideIsTakenAsALineOf25Points) {
  // A round cloth of four spline quarters on a rectangle with its top seam.
  Panel2D* round = testsupport::CirclePanel(300);
  // The round cloth has no seam and may go without because it is the uppermost; the rectangle
  // below it supplies the top seam that preparation asks for.
  Panel2D* lower = Rectangle(1000, 400);
  lower->next = round;
  Pattern.crossCutPanels = lower;
  ASSERT_TRUE(PrepareCrossCutPanels());
  int sides = 0;
  const Curve* env = round->envelopeList;
  // There is no outline test here: each curve of the round cloth is a side, and the count of 4
  // after the loop confirms that no side was dropped or split.
  for (const Curve* c = round->firstCurve; c; c = c->next, env = env->next, ++sides) {
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(LineCurveType, c->curveType);
    const std::vector<Point2D> side = Points(c), cut = Points(env);
    ASSERT_EQ(25u, side.size());
    // Without a seam the cut line is the side itself, point for point.
    ASSERT_EQ(25u, cut.size());
    for (size_t i = 0; i < side.size(); ++i)
      EXPECT_LT(Distance2D(side[i], cut[i]), 1e-6) << "side " << sides << " point " << i;
  }
  EXPECT_EQ(4, sides);
}

TEST_F(PatternIntake, PanelsThatFailTheChecksKeepTheOldPanelsAndTheNest) {
  // Builds a complete pattern with panels, outline and strips first, so that a refused load has
  // something to lose.
  testsupport::MakeStackedSail(3, 1000, 500);
  MakeStrips();
  ASSERT_TRUE(FitStrips());
  Panel2D* oldPanels = Pattern.crossCutPanels;
  PatternBoundary* oldOutline = Pattern.sailOutline;
  PatternRegion* oldRegions = Pattern.regions;
  // WritePanels below writes the list it is given and not NestList, so the user's nest can be set
  // up before it.
  const UserNest user = MakeUserNest();

  // The lower cloth has no seam on its top.
  const std::string path =
      WritePanels("NOSEAM.PLT", {Rectangle(1000, 400, 0), Rectangle(900, 300)});
  ChooseFile(path);
  uitest::AnswerMessage("There is no top seam width on a panel", platform::mrOk);
  EXPECT_FALSE(LoadCrossCutPanels(true));
  // Zero shows that both queued answers were used: the dialog opened and the expected message
  // followed.
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(oldPanels, Pattern.crossCutPanels);
  EXPECT_EQ(3u, Panels(Pattern.crossCutPanels).size());
  EXPECT_EQ(oldOutline, Pattern.sailOutline);
  EXPECT_EQ(oldRegions, Pattern.regions);
  EXPECT_EQ(3, RegionCount());
  ExpectUserNest(user);
  // Cancelling the dialog changes nothing either.
  uitest::AnswerCancel();
  EXPECT_FALSE(LoadCrossCutPanels(true));
  EXPECT_EQ(oldPanels, Pattern.crossCutPanels);
  ExpectUserNest(user);
}

// Each case damages a fresh copy of one good file's bytes, so the cases do not add up.
TEST_F(PatternIntake, ADamagedPanelFileIsReportedAndTheOldPanelsKept) {
  const std::string good = WritePanels("GOOD.PLT", {Rectangle(1000, 400), Rectangle(900, 300)});
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // More than 300 bytes means that cutting to 100 really shortens the file, and that half of it,
  // over 150 bytes, still reaches further than the first case.
  ASSERT_GT(bytes.size(), 300u);
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> damage;
    const char* readerMessage; // what the reader found, before it names the file
  };
  const Case cases[] = {
      {"header only", [](std::vector<char>& b) { b.resize(100); }, "read past the end"},
      {"cut in half", [](std::vector<char>& b) { b.resize(b.size() / 2); }, "damaged file"},
      {"index past the end",
       [](std::vector<char>& b) {
         // The last four bytes become 0x7f7f7f7f, which as a 32-bit integer is 2139062143 in
         // either byte order, far more than the file's length.
         for (size_t i = b.size() - 4; i < b.size(); ++i)
           b[i] = '\x7f';
       },
       "damaged file"},
  };
  testsupport::MakeStackedSail(2, 1000, 500);
  Panel2D* oldPanels = Pattern.crossCutPanels;
  const UserNest user = MakeUserNest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> damaged = bytes;
    c.damage(damaged);
    const std::string path = Path("DAMAGED.PLT");
    // The stream is a temporary, so it is closed at the end of this statement and the whole file
    // is on disk before the load opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(damaged.data(), std::streamsize(damaged.size()));
    // Starts the count of answers afresh, so that what is checked below belongs to this case.
    uitest::ResetModalDriver();
    ChooseFile(path);
    // Two messages are expected in this order: first what the reader found, then the one saying
    // that the file cannot be opened.
    uitest::AnswerMessage(c.readerMessage, platform::mrOk);
    uitest::AnswerMessage("is damaged and cannot be opened", platform::mrOk);
    EXPECT_FALSE(LoadCrossCutPanels(true));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(oldPanels, Pattern.crossCutPanels);
    EXPECT_EQ(2u, Panels(Pattern.crossCutPanels).size());
    ExpectUserNest(user);
  }
}

TEST_F(PatternIntake, TheDesignAndItsPanelFileGiveOneStripPerCrossCutPanel) {
  {
    sailtest::MessageLog log;
    layouttest::CrossCutJib();
  }
  size_t crossCut = 0;
  // Adds 1 for each panel of the three kinds that count as cross-cut here; panels of other kinds
  // get no strip.
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    crossCut += p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindTwist;
  ASSERT_GT(crossCut, 2u);
  // The same panels as the nest writer stores them.
  SailMakeNestList(true, false, 1);
  std::vector<Panel2D*> nest = Panels(NestList);
  // WritePanels frees these panels, so NestList has to let go of them first or it would point at
  // freed memory.
  NestList = nullptr;
  const std::string path = WritePanels("JIB.PLT", nest);
  const UserNest user = MakeUserNest();
  // Static, so that the lambdas below can count without capturing anything. Static values outlive
  // the test, so they are set to 0 for a repeated run.
  static int cleared, fitted;
  cleared = fitted = 0;
  PatternWindowClearPicks = [] { ++cleared; };
  PatternWindowFitView = [] { ++fitted; };

  auto expectStrips = [&] {
    EXPECT_EQ(static_cast<int>(crossCut), RegionCount());
    int key = 0;
    for (const PatternRegion* r = Pattern.regions; r; r = r->next) {
      EXPECT_EQ(1, r->stripFlag);
      // The keys must count 1, 2, 3 and so on in list order.
      EXPECT_EQ(++key, r->stripKey);
      EXPECT_NE(nullptr, r->boundary);
    }
    EXPECT_EQ(crossCut, Panels(Pattern.crossCutPanels).size());
    // The cloths lie one above the other: the sail's outline holds all their cloth, and
    // little more than the gaps between them and its far end. Every cut line, and the
    // outline built from them, runs round without crossing itself.
    const BPolygon outline = ToPolygon(Pattern.sailOutline);
    std::string why;
    EXPECT_TRUE(bg::is_valid(outline, why)) << why;
    double cloth = 0;
    for (const Panel2D* p : Panels(Pattern.crossCutPanels)) {
      BPolygon env;
      for (const Curve* c = p->envelopeList; c; c = c->next)
        for (const Point2D& q : Points(c))
          env.outer().push_back({q.x, q.y});
      // Closes the ring and puts it in the library's expected direction; without this the area
      // could come out negative and the validity check could fail.
      bg::correct(env);
      EXPECT_TRUE(bg::is_valid(env, why)) << "panel " << p->panelNumber << ": " << why;
      cloth += bg::area(env);
    }
    // For cloth of 1000000 square units the outline must hold between 999000 and 1010000.
    EXPECT_GT(bg::area(outline), cloth * 0.999);
    EXPECT_LT(bg::area(outline), cloth * 1.01);
  };
  // With false the panels come from the current design and no dialog opens; with true a file is
  // asked for.
  ASSERT_TRUE(LoadCrossCutPanels(false));
  EXPECT_TRUE(uitest::Shown().empty());
  expectStrips();
  std::vector<Point2D> fromDesign;
  // Copied by value, because the second load puts a new outline in place of this one.
  for (const BoundaryPoint& p : Pattern.sailOutline->points)
    fromDesign.push_back(p.p);
  ExpectUserNest(user);

  // Removes the first load's strips, so that those counted after the second load are its own.
  KillAllRegions();
  uitest::ResetModalDriver();
  ChooseFile(path);
  ASSERT_TRUE(LoadCrossCutPanels(true));
  EXPECT_EQ(1u, uitest::Shown().size());
  expectStrips();
  // The sizes must agree before the loop may use one index for both.
  ASSERT_EQ(fromDesign.size(), Pattern.sailOutline->points.size());
  for (size_t i = 0; i < fromDesign.size(); ++i)
    EXPECT_LT(Distance2D(fromDesign[i], Pattern.sailOutline->points[i].p), 1e-3) << i;
  ExpectUserNest(user);
  EXPECT_EQ(path, CrossCutFileName);
  // Each of the two successful loads calls each hook once.
  EXPECT_EQ(2, cleared);
  EXPECT_EQ(2, fitted);
}

TEST_F(PatternIntake, ANewPatternIsOneStripPerPanelOr2803) {
  testsupport::MakeStackedSail(4, 1000, 500);
  MakeStrips();
  ASSERT_TRUE(FitStrips());
  // Divides one strip and then changes the settings, so the checks below show that NewPattern
  // starts over: four undivided strips, a seam width of 20 and the default comment.
  ASSERT_TRUE(testsupport::SplitAcross(Pattern.regions, 500, 0, 500, 0));
  Pattern.panelSeamWidth = 35;
  Pattern.comment = "old";
  NewPattern();
  EXPECT_TRUE(uitest::Shown().empty());
  EXPECT_EQ(4, RegionCount());
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    EXPECT_TRUE(r->stripFlag && r->boundary);
  EXPECT_EQ(20, Pattern.panelSeamWidth);
  EXPECT_EQ("comments", Pattern.comment);
  // Without the sail outline the strips cannot be fitted.
  DisposeBoundary(Pattern.sailOutline);
  // The answers are queued in the order in which the two messages must appear.
  uitest::AnswerMessage("2737", platform::mrOk);
  uitest::AnswerMessage("2803", platform::mrOk);
  NewPattern();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // The strips are still made, one per panel, although they could not be fitted.
  EXPECT_EQ(4, RegionCount());
}

} // namespace
