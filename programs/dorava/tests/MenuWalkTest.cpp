// Every menu item of the dorava program's design window chosen once, as a user finds it on
// the sample hypar, on a dorava gore, and on each with its panels laid.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/dorava/tests/DoravaSession.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "panels/NestFileDialogForm.h"
#include "testing/DesignMenuWalk.h"
#include <QApplication>
#include <QImage>

namespace {

using namespace doravatest;
using walktest::Form;
using walktest::Item;
using walktest::Message;
using walktest::Picture;

class MenuWalk : public DoravaProgram {};

// The lines of one state: the commands that keep the design first, the layout's and the
// panels' commands, the dimension dialogs (Cancel), the stored views, Quit (the design is
// modified by then: Cancel keeps the window), Save, New and last Open, which brings the
// sample back. Panel > Open comes before Panel > New, which leaves a new layout behind it
// even when its turnovers are cancelled.
std::vector<Item> DoravaTable(TviewScreen& w, const std::string& sample, const std::string& name) {
  const bool panels = PanelLayout.panels != nullptr;
  const bool newLayout = PanelLayout.status.modified != 0;
  const bool gore = Dorava.ShapeKind == DoravaGore;
  auto picture = std::make_shared<QImage>();
  const auto changed = [&w, picture] { return Picture(w) != *picture; };
  const auto keep = [&w, picture] { *picture = Picture(w); };
  std::vector<Item> t = {{"SaveAs", {Form("TNestFileDialog")}}};
  for (Item& i : walktest::ZoomLines(w, "Zoom1", "Unzoom1"))
    t.push_back(std::move(i));
  const std::vector<Item> dialogs = {
      {"Units", {Form("TUnitsDia")}},
      {"colorPref", {Form("TColorPrefDia")}},
      {"Open1", newLayout ? std::vector{Message("save panel layout : untitled")}
                          : std::vector{Form("TNestFileDialog")}},
      // Its OK starts a new layout: that is the way into the walk with panels.
      {"New1", {walktest::PressedElsewhere(Form("TTurnDia"), {"Ok"})}},
      {"Save1", {Form("TNestFileDialog")}},
      {"SaveAs1", {Form("TNestFileDialog")}},
      {"Preferences1", {Form("TPatternPrefDia")}},
      {"DisplayPanelNumbers", {}, "", changed, keep},
      {"Panels1", {Form("TPanelOffsetDia")}},
      {"ColourPanels1", {Form("TColourDia")}},
      {"Grisveld1", {}, "TpatternDia", {}, {}, walktest::Closes("TpatternDia")},
      {"Nesting1",
       panels ? std::vector{Form("TCreateNest")} : std::vector<walktest::Modal>{},
       "Tkorvid",
       {},
       {},
       walktest::Closes("Tkorvid")},
      {"Offsets1", {Form("TPrintOff")}},
      {"Screen1", {Form("ThpPrintDia")}},
      {"BugReport",
       {Message("This will create a file"), Message("/Bugger.dat\".   This can be e-mailed")}},
      // Each dialog's OK makes the design its kind: the hypar's is pressed in the hypar's
      // walks, the dorava's in the gore's.
      {"Dimensions1",
       {gore ? walktest::PressedElsewhere(Form("THyparDimDia"), {"Ok"}) : Form("THyparDimDia")}},
      {"Area1",
       {gore ? Form("TDoravaDimDia") : walktest::PressedElsewhere(Form("TDoravaDimDia"), {"Ok"})}},
      {"ShowHidePoles1", {}, "", changed, keep},
      {"AboutAbout", {Form("TVivoraZivezDia")}},
      walktest::AnimateLine(w),
  };
  t.insert(t.end(), dialogs.begin(), dialogs.end());
  for (Item& i : walktest::StoredViewLines())
    t.push_back(std::move(i));
  const std::vector<Item> last = {
      {"Quit", {Message("save mould : " + name)}, "", [&w] { return w.isVisible(); }},
      {"Save", {}, "", [] { return DoravaStatus.modified == 0; }},
      {"New2", {}, "", [] { return DoravaStatus.untitled == 1; }},
      {"Open",
       {Message("save mould : untitled", platform::mrNo),
        Form("TNestFileDialog",
             [sample](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({sample}); })},
       "",
       [&w] { return w.windowTitle().endsWith("hypar.PGD"); }},
  };
  t.insert(t.end(), last.begin(), last.end());
  return t;
}

TEST_F(MenuWalk, DesignWindow) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  ASSERT_EQ(DoravaHypar, Dorava.ShapeKind);
  walktest::Walk walk(w, {w.PopupMenu1});
  walk.Run("the sample hypar", DoravaTable(w, sample, "hypar.PGD"));
  for (const char* item : {"Save1", "SaveAs1", "DisplayPanelNumbers", "Panels1", "ColourPanels1",
                           "Grisveld1", "Offsets1"})
    EXPECT_FALSE(walk.EnabledItems().count(item)) << item << " is enabled without panels";

  // Panel > New on every default: the turnovers, then the build's dialogs.
  const std::vector<uitest::ShownForm> build = NewLayout(w);
  ASSERT_FALSE(build.empty());
  EXPECT_EQ("TTurnDia", build[0].className);
  ASSERT_NE(nullptr, PanelLayout.panels);
  const std::map<std::string, QAction*> enabled = walk.EnabledItems();
  for (const char* item : {"Save1", "SaveAs1", "DisplayPanelNumbers", "Panels1", "ColourPanels1",
                           "Grisveld1", "Offsets1"})
    EXPECT_TRUE(enabled.count(item)) << item << " is not enabled with panels";
  const std::set<std::string> chosen =
      walk.Run("the hypar's panels", DoravaTable(w, sample, "hypar.PGD"));
  for (const char* item : {"Panels1", "ColourPanels1", "Offsets1", "Nesting1", "SaveAs1"})
    EXPECT_TRUE(chosen.count(item)) << item;

  // A gore: the poles item is gone.
  Dorava.ShapeKind = DoravaGore;
  RebuildView();
  EXPECT_FALSE(walk.EnabledItems().count("ShowHidePoles1"));
  walk.Run("a gore", DoravaTable(w, sample, "hypar.PGD"));
}

} // namespace
