#pragma once
// The steps of the road from designed panels to cut cloth that every design program's road
// test takes as a user does: a file chosen in the file dialog, a layout file opened, the
// panels sent to the nesting window on a roll of a width, a few rounds of automatic nesting,
// the nest plotted to a DXF file or to an HP-GL plotter on a serial line, the design and its
// layout saved; and the panel numbers of the design and of the nest to compare.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "layout/DesignPanel.h"
#include "machine/tests/sim/BoardSim.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/AutoNestForms.h"
#include "nesting/korvidScreenForm.h"
#include "panels/NestFileDialogForm.h"
#include "panels/PanelDialogsForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QMouseEvent>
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

// Window > Nesting: Yes to new panels, on the roll the fabric width dialog offers (a first
// start's 914.4 mm).
inline void NestOnTheOfferedRoll(TviewScreen& w) {
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrYes); }, "TCreateNest");
  uitest::Answer(testsupport::ClickOk, "TFabricWidthDia");
  w.Click("Nesting1");
  QApplication::processEvents();
}

// What a build showed of panels wider than the roll.
inline std::vector<std::string> FabricLimits(const std::vector<uitest::ShownForm>& shown) {
  std::vector<std::string> limits;
  for (const uitest::ShownForm& f : shown)
    if (f.text.find("exceeded fabric limit") != std::string::npos) limits.push_back(f.text);
  return limits;
}

// Automatic nesting from the nesting window's tool panel: OK on the options and on the wider
// gap, a few rounds, then Stop.
inline void AutoNestAFewRounds(Tkorvid& k) {
  uitest::Answer([](platform::Form& f) { dynamic_cast<TAutoCompactFront&>(f).Ok->click(); },
                 "TAutoCompactFront");
  uitest::AnswerMessage("With a gap of less than 1mm", platform::mrYes);
  QWidget* tool = k.Image[16];
  const QPointF at(tool->width() / 2.0, tool->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, tool->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tool, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, tool->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(tool, &release);
  TAutoCompactDia& progress = AutoCompactDia();
  ASSERT_TRUE(progress.isVisible());
  // A few evaluations: under the sanitizers on a loaded machine a nest of edge-following
  // outlines takes several seconds for each.
  ASSERT_TRUE(uitest::WaitUntil([&] { return progress.Labeltime3->text().toLongLong() > 2; }));
  for (int i = 0; i < 4; ++i)
    uitest::Answer(testsupport::ClickOk);
  progress.Stop->click();
  QApplication::processEvents();
  uitest::ResetModalDriver();
}

// Plot Other : DXF, to a file: the DXF options, the plot dialog, the file.
inline void PlotDxf(Tkorvid& k, const std::string& path) {
  uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("Ok")->click(); }, "TDXFDia");
  uitest::Answer(testsupport::ClickOk, "TPlotFrom2");
  Choose(path);
  k.items.at("PlotOtherDXF1")->trigger();
  QApplication::processEvents();
}

// Plot > Plot to an HP-GL plotter on COM1 (40 units a millimetre, a table longer than the
// nest, as set in its Hardware dialog), a serial line whose far end is the test's: what the
// plotter received once the line has been quiet for half a second.
inline std::string PlotHpglToCom1(Tkorvid& k) {
  sim::Pty plotter;
  plotter.MapAsCom(1);
  MachineType.set(6);
  XScale.set(40);
  YScale.set(40);
  TableLength.set(20000);
  uitest::Answer(testsupport::ClickOk, "TPlotFrom2");
  k.items.at("PlotItem")->trigger();
  std::string sent;
  auto last = std::chrono::steady_clock::now();
  uitest::WaitUntil([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(plotter.master(), buf, sizeof buf)) > 0) {
      sent.append(buf, static_cast<size_t>(n));
      last = std::chrono::steady_clock::now();
    }
    return !sent.empty() &&
           std::chrono::steady_clock::now() - last > std::chrono::milliseconds(500);
  });
  QApplication::processEvents();
  return sent;
}

// File > Save As and Panel > Save As, each to its path.
inline void SaveDesignAndLayout(TviewScreen& w, const std::string& design,
                                const std::string& layout) {
  Choose(design);
  w.Click("SaveAs");
  Choose(layout);
  w.Click("SaveAs1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& file : {design, layout})
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

} // namespace designtest
