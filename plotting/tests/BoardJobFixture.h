#pragma once
// A nest plotted from the nesting window's Plot command to an own controller board simulated
// on a pseudo-terminal: through the plot window's worker, the dispatch layer, the driver and
// the communication thread. The nest, the settings, the Plot call and the checks of what the
// board did, shared by the tests of every board family.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PlotFixture.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComThread.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/CarrSim.h"
#include "machine/tests/sim/MotionDecoder.h"
#include "platform/ui/Canvas.h"

namespace boardjob {

constexpr int SimCom = 7;
constexpr double Scale = 40; // steps per mm
constexpr double Width = 1500, Edge = 10;
// The pen's offset from the knife, for the tests whose outline goes with the knife.
constexpr double PenDx = 30, PenDy = 4;

// What the nest's traces add up to; its round corner is cut as two chords.
double NestLength();

// A board's path in steps, one point per step.
using Path = std::vector<std::pair<int64_t, int64_t>>;

// Where an axis stands anew: from the decoded block with this index on, at this step.
struct AxisReset {
  size_t block;
  char axis;
  int64_t at;
};

// Every point the board passed, merging each block's X and Y steps by their times.
Path Trajectory(const sim::MotionDecoder& d, const std::vector<AxisReset>& resets = {});
// What a board of this type did, decoded: its homings put the axis at the driver's home
// position.
Path DoneTrajectory(const std::vector<sim::DoneRun>& done, int type,
                    std::pair<int64_t, int64_t> home);
// The axes a board homed, in order ("xy..."), from what it did.
std::string Homings(const std::vector<sim::DoneRun>& done);

// Where the nest's points reach the board, in steps: knife points shifted by the pen's offset,
// then everything by the edge shift and mirrored to the rail side.
std::pair<int64_t, int64_t> Steps(Point2D p, bool knife);
// The path passes every corner of the outline, the ends of its round corner and of its
// internal line within one step; the outline cut with the knife or drawn with the pen.
void ExpectPassesTheNest(const Path& path, bool knifeOutline);
// The messages were shown in this order (others may come between; a box may hold several).
void ExpectShownInOrder(const std::vector<std::string>& messages);
// No trace is left and the communication thread neither runs nor exists.
void ExpectNothingLeft();

// One simulated board per family, connected first, and its job bytes as the interpreter reads
// them (no checksums, frames or fillers beyond the job's own). The carriage drives take no job
// bytes of the controller boards: what they moved is in their records.
struct Board {
  std::unique_ptr<sim::BoardSim> sim;
  sim::SerialBoardSim* serial = nullptr;
  sim::CutterSim* cutter = nullptr;
  sim::PlexoSim* plexo = nullptr;
  sim::AdapterSim* adapter = nullptr;
  sim::CarrSim* carr = nullptr;

  explicit Board(int type);
  std::vector<uint8_t> JobBytes() const;
  // What the board did (not of the carriage drives), and how often it was connected, where it
  // keeps them.
  std::vector<sim::DoneRun>& Done() const;
  int Connections() const;
};

} // namespace boardjob

class BoardJobFixture : public PlotFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // The plot window is answered once its worker has finished, and its Stop pressed once
  // `stopWhen` holds.
  void AnswerPlotWindow(std::function<bool()> stopWhen = {});
  // Plot, as the nesting window's command starts it, under the board's virtual clock.
  void RunPlot(sim::BoardSim& board);
  // Both of the above; the messages the job shows meanwhile are answered in order: Yes where
  // the box asks, else OK.
  void Plot(sim::BoardSim& board, const std::vector<std::string>& messages = {},
            std::function<bool()> stopWhen = {});
  // Answers the next `n` message boxes, whatever they say: `asked` ("Yes" or "No") where the
  // box asks, else OK. With `tries`, a board that stays lost is given that many tries: the
  // question that would be the next in a row to go on is answered No.
  static void AnswerAnyMessages(int n, const char* asked, int tries = -1);

  // After a stop and the operator's going on from where the board stopped: the job went on
  // from the start of the run the board had not finished. What it had done of that run is
  // done again, everything else once, nothing left out; each pass retires in order.
  // `doneBeforeStop`: something retired before the stop.
  void ExpectResumedWithEveryPanelOnce(bool doneBeforeStop);

  // The redo-plotting choice that goes on from where the board stopped, and the start it was
  // offered (-1 until then).
  static void GoOnWhereStopped(int32_t& id);
  static inline std::atomic<int32_t> resumedFrom{-1};

  platform::Canvas canvas;
  std::string finishText;
  std::vector<int32_t> retired;
  // Every drawn trace the board reported done: after the resume or before, its count, length.
  struct Cut {
    bool resumed;
    int32_t count;
    double length;
    int32_t toolState;
  };
  std::vector<Cut> cuts;
  // What the plot window must say was done after the traces above: "nothing cut", or the
  // knife's and the pen's lengths in metres ("1.2m cut, 0.4m drawn").
  std::string DoneText() const;
  SegmentDrawer savedDrawer;
  BoardDateSource savedDate;
  Panel2D* keptNest = nullptr;
  ViewRec keptView;
};
