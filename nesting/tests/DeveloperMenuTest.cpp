#include "nesting/DeveloperMenu.h"
// Before the forms: the toolkit defines some of its names as words.
#include "nesting/tests/NestWindowFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/KivTrace.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "machine/link/ComPort.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/sim/BoardSim.h"
#include "nesting/AutoNestStart.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestMouse.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "panels/dxf/DXFImport.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Text.h"
#include "plotting/TestPlots.h"

#include <QLineEdit>

namespace {

namespace fs = std::filesystem;
using platform::Form;

// The nesting window's logic on a 1000 mm fabric, its files in a folder of the test's own.
class DeveloperMenu : public NestWindowFixture {
protected:
  void SetUp() override {
    NestWindowFixture::SetUp();
    UseFolder(OwnFolder("developer-"));
    FabricFileName.set((folder_ / "CLOTH.PST").string());
    RandomPathFile = (folder_ / "random.dat").string();
    Fabric1078.set(0);
    TableLength.set(3000);
    TableWidth.set(1500);
    SetDebugOn(false);
    CreateWindow();
  }
  void TearDown() override {
    FreeRandomTestPath();
    SetDebugOn(false);
    DxfDrawGrouping = {};
    KivTraceDrawer = nullptr;
    NestWindowFixture::TearDown();
    RandomPathFile = "random.dat";
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  static void Show() { ShowAsLoaded(false); }
  static void AnswerLineCount(const char* text) {
    uitest::Answer([text](Form& f) {
      auto& d = dynamic_cast<TGetReal&>(f);
      EXPECT_EQ("number of lines", platform::FromQString(d.Label1->text()));
      d.Edit1->setText(text);
      d.Edit1->setModified(true);
      d.OK->click();
      if (d.isVisible()) d.OK->click();
    });
  }
};

// Every tool picture runs its command, the double click only where it repeats the command.
TEST_F(DeveloperMenu, ToolPicturesRunTheirCommands) {
  InstallPanelCommands();
  InstallNestDocuments();
  InstallDeveloperMenu();
  InstallAutoNest();
  using H = void (*)();
  struct Row {
    int panel;
    H click;
    H dblClick;
  };
  const Row rows[] = {
      {1, korvid::compactClick, nullptr},
      {2, korvid::flipVertClick, korvid::flipVertClick},
      {3, Image3Click, nullptr},
      {4, Image3Click, nullptr},
      {5, korvid::flipHorizClick, korvid::flipHorizClick},
      {6, korvid::rotate90Click, korvid::rotate90Click},
      {7, korvid::rotate180Click, korvid::rotate180Click},
      {10, korvid::rotateTopEdgeClick, nullptr},
      {11, korvid::rotateBotEdgeClick, nullptr},
      {12, PositionSelection, nullptr},
      {13, korvid::fabricEdgeClick, nullptr},
      {15, korvid::deleteClick, nullptr},
      {16, Image16Click, nullptr},
      {18, fileCabinetClick, nullptr},
      {19, korvid::numberPanClick, nullptr},
      {20, korvid::letterPanClick, nullptr},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.click, KorvidEventHandlers.ImageClick[r.panel]) << "picture " << r.panel;
    EXPECT_EQ(r.dblClick, KorvidEventHandlers.ImageDblClick[r.panel]) << "picture " << r.panel;
  }
  // 8, 9 and 14 wrap their command with an undo snapshot; 14 repeats on a double click.
  for (int panel : {8, 9, 14})
    EXPECT_NE(nullptr, KorvidEventHandlers.ImageClick[panel]);
  EXPECT_EQ(nullptr, KorvidEventHandlers.ImageDblClick[8]);
  EXPECT_EQ(KorvidEventHandlers.ImageClick[14], KorvidEventHandlers.ImageDblClick[14]);
  EXPECT_EQ(korvid::selectColorClick, KorvidEventHandlers.selectColorClick);
  // Every picture looks pressed while the button is down and comes back on release.
  for (int panel = 1; panel <= KorvidToolPanelCount; ++panel) {
    if (panel == 17) continue;
    ASSERT_NE(nullptr, KorvidEventHandlers.ImageMouseDown[panel]) << panel;
    KorvidEventHandlers.ImageMouseDown[panel]();
    EXPECT_TRUE(Korvid.Panel[panel].Lowered) << panel;
    EXPECT_EQ(3, Korvid.Panel[panel].ImageX) << panel;
    KorvidEventHandlers.ImageMouseUp[panel]();
    EXPECT_FALSE(Korvid.Panel[panel].Lowered) << panel;
    EXPECT_EQ(2, Korvid.Panel[panel].ImageY) << panel;
  }
}

TEST_F(DeveloperMenu, ZoomThenUnzoomComesBackToTheWholeNest) {
  InstallNestMouse();
  InstallDeveloperMenu();
  NestZoomNumber.set(2);
  Square(100, 100, 300);
  Square(2000, 400, 300);
  Show();
  const ViewRec fitted = NestView;
  const int before = CurrentNestUndo->stepCount;

  Image3Click(); // in fit mode: "Zoom"
  EXPECT_FALSE(NestFitMode);
  EXPECT_TRUE(Korvid.zoomPick);
  EXPECT_FALSE(Korvid.Panel[3].Visible);
  EXPECT_TRUE(Korvid.Panel[4].Visible);
  EXPECT_FALSE(Korvid.Panel[1].ImageEnabled);
  // The pick: a click on the nest zooms there.
  const IntRect& area = Korvid.drawingArea;
  KorvidEventHandlers.Shape1MouseDown(KorvidLeftButton, 0, (area.Left + area.Right) / 2, 20);
  EXPECT_FALSE(Korvid.zoomPick);
  EXPECT_GT(NestView.a22, 1.5 * fitted.a22); // the zoom of 2 on the zoomed view's drawing area
  EXPECT_TRUE(Korvid.Panel[1].ImageEnabled);

  Image3Click(); // zoomed: "Unzoom"
  EXPECT_TRUE(NestFitMode);
  EXPECT_TRUE(Korvid.Panel[3].Visible);
  EXPECT_FALSE(Korvid.Panel[4].Visible);
  EXPECT_DOUBLE_EQ(fitted.a11, NestView.a11);
  EXPECT_DOUBLE_EQ(fitted.a22, NestView.a22);
  EXPECT_DOUBLE_EQ(fitted.originX, NestView.originX);
  EXPECT_DOUBLE_EQ(fitted.originY, NestView.originY);
  EXPECT_EQ(before + 2, CurrentNestUndo->stepCount); // the zoom's and the unzoom's
}

TEST_F(DeveloperMenu, RandomPathIsWrittenCappedAndRepeated) {
  struct Area {
    int type;
    Point2D size;
  };
  for (const Area& a : {Area{11, {1130, 1385}}, Area{17, {1065, 1385}}, Area{19, {1350, 1500}},
                        Area{22, {1350, 1500}}, Area{23, {900, 1000}}, Area{24, {900, 1000}}}) {
    EXPECT_EQ(a.size.x, RandomTestArea(a.type).x) << a.type;
    EXPECT_EQ(a.size.y, RandomTestArea(a.type).y) << a.type;
  }

  MachineType.set(17);
  AnswerLineCount("7000");
  ASSERT_TRUE(MakeRandomTestPath());
  ASSERT_EQ(5000u, TestPathPoints.size());
  EXPECT_EQ(1065, TestPathLength);
  EXPECT_EQ(1385, TestPathWidth);
  for (const Point2D& p : TestPathPoints) {
    ASSERT_TRUE(p.x >= 0.01 && p.x < 1065 - 0.01) << p.x;
    ASSERT_TRUE(p.y >= 0.01 && p.y < 1385 - 0.01) << p.y;
  }
  // The file: "1", the count, then x and five blanks before y, five decimals each.
  std::vector<std::string> lines;
  {
    std::ifstream in(RandomPathFile);
    for (std::string l; std::getline(in, l);)
      lines.push_back(l);
  }
  ASSERT_EQ(2u + 2 * 5000, lines.size());
  EXPECT_EQ("1", lines[0]);
  EXPECT_EQ("5000", lines[1]);
  EXPECT_EQ("     ", lines[3].substr(0, 5));
  EXPECT_NE(' ', lines[3][5]);
  EXPECT_EQ(5u, lines[2].size() - lines[2].find('.') - 1);
  const std::vector<Point2D> first = TestPathPoints;
  FreeRandomTestPath();

  // Repeating reads the same path back (to the file's five decimals) without a new draw.
  uitest::AnswerMessage("repeat last plot(5000 lines)?", platform::mrYes);
  ASSERT_TRUE(MakeRandomTestPath());
  ASSERT_EQ(first.size(), TestPathPoints.size());
  for (size_t i = 0; i < first.size(); i += 499) {
    EXPECT_NEAR(first[i].x, TestPathPoints[i].x, 0.000005);
    EXPECT_NEAR(first[i].y, TestPathPoints[i].y, 0.000005);
  }
  // No asks for a new count; Cancel there gives no path.
  uitest::AnswerMessage("repeat last plot", platform::mrNo);
  uitest::AnswerCancel();
  EXPECT_FALSE(MakeRandomTestPath());
}

TEST_F(DeveloperMenu, PresetSetsTheMachineAndPlotSettingsAndWritesTheFiles) {
  struct Case {
    int typeBefore;
    int type;
    int port;
    double frame;
    int accel;
  };
  for (const Case& c : {Case{14, 14, 2, 700, 1}, Case{22, 17, 9, 1800, 2}}) {
    MachineType.set(static_cast<uint8_t>(c.typeBefore));
    TableLength.set(3000);
    PlotSeamLines.set(0);
    CheckMarks.set(1);
    PanelGap.set(12);
    XDiff.set(4.5);
    AllJoins = 1;
    fs::remove(FabricFileName.get());
    kivPref1Click();
    EXPECT_EQ(c.type, MachineType.get());
    EXPECT_EQ(c.port, ComPortIndex.get());
    EXPECT_EQ(c.accel, AccelStep.get());
    EXPECT_NEAR(c.frame / 3000, FrameFactor.get(), 1e-9);
    EXPECT_NEAR(5.3, XScale.get(), 1e-9);
    EXPECT_NEAR(5.7, YScale.get(), 1e-9);
    EXPECT_EQ(0, XDiff.get());
    EXPECT_NEAR(310, ZOffset.get(), 1e-9);
    EXPECT_NEAR(78, PenXOffset(1).get(), 1e-9);
    EXPECT_EQ(1, PlotSeamLines.get());
    EXPECT_EQ(0, CheckMarks.get());
    EXPECT_NEAR(100.0 / 3000, ParkX.get(), 1e-9);
    EXPECT_NEAR(1.0 / 15, ParkY.get(), 1e-9);
    EXPECT_EQ(0, PanelGap.get());
    EXPECT_NEAR(100000, CutSectionLength.get(), 1e-6);
    EXPECT_NEAR(999000, ZHomeAngle.get(), 1e-6);
    EXPECT_NEAR(10, Fabric1147.get(), 1e-9);
    EXPECT_EQ(300, PenDelay.get());
    EXPECT_EQ(0, AllJoins);
    EXPECT_TRUE(fs::exists(FabricFileName.get())) << c.typeBefore;
  }
}

TEST_F(DeveloperMenu, AddSquareAndTheGroupDiagnostics) {
  Panel2D* old = Square(1500, 300, 200);
  old->group = 4;
  old->panelNumber = 9;
  old->drawingOrder = 1;
  Show();
  addsquare1Click();
  Panel2D* square = NestList;
  ASSERT_NE(old, square);
  EXPECT_EQ(old, square->next);
  EXPECT_EQ(1, square->panelNumber);
  EXPECT_EQ(1, square->selected);
  EXPECT_EQ(2, square->drawingOrder);
  EXPECT_NEAR(500, square->box.xMax - square->box.xMin, 1e-6);
  EXPECT_NEAR(500, square->box.yMax - square->box.yMin, 1e-6);
  EXPECT_NEAR(100, square->box.xMin, 1e-6);
  EXPECT_NEAR(100, square->box.yMin, 1e-6);
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_TRUE(NestBackupPending);
  EXPECT_EQ(1, Korvid.paintReady);

  // Diagnostics off: nothing shows. On: the groups above 0, then the selected panels' groups.
  groupid1Click();
  SetDebugOn(true);
  uitest::ResetModalDriver();
  for (int i = 0; i < 2; ++i)
    uitest::AnswerCancel();
  groupid1Click();
  std::vector<std::string> shown = uitest::ShownMessages();
  ASSERT_EQ(2u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].find("group>0  ")) << shown[0];
  EXPECT_NE(std::string::npos, shown[0].find('4')) << shown[0];
  EXPECT_NE(std::string::npos, shown[0].find('9')) << shown[0];
  EXPECT_NE(std::string::npos, shown[1].find("group")) << shown[1];
}

