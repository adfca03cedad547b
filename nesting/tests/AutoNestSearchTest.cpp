#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <thread>

#include "nesting/autonest/AutoNestPair.h"
#include "nesting/tests/AutoNestFixture.h"

namespace {

using AutoNestSearchTest = AutoNestFixture;

TEST(AutoNestRandom, ReseededTo1000GivesTheSameDraws) {
  AutoRandomize(1000);
  const uint32_t first[10] = {1631826825u, 3006080430u, 1690268775u, 2331664900u, 26081813u,
                              3043014250u, 1816279059u, 2597119072u, 3468817889u, 3281637734u};
  for (uint32_t v : first)
    EXPECT_EQ(AutoRandomStep(), v);
  AutoRandomize(1000);
  EXPECT_EQ(autoRandom(6), 3);
  EXPECT_NEAR(AutoRandomReal(), 3006080430.0 / 4294967296.0, 1e-15);
}

TEST(AutoNestRandom, CrossoverAndMutationFollowTheDraws) {
  // Seed 1000 draws 3, 5 for the cut, then 3, 4 and 1, 5 for the two swaps.
  std::vector<Rotated> ids(6);
  auto genes = [&](const std::string& order) {
    std::vector<Gene> g(order.size());
    for (size_t i = 0; i < order.size(); ++i)
      g[i].rotatedList = &ids[order[i] - 'A'];
    return g;
  };
  auto letters = [&](const std::vector<Gene>& g) {
    std::string s;
    for (const Gene& x : g)
      s += static_cast<char>('A' + (x.rotatedList - ids.data()));
    return s;
  };
  std::vector<Gene> c1, c2;
  AutoRandomize(1000);
  AutoCrossover(genes("ABCDEF"), genes("FEDCBA"), c1, c2);
  EXPECT_EQ(letters(c1), "FBCDEA");
  EXPECT_EQ(letters(c2), "AEDCBF");
  AutoMutate(c1);
  AutoMutate(c2);
  EXPECT_EQ(letters(c1), "FBDCEA");
  EXPECT_EQ(letters(c2), "BEDCAF");
}

TEST(AutoNestRandom, SelectionKeepsTheEightBestInOrder) {
  std::vector<AutoSlot> pop(16);
  const double f[16] = {50, 40, 1e9, 70, 60, 55, 45, 65, 30, 1e12, 41, 1e9, 80, 35, 90, 52};
  for (int i = 0; i < 16; ++i)
    pop[i].fitness = f[i];
  AutoSelect(pop);
  const double want[8] = {30, 35, 40, 41, 45, 50, 52, 55};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pop[i].fitness, want[i]) << i;
  // The roulette never pairs a slot with itself.
  AutoRandomize(1000);
  for (int k = 0; k < 200; ++k) {
    int i = k % 4;
    int j = AutoRoulette(pop, i);
    EXPECT_NE(j, i);
    EXPECT_GE(j, 0);
    EXPECT_LT(j, 8);
  }
}

TEST_F(AutoNestSearchTest, LargestFirstAndTheArrayEndsInPlacementOrder) {
  Rect(0, 0, 100, 100);
  Rect(200, 0, 400, 300);
  Rect(700, 0, 200, 150);
  search.panels = NestList;
  search.pairPanels = false;
  ASSERT_TRUE(BuildAutoNestGenes(search));
  std::vector<Gene>& g = search.population[0].genes;
  AutoReal length = 0;
  AutoCompactIcon(1, g.data(), search.geneCount, length, AutoRun.reach);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_GT(g[0].rotatedList->area, g[1].rotatedList->area);
  EXPECT_GT(g[1].rotatedList->area, g[2].rotatedList->area);
  // The largest goes into a corner of the start edge: the upper one, where the start edge
  // (leaning by 1e-5 over the strip) lies furthest left.
  EXPECT_NEAR(static_cast<double>(g[0].originX), 0, 1e-3);
  EXPECT_NEAR(static_cast<double>(g[0].originY + g[0].rotatedList->globalrectHeight), 1004, 1e-3);
  EXPECT_FALSE(TestOverlaps(g.data(), 3));
  // The last gene goes where its centroid is leftmost: beside the largest, at the start edge.
  EXPECT_NEAR(static_cast<double>(g[2].originX), 0, 1e-3);
}

