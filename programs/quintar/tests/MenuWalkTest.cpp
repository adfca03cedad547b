// Every menu item of the sail program's design window chosen once, as a user finds it on the
// sample mainsail, before and after a first panel layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/DesignView.h"
#include "design/GL.h"
#include "layout/LayoutBuild.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/quintar/Quintar.h"
#include "sail/SailModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "layout/LayoutForms.h"
#include "panels/NestFileDialogForm.h"
#include "programs/quintar/tests/QuintarSession.h"
#include "testing/MenuWalk.h"
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using namespace quintartest;

class MenuWalk : public Quintar {};

using walktest::Form;
using walktest::Item;
using walktest::Message;

void Choose(const std::string& path, platform::Form& f) {
  dynamic_cast<TNestFileDialog&>(f).Choose({path});
}

QImage Picture(TviewScreen& w) {
  QApplication::processEvents();
  return w.client->grab().toImage();
}

bool PopupItemEnabled(const char* name) {
  return MenuOpening("PopupMenu1")[name].enabled;
}

// The drawing area as a user drags the mouse over it with the left button.
void Drag(TviewScreen& w, QPoint from, QPoint to) {
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(w.client->mapToGlobal(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w.client, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The lines every state shares, in the order the walk takes them: the commands that keep
// the sail first (Zoom with the box the user then drags, unzoom back to the whole sail), the
// stored views, Quit (the sail is modified by then, so it asks and Cancel keeps the window),
// Save, the new sails and last Open, which brings the sample back.
std::vector<Item> DesignTable(TviewScreen& w, const std::string& sample, bool panels) {
  auto whole = std::make_shared<QImage>();
  auto zoomed = std::make_shared<QImage>();
  auto picture = std::make_shared<QImage>();
  const auto keep = [&w](std::shared_ptr<QImage> p) { return [&w, p] { *p = Picture(w); }; };
  const auto changed = [&w](std::shared_ptr<QImage> p) {
    return [&w, p] { return Picture(w) != *p; };
  };
  const auto mouldOk = [panels](walktest::Modal m) {
    return panels ? walktest::PressedElsewhere(std::move(m), {"Ok"}) : m;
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
      {"unzoom1", {}, "", changed(zoomed)},
      {"Units", {Form("TUnitsDia")}},
      {"filepref", {Form("TColorPrefDia")}},
      {"Aero1", {Form("TNestFileDialog")}},
      // With panels, OK in the mould's dialogs erases them, and so does the shaping dialog
      // left after its girths dialog (the panels must be built again): those two are pressed
      // in the walk without panels. Each other button, then Escape, keeps the panels.
      {"Shaping1",
       {panels ? walktest::PressedElsewhere(Form("TshapeDia"), {"Ok", "Girths"})
               : Form("TshapeDia")}},
      {"Battens", {mouldOk(Form("TBattenDia"))}},
      {"Dimensions1", {mouldOk(Form("TDimensDia"))}},
      {"Rescale1", {}, "", changed(picture), keep(picture)},
      {"Area1", {Message("mould area = ")}},
      // Its OK is the way into the walk with panels.
      {"New1", {walktest::PressedElsewhere(Form("TPanelSelDia"), {"OK"})}},
      {"Open1", panels ? std::vector{Message("save panel layout : untitled")}
                       : std::vector{Form("TNestFileDialog")}},
      {"Save1", {Form("TNestFileDialog")}},
      {"SaveAs1", {Form("TNestFileDialog")}},
      {"Eyelets1", {Form("TEyeDia")}},
      {"Preferences1", {Form("TPanelPrefDia")}},
      {"DisplayPanelNumbers", {}, "", changed(picture), keep(picture)},
      {"Chords1", {Form("TChordDia")}},
      {"Girths1", {Form("TgirthDia")}},
      {"Panels1", {Form("TPanelOffsetDia")}},
      {"Patches1", {Form("TPatchDia")}},
      {"ColourPanels1", {Form("TColourDia")}},
      {"Grisveld1", {}, "TpatternDia", {}, {}, walktest::Closes("TpatternDia")},
      {"Lumbrisk1", {Form("TfibreDia")}},
      {"Nesting1",
       panels ? std::vector{Form("TCreateNest")} : std::vector<walktest::Modal>{},
       "Tkorvid",
       {},
       {},
       walktest::Closes("Tkorvid")},
      {"Dimensions2", {Form("TPrintDim")}},
      {"Offsets1", {Form("TPrintOff")}},
      {"Screen1", {Form("ThpPrintDia")}},
      {"Quintar1", {Form("TVivoraZivezDia")}},
      {"BugReport",
       {Message("This will create a file"), Message("/Bugger.dat\".   This can be e-mailed")}},
      // The rotation toolbox is drawn over the view; a click in the view puts it away.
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
    t.push_back({store[n], {}, "", [r = recall[n]] { return PopupItemEnabled(r); }});
  for (int n = 0; n < 5; ++n)
    t.push_back({recall[n], {}, "", [n] { return UpdateStoredViewItem(n + 1).checked; }});
  // A new sail asks for its chords; with panels, whether to keep the patches the walk made
  // (No: the later ones find none).
  std::vector<walktest::Modal> fresh = {Message("use B-Spline chords?", mrNo)};
  const std::vector<walktest::Modal> again = {Message("save sail : untitled", mrNo), fresh[0]};
  if (panels) fresh.push_back(Message("Keep the same patches", mrNo));
  const std::vector<Item> last = {
      {"Quit", {Message("save sail : mainsail.MAN")}, "", [&w] { return w.isVisible(); }},
      {"Save", {}, "", [] { return Sail.docStatus.modified == 0; }},
      {"jib1", fresh, "", [] { return Sail.sailType == SailTypeJib; }},
      {"Mainsail1", again, "", [] { return Sail.sailType == SailTypeMain; }},
      {"gennaker1", again, "", [] { return Sail.sailType == SailTypeGennaker; }},
      {"Gaff1", again, "", [] { return Sail.sailType == SailTypeGaff; }},
      {"Open",
       {Message("save sail : untitled", mrNo),
        Form("TNestFileDialog", [sample](platform::Form& f) { Choose(sample, f); })},
       "",
       [&w] { return w.windowTitle().endsWith("mainsail.MAN"); }},
  };
  t.insert(t.end(), last.begin(), last.end());
  return t;
}

TEST_F(MenuWalk, DesignWindow) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  walktest::Walk walk(w, {w.PopupMenu1});

  walk.Run("the sample", DesignTable(w, sample, false));
  ASSERT_FALSE(PanelLayoutHasPanels());

  // Panel > New, cross-cut, OK on every default: the chooser, the turnovers, the cross-cut
  // and twist-seam dialogs, then whatever the build has to say.
  const std::vector<uitest::ShownForm> build = NewCrossCutLayout(w);
  ASSERT_GE(build.size(), 3u);
  EXPECT_EQ("TPanelSelDia", build[0].className);
  EXPECT_EQ("TTurnoverD", build[1].className);
  EXPECT_EQ("TcrossDia", build[2].className);
  for (size_t i = 3; i < build.size(); ++i)
    EXPECT_TRUE(build[i].className == "TTwistDia" || !build[i].text.empty()) << build[i].className;
  ASSERT_TRUE(PanelLayoutHasPanels());
  const std::map<std::string, QAction*> enabled = walk.EnabledItems();
  for (const char* item : {"Save1", "SaveAs1", "Eyelets1", "DisplayPanelNumbers", "Panels1",
                           "Patches1", "ColourPanels1", "Grisveld1", "Lumbrisk1", "Offsets1"})
    EXPECT_TRUE(enabled.count(item)) << item << " is not enabled with panels";
  EXPECT_FALSE(w.items.at("panelSave3D")->isVisible());

  const std::set<std::string> chosen = walk.Run("with panels", DesignTable(w, sample, true));
  for (const char* item : {"Patches1", "ColourPanels1", "Eyelets1", "Offsets1", "Nesting1"})
    EXPECT_TRUE(chosen.count(item)) << item;
}

} // namespace
