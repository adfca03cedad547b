#include "core/KivTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Contours.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

Curve* Line(Point2D a, Point2D b) {
  return testsupport::PointLine({a, b});
}

// The sides of the square (0,0)-(10,10) anticlockwise, and a spur from (10,0) to (20,0)
// when asked for, linked in that order.
std::vector<Curve*> Drawing(bool spur) {
  const Point2D p[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<Curve*> out;
  for (int i = 0; i < 4; ++i)
    out.push_back(Line(p[i], p[(i + 1) % 4]));
  if (spur) out.push_back(Line({10, 0}, {20, 0}));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i]->prev = i ? out[i - 1] : nullptr;
    out[i]->next = i + 1 < out.size() ? out[i + 1] : nullptr;
  }
  return out;
}

struct Drawn {
  const Curve* curve;
  uint32_t colour;
  std::thread::id thread;
};
std::vector<Drawn> drawn;
void Record(const Curve* curve, uint32_t colour) {
  drawn.push_back({curve, colour, std::this_thread::get_id()});
}

// What a tracing gave: each shape's points in order with its overlap flag and numbers, then
// the points and numbers of the target and of the dropped curves.
std::vector<std::vector<double>> Outcome(Curve* source) {
  ClosedShape* shapes = nullptr;
  Curve* target = nullptr;
  Curve* dropped = nullptr;
  int32_t counter = -1;
  kivClosed(source, false, shapes, 0.1, target, counter, &dropped);
  std::vector<std::vector<double>> out;
  auto add = [&](Curve* list) {
    for (Curve* c = list; c; c = c->next) {
      out.back().push_back(c->contour);
      for (int32_t i = 0; i < c->line.count; ++i)
        out.back().insert(out.back().end(), {c->line.points[i].x, c->line.points[i].y});
    }
  };
  for (ClosedShape* s = shapes; s; s = s->next) {
    out.push_back({static_cast<double>(s->selfOverlap)});
    add(s->curves);
  }
  out.push_back({static_cast<double>(counter)});
  add(target);
  out.push_back({});
  add(dropped);
  KillClosedShapeList(shapes);
  KillCurveList(target);
  KillCurveList(dropped);
  return out;
}

class KivTraceTest : public ::testing::Test {
protected:
  void SetUp() override {
    drawn.clear();
    uitest::ResetModalDriver();
  }
  void TearDown() override {
    KivTraceDrawer = nullptr;
    SetDebugOn(false);
    DebugEventCounter = 0;
    DebugStopCount = 0;
    parallel::SetWorkers(0);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
};

constexpr uint32_t W = KivTestedColour, R = KivTakenColour, K = KivRejectedColour,
                   P = KivAcceptedColour;

// Each curve the tracing tries is drawn as it goes: tested white, then red when it is taken,
// black when the path backs out of it, purple once its loop is accepted; the scores, the
// turns at the joints and the loop's sum come in boxes between. The result is the untraced
// one.
TEST_F(KivTraceTest, ASquareIsDrawnAsItIsTraced) {
  const std::vector<std::string> turns = {
      "10.000, 0.000 : diffAngle   90.0000000000", "10.000, 10.000 : diffAngle   90.0000000000",
      "0.000, 10.000 : diffAngle   90.0000000000", "0.000, 0.000 : diffAngle   90.0000000000",
      "no branch :   360.0000000000"};
  struct Row {
    bool spur;
    // By the curve's place in the drawing (the spur is 4).
    std::vector<std::pair<int, uint32_t>> colours;
    std::vector<std::string> scores;
  };
  const Row rows[] = {
      // Anticlockwise: each side a left turn, accepted against its travel.
      {false,
       {{0, R}, {1, W}, {1, R}, {2, W}, {2, R}, {3, W}, {3, R}, {3, P}, {2, P}, {1, P}, {0, P}},
       {"testAngle   3.0000000000", "testAngle   3.0000000000", "testAngle   3.0000000000"}},
      // Straight on along the spur scores lower than the left turn, and is a dead end.
      {true,
       {{0, R},
        {1, W},
        {4, W},
        {4, R},
        {4, K},
        {1, W},
        {1, R},
        {2, W},
        {2, R},
        {3, W},
        {3, R},
        {3, P},
        {2, P},
        {1, P},
        {0, P}},
       {"testAngle   3.0000000000", "testAngle   2.0000000000", "testAngle   3.0000000000",
        "testAngle   3.0000000000", "testAngle   3.0000000000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spur ? "with a spur" : "square");
    uitest::ResetModalDriver();
    std::vector<std::string> boxes = row.scores;
    boxes.insert(boxes.end(), turns.begin(), turns.end());
    for (const std::string& text : boxes)
      uitest::AnswerMessage(text);
    std::vector<Curve*> curves = Drawing(row.spur);
    std::vector<std::pair<int, uint32_t>> colours;
    drawn.clear();
    KivTraceDrawer = Record;
    SetDebugOn(true);
    auto traced = Outcome(curves.front());
    SetDebugOn(false);
    KivTraceDrawer = nullptr;
    for (const Drawn& d : drawn) {
      int k = 0;
      while (k < static_cast<int>(curves.size()) && curves[k] != d.curve)
        ++k;
      colours.push_back({k, d.colour});
    }
    EXPECT_EQ(row.colours, colours);
    EXPECT_EQ(boxes, uitest::ShownMessages());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(Outcome(Drawing(row.spur).front()), traced);
  }
}

// Without a drawer, or with diagnostics off, nothing is drawn or shown.
TEST_F(KivTraceTest, OffItDrawsAndShowsNothing) {
  for (bool drawer : {false, true}) {
    KivTraceDrawer = drawer ? Record : nullptr;
    SetDebugOn(!drawer);
    std::vector<Curve*> curves = Drawing(true);
    auto quiet = Outcome(curves.front());
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(uitest::Shown().empty());
    KivTraceDrawer = nullptr;
    SetDebugOn(false);
    EXPECT_EQ(Outcome(Drawing(true).front()), quiet);
  }
}

// A drawing large enough to be shared out over workers is traced on the calling thread
// alone, with the result of the untraced tracing on several workers.
TEST_F(KivTraceTest, ATracedTracingStaysOnTheCallingThread) {
  auto squares = [] {
    std::vector<Curve*> all;
    for (int i = 0; i < 200; ++i)
      for (Curve* c : Drawing(i % 3 == 0)) {
        for (int32_t k = 0; k < c->line.count; ++k)
          c->line.points[k].x += 30 * i;
        c->startPoint = c->line.points[0];
        c->endPoint = c->line.points[1];
        all.push_back(c);
      }
    for (size_t i = 0; i < all.size(); ++i) {
      all[i]->prev = i ? all[i - 1] : nullptr;
      all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
    }
    return all.front();
  };
  parallel::SetWorkers(3);
  auto plain = Outcome(squares());
  // The boxes are skipped by the stop count, as service staff skip them.
  DebugEventCounter = 1;
  DebugStopCount = 2;
  SetDebugOn(true);
  KivTraceDrawer = Record;
  auto traced = Outcome(squares());
  EXPECT_EQ(plain, traced);
  EXPECT_EQ(200u * 11 + 67u * 4, drawn.size());
  for (const Drawn& d : drawn)
    ASSERT_EQ(std::this_thread::get_id(), d.thread);
}

} // namespace
