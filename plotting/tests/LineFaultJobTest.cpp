#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BoardJobFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/CarrDrive.h"
#include "machine/link/CarrLink.h"
#include "platform/clock/Clock.h"

// The job fixture's nest plotted to each family of the own controller boards (every type of
// the serial boards) and to the carriage drives while the line fails under it: the cable pulled,
// the board falling silent, a stray byte, a burst of noise, a flood. However the fault comes, the
// plot window says "complete" only when every trace was cut, a job that ends short says why in the
// operator's words, the cloth the board never reported done is not counted as cut, a board that can
// be reached again goes on from its first unfinished trace, and no fault brings more than two
// boxes.
//
// The sweep over every byte and value is long; by default each kind of fault is met at a
// spread of points and values, and LOFT_LINE_FAULTS=all runs every one (LOFT_LINE_FAULT_TYPE=N
// only the family of machine type N, LOFT_LINE_FAULT_PART=K/N only every N-th fault of each
// family from its K-th on, K counted from 1, so that one sweep can run as N processes).

using namespace boardjob;

namespace {

enum class Kind { pull, silence, stray, noise, flood };

struct Fault {
  int type;
  Kind kind;
  int at; // bytes the board has received when the fault comes
  std::vector<uint8_t> bytes;
  std::string Name() const {
    static const char* const names[] = {"pull", "silence", "stray", "noise", "flood"};
    std::string n =
        std::to_string(type) + " " + names[static_cast<int>(kind)] + " at " + std::to_string(at);
    if (kind == Kind::stray) n += " byte " + std::to_string(bytes[0]);
    return n;
  }
};

// The part of each family's faults to run: every `of`-th from index `first`.
struct Part {
  size_t first = 0, of = 1;
};
Part PartToRun() {
  Part part;
  const char* text = std::getenv("LOFT_LINE_FAULT_PART");
  int k = 0, n = 0;
  if (text && std::sscanf(text, "%d/%d", &k, &n) == 2 && n >= 1 && k >= 1 && k <= n) {
    part.first = static_cast<size_t>(k - 1);
    part.of = static_cast<size_t>(n);
  } else if (text) {
    ADD_FAILURE() << "LOFT_LINE_FAULT_PART is K/N with 1 <= K <= N, not " << text;
  }
  return part;
}

bool Everything() {
  const char* all = std::getenv("LOFT_LINE_FAULTS");
  return all && std::string(all) == "all";
}

struct FamilyCase {
  const char* name;
  int type;
};
const FamilyCase FaultFamilies[] = {
    {"plotter board", 11}, {"plotter board", 12},   {"serial board", 13},    {"serial board", 14},
    {"hot knife", 15},     {"hot knife", 16},       {"cutter", 17},          {"Plexo", 19},
    {"PlexoCan", 22},      {"carriage drives", 23}, {"carriage drives", 24},
};

std::vector<Fault> FaultsOf(int type, int jobBytes) {
  const bool all = Everything();
  std::vector<int> early;
  for (int at = 1; at <= 200; at += all ? 1 : 19)
    early.push_back(at);
  for (int k = 1; k <= 10; k += all ? 1 : 3)
    early.push_back(200 + (jobBytes - 200) * k / 11);
  // In the job's last block, as the board has nearly all of it.
  early.push_back(jobBytes - 40);
  std::vector<Fault> faults;
  for (int at : early) {
    faults.push_back({type, Kind::pull, at, {}});
    faults.push_back({type, Kind::silence, at, {}});
  }
  const int strayAt[] = {60, 200 + (jobBytes - 200) / 3, 200 + (jobBytes - 200) * 2 / 3};
  std::vector<int> values;
  if (all) {
    for (int v = 0; v < 256; ++v)
      values.push_back(v);
  } else {
    // The bytes the replies of the families treat apart, and some of each range.
    values = {0, 6, 7, 17, 71, 120, 129, 255};
  }
  for (int at : strayAt)
    for (int v : values)
      faults.push_back({type, Kind::stray, at, {static_cast<uint8_t>(v)}});
  std::mt19937 rng(static_cast<unsigned>(type));
  std::vector<uint8_t> noise(64), flood(65536);
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>(rng());
  for (uint8_t& b : flood)
    b = static_cast<uint8_t>(rng());
  faults.push_back({type, Kind::noise, strayAt[1], noise});
  faults.push_back({type, Kind::flood, strayAt[1], flood});
  return faults;
}

// A question ends in "?".
bool IsQuestion(const std::string& text) {
  return !text.empty() && text.back() == '?';
}

class LineFaultJob : public BoardJobFixture {
protected:
  void SetUp() override {
    BoardJobFixture::SetUp();
    DontHome.set(1);
    ZOffset.set(0);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
  }
  void TearDown() override {
    InitCarrDrive();
    BoardJobFixture::TearDown();
  }

  // What the window counts as cut and drawn (mm).
  double ReportedLength() const {
    double reported = 0;
    for (const Cut& k : cuts)
      if (k.toolState == 1 || k.toolState == 2) reported += k.length;
    return reported;
  }
  // No more cloth than the board could have cut: its path over every job byte it received
  // holds a point per step, each along one axis, so its steps are at least the length of what
  // it cut and drew.
  static double ReceivedLength(const Board& board, int type) {
    if (board.carr) {
      // The drives move as each command comes: what they moved with a tool down.
      double steps = 0;
      for (const sim::CarrCut& c : board.carr->Records().cuts)
        steps += c.length;
      return steps / Scale + 1;
    }
    sim::MotionDecoder received = sim::MotionDecoder::ForType(type);
    received.Feed(board.JobBytes());
    return Trajectory(received).size() / Scale + 1;
  }

