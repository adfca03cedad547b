// The guard of the test main: a test that changes the program-wide records and stops at a
// failed assertion, and the test after it, which finds every record as the first one found
// it. gtest runs the tests of a file in the order they are written.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "platform/testing/GlobalGuard.h"
#include "testing/PanelBuilders.h"

namespace {

struct Found {
  bool taken = false;
  std::vector<uint8_t> prefs, fabric;
  uint16_t prefSize = 0, fabricSize = 0;
  Panel2D* nest = nullptr;
  JoinNode* joins = nullptr;
  double angleLimit = 0;
  bool fileReading = false, debug = false;
  int32_t fileError = 0;

  static Found Now() {
    Found f;
    f.taken = true;
    f.prefs.assign(PrefRec, PrefRec + PrefRecSize);
    f.fabric.assign(FabricRec, FabricRec + FabricRecSize);
    f.prefSize = PrefSize;
    f.fabricSize = FabricSize;
    f.nest = NestList;
    f.joins = CutList;
    f.angleLimit = AngleLimit;
    f.fileReading = FileReading;
    f.fileError = FileError;
    f.debug = DebugOn();
    return f;
  }
};

Found before;

// What a test does before an assertion stops it: every record changed, nothing put back.
void ChangeEveryRecordAndStop() {
  before = Found::Now();
  MachineType.set(static_cast<uint8_t>(MachineType.get() + 7));
  PrefRec[PrefRecSize - 1] ^= 0x5A;
  PrefSize = 123;
  FabricWidth.set(FabricWidth.get() + 250);
  FabricSize = 77;
  testsupport::NestRectangle(100, 100, 300, 200);
  testsupport::NestRectangle(500, 100, 300, 200);
  CutList = new JoinNode{};
  AngleLimit = 33;
  FileReading = !FileReading;
  FileError = 101;
  SetDebugOn(!DebugOn());
  FAIL() << "stopped half-way";
}

TEST(GlobalGuard, GuardsTheProgramWideRecords) {
  const std::vector<const char*> names = uitest::GuardedRecordNames();
  for (const char* want :
       {"preference record", "fabric record", "knife joins", "nest list", "file state"})
    EXPECT_NE(names.end(), std::find_if(names.begin(), names.end(),
                                        [&](const char* n) { return std::string(n) == want; }))
        << want;
}

TEST(GlobalGuard, ATestStoppedByAFailedAssertionLeavesItsChanges) {
  // The failure is caught here so that this test passes; what it changed stays changed, as
  // it would after a real failure.
  EXPECT_FATAL_FAILURE(ChangeEveryRecordAndStop(), "stopped half-way");
  ASSERT_TRUE(before.taken);
  EXPECT_EQ(2, testsupport::CountPanels());
  EXPECT_EQ(123, PrefSize);
  EXPECT_EQ(101, FileError);
}

TEST(GlobalGuard, TheNextTestFindsEveryRecordAsBefore) {
  if (!before.taken) GTEST_SKIP() << "runs after the test that changes the records";
  const Found now = Found::Now();
  EXPECT_TRUE(now.prefs == before.prefs);
  EXPECT_EQ(before.prefSize, now.prefSize);
  EXPECT_TRUE(now.fabric == before.fabric);
  EXPECT_EQ(before.fabricSize, now.fabricSize);
  EXPECT_EQ(before.nest, now.nest);
  EXPECT_EQ(before.joins, now.joins);
  EXPECT_EQ(before.angleLimit, now.angleLimit);
  EXPECT_EQ(before.fileReading, now.fileReading);
  EXPECT_EQ(before.fileError, now.fileError);
  EXPECT_EQ(before.debug, now.debug);
}

} // namespace
