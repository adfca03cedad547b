/*
 * Drives the plot writers that produce text files and compares what they leave on disk with the
 * expected text, line for line, or with the findings of an outside DXF reader. A test opens the
 * file with Begin, calls a writer's free functions in the order of a plot job, and takes the
 * finished bytes from End. Those functions are handed no file or plot object: the open text file,
 * the tool in use and the pen position are shared state. The order of calls therefore decides the
 * output, since a line starts at the point sent last and lands on the layer of the tool switched
 * on last.
 */
#include <sstream>

#include "WriterFixture.h"
#include "core/Filing.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/DxfCutter.h"
#include "plotting/VerarovWriter.h"

namespace {

// Holds the path of the one file under test, which Begin sets and End reads back, so the two are
// called as a pair.
class FileWriterTest : public WriterTest {
protected:
  // Opens the frame's text file as the frame-file code does.
  std::filesystem::path Begin(const std::string& name) {
    file = Folder() / name;
    FileReading = false;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(RewriteFileChecked(file.string(), true));
    return file;
  }
  // Closes before reading, so that the comparison sees the complete file.
  std::string End() {
    CloseTxtFile();
    return ReadFileBytes(file);
  }
  std::filesystem::path file;
};

TEST_F(FileWriterTest, VerarovLinesArePostfixCommandsInWholeUnits) {
  MachineType.set(8);
  KnifeActiveFlag.set(1);
  Begin("JOB-1.UC");
  VerarovStartPlot();
  ASSERT_TRUE(VerarovOpen(3000, 1600));
  VerarovPenUp();
  VerarovSendPoint({1200.4, 349.6});
  VerarovKnifeOn();
  VerarovSendPoint({-0.4, 1.5});
  // A delay is written as a tenth of the value passed: 250 becomes 25, while 4 becomes 0 and still
  // gets its line.
  VerarovDelay(250);
  VerarovDelay(4);
  VerarovKnifeOff();
  VerarovPenDown();
  VerarovEndPlot();
  EXPECT_EQ(End(), "start_plot\r\n1 penup\r\n1200 350 acut\r\n0 pendown\r\n0 2 acut\r\n"
                   "25 delay\r\n0 delay\r\n0 penup\r\n1 pendown\r\nend_plot\r\n");
  // The remembered position is the exact point last sent, not the rounded one in the file, so
  // rounding errors do not build up in it.
  Point2D p;
  VerarovGetPenLoc(p);
  EXPECT_EQ(p.x, -0.4);
  EXPECT_EQ(p.y, 1.5);
}

// Panel names come from imported files; none of them may end the comment they are written
// in or start a line of commands of its own.
TEST_F(FileWriterTest, VerarovLabelsStayOneComment) {
  MachineType.set(7);
  KnifeActiveFlag.set(1);
  Begin("JOB-1.UC");
  VerarovKnifeOn(); // the plotter has no knife
  // The inner comment marks and line breaks are dropped and the gaps closed to single spaces, so
  // the acut text stays inside the comment and cannot move the plotter.
  VerarovLabel("/* sail panel 3 jib */\r\n100 100 acut\r\n/* follows */");
  VerarovLabel("/* sail panel 4 plain follows */");
  EXPECT_EQ(End(), "/* sail panel 3 jib 100 100 acut follows */\r\n"
                   "/* sail panel 4 plain follows */\r\n");
}

// Begin still creates the file, so the result is an empty file.
TEST_F(FileWriterTest, ScreenPlotWritesNoLineAndNoGroup) {
  ScreenPlotOnly.set(1);
  Begin("JOB-1.DXF");
  VerarovStartPlot();
  DxfCutterHeader();
  DxfCutterOpen(3000, 1600);
  DxfCutterPenDown();
  DxfCutterSendPoint({10, 10});
  DxfCutterFooter();
  EXPECT_EQ(End(), "");
}

// DXF puts each group code and its value on lines of their own, so the lists below read as code,
// value, code, value.
std::string Groups(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines)
    s += std::string(l) + "\r\n";
  return s;
}

// Points go in as millimetres and come out as inches with three decimals: 254 gives 10.000. The
// polyline's first vertex is the position before the block, 508,254, written as 20.000, 10.000.
TEST_F(FileWriterTest, DxfCutterWritesInchesOnItsTwoLayers) {
  Begin("JOB-1.DXF");
  DxfCutterHeader();
  ASSERT_TRUE(DxfCutterOpen(3000, 1600));
  DxfCutterSendPoint({254, 0}); // a move: no entity, but the next line starts here
  DxfCutterPenDown();
  DxfCutterSendPoint({508, 254});
  DxfCutterKnifeOn();
  DxfCutterBeginBlock();
  DxfCutterSendPoint({508, 508});
  DxfCutterSendPoint({254, 508});
  DxfCutterEndBlock();
  DxfCutterFooter();
  EXPECT_EQ(End(), Groups({"  0", "SECTION",  "  2", "HEADER", "  0", "ENDSEC", "  0", "SECTION",
                           "  2", "ENTITIES", "  0", "LINE",   "  8", "INK",    " 62", "3",
                           " 10", "10.000",   " 20", "0.000",  " 11", "20.000", " 21", "10.000",
                           "  0", "POLYLINE", "  8", "CUT",    " 62", "1",      " 66", "  1",
                           "  0", "VERTEX",   "  8", "L",      " 10", "20.000", " 20", "10.000",
                           "  0", "VERTEX",   "  8", "L",      " 10", "20.000", " 20", "20.000",
                           "  0", "VERTEX",   "  8", "L",      " 10", "10.000", " 20", "20.000",
                           "  0", "SEQEND",   "  0", "ENDSEC", "  0", "EOF"}));
}

