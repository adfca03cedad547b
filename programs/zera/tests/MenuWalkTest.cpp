// Every menu item of the tent program's design window chosen once, as a user finds it on the
// sample tent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design/DesignView.h"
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

// The commands that keep the tent first, the dimensions (Cancel), the print (Cancel), the
// stored views, Quit (the tent is modified by then: Cancel keeps the window), Save, New and
// last Open, which brings the sample back.
std::vector<Item> ZeraTable(TviewScreen& w, const std::string& sample) {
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
}

} // namespace