  // The machine type and what its driver keeps of the drives between jobs.
  static void SetType(int type) {
    MachineType.set(static_cast<uint8_t>(type));
    if (type == 23 || type == 24) {
      InitCarrDrive();
      // Both table axes on drive cards.
      CarrAxes[2].present = true;
    }
  }

  // The bytes the board takes over a whole healthy job; the faults come within them.
  int JobBytes(int type) {
    // What the previous family's last case did is no part of this job.
    retired.clear();
    cuts.clear();
    SetType(type);
    Board board(type);
    Plot(*board.sim);
    EXPECT_EQ("finished plotting : complete, " + DoneText(), finishText);
    EXPECT_LE(ReportedLength(), ReceivedLength(board, type));
    return static_cast<int>(board.sim->Received().size());
  }

  void Run(const Fault& f) {
    SCOPED_TRACE(f.Name());
    retired.clear();
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    SetType(f.type);
    Board board(f.type);
    switch (f.kind) {
    case Kind::pull:
      board.sim->faults.pullCableAfter = f.at;
      break;
    case Kind::silence:
      board.sim->faults.silentAfter = f.at;
      break;
    default:
      board.sim->faults.injectAfter = f.at;
      board.sim->faults.inject = f.bytes;
      break;
    }
    RunScrollPlotHook = GoOnWhereStopped;
    AnswerPlotWindow();
    // The operator goes on wherever asked; a board that stays lost is tried twice, then
    // given up.
    AnswerAnyMessages(40, "Yes", 2);
    RunPlot(*board.sim);
    RunScrollPlotHook = nullptr;

    std::vector<std::string> boxes;
    for (const std::string& m : uitest::ShownMessages())
      if (!IsQuestion(m)) boxes.push_back(m);
    const std::string shown = ::testing::PrintToString(uitest::ShownMessages());

    // What the window counts is what the board reported done, and the board reported no more
    // traces than it ran blocks of the job.
    const std::string done = DoneText();
    const bool complete = finishText.rfind("finished plotting : complete", 0) == 0;
    if (complete) {
      EXPECT_EQ("finished plotting : complete, " + done, finishText);
    } else {
      EXPECT_TRUE(finishText == "plotting failed : " + done ||
                  finishText == "plotting stopped : " + done)
          << finishText << " / " << done;
    }
    if (board.serial) {
      int ran = 0;
      for (const sim::DoneRun& r : board.Done())
        if (!r.homed) ++ran;
      EXPECT_LE(static_cast<int>(retired.size()), ran);
    }
    // Over the whole job; the serial board's simulator keeps the job bytes of its last session
    // only, so there over a job that was not resumed.
    if (resumedFrom < 0 || !board.serial) {
      EXPECT_LE(ReportedLength(), ReceivedLength(board, f.type)) << shown << " " << finishText;
    }

    // Complete only with every trace cut: the traces before the resume's start and all after
    // it add up to the nest.
    double covered = 0;
    for (const Cut& k : cuts)
      if (k.resumed || resumedFrom < 0 || k.count < resumedFrom) covered += k.length;
    if (complete) {
      EXPECT_NEAR(NestLength(), covered, 0.5) << shown;
    }

    // A board that is still there after the fault is connected again and takes the rest of
    // the job from its first unfinished trace (the serial board's simulator and the drives'
    // are the ones that take a new connection in the middle of a job; on the drives' line a
    // flood still runs when the PC connects again).
    const bool lost = f.kind == Kind::pull || f.kind == Kind::silence;
    if (!lost && (board.serial || (board.carr && f.kind != Kind::flood))) {
      EXPECT_TRUE(complete) << finishText << " " << shown;
    }

    // An unfinished job says why, once, in words of the operator's; no fault brings more than
    // two boxes, however many bytes it brings.
    if (!complete) {
      EXPECT_FALSE(boxes.empty()) << finishText;
    }
    EXPECT_LE(boxes.size(), 2u) << shown;
    for (const std::string& m : uitest::ShownMessages()) {
      for (const char* internal :
           {"picNonBufferWrite", "serialPlexoCAN", "serialCarr", "NOT read CAN", "in writebyte",
            "CompactCANData", "in flash2", "other stop", "respond 00", "respond 11",
            "not responding 00", "not responding 11"})
        EXPECT_EQ(std::string::npos, m.find(internal)) << m;
      // Said in words: no box ends in a mark of the thread that raised it, and none lists
      // the bytes the line brought.
      EXPECT_FALSE(!m.empty() && m.back() == '+') << m;
      EXPECT_LE(std::count(m.begin(), m.end(), '\n'), 3) << m;
    }
    // A lost board is found within the link's time-outs on the simulator's clock: its two
    // minutes of silence and a try at connecting it again.
    if (lost && board.sim->FaultClock() >= 0) {
      const int64_t after = platform::ClockHundredths() - board.sim->FaultClock();
      EXPECT_LT(after, 12000 + 6000) << after;
    }
    uitest::ResetModalDriver();
    ExpectNothingLeft();
  }
};

} // namespace

TEST_F(LineFaultJob, EveryFaultOfTheLineEndsTheJobForWhatItIs) {
  const Part part = PartToRun();
  for (const FamilyCase& family : FaultFamilies) {
    if (const char* only = std::getenv("LOFT_LINE_FAULT_TYPE"))
      if (std::atoi(only) != family.type) continue;
    SCOPED_TRACE(family.name);
    const int jobBytes = JobBytes(family.type);
    ASSERT_GT(jobBytes, 400);
    const std::vector<Fault> faults = FaultsOf(family.type, jobBytes);
    for (size_t i = part.first; i < faults.size(); i += part.of) {
      Run(faults[i]);
      if (HasFatalFailure()) return;
    }
  }
}
