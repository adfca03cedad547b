#pragma once
// Settings kept and restored around a plot test, the recorder in front of every family.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/Korvid.h"
#include "plotting/PlotList.h"

class PlotFixture : public ::testing::Test {
protected:
  void SetUp() override {
    for (int f = 1; f < KorvidFamilyCount; ++f)
      saved[f] = SetKorvidDevice(static_cast<KorvidFamily>(f), &KorvidRecorderDevice());
    // The recorder keeps its pen where the last test left it: each test starts at the origin,
    // as a job does once the device is opened.
    KorvidRecorderDevice().open(0, 0);
    KorvidRecording().clear();
    SetJobStateWord(0);
    uitest::ResetModalDriver();
    XScale.set(1);
    YScale.set(1);
    NegativeHomeOption.set(0);
    OptimisePlotting.set(0);
    StartAtTableEnd.set(0);
    EliminateDoubleCut.set(0);
    CentreOffset.set(0);
    PlotIndividually.set(0);
    MoveSpeed.set(300);
    PenSpeed.set(200);
    RotarySpeed.set(250);
    CutLineTool.set(1);
    KnifeActiveFlag.set(1);
    EdgeShift.set(0);
    MachineType.set(6);
    TakePlotEcho();
  }
  void TearDown() override {
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
    KillPlotQueue();
    CurrentPlotList = nullptr;
    for (int f = 1; f < KorvidFamilyCount; ++f)
      SetKorvidDevice(static_cast<KorvidFamily>(f), saved[f]);
    SetJobStateWord(0);
    TakePlotEcho();
  }
  static std::string Take() {
    std::string s = KorvidRecording();
    KorvidRecording().clear();
    return s;
  }
  // The "Point x y" lines of a recording, in order.
  static std::vector<Point2D> Points(const std::string& rec) {
    std::vector<Point2D> out;
    size_t pos = 0;
    while ((pos = rec.find("Point ", pos)) != std::string::npos) {
      double x, y;
      if (std::sscanf(rec.c_str() + pos, "Point %lf %lf", &x, &y) == 2) out.push_back({x, y});
      pos += 6;
    }
    return out;
  }
  std::array<const KorvidDevice*, KorvidFamilyCount> saved{};
};

struct ItemSpec {
  uint8_t kind;
  double x, y;
  uint8_t rule = 0;
  double cx = 0, cy = 0;
  uint8_t dir = 1;
};

inline PlotItem* MakeList(const std::vector<ItemSpec>& specs) {
  PlotItem* head = nullptr;
  PlotItem** tail = &head;
  for (const ItemSpec& s : specs) {
    Point2D t{s.x, s.y};
    PlotItem* item = NewPlotItem(s.kind, t, s.kind == PlotKindArc ? Point2D{s.cx, s.cy} : t);
    item->directionRule = s.rule;
    item->arcDirection = s.dir;
    *tail = item;
    tail = &item->next;
  }
  return head;
}
