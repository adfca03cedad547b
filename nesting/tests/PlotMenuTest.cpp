#include "nesting/PlotMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "nesting/korvidScreen.h"
#include "panels/NestDraw.h"
#include "plotting/PlotStart.h"

namespace {

// Every plot and plotting preference item of the window runs its routine once the menu is
// installed: unwired, an item is greyed out.
TEST(PlotMenuTest, InstallWiresEveryPlotItem) {
  const std::string items[] = {"PlotItem",         "Moveto1",  "PlotOther", "PlotOtherDXF1",
                               "PlotOtherVerarov", "Screen2",  "Offsets1",  "Speed1",
                               "WindowPref",       "PlotPref1"};
  for (const std::string& name : items) {
    SetKorvidMenuHandler(name, nullptr);
    EXPECT_FALSE(KorvidMenu(name).enabled) << name;
  }
  // The hooks the install sets are put back afterwards, for the tests that follow.
  const PlotWindowRunner keptWindow = RunPlotWindowHook;
  bool (*const keptPrint)() = PrintNestHook;
  const StrokeTextDrawer keptStrokes = StrokeTextHook;
  InstallPlotMenu();
  for (const std::string& name : items)
    EXPECT_TRUE(KorvidMenu(name).enabled) << name;

  // "Print" > "Screen" reaches the print routine through the wiring.
  static int printed;
  printed = 0;
  PrintNestHook = [] {
    ++printed;
    return false;
  };
  KorvidMenuClick("Screen2");
  EXPECT_EQ(printed, 1);
  RunPlotWindowHook = keptWindow;
  PrintNestHook = keptPrint;
  StrokeTextHook = keptStrokes;
  for (const std::string& name : items)
    SetKorvidMenuHandler(name, nullptr);
}

} // namespace
