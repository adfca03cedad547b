#pragma once
// The search over placement orders: a genetic algorithm run by a worker thread. Each
// individual is a gene array; its fitness is the nest length the placement engine reaches
// placing the genes in that order. Every improvement becomes the best nest, shown by the
// progress window and applied to the panels when the window closes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Panel2D.h"
#include "nesting/autonest/AutoNestEval.h"
#include "nesting/autonest/AutoNestShapes.h"

constexpr int maxGeneArrayCount = 10000;
constexpr int AutoPopulation = 16;

// The 32-bit linear congruential generator of the search.
extern uint32_t AutoRandSeed;
void AutoRandomize(uint32_t seed);
uint32_t AutoRandomStep();
// An integer in [0, n): the upper 32 bits of seed x n after a step.
uint32_t AutoRandomInt(uint32_t n);
// A real in [0, 1).
double AutoRandomReal();
// An integer in 1..n.
int autoRandom(int n);

struct AutoSlot {
  std::vector<Gene> genes;
  double fitness = 0;
  uint8_t flag = 0;
};

// Order crossover of two parents into two children, then one swap in each child.
void AutoCrossover(const std::vector<Gene>& p1, const std::vector<Gene>& p2, std::vector<Gene>& c1,
                   std::vector<Gene>& c2);
void AutoMutate(std::vector<Gene>& child);
// Roulette choice of the second parent for first parent i (0-based) among population 0..7.
int AutoRoulette(const std::vector<AutoSlot>& population, int i);
// Slots 0..7 become the 8 best of all 16 in ascending order of fitness.
void AutoSelect(std::vector<AutoSlot>& population);

// What the progress window draws of the best nest: a copy taken while the worker waits, so
// that painting never reads what the worker is writing.
struct AutoNestPicture {
  struct Outline {
    std::vector<Point2D> pts;
    bool dotted = false;
    uint32_t colour = 0;
  };
  struct Label {
    Point2D at;
    std::string text;
    bool white = false;
  };
  std::vector<Outline> outlines;
  std::vector<Label> labels;
  std::vector<double> history;
  std::vector<FrameLine> frames;
  double bestLength = 0;
  double totalArea = 0;
  double stripWidth = 0;
  double spacing = 0;
  int64_t evaluations = 0;
  int32_t overlapCount = 0;
  double droppedShare = 0;
};

// The state of one run, owned by the worker while it runs.
struct AutoNestSearch {
  Panel2D* panels = nullptr; // the run's panel list
  bool pairPanels = true;
  int geneCount = 0;
  std::vector<AutoSlot> population;
  std::vector<Gene> bestGenes;
  AutoReal bestLength = 1e30L;
  std::vector<double> history;
  std::vector<FrameLine> bestFrameLines;
  int64_t startTime = 0;        // hundredths
  int64_t improvementTime = -1; // hundredths; -1 none yet
  uint8_t stopped = 0;
  bool tooManyGenes = false;
  // Every gene's variant lists, freed when the run's results have been applied.
  std::vector<Rotated*> variantLists;
};

class TautoNestThread {
public:
  // The least time between two time updates of the window, in hundredths of a second.
  static constexpr int64_t TimeUpdateInterval = 10;

  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> painting{false};

  // Calls into the main thread; each runs while the worker waits. None may be empty.
  std::function<void()> onBest;
  std::function<void()> onTime;
  std::function<void()> onClose; // asks the window to close (a one-gene run)
  std::function<void(const std::string&)> onMessage;
  // The trace's named stops (the diagnostic box); without it they go to onMessage.
  std::function<void(const std::string&)> onTrace;

  explicit TautoNestThread(AutoNestSearch& search) : search_(search) {}
  ~TautoNestThread();
  void Start();
  // Waits for the thread to end (after `finished`).
  void Join();
  void Execute();
  AutoNestSearch& Search() { return search_; }

private:
  void SyncCall(const std::function<void()>& call);
  AutoNestSearch& search_;
  std::thread thread_;
};

// Shows one message of the worker: a short-lived thread makes one synchronous call of
// `show` in the main thread and the worker waits for it, so a message halts the search
// until it is closed.
class TautoNestWarn {
public:
  TautoNestWarn(std::function<void(const std::string&)> show, std::string text)
      : show_(std::move(show)), text_(std::move(text)) {}
  // Starts the thread and waits for it to end.
  void Run();
  void Execute();

private:
  std::function<void(const std::string&)> show_;
  std::string text_;
};

// Builds the genes of the run's panels into slot 0 (steps before the first evaluation).
bool BuildAutoNestGenes(AutoNestSearch& s);
// What a run asks of whoever runs it: whether to stop or pause, and the window's updates.
struct AutoNestHooks {
  std::function<bool()> stopping;
  std::function<bool()> paused;
  std::function<void()> best;
  std::function<void()> time;
  std::function<void()> close;
};
// The whole run on the calling thread, until `stopping` says so (or at once for one gene).
void RunAutoNest(AutoNestSearch& s, const AutoNestHooks& hooks);
// The picture of the best nest as it stands.
AutoNestPicture MakeAutoNestPicture(const AutoNestSearch& s);
// Moves the panels to the best nest, numbers them and their pairs (main thread, after the
// worker has finished).
void ApplyBestNest(AutoNestSearch& s);
// Frees the run's variant lists and the panels' work records.
void FreeAutoNestSearch(AutoNestSearch& s);
