#include "plotting/NestExport.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "WriterFixture.h"
#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/Spline.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotStart.h"
#include "plotting/PlotterInfo.h"
#include "testing/FileSizeLimit.h"
#include "testing/PanelBuilders.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

class NestExportTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    KillPanelList(NestList);
    PanelGap.set(10);
    OutputXScale.set(1);
    OutputYScale.set(1);
    SetDebugOn(false);
  }
  void TearDown() override {
    KillPanelList(NestList);
    SetDebugOn(false);
    WriterTest::TearDown();
  }
  // A rectangle of straight outline sides with a seam, placed at `origin`.
  Panel2D* AddRectangle(double w, double h, Point2D origin, int number, double seam) {
    Panel2D* panel =
        testsupport::PolygonPanel({{0, 0}, {w, 0}, {w, h}, {0, h}}, {.outerSeam = seam});
    panel->origin = origin;
    panel->panelNumber = static_cast<uint16_t>(number);
    return testsupport::AddToNest(panel);
  }
  // Two panels, 25.4 to 787.4 mm along and 25.4 to 406.4 across, plotted to a machine of
  // this type as "Plot" starts a job, without the plot dialog.
  void PlotTwoPanels(int machineType) {
    AddRectangle(254, 127, {25.4, 25.4}, 1, 0);
    AddRectangle(254, 127, {533.4, 279.4}, 2, 0);
    MachineType.set(machineType);
    TableLength.set(3000);
    FrameFactor.set(1);
    TableWidth.set(1600);
    PlotDialogRunner dialog = RunPlotDialogHook;
    RunPlotDialogHook = nullptr;
    StartPlotJob(0);
    RunPlotDialogHook = dialog;
  }
  // Lines written by `write` into a fresh text file.
  template <class Write> std::vector<std::string> Written(Write write) {
    std::filesystem::path file = Folder() / "OUT.TXT";
    FileReading = false;
    EXPECT_TRUE(RewriteFileChecked(file.string(), true));
    write();
    CloseTxtFile();
    return Lines(ReadFileBytes(file));
  }
};

TEST_F(NestExportTest, NtvPointsRunFiveThenSixToALine) {
  struct Case {
    int points;
    size_t lines;
  } cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}};
  for (const Case& c : cases) {
    std::vector<Point2D> pts;
    for (int i = 0; i < c.points; ++i)
      pts.push_back({25.4 * (i + 1), 0});
    std::vector<std::string> lines = Written([&] { WriteNtvPoints(pts, {0, 0}); });
    ASSERT_EQ(lines.size(), c.lines) << c.points;
    EXPECT_EQ(lines.front().substr(0, 4 + std::to_string(c.points).size()),
              "A " + std::to_string(c.points) + "  ");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "0 0");
    if (c.points == 6) {
      EXPECT_EQ(lines[0], "A 6  (1.000000,0.000000) (2.000000,0.000000) (3.000000,0.000000) "
                          "(4.000000,0.000000) (5.000000,0.000000) ");
      EXPECT_EQ(lines[1], "(6.000000,0.000000) 0 0");
    }
  }
  EXPECT_EQ(Written([] { WriteNtvPoints({}, {0, 0}); })[0], "A 0  0 0");
}

TEST_F(NestExportTest, NtvCrossCircleAndTextRecords) {
  std::vector<std::string> lines = Written([] {
    WriteNtvCross({100, 50}, {100, 50});
    WriteNtvCircle({125.4, 50}, true, {100, 50}, 50.8);
    WriteNtvText("12", {0, 0}, {25.4, 0}, 0);
  });
  std::vector<std::string> expected{
      "1A L 0 P 0 0 0", "A (-0.236220,0.000000)  (0.236220,0.000000) 0 0",
      "1A L 0 P 0 0 0", "A (0.000000,-0.236220)  (0.000000,0.236220) 0 0",
      "1A C 0 C 0 0 0", "A (1.000000,0.000000) 2.000000 0 0",
      "1A T 0 P 0 0 0", "A 2 12  (0.803150,-0.098425) 0.196850 0 0.000000 0 0 0 0"};
  EXPECT_EQ(lines, expected);
}

