// The tent program's problem report through its window's Bug Report: of kind 3 with the
// tent and its layout, never patches or a pattern; read back, the tent replaces the open one
// untitled, and a tag the tent has no section for is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FabricData.h"
#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/ReportSteps.h"
#include "programs/design/tests/RoadSteps.h"
#include "programs/zera/tests/ZeraSession.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"
#include "testing/FixtureBytes.h"

namespace {

using namespace zeratest;
using namespace designtest;
using testsupport::Bytes;

class ZeraReport : public ZeraProgram {};

TEST_F(ZeraReport, OfKindThreeWithTheTentThenTheLayoutAndNoPattern) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  const Bytes tent = testsupport::ReadFileBytes(sample);
  ASSERT_EQ(size_t(TentFileSize), tent.size());
  Bytes file = WriteReport(w);
  ASSERT_GT(file.size(), ReportHead);
  EXPECT_EQ(3, WordAt(file, 2));
  EXPECT_TRUE(EndsWith(file, Tail(tent, {{0, {}}})));

  // With a layout, its file's content follows the tent, then the end word.
  const std::string layout = folder_ + "/CAMP.TCN";
  ASSERT_FALSE(NewLayout(w).empty());
  ASSERT_NE(nullptr, PanelLayout.panels);
  Choose(layout);
  w.Click("SaveAs1");
  file = WriteReport(w);
  EXPECT_TRUE(EndsWith(file, Tail(tent, {{6, testsupport::ReadFileBytes(layout)}, {0, {}}})));

  // Read back: the tent replaces the open one, untitled.
  Tent.PoleHeight += 100;
  TentStatus.modified = 1;
  const double pole = Tent.PoleHeight - 100;
  std::vector<std::string> texts = ReadReport(w, file);
  EXPECT_TRUE(Saw(texts, "reading sail"));
  EXPECT_TRUE(Saw(texts, "reading config"));
  EXPECT_DOUBLE_EQ(pole, Tent.PoleHeight);
  EXPECT_EQ(0, TentStatus.modified);
  EXPECT_EQ(1, TentStatus.untitled);

  // The pattern's tag in place of the end word is one the tent has no section for.
  Bytes pattern = file;
  pattern[file.size() - 2] = 8;
  texts = ReadReport(w, pattern);
  EXPECT_TRUE(Saw(texts, "undefined temp 8"));
  EXPECT_FALSE(Saw(texts, "reading pattern"));
}

} // namespace
