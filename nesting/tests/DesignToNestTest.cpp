// The default jib from its cross-cut layout into the nest, nested automatically, written as a
// plot file and read back: every panel still cuttable as designed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/NestOutlines.h"
#include "nesting/tests/AutoNestFixture.h"
#include "panels/RWPanel.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

class DesignToNestTest : public AutoNestFixture {
protected:
  void TearDown() override {
    AutoNestFixture::TearDown();
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
    PanelLayout = PanelLayoutState{};
    Layout = saved;
    BindDesignModel(nullptr);
  }
  LayoutState saved = Layout;
};

TEST_F(DesignToNestTest, TheDefaultJibIsNestedWrittenAndReadBack) {
  sailtest::MessageLog log;
  layouttest::CrossCutJib();
  std::vector<const Panel3D*> design;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    design.push_back(p);
  ASSERT_GE(design.size(), 5u);
  const std::vector<double> areas = layouttest::DevelopedAreas(design);

  FabricWidth.set(1500);
  MakeNestList(false, false, 1);
  UpdateAllPanelEnvelopes();
  Run(200);
  UpdateAllPanelEnvelopes();
  ExpectSoundNest("design-jib", 1500);

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("designjib-" + std::to_string(::getpid()) + ".PLT"))
                               .string();
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile();
  CloseBinFile();
  // The search holds the panels it nested: it goes with them.
  FreeAutoNestSearch(search);
  search.panels = nullptr;
  for (Panel2D* p = NestList; p; p = p->next)
    ClearAutoWork(p);
  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(path, true));
  std::filesystem::remove(path);
  layouttest::ExpectSoundOutlines(areas);
  ExpectSoundNest("design-jib-read", 1500);
  EXPECT_TRUE(log.texts().empty());
}

} // namespace