TEST_F(NestExportTest, NtvFileOfANest) {
  AddRectangle(254, 127, {0, 0}, 0, 0);
  AddRectangle(254, 127, {508, 0}, 7, 10);
  std::filesystem::path file = Folder() / "NEST.NTV";
  ASSERT_TRUE(ExportNtvTo(file.string()));
  std::vector<std::string> lines = Lines(ReadFileBytes(file));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "A 6 tt.ntv 1 1 0 0 0 0");
  EXPECT_EQ(lines[1].substr(0, 8), "1A 1   (") << lines[1]; // no number, no name: " "
  EXPECT_EQ(lines.back(), "0");
  int panels = 0, cutLines = 0, sewing = 0;
  for (const std::string& l : lines) {
    panels += l.rfind("1A 1 ", 0) == 0;
    cutLines += l == "1A P 1 C 0 0 0";
    sewing += l == "1A P 0 P 0 0 0";
  }
  EXPECT_EQ(panels, 2);
  EXPECT_GE(cutLines, 2);
  EXPECT_EQ(sewing, 4); // the seamed panel's four sides
}

// Debian's DXF library reads and audits the AAMA file and finds the nest in it.
// On a full disk an export says so, leaves the old file as it was, no temporary beside it
// and no lock on it.
TEST_F(NestExportTest, ExportsOnAFullDiskLeaveNoDebris) {
  for (int i = 0; i < 4; ++i)
    AddRectangle(254, 127, {300.0 * i, 0}, i + 1, 10);
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> save;
  } cases[] = {{"NEST.NTV", [](const std::string& p) { return ExportNtvTo(p); }},
               {"NEST.DXF", [](const std::string& p) { return ExportAamaDxfTo(p, false); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path folder = Folder();
    std::string path = (folder / c.name).string();
    { std::ofstream(path) << "old export"; }
    uitest::ResetModalDriver();
    uitest::AnswerMessage("\"" + path + "\" could not be written: the disk is full.");
    bool saved = true;
    testsupport::WithFileSizeLimit(300, [&] { saved = c.save(path); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    EXPECT_EQ(ReadFileBytes(path), "old export");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the export still holds its target";
    close(fd);
    FileError = 0;
    // And with room it writes.
    EXPECT_TRUE(c.save(path));
  }
}

TEST_F(NestExportTest, AamaDxfIsReadByAnIndependentReader) {
  Panel2D* a = AddRectangle(254, 127, {0, 0}, 1, 0);
  Panel2D* b = AddRectangle(254, 127, {508, 254}, 2, 0);
  a->selected = 1;
  NegativeHomeOption.set(1);
  NegativeXOption.set(1);
  PackOptions();
  uint16_t options = MachineOptions.get();
  MachineType.set(6);
  for (bool selectedOnly : {false, true}) {
    std::filesystem::path file = Folder() / "NEST.DXF";
    ASSERT_TRUE(ExportAamaDxfTo(file.string(), selectedOnly));
    EXPECT_EQ(MachineOptions.get(), options);
    EXPECT_EQ(NegativeHomeOption.get(), 1);
    EXPECT_EQ(MachineType.get(), 6);
    std::string text = ReadFileBytes(file);
    EXPECT_EQ(text.find("$INSUNITS"), std::string::npos);
    int inserts = 0;
    for (const std::string& l : Lines(text))
      inserts += l == "INSERT";
    EXPECT_EQ(inserts, 2);
    DxfAudit audit = AuditDxf(file);
    ASSERT_EQ(audit.status, 0) << audit.out;
    EXPECT_EQ(audit.errors, 0) << audit.out;
    const RealRect& box = audit.box;
    EXPECT_NEAR(box.xMin, 0, 1e-4);
    EXPECT_NEAR(box.yMin, 0, 1e-4);
    EXPECT_NEAR(box.xMax, selectedOnly ? 10 : 30, 1e-4) << selectedOnly;
    EXPECT_NEAR(box.yMax, selectedOnly ? 5 : 15, 1e-4) << selectedOnly;
  }
  (void)b;
  SetDebugOn(true);
  std::filesystem::path file = Folder() / "NEST.DXF";
  OutputXScale.set(25.4);
  OutputYScale.set(25.4);
  ASSERT_TRUE(ExportAamaDxfTo(file.string(), false));
  std::vector<std::string> lines = Lines(ReadFileBytes(file));
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"  0", "SECTION", "  2", "HEADER", "  9", "$INSUNITS", "  70",
                                      "4"}));
}