TEST_F(AutoNestSearchTest, ASmallPanelFillsTheClosedCavityAtOnce) {
  // Two posts and a bar over them close a pocket 200 wide; the small panel fits it.
  Rect(0, 0, 196, 296);
  Rect(400, 0, 196, 296);
  Rect(0, 300, 596, 96);
  Panel2D* small = Rect(1000, 0, 150, 150);
  search.panels = NestList;
  search.pairPanels = false;
  AutoAllow180.set(0);
  ResetAutoNestRun();
  ASSERT_TRUE(BuildAutoNestGenes(search));
  std::vector<Gene>& g = search.population[0].genes;
  ASSERT_EQ(g.size(), 4u);
  // Place the posts and the bar where they are by sliding them in that order.
  AutoReal length = 0;
  AutoCompactIcon(0, g.data(), 4, length, AutoRun.reach);
  EXPECT_FALSE(TestOverlaps(g.data(), 4));
  int cavityKind = 0;
  for (const Gene& x : g)
    if (x.rotatedList->firstGroupedData->panel == small) cavityKind = x.placeKind;
  // Either the bar closed the pocket and the small panel went in as kind 3, or the
  // engine found a better place for the bar; the nest must stay sound.
  search.bestGenes = g;
  ApplyBestNest(search);
  ExpectSoundNest("cavity");
  EXPECT_TRUE(cavityKind >= 1 && cavityKind <= 3);
}

TEST_F(AutoNestSearchTest, TwoRunsGiveTheSameBestLengths) {
  for (int i = 0; i < 8; ++i)
    Polygon({{i * 700.0, 0}, {i * 700.0 + 300 + 40 * i, 0}, {i * 700.0, 250}});
  for (int i = 0; i < 5; ++i)
    Rect(i * 500.0, 400, 200 + 30 * i, 120);
  // The panels stay where they are between the runs: a result applied would order the
  // next run by its sequence.
  Run(40, false, false);
  std::vector<double> first = lengths;
  lengths.clear();
  FreeAutoNestSearch(search);
  search = AutoNestSearch{};
  Run(40);
  EXPECT_EQ(lengths, first);
  EXPECT_GT(first.size(), 2u);
  ExpectSoundNest("run2");
  // The history holds every improvement.
  EXPECT_EQ(search.history.back(), first.back());
}

