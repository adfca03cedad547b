#pragma once
// What the design benchmarks share: the design view shown on a window's canvas, a 60-panel
// layout over the bound model and the peak resident memory of the run beside each figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <utility>

#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"

namespace benchdesign {

// The design view started on the window's canvas, laid out over all of it and shown.
inline void ShowDesignView(platform::Canvas& window) {
  InitDesignView(&window);
  DesignView.clientWidth = window.Width();
  DesignView.clientHeight = window.Height();
  ArrangeViewControls(window.Width());
  SetDrawClip();
  DesignView.visible = DesignView.ready = true;
}

inline void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

// rows x cols panels: `rows` strips up the sail, each cut into `cols` across, 10 points a
// row, developed.
inline void GridPanels(int rows, int cols) {
  DisposeAllPanels();
  PanelGroupRec group;
  constexpr int Points = 10;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      Panel3D* p = NewPanel(Points, group);
      p->bottomCount = p->bottomLast = p->topCount = p->topLast = Points;
      p->number = static_cast<int16_t>(row * cols + col + 1);
      for (int i = 1; i <= Points; ++i) {
        double u = (col + double(i - 1) / (Points - 1)) / cols;
        for (auto [r, v] : {std::pair{&BottomPt(p, i), double(row) / rows},
                            {&TopPt(p, i), double(row + 1) / rows}}) {
          r->surface.u = u;
          r->surface.v = v;
          GetSurfacePoint(r->surface.point, u, v);
        }
      }
      EvenTriangleOrder();
      FlattenPanel(p);
    }
}

// 60 panels: 12 strips up the sail, each cut into 5 across.
inline void SixtyPanels() {
  GridPanels(12, 5);
}

} // namespace benchdesign
