/*
 * Searches for a short nest by evolving the order in which panels are placed. RunAutoNest has
 * BuildAutoNestGenes turn the panels into genes in slot 0, then breeds children from slots 0..7
 * into 8..15, evaluates them and lets AutoSelect bring the best eight to the front. Genes point
 * into variant lists owned by variantLists, and AutoRun carries the limits and counters of the
 * run. TautoNestThread runs this on a worker and passes updates to the main thread. Once finished
 * is set, ApplyBestNest must come before FreeAutoNestSearch, which frees the variants the best
 * genes point to.
 */
#include "nesting/autonest/AutoCompact.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefData.h"
#include "core/PrefNesting.h"
#include "nesting/autonest/AutoNestPair.h"
#include "nesting/autonest/AutoNestTrace.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "platform/clock/Clock.h"

uint32_t AutoRandSeed = 1000;

void AutoRandomize(uint32_t seed) {
  AutoRandSeed = seed;
}

uint32_t AutoRandomStep() {
  // The generator relies on unsigned wrap-around modulo 2^32: seed 1000 becomes 134775813001 mod
  // 2^32 = 1631826825.
  AutoRandSeed = AutoRandSeed * 134775813u + 1u;
  return AutoRandSeed;
}

uint32_t AutoRandomInt(uint32_t n) {
  AutoRandomStep();
  // Widening to 64 bits keeps the whole product before the shift: seed 1631826825 with n = 10
  // gives 3, so autoRandom(10) returns 4.
  return static_cast<uint32_t>((static_cast<uint64_t>(AutoRandSeed) * n) >> 32);
}

double AutoRandomReal() {
  AutoRandomStep();
  return AutoRandSeed / 4294967296.0;
}

int autoRandom(int n) {
  return static_cast<int>(AutoRandomInt(static_cast<uint32_t>(n))) + 1;
}

// Each child keeps positions lo..hi of its own parent and takes the other genes in the order of
// the other parent, so it stays a permutation. With lo = 2, hi = 3, parents A B C D E and E D C B
// A give c1 = E B C D A.
void AutoCrossover(const std::vector<Gene>& p1, const std::vector<Gene>& p2, std::vector<Gene>& c1,
                   std::vector<Gene>& c2) {
  int n = static_cast<int>(p1.size());
  c1 = p1;
  c2 = p2;
  if (n < 2) return;
  int lo = autoRandom(n);
  int hi = autoRandom(n);
  // Two different positions are needed; with fewer than two genes this loop could not end, hence
  // the early return above.
  while (hi == lo)
    hi = autoRandom(n);
  if (lo > hi) std::swap(lo, hi);
  // Positions are 1-based in the draws.
  auto fill = [n, lo, hi](const std::vector<Gene>& keep, const std::vector<Gene>& from,
                          std::vector<Gene>& child) {
    // A gene is recognised by its variant list pointer, which is the same in every copy of that
    // gene.
    std::vector<const Rotated*> middle;
    for (int i = lo; i <= hi; ++i)
      middle.push_back(keep[i - 1].rotatedList);
    int pos = 1;
    auto nextPos = [&]() {
      // Jumps over the kept section when the write position reaches it, also at the very start
      // when lo is 1.
      if (pos == lo) pos = hi + 1;
      return pos;
    };
    for (int i = 0; i < n; ++i) {
      const Gene& g = from[i];
      if (std::find(middle.begin(), middle.end(), g.rotatedList) != middle.end()) continue;
      int p = nextPos();
      if (p > n) break;
      child[p - 1] = g;
      ++pos;
    }
  };
  fill(p1, p2, c1);
  fill(p2, p1, c2);
}

void AutoMutate(std::vector<Gene>& child) {
  int n = static_cast<int>(child.size());
  if (n < 2) return;
  int a = autoRandom(n);
  int b = autoRandom(n);
  while (b == a)
    b = autoRandom(n);
  std::swap(child[a - 1], child[b - 1]);
}