// The export switches the mirroring options off for its length and leaves every option as it
// was, whether or not the packed word was ever filled from the option bytes.
TEST_F(NestExportTest, AamaDxfLeavesTheOptionsAsTheyWereWhateverTheWordHeld) {
  AddRectangle(254, 127, {0, 0}, 1, 0);
  const prefs::ByteField options[] = {LMarkOption,        VacuumOption,     FramingOption,
                                      NegativeHomeOption, NegativeXOption,  KnifeUpSensorOption,
                                      PneumaticPen,       FabricToRailSide, StraightBlade};
  struct Case {
    uint16_t bytes; // bit i: option i on
    uint16_t word;  // the packed word as it stands before the export
  };
  for (Case c : {Case{0x020, 0}, Case{0x1ff, 0}, Case{0x018, 0x001}, Case{0x000, 0x1ff},
                 Case{0x0a5, 0x0a5}}) {
    for (int i = 0; i < 9; ++i)
      options[i].set((c.bytes >> i) & 1u);
    MachineOptions.set(c.word);
    ASSERT_TRUE(ExportAamaDxfTo((Folder() / "NEST.DXF").string(), false));
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(options[i].get(), (c.bytes >> i) & 1u) << "option " << i << " of " << c.bytes;
    EXPECT_EQ(MachineOptions.get(), c.word);
  }
}

TEST_F(NestExportTest, ClockwiseArcsAreWrittenFromBelow) {
  std::filesystem::path file = Folder() / "ARC.DXF";
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(file.string(), true));
  WriteDxfPair("  0", "SECTION");
  WriteDxfPair("  2", "ENTITIES");
  // A half circle over the top from (0, 0) to (50.8, 0), clockwise about (25.4, 0).
  WriteDxfArc({25.4, 0}, {0, 0}, {50.8, 0}, true, "CUT", "1");
  WriteDxfPair("  0", "ENDSEC");
  WriteDxfPair("  0", "EOF");
  CloseTxtFile();
  std::vector<std::string> lines = Lines(ReadFileBytes(file));
  std::vector<std::string> arc(lines.begin() + 4, lines.begin() + 28);
  EXPECT_EQ(arc,
            (std::vector<std::string>{
                "  0",  "ARC",      "  8",  "CUT",      " 62",  "1",        " 66", "1",
                " 210", "0.0",      " 220", "0.0",      " 230", "-1",       " 10", "-1.000000",
                " 20",  "0.000000", " 40",  "1.000000", " 50",  "0.000000", " 51", "180.000000"}));
  DxfAudit audit = AuditDxf(file);
  ASSERT_EQ(audit.status, 0) << audit.out;
  EXPECT_EQ(audit.errors, 0) << audit.out;
  const RealRect& box = audit.box;
  EXPECT_NEAR(box.xMin, 0, 1e-6);
  EXPECT_NEAR(box.xMax, 2, 1e-6);
  EXPECT_NEAR(box.yMin, 0, 1e-6);
  EXPECT_NEAR(box.yMax, 1, 1e-6); // over the top, as the arc runs
}

