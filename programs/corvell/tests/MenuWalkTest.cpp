// Every menu item of the spinnaker program's design window chosen once, as a user finds it
// on the sample spinnaker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
std::vector<Item> CorvellTable(TviewScreen& w, const std::string& sample) {
  std::vector<Item> t = {{"SaveAs", {Form("TNestFileDialog")}}};
  for (Item& i : walktest::ZoomLines(w, "Zoom1", "Unzoom1"))
    t.push_back(std::move(i));
  const std::vector<Item> dialogs = {
      {"Units", {Form("TUnitsDia")}},
      {"ColorPref", {Form("TColorPrefDia")}},
      {"Dimensions1", {Form("TSDimensDia")}},
      {"Rescale1", {}, "", [] { return !SpinState.rescaleNeeded; }},
      // Without design panels the nesting window is shown as it is.
      {"Nesting1",
       {},
       "Tkorvid",
       {},
       {},
       [] {
         for (QWidget* t : QApplication::topLevelWidgets())
           if (t->isVisible() && walktest::ClassName(typeid(*t)) == "Tkorvid") t->hide();
       }},
      {"Screen1", {Form("ThpPrintDia")}},
      {"Dimensions2", {Form("TPrintDim")}, "", [] { return PanelLayout.dimensionsReported; }},
      {"BugReport",
       {Message("This will create a file"), Message("The following file has been created")}},
      {"Spinnaker1", {Form("TVivoraZivezDia")}},
      walktest::AnimateLine(w),
  };
  t.insert(t.end(), dialogs.begin(), dialogs.end());
  for (Item& i : walktest::StoredViewLines())
    t.push_back(std::move(i));
  const std::vector<Item> last = {
      {"Quit", {Message("save sail : spinnaker.SPN")}, "", [&w] { return w.isVisible(); }},
      {"Save", {}, "", [] { return SpinState.docStatus.modified == 0; }},
      {"New2", {}, "", [] { return SpinState.docStatus.untitled == 1; }},
      {"Open",
       {Message("save sail : untitled", platform::mrNo),
        Form("TNestFileDialog",
             [sample](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({sample}); })},
       "",
       [&w] { return w.windowTitle().endsWith("spinnaker.SPN"); }},
  };
  t.insert(t.end(), last.begin(), last.end());
  return t;
}

TEST_F(MenuWalk, DesignWindow) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  walktest::Walk walk(w, {w.PopupMenu1});
  walk.Run("the sample spinnaker", CorvellTable(w, sample));
}

} // namespace
