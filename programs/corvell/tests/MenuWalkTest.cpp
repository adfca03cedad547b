// Every menu item of the spinnaker program's design window chosen once, as a user finds it
// on the sample spinnaker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "panels/NestFileDialogForm.h"
#include "testing/DesignMenuWalk.h"
#include <QApplication>
#include <QImage>

namespace {

using namespace corvelltest;
using walktest::Form;
using walktest::Item;
using walktest::Message;

class MenuWalk : public CorvellProgram {};

// The commands that keep the spinnaker first, the dialogs (Cancel), the stored views, Quit
// (the spinnaker is modified by then: Cancel keeps the window), Save, New and last Open,
// which brings the sample back.
std::vector<Item> CorvellTable(TviewScreen& w, const std::string& sample, bool layout) {
  std::vector<Item> t = {{"SaveAs", {Form("TNestFileDialog")}}};
  for (Item& i : walktest::ZoomLines(w, "Zoom1", "Unzoom1"))
    t.push_back(std::move(i));
  const std::vector<Item> dialogs = {
      {"Units", {Form("TUnitsDia")}},
      {"ColorPref", {Form("TColorPrefDia")}},
      // With a layout, OK erases it: that OK is pressed in the walk without one.
      {"Shaping1",
       {layout ? walktest::PressedElsewhere(Form("TSShapeDia"), {"Ok"}) : Form("TSShapeDia")}},
      {"Chords2", {Form("TchordsDia")}},
      {"Flatten1", {Form("TSFlatDia")}},
      {"Girths1", {Form("TgirthDia")}},
      {"Area1", {Message("mould area = ")}},
      {"Dimensions1",
       {layout ? walktest::PressedElsewhere(Form("TSDimensDia"), {"Ok"}) : Form("TSDimensDia")}},
      {"Rescale1", {}, "", [] { return !SpinState.rescaleNeeded; }},
      {"Screen1", {Form("ThpPrintDia")}},
      {"Dimensions2", {Form("TPrintDim")}, "", [] { return PanelLayout.dimensionsReported; }},
      {"BugReport",
       {Message("This will create a file"), Message("/Bugger.dat\".   This can be e-mailed")}},
      {"Spinnaker1", {Form("TVivoraZivezDia")}},
      walktest::AnimateLine(w),
      // Its OK is the way into the walk with a layout.
      {"New1", {walktest::PressedElsewhere(Form("TPanelSelDia"), {"OK"})}},
      {"Preferences1", {Form("TPanelPrefDia")}},
  };
  t.insert(t.end(), dialogs.begin(), dialogs.end());
  if (layout) {
    // The layout is new: its question comes first, Save is Save As.
    auto picture = std::make_shared<QImage>();
    const std::vector<Item> panels = {
        {"Open1", {Message("save panel layout : untitled")}},
        {"Panels1", {Form("TPanelOffsetDia")}},
        {"Offsets1", {Form("TPrintOff")}, "", [] { return !PanelLayout.dimensionsReported; }},
        {"Patches", {Form("TPatchDia")}},
        {"ColourPanels1", {Form("TColourDia")}},
        {"Grisveld1", {}, "TpatternDia", {}, {}, walktest::Closes("TpatternDia")},
        // With design panels the panels are offered to the nest first: Cancel sends none.
        {"Nesting1", {Form("TCreateNest")}},
        {"Save1", {Form("TNestFileDialog")}},
        {"SaveAs1", {Form("TNestFileDialog")}},
        {"DisplayPanelNumbers",
         {},
         "",
         [&w, picture] { return walktest::Picture(w) != *picture; },
         [&w, picture] { *picture = walktest::Picture(w); }},
    };
    t.insert(t.end(), panels.begin(), panels.end());
  } else {
    t.push_back({"Open1", {Form("TNestFileDialog")}});
    // Without design panels the nesting window is shown as it is.
    t.push_back({"Nesting1", {}, "Tkorvid", {}, {}, walktest::Closes("Tkorvid")});
  }
  for (Item& i : walktest::StoredViewLines())
    t.push_back(std::move(i));
  // Patches made from the layout are offered to the next spinnaker.
  std::vector<walktest::Modal> keep;
  if (layout) keep.push_back(Message("Keep the same patches", platform::mrYes));
  std::vector<walktest::Modal> open = {Message("save sail : untitled", platform::mrNo),
                                       Form("TNestFileDialog", [sample](platform::Form& f) {
                                         dynamic_cast<TNestFileDialog&>(f).Choose({sample});
                                       })};
  open.insert(open.end(), keep.begin(), keep.end());
  const std::vector<Item> last = {
      {"Quit", {Message("save sail : spinnaker.SPN")}, "", [&w] { return w.isVisible(); }},
      {"Save", {}, "", [] { return SpinState.docStatus.modified == 0; }},
      {"New2", keep, "", [] { return SpinState.docStatus.untitled == 1; }},
      {"Open", open, "", [&w] { return w.windowTitle().endsWith("spinnaker.SPN"); }},
  };
  t.insert(t.end(), last.begin(), last.end());
  return t;
}

TEST_F(MenuWalk, DesignWindow) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  walktest::Walk walk(w, {w.PopupMenu1});
  walk.Run("the sample spinnaker", CorvellTable(w, sample, false));

  // With a layout of the default answers, each OK clicked: the Panel commands on it.
  LayoutCodePref.set(12);
  {
    walktest::OkWithTheMouse defaults;
    w.Click("New1");
    EXPECT_EQ("TPanelSelDia", defaults.shown.front());
  }
  ASSERT_NE(nullptr, PanelLayout.panels);
  const auto chosen = walk.Run("a layout", CorvellTable(w, sample, true));
  // The layout lasted through the dialogs: its commands were there to choose.
  for (const char* item : {"Panels1", "Patches", "Nesting1", "DisplayPanelNumbers"})
    EXPECT_TRUE(chosen.count(item)) << item;
}

} // namespace