TEST_F(NestExportTest, CirclesOfUnequalScalesArePolylines) {
  Panel2D* panel = AddRectangle(254, 254, {0, 0}, 1, 0);
  Curve* last = panel->firstCurve;
  while (last->next)
    last = last->next;
  Curve* circle = newCurvePtr(CircleCurveType, 0, 0, 0, 0, 0, 10, 0, nullptr);
  InsertCurveAfter(circle, last);
  circle->startPoint = {127, 127};
  circle->setRadius(25.4);
  for (double yScale : {1.0, 2.0}) {
    OutputYScale.set(yScale);
    std::filesystem::path file = Folder() / "NEST.DXF";
    ASSERT_TRUE(ExportAamaDxfTo(file.string(), false));
    std::vector<std::string> lines = Lines(ReadFileBytes(file));
    int circles = 0, polylines = 0;
    for (const std::string& l : lines) {
      circles += l == "CIRCLE";
      polylines += l == "POLYLINE";
    }
    EXPECT_EQ(circles, yScale == 1 ? 1 : 0);
    EXPECT_EQ(polylines, yScale == 1 ? 4 : 5); // the four sides, and the circle's points
  }
}

// Row 6: a numbered panel's label, placed by the plot job's label layout, becomes the NTV
// text record and stroke-font lines of the drawing layer in the panel's block.
TEST_F(NestExportTest, PanelLabelsGoThroughTheLabelLayout) {
  AddRectangle(254, 127, {0, 0}, 7, 0);
  NumberSeamedPanels.set(0);
  for (uint8_t numbering : {0, 1}) {
    NumberUnseamedPanels.set(numbering);
    std::filesystem::path ntv = Folder() / "NEST.NTV";
    ASSERT_TRUE(ExportNtvTo(ntv.string()));
    std::vector<std::string> lines = Lines(ReadFileBytes(ntv));
    auto text = std::find(lines.begin(), lines.end(), "1A T 0 P 0 0 0");
    ASSERT_EQ(text != lines.end(), numbering == 1);
    if (numbering) {
      ASSERT_NE(text + 1, lines.end());
      EXPECT_EQ(text[1].rfind("A 1 7  (", 0), 0u) << text[1];
      EXPECT_EQ(text[2], "0"); // the label is the panel's last record
    }

    std::filesystem::path dxf = Folder() / "NEST.DXF";
    ASSERT_TRUE(ExportAamaDxfTo(dxf.string(), false));
    std::vector<std::string> groups = Lines(ReadFileBytes(dxf));
    size_t block = 0, end = 0, ink = 0;
    for (size_t i = 0; i + 2 < groups.size(); ++i) {
      if (groups[i] == "BLOCK" && !block) block = i;
      if (groups[i] == "ENDBLK" && !end) end = i;
      if (groups[i] == "LINE" && groups[i + 2] == "DRAW" && !ink) ink = i;
    }
    EXPECT_EQ(ink != 0, numbering == 1);
    if (numbering) {
      EXPECT_TRUE(ink > block && ink < end);
    }
    DxfAudit audit = AuditDxf(dxf);
    ASSERT_EQ(audit.status, 0) << audit.out;
    EXPECT_EQ(audit.errors, 0) << audit.out;
    const RealRect& box = audit.box;
    // The label lies inside the panel: the extents stay the nest's.
    EXPECT_NEAR(box.xMin, 0, 1e-3);
    EXPECT_NEAR(box.xMax, 10, 1e-3);
    EXPECT_NEAR(box.yMax, 5, 1e-3);
  }
}

