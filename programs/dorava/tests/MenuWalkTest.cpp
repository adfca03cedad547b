// Every menu item of the dorava program's design window chosen once, as a user finds it on
// the sample hypar and then on a dorava gore.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "dorava/DoravaModel.h"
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

// The lines of one state: the commands that keep the design first, the dimension dialogs
// (Cancel), the stored views, Quit (the design is modified by then: Cancel keeps the
// window), Save, New and last Open, which brings the sample back.
std::vector<Item> DoravaTable(TviewScreen& w, const std::string& sample, const std::string& name) {
  auto picture = std::make_shared<QImage>();
  std::vector<Item> t = {{"SaveAs", {Form("TNestFileDialog")}}};
  for (Item& i : walktest::ZoomLines(w, "Zoom1", "Unzoom1"))
    t.push_back(std::move(i));
  const std::vector<Item> dialogs = {
      {"Units", {Form("TUnitsDia")}},
      {"colorPref", {Form("TColorPrefDia")}},
      {"Dimensions1", {Form("THyparDimDia")}},
      {"Area1", {Form("TDoravaDimDia")}},
      {"ShowHidePoles1",
       {},
       "",
       [&w, picture] { return Picture(w) != *picture; },
       [&w, picture] { *picture = Picture(w); }},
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

  // A gore: the poles item is gone.
  Dorava.ShapeKind = DoravaGore;
  RebuildView();
  EXPECT_FALSE(walk.EnabledItems().count("ShowHidePoles1"));
  walk.Run("a gore", DoravaTable(w, sample, "hypar.PGD"));
}

} // namespace