// "dxf draw grouping" chosen with diagnostics on: the tracing of the next import draws the
// curves it tries into the window, where the first panel stood when it was chosen, the
// accepted ones purple. With diagnostics off the import draws nothing there.
TEST_F(DeveloperMenu, DxfDrawGroupingDrawsTheImportsTracingIntoTheWindow) {
  InstallDeveloperMenu();
  DXFImportDialogs savedDialogs = SetDXFImportDialogs({});
  std::string dxf = "0\nSECTION\n2\nENTITIES\n";
  const Point2D corner[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (int i = 0; i < 4; ++i) {
    const Point2D &a = corner[i], &b = corner[(i + 1) % 4];
    dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(a.x) + "\n20\n" + std::to_string(a.y) + "\n11\n" +
           std::to_string(b.x) + "\n21\n" + std::to_string(b.y) + "\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  // The boxes of the trace are skipped by the stop count, as service staff skip them.
  DebugEventCounter = 1;
  DebugStopCount = 2;
  for (bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics);
    KillPanelList(NestList);
    Square(200, 100, 300);
    Show();
    KorvidCanvas.SetBrushColor(0xFFFFFF);
    KorvidCanvas.FillRect({0, 0, KorvidCanvas.Width(), KorvidCanvas.Height()});
    KorvidMenuClick("dxfDraw");
    ASSERT_TRUE(DxfDrawGrouping.on);
    ASSERT_EQ(&KorvidCanvas, DxfDrawGrouping.view.canvas);
    SetDebugOn(diagnostics);
    EXPECT_TRUE(ReadDXFDrawing(dxf, "SQUARE.DXF", false));
    SetDebugOn(false);
    // The middle of each side, moved by the panel's origin, and where it lay in the drawing.
    int purple = 0, unmoved = 0;
    for (const Point2D& mid :
         {Point2D{50, 0}, Point2D{100, 50}, Point2D{50, 100}, Point2D{0, 50}}) {
      IntPoint at;
      WorldToScreen(&DxfDrawGrouping.view, Add2D(mid, {200, 100}), at);
      if (KorvidCanvas.Pixel(at.x, at.y) == KivAcceptedColour) ++purple;
      WorldToScreen(&DxfDrawGrouping.view, mid, at);
      if (KorvidCanvas.Pixel(at.x, at.y) == KivAcceptedColour) ++unmoved;
    }
    EXPECT_EQ(diagnostics ? 4 : 0, purple);
    EXPECT_EQ(0, unmoved);
    DxfDrawGrouping = {};
  }
  DebugEventCounter = 0;
  DebugStopCount = 0;
  SetDXFImportDialogs(savedDialogs);
}

std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) {
  return Le16(v & 0xFFFF) + Le16(v >> 16);
}
// A wave file of the given layout whose sample i holds i in each of its bytes.
std::string Wave(int channels, uint32_t rate, int bits, int n, int format = 1) {
  std::string data;
  for (int i = 0; i < n; ++i)
    data += bits == 16 ? Le16((i & 0xFF) << 8 | (i & 0xFF)) : std::string(1, char(i & 0xFF));
  return "RIFF" + Le32(36 + data.size()) + "WAVEfmt " + Le32(16) + Le16(format) + Le16(channels) +
         Le32(rate) + Le32(rate * bits / 8) + Le16(bits / 8) + Le16(bits) + "data" +
         Le32(data.size()) + data;
}