// The exports ask for their file: the nest's name is proposed, the name chosen is kept
// without its extension, and Cancel writes nothing.
TEST_F(NestExportTest, PlotOtherNtvAsksForTheFile) {
  AddRectangle(254, 127, {0, 0}, 1, 0);
  InstallNestExports();
  std::filesystem::path dir = Folder();
  NestFileName.set((dir / "MAIN.PLT").string());
  NestDocStatus.untitled = 0;
  MachineType.set(6);
  ScreenPlotOnly.set(1);
  std::string proposed;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& d = dynamic_cast<TNestFileDialog&>(f);
        proposed = d.Dialog->selectedFiles().value(0).toStdString();
        d.Choose({(dir / "OUT.ntv").string()});
      },
      "TNestFileDialog");
  PlotOtherClick();
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  EXPECT_EQ(std::filesystem::path(proposed).filename(), "MAIN.ntv");
  EXPECT_EQ(ExportName(), (dir / "OUT").string());
  ASSERT_TRUE(std::filesystem::exists(dir / "OUT.NTV"));
  EXPECT_EQ(Lines(ReadFileBytes(dir / "OUT.NTV")).front(), "A 6 tt.ntv 1 1 0 0 0 0");
  EXPECT_EQ(MachineType.get(), 6);
  EXPECT_EQ(ScreenPlotOnly.get(), 1);

  std::filesystem::remove(dir / "OUT.NTV");
  uitest::AnswerCancel();
  PlotOtherClick();
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.NTV"));
}

// "Plot Other : DXF": with "AAMA" the block export, otherwise the whole plot job written to
// frame files by the DXF cutter's writer; both are read and audited by ezdxf.
TEST_F(NestExportTest, PlotOtherDxfWritesFilesAnIndependentReaderAccepts) {
  // Clear of the fabric's start, where the frames begin.
  AddRectangle(254, 127, {25.4, 25.4}, 1, 0);
  AddRectangle(254, 127, {533.4, 279.4}, 2, 0);
  std::filesystem::path dir = Folder();
  NestFileName.set((dir / "MAIN.PLT").string());
  MachineType.set(6);
  // The job runs with the settings as they stand, without the plot dialog.
  PlotDialogRunner dialog = RunPlotDialogHook;
  RunPlotDialogHook = nullptr;
  for (bool aama : {true, false}) {
    AamaOutput.set(aama);
    uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("Ok")->click(); }, "TDXFDia");
    std::string chosen = (dir / (aama ? "AAMA.dxf" : "JOB.dxf")).string();
    uitest::Answer([&](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({chosen}); },
                   "TNestFileDialog");
    PlotOtherDXF1Click();
    EXPECT_EQ(uitest::PendingAnswers(), 0u) << aama;
    EXPECT_EQ(MachineType.get(), 6);
    std::filesystem::path file = dir / (aama ? "AAMA.DXF" : "JOB-1.DXF");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(ExportName(), (dir / (aama ? "AAMA" : "JOB")).string());
    DxfAudit audit = AuditDxf(file);
    ASSERT_EQ(audit.status, 0) << audit.out;
    EXPECT_EQ(audit.errors, 0) << audit.out;
    const RealRect& box = audit.box;
    // Both ways the nest in inches: 1 to 31 along, 1 to 16 across.
    EXPECT_NEAR(box.xMin, 1, 0.01) << aama;
    EXPECT_NEAR(box.yMin, 1, 0.01) << aama;
    EXPECT_NEAR(box.xMax, 31, 0.01) << aama;
    EXPECT_NEAR(box.yMax, 16, 0.01) << aama;
  }
  RunPlotDialogHook = dialog;
}

// A whole plot job of the nest for an HP-GL plotter, as "Plot" starts it: hp2xx reads what
// reached the plotter without a complaint and its picture spans the nest.
TEST_F(NestExportTest, APlotJobReadByHp2xxSpansTheNest) {
  XScale.set(40);
  YScale.set(40);
  PlotTwoPanels(6);
  EXPECT_EQ(sent.rfind("IN;", 0), 0u) << sent.substr(0, 40);
  Hp2xxReading hp = ReadWithHp2xx(sent, Folder());
  ASSERT_EQ(hp.status, 0) << hp.log;
  ASSERT_EQ(hp.ranges, 1) << hp.log;
  EXPECT_EQ(hp.unexpected, 0) << hp.log;
  const RealRect& r = hp.range;
  // 40 plotter units a millimetre: 25.4 to 787.4 mm along, 25.4 to 406.4 across.
  EXPECT_NEAR(r.xMin, 1016, 2);
  EXPECT_NEAR(r.yMin, 1016, 2);
  EXPECT_NEAR(r.xMax, 31496, 2);
  EXPECT_NEAR(r.yMax, 16256, 2);
}

