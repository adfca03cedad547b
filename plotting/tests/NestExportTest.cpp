#include "plotting/NestExport.h"

#include <sstream>

#include "WriterFixture.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"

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
    Panel2D* panel = NewPanel2D();
    panel->origin = origin;
    panel->panelNumber = static_cast<uint16_t>(number);
    std::vector<Point2D> c{{0, 0}, {w, 0}, {w, h}, {0, h}};
    Curve* last = nullptr;
    for (size_t i = 0; i < c.size(); ++i) {
      Curve* side = NewStraightLineCurve(c[i], c[(i + 1) % c.size()]);
      side->isOutline = 1;
      side->outerSeam = seam;
      if (last)
        InsertCurveAfter(side, last);
      else
        panel->firstCurve = side;
      last = side;
    }
    AddPanelToList(panel, false);
    UpdatePanelEnvelopes(panel, 0);
    return panel;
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
  std::vector<std::string> expected{"1A L 0 P 0 0 0",
                                    "A (-0.236220,0.000000)  (0.236220,0.000000) 0 0",
                                    "1A L 0 P 0 0 0",
                                    "A (0.000000,-0.236220)  (0.000000,0.236220) 0 0",
                                    "1A C 0 C 0 0 0",
                                    "A (1.000000,0.000000) 2.000000 0 0",
                                    "1A T 0 P 0 0 0",
                                    "A 2 12  (0.803150,-0.098425) 0.196850 0 0.000000 0 0 0 0"};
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
    int status = 0;
    std::string out =
        RunCommand("/usr/bin/python3 '" + TestsDir + "dxf_audit.py' '" + file.string() + "' 2>&1",
                   status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    int errors = -1;
    RealRect box{};
    in >> errors >> box.xMin >> box.yMin >> box.xMax >> box.yMax;
    EXPECT_EQ(errors, 0) << out;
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
            (std::vector<std::string>{"  0", "SECTION", "  2", "HEADER", "  9", "$INSUNITS",
                                      "  70", "4"}));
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
  EXPECT_EQ(arc, (std::vector<std::string>{"  0", "ARC", "  8", "CUT", " 62", "1", " 66", "1",
                                           " 210", "0.0", " 220", "0.0", " 230", "-1", " 10", "-1.000000", " 20", "0.000000",
                                           " 40", "1.000000", " 50", "0.000000", " 51",
                                           "180.000000"}));
  int status = 0;
  std::string out =
      RunCommand("/usr/bin/python3 '" + TestsDir + "dxf_audit.py' '" + file.string() + "' 2>&1",
                 status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream in(out);
  int errors = -1;
  RealRect box{};
  in >> errors >> box.xMin >> box.yMin >> box.xMax >> box.yMax;
  EXPECT_EQ(errors, 0) << out;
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
  circle->radius = 25.4;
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

TEST_F(NestExportTest, NamesOfTheExportFile) {
  EXPECT_EQ(ExportProposedName("/loft/sails/MAIN.PLT", false), "MAIN");
  EXPECT_EQ(ExportProposedName("/loft/sails/MAIN.PLT", true), "untitled");
  EXPECT_EQ(ExportChosenName("/out/MAIN.ntv", "ntv"), "/out/MAIN");
}

} // namespace
