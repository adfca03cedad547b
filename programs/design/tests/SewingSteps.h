#pragma once
// The steps the membrane programs' sewing tests share: their layouts' panels turned over to
// the sewing check (testing/SewingCheck.h) on the check's unit square, the nest made of them
// on a roll, plotted to a DXF file, and the whole measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layout/tests/SewingPanels.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/RoadSteps.h"
#include "sail/DesignModel.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include <QApplication>

namespace designtest {

// A model whose u runs from -1 to 1 (the spinnaker's and the tent's) laid over the check's
// square: u' = (u + 1) / 2.
inline void WholeWidthU(std::vector<sewing::SewPanel>& panels) {
  for (sewing::SewPanel& p : panels)
    for (sewing::SewSide& s : p.sides)
      for (sewing::SewPoint& q : s.points)
        q.u = (q.u + 1) / 2;
}

// The membrane of a model whose u runs from -1 to 1, over the check's square.
inline sewing::Membrane WholeWidthMembrane(const std::string& name) {
  sewing::Membrane m;
  m.name = name;
  m.surface = [](double u, double v) {
    Point3D p;
    GetSurfacePoint(p, 2 * u - 1, v);
    return p;
  };
  return m;
}

// The mirror image about the centre line (x -> -x, u -> -u on the model) of a half panel as
// the check takes it: the same sides, the flat turned over.
inline sewing::SewPanel MirroredHalf(const sewing::SewPanel& p) {
  sewing::SewPanel m = p;
  m.name = p.name + " mirrored";
  for (sewing::SewSide& s : m.sides)
    for (sewing::SewPoint& q : s.points) {
      q.u = -q.u;
      q.point.x = -q.point.x;
      q.flat.x = -q.flat.x;
    }
  return m;
}

// A second nest panel of a design panel is a copy of the first: its mirror image, the nest
// panel of the design panel's image (`images[d]`, the index of design panel d's mirrored
// panel, or -1) for the check of shapes, and the copy of the first for the check of hands.
inline void MarkMirrorCopies(std::vector<sewing::NestPiece>& nest, const std::vector<int>& images,
                             std::vector<sewing::NestPiece>& hands) {
  hands = nest;
  for (size_t i = 0; i < nest.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      const int d = nest[j].design;
      if (d < 0 || d != nest[i].design || hands[j].mirrorOf >= 0) continue;
      hands[i].mirrorOf = static_cast<int>(j);
      if (d < static_cast<int>(images.size()) && images[static_cast<size_t>(d)] >= 0)
        nest[i].design = images[static_cast<size_t>(d)];
      nest[i].name += " (mirror image)";
      break;
    }
}

// Window > Nesting on a roll of 5 m, the design panels and the nest measured against the
// membrane and, with `images`, the nest plotted to a DXF file whose outlines must show each
// copy's hand. The figures go to the test's log.
inline sewing::Report MeasureSewing(TviewScreen& w, const sewing::Membrane& membrane,
                                    const std::vector<sewing::SewPanel>& panels,
                                    const std::vector<int>& numbers, const std::vector<int>& images,
                                    const std::string& file) {
  const bool copiesAreMirrors = !images.empty();
  NestOnRoll(w, "5000");
  uitest::ResetModalDriver();
  std::vector<sewing::NestPiece> nest = sewtest::NestSewPieces(numbers);
  std::vector<sewing::NestPiece> hands;
  if (copiesAreMirrors) MarkMirrorCopies(nest, images, hands);
  const std::string folder = uitest::TestOutputDir();
  sewing::Report r = sewing::CheckLayout(membrane, panels, nest, folder, file);
  if (copiesAreMirrors) {
    std::filesystem::create_directories(folder);
    for (int k = 1; std::filesystem::remove(folder + "/" + file + "-" + std::to_string(k) + ".DXF");
         ++k) {
    }
    PlotDxf(korvidForm(), folder + "/" + file + ".dxf");
    uitest::ResetModalDriver();
    // The plot writes one file a table length: "-1", "-2", ...
    sewing::DxfDrawing drawing;
    for (int k = 1;; ++k) {
      std::ifstream in(folder + "/" + file + "-" + std::to_string(k) + ".DXF");
      if (!in) break;
      std::stringstream text;
      text << in.rdbuf();
      sewing::DxfDrawing d = sewing::DxfLines(text.str());
      for (std::vector<Point2D>& o : d.outlines)
        drawing.outlines.push_back(std::move(o));
      for (std::vector<Point2D>& l : d.lines)
        drawing.lines.push_back(std::move(l));
    }
    EXPECT_FALSE(drawing.outlines.empty()) << membrane.name << ": no DXF file";
    sewing::DxfHands(hands, drawing, 1 / 25.4, membrane.name, r);
  }
  std::printf("%s: %zu panels, %zu nest panels, worst seam %.3f mm, worst end %.2f per mille, "
              "developed %.4f m^2, surface %.4f m^2\n",
              membrane.name.c_str(), panels.size(), nest.size(), r.worstSeam, r.worstEnd,
              r.developedArea / 1e6, r.surfaceArea / 1e6);
  return r;
}

// MeasureSewing, every line met.
inline void CheckSewing(TviewScreen& w, const sewing::Membrane& membrane,
                        const std::vector<sewing::SewPanel>& panels,
                        const std::vector<int>& numbers, const std::vector<int>& images,
                        const std::string& file) {
  const sewing::Report r = MeasureSewing(w, membrane, panels, numbers, images, file);
  EXPECT_TRUE(r.Ok()) << r.Text();
}

} // namespace designtest
