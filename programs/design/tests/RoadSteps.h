#pragma once
// The steps of the road from designed panels to cut cloth that every design program's road
// test takes as a user does: a file chosen in the file dialog, a layout file opened, the
// panels sent to the
// nesting window on a roll of a width, the nest plotted to a DXF file; and the panel numbers
// of the design and of the nest to compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "panels/NestFileDialogForm.h"
#include "panels/PanelDialogsForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QPushButton>

namespace designtest {

// The next file dialog chooses the path.
inline void Choose(const std::string& path) {
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
}

// The design's panel numbers, and the nest's, each sorted.
inline std::vector<int> DesignNumbers() {
  std::vector<int> n;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    n.push_back(p->number);
  std::sort(n.begin(), n.end());
  return n;
}
inline std::vector<int> NestNumbers() {
  std::vector<int> n;
  for (const Panel2D* p = NestList; p; p = p->next)
    n.push_back(p->panelNumber);
  std::sort(n.begin(), n.end());
  return n;
}

// Panel > Open of the layout file, every dialog of the build answered OK on its defaults;
// what was shown, the file dialog first.
inline std::vector<uitest::ShownForm> PanelOpen(TviewScreen& w, const std::string& path) {
  uitest::ResetModalDriver();
  Choose(path);
  for (int i = 0; i < 8; ++i)
    uitest::Answer(testsupport::ClickOk);
  w.Click("Open1");
  std::vector<uitest::ShownForm> shown = uitest::Shown();
  uitest::ResetModalDriver();
  return shown;
}

// Window > Nesting: Yes to new panels, on a roll of the width (mm).
inline void NestOnRoll(TviewScreen& w, const char* width) {
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrYes); }, "TCreateNest");
  uitest::Answer(
      [width](platform::Form& f) {
        testsupport::Type(dynamic_cast<TFabricWidthDia&>(f).widthEdit, width);
        testsupport::ClickOk(f);
      },
      "TFabricWidthDia");
  w.Click("Nesting1");
  QApplication::processEvents();
}

// Plot Other : DXF, to a file: the DXF options, the plot dialog, the file.
inline void PlotDxf(Tkorvid& k, const std::string& path) {
  uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("Ok")->click(); }, "TDXFDia");
  uitest::Answer(testsupport::ClickOk, "TPlotFrom2");
  Choose(path);
  k.items.at("PlotOtherDXF1")->trigger();
  QApplication::processEvents();
}

} // namespace designtest