// A whole plot job of the nest for an ANC machine, as "Plot" starts it: the npm G-code
// reader decodes a path whose drawn ends all lie on the panels' outlines, spanning the nest.
TEST_F(NestExportTest, APlotJobDecodedByAGcodeReaderFollowsTheNest) {
  PlotTwoPanels(1);
  ASSERT_FALSE(sent.empty());
  int status = 0;
  std::string out = DecodeGcode(sent, Folder(), status);
  ASSERT_EQ(status, 0) << out;
  // Back from the machine's axes to the table's, as for the writer's own path.
  auto table = [](double mx, double my) { return Point2D{my, 1000 - mx}; };
  const RealRect rects[] = {{25.4, 25.4, 279.4, 152.4}, {533.4, 279.4, 787.4, 406.4}};
  auto onOutline = [&](Point2D p) {
    for (const RealRect& r : rects) {
      bool inX = p.x > r.xMin - 0.01 && p.x < r.xMax + 0.01;
      bool inY = p.y > r.yMin - 0.01 && p.y < r.yMax + 0.01;
      if (inX && inY &&
          (std::fabs(p.x - r.xMin) < 0.01 || std::fabs(p.x - r.xMax) < 0.01 ||
           std::fabs(p.y - r.yMin) < 0.01 || std::fabs(p.y - r.yMax) < 0.01))
        return true;
    }
    return false;
  };
  RealRect span{1e9, 1e9, -1e9, -1e9};
  std::istringstream lines(out);
  int drawn = 0;
  for (std::string line; std::getline(lines, line);) {
    char kind = 0;
    double ax, ay, bx, by;
    if (std::sscanf(line.c_str(), "%c %lf %lf %lf %lf", &kind, &ax, &ay, &bx, &by) != 5) continue;
    Point2D a = table(ax, ay), b = table(bx, by);
    // Moves run between the outlines; only a drawn segment has both ends on one.
    if (!onOutline(a) || !onOutline(b)) continue;
    ++drawn;
    for (Point2D p : {a, b}) {
      span.xMin = std::min(span.xMin, p.x);
      span.yMin = std::min(span.yMin, p.y);
      span.xMax = std::max(span.xMax, p.x);
      span.yMax = std::max(span.yMax, p.y);
    }
  }
  EXPECT_GE(drawn, 8) << out;
  EXPECT_NEAR(span.xMin, 25.4, 0.01) << out;
  EXPECT_NEAR(span.yMin, 25.4, 0.01);
  EXPECT_NEAR(span.xMax, 787.4, 0.01);
  EXPECT_NEAR(span.yMax, 406.4, 0.01);
}

TEST_F(NestExportTest, NamesOfTheExportFile) {
  EXPECT_EQ(ExportProposedName("/loft/sails/MAIN.PLT", false), "MAIN");
  EXPECT_EQ(ExportProposedName("/loft/sails/MAIN.PLT", true), "untitled");
  EXPECT_EQ(ExportChosenName("/out/MAIN.ntv", "ntv"), "/out/MAIN");
}