// Weights each candidate by (f1 / fitness)^16, so small differences count: a nest 1% longer than
// slot 0 weighs about 0.85, one 10% longer about 0.22. Slot i gets no share, so a parent is not
// paired with itself. Fitness must not be zero.
int AutoRoulette(const std::vector<AutoSlot>& population, int i) {
  double f1 = population[0].fitness;
  double w[8] = {};
  double sum = 0;
  for (int j = 0; j < 8; ++j) {
    if (j == i) continue;
    w[j] = std::pow(f1 / population[j].fitness, 16);
    sum += w[j];
  }
  double r = AutoRandomReal() * sum;
  double run = 0;
  // Used when rounding keeps the running sum from passing r; it is the highest slot other than i.
  int last = i == 7 ? 6 : 7;
  for (int j = 0; j < 8; ++j) {
    if (j == i) continue;
    run += w[j];
    if (run > r) return j;
  }
  return last;
}

void AutoSelect(std::vector<AutoSlot>& population) {
  for (AutoSlot& s : population)
    s.flag = 0;
  for (int k = 0; k < 8; ++k) {
    int best = -1;
    for (int j = 0; j < static_cast<int>(population.size()); ++j) {
      // Written as a negated comparison so that NaN is rejected too. Refused nests carry 1e9,
      // which is below this bound, so they can still fill a slot when better ones run out.
      if (population[j].flag || !(population[j].fitness < 1e11)) continue;
      if (best < 0 || population[j].fitness < population[best].fitness) best = j;
    }
    if (best < 0) best = 0;
    population[best].flag = 1;
    // The flag travels with the slot, so a chosen one is not picked again. Swapping rather than
    // copying keeps all 16 gene arrays in existence.
    std::swap(population[best], population[k]);
  }
}

namespace {

AutoReal PanelHeight(const Panel2D* p) {
  return p->box.yMax - p->box.yMin;
}

// Call this right after evaluating the slot, because EvalFrameLines is copied as it stands. The
// genes are copied too, so later breeding in that slot cannot change the best nest.
void RecordBest(AutoNestSearch& s, int slot, AutoReal length) {
  s.bestLength = length;
  // The limit is only ever lowered here; RunAutoNest sets it outright where it may have to rise.
  if (length < AutoRun.lengthLimit) AutoRun.lengthLimit = length;
  // The history grows to 100 entries; after that the last entry is overwritten by each new best.
  if (s.history.size() < 100) s.history.push_back(0);
  s.history.back() = static_cast<double>(length);
  s.bestGenes = s.population[slot].genes;
  s.bestFrameLines = EvalFrameLines;
}

AutoReal Evaluate(AutoNestSearch& s, int slot, int mode) {
  AutoReal length = 0;
  AutoCompactIcon(mode, s.population[slot].genes.data(), s.geneCount, length, AutoRun.reach);
  return length;
}

// The run's opening nests are refused like every later one when a panel could not be placed
// or two overlap: otherwise such a nest is recorded as the best and applied.
AutoReal EvaluateChecked(AutoNestSearch& s, int slot, int mode) {
  AutoReal length = Evaluate(s, slot, mode);
  if (TestOverlaps(s.population[slot].genes.data(), s.geneCount)) length = 1e9L;
  return length;
}

} // namespace

