/*
 * Checks the step trace of the automatic nesting: the text of each step, the pen file, the edge
 * colours, when tracing is on, and how a worker's message reaches the main thread. The fixture
 * replaces the trace handler with one that collects stop texts in a file-level list, and points
 * the data folder at an emptied directory, so a run can be judged by the list and by the pen file
 * it leaves. Diagnostics, the debug options and the trace state are process-wide, so they are put
 * back after each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/Messages.h"
#include "nesting/autonest/AutoNestTrace.h"
#include "nesting/tests/AutoNestFixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Stops;
void KeepStop(const std::string& text) {
  Stops.push_back(text);
}

class AutoNestTraceTest : public AutoNestFixture {
protected:
  // The folder is wiped first, so a pen file found later can only come from this test. The handler
  // is in place before the reset, and the previous one is kept for TearDown.
  void SetUp() override {
    AutoNestFixture::SetUp();
    home_ = fs::absolute(uitest::TestOutputDir()).string() + "/trace-home";
    fs::remove_all(home_);
    fs::create_directories(home_ + "/quintarw");
    SetDataFolderForTest(home_, home_);
    Stops.clear();
    oldHandler_ = SetAutoTraceHandler(KeepStop);
    AutoTraceReset();
  }
  void TearDown() override {
    SetAutoTraceHandler(oldHandler_);
    SetDebugOn(false);
    for (bool& b : DebugOptions)
      b = false;
    AutoTraceReset();
    AutoNestFixture::TearDown();
  }
  // A file that can't be opened gives an empty string, so one check for emptiness covers both a
  // missing and an empty trace.
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string home_;
  AutoTraceHandler oldHandler_ = nullptr;
};

TEST_F(AutoNestTraceTest, StepTextsAndPenLines) {
  // Ten decimals are the default; the third argument changes that, and with 0 the decimal point
  // goes too.
  EXPECT_EQ(AutoTraceText("just slide", {1, -2.5}), "just slide  1.0000000000  -2.5000000000");
  EXPECT_EQ(AutoTraceText("end of line2", {0.25}, 8), "end of line2  0.25000000");
  // Eight values go in but seven come out: the text holds no more than seven.
  EXPECT_EQ(AutoTraceText("a", {1, 2, 3, 4, 5, 6, 7, 8}, 0), "a  1  2  3  4  5  6  7");
  std::string pen;
  // The outline is closed by the pen: three points give one PA and three PD lines, the last one
  // back at the first point.
  AutoTracePen({{0, 0}, {10, 0}, {10, 5.5}}, pen);
  EXPECT_EQ(pen, "PU\nPA0.00000000,0.00000000\nPD10.00000000,0.00000000\n"
                 "PD10.00000000,5.50000000\nPD0.00000000,0.00000000\n");
}

TEST_F(AutoNestTraceTest, EdgesShowTheStopsFlagOverTheirSourcePanel) {
  constexpr uint32_t red = 0x0000FF, black = 0, white = 0xFFFFFF;
  using E = AutoTraceEdges;
  // SourceOnly ignores both flags. The other two modes give red when their own flag is set, even
  // where the source changed; without it the change alone decides between white and black.
  struct Case {
    E shown;
    bool cavity, valid, sourceChanged;
    uint32_t colour;
  } cases[] = {
      {E::SourceOnly, false, false, false, black}, {E::SourceOnly, true, true, false, black},
      {E::SourceOnly, true, true, true, white},    {E::CavityMark, true, false, false, red},
      {E::CavityMark, true, false, true, red},     {E::CavityMark, false, true, false, black},
      {E::CavityMark, false, true, true, white},   {E::Validity, false, true, true, red},
      {E::Validity, true, false, false, black},    {E::Validity, true, false, true, white},
  };
  for (const Case& c : cases) {
    EnvPoint p;
    p.cavityMark = c.cavity;
    p.edgeValid = c.valid;
    EXPECT_EQ(AutoTraceEdgeColour(c.shown, p, c.sourceChanged), c.colour)
        << static_cast<int>(c.shown) << c.cavity << c.valid << c.sourceChanged;
  }
  // Along an outline the colour turns at each change of source panel, not at each edge.
  EnvData s;
  s.envCount = 6;
  // Points count from 1, so six points need seven slots and slot 0 stays unused. Six points make
  // five edges, each taking the flags of its starting point: the sources 7,7,9,9,7 give black,
  // black, white, white, black, and the mark on point 4 turns the fourth edge red.
  s.Pt.resize(7);
  intptr_t from[] = {0, 7, 7, 9, 9, 7, 7};
  for (int i = 1; i <= 6; ++i)
    s.Pt[i].eFromPanel = from[i];
  s.Pt[4].cavityMark = 1;
  s.Pt[1].edgeValid = 1;
  EXPECT_EQ(AutoTraceEdgeColours(s, E::SourceOnly),
            (std::vector<uint32_t>{black, black, white, white, black}));
  EXPECT_EQ(AutoTraceEdgeColours(s, E::CavityMark),
            (std::vector<uint32_t>{black, black, white, red, black}));
  EXPECT_EQ(AutoTraceEdgeColours(s, E::Validity),
            (std::vector<uint32_t>{red, black, white, white, black}));
  struct Stop {
    const char* name;
    E shown;
  } stops[] = {{"just slide", E::Validity},          {"didnt find any", E::Validity},
               {"look for cavities", E::CavityMark}, {"hemmed in", E::CavityMark},
               {"end of line2", E::CavityMark},      {"consider greens", E::SourceOnly}};
  for (const Stop& st : stops)
    EXPECT_EQ(AutoTraceStopEdges(st.name), st.shown) << st.name;
}

TEST_F(AutoNestTraceTest, OnlyWithDiagnosticsAndASwitchOrAnInconsistency) {
  struct Case {
    bool debug;
    int option; // -1 none
    bool inconsistency;
    bool on;
  } cases[] = {{false, 2, true, false},
               {true, -1, false, false},
               {true, 0, false, true},
               {true, 5, false, true},
               {true, -1, true, true}};
  for (const Case& c : cases) {
    SetDebugOn(c.debug);
    for (bool& b : DebugOptions)
      b = false;
    if (c.option >= 0) DebugOptions[c.option] = true;
    // The reset has to come before the message, because it would wipe out the inconsistency that
    // the message records.
    AutoTraceReset();
    if (c.inconsistency) AutoNestMessage("1 in ShiftBy");
    EXPECT_EQ(AutoTraceOn(), c.on) << c.debug << " " << c.option << " " << c.inconsistency;
  }
  // A new run starts untraced again.
  AutoTraceReset();
  // Diagnostics are still on from the last case, so with the options cleared only a leftover
  // inconsistency could keep the trace on.
  for (bool& b : DebugOptions)
    b = false;
  EXPECT_FALSE(AutoTraceOn());
}

TEST_F(AutoNestTraceTest, ARunStopsAtNamedStepsAndWritesThePenTrace) {
  Rect(0, 0, 300, 200);
  Rect(400, 0, 200, 300);
  Rect(700, 0, 250, 250);
  std::string file = home_ + "/quintarw/hpbugger.igl";
  // The same run without diagnostics comes first as a control: it must leave neither stops nor a
  // file.
  SetDebugOn(false);
  Run(3);
  EXPECT_TRUE(Stops.empty());
  EXPECT_FALSE(fs::exists(file));

  SetDebugOn(true);
  DebugOptions[3] = true;
  Run(3);
  auto named = [&](const std::string& name) {
    // Compares the start only, since a stop's text may carry values after the step name.
    for (const std::string& s : Stops)
      if (s.rfind(name, 0) == 0) return true;
    return false;
  };
  for (const char* name : {"just slide", "consider greens", "look for cavities"})
    EXPECT_TRUE(named(name)) << name;
  // The last stop's shapes are kept for the progress window: the variant first, in red.
  ASSERT_FALSE(AutoTraceShapes().empty());
  EXPECT_EQ(AutoTraceShapes().front().colour, 0x0000FFu);
  EXPECT_GE(AutoTraceShapes().front().pts.size(), 4u);
  EXPECT_TRUE(AutoTraceShapes().front().edgeColours.empty());
  std::string pen = Read(file);
  ASSERT_FALSE(pen.empty());
  EXPECT_EQ(pen.rfind("PU\nPA", 0), 0u);
  EXPECT_NE(pen.find("\nPD"), std::string::npos);
  ExpectSoundNest("traced");
}

// The worker's message goes through its own short-lived thread into the main thread, and
// the worker goes on only when the message has been shown.
TEST_F(AutoNestTraceTest, WorkerMessagesAreShownInTheMainThreadWhileTheWorkerWaits) {
  std::thread::id main = std::this_thread::get_id(), shownOn;
  std::atomic<bool> shown{false}, workerOn{false};
  std::thread worker([&] {
    TautoNestWarn warn(
        [&](const std::string& text) {
          shownOn = std::this_thread::get_id();
          EXPECT_EQ(text, "finished");
          shown = true;
        },
        "finished");
    warn.Run();
    // Copied right after Run returns, so it becomes true only if Run waited until the message was
    // shown.
    workerOn = shown.load();
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The message is delivered through this thread's event loop, so events must be served before the
  // join; joining first would leave the worker waiting for a message that can't be shown.
  while (!workerOn && std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_TRUE(workerOn);
  EXPECT_EQ(shownOn, main);
}

} // namespace