// The sheet lists (a seamed panel's envelope) hold sheet points as they stand: both exports
// must write them where the panel lies, and the AAMA reader must find the envelope's box.
TEST_F(NestExportTest, ASeamedPanelsCutLineIsItsEnvelopeWhereItLies) {
  Panel2D* panel = AddRectangle(254, 127, {508, 254}, 2, 10);
  const RealRect env = panel->envelopeBox;
  std::filesystem::path dxf = Folder() / "NEST.DXF";
  ASSERT_TRUE(ExportAamaDxfTo(dxf.string(), false));
  DxfAudit audit = AuditDxf(dxf);
  ASSERT_EQ(audit.status, 0) << audit.out;
  EXPECT_EQ(audit.errors, 0) << audit.out;
  const RealRect& box = audit.box;
  // The block is inserted at the sheet origin of its panel's box, so the extents are the
  // envelope's own (inches).
  EXPECT_NEAR(box.xMax - box.xMin, (env.xMax - env.xMin) / 25.4, 1e-4);
  EXPECT_NEAR(box.yMax - box.yMin, (env.yMax - env.yMin) / 25.4, 1e-4);

  std::filesystem::path ntv = Folder() / "NEST.NTV";
  ASSERT_TRUE(ExportNtvTo(ntv.string()));
  std::vector<std::string> lines = Lines(ReadFileBytes(ntv));
  // Points are written relative to the centre of the envelope's box.
  const double halfW = (env.xMax - env.xMin) / 2 / 25.4, halfH = (env.yMax - env.yMin) / 2 / 25.4;
  int points = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "1A P 1 C 0 0 0") continue;
    for (size_t j = i + 1; j < lines.size() && lines[j].rfind("1A", 0) != 0; ++j) {
      std::string l = lines[j];
      for (size_t at = l.find('('); at != std::string::npos; at = l.find('(', at + 1)) {
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + at, "(%lf,%lf)", &x, &y), 2) << l;
        EXPECT_LE(std::fabs(x), halfW + 1e-6) << l;
        EXPECT_LE(std::fabs(y), halfH + 1e-6) << l;
        EXPECT_TRUE(std::fabs(std::fabs(x) - halfW) < 1e-5 ||
                    std::fabs(std::fabs(y) - halfH) < 1e-5)
            << "off the envelope's rectangle: " << l;
        ++points;
      }
    }
  }
  EXPECT_GE(points, 4);
}

// A spline arc inside a panel goes out as an ARC with the plot job's centre; one as flat as
// a 30 m radius goes as points.
TEST_F(NestExportTest, SplineArcsAreArcsUpToThirtyMetres) {
  struct Case {
    double middle; // the middle point's height over the chord, in chord lengths
    int arcs;
  } cases[] = {{0.5, 1}, {-0.25, 1}, {0.3e-3, 0}};
  for (const Case& k : cases) {
    KillPanelList(NestList);
    Panel2D* panel = AddRectangle(254, 254, {0, 0}, 1, 0);
    Curve* last = findLastCurve(panel->firstCurve);
    Curve* arc = newCurvePtr(SplineCurveType, 0, 0, 0, 3, 0, 0, 0, nullptr);
    for (Point2D p : {Point2D{0, 0}, Point2D{0.5, k.middle}, Point2D{1, 0}})
      AddPtToLineCurve(*CurvePoints(arc), p, true);
    FitSpline(arc->spline);
    arc->startPoint = {77, 127};
    arc->endPoint = {177, 127};
    InsertCurveAfter(arc, last);
    std::filesystem::path file = Folder() / "NEST.DXF";
    ASSERT_TRUE(ExportAamaDxfTo(file.string(), false));
    std::vector<std::string> lines = Lines(ReadFileBytes(file));
    int arcs = 0, polylines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == "POLYLINE") ++polylines;
      if (lines[i] != "ARC") continue;
      ++arcs;
      for (size_t j = i; j + 1 < lines.size() && lines[j] != "SEQEND"; ++j)
        if (lines[j] == " 40") { // radius of the circle through the three points, inches
          const double h = std::fabs(k.middle) * 100, r = (50 * 50 + h * h) / (2 * h);
          EXPECT_NEAR(std::stod(lines[j + 1]), r / 25.4, 1e-5) << k.middle;
        }
    }
    EXPECT_EQ(arcs, k.arcs) << k.middle;
    EXPECT_EQ(polylines, 4 + 1 - k.arcs) << k.middle;
  }
}

} // namespace