bool BuildAutoNestGenes(AutoNestSearch& s) {
  // A fixed seed makes every run draw the same sequence of random numbers.
  AutoRandomize(1000);
  AutoRun.evaluations = 0;
  AutoRun.overlapCount = 0;
  AutoRun.firstOverlapEvaluation = 2147483647;
  AutoRun.keptPoints = AutoRun.droppedPoints = 0;
  AutoReal limit = 0;
  int count = 0;
  for (Panel2D* p = s.panels; p; p = p->next) {
    limit = std::max<AutoReal>(limit, p->box.xMax);
    ClearAutoWork(p);
    p->autoTurned = 0;
    p->autoPartner = nullptr;
    // An ungrouped panel lying between 170 and 190 degrees is turned back first, so that
    // autoTurned = 0 describes its starting position. Grouped panels stay as they lie.
    if (p->group == 0 && std::fabs(p->rotation - 180) < 10) RotatePanel(p, true, true, -180);
    ++count;
  }
  AutoRun.lengthLimit = limit;
  if (count > maxGeneArrayCount) {
    s.tooManyGenes = true;
    return false;
  }
  // Reach and the strip: the tallest panel or group decides the strip's least width.
  std::map<int32_t, RealRect> groups;
  AutoReal reach = 0, tallest = 0;
  for (Panel2D* p = s.panels; p; p = p->next) {
    if (p->group) {
      // A group is measured by the box around all its members, since it is placed as one gene.
      auto it = groups.find(p->group);
      if (it == groups.end())
        groups[p->group] = p->box;
      else {
        RealRect& b = it->second;
        b.xMin = std::min(b.xMin, p->box.xMin);
        b.yMin = std::min(b.yMin, p->box.yMin);
        b.xMax = std::max(b.xMax, p->box.xMax);
        b.yMax = std::max(b.yMax, p->box.yMax);
      }
      continue;
    }
    // Width plus height plus 1000: a panel 3000 by 1500 asks for a reach of 5500.
    reach = std::max<AutoReal>(reach, (p->box.xMax - p->box.xMin) + PanelHeight(p) + 1000);
    tallest = std::max(tallest, PanelHeight(p));
  }
  for (auto& [g, b] : groups) {
    reach = std::max<AutoReal>(reach, (b.xMax - b.xMin) + (b.yMax - b.yMin) + 1000);
    tallest = std::max<AutoReal>(tallest, b.yMax - b.yMin);
  }
  if (AutoRun.fabricStartMode == 1 || AutoRun.fabricStartMode == 2) reach += AutoRun.startStep;
  AutoRun.reach = reach;
  AutoRun.stripWidth = std::max<AutoReal>(AutoRun.stripWidth, tallest + 0.001L);
  AutoRun.totalArea = 0;
  for (Panel2D* p = s.panels; p; p = p->next) {
    // Fills the work record that the area sum, the pairing and the variants below read, so it has
    // to run for all panels first.
    GetDataFromPanel(p, AutoRun.keptPoints, AutoRun.droppedPoints);
    AutoPanelWork* w = AutoWorkOf(p);
    AutoRun.totalArea += p->area > 0 ? p->area : (w->shape ? w->shape->area : 0);
  }
  if (count >= 2 && s.pairPanels && AutoRun.allow180) AutoPairPanels(s.panels);
  std::vector<Gene> genes;
  for (Panel2D* p = s.panels; p; p = p->next) {
    AutoPanelWork* w = AutoWorkOf(p);
    Rotated* r = nullptr;
    // A panel with neither pair nor group gets its own gene, and a positive pairId makes the gene
    // for the pair. A negative pairId makes none, and groups wait for the next loop.
    if (w->pairId == 0 && p->group == 0)
      r = GetAllRotatedFromPanel(p);
    else if (w->pairId > 0) {
      r = aCombinedPair(s.panels, p);
      if (!r) AutoNestMessage("notaCombinedPair");
    }
    if (r) {
      Gene g;
      g.rotatedList = r;
      genes.push_back(g);
      s.variantLists.push_back(r);
    }
  }
  for (Panel2D* p = s.panels; p; p = p->next) {
    AutoPanelWork* w = AutoWorkOf(p);
    // Skips panels already covered by a gene, so that the members of one group do not each add it
    // again.
    if (w->geneAssigned || p->group == 0 || w->pairId != 0) continue;
    Rotated* r = GetAllRotatedFromGroup(s.panels, p);
    if (!r) continue;
    Gene g;
    g.rotatedList = r;
    genes.push_back(g);
    s.variantLists.push_back(r);
  }
  if (static_cast<int>(genes.size()) > count) AutoNestMessage("j > theGeneCount", true);
  for (Panel2D* p = s.panels; p; p = p->next) {
    AutoPanelWork* w = AutoWorkOf(p);
    // The work shapes are released only now, after every variant list has been built.
    KillEnvList(w->shape);
    KillEnvList(w->dummyEnv2);
  }
  s.geneCount = static_cast<int>(genes.size());
  // All 16 slots start empty; RunAutoNest copies the genes of slot 0 to the others.
  s.population.assign(AutoPopulation, AutoSlot{});
  s.population[0].genes = genes;
  s.history.clear();
  s.bestFrameLines.clear();
  // A panel longer than a frame cannot be nested frame by frame.
  if (AutoRun.frameMode) {
    for (const Gene& g : genes)
      if (g.rotatedList && g.rotatedList->globalrectWidth > AutoRun.frameLength) {
        AutoNestMessage("Some panels are longer than the table length and so \"frame "
                        "tolerance\" has been turned off.");
        AutoRun.frameMode = false;
        AutoFrameTolerance.set(0);
        break;
      }
  }
  // With no genes the result is false, and RunAutoNest stops without evaluating anything.
  return s.geneCount > 0;
}