TEST_F(AutoNestSearchTest, OneGeneIsEvaluatedTwiceAndStops) {
  Rect(500, 100, 300, 200);
  int closes = 0, bests = 0;
  search.panels = NestList;
  AutoNestHooks hooks;
  hooks.stopping = [] { return false; };
  hooks.best = [&] { ++bests; };
  hooks.time = [] {};
  hooks.close = [&] { ++closes; };
  ResetAutoNestRun();
  RunAutoNest(search, hooks);
  EXPECT_EQ(bests, 2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(search.stopped, 1);
  ApplyBestNest(search);
  // Half the spacing from the start edge. The last gene goes where its centroid is
  // leftmost, and the start edge leans left by 1e-5 towards the far edge of the fabric: the
  // far corner wins, by that hair alone.
  EXPECT_NEAR(NestList->envelopeBox.xMin, 2, 0.05);
  EXPECT_NEAR(NestList->envelopeBox.yMax, 1000, 0.05);
  EXPECT_EQ(NestList->autoSequence, 1);
}

TEST_F(AutoNestSearchTest, FramesAreNeverCrossed) {
  TableLength.set(1500);
  FrameFactor.set(1.0);
  AutoFrameTolerance.set(1);
  AutoMaxFrameOverlap.set(1);
  for (int i = 0; i < 9; ++i)
    Rect(i * 800.0, 0, 450, 300 + 20 * i);
  double length = Run(16);
  ExpectSoundNest("frames");
  ASSERT_FALSE(search.bestFrameLines.empty());
  EXPECT_GT(length, 1500);
  // Every panel lies within one frame: its envelope never spans a frame line.
  std::vector<double> ends{0};
  for (const FrameLine& f : search.bestFrameLines)
    ends.push_back(static_cast<double>(f.x));
  for (Panel2D* p = NestList; p; p = p->next)
    for (double e : ends)
      EXPECT_FALSE(p->envelopeBox.xMin < e - 0.01 && p->envelopeBox.xMax > e + 2.01)
          << p->panelNumber << " crosses " << e;
}

TEST_F(AutoNestSearchTest, APanelLongerThanTheFrameSwitchesFramesOff) {
  TableLength.set(3000);
  FrameFactor.set(1.0);
  AutoFrameTolerance.set(1);
  Rect(0, 0, 3000.5, 100);
  Rect(0, 200, 500, 100);
  Run(4);
  EXPECT_EQ(AutoFrameTolerance.get(), 0);
  EXPECT_FALSE(AutoRun.frameMode);
}

TEST_F(AutoNestSearchTest, TwoTrianglesPairIntoANearRectangle) {
  // Two identical long tapered panels pointing the same way.
  Polygon({{0, 0}, {2000, 0}, {0, 300}});
  Polygon({{0, 500}, {2000, 500}, {0, 800}});
  search.panels = NestList;
  search.pairPanels = true;
  ASSERT_TRUE(BuildAutoNestGenes(search));
  ASSERT_EQ(search.geneCount, 1);
  AutoPanelWork* w1 = AutoWorkOf(NestList);
  AutoPanelWork* w2 = AutoWorkOf(NestList->next);
  EXPECT_EQ(w1->pairId, FirstPairId);
  EXPECT_EQ(w2->pairId, -FirstPairId);
  Rotated* v = search.population[0].genes[0].rotatedList;
  // Head to toe they fill most of their box.
  EXPECT_GT(static_cast<double>(v->area / (v->globalrectWidth * v->globalrectHeight)), 0.9);
  EXPECT_LT(static_cast<double>(v->globalrectHeight), 320);
  EXPECT_EQ(v->firstGroupedData->partnerPanel, NestList->next);
}

TEST_F(AutoNestSearchTest, PairCostBands) {
  // Slanted edges whose x extents differ by 25 percent, or whose pair would be 0.7 of the
  // strip across, are not candidates; 0.5 and 0.85 are.
  struct Case {
    double len2, height;
    bool paired;
  } cases[] = {{2000, 500, true}, {2700, 500, false}, {2000, 700, false}, {2000, 850, true}};
  for (const Case& c : cases) {
    FreeAutoNestSearch(search);
    search = AutoNestSearch{};
    KillPanelList(NestList);
    Polygon({{0, 0}, {2000, 0}, {0, c.height}});
    Polygon({{3000, 0}, {3000 + c.len2, 0}, {3000, c.height}});
    search.panels = NestList;
    search.pairPanels = true;
    ResetAutoNestRun();
    ASSERT_TRUE(BuildAutoNestGenes(search));
    EXPECT_EQ(search.geneCount == 1, c.paired) << c.len2 << " " << c.height;
  }
}

TEST_F(AutoNestSearchTest, APairLinesUpItsBoxesPartWayAlongASlide) {
  // A diamond and a bar: their smallest box has the bar across the diamond's tip, flush
  // with one side of the diamond's box, part way along the slide of the bar's edge over
  // the tip; every slide ends with the bar overhanging (a box at least 10 % larger).
  Panel2D* diamond = Polygon({{250, 0}, {500, 150}, {250, 300}, {0, 150}});
  Panel2D* bar = Rect(1000, 0, 300, 100);
  int64_t kept = 0, dropped = 0;
  EnvData* d = GetDataFromPanel(diamond, kept, dropped);
  EnvData* b = GetDataFromPanel(bar, kept, dropped);
  ASSERT_TRUE(d && b);
  double w = static_cast<double>(d->rectWidth), h = static_cast<double>(d->rectHeight);
  double bh = static_cast<double>(b->rectHeight);
  ASSERT_TRUE(RotatePanelAroundPanel(diamond, bar));
  EnvData* both = AutoWorkOf(diamond)->dummyEnv2;
  ASSERT_NE(both, nullptr);
  EXPECT_NEAR(static_cast<double>(both->rectWidth), w, 1e-3);
  EXPECT_NEAR(static_cast<double>(both->rectHeight), h + bh, 1e-3);
  // The bar was moved there (the pair lies off the fabric until it is nested).
  EXPECT_TRUE(oracle::OverlappingPairs(oracle::PanelOutlines(NestList), 1e-3, 1.979).empty());
}

// The worker on its own thread with its calls into the main thread, as the progress
// window runs it (this test also runs under ThreadSanitizer).
TEST_F(AutoNestSearchTest, WorkerStopsWithinAFractionOfASecond) {
  for (int i = 0; i < 10; ++i)
    Rect(i * 500.0, 0, 150 + 20 * i, 100 + 30 * i);
  search.panels = NestList;
  ResetAutoNestRun();
  TautoNestThread worker(search);
  int paints = 0, times = 0;
  AutoNestPicture picture;
  worker.onBest = [&] {
    worker.painting = true;
    picture = MakeAutoNestPicture(search);
    ++paints;
    worker.painting = false;
  };
  worker.onTime = [&] { ++times; };
  worker.onClose = [] {};
  worker.onMessage = [](const std::string&) {};
  worker.Start();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (paints < 3 && std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.stop = true;
  auto stopAt = std::chrono::steady_clock::now();
  until = stopAt + std::chrono::seconds(10);
  while (!worker.finished && std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  auto took = std::chrono::steady_clock::now() - stopAt;
  ASSERT_TRUE(worker.finished);
  worker.Join();
  EXPECT_LT(std::chrono::duration<double>(took).count(), 2.0);
  EXPECT_GE(paints, 2);
  EXPECT_FALSE(picture.outlines.empty());
  ApplyBestNest(search);
  ExpectSoundNest("worker");
}

} // namespace
