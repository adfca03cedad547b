/*
 * Checks the HP-GL and strip-file import from single commands up to finished panels. The command
 * tests run one section through the fixture's Parse and compare the curves left in ImportCurves,
 * while the file tests call ReadHPGLFile, ReadExtendedHPGLFile or ImportHPGL and look at the
 * panels in NestList, by which time ImportCurves must be empty again. Settings, hooks, work lists
 * and nest are globals, so a test sets HPSettings before it reads, and empties the nest before it
 * counts the panels of a further import. Two independent yardsticks back the hand-written cases:
 * ReferenceList for reading numbers and the hp2xx program for the size of whole plots.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefImport.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"

namespace {

// Copies the points, so the result stays usable after the curve is gone. A curve without a point
// array gives an empty vector, which fails a size check instead of being read through null.
std::vector<Point2D> Points(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a ? std::vector<Point2D>(a->points, a->points + a->count) : std::vector<Point2D>{};
}

// The vector holds the list's own nodes, not copies; a null head gives an empty vector.
std::vector<Curve*> Curves(Curve* head) {
  std::vector<Curve*> out;
  for (Curve* c = head; c; c = c->next)
    out.push_back(c);
  return out;
}

// The preference record, the HP-GL settings and the nest are put back after each test.
class HPGLTest : public TextImportTest {
protected:
  void SetUp() override {
    TextImportTest::SetUp();
    savedSettings_ = HPSettings;
    HPSettings = HPImportSettings{};
    savedDialog_ = HPPrefDialog;
    savedWindow_ = HPReadingWindow;
    HPPrefDialog = nullptr;
    HPReadingWindow = nullptr;
    ResetImportWork();
  }
  // Runs in the opposite order to SetUp: the work lists and the nest are emptied and the globals
  // put back while the base fixture is still standing.
  void TearDown() override {
    ResetImportWork();
    KillPanelList(NestList);
    HPSettings = savedSettings_;
    HPPrefDialog = savedDialog_;
    HPReadingWindow = savedWindow_;
    TextImportTest::TearDown();
  }
  // Parses one section and returns what it drew.
  std::vector<Curve*> Parse(const std::string& text) {
    // The text is stored in the fixture, so it outlives the whole read. The curves handed back are
    // the nodes of ImportCurves, so a test must finish with them before its next Parse resets that
    // list.
    text_ = text;
    ResetImportWork();
    ResetHPState();
    HPColourList.clear();
    BeginHPGLText(text_);
    // Zeroed before each read so that a section number seen afterwards comes from this text: a
    // refused label leaves 0 here, LB12 in a label flavour leaves 12.
    section_ = 0;
    ReadHPGLCurves(section_);
    return Curves(ImportCurves);
  }
  static std::string WriteFile(const std::string& name, const std::string& text) {
    return WriteInput(name, text);
  }

  std::string text_;
  int section_ = 0;
  HPImportSettings savedSettings_;
  HPPrefDialogRoutine savedDialog_ = nullptr;
  HPReadingRoutine savedWindow_ = nullptr;
};

// What one parsed curve should look like. The cases fill it by position, as in {CircleCurveType,
// {{100, 100}}, 0, PenPlot, 100}, so a new field belongs at the end. For lines and splines the
// points are the curve's full list, and contour holds the pen number in the flavours that keep it.
struct Expected {
  uint8_t type;
  std::vector<Point2D> points; // circles: the centre
  int32_t contour = 0;
  uint8_t penStyle = PenPlot;
  double radius = 0;
  double outerSeam = 0;
};

Expected LineOf(std::vector<Point2D> pts, int32_t contour = 0, uint8_t pen = PenPlot) {
  return {LineCurveType, std::move(pts), contour, pen};
}

// An ASSERT that fails here leaves this function but not the caller, so the remaining cases of a
// table still run; the two traces name the case and the curve.
void ExpectCurves(const std::vector<Curve*>& curves, const std::vector<Expected>& expected) {
  ASSERT_EQ(curves.size(), expected.size());
  for (size_t i = 0; i < curves.size(); ++i) {
    SCOPED_TRACE(i);
    const Curve* c = curves[i];
    const Expected& e = expected[i];
    EXPECT_EQ(c->curveType, e.type);
    EXPECT_EQ(c->contour, e.contour);
    EXPECT_EQ(c->penStyle, e.penStyle);
    // A circle has its centre in startPoint and its size in radius(). Its seam must be 1 whatever
    // the expected record says, so outerSeam in Expected counts for lines and splines alone.
    if (e.type == CircleCurveType) {
      EXPECT_NEAR(c->startPoint.x, e.points[0].x, 1e-9);
      EXPECT_NEAR(c->startPoint.y, e.points[0].y, 1e-9);
      EXPECT_NEAR(c->radius(), e.radius, 1e-9);
      EXPECT_EQ(c->outerSeam(), 1);
      continue;
    }
    EXPECT_EQ(c->outerSeam(), e.outerSeam);
    auto pts = Points(c);
    ASSERT_EQ(pts.size(), e.points.size());
    for (size_t k = 0; k < pts.size(); ++k) {
      // The tolerance leaves room for rounded expectations: 1000 units at 1020 per inch are
      // 24.9019608 mm, and the table's 24.90196 is within 1e-6 of that.
      EXPECT_NEAR(pts[k].x, e.points[k].x, 1e-6) << k;
      EXPECT_NEAR(pts[k].y, e.points[k].y, 1e-6) << k;
    }
    EXPECT_NEAR(c->startPoint.x, e.points.front().x, 1e-6);
    EXPECT_NEAR(c->endPoint.y, e.points.back().y, 1e-6);
  }
}

TEST_F(HPGLTest, CommandsDrawWhatTheyMean) {
  // Offset of a point 45 degrees along a circle of radius 100, about 70.71. AA0,100,90 from (0,0)
  // turns about (0,100), so its middle point is (70.71, 29.29) and its end (100,100).
  const double h = 100 * std::sqrt(0.5);
  // One command text with the settings it is read under. By default 40 units make 1 mm, so 4000
  // becomes 100. Under IP0,0,4000,4000 and SC0,100,0,100 one user unit spans 40 plotter units, and
  // PD50 becomes 50 mm; with the saved units switched off, the same 50 is 50/40 = 1.25 mm. Points
  // in line with their neighbours are not kept, which is why some moves in two steps expect a
  // single line of two points.
  struct Case {
    const char* name;
    std::function<void()> settings;
    const char* text;
    std::vector<Expected> curves;
  } cases[] = {
      {"absolute pens, 1016/inch, corner break",
       [] {},
       "IN;SP1;PU0,0;PD4000,0,4000,4000;",
       {LineOf({{0, 0}, {100, 0}}, 1), LineOf({{100, 0}, {100, 100}}, 1)}},
      {"relative pens",
       [] { HPSettings.units = HPPerMm; },
       "PR;PU10,10;PD10,0;",
       {LineOf({{10, 10}, {20, 10}})}},
      {"blanks separate pairs",
       [] { HPSettings.units = HPPerMm; },
       "PD 1,2 3,4;",
       {LineOf({{0, 0}, {1, 2}}), LineOf({{1, 2}, {3, 4}})}},
      {"a pair that does not read is skipped",
       [] { HPSettings.units = HPPerMm; },
       "PD1,1,3;PD2,2;",
       {LineOf({{0, 0}, {2, 2}})}},
      {"the last number of the file counts",
       [] { HPSettings.units = HPPerMm; },
       "PD10,10",
       {LineOf({{0, 0}, {10, 10}})}},
      {"full circle with the pen down",
       [] { HPSettings.units = HPPerMm; },
       "PU0,100;PD;AA100,100,360;",
       {{CircleCurveType, {{100, 100}}, 0, PenPlot, 100}}},
      {"no arc with the pen up",
       [] { HPSettings.units = HPPerMm; },
       "PU0,100;AA100,100,360;PD;",
       {}},
      {"absolute arc, then on from its end",
       [] { HPSettings.units = HPPerMm; },
       "PU0,0;PD;AA0,100,90;PD110,100;",
       {{SplineCurveType, {{0, 0}, {h, 100 - h}, {100, 100}}}, LineOf({{100, 100}, {110, 100}})}},
      {"relative arc with a chord parameter",
       [] { HPSettings.units = HPPerMm; },
       "PU0,0;PD;AR100,0,-180,5;PD200,10;",
       {{SplineCurveType, {{0, 0}, {100, 100}, {200, 0}}}, LineOf({{200, 0}, {200, 10}})}},
      {"circle at the pen, up or down",
       [] { HPSettings.units = HPPerMm; },
       "PU50,50;CI25,5;",
       {{CircleCurveType, {{50, 50}}, 0, PenPlot, 25}}},
      {"pens out of range are ignored",
       [] { HPSettings.units = HPPerMm; },
       "SP2;SP0;SP40000;PD1,0;",
       {LineOf({{0, 0}, {1, 0}}, 2)}},
      {"arcs carry their pen",
       [] { HPSettings.units = HPPerMm; },
       "SP3;PU0,100;PD;AA100,100,360;",
       {{CircleCurveType, {{100, 100}}, 3, PenPlot, 100}}},
      {"saved units from IP and SC",
       [] { HPSettings.useSavedUnits = true; },
       "IP0,0,4000,4000;SC0,100,0,100;PU0,0;PD50,0;",
       {LineOf({{0, 0}, {50, 0}})}},
      {"IP and SC without the setting",
       [] {},
       "IP0,0,4000,4000;SC0,100,0,100;PU0,0;PD50,0;",
       {LineOf({{0, 0}, {1.25, 0}})}},
      {"a frame of no size gives no scale",
       [] { HPSettings.useSavedUnits = true; },
       "IP0,0,0,4000;SC0,100,0,100;PD40,0;",
       {LineOf({{0, 0}, {1, 0}})}},
      {"1020/inch",
       [] { HPSettings.units = HP1020PerInch; },
       "PD1000,0;",
       {LineOf({{0, 0}, {24.90196, 0}})}},
      {"units/mm",
       [] {
         HPSettings.units = HPUnitsPerMm;
         // 80 units at 8 per mm give the expected 10 mm.
         HPSettings.unitsPerMm = 8;
       },
       "PD80,0;",
       {LineOf({{0, 0}, {10, 0}})}},
      {"frame ignored",
       [] { HPSettings.units = HPPerMm; },
       "PD10,0;FR;PD20,0;",
       {LineOf({{0, 0}, {10, 0}})}},
      {"frame passed over",
       [] {
         HPSettings.units = HPPerMm;
         // With the default setting, reading stops at FR and the line ends at 10. Here drawing
         // goes on behind it, and as the second move continues in the same direction, both become
         // one line from 0 to 20.
         HPSettings.ignoreFrame = false;
       },
       "PD10,0;FR;PD20,0;",
       {LineOf({{0, 0}, {20, 0}})}},
      {"Solmek pens",
       [] {
         HPSettings.units = HPPerMm;
         // In this flavour the pen chooses curve type and pen style, not the contour, which stays
         // 0: 1 is a plotted line, 2 a plotted spline, 3 a cut line and 4 a cut spline.
         HPSettings.flavour = HPSolmek;
       },
       "SP2;PD10,0;SP3;PD10,10;SP4;PD20,10;SP1;PD30,10;",
       {{SplineCurveType, {{0, 0}, {10, 0}}},
        LineOf({{10, 0}, {10, 10}}, 0, PenCut),
        {SplineCurveType, {{10, 10}, {20, 10}}, 0, PenCut},
        LineOf({{20, 10}, {30, 10}})}},
      {"Other: the cut pen",
       [] {
         HPSettings.units = HPPerMm;
         HPSettings.flavour = HPOther;
         // Pen 3 now draws in the cut style and other pens in the plot style; neither number
         // reaches the contour.
         HPSettings.cutPen = 3;
       },
       "SP3;PD10,0;SP1;PD10,10;",
       {LineOf({{0, 0}, {10, 0}}, 0, PenCut), LineOf({{10, 0}, {10, 10}})}},
      {"Extended: internal cut lines",
       [] {
         HPSettings.units = HPPerMm;
         HPSettings.flavour = HPExtended;
         // Needed together with cutPen: the line of pen 3 turns into a cut line, yet keeps 3 as
         // its contour. The next case leaves this switch off and gets a plotted line from the same
         // pen.
         HPSettings.internalCutLines = true;
         HPSettings.cutPen = 3;
       },
       "SP3;PD10,0;SP1;PD10,10;",
       {LineOf({{0, 0}, {10, 0}}, 3, PenCut), LineOf({{10, 0}, {10, 10}}, 1)}},
      {"Extended: cut pen without internal cut lines",
       [] {
         HPSettings.units = HPPerMm;
         HPSettings.flavour = HPExtended;
         HPSettings.cutPen = 3;
       },
       "SP3;PD10,0;",
       {LineOf({{0, 0}, {10, 0}}, 3)}},
      {"Standard passes SW and LB over",
       [] { HPSettings.units = HPPerMm; },
       "SW5;PD10,0;LB12;PD10,10;",
       {LineOf({{0, 0}, {10, 0}}), LineOf({{10, 0}, {10, 10}})}},
      {"a command letter without its second letter",
       [] { HPSettings.units = HPPerMm; },
       "IN;PPA;PD10,0;",
       {LineOf({{0, 0}, {10, 0}})}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the defaults before each case, since a case states just what it changes and would
    // otherwise inherit the flavour or units of the one before.
    HPSettings = HPImportSettings{};
    c.settings();
    ExpectCurves(Parse(c.text), c.curves);
  }
}

TEST_F(HPGLTest, LabelFlavoursEndSectionsAndSetSeams) {
  HPSettings.units = HPPerMm;
  HPSettings.flavour = HPDravik;
  // LB12 closes the section, so the later PD20,0 must not lengthen the line: one curve with two
  // points is expected, carrying the seam of 5 from SW5.
  auto curves = Parse("SW5;PD10,0;LB12;PD20,0;");
  EXPECT_EQ(section_, 12);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->outerSeam(), 5);
  ASSERT_EQ(Points(curves[0]).size(), 2u);

  for (const char* bad : {"SW;", "LB40000;", "LBx;"}) {
    SCOPED_TRACE(bad);
    // The answer is lined up before Parse, because the message box opens while the text is being
    // read.
    uitest::AnswerMessage(bad[0] == 'S' ? "invalid seam width" : "invalid panel number");
    Parse(bad);
    // A refused value must leave 0. The parse ahead of the SW case read a seam of 5, so this also
    // catches a width carried over from an earlier text.
    EXPECT_EQ(bad[0] == 'S' ? ImportSeamWidth : section_, 0);
  }
}

// Each list stops short at a different parameter, and the message names the first one that did not
// read: AA100 has its first number and fails at the second. IP and SC with no parameters at all
// are accepted without a message.
TEST_F(HPGLTest, ParametersThatDoNotReadAreReported) {
  HPSettings.useSavedUnits = true;
  struct Case {
    const char* text;
    const char* message; // nullptr: none
  } cases[] = {
      {"PD;AA100;", "1 in plotarc"},
      {"PD;AA100,100;", "2 in plotarc"},
      {"IP;", nullptr},
      {"IP0;", "2 in GetIPDiff"},
      {"IP0,0;", "3 in GetIPDiff"},
      {"IP0,0,4000;", "4 in GetIPDiff"},
      {"SC;", nullptr},
      {"SC0,100,0;", "4 in GetSCDiff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Clears the messages of the case before, so the count below is this case's own.
    uitest::ResetModalDriver();
    if (c.message) uitest::AnswerMessage(c.message);
    EXPECT_TRUE(Parse(c.text).empty());
    EXPECT_EQ(uitest::ShownMessages().size(), c.message ? 1u : 0u);
  }
}

// The parameter rule of the reader written out as plain string handling: a number is the
// run of number characters (its first 250 count), blanks and one comma part numbers, any
// other character ends the list, and a number must read whole and stay within 1e12.
struct ReferenceList {
  std::string text;
  size_t pos = 0;
  char cur = 0;
  bool more = false;
  bool terminated = false;
  // Must be called once before the first Number: cur and more start out empty, and the list would
  // pass for finished. Afterwards pos stands one past the character held in cur.
  void Next() {
    more = pos < text.size();
    cur = more ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++]))) : 0;
  }
  // Reads one number and leaves cur behind its separator. False means that this place held no
  // usable number, not that the list is over; that is told by terminated. "12,,7" reads as 12,
  // nothing, 7. "5 ,6" reads as 5, nothing, 6, because the blank already ends the 5 and the comma
  // then closes an empty number.
  bool Number(double& v) {
    std::string token;
    if (terminated) return false;
    while (true) {
      // The end of the text also ends the number gathered so far, which still counts: "10,10"
      // without a semicolon gives both numbers.
      if (!more) {
        terminated = true;
        break;
      }
      if (cur == ' ' || cur == '\r' || cur == '\n') {
        Next();
        // Blanks ahead of a number are skipped; the first blank after one ends it.
        if (token.empty()) continue;
        break;
      }
      if (cur == ',') {
        Next();
        break;
      }
      if ((cur >= '0' && cur <= '9') || cur == '+' || cur == '-' || cur == '.') {
        // Characters beyond the 250th are dropped but still consumed. If reading stopped there,
        // the rest of a 300-digit run would be taken for a second number and shift the pairs after
        // it.
        if (token.size() < 250) token += cur;
        Next();
        continue;
      }
      // The ending character stays in cur. Digits before it still make a number, so "7;" gives 7,
      // and later calls return false at once.
      terminated = true;
      break;
    }
    return !token.empty() && StrToReal(token, v) && std::fabs(v) <= 1e12;
  }
};

TEST_F(HPGLTest, ParameterListsReadAsTheReferenceRuleReadsThem) {
  // A fixed seed, so a list that fails comes up again on the next run; the trace below prints it.
  std::mt19937 rng(7);
  auto digits = [&](size_t n) {
    std::string d;
    while (d.size() < n)
      d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string list;
    int items = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < items; ++k) {
      switch (rng() % 16) {
      case 0:
        list += digits(200 + rng() % 120); // past the length that counts
        break;
      case 1:
        // Twelve digits reach at most 999999999999 and pass the limit of 1e12; with 13 or 14 the
        // number passes it only when leading zeros keep it small or it is exactly 1e12.
        list += digits(12 + rng() % 3); // about the largest parameter
        break;
      case 2:
        list += "0." + digits(rng() % 300);
        break;
      case 3:
        list += "+-.,"[rng() % 4];
        break;
      case 4:
        list += " \r\n"[rng() % 3];
        break;
      case 5:
        // Each of these characters ends the list, so one is added in just a quarter of these
        // draws; otherwise few long lists would remain.
        if (rng() % 4 == 0) list += "Ex;"[rng() % 3];
        break;
      default:
        list += (rng() % 3 == 0 ? "-" : "") + digits(1 + rng() % 5) +
                (rng() % 3 == 0 ? "." + digits(rng() % 4) : "");
        list += rng() % 4 ? "," : " ";
      }
    }
    SCOPED_TRACE(list);
    ReferenceList ref;
    ref.text = list;
    ref.Next();
    int count = 0;
    Point2D last{0, 0};
    while (!ref.terminated) {
      double x = 0, y = 0;
      // Both numbers are read before either is judged. Joining the two calls with && would leave y
      // unread after a bad x, and that y would start the next pair.
      bool hasX = ref.Number(x);
      bool hasY = ref.Number(y);
      if (hasX && hasY) {
        ++count;
        // The default 1016 units per inch are 40 per mm, hence the factor 0.025. A list without a
        // full pair leaves the pen at (0,0).
        last = {x * 0.025, y * 0.025};
      }
    }
    // Pen-up moves draw nothing; the count of points read and the pen's place tell what was
    // read.
    EXPECT_TRUE(Parse("PU" + list + ";").empty());
    ASSERT_EQ(ImportPointCount, count);
    Point2D at = CurrentRunPoint();
    // Compared exactly, so the importer has to scale the same way: dividing by 40 instead of
    // multiplying by 0.025 can differ in the last bit.
    ASSERT_EQ(at.x, last.x);
    ASSERT_EQ(at.y, last.y);
  }
}

// A closed triangle in one pen, followed by the given label.
std::string Triangle(double x, const char* label) {
  std::ostringstream s;
  s << "PU" << x << ",0;PD" << x + 100 << ",0," << x + 50 << ",80," << x << ",0;" << label;
  return s.str();
}

TEST_F(HPGLTest, StandardImportMakesPanelsBySectionAndPen) {
  HPSettings.units = HPPerMm;
  HPSettings.flavour = HPDravik;
  // SW5 stands once ahead of both sections and its seam must reach the curves of both panels. The
  // line end after the last label must not start a third panel.
  ReadHPGLFile("SW5;" + Triangle(0, "LB12;") + Triangle(0, "LB13;\r\n"), ".IGL");
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->panelNumber, 12);
  EXPECT_EQ(panels[1]->panelNumber, 13);
  for (Panel2D* p : panels) {
    EXPECT_EQ(p->panelKind, OrdinaryPanel);
    auto curves = Curves(p->firstCurve);
    EXPECT_EQ(curves.size(), 3u);
    for (Curve* c : curves) {
      EXPECT_EQ(c->isOutline, 1);
      EXPECT_EQ(c->outerSeam(), 5);
    }
  }
  KillPanelList(NestList);

  // One panel per pen, in the order of each pen's first curve.
  HPSettings.flavour = HPStandard;
  HPSettings.oneColourPerPanel = true;
  // Pen 2 draws the first and third line, pen 1 the second, so the panels hold two curves and one.
  // They are numbered 1 and 2 by position, not by pen, and pen 2's two lines do not close, so its
  // panel is a blue one.
  const std::string pens = "SP2;PU0,0;PD100,0;SP1;PD100,100;SP2;PD0,100;";
  ReadHPGLFile(pens, ".IGL");
  panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(Curves(panels[0]->firstCurve).size(), 2u);
  EXPECT_EQ(Curves(panels[1]->firstCurve).size(), 1u);
  EXPECT_EQ(panels[0]->panelNumber, 1);
  EXPECT_EQ(panels[1]->panelNumber, 2);
  EXPECT_EQ(panels[0]->panelKind, BluePanel);
  KillPanelList(NestList);

  HPSettings.oneColourPerPanel = false;
  ReadHPGLFile(pens, ".IGL");
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Curves(NestList->firstCurve).size(), 3u);
  KillPanelList(NestList);

  // Text without commands and text with nothing but pen-up moves end alike: a message and no
  // panel.
  for (const char* empty : {"", "IN;SP1;PU10,10;"}) {
    uitest::AnswerMessage("no points found in this file");
    ReadHPGLFile(empty, ".IGL");
    EXPECT_EQ(NestList, nullptr);
  }
}

// Builds one fixed-width point line: 9 blanks, a 3-wide number and two 15-wide values, 42
// characters before the line end, so 64 bytes are enough. The y value comes before x, both in
// metres.
std::string StripLine(int i, double yMetres, double xMetres) {
  char line[64];
  std::snprintf(line, sizeof line, "%9s%3d%15.4f%15.4f\r\n", "", i, yMetres, xMetres);
  return line;
}

TEST_F(HPGLTest, StripFilesCloseEachStrip) {
  std::string text = "HEADER\r\nSTRIP  7\r\n" + StripLine(1, 0, 0) + StripLine(2, 0, 1) +
                     StripLine(3, 0.5, 0.5) + "END\r\nSTRIP  8\r\n" + StripLine(1, 0, 2) +
                     StripLine(2, 0, 3) + StripLine(4, 1, 1) + "SHORT\r\n";
  // The first strip gives three points in metres, (0,0), (1,0) and (0.5,0.5), and no closing one.
  // In mm its sides are 1000, 707.1 and 707.1, the last being the side the reader adds back to the
  // start.
  ReadHPGLFile(text, ".EIN");
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->panelNumber, 7);
  EXPECT_EQ(panels[0]->panelKind, OrdinaryPanel);
  auto sides = Curves(panels[0]->firstCurve);
  ASSERT_EQ(sides.size(), 3u); // one line curve per side, the strip closed at its start
  double perimeter = 0;
  for (Curve* c : sides)
    perimeter += Distance2D(c->startPoint, c->endPoint);
  EXPECT_NEAR(perimeter, 1000 + 2 * std::hypot(500, 500), 1e-6);
  // The second strip ends at its point line numbered 4 instead of 3: there and back again.
  EXPECT_EQ(panels[1]->panelNumber, 8);
  EXPECT_EQ(Curves(panels[1]->firstCurve).size(), 2u);
}

TEST_F(HPGLTest, ExtendedImportSeparatesClosedShapes) {
  HPSettings.units = HPPerMm;
  HPSettings.flavour = HPExtended;
  importSeparateShapes.set(1);
  // Two closed squares of 100 mm and a line from (20,50) to (80,50) inside the first. The line
  // belongs to the square around it and must not become a third panel.
  const std::string squares = "SP1;PU0,0;PD100,0,100,100,0,100,0,0;PU300,0;PD400,0,400,100,300,"
                              "100,300,0;PU20,50;PD80,50;";
  ReadExtendedHPGLFile(squares, "/data/SAILS.IGL");
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->panelKind, OrdinaryPanel);
  EXPECT_EQ(panels[1]->panelKind, OrdinaryPanel);
  KillPanelList(NestList);

  uitest::AnswerMessage("Some points were found outside panels.  Blue panel created");
  HPSettings.seamWidth = 5;
  // The added line from 600 to 700 lies outside both squares, so it brings up the message and goes
  // into a third, blue panel.
  ReadExtendedHPGLFile(squares + "PU600,0;PD700,0;", "/data/SAILS.IGL");
  panels = Panels();
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[2]->colour, BluePanelColour);
  // Relies on the outline curves coming first in the panel's list; the walk stops at the first
  // inner one.
  for (Curve* c = panels[0]->firstCurve; c && c->isOutline; c = c->next)
    EXPECT_EQ(c->outerSeam(), 5);
  KillPanelList(NestList);

  // The other reader version sorts the same drawing into the same three panels but words its
  // message differently.
  HPSettings.readerVersion = 1;
  uitest::AnswerMessage("Some points were found outside closed panels (placed in blue panel)");
  ReadExtendedHPGLFile(squares + "PU600,0;PD700,0;", "/data/SAILS.IGL");
  EXPECT_EQ(Panels().size(), 3u);
  EXPECT_EQ(ImportCurves, nullptr);
  KillPanelList(NestList);

  uitest::AnswerMessage("no points found in SAILS.IGL");
  ReadExtendedHPGLFile("IN;SP1;", "/data/SAILS.IGL");
  EXPECT_EQ(NestList, nullptr);
}

TEST_F(HPGLTest, LookForColoursListsPensInOrderOfFirstUse) {
  // Pen 1 comes up twice and must be listed once; SP0 is no usable pen and must not appear. The
  // scan leaves neither curves nor panels behind.
  std::string path = WriteFile("PENS.IGL", "SP1;PD10,0;SP2;PD10,10;SP7;PD0,0;SP1;PD5,5;SP0;");
  std::vector<std::string> colours;
  ASSERT_TRUE(LookForHPColours(path, colours));
  EXPECT_EQ(colours, (std::vector<std::string>{"1", "2", "7"}));
  EXPECT_EQ(ImportCurves, nullptr);
  EXPECT_EQ(NestList, nullptr);
  EXPECT_FALSE(LookForHPColours(path + ".missing", colours));
}

TEST_F(HPGLTest, DispatchEntryRunsTheDialogFirst) {
  std::string path = WriteFile("TRI.IGL", Triangle(0, ""));
  ImportRequest request{path, ".IGL", false};
  // An answer other than 1 from the dialog, here 2, makes ImportHPGL return false with the nest
  // untouched. The caller opens the text file beforehand and closes it in either case.
  HPPrefDialog = [](const ImportRequest&) { return 2; };
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_FALSE(ImportHPGL(request));
  CloseTxtFile();
  EXPECT_EQ(NestList, nullptr);

  // Static, so the lambda below can write to it without a capture.
  static std::string seen;
  HPPrefDialog = [](const ImportRequest& r) {
    seen = r.path;
    // The units are chosen inside the dialog, so they apply to this import only because the dialog
    // runs before the reading starts.
    HPSettings.units = HPPerMm;
    return 1;
  };
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_TRUE(ImportHPGL(request));
  CloseTxtFile();
  EXPECT_EQ(seen, path);
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Curves(NestList->firstCurve).size(), 3u);
}

// Every modal show during a bad-input run is answered at once, and counted.
class AnswerEverything {
public:
  AnswerEverything() {
    // The hook holds this object's address, so the object must stay where it was built for as long
    // as the hook is set. The destructor puts the former hook back, which means nested instances
    // have to end in reverse order.
    old_ = platform::SetModalHook([this](platform::Form&) {
      ++shown;
      return platform::mrOk;
    });
  }
  ~AnswerEverything() { platform::SetModalHook(old_); }
  int shown = 0;

private:
  platform::ModalHook old_;
};

// Looks for infinities and NaNs in what reached the nest. A failed ASSERT ends this walk, not the
// test that called it.
void ExpectSaneNest() {
  for (Panel2D* p = NestList; p; p = p->next) {
    for (Curve* c = p->firstCurve; c; c = c->next) {
      EXPECT_TRUE(std::isfinite(c->startPoint.x) && std::isfinite(c->startPoint.y));
      for (const auto& q : Points(c))
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
  }
}

TEST_F(HPGLTest, BadInputImportsWithoutHarm) {
  const std::vector<std::string> fixtures = {
      "IN;SP1;PU0,0;PD4000,0,4000,4000;",
      "SW5;" + Triangle(0, "LB12;") + Triangle(200, "LB13;"),
      "IP0,0,4000,4000;SC0,100,0,100;PU0,0;PD;AA0,100,90;AR10,10,-400,3;CI25;PR;PD5,5 6,6;FR;",
      "SP1;PU0,0;PD100,0,100,100,0,100,0,0;PU20,50;PD80,50;SP3;PU500,0;PD600,0;",
      "STRIP  7\r\n" + StripLine(1, 0, 0) + StripLine(2, 0, 1) + StripLine(3, 0.5, 0.5) + "END",
  };
  std::mt19937 rng(11);
  std::vector<std::string> inputs;
  for (const auto& f : fixtures) {
    // Cuts each text at about a dozen places, starting with the empty one. The first fixture has
    // 32 characters, so the step is 1 + 32/12 = 3 and the cuts fall at 0, 3 and so on up to 30.
    for (size_t cut = 0; cut < f.size(); cut += 1 + f.size() / 12)
      inputs.push_back(f.substr(0, cut));
    for (int k = 0; k < 12; ++k) {
      std::string bad = f;
      for (int n = 0; n < 4; ++n)
        bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
      inputs.push_back(bad);
    }
  }
  for (int k = 0; k < 12; ++k) {
    std::string noise(1 + rng() % 2000, ' ');
    for (char& ch : noise)
      ch = static_cast<char>(k % 2 ? rng() % 256 : "PDUARCISLBFW0123456789,.;- \n"[rng() % 28]);
    inputs.push_back(noise);
  }
  AnswerEverything answers;
  for (int flavour : {HPStandard, HPDravik, HPSolmek, HPOther, HPExtended}) {
    for (int version : {1, 2}) {
      // Reader version 1 is run for the Extended flavour alone, which makes six setups in all.
      if (version == 1 && flavour != HPExtended) continue;
      HPSettings = HPImportSettings{};
      HPSettings.flavour = flavour;
      HPSettings.readerVersion = version;
      // Lets damaged IP and SC values take part in the scaling, where a frame of no size or a huge
      // range would show up as coordinates that are not finite.
      HPSettings.useSavedUnits = true;
      importSeparateShapes.set(1);
      for (const auto& in : inputs) {
        for (const char* ext : {".IGL", ".EIN"}) {
          if (flavour == HPExtended)
            ReadExtendedHPGLFile(in, "BAD.IGL");
          else
            ReadHPGLFile(in, ext);
          EXPECT_EQ(ImportCurves, nullptr);
          ExpectSaneNest();
          KillPanelList(NestList);
        }
      }
    }
  }
}

} // namespace

namespace {

RealRect GlobalExtent(const Panel2D* panel) {
  // Starts inside out so that the first point sets all four sides. A panel without curves comes
  // back in this state, with xMax below xMin.
  RealRect r{1e300, 1e300, -1e300, -1e300};
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->curveType == CircleCurveType) {
      ExtendRealRect({c->startPoint.x - c->radius(), c->startPoint.y - c->radius()}, r);
      ExtendRealRect({c->startPoint.x + c->radius(), c->startPoint.y + c->radius()}, r);
      continue;
    }
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    if (c->curveType == SplineCurveType) {
      // A spline can bulge past its stored points, so it is sampled at 65 places. Points in a
      // finished panel are held relative to the curve's ends and go through UVToPoint2D, unlike
      // the raw ones that ExpectCurves compares before panels are made.
      for (int k = 0; k <= 64; ++k)
        ExtendRealRect(UVToPoint2D(EvalCurve(c, k / 64.0), s, e, n), r);
    } else {
      for (const auto& p : Points(c))
        ExtendRealRect(UVToPoint2D(p, s, e, n), r);
    }
  }
  return r;
}

// Returns what the command writes to its standard output. A pipe that cannot be opened also gives
// an empty string, and the exit status is not passed on, so callers judge by the text or by the
// file produced.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  pclose(f);
  return out;
}

// What hp2xx reports of a plot: its picture size and the range of its coordinates.
// The coordinate range hp2xx reports for a plot, in plotter units; false when it reports
// none or more than one (a plot of several pages).
bool Hp2xxRange(const std::string& plot, RealRect& range) {
  // The pipe carries standard output alone, hence 2>&1 to catch messages sent to the error stream
  // as well. The converted plot itself is discarded.
  std::istringstream log(Shell("hp2xx -m hpgl -f /dev/null '" + plot + "' 2>&1"));
  std::string line;
  int ranges = 0;
  while (std::getline(log, line)) {
    // Each matching line overwrites range, and a partial match may change some of its fields, so
    // its content counts only when the function returns true.
    if (std::sscanf(line.c_str(), "Coordinate range: (%lf, %lf) ... (%lf, %lf)", &range.xMin,
                    &range.yMin, &range.xMax, &range.yMax) == 4)
      ++ranges;
  }
  return ranges == 1;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Commands that draw or transform in ways the importer does not model (text, symbols,
// rotation, clipping windows, shapes, Bezier and encoded polylines, arcs through points,
// pages).
bool UsesOnlyModelledCommands(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* cmd : {"LB", "RO", "AT", "SM", "PE", "BZ", "BR", "ER", "EA", "RA", "RR", "EW",
                          "WG", "CP", "IW", "PG"}) {
    if (text.find(cmd) != std::string::npos) return false;
  }
  // A scale without a frame of its own stands on the plotter's frame.
  return text.find("SC") == std::string::npos || text.find("IP") != std::string::npos;
}

TEST_F(HPGLTest, DebianTestPlotsImport) {
  const std::filesystem::path source = "/usr/share/doc/hp2xx/hp-tests";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "hp2xx's test plots are not installed";
  // The test's own output folder: runs of other checkouts side by side must not share it.
  const char* out = std::getenv("LOFT_TEST_OUTPUT");
  auto dir =
      (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "hp2xx_plots";
  std::filesystem::create_directories(dir);
  bool haveHp2xx = !Shell("command -v hp2xx").empty();
  AnswerEverything answers;
  int plots = 0, compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    std::string name = entry.path().filename().string();
    if (name == "readme" || name.find(".eps") != std::string::npos) continue;
    SCOPED_TRACE(name);
    std::string plain = name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name;
    std::filesystem::path file = dir / plain;
    if (name.ends_with(".gz"))
      Shell("gzip -dc '" + entry.path().string() + "' > '" + file.string() + "'");
    else
      std::filesystem::copy_file(entry.path(), file,
                                 std::filesystem::copy_options::overwrite_existing);
    std::string text = ReadText(file);
    ASSERT_FALSE(text.empty());
    ++plots;

    HPSettings = HPImportSettings{}; // 1016/inch: 40 plotter units per mm, as hp2xx counts
    HPSettings.useSavedUnits = true;
    ReadHPGLFile(text, ".IGL");
    EXPECT_EQ(ImportCurves, nullptr);
    ExpectSaneNest();
    // A plot of the commands the importer models is one panel as large as the plot.
    RealRect range;
    // The order matters: hp2xx is started just for plots that can be compared, and range has no
    // value until Hp2xxRange succeeds.
    if (haveHp2xx && UsesOnlyModelledCommands(text) && Hp2xxRange(file.string(), range)) {
      ASSERT_NE(NestList, nullptr);
      EXPECT_EQ(NestList->next, nullptr);
      RealRect own = GlobalExtent(NestList);
      // hp2xx reports plotter units, 40 to the mm. Sizes are compared rather than positions, so a
      // shift of the whole panel does not count as a difference.
      EXPECT_NEAR(own.xMax - own.xMin, (range.xMax - range.xMin) * 0.025, 0.01);
      EXPECT_NEAR(own.yMax - own.yMin, (range.yMax - range.yMin) * 0.025, 0.01);
      ++compared;
    }
    KillPanelList(NestList);
  }
  // Guards against a run that passes because the folder held next to nothing or hardly any plot
  // could be compared.
  EXPECT_GT(plots, 30);
  if (haveHp2xx) {
    EXPECT_GE(compared, 5);
  }
  std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// The panel's outline sampled along each curve, in panel coordinates.
std::vector<Point2D> OutlineSamples(Panel2D* p) {
  std::vector<Point2D> out;
  for (Curve* c = p->firstCurve; c && c->isOutline; c = c->next) {
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    // An even number of steps puts one sample at 0.5, near the top of the half circle that the
    // test looks for. Where two curves meet, the shared point comes out twice.
    for (int k = 0; k <= 20; ++k)
      out.push_back(UVToPoint2D(EvalCurve(c, k / 20.0), s, e, n));
  }
  return out;
}

TEST_F(HPGLTest, AnArcKeepsItsShapeThroughSaveAndOpen) {
  HPSettings.units = HPPerMm;
  HPSettings.flavour = HPStandard;
  // A D shape: a straight edge and a half circle of radius 50 back to its start.
  ReadHPGLFile("IN;SP1;PU0,0;PD100,0;AA50,0,180;", ".IGL");
  ASSERT_EQ(Panels().size(), 1u);
  ASSERT_EQ(NestList->panelKind, OrdinaryPanel);
  std::vector<Point2D> before = OutlineSamples(NestList);
  // The arc's middle lies on the circle, not on its chord.
  bool onCircle = false;
  for (const Point2D& q : before)
    if (q.y > 49.99) onCircle = true;
  EXPECT_TRUE(onCircle);
  for (const Point2D& q : before)
    EXPECT_LT(std::fabs(q.y) < 1e-6 ? 0 : std::fabs(Distance2D(q, {50, 0}) - 50), 0.05);

  std::string path = WriteFile("ARC.PLT", "");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile();
  // The written file has to be closed before it is opened again, and the nest emptied, so that the
  // samples below come from the file and not from the panel still in memory.
  CloseBinFile();
  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(path, true));
  ASSERT_EQ(Panels().size(), 1u);
  std::vector<Point2D> after = OutlineSamples(NestList);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(after[i].x, before[i].x, 0.01) << i;
    EXPECT_NEAR(after[i].y, before[i].y, 0.01) << i;
  }
}

} // namespace
