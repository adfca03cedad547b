// One mouse move of the panel colours dialog's dragged box over 200 design panels (a grid
// of 20 x 10 panels of 10 points a row): the rubber box erased, the box test of every panel
// with the redraw of those that change, the box drawn again. The ordinary move changes one
// column of panels; the worst move changes every panel. Finish line: 2 ms a move in the
// Release build. Each figure carries the peak resident memory of the run. The spinnaker's
// move beside them: a box started on the mirrored half of its fan-cut layout, its corner
// moving across the centre line (where it stops) and back.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/DesignPanelsBench.h"
#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "bench/SpinFanLayout.h"
#include "core/PrefData.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/ProgramVariants.h"

namespace {

using benchdesign::ReportPeak;

constexpr int Columns = 20;
constexpr int Rows = 10;
constexpr int Points = 10;
constexpr double Width = 500; // of a panel, mm
constexpr double Height = 400;

void GridOfPanels() {
  DisposeAllPanels();
  PanelGroupRec group;
  for (int row = 0; row < Rows; ++row)
    for (int col = 0; col < Columns; ++col) {
      Panel3D* p = NewPanel(Points, group);
      p->bottomCount = p->bottomLast = p->topCount = p->topLast = Points;
      for (int i = 1; i <= Points; ++i) {
        const double x = Width * (col + double(i - 1) / (Points - 1));
        BottomPt(p, i).surface.point = {x, Height * row, 0};
        TopPt(p, i).surface.point = {x, Height * (row + 1), 0};
      }
      p->colour = 0xFFFFFF;
    }
}

// The dialog open over the grid, a press on the first panel, the box not yet dragged.
struct OpenDialog {
  platform::Canvas canvas{441, 440};
  ViewRec caller;
  OpenDialog() {
    GridOfPanels();
    NewDisplayList(&caller, 8, true);
    for (Point2D p : {Point2D{0, 0}, Point2D{Width * Columns, 0},
                      Point2D{Width * Columns, Height * Rows}, Point2D{0, Height * Rows}})
      AddDisplayPoint(&caller, p, true);
    const IntRect rect{0, 0, canvas.Width(), canvas.Height()};
    StartColourDia(&caller, false, &canvas, rect);
    ColourDia.currentColour = 0x0000FF;
    ColourDiaResize(rect);
    ColourDiaPaint();
    ColourDiaMouseDown(Screen(0.5, 0.5));
  }
  ~OpenDialog() {
    ColourDiaMouseUp();
    EndColourDia(false);
    KillDisplayList(&caller);
    DisposeAllPanels();
  }
  // The screen point of a place on the grid, in panel widths and heights.
  IntPoint Screen(double col, double row) {
    IntPoint s;
    WorldToScreen(&ColourDia.view, Point2D{Width * col, Height * row}, s);
    return s;
  }
};

int Changed(const std::vector<uint32_t>& before) {
  int n = 0, i = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next, ++i)
    n += p->savedColour != before[static_cast<size_t>(i)];
  return n;
}

std::vector<uint32_t> WorkingColours() {
  std::vector<uint32_t> w;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    w.push_back(p->savedColour);
  return w;
}

void MoveBetween(benchmark::State& state, IntPoint a, IntPoint b) {
  ColourDiaShape1MouseMove(a);
  const std::vector<uint32_t> atA = WorkingColours();
  ColourDiaShape1MouseMove(b);
  const int changes = Changed(atA);
  bool toA = true;
  for (auto _ : state) {
    ColourDiaShape1MouseMove(toA ? a : b);
    toA = !toA;
  }
  state.counters["items"] = ColourItemCount();
  state.counters["changed_per_move"] = changes;
  ReportPeak(state);
}

// The box's corner moves across one column boundary: ten panels change.
void BM_BoxMoveOneColumn(benchmark::State& state) {
  OpenDialog dialog;
  MoveBetween(state, dialog.Screen(9.5, 9.5), dialog.Screen(10.5, 9.5));
}

// The box's corner moves from the first panel to the far corner and back: every panel
// changes.
void BM_BoxMoveEveryPanel(benchmark::State& state) {
  OpenDialog dialog;
  MoveBetween(state, dialog.Screen(0.5, 0.5), dialog.Screen(Columns - 0.5, Rows - 0.5));
}

void BM_SpinBoxMoveAcrossTheCentreLine(benchmark::State& state) {
  benchspin::SpinFanLayout spinnaker;
  platform::Canvas canvas{441, 440};
  ViewRec caller;
  NewDisplayList(&caller, 8, true);
  // The picture of both halves.
  for (Point2D p :
       {Point2D{-3000, -5000}, Point2D{3000, -5000}, Point2D{3000, 4000}, Point2D{-3000, 4000}})
    AddDisplayPoint(&caller, p, true);
  const IntRect rect{0, 0, canvas.Width(), canvas.Height()};
  StartColourDia(&caller, false, &canvas, rect);
  ColourDia.currentColour = 0x0000FF;
  ColourDiaResize(rect);
  ColourDiaPaint();
  auto screen = [](double x, double y) {
    IntPoint s;
    WorldToScreen(&ColourDia.view, Point2D{x, y}, s);
    return s;
  };
  ColourDiaMouseDown(screen(-1500, -3000));
  MoveBetween(state, screen(-200, 0), screen(1500, 2000));
  ColourDiaMouseUp();
  EndColourDia(false);
  KillDisplayList(&caller);
}

BENCHMARK(BM_BoxMoveOneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxMoveEveryPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinBoxMoveAcrossTheCentreLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailSet);
}
