/*
 * Drives the plot writers through the Korvid calls for several machine types and compares what
 * they emit, on the fake serial port or in DXF files, with the expected text. The fixture puts a
 * device behind each family and keeps the one it replaced. Every test sets the machine type and
 * scales before opening, since the expected coordinates depend on both.
 */
#include "plotting/Korvid.h"

#include "WriterFixture.h"
#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "plotting/PlotFrame.h"
#include "plotting/WriterDevices.h"

namespace {

// The writers as the dispatch layer reaches them, on their real devices.
class WriterDispatchTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    for (int f = 0; f < KorvidFamilyCount; ++f) {
      auto family = static_cast<KorvidFamily>(f);
      // A family without a writer device gets its default one; the device returned here is what
      // TearDown puts back.
      saved[f] = SetKorvidDevice(family, WriterDevice(family) ? WriterDevice(family)
                                                              : DefaultKorvidDevice(family));
    }
    // Set after the base SetUp, which resets both scales to 1.
    XScale.set(40);
    YScale.set(40);
    TableWidth.set(1600);
  }
  void TearDown() override {
    for (int f = 0; f < KorvidFamilyCount; ++f)
      SetKorvidDevice(static_cast<KorvidFamily>(f), saved[f]);
    WriterTest::TearDown();
  }
  const KorvidDevice* saved[KorvidFamilyCount] = {};
};

TEST_F(WriterDispatchTest, EachWriterGetsItsOwnUnitsAndFrameCommands) {
  struct Case {
    int type;
    const char* point;
    const char* nextFrame;
  } cases[] = {
      {6, "PA4000,2000;\r", "FF;\r"}, {4, "PA 100,50;\r", "!PA 0,0;\r"}, {2, "PA 100,50;\r", ""}};
  // Only type 6 shows the scale of 40 in its output: 100 * 40 = 4000 and 50 * 40 = 2000. Types 4
  // and 2 send 100,50 as given.
  for (const Case& c : cases) {
    MachineType.set(c.type);
    ASSERT_TRUE(KorvidOpen(3000, 1600)) << c.type;
    // Drops anything sent while opening, so the comparison sees the point alone.
    sent.clear();
    KorvidSendPoint({100, 50}, 0);
    EXPECT_EQ(sent, c.point) << c.type;
    sent.clear();
    // Only type 4 asks the operator; the No leaves job state 2, which is cleared below before the
    // next case.
    if (c.type == 4) uitest::AnswerMessage("Continue next frame?", platform::mrNo);
    KorvidNextFrame(0, false);
    EXPECT_EQ(sent, c.nextFrame) << c.type;
    EXPECT_EQ(JobStateWord(), c.type == 4 ? 2 : 0) << c.type;
    SetJobStateWord(0);
    KorvidClose();
  }
}

TEST_F(WriterDispatchTest, AncGetsScaledPointsAndGivesThePenBackInMillimetres) {
  MachineType.set(1);
  XScale.set(2);
  YScale.set(2);
  FabricWidth.set(1000);
  ASSERT_TRUE(KorvidOpen(3000, 1600));
  sent.clear();
  KorvidSendPoint({100, 50}, 10);
  // The axes swap: X900 is 1000 - 2 * 50, measured back from the fabric width, and Y200 is 2 *
  // 100.
  EXPECT_EQ(sent, "F600\nG90\nG01X900.0Y200.0\n");
  Point2D p;
  KorvidGetPenLocPt(p);
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 50, 1e-9);
  KorvidClose();
}

TEST_F(WriterDispatchTest, FileWritersFrameTheirFiles) {
  MachineType.set(10);
  XScale.set(1);
  YScale.set(1);
  std::filesystem::path file = Folder() / "JOB-1.DXF";
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(file.string(), true));
  ASSERT_TRUE(KorvidOpen(3000, 1600));
  KorvidStartFrameFile();
  KorvidPenUp(); // the first pen-up of a run is always sent
  KorvidPenDown();
  KorvidSendPoint({254, 0}, 0);
  KorvidEndFrameFile();
  KorvidClose();
  CloseTxtFile();
  std::string text = ReadFileBytes(file);
  EXPECT_EQ(text.substr(0, 15), "  0\r\nSECTION\r\n ");
  // 254 mm comes out as 10 inches; group 11 is the line's end x.
  EXPECT_NE(text.find(" 11\r\n10.000\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 10), "  0\r\nEOF\r\n");
}

// A three-frame job of a file machine: one file per frame, each a whole file of the
// machine's language; on the screen only, no file at all.
TEST_F(WriterDispatchTest, FramesOfAFileMachineAreWholeFiles) {
  namespace fs = std::filesystem;
  // Kept in a variable because each call of Folder() empties the directory.
  fs::path dir = Folder();
  DocPathSlot(18).set((dir / "JOB").string());
  XScale.set(1);
  YScale.set(1);
  for (int screenOnly = 0; screenOnly < 2; ++screenOnly) {
    MachineType.set(10);
    ScreenOnlyFlag = screenOnly;
    ASSERT_TRUE(OpenPlotJob());
    PlotFrameWindow.rangeEnd = 3000;
    for (int n = 1; n <= 4; ++n) {
      // Frame 4 would start at 3000, the end of the range, so it must leave no file.
      if (!BeginFrame(n == 1, n, "", 1000.0 * (n - 1), 1000.0 * n)) break;
      KorvidPenUp();
      KorvidPenDown();
      KorvidSendPoint({1000.0 * (n - 1) + 254, 254}, 0);
    }
    ClosePlotJob();
    for (int n = 1; n <= 3; ++n) {
      fs::path file = dir / ("JOB-" + std::to_string(n) + ".DXF");
      ASSERT_EQ(fs::exists(file), !screenOnly) << n;
      if (screenOnly) continue;
      std::string text = ReadFileBytes(file);
      EXPECT_EQ(text.substr(0, 14), "  0\r\nSECTION\r\n") << n;
      EXPECT_EQ(text.substr(text.size() - 10), "  0\r\nEOF\r\n") << n;
      EXPECT_NE(text.find("LINE"), std::string::npos) << n;
      // Removed so that the screen-only pass can't find files of the first pass.
      fs::remove(file);
    }
    EXPECT_FALSE(fs::exists(dir / "JOB-4.DXF"));
  }
  ScreenOnlyFlag = 0;
}

} // namespace