namespace {

// Orders slot 0 by the sequence numbers a previous result left on the panels; the share
// of genes that carried one.
double OrderByPreviousResult(AutoNestSearch& s) {
  // A selection sort that brings the lowest positive sequence number forward at each step and ends
  // when no numbered gene is left; those without a number stay behind. With 10 genes, 5 numbered
  // ones return 0.6 and 4 return 0.5, and RunAutoNest reuses the order only above 0.5.
  std::vector<Gene>& g = s.population[0].genes;
  int n = static_cast<int>(g.size());
  int moves = 0;
  for (int pos = 0; pos < n; ++pos) {
    int best = -1;
    int32_t value = 1000000;
    for (int i = pos; i < n; ++i) {
      EnvData* first = g[i].rotatedList ? g[i].rotatedList->firstGroupedData : nullptr;
      int32_t seq = first && first->panel ? first->panel->autoSequence : 0;
      if (seq > 0 && seq < value) {
        value = seq;
        best = i;
      }
    }
    if (best < 0) break;
    std::swap(g[pos], g[best]);
    ++moves;
  }
  return n > 0 ? static_cast<double>(moves + 1) / n : 0;
}

} // namespace

void RunAutoNest(AutoNestSearch& s, const AutoNestHooks& t) {
  auto stopping = [&]() { return t.stopping(); };
  // A stop request also ends a pause, so a paused search can still be closed.
  auto waitPaused = [&]() {
    while (t.paused && t.paused() && !t.stopping())
      std::this_thread::yield();
  };
  s.startTime = platform::ClockHundredths();
  s.improvementTime = -1;
  AutoTraceReset();
  if (!BuildAutoNestGenes(s)) {
    if (s.tooManyGenes)
      AutoNestMessage("theGeneCount > maxGeneArrayCount " + std::to_string(s.geneCount), true);
    s.stopped = 1;
    return;
  }
  double f = OrderByPreviousResult(s);
  int n = s.geneCount;
  if (f > 0.5) {
    AutoRun.lengthLimit += 2;
    // The share of the strip that the panels would fill at this limit. Above 1 they cannot fit,
    // and the limit is reset for 80% use; below 0.7 it is tightened to 90%. With area / width =
    // 5000, a limit of 4900 becomes 6250 and one of 8000 becomes about 5556.
    AutoReal u = AutoRun.totalArea / (AutoRun.stripWidth * AutoRun.lengthLimit);
    if (u > 1) AutoRun.lengthLimit = 1.25L * AutoRun.totalArea / AutoRun.stripWidth;
    u = AutoRun.totalArea / (AutoRun.stripWidth * AutoRun.lengthLimit);
    if (u < 0.7) AutoRun.lengthLimit = 1.1111111111111111L * AutoRun.totalArea / AutoRun.stripWidth;
    RecordBest(s, 0, EvaluateChecked(s, 0, 0));
  } else {
    AutoRun.lengthLimit = 1.25L * AutoRun.totalArea / AutoRun.stripWidth;
    RecordBest(s, 0, EvaluateChecked(s, 0, 1));
  }
  // Restarts the curve, so that the trial nests made before the search proper leave just one
  // point.
  s.history.assign(1, static_cast<double>(s.bestLength));
  if (!stopping()) t.best();
  AutoReal second = EvaluateChecked(s, 0, 1);
  if (second < s.bestLength) RecordBest(s, 0, second);
  s.history.assign(1, static_cast<double>(s.bestLength));
  s.population[0].fitness = static_cast<double>(s.bestLength);
  if (!stopping()) t.best();
  if (n == 1) {
    AutoNestMessage("finished");
    s.stopped = 1;
    if (!stopping()) t.close();
    return;
  }
  AutoRun.evaluations = 0;
  if (!stopping()) t.time();
  AutoRun.evaluations = 1;
  // While the parents are still alike, crossover returns the same order and the swap in AutoMutate
  // is what makes a child differ.
  for (int k = 1; k < 8; ++k)
    s.population[k].genes = s.population[0].genes;
  for (int k = 1; k < 8 && !stopping(); ++k) {
    AutoReal len = Evaluate(s, k, 0);
    if (TestOverlaps(s.population[k].genes.data(), n))
      len = 1e9L;
    else
      AutoRun.evaluations += 1;
    s.population[k].fitness = static_cast<double>(len);
    if (!stopping()) t.time();
    // A gain must exceed one unit to count as a new best: against 5000, 4999.5 is passed over and
    // 4998.5 is recorded. The shorter fitness still helps in selection.
    if (len < s.bestLength - 1.0L) {
      RecordBest(s, k, len);
      if (!stopping()) t.best();
    }
  }
  for (int k = 1; k < 8; ++k)
    if (s.population[k].genes.empty()) s.population[k].fitness = 1e9;
  if (!stopping()) t.time();
  // Sets the limit to the real best length, which may lie above the estimate made before the first
  // evaluation.
  AutoRun.lengthLimit = s.bestLength;
  while (!stopping()) {
    // The four leading slots each breed with a roulette partner, and parent i writes children 8 +
    // 2i and 9 + 2i, so together they fill slots 8..15.
    for (int i = 0; i < 4; ++i) {
      int j = AutoRoulette(s.population, i);
      AutoCrossover(s.population[i].genes, s.population[j].genes, s.population[8 + 2 * i].genes,
                    s.population[9 + 2 * i].genes);
      AutoMutate(s.population[8 + 2 * i].genes);
      AutoMutate(s.population[9 + 2 * i].genes);
    }
    for (int k = 8; k < 16 && !stopping(); ++k) {
      waitPaused();
      AutoRun.evaluations += 1;
      AutoReal len = Evaluate(s, k, 0);
      if (TestOverlaps(s.population[k].genes.data(), n)) len = 1e9L;
      s.population[k].fitness = static_cast<double>(len);
      if (len < s.bestLength - 1.0L) {
        RecordBest(s, k, len);
        s.improvementTime = platform::ClockHundredths();
        if (!stopping()) t.best();
      }
    }
    // Skipped on a stop, because children not yet evaluated still carry the fitness of the slot's
    // former genes.
    if (!stopping()) AutoSelect(s.population);
    if (!stopping()) t.time();
    waitPaused();
  }
}

