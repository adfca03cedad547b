// Every menu item of the cutting program's nesting window chosen once, as a user finds it at
// a first start, on an empty nest and on a nest of panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "nesting/korvidScreen.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "nesting/korvidScreenForm.h"
#include "programs/tolvenrand/tests/TolvenrandSession.h"
#include "testing/MenuWalk.h"
#include <QApplication>
#include <QImage>

namespace {

using namespace tolvenrandtest;
using walktest::Form;
using walktest::Item;
using walktest::Message;

QImage Picture() {
  QApplication::processEvents();
  return korvidForm().client->grab().toImage();
}

int SharedGroup() {
  int group = -1;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    if (group >= 0 && p->group != group) return 0;
    group = p->group;
  }
  return std::max(group, 0);
}

// The lines in the order the walk takes them: the panels are selected first (the popup menu
// opens over selected panels), the commands that change the nest come before Quit, which
// asks to save the changed nest (Cancel keeps the window), and Save.
std::vector<Item> NestTable() {
  auto picture = std::make_shared<QImage>();
  const auto keep = [picture] { *picture = Picture(); };
  const auto changed = [picture] { return Picture() != *picture; };
  return {
      {"SelectAll1", {}, "", changed, keep},
      {"Group1", {}, "", [] { return SharedGroup() > 0; }},
      {"Ungroup1", {}, "", [] { return SharedGroup() == 0; }},
      {"Colour1", {Form("TColorDialog")}},
      {"Scale1", {Form("Tscaledia")}},
      {"Divide1", {Form("TCutDia")}},
      {"Shaping1", {Form("Tfitshap")}},
      {"subStyle1", {}, "", changed, keep},
      {"subStyle2", {}, "", changed, keep},
      {"subStyle3", {}, "", changed, keep},
      {"subStyle0", {}, "", changed, keep},
      {"rotate1801", {}, "", changed, keep},
      {"swap1", {}, "", changed, keep},
      {"Undo1", {}, "", changed, keep},
      {"Redo1", {}, "", changed, keep},
      {"resetCompact1", {}, "", changed, keep},
      {"Zoom1", {}, "", changed, keep},
      {"Unzoom1", {}, "", changed, keep},
      {"New2", {Form("TAddToNestingDia")}},
      {"Open1", {Message("save nesting")}},
      {"Add1", {Form("TNestFileDialog")}},
      {"FileSaveAs", {Form("TNestFileDialog")}},
      {"CopyTo", {Form("TNestFileDialog")}},
      {"Units1", {Form("TUnitsDia")}},
      {"ColorPref", {Form("TColorPrefDia")}},
      {"WindowPref", {Form("TWinPref")}},
      {"Speed1", {Form("TspeedDia2")}},
      {"Width1", {Form("TFabricWidthDia")}},
      {"Offsets1", {Form("TTolvenrandOff")}},
      {"Screen2", {Form("ThpPrintDia")}},
      {"PlotItem", {Message("in the Hardware dialogue are incorrect")}},
      {"Moveto1", {Form("TMoveToDia")}},
      {"PlotOther", {Form("TNestFileDialog")}},
      {"PlotOtherDXF1", {Form("TDXFDia")}},
      {"PlotOtherVerarov", {Form("TDXFDia")}},
      {"PlotPref1", {Form("Tplotpref")}},
      {"Calibrate1", {Form("TCalibrateDialog")}},
      {"Hardware1", {Form("THardwareDia")}},
      {"Loadfirmware1", {Message("Please check controller power is on")}},
      {"PVCJoins", {Form("TPVC")}},
      {"TestHardware", {Message("Please check controller power is on")}},
      {"Digitise2", {Message("COM1 is not communicating."), Form("TComDia")}},
      {"TriangulateMenu", {Form("TboatCover")}},
      {"About1", {Form("TVivoraZivezDia")}},
      {"BugReport",
       {Message("read it"), Message("This will create a file"),
        Message("/Bugger.dat\".   This can be e-mailed")}},
      {"checkPref", {Form("TCheckPrefD")}},
      {"Vazo2", {Form("TNestFileDialog")}},
      {"Quit1", {Message("save nesting")}, "", [] { return korvidForm().isVisible(); }},
      {"FileSave", {}, "", [] { return NestDocStatus.modified == 0; }},
  };
}

class MenuWalk : public Tolvenrand {};

TEST_F(MenuWalk, NestingWindow) {
  // A nest of three panels, opened as the program's argument.
  FabricWidth.set(914.4);
  // Of three sizes, so that a turn or a swap shows.
  const struct {
    double x, width, height;
  } panels[] = {{0, 1200, 600}, {1500, 800, 400}, {3000, 500, 700}};
  for (const auto& r : panels)
    AddPanelToList(testsupport::RectanglePanel(r.x, 100, r.width, r.height), true);
  const std::string nest = folder_ + "/three panels.PLT";
  ASSERT_TRUE(RewriteFileChecked(nest, false));
  WriteNestingFile();
  CloseBinFile();
  KillPanelList(NestList);
  FirstStart({nest});
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_TRUE(NestHasPanels());
  Tkorvid& k = korvidForm();
  walktest::Walk walk(k, {k.PopupMenu1});
  // The nesting window's dialogs set the fabric, move the machine and plot: a press of each
  // of their buttons changes what the following lines find, so each line presses its own.
  walk.eachButton = false;
  walk.Run("a nest of three panels", NestTable());
}

} // namespace
