// Every menu item of the tent program's design window chosen once, as a user finds it on the
// sample tent and on it with its panels laid.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/zera/tests/ZeraSession.h"
#include "tent/TentModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "panels/NestFileDialogForm.h"
#include "testing/DesignWindowInput.h"
#include "testing/MenuWalk.h"
#include <QApplication>
#include <QImage>

namespace {

using namespace zeratest;
using walktest::Drag;
using walktest::Form;
using walktest::Item;
using walktest::Message;
using walktest::Picture;

class MenuWalk : public ZeraProgram {};

// The commands that keep the tent first, the layout's and the panels' commands, the
// dimensions (Cancel), the print (Cancel), the stored views, Quit (the tent is modified by
// then: Cancel keeps the window), Save, New and last Open, which brings the sample back.
// Panel > Open comes before Panel > New, which leaves a new layout behind it even when its
// layout choice is cancelled.
std::vector<Item> ZeraTable(TviewScreen& w, const std::string& sample) {
  const bool panels = PanelLayout.panels != nullptr;
  const bool newLayout = PanelLayout.status.modified != 0;
  auto whole = std::make_shared<QImage>();
  auto zoomed = std::make_shared<QImage>();
  auto picture = std::make_shared<QImage>();
  const auto keep = [&w](std::shared_ptr<QImage> p) { return [&w, p] { *p = Picture(w); }; };
  const auto changed = [&w](std::shared_ptr<QImage> p) {
    return [&w, p] { return Picture(w) != *p; };
  };
  std::vector<Item> t = {
      {"SaveAs", {Form("TNestFileDialog")}},
      {"Zoom1",
       {},
       "",
       [&w, whole, zoomed] {
         const QPoint c = w.client->rect().center();
         Drag(w, c, c + QPoint(40, 30));
         *zoomed = Picture(w);
         return *zoomed != *whole;
       },
       keep(whole)},
      {"Unzoom1", {}, "", changed(zoomed)},
      {"Units", {Form("TUnitsDia")}},
      {"colorPref", {Form("TColorPrefDia")}},
      {"Open1", newLayout ? std::vector{Message("save panel layout : untitled")}
                          : std::vector{Form("TNestFileDialog")}},
      {"New1", {Form("TTentPan")}},
      {"Save1", {Form("TNestFileDialog")}},
      {"SaveAs1", {Form("TNestFileDialog")}},
      {"Preferences1", {Form("TPatternPrefDia")}},
      {"DisplayPanelNumbers", {}, "", changed(picture), keep(picture)},
      {"Panels1", {Form("TPanelOffsetDia")}},
      {"ColourPanels1", {Form("TColourDia")}},
      {"Nesting1",
       panels ? std::vector{Form("TCreateNest")} : std::vector<walktest::Modal>{},
       "Tkorvid",
       {},
       {},
       walktest::Closes("Tkorvid")},
      {"Offsets1", {Form("TPrintOff")}},
      {"BugReport",
       {Message("This will create a file"), Message("/Bugger.dat\".   This can be e-mailed")}},
      {"Dimensions1", {Form("TTentDimDia")}},
      {"Screen1", {Form("ThpPrintDia")}},
      {"Spinnaker1", {Form("TVivoraZivezDia")}},
      {"animate3",
       {},
       "",
       changed(picture),
       keep(picture),
       [&w] { Drag(w, w.client->rect().center(), w.client->rect().center()); }},
  };
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  for (int n = 0; n < 5; ++n)
    t.push_back({store[n], {}, "", [n] { return UpdateStoredViewItem(n + 1).enabled; }});
  for (int n = 0; n < 5; ++n)
    t.push_back({recall[n], {}, "", [n] { return UpdateStoredViewItem(n + 1).checked; }});
  const std::vector<Item> last = {
      {"Quit", {Message("save tent : tent.TNT")}, "", [&w] { return w.isVisible(); }},
      {"Save", {}, "", [] { return TentStatus.modified == 0; }},
      {"New2", {}, "", [] { return TentStatus.untitled == 1; }},
      {"Open",
       {Message("save tent : untitled", platform::mrNo),
        Form("TNestFileDialog",
             [sample](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({sample}); })},
       "",
       [&w] { return w.windowTitle().endsWith("tent.TNT"); }},
  };
  t.insert(t.end(), last.begin(), last.end());
  return t;
}

TEST_F(MenuWalk, DesignWindow) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  walktest::Walk walk(w, {w.PopupMenu1});
  walk.Run("the sample tent", ZeraTable(w, sample));
  const char* const withPanels[] = {"Save1",   "SaveAs1",       "DisplayPanelNumbers",
                                    "Panels1", "ColourPanels1", "Offsets1"};
  for (const char* item : withPanels)
    EXPECT_FALSE(walk.EnabledItems().count(item)) << item << " is enabled without panels";

  // Panel > New on every default: the layout choice, the turnovers, the build's dialogs.
  const std::vector<uitest::ShownForm> build = NewLayout(w);
  ASSERT_GE(build.size(), 2u);
  EXPECT_EQ("TTentPan", build[0].className);
  EXPECT_EQ("TTurnoverD", build[1].className);
  ASSERT_NE(nullptr, PanelLayout.panels);
  const std::map<std::string, QAction*> enabled = walk.EnabledItems();
  for (const char* item : withPanels)
    EXPECT_TRUE(enabled.count(item)) << item << " is not enabled with panels";
  const std::set<std::string> chosen = walk.Run("the tent's panels", ZeraTable(w, sample));
  for (const char* item : {"Panels1", "ColourPanels1", "Offsets1", "Nesting1", "SaveAs1"})
    EXPECT_TRUE(chosen.count(item)) << item;
}

} // namespace
