#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PlotFixture.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotStart.h"
#include "plotting/TestPlots.h"
#include "testing/PanelBuilders.h"

namespace {

// A square panel made as the nest makes one: its sides, then its envelope.
void AddSquare(double x0, double y0, double side) {
  testsupport::NestPolygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

class PlotStartTest : public PlotFixture {
protected:
  void SetUp() override {
    PlotFixture::SetUp();
    keptView = NestView;
    NestList = nullptr;
    FabricWidth.set(1000);
    AddSquare(100, 100, 300);
    TableWidth.set(2000);
    TableLength.set(5000);
    FrameFactor.set(1);
    PenLift.set(0);
    LMarkOption.set(0);
    PlotSectionLength.set(0);
    CompletePanelsOnly.set(0);
    PlotCutLines.set(1);
    PlotPlotLines.set(1);
    BackupPlot.set(0);
    NumberSeamedPanels.set(0);
    NumberUnseamedPanels.set(0);
    CheckMarks.set(0);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    RotaryKnifeLift.set(0);
    RotaryExtraUnder.set(0);
    CutSectionLength.set(0);
    InstallPlotWindowForm();
    canvas.SetSize(600, 400);
    NestView = ViewRec{};
    NestView.originX = 0;
    NestView.originY = 400;
    NestView.a11 = NestView.a22 = NestView.scale = 0.5;
    NestView.canvas = &canvas;
  }
  void TearDown() override {
    KillPanelList(NestList);
    NestView = keptView;
    RunPlotWindowHook = nullptr;
    PlotFixture::TearDown();
  }
  // Answers the plot window: waits (bounded) for its "Ok", remembers its text and closes it.
  void AnswerPlotWindow() {
    uitest::Answer([this](platform::Form& form) {
      auto* button = form.findChild<QPushButton*>();
      auto* label = form.findChild<QLabel*>();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (button->text() != "Ok" && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      finishText = label->text().toStdString();
      button->click();
    });
  }
  platform::Canvas canvas;
  std::string finishText;
  ViewRec keptView;
};

// The window's repaint before the run lays the view out afresh; the run here draws on the
// test's view, as the screen plot draws on the nest view.
ViewRec TestView;

TEST_F(PlotStartTest, AScreenPlotDrawsTheJobOnTheNestView) {
  MachineType.set(0);
  TestView = NestView;
  RunPlotWindowHook = [](int32_t code, bool screen) {
    EXPECT_TRUE(screen);
    NestView = TestView;
    RunPlotJobCode(code);
    DrawQueuedPlotEcho();
  };
  StartPlotJob(0);
  EXPECT_EQ(0, MachineType.get());
  // The outline's cut is echoed in red along the square's lower side (y = 100 mm).
  const QImage& image = platform::CanvasImage(canvas);
  bool red = false;
  for (int y = 347; y <= 353; ++y) {
    QRgb c = image.pixel(150, y);
    red |= qRed(c) == 255 && qBlue(c) == 0 && qGreen(c) == 0;
  }
  EXPECT_TRUE(red);
}

// The recording device reports nothing done: the window says so, whatever the machine's
// running total.
TEST_F(PlotStartTest, ABoardJobRunsOnTheWorkerAndReportsItsLength) {
  MachineType.set(13);
  XScale.set(5);
  YScale.set(5);
  DistancePlotted.set(12000);
  AnswerPlotWindow();
  StartPlotJob(0);
  EXPECT_EQ("finished plotting : complete, nothing cut", finishText);
  std::string rec = Take();
  EXPECT_NE(std::string::npos, rec.find("Open 5000 2000"));
  EXPECT_NE(std::string::npos, rec.find("Close"));
}

TEST_F(PlotStartTest, PrintWritesTheNestToAPdf) {
  std::filesystem::path pdf = std::filesystem::path(uitest::TestOutputDir()) / "nest.pdf";
  std::filesystem::remove(pdf);
  PrintToPdfPath = pdf.string();
  Screen2Click();
  PrintToPdfPath.clear();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

TEST_F(PlotStartTest, TestPlotsRestoreWhatTheyChange) {
  MachineType.set(6);
  LMarkOption.set(1);
  LMarkDistance.set(5);
  EdgeShift.set(3);
  PenLift.set(4);
  PenDelay.set(100);
  PenSpeed.set(400);
  PlotCutLines.set(1);
  KnifeActiveFlag.set(1);
  BackupPlot.set(1);
  ParkX.set(1);
  ParkY.set(1);
  std::vector<uint8_t> prefs(PrefRec, PrefRec + PrefRecSize);
  std::vector<uint8_t> fab(FabricRec, FabricRec + FabricRecSize);
  struct Case {
    int code;
    const char* expect; // a stroke the plot must send
  };
  const Case cases[] = {
      {1, "Point 0.02 0 "},       // the calibration marks start at the origin
      {2, "Point 5 0.02 "},       // the first corner mark
      {3, "Point 5000 2000 200"}, // the whole boundary at the limited pen speed
      {4, "Point 0.01 6.99 300"}, // the L, clipped to the pen lift, shifted by the edge
      {5, "Point 5000 2000 300"}, // the skew line to the far corner, sent as a move
  };
  for (const Case& c : cases) {
    Take();
    RunPlotJobCode(c.code);
    std::string rec = Take();
    EXPECT_NE(std::string::npos, rec.find(c.expect)) << c.code << "\n" << rec;
    EXPECT_EQ(0, std::memcmp(prefs.data(), PrefRec, PrefRecSize)) << c.code;
    EXPECT_EQ(0, std::memcmp(fab.data(), FabricRec, FabricRecSize)) << c.code;
  }
  LMarkOption.set(0);
  uitest::AnswerMessage("L-mark needs to be selected in the Hardware dialogue", platform::mrOk);
  RunPlotJobCode(4);
  EXPECT_EQ("", Take());
}

// "BackupPlot.PLT" is written only with "save backup plot", never for a screen plot, and
// only when the nest changed since the last backup.
TEST_F(PlotStartTest, TheNestBackupIsWrittenOnlyWhenAsked) {
  std::filesystem::path dir = std::filesystem::path(uitest::TestOutputDir()) / "backup";
  std::filesystem::create_directories(dir);
  SetDataFolderForTest(dir.string(), dir.string());
  struct Case {
    uint8_t backup, screen;
    bool changed, written;
  };
  const Case cases[] = {
      {1, 0, true, true}, {0, 0, true, false}, {1, 1, true, false}, {1, 0, false, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "BackupPlot.PLT");
    BackupPlot.set(c.backup);
    ScreenPlotOnly.set(c.screen);
    NestBackupPending = c.changed;
    WritePlotBackup(false);
    EXPECT_EQ(c.written, std::filesystem::exists(dir / "BackupPlot.PLT"))
        << int(c.backup) << int(c.screen) << c.changed;
    EXPECT_EQ(c.changed && !c.written, NestBackupPending);
  }
  NestBackupPending = false;
  SetDataFolderForTest("", "");
}

} // namespace