TEST_F(FileWriterTest, ZktWritesMillimetresWithItsLayerTable) {
  // A scale other than 1 shows that the coordinates ignore it: 10.5 is still written as 10.5000.
  XScale.set(0.05);
  Begin("JOB-1.DXF");
  ZktHeader();
  // No point is sent before the block, so its first vertex is the origin.
  ASSERT_TRUE(ZktOpen(3000, 1600));
  ZktPenDown();
  ZktBeginBlock();
  ZktSendPoint({10.5, 20});
  ZktEndBlock();
  ZktPenUp();
  ZktKnifeOn();
  ZktSendPoint({1.25, 0});
  ZktFooter();
  EXPECT_EQ(End(),
            Groups({"  0", "SECTION",  "  2", "HEADER",   "  0", "ENDSEC",   "  0", "SECTION",
                    "  2", "TABLES",   "  0", "TABLE",    "  2", "LAYER",    " 70", "255",
                    "  0", "LAYER",    "  2", "plotting", " 70", "0",        " 62", "250",
                    "  0", "LAYER",    "  2", "cutting",  " 70", "0",        " 62", "250",
                    "  0", "ENDTAB",   "  0", "ENDSEC",   "  0", "SECTION",  "  2", "BLOCKS",
                    "  0", "ENDSEC",   "  0", "SECTION",  "  2", "ENTITIES", "  0", "POLYLINE",
                    "  8", "plotting", " 62", "163",      " 66", "  1",      "  0", "VERTEX",
                    "  8", "plotting", " 62", "163",      " 10", "0.0000",   " 20", "0.0000",
                    "  0", "VERTEX",   "  8", "plotting", " 62", "163",      " 10", "10.5000",
                    " 20", "20.0000",  "  0", "SEQEND",   "  0", "LINE",     "  8", "cutting",
                    " 62", "1",        " 10", "10.5000",  " 20", "20.0000",  " 11", "1.2500",
                    " 21", "0.0000",   "  0", "ENDSEC",   "  0", "EOF"}));
}

// Debian's DXF library reads and audits what both cutters get, and finds the nest's extents.
TEST_F(FileWriterTest, AnIndependentReaderAuditsBothCuttersFiles) {
  // Without Python the test fails here instead of passing with nothing audited.
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/python3"));
  struct Writer {
    const char* name;
    void (*header)();
    void (*footer)();
    bool (*open)(double, double);
    void (*penDown)();
    void (*knifeOn)();
    void (*knifeOff)();
    void (*begin)();
    void (*end)();
    void (*point)(const Point2D&);
    // Converts the nest's millimetres to the units of the file, for the expected extents below.
    double unitsPerMm;
  } writers[] = {{"cutter.dxf", DxfCutterHeader, DxfCutterFooter, DxfCutterOpen, DxfCutterPenDown,
                  DxfCutterKnifeOn, DxfCutterKnifeOff, DxfCutterBeginBlock, DxfCutterEndBlock,
                  DxfCutterSendPoint, 0.03937},
                 {"zkt.dxf", ZktHeader, ZktFooter, ZktOpen, ZktPenDown, ZktKnifeOn, ZktKnifeOff,
                  ZktBeginBlock, ZktEndBlock, ZktSendPoint, 1}};
  // A nest of two panels: a cut square run as a polyline, a pen line and a lone cut line.
  for (const Writer& w : writers) {
    Begin(w.name);
    w.header();
    w.open(3000, 1600);
    // No tool is on yet, so this is only a move. Were it drawn from the origin, the lower bounds
    // would be 0 and not 100.
    w.point({100, 100});
    w.knifeOn();
    w.begin();
    for (Point2D p : {Point2D{900, 100}, {900, 700}, {100, 700}, {100, 100}})
      w.point(p);
    w.end();
    w.knifeOff();
    w.point({1000, 150});
    w.penDown();
    w.point({1400, 650});
    w.knifeOn();
    w.point({1500, 650});
    w.begin(); // a run with nothing drawn still ends with its SEQEND
    w.end();
    w.footer();
    // The returned text is not needed, but the file must be closed before the audit reads it.
    End();
    DxfAudit audit = AuditDxf(file);
    ASSERT_EQ(audit.status, 0) << audit.out;
    EXPECT_EQ(audit.errors, 0) << w.name << "\n" << audit.out;
    const RealRect& box = audit.box;
    double f = w.unitsPerMm;
    EXPECT_NEAR(box.xMin, 100 * f, 1e-3) << w.name;
    EXPECT_NEAR(box.yMin, 100 * f, 1e-3) << w.name;
    // The right edge comes from the lone cut line ending at 1500, the top from the square at 700.
    // In inches that is 59.055 and 27.559.
    EXPECT_NEAR(box.xMax, 1500 * f, 1e-3) << w.name;
    EXPECT_NEAR(box.yMax, 700 * f, 1e-3) << w.name;
  }
}

} // namespace