// Execute does not end until stop is set, so stop must be set before the object is destroyed or
// this waits forever.
TautoNestThread::~TautoNestThread() {
  Join();
}

// The flags are reset before the thread exists, so it cannot see values of an earlier run. An
// earlier thread must be joined first: assigning over a joinable std::thread terminates the
// program.
void TautoNestThread::Start() {
  stop = false;
  finished = false;
  paused = false;
  painting = false;
  thread_ = std::thread([this] { Execute(); });
}

void TautoNestThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TautoNestThread::SyncCall(const std::function<void()>& call) {
  // After a stop the window gets no more updates, and an unset callback is skipped.
  if (!stop.load() && call) platform::RunInMainThread(call);
}

namespace {
// The message handlers receive only text, so this tells them which worker object they are running
// for.
thread_local TautoNestThread* CurrentWorker = nullptr;

void WorkerMessage(const std::string& text) {
  TautoNestThread* t = CurrentWorker;
  if (!t || !t->onMessage) return;
  TautoNestWarn warn(t->onMessage, text);
  warn.Run();
}

void WorkerTrace(const std::string& text) {
  TautoNestThread* t = CurrentWorker;
  if (!t) return;
  const std::function<void(const std::string&)>& show = t->onTrace ? t->onTrace : t->onMessage;
  if (!show) return;
  TautoNestWarn warn(show, text);
  warn.Run();
}
} // namespace