TEST_F(DeveloperMenu, WaveHeadersThatCannotBeSentAreRefused) {
  struct Case {
    std::string file;
    std::string message;
  };
  std::string wrongChunk = Wave(1, 22050, 16, 4);
  wrongChunk[16] = 18;
  const Case cases[] = {
      {"RIFX" + Wave(1, 22050, 16, 4).substr(4), "sorry - this is not a wave file"},
      {wrongChunk, "sorry, read ChunkSize of 18 when it should have been 16"},
      {Wave(1, 22050, 16, 4, 3), "sorry - wrong format.  file needs to be uncompressed"},
      {Wave(2, 22050, 16, 4), "sorry - needs to be a mono file"},
      {Wave(1, 22050, 24, 4), "sorry this is 24 bits per sample - needs to be 8 or 16"},
      {Wave(1, 48000, 16, 4), "unsupported frequency: 48000 samples per second"},
  };
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    uitest::AnswerMessage(c.message);
    std::istringstream in(c.file);
    EXPECT_FALSE(SendWaveFile(in)) << c.message;
    EXPECT_EQ(std::vector<std::string>{c.message}, uitest::ShownMessages());
  }
}

// The adapter's handshake, then the sound device: it answers 2, 30, `hello` to command 10,
// echoes the packet count, acknowledges every packet and the end of the stream.
class SoundDeviceSim : public sim::BoardSim {
public:
  using BoardSim::BoardSim;
  uint8_t hello = 100;
  std::vector<std::vector<uint8_t>> frames; // every frame after the handshake, without length
  std::atomic<bool> ended{false};
  // The PC has written all before it returns, but the board may not have read it all yet:
  // stopped only once it has read the end (or after the guard).
  void StopAtTheEnd() {
    uitest::WaitUntil([this] { return ended.load(); }, 1000);
    Stop();
  }

protected:
  void Run() override {
    uint8_t b = 0;
    int seen = 0;
    while (seen < 3) {
      if (!Read(b, 10000)) return;
      seen = (b == 'U' && seen < 2) ? seen + 1 : (b == 10 && seen == 2) ? 3 : 0;
    }
    Write('c');
    Write({0x01, 0x02});
    std::vector<uint8_t> probe;
    if (!ReadN(probe, 30)) return;
    Write({'2', ExpectedUsbMajor, ExpectedUsbMinor, 0});
    if (!Read(b) || b != 0 || !Read(b)) return; // no update, then the mode byte
    int words = 0, samples = 0, packets = 0;
    while (!Stopping()) {
      uint8_t n = 0;
      if (!Read(n, 10000)) return;
      if (n == 16) {
        ended = true;
        return;
      }
      std::vector<uint8_t> f;
      if (!ReadN(f, n)) return;
      frames.push_back(f);
      if (n == 2 && f[1] == 10) Write({2, 30, hello});
      if (n != 3) continue;
      ++words;
      if (words == 1) {
        packets = f[1] | f[2] << 8;
        Write({2, 30, f[1], 2, 30, f[2]});
      } else if (words > 3 && ++samples % 256 == 0) {
        Write({2, 30, 1, 2, 30, 1});
        if (samples == packets * 256) Write({2, 30, 7, 2, 30, 7});
      }
    }
  }
};

