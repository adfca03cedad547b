/*
 * Gives nesting tests fixed settings, panel builders, a bounded search and a geometric check of
 * the outcome. Rect and Polygon add panels to the global NestList; Run hands that list to the
 * search, which stops at the evaluation limit, and by default applies the best nest to the panels.
 * ExpectSoundNest reads the panels, not the search, so it judges a result only once that result
 * has been applied. The settings and run counters are global, which is why SetUp assigns them
 * before each test.
 */
#pragma once
// Panels built from corner lists on a strip 1000 mm wide, the settings put back afterwards,
// and the independent check of a finished nest.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "nesting/autonest/AutoCompact.h"
#include "nesting/tests/NestOracle.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

class AutoNestFixture : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(1000);
    PanelGap.set(2);
    AutoUseOtherGap.set(0);
    AutoAllow180.set(1);
    AutoFrameTolerance.set(0);
    FabricStartMode.set(0);
    NestList = nullptr;
    ResetAutoNestRun();
  }
  void TearDown() override {
    // The search and the panels' work data are released while the panels still exist.
    // KillPanelList comes last because the loop walks the list it destroys.
    FreeAutoNestSearch(search);
    for (Panel2D* p = NestList; p; p = p->next)
      ClearAutoWork(p);
    KillPanelList(NestList);
  }
  static Panel2D* Polygon(const std::vector<Point2D>& corners, int32_t group = 0) {
    Panel2D* panel = testsupport::PolygonPanel(corners);
    panel->group = group;
    return testsupport::AddToNest(panel, true);
  }
  static Panel2D* Rect(double x, double y, double w, double h, int32_t group = 0) {
    return Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, group);
  }
  // Runs the search on the calling thread until `evaluations` and applies the best nest.
  double Run(int64_t evaluations, bool pair = false, bool apply = true) {
    search.panels = NestList;
    search.pairPanels = pair;
    AutoNestHooks hooks;
    // With >=, a run that passes the limit between two polls still stops.
    hooks.stopping = [evaluations] { return AutoRun.evaluations >= evaluations; };
    // lengths grows across calls to Run; a test comparing two runs clears it between them.
    hooks.best = [this] { lengths.push_back(static_cast<double>(search.bestLength)); };
    hooks.time = [] {};
    hooks.close = [] {};
    ResetAutoNestRun();
    RunAutoNest(search, hooks);
    if (apply) ApplyBestNest(search);
    return static_cast<double>(search.bestLength);
  }
  void WriteSvg(const std::string& name, double width) {
    std::ofstream out(uitest::TestOutputDir() + "/" + name + ".svg");
    out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-10 -10 6000 " << width + 20
        << "'><rect x='0' y='0' width='6000' height='" << width << "' fill='none' stroke='blue'/>";
    for (Panel2D* p = NestList; p; p = p->next) {
      auto poly = oracle::PanelOutline(p);
      out << "<polygon fill='#ccc' stroke='black' points='";
      // SVG's y axis points down, so y is mirrored: with width 1000, a corner at y 50 is drawn at
      // 950.
      for (const auto& q : poly.outer())
        out << q.x() << "," << width - q.y() << " ";
      out << "'/>";
    }
    out << "</svg>";
  }
  // No two envelopes closer than the gap, none off the fabric; a picture when not.
  void ExpectSoundNest(const std::string& name, double width = 1000, double gap = 2) {
    auto outlines = oracle::PanelOutlines(NestList);
    // The check allows 0.021 of slack, so a gap of 2 is tested as 1.979.
    auto faults = oracle::OverlappingPairs(outlines, 1e-3, gap - 0.021, 1e-3);
    for (const auto& f : oracle::OffFabric(outlines, width, 0, 0.01))
      faults.push_back(f);
    if (!faults.empty()) WriteSvg(name, width);
    EXPECT_TRUE(faults.empty()) << faults.size()
                                << " faults, first: " << (faults.empty() ? "" : faults[0]);
  }
  double PanelsArea() {
    double a = 0;
    for (Panel2D* p = NestList; p; p = p->next)
      a += oracle::Area(oracle::PanelOutline(p));
    return a;
  }
  AutoNestSearch search;
  std::vector<double> lengths;
};
