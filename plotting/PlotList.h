#pragma once
// The pen list and cut list of one table frame, the plot queue, and the sender that orders,
// tidies and sends them through the dispatch layer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

constexpr uint8_t PlotKindMove = 0;
constexpr uint8_t PlotKindLine = 1;
constexpr uint8_t PlotKindArc = 2;
constexpr uint8_t PlotKindCircle = 3;
constexpr uint8_t PlotKindBlock = 4;
constexpr uint16_t PlotItemSize = 54;

// One move, line, arc, circle or block line. A run is a move followed by the drawing items
// up to the next move, circle or the end of the list.
struct PlotItem {
  uint16_t size = PlotItemSize;
  uint8_t kind = PlotKindMove;
  PlotItem* next = nullptr;
  Point2D target; // a circle keeps its radius in target.x
  Point2D centre; // arcs and circles; the target again for the other kinds
  double speedFactor = 1.0;
  uint8_t arcDirection = 1;  // 1 anticlockwise
  uint8_t directionRule = 0; // 0 stored order only, 1 reversed only, 2 either way
  uint8_t enabled = 1;
  int32_t moveID = 0;
};

struct PlotQueueNode {
  PlotItem* list = nullptr;
  uint8_t cutFlag = 0;
  PlotQueueNode* next = nullptr;
};

extern PlotItem* PlotPenList;
extern PlotItem* PlotCutList;
extern PlotItem* CurrentPlotList;
extern PlotQueueNode* PlotQueueHead;
extern PlotQueueNode* PlotQueueTail;
extern uint8_t CuttingNow;
extern Point2D LastSentPoint; // (0, -100): none
extern Point2D LastArcPoint;
extern Point2D CutLineOffset;
extern double PlotLengthTotal;
extern int32_t MoveIDCounter;
// 1: the sender walks the whole list for every nearest-next search and compares every cut
// with every later one, as the indexed searches (PlotOrder.h) are checked against.
extern uint8_t PlotListLiteralWalks;

// A new item as the frame code makes it; nil (and job state 1) when memory runs out.
PlotItem* NewPlotItem(uint8_t kind, const Point2D& target, const Point2D& centre);
void RemovePlotPtr(PlotItem*& item);
void KillPlotList(PlotItem*& list);
void KillPlotQueue();
PlotItem* FindPreviousPlotPtr(PlotItem* item);
void AssignFirst(PlotItem* item);

void QueuePlotList(PlotItem*& list, uint8_t cutFlag);
void QueuePenAndCutLists();
void PlotLabel(const std::string& text);

void SendPlotterPtr(uint8_t movesOnly, uint8_t reHomeCheck, double startX);
void SendPlotQueue(double startX);
// From the pen's position; `goOn`: the rest of the run whose move a resume has sent.
void SendPlotList(Point2D position, PlotItem* goOn = nullptr);
PlotItem* FindClosestMoveID(const Point2D& p);
void SwapListDirection(PlotItem*& item);
void TidyPlotList();
void EliminateDoubleCutting();
// The plain walk that compares every straight cut with every later one.
void EliminateDoubleCuttingLiteral(PlotItem* list);
// Reverses a run given as its items in order (run[0] its move) that follows `before` (nil:
// the head); afterwards run[] holds the new order.
void SwapRunDirection(PlotItem** run, int n, PlotItem* before);
void SendLineItem(PlotItem* item);
void MoveToStartPosition(double x);
bool ResumeQueuedPlot(int32_t count, const Point2D& point);
bool ResumeSinglePlot(int32_t count, const Point2D& point);
// The redo-plotting dialog from the plot thread; -1 = finish. Until the dialog exists the
// hook is empty and the answer is "finish".
extern void (*RunScrollPlotHook)(int32_t& moveID);
void RunScrollPlotThread(int32_t& moveID);

// The screen echo of sent segments. The plot thread only queues them; the main thread
// draws them (DrainPlotEcho) on the nest view.
struct PlotEchoSegment {
  Point2D a;
  Point2D b;
  uint32_t colour = 0;
};
void QueuePlotEcho(const Point2D& a, const Point2D& b, uint32_t colour);
std::vector<PlotEchoSegment> TakePlotEcho();