void TautoNestWarn::Run() {
  // Capturing this is sound because join keeps the object alive until the thread ends.
  // CurrentWorker is null on that thread, which is why the callback is carried in show_.
  std::thread thread([this] { Execute(); });
  thread.join();
}

void TautoNestWarn::Execute() {
  if (show_) platform::RunInMainThread([this] { show_(text_); });
}

void TautoNestThread::Execute() {
  CurrentWorker = this;
  AutoNestMessageHandler old = SetAutoNestMessageHandler(WorkerMessage);
  AutoTraceHandler oldTrace = SetAutoTraceHandler(WorkerTrace);
  AutoNestHooks hooks;
  hooks.stopping = [this] { return stop.load(); };
  hooks.paused = [this] { return paused.load(); };
  hooks.best = [this] { SyncCall(onBest); };
  // The times are shown in whole seconds: a fast search that asked the window after every
  // generation would keep its thread busy with nothing but these labels.
  int64_t lastTime = -TimeUpdateInterval;
  hooks.time = [this, &lastTime] {
    const int64_t now = platform::ClockHundredths();
    // Updates that come too early are dropped, not queued; the next one reads the current values
    // anyway.
    if (now - lastTime < TimeUpdateInterval) return;
    lastTime = now;
    SyncCall(onTime);
  };
  hooks.close = [this] { SyncCall(onClose); };
  RunAutoNest(search_, hooks);
  // The former handlers go back before the wait below, since the search sends no more messages.
  SetAutoNestMessageHandler(old);
  SetAutoTraceHandler(oldTrace);
  CurrentWorker = nullptr;
  // The end step: nothing is freed while the window may still paint.
  while (!stop.load())
    std::this_thread::yield();
  while (painting.load())
    std::this_thread::yield();
  // Set last, as the sign that the worker no longer touches the search and its results may be
  // applied and freed.
  finished = true;
}

namespace {

// Moves a panel so that its envelope box corner lands where the shape says; turns it first
// when the variant's orientation differs from the panel's.
void ApplyShapeToPanel(Panel2D* p, const EnvData* s, bool flip, int32_t sequence,
                       const Point2D* displacement, Point2D* used) {
  KillPolygon(p->polygon);
  // Turns only on a mismatch and records the new state, so a panel already lying the right way is
  // not turned again.
  if ((flip ? 1 : 0) != p->autoTurned) {
    RotatePanel(p, true, true, 180);
    p->autoTurned = flip ? 1 : 0;
  }
  Point2D d;
  if (displacement) {
    d = *displacement;
  } else {
    // The shift runs from the envelope corner, taken after the turn, to the shape's target: a
    // target of 1200 with xMin at 200 moves the panel by 1000.
    d.x = static_cast<double>(s->rectOrgX + s->offX) - p->envelopeBox.xMin;
    d.y = static_cast<double>(s->rectOrgY + s->offY) - p->envelopeBox.yMin;
  }
  MovePanel(p, d.x, d.y);
  UpdatePanelEnvelopes(p, 0);
  p->compactOrder = 0;
  p->autoSequence = sequence;
  if (used) *used = d;
}

} // namespace

