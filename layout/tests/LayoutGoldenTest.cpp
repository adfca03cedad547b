#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace {

// Every bit of what a build gives each panel: its kind, counts and ends, each row point on
// the surface and developed, its allowances and its end rounds.
class PanelHash {
public:
  void Add(const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
      h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  void Add(double d) { Add(&d, sizeof d); }
  void Add(int64_t i) { Add(&i, sizeof i); }
  void Add(const RowPoint& r) {
    Add(r.surface.u);
    Add(r.surface.v);
    Add(r.surface.length);
    Add(r.surface.point.x);
    Add(r.surface.point.y);
    Add(r.surface.point.z);
    Add(r.flat.x);
    Add(r.flat.y);
  }
  void Add(const Panel3D* p) {
    for (int64_t v :
         {int64_t(p->kind), int64_t(p->subtype), int64_t(p->number), int64_t(p->endMode),
          int64_t(p->bottomFirst), int64_t(p->bottomLast), int64_t(p->bottomCount),
          int64_t(p->topFirst), int64_t(p->topLast), int64_t(p->topCount),
          int64_t(p->leftRoundCount), int64_t(p->rightRoundCount)})
      Add(v);
    for (int i = 1; i <= p->bottomCount; ++i)
      Add(BottomPt(p, i));
    for (int i = 1; i <= p->topCount; ++i)
      Add(TopPt(p, i));
    for (double a : p->allowances)
      Add(a);
    for (int i = 0; p->leftRound && i < p->leftRoundCount; ++i)
      Add(p->leftRound[i].flat.x), Add(p->leftRound[i].flat.y);
    for (int i = 0; p->rightRound && i < p->rightRoundCount; ++i)
      Add(p->rightRound[i].flat.x), Add(p->rightRound[i].flat.y);
  }
  uint64_t value() const { return h_; }

private:
  uint64_t h_ = 14695981039346656037ull;
};

// Every layout code on every default sail, built with each dialog answered OK as it stands
// (the cross-cut group run to the foot for code 1, its reference seam moved up a little each
// time the dialog comes again, as the sailmaker would), message boxes answered Cancel: the
// panels, to the bit, against the ones the build gave before. A differing table is written
// to the test output folder.
TEST(LayoutGolden, EveryCodeOfEveryDefaultSailGivesThePanelsItGaveBefore) {
  const char* const names[] = {"jib", "main", "gennaker", "gaff"};
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19};
  std::string got;
  platform::ModalHook oldHook =
      platform::SetModalHook([](platform::Form&) { return platform::mrCancel; }, true);
  for (int type = 0; type < 4; ++type)
    for (int code : codes) {
      layouttest::LayoutSailOfType(type);
      layouttest::ScriptedDialogs dialogs;
      int calls = 0;
      dialogs.cross = [&](PanelGroupRec& g, bool, bool) {
        if (code == 1) g.twistSeams = 0;
        if (calls++ > 0) g.referenceSeam += 0.005;
        return true;
      };
      DisposeAllPanels();
      FreePanelGroups();
      FreeTwistSeams();
      Layout.layoutCode = NoLayoutCode;
      BuildPanelLayout(static_cast<uint8_t>(code));
      PanelHash hash;
      int panels = 0;
      for (Panel3D* p = PanelLayout.panels; p; p = p->next, ++panels)
        hash.Add(p);
      char line[96];
      std::snprintf(line, sizeof line, "%s %d %d %016" PRIx64 "\n", names[type], code, panels,
                    hash.value());
      got += line;
      DisposeAllPanels();
      FreePanelGroups();
      FreeTwistSeams();
    }
  platform::SetModalHook(std::move(oldHook));
  layouttest::LayoutSailOfType(0);
  const std::string name = "layout-panels.txt";
  std::ifstream in(platform::testing::SourcePath("layout/tests/data/" + name), std::ios::binary);
  std::stringstream want;
  want << in.rdbuf();
  if (got != want.str()) {
    std::ofstream(uitest::TestOutputDir() + "/" + name, std::ios::binary) << got;
    ADD_FAILURE() << name << " differs; this run's table is in the test output";
  }
}

} // namespace