TEST_F(DeveloperMenu, SoundDeviceGetsTheTemperatureRequestAndTheWaveFile) {
  SetDebugOn(true);
  {
    SoundDeviceSim board(7);
    board.hello = 42;
    ComPortIndex.set(6); // COM7
    board.Start();
    uitest::AnswerMessage("HERE US");
    uitest::AnswerMessage("temp");
    ultraSound1Click();
    board.StopAtTheEnd();
    std::vector<std::string> shown = uitest::ShownMessages();
    ASSERT_EQ(2u, shown.size());
    EXPECT_NE(std::string::npos, shown[1].find("42")) << shown[1];
    ASSERT_EQ(2u, board.frames.size());
    EXPECT_EQ((std::vector<uint8_t>{30, 10}), board.frames[0]);
    EXPECT_EQ((std::vector<uint8_t>{30, 12}), board.frames[1]);
    EXPECT_TRUE(board.ended);
  }
  SetDebugOn(false);
  uitest::ResetModalDriver();

  // 300 samples of a mono 22,050 Hz 16-bit file: 302 slots in 2 packets of 256.
  const std::string path = (folder_ / "tone.wav").string();
  std::ofstream(path, std::ios::binary) << Wave(1, 22050, 16, 300);
  SoundDeviceSim board(7);
  board.Start();
  uitest::Answer([path](Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
  uitest::AnswerMessage("600");
  uitest::AnswerMessage("2 , 302");
  uitest::AnswerMessage("packetCount 2");
  wavClick();
  board.StopAtTheEnd();
  EXPECT_TRUE(board.ended);
  // Command 10, the count twice, the rate word, 512 sample slots and the end.
  ASSERT_EQ(1u + 3 + 512 + 1, board.frames.size());
  EXPECT_EQ((std::vector<uint8_t>{30, 10}), board.frames[0]);
  EXPECT_EQ((std::vector<uint8_t>{30, 2, 0}), board.frames[1]);
  EXPECT_EQ((std::vector<uint8_t>{30, 2, 0}), board.frames[2]);
  const int rateWord = (1536 + 27 - 32768) & 0xFFFF;
  EXPECT_EQ((std::vector<uint8_t>{30, uint8_t(rateWord & 0xFF), uint8_t(rateWord >> 8)}),
            board.frames[3]);
  // Sample i is sent low byte first; the slots past the file's samples are silence.
  EXPECT_EQ((std::vector<uint8_t>{30, 5, 5}), board.frames[4 + 5]);
  EXPECT_EQ((std::vector<uint8_t>{30, 43, 43}), board.frames[4 + 299]);
  EXPECT_EQ((std::vector<uint8_t>{30, 0, 0}), board.frames[4 + 300]);
  EXPECT_EQ((std::vector<uint8_t>{30, 0, 0}), board.frames[4 + 511]);
  EXPECT_EQ((std::vector<uint8_t>{30, 12}), board.frames.back());
}

} // namespace