void ApplyBestNest(AutoNestSearch& s) {
  SetNestModified();
  int32_t n = 0;
  for (Gene& g : s.bestGenes) {
    Rotated* v = g.chosenRotated;
    if (!g.placed || !v) continue;
    // Copies of a gene share their variants, so the position held in the best gene is put on the
    // variant before its shapes are read.
    MoveRotatedTo(v, g.originX, g.originY);
    int32_t seq = 0;
    // Other kinds of placement get 0, which OrderByPreviousResult treats as having no number in
    // the next run.
    if (g.placeKind == 1 || g.placeKind == 2) seq = ++n;
    for (EnvData* sh = v->firstGroupedData; sh; sh = sh->next) {
      if (!sh->panel) continue;
      Point2D d;
      ApplyShapeToPanel(sh->panel, sh, v->flip180 != 0, seq, nullptr, &d);
      if (sh->partnerPanel) {
        // The partner moves by the same displacement as the first panel instead of one worked out
        // from its own box.
        ApplyShapeToPanel(sh->partnerPanel, sh, v->flip180 != 0, seq, &d, nullptr);
        Panel2D* first = sh->partnerFlag ? sh->partnerPanel : sh->panel;
        Panel2D* second = sh->partnerFlag ? sh->panel : sh->partnerPanel;
        first->autoPartner = second;
      }
    }
  }
  // Pairs are numbered from the leftmost.
  int k = 0;
  // Each turn takes the leftmost remaining pair and clears its link, which ends the loop. The
  // first pair gets 1 and 2, the next 3 and 4; with at most 10000 panels the numbers fit in 16
  // bits.
  for (;;) {
    Panel2D* best = nullptr;
    for (Panel2D* p = s.panels; p; p = p->next)
      if (p->autoPartner && (!best || p->box.xMin < best->box.xMin)) best = p;
    if (!best) break;
    best->compactOrder = static_cast<uint16_t>(k + 1);
    best->autoPartner->compactOrder = static_cast<uint16_t>(k + 2);
    k += 2;
    best->autoPartner = nullptr;
  }
}

AutoNestPicture MakeAutoNestPicture(const AutoNestSearch& s) {
  AutoNestPicture pic;
  pic.history = s.history;
  pic.frames = s.bestFrameLines;
  pic.bestLength = static_cast<double>(s.bestLength);
  pic.totalArea = static_cast<double>(AutoRun.totalArea);
  pic.stripWidth = static_cast<double>(AutoRun.stripWidth);
  pic.spacing = static_cast<double>(AutoRun.spacing);
  pic.evaluations = AutoRun.evaluations;
  pic.overlapCount = AutoRun.overlapCount;
  int64_t all = AutoRun.keptPoints + AutoRun.droppedPoints;
  // A percentage: 900 points kept and 100 dropped give 10.
  pic.droppedShare = all > 0 ? 100.0 * AutoRun.droppedPoints / all : 0;
  int i = 0;
  for (const Gene& g : s.bestGenes) {
    // Counted before unplaced genes are skipped, so the number in a debug label is the gene's true
    // position in the order.
    ++i;
    const Rotated* v = g.chosenRotated;
    if (!g.placed || !v) continue;
    bool firstShape = true;
    for (const EnvData* sh = v->firstGroupedData; sh; sh = sh->next) {
      AutoReal ox = g.originX + sh->orgX, oy = g.originY + sh->orgY;
      uint32_t colour = 0;
      if (DebugOn()) colour = g.placeKind == 2 ? 0x0000FF : g.placeKind == 3 ? 0x00FFFF : 0;
      for (const InsetPoly& in : sh->insets) {
        AutoNestPicture::Outline o;
        // The first shape of a gene is drawn solid and the others dotted.
        o.dotted = !firstShape;
        o.colour = colour;
        for (const Point2D& p : in.pts)
          o.pts.push_back({static_cast<double>(p.x + ox), static_cast<double>(p.y + oy)});
        pic.outlines.push_back(std::move(o));
      }
      std::string text;
      if (sh->panelNumber) text = std::to_string(sh->panelNumber);
      if (sh->partnerNumber) text += "," + std::to_string(sh->partnerNumber);
      if (DebugOn()) text += "(" + std::to_string(i) + ")";
      if (!text.empty())
        pic.labels.push_back({{static_cast<double>(ox + sh->cx), static_cast<double>(oy + sh->cy)},
                              text,
                              DebugOn() && !g.goodContact});
      firstShape = false;
    }
  }
  return pic;
}

void FreeAutoNestSearch(AutoNestSearch& s) {
  for (Rotated*& r : s.variantLists)
    KillRotatedList(r);
  s.variantLists.clear();
  // These genes point into the lists just freed, so they are dropped as well.
  s.population.clear();
  s.bestGenes.clear();
  for (Panel2D* p = s.panels; p; p = p->next)
    ClearAutoWork(p);
}
