// Before any Qt header: the undo ring has a field named like one of Qt's keywords.
#include "nesting/NestUndo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "core/Units.h"
#include "nesting/AutoNestForms.h"
#include "nesting/AutoNestStart.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "nesting/tests/NestOracle.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace fs = std::filesystem;

namespace {

// -1 means that no finish message has arrived. A run reports 0 or 1, so zero cannot serve as the
// empty value.
int Finished = -1;
void CatchFinished(int stopped) {
  Finished = stopped;
}

// The nesting window's state alone (no form), a fabric 1000 mm wide, files in a folder of
// the test's own.
class AutoNestWindows : public ::testing::Test {
protected:
  void SetUp() override {
    savedHost_ = GetKorvidHost();
    // Without a host, the window's code runs on its state alone. The previous host is kept so that
    // TearDown can put it back.
    SetKorvidHost(nullptr);
    dir_ = fs::absolute(uitest::TestOutputDir()).string() + "/autonest-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The folder is emptied first, so a file left by an earlier run cannot satisfy a test that
    // checks whether one was written.
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/home");
    SetDataFolderForTest(dir_, dir_ + "/home");
    FabricWidth.set(1000);
    PanelGap.set(2);
    AutoUseOtherGap.set(0);
    AutoAllow180.set(1);
    AutoFrameTolerance.set(0);
    // The largest int32 value stands for no overlap recorded yet: any real evaluation number is
    // smaller and so counts as earlier.
    AutoFirstOverlapRecord.set(2147483647);
    FabricStartMode.set(0);
    LengthUnit.set(0);
    NestList = nullptr;
    NestComment = "comment";
    ClearDocStatus(NestDocStatus);
    NestFileName.set(dir_ + "/SAIL.PLT");
    InitKorvidLayout();
    KorvidFormCreate();
    LayoutDrawingArea();
    Finished = -1;
    // Finish messages go to the catcher, so a test sees the bare stop code and the run's panels
    // stay in AutoNestList for inspection. Tests of the real handling call AutoNestFinished or
    // make it the target again.
    AutoNestMessageTarget = CatchFinished;
  }
  void TearDown() override {
    AutoNestMessageTarget = AutoNestFinished;
    // A progress window still open is closed before the lists are freed, because its run works on
    // the panels of AutoNestList.
    if (AutoCompactDia().isVisible()) AutoCompactDia().close();
    ClearAllNestUndo();
    CurrentNestUndo = &NestUndoFile1;
    KillPanelList(NestList);
    KillPanelList(AutoNestList);
    KillPanelList(AutoNestBackup);
    NestComment.clear();
    ClearDocStatus(NestDocStatus);
    KorvidEventHandlers = {};
    SetDataFolderForTest("", "");
    NestView = ViewRec{};
    NestFitMode = false;
    NestSquashFactor = 1;
    InitKorvidLayout();
    SetKorvidHost(savedHost_);
    // An answer still queued means that an expected dialog or message never appeared, so the test
    // fails here even if its own checks passed.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }
  static Panel2D* Rect(double x, double y, double w, double h, int16_t kind = OrdinaryPanel) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->panelKind = kind;
    return testsupport::AddToNest(p, true);
  }
  // A loose nest: rectangles spread along the fabric.
  void LooseNest() {
    // The panels start at 100, 1000 and so on up to 4600. The last is 500 wide, so the nest ends
    // near 5100 and leaves the search plenty to gain.
    for (int i = 0; i < 6; ++i)
      Rect(100 + 900.0 * i, 50, 300 + 40 * i, 200 + 30 * i);
  }
  static double NestLength() {
    double x0, x1;
    GetNestLengthExtents(x0, x1);
    return x1;
  }
  // Serves the window's calls until `done` or the bound.
  template <class F> static bool WaitFor(F done, double seconds) {
    // Processing events on this thread lets the worker's calls into the window run while the test
    // waits. The condition is evaluated once more after the loop, so success in the last slice
    // still counts.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  KorvidHost* savedHost_ = nullptr;
  std::string dir_;
};

TEST(AutoNestTexts, TimesLengthsAndTheGapQuestion) {
  struct Time {
    int64_t hundredths;
    const char* text;
  } times[] = {{700, "0:07"}, {6000, "1:00"}, {76000, "12:40"}, {12549, "2:05"}, {49, "0:00"}};
  // Hundredths are cut off, not rounded: 12549 is 125.49 seconds and gives 2:05, and 49 gives
  // 0:00.
  for (const Time& t : times)
    EXPECT_EQ(AutoNestTimeText(t.hundredths), t.text);
  EXPECT_EQ(AutoNestLengthText(12345.6, 0), "12.346m");
  EXPECT_EQ(AutoNestLengthText(12345.6, 1), "12.35m");
  std::string ftin = AutoNestLengthText(12345.6, 5);
  EXPECT_NE(ftin.find("40"), std::string::npos) << ftin; // 40 ft 6 in
  EXPECT_EQ(ftin.find('.'), std::string::npos) << ftin;
  // The use is the area divided by length times width: 800 / (10 * 100) is 80 percent.
  EXPECT_EQ(AutoNestUseText(800, 10, 100), "80.0%");
  EXPECT_EQ(AutoNestSmallGapQuestion(0), "With a gap of less than 1mm, autonesting can run very "
                                         "slow.  Do you want to change it to 1mm?");
  EXPECT_EQ(AutoNestSmallGapUnit(4), "0.04\"");
  // The inch units offer 0.04 inch in place of 1 mm, and 0.04 * 25.4 is 1.016 mm.
  EXPECT_EQ(AutoNestSmallGapValue(5), 1.016);
}

TEST_F(AutoNestWindows, OptionsDialogAsksAboutASmallGapInTheDisplayUnit) {
  LengthUnit.set(4); // inches
  // A gap of 0.5 mm is below the 1 mm limit, so Ok has to raise the question.
  PanelGap.set(0.5);
  AutoUseOtherGap.set(0);
  // Answers are queued before the call because RunAutoCompactFront returns only after its dialog
  // has closed. The click on Ok in this answer brings up the question that the next queued answer
  // serves.
  uitest::Answer([](platform::Form& f) {
    auto& d = dynamic_cast<TAutoCompactFront&>(f);
    EXPECT_TRUE(d.cPairPanels->isChecked());
    d.cPairPanels->setChecked(false);
    d.Ok->click();
  });
  uitest::AnswerMessage("Do you want to change it to 0.04\"?", platform::mrYes);
  bool pair = true;
  EXPECT_TRUE(RunAutoCompactFront(pair));
  EXPECT_FALSE(pair);
  EXPECT_EQ(AutoUseOtherGap.get(), 1);
  EXPECT_NEAR(AutoOtherGap.get(), 1.016, 1e-9);
  // "pair panels" is ticked again at the next opening; Cancel stores nothing.
  AutoAllow180.set(1);
  uitest::Answer([](platform::Form& f) {
    auto& d = dynamic_cast<TAutoCompactFront&>(f);
    EXPECT_TRUE(d.cPairPanels->isChecked());
    // The box is changed before Cancel so that the check on AutoAllow180 would notice a value
    // stored by mistake.
    d.c180->setChecked(false);
    d.Cancel->click();
  });
  EXPECT_FALSE(RunAutoCompactFront(pair));
  EXPECT_EQ(AutoAllow180.get(), 1);
}

TEST_F(AutoNestWindows, TextAndBluePanelsRefuseToStart) {
  Rect(0, 0, 400, 300);
  Rect(500, 0, 200, 200, TextPanel);
  Rect(800, 0, 200, 200, BluePanel);
  // Only the text and blue panels are counted, hence 2 of the 3 panels. No answer is queued for
  // the options dialog, because the start has to be refused before it opens.
  uitest::AnswerMessage("There are 2 unclosed panel(s).  They have been highlighted in black.");
  Image16Click();
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
  EXPECT_NE(NestList, nullptr);
  EXPECT_EQ(AutoNestList, nullptr);
  EXPECT_FALSE(AutoCompactDiaVisible());
}

TEST_F(AutoNestWindows, CancelInTheOptionsPutsEverythingBack) {
  LooseNest();
  // The pointer is kept to show that the same panels come back, not copies of them.
  Panel2D* first = NestList;
  NestDocStatus.modified = 1;
  Korvid.Caption = "SAIL.PLT";
  FitNestView();
  ViewRec view = NestView;
  uitest::Answer([](platform::Form& f) {
    // While the dialog is open the window is empty and untitled.
    EXPECT_EQ(NestList, nullptr);
    EXPECT_EQ(Korvid.Caption, "untitled");
    EXPECT_TRUE(NestComment.empty());
    f.ClickButtonWithResult(platform::mrCancel);
  });
  Image16Click();
  EXPECT_EQ(NestList, first);
  EXPECT_EQ(NestComment, "comment");
  EXPECT_EQ(NestFileName.get(), dir_ + "/SAIL.PLT");
  EXPECT_EQ(Korvid.Caption, "SAIL.PLT");
  EXPECT_EQ(NestDocStatus.modified, 1);
  // The bytes are compared, so the saved scale itself must return; a recomputed one that is merely
  // close would fail.
  EXPECT_EQ(std::memcmp(&NestView.scale, &view.scale, sizeof view.scale), 0);
  EXPECT_EQ(Korvid.paintReady, 1);
  EXPECT_EQ(AutoNestBackup, nullptr);
}

TEST_F(AutoNestWindows, StopThenCloseSendsOneAndTheBorderIconZero) {
  for (bool stop : {true, false}) {
    // CatchFinished leaves the panels of the previous round in AutoNestList, so they are freed
    // before the list is replaced.
    KillPanelList(AutoNestList);
    LooseNest();
    // The panels change hands: NestList is cleared so that the two globals never own the same list
    // and TearDown does not free it twice.
    AutoNestList = NestList;
    NestList = nullptr;
    Finished = -1;
    ShowAutoCompactDia("SAIL.PLT", false);
    TAutoCompactDia& d = AutoCompactDia();
    // A history entry shows that at least one best nest has reached the window, so there is a
    // result to check after either way of ending the run.
    ASSERT_TRUE(WaitFor([&] { return !d.picture.history.empty(); }, 20));
    EXPECT_EQ(d.Label3->text().toStdString(), "gap = 2mm");
    EXPECT_FALSE(d.Label1->text().isEmpty());
    EXPECT_TRUE(d.Label2->text().endsWith("%"));
    if (stop)
      d.Stop->click();
    else
      d.close();
    EXPECT_EQ(Finished, stop ? 1 : 0);
    EXPECT_FALSE(d.isVisible());
    // The result is on the run's panels, sound.
    auto outlines = oracle::PanelOutlines(AutoNestList);
    EXPECT_TRUE(oracle::OverlappingPairs(outlines, 1e-3, 1.97).empty());
    EXPECT_TRUE(oracle::OffFabric(outlines, 1000, 0, 0.01).empty());
  }
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the label still paints itself while it is being
    // counted.
    return false;
  }
};

// While a fast search runs, the window's thread is asked for the time labels a few times a
// second, not after every generation: its load does not grow with the speed of the search.
TEST_F(AutoNestWindows, TheTimeLabelsAreUpdatedAFewTimesASecond) {
  // Two panels: the search is as fast as it gets.
  Rect(100, 50, 300, 200);
  Rect(1000, 50, 200, 100);
  AutoNestList = NestList;
  NestList = nullptr;
  ShowAutoCompactDia("SAIL.PLT", false);
  TAutoCompactDia& d = AutoCompactDia();
  ASSERT_TRUE(WaitFor([&] { return !d.picture.history.empty(); }, 20));
  PaintCounter counter;
  d.Labeltime3->installEventFilter(&counter);
  // A hundred generations of eight evaluations (or 15 s on a very slow build), as the window
  // shows the count (the worker's own counter is not for this thread to read).
  auto shown = [&d] { return d.Labeltime3->text().toLong(); };
  const long evaluationsBefore = shown();
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // 800 evaluations are a hundred generations of eight. The time bound ends the loop on a slow
  // build, and the paint limit below scales with the time that really passed.
  while (shown() - evaluationsBefore < 800 && seconds() < 15) {
    // Each turn runs the event loop for 100 ms, so label updates are delivered and painted while
    // the test waits.
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double elapsed = seconds();
  const long evaluations = shown() - evaluationsBefore;
  // The filter is removed before Stop, so repaints caused by ending the run are not counted.
  d.Labeltime3->removeEventFilter(&counter);
  d.Stop->click();
  EXPECT_EQ(Finished, 1);
  // At most ten time updates a second reached the window, however many generations ran.
  EXPECT_LE(counter.paints, elapsed * 10 + 5) << evaluations << " evaluations in " << elapsed;
}

TEST_F(AutoNestWindows, ClosingWhileAMessageIsShownDoesNotHang) {
  // One panel: the worker says "finished" and closes the window itself; closing it from
  // inside that message box must not wait on the worker that waits on the box.
  Rect(300, 100, 400, 200);
  AutoNestList = NestList;
  NestList = nullptr;
  uitest::Answer([](platform::Form& f) {
    // The window is closed while the worker's message box is still open, and only then is the box
    // answered. If close() waited for the worker here, neither could go on.
    AutoCompactDia().close();
    f.ClickButtonWithResult(platform::mrCancel);
  });
  ShowAutoCompactDia("SAIL.PLT", false);
  EXPECT_TRUE(WaitFor([] { return Finished >= 0; }, 10));
  // The code is 1 although close() was called, because the run had already ended by itself;
  // closing during a run gives 0.
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(AutoCompactDiaVisible());
}

TEST_F(AutoNestWindows, TheResultIsAppliedOrRefusedByTheDecisionTable) {
  struct Case {
    int lParam;
    bool windowHasPanels;
    bool windowModified;
    int discard;       // answer to the discard question (0: not asked)
    int revert;        // answer to the revert question (0: not asked)
    int save;          // answer to the save-first question (0: not asked)
    const char* shown; // which panels the window shows: "result", "backup" or "window"
  } cases[] = {
      {1, false, false, 0, 0, 0, "result"},
      {0, false, false, platform::mrYes, 0, 0, "backup"},
      {0, false, false, platform::mrNo, 0, 0, "result"},
      {0, true, false, platform::mrYes, platform::mrNo, 0, "window"},
      {0, true, false, platform::mrYes, platform::mrYes, 0, "backup"},
      {1, true, true, 0, 0, platform::mrNo, "result"},
      {1, true, true, 0, 0, platform::mrCancel, "window"},
  };
  for (const Case& c : cases) {
    KillPanelList(NestList);
    Panel2D* result = Rect(10, 10, 100, 100);
    // The numbers 1, 2 and 3 mark the result, the backup and the window's own panel, so the first
    // panel left in NestList tells which list won.
    result->panelNumber = 1;
    // Rect adds to NestList only, so each list is built there and then moved to its own global,
    // leaving NestList empty for the next.
    AutoNestList = NestList;
    NestList = nullptr;
    Panel2D* backup = Rect(10, 10, 200, 200);
    backup->panelNumber = 2;
    AutoNestBackup = NestList;
    NestList = nullptr;
    AutoNestSaved = {"comment", dir_ + "/SAIL.PLT", {}};
    if (c.windowHasPanels) Rect(10, 10, 300, 300)->panelNumber = 3;
    ClearDocStatus(NestDocStatus);
    NestDocStatus.modified = c.windowModified ? 1 : 0;
    NestDocStatus.untitled = 1;
    // Only the questions a case expects are queued, in the order they are asked. In the fourth
    // case, Yes discards the result and No declines the backup, so the window's panel 3 stays.
    if (c.discard) uitest::AnswerMessage("discard the changes", c.discard);
    if (c.revert) uitest::AnswerMessage("revert to panels", c.revert);
    if (c.save) uitest::AnswerMessage("First save to disk", c.save);
    AutoNestFinished(c.lParam);
    ASSERT_NE(NestList, nullptr) << c.shown;
    int want = std::string(c.shown) == "result" ? 1 : std::string(c.shown) == "backup" ? 2 : 3;
    EXPECT_EQ(NestList->panelNumber, want) << c.lParam << c.discard << c.revert << c.save;
    // A single panel shows that the chosen list replaced the others and was not joined to them.
    EXPECT_EQ(NestList->next, nullptr);
    EXPECT_EQ(AutoNestList, nullptr);
    EXPECT_EQ(AutoNestBackup, nullptr);
    // Taking the result or the backup marks the document as modified and brings back the saved
    // comment. Where the window keeps its own panels, neither is checked.
    if (want != 3) {
      EXPECT_EQ(NestDocStatus.modified, 1);
      EXPECT_EQ(NestComment, "comment");
    }
  }
}

TEST_F(AutoNestWindows, OverlapNestIsKeptOnlyForAnEarlierOverlap) {
  struct Case {
    int32_t record, first;
    bool written;
  } cases[] = {{2147483647, 2147483647, false}, {2147483647, 12, true}, {10, 12, false}};
  for (const Case& c : cases) {
    // The file from the previous case is removed, or its presence would be taken for a write in
    // this one.
    fs::remove(dir_ + "/ACBUG.PLF");
    AutoFirstOverlapRecord.set(c.record);
    AutoNestFirstOverlapEvaluation = c.first;
    AutoNestRunGap = 2;
    Rect(10, 10, 100, 100);
    AutoNestList = NestList;
    NestList = nullptr;
    AutoNestBackup = nullptr;
    AutoNestFinished(1);
    EXPECT_EQ(fs::exists(dir_ + "/ACBUG.PLF"), c.written) << c.record << " " << c.first;
    // The record can only fall: it becomes 12 in the second case and stays 10 in the third.
    EXPECT_EQ(AutoFirstOverlapRecord.get(), std::min(c.record, c.first));
    KillPanelList(NestList);
  }
}

TEST_F(AutoNestWindows, AUserGetsATighterNestWithOneUndoStepBack) {
  LooseNest();
  double before = NestLength();
  // The undo ring starts with the loose nest as its only step, so the single UndoNest below must
  // lead straight back to it.
  ClearNestUndo();
  PushNestUndo();
  InstallAutoNest();
  ASSERT_NE(KorvidEventHandlers.ImageClick[16], nullptr);
  // The real handler is the target here, so Stop puts the result into NestList, where the checks
  // below look for it.
  AutoNestMessageTarget = AutoNestFinished;
  uitest::Answer([](platform::Form& f) { dynamic_cast<TAutoCompactFront&>(f).Ok->click(); });
  KorvidEventHandlers.ImageClick[16]();
  TAutoCompactDia& d = AutoCompactDia();
  ASSERT_TRUE(d.isVisible());
  // The count as the window shows it: the worker's own counter is not the main thread's to read.
  ASSERT_TRUE(WaitFor(
      [&] { return d.picture.history.size() >= 1 && d.Labeltime3->text().toLongLong() > 8; }, 30));
  d.Stop->click();
  ASSERT_NE(NestList, nullptr);
  double after = NestLength();
  // With the loose nest ending near 5100, the result must end before about 3060.
  EXPECT_LT(after, before * 0.6);
  EXPECT_EQ(NestDocStatus.modified, 1);
  auto outlines = oracle::PanelOutlines(NestList);
  EXPECT_TRUE(oracle::OverlappingPairs(outlines, 1e-3, 1.97).empty());
  EXPECT_TRUE(oracle::OffFabric(outlines, 1000, 0, 0.01).empty());
  ASSERT_TRUE(UndoNest());
  RefreshNestWindow();
  EXPECT_NEAR(NestLength(), before, 1e-6);
}

// A trace stop of a real run, as the progress window draws it: the moving variant red, the
// free space's edges red where the stop's flag is set, black or white by source panel.
TEST_F(AutoNestWindows, ATraceStopDrawsItsEdgesInTheColoursOfTheirFlags) {
  // The debug switches are global. Clearing them in a destructor resets them however the test is
  // left.
  struct Diagnostics {
    ~Diagnostics() {
      SetDebugOn(false);
      for (bool& b : DebugOptions)
        b = false;
      AutoTraceReset();
    }
  } restore;
  SetDebugOn(true);
  DebugOptions[3] = true;
  LooseNest();
  AutoNestList = NestList;
  NestList = nullptr;
  TAutoCompactDia& d = AutoCompactDia();
  int checkedRed = 0, checkedOther = 0, checkedMoving = 0;
  bool drawn = false;
  auto answer = [&](platform::Form& f) {
    // One handler serves whatever opens during the run. Anything other than a trace stop is
    // cancelled and not examined.
    auto* box = dynamic_cast<TDisplayKIVWarn*>(&f);
    if (!box) {
      f.ClickButtonWithResult(platform::mrCancel);
      return;
    }
    // The stop's name is the text before the first double space; without one, the whole message is
    // used.
    std::string name = box->message.substr(0, box->message.find("  "));
    if (!drawn && AutoTraceStopEdges(name) == AutoTraceEdges::CavityMark) {
      QImage image = d.Shape1->grab().toImage();
      platform::ScreenRect frame{0, 0, d.Shape1->width(), d.Shape1->height()};
      // The test computes the same transform as the drawing, from the window's current strip
      // width, spacing and first history entry, so that panel coordinates can be turned into
      // pixels.
      AutoNestDrawScale t =
          AutoNestDrawTransform(frame, d.traceStripWidth, d.traceSpacing,
                                d.picture.history.empty() ? 0 : d.picture.history[0]);
      struct Edge {
        double x0, y0, x1, y1;
        uint32_t colour;
      };
      std::vector<Edge> edges;
      // Each outline gives one edge per pair of successive points. An edge without a colour of its
      // own takes the outline's, and y is subtracted because it grows downwards on the screen.
      for (const AutoTraceOutline& o : d.trace)
        for (size_t k = 0; k + 1 < o.pts.size(); ++k)
          edges.push_back({o.pts[k].x * t.scaleX + t.originX, t.originY - o.pts[k].y * t.scaleY,
                           o.pts[k + 1].x * t.scaleX + t.originX,
                           t.originY - o.pts[k + 1].y * t.scaleY,
                           k < o.edgeColours.size() ? o.edgeColours[k] : o.colour});
      // The moving variant is the first outline, so its edges come first in the list and the index
      // alone tells them apart from red edges of the free space.
      size_t movingEdges = d.trace.empty() ? 0 : d.trace.front().pts.size() - 1;
      int red = 0, other = 0, moving = 0;
      for (size_t e = 0; e < edges.size(); ++e) {
        const Edge& g = edges[e];
        double mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
        // Edges under 8 pixels long, or with their middle close to the frame, are skipped because
        // neighbouring lines or the border could cover the sampled pixel.
        if (std::hypot(g.x1 - g.x0, g.y1 - g.y0) < 8 || mx < 4 || my < 4 || mx > frame.right - 5 ||
            my > frame.bottom - 5)
          continue;
        // An edge drawn later across this one's middle hides it.
        bool hidden = false;
        for (size_t l = e + 1; l < edges.size() && !hidden; ++l) {
          const Edge& h = edges[l];
          double dx = h.x1 - h.x0, dy = h.y1 - h.y0, len2 = dx * dx + dy * dy;
          // u is the place on the later edge nearest to the middle, held between 0 and 1 so that
          // it stays on the segment. An edge of no length would divide by zero, so its start point
          // is used.
          double u =
              len2 > 0 ? std::clamp(((mx - h.x0) * dx + (my - h.y0) * dy) / len2, 0.0, 1.0) : 0;
          hidden = std::hypot(h.x0 + u * dx - mx, h.y0 + u * dy - my) < 3;
        }
        if (hidden) continue;
        // The colours hold red in the lowest byte: 0x0000FF gives qRgb(255, 0, 0).
        QRgb want = qRgb(g.colour & 0xFF, (g.colour >> 8) & 0xFF, (g.colour >> 16) & 0xFF);
        bool found = false;
        // The eight neighbouring pixels count too, because rounding can put the drawn line one
        // pixel away from the computed middle. The mask leaves alpha out of the comparison.
        for (int ox = -1; ox <= 1; ++ox)
          for (int oy = -1; oy <= 1; ++oy)
            found = found || (image.pixel(static_cast<int>(std::lround(mx)) + ox,
                                          static_cast<int>(std::lround(my)) + oy) &
                              0xFFFFFF) == (want & 0xFFFFFF);
        EXPECT_TRUE(found) << name << " edge " << e << " colour " << std::hex << g.colour;
        if (e < movingEdges)
          ++moving;
        else if (g.colour == 0x0000FF)
          ++red;
        else
          ++other;
      }
      // One stop has to show all three kinds of edge. Until one does, drawn stays false and later
      // stops are examined as well.
      if (red > 0 && other > 0 && moving > 0) {
        drawn = true;
        checkedRed = red;
        checkedOther = other;
        checkedMoving = moving;
        // The switch off again: the run goes on untraced.
        for (QCheckBox* c : box->CheckBoxes)
          c->setChecked(false);
      }
    }
    f.ClickButtonWithResult(platform::mrOk);
  };
  // The number of trace stops is not known beforehand, so far more answers are queued than one box
  // needs.
  for (int i = 0; i < 500; ++i)
    uitest::Answer(answer);
  ShowAutoCompactDia("SAIL.PLT", false);
  EXPECT_TRUE(WaitFor([&] { return drawn && !d.picture.history.empty(); }, 60));
  d.Stop->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.trace.empty());
  EXPECT_GT(checkedRed, 0);
  EXPECT_GT(checkedOther, 0);
  EXPECT_GT(checkedMoving, 0);
  // The unused answers are dropped, or the check in TearDown for pending answers would fail.
  uitest::ResetModalDriver();
}

} // namespace

namespace {

TEST_F(AutoNestWindows, MoreGenesThanTheWorkerHoldsAreRefusedAtTheStart) {
  // Bare panels are enough: the count is checked before anything is built.
  for (int i = 0; i < 10001; ++i) {
    Panel2D* p = NewPanel2D();
    p->area = 5000;
    AddPanelToList(p, false);
  }
  uitest::AnswerMessage("Automatic nesting can nest at most 10000");
  Image16Click();
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
  EXPECT_EQ(AutoNestList, nullptr);
  // The refusal leaves the panels in the window, and none have moved to the run's list.
  EXPECT_NE(NestList, nullptr);
  EXPECT_FALSE(AutoCompactDiaVisible());
}

} // namespace
