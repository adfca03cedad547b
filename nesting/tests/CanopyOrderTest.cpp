/*
 * Checks how a canopy order, a line of field names and a line of values, is applied to the nest:
 * cutting flags, panel colours and an area scale factor. The fixture fills the nest with equal
 * rectangles whose names overlap on purpose; a test then builds the two lines, applies them and
 * compares the panels, the preferences and the messages shown. The last test takes the whole way
 * through the menu command and a file on disk. The nest and the preferences are global, so panels
 * changed by one order are still changed when the next one in the same test runs.
 */
#include "nesting/CanopyOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

namespace fs = std::filesystem;

// Colours hold red in the lowest byte. Start differs from the colours named in the orders, so a
// panel that still has it was not touched.
constexpr int32_t Red = 0x0000FF;
constexpr int32_t Green = 0x00FF00;
constexpr int32_t Start = 0x123456;

class CanopyOrderTest : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(3000);
    PanelGap.set(0);
    PlotInternalLines.set(1);
    CheckMarks.set(0);
    uitest::ResetModalDriver();
    // PAT1, pat2 and PAT share a beginning, and P begins them all, which sets matching by exact
    // name against matching by family. The small letters of pat2 test that case is ignored. MO3
    // and X belong to neither family.
    for (const char* name : {"PAT1", "pat2", "PAT", "MO3", "P", "X"})
      Add(name);
  }
  // The panel list, the diagnostics switch and the change flag outlive the test, so they are
  // cleared here; an answer left over means a message box that never came.
  void TearDown() override {
    KillPanelList(NestList);
    SetDebugOn(false);
    ClearDocStatus(NestDocStatus);
    NestChanged = false;
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  static void Add(const char* name) {
    Panel2D* p = testsupport::RectanglePanel(100, 100, 400, 300);
    p->name = new std::string(name);
    p->colour = Start;
    testsupport::AddToNest(p);
  }
  // Compares names exactly, case included, and gives null if there is no such panel, so callers
  // pass the spelling used in Add.
  static Panel2D* Named(const std::string& name) {
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->name && *p->name == name) return p;
    return nullptr;
  }
  // Runs an order, answering every message box; the messages shown, in order.
  static std::vector<std::string> Run(const std::string& l1, const std::string& l2, int boxes) {
    // The reset also drops the messages of earlier runs, so the result belongs to this order
    // alone.
    uitest::ResetModalDriver();
    for (int i = 0; i < boxes; ++i)
      uitest::AnswerCancel();
    ApplyCanopyOrder(l1, l2);
    return uitest::ShownMessages();
  }
};

// The three free fields, then the fields of the order, then order_id.
std::string Names(const std::string& fields) {
  return "Customer,Job,Date," + fields + "order_id,";
}
std::string Values(const std::string& fields) {
  return "\"ACME\",\"17\",\"1/2\"," + fields + "\"9\",";
}

bool Contains(const std::vector<std::string>& shown, const std::string& part) {
  for (const std::string& s : shown)
    if (s.find(part) != std::string::npos) return true;
  return false;
}

} // namespace

TEST(CanopyOrderFields, CommaFieldsAndQuotedNumbers) {
  std::string line = "ab,\"Y\",,tail";
  size_t at = 0;
  std::string f;
  ASSERT_TRUE(NextCommaField(line, at, f));
  // Fields come back in capitals with their quotes kept, and an empty field still counts as one.
  EXPECT_EQ("AB", f);
  ASSERT_TRUE(NextCommaField(line, at, f));
  EXPECT_EQ("\"Y\"", f);
  ASSERT_TRUE(NextCommaField(line, at, f));
  EXPECT_EQ("", f);
  EXPECT_FALSE(NextCommaField(line, at, f)); // "tail" has no comma after it
  // Even the failed call moves the position, here to the end of the line.
  EXPECT_EQ(line.size(), at);

  // A number needs both quotes, and all the text between them must belong to it, so a bare 4, an
  // empty pair and 4x are refused.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"\"4\"", true, 4}, {"\"0.25\"", true, 0.25}, {"4", false, 0},
               {"\"\"", false, 0}, {"\"4x\"", false, 0},     {"\"4", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(c.ok, QuotedReal(c.text, v)) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(c.value, v);
    }
  }
}

TEST_F(CanopyOrderTest, FlagsAndCheckMarkLength) {
  const struct {
    const char* seam;
    const char* marks;
    int internalLines, checkMarks;
    const char* message; // a message expected beside the summary, or ""
  } cases[] = {
      {"\"Y\"", "\"Y\"", 1, 1, ""},
      {"\"N\"", "\"N\"", 0, 0, ""},
      {"\"y\"", "\"N\"", 1, 0, ""}, // values are compared upper-cased
      {"\"T\"", "\"N\"", 1, 0, "unable to read \"Cut_SeamLines_Flag\""},
      {"\"N\"", "Y", 0, 1, "unable to read \"Cut_MatchMarks_Flag\""},
  };
  for (const auto& c : cases) {
    // Both switches start at 1, so a 0 afterwards must come from the order. A flag that can't be
    // read ends at 1, the value it had.
    PlotInternalLines.set(1);
    CheckMarks.set(1);
    // Two boxes come in any case: the summary, and the note on panels not mentioned, as these
    // orders name none. An unreadable flag adds a third.
    const bool extra = *c.message != 0;
    auto shown = Run(Names("Cut_SeamLines_Flag,Cut_MatchMarks_Flag,Cut_MatchMarks_Length,"),
                     Values(std::string(c.seam) + "," + c.marks + ",\"1500\","), extra ? 3 : 2);
    EXPECT_EQ(c.internalLines, PlotInternalLines.get()) << c.seam;
    EXPECT_EQ(c.checkMarks, CheckMarks.get()) << c.marks;
    EXPECT_DOUBLE_EQ(1500, CheckMarkMinSide.get());
    if (extra) {
      EXPECT_TRUE(Contains(shown, c.message)) << c.message;
    }
    // The free fields appear with their quotes, and the length is shown only when the match marks
    // are on.
    std::string summary = "CUSTOMER:\"ACME\"\nJOB:\"17\"\nDATE:\"1/2\"\n\n";
    summary += c.internalLines ? "Draw seamlines: ON\n" : "Draw seamlines: OFF\n";
    summary += c.checkMarks ? "MatchMarks: ON  1500mm\n" : "MatchMarks: OFF\n";
    summary += "Area Scale factor: 1.000\n";
    EXPECT_TRUE(Contains(shown, summary)) << c.seam << c.marks;
  }
  auto shown = Run(Names("Cut_MatchMarks_Length,"), Values("\"-5\","), 3);
  // The message puts quotes around a value that already has its own, hence the doubled ones.
  EXPECT_TRUE(Contains(shown, "invalid Cut_MatchMarks_Length:\"\"-5\"\"")) << shown[0];
}

TEST_F(CanopyOrderTest, PanelColoursByExactNameAndByFamily) {
  // PAT by the exact rule and every PAT... by the family rule; MO3 by its own name.
  auto shown = Run(Names("CANOPY_PAT,canopy_mo3,CANOPY_X,"),
                   Values("\"RED\",\"S KELLY GR\",\"LB WHITE ZP\","), 2);
  // CANOPY_PAT reaches PAT by its exact name and PAT1 and pat2 as its family. Panels the order has
  // named end up unselected.
  for (const char* n : {"PAT1", "pat2", "PAT"}) {
    EXPECT_EQ(Red, Named(n)->colour) << n;
    EXPECT_EQ(0, Named(n)->fillStyle);
    EXPECT_EQ(0, Named(n)->selected) << n;
  }
  // RED alone gave fill style 0; these longer colour names set a fill style together with the
  // colour.
  EXPECT_EQ(0x008000, Named("MO3")->colour);
  EXPECT_EQ(7, Named("MO3")->fillStyle);
  EXPECT_EQ(0xFFFFFF, Named("X")->colour);
  EXPECT_EQ(6, Named("X")->fillStyle);
  // P was not named: it stays selected and the note says so.
  EXPECT_EQ(Start, Named("P")->colour);
  EXPECT_EQ(1, Named("P")->selected);
  EXPECT_EQ("The highlighted panels were not mentioned in the MER file", shown.back());

  // An empty colour: the exact rule keeps P's colour and says so; the family rule gives the
  // "no colour" value to the other P... panels.
  shown = Run(Names("CANOPY_P,"), Values("\"\","), 3);
  // Three boxes are answered: this message, the summary, and the note, because MO3 and X are not
  // mentioned.
  EXPECT_TRUE(Contains(shown, "P has no colour"));
  EXPECT_EQ(Start, Named("P")->colour);
  EXPECT_EQ(CanopyNoColour, Named("PAT1")->colour);
  EXPECT_EQ(0x008000, Named("MO3")->colour); // untouched by CANOPY_P

  shown = Run(Names("CANOPY_X,"), Values("\"MAUVE\","), 3);
  EXPECT_TRUE(Contains(shown, "found unknown colour: \"MAUVE\""));
}

TEST_F(CanopyOrderTest, ScaleFactorScalesOnceAndMarks) {
  // The areas are kept in list order and compared by position later, which relies on an order
  // leaving the sequence of the panels alone. The orders below name every panel, so the note on
  // unmentioned ones doesn't appear.
  std::vector<double> before;
  for (Panel2D* p = NestList; p; p = p->next)
    before.push_back(p->area);
  // Factor 1: neither scaled nor marked.
  Run(Names("Scale_Factor,CANOPY_PAT,CANOPY_MO3,CANOPY_P,CANOPY_X,"),
      Values("\"1\",\"RED\",\"RED\",\"RED\",\"RED\","), 1);
  size_t i = 0;
  for (Panel2D* p = NestList; p; p = p->next, ++i) {
    EXPECT_NEAR(before[i], p->area, 1e-6);
    EXPECT_EQ(0, p->scratchByte);
  }
  // Factor 4: every area four times larger, every panel marked.
  auto shown = Run(Names("Scale_Factor,CANOPY_PAT,CANOPY_MO3,CANOPY_P,CANOPY_X,"),
                   Values("\"4\",\"GREEN\",\"GREEN\",\"GREEN\",\"GREEN\","), 1);
  EXPECT_TRUE(Contains(shown, "Area Scale factor: 4.000\n"));
  i = 0;
  for (Panel2D* p = NestList; p; p = p->next, ++i) {
    EXPECT_NEAR(4 * before[i], p->area, 1e-6 * before[i]) << i;
    // The mark stays on the panel after the run and records that it has been scaled.
    EXPECT_EQ(1, p->scratchByte);
  }
  // The same order again: colours applied, scaling refused.
  shown = Run(Names("Scale_Factor,CANOPY_PAT,CANOPY_MO3,CANOPY_P,CANOPY_X,"),
              Values("\"4\",\"RED\",\"RED\",\"RED\",\"RED\","), 1);
  // Exactly one box is expected, and it must begin with the error. The areas stay at 4 times the
  // original instead of growing to 16 times, while the new colour is still applied.
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(0u, shown[0].find("ERROR: these panels have already been scaled by a MER file."));
  i = 0;
  for (Panel2D* p = NestList; p; p = p->next, ++i) {
    EXPECT_EQ(Red, p->colour);
    EXPECT_NEAR(4 * before[i], p->area, 1e-6 * before[i]);
  }
  shown = Run(Names("Scale_Factor,"), Values("\"11\","), 2);
  EXPECT_TRUE(Contains(shown, "invalid Scale_Factor:\"\"11\"\""));
}

TEST_F(CanopyOrderTest, ShortSecondLineIsUnusableButKeepsColours) {
  SetDebugOn(true);
  // Line 2 ends after the PAT colour: the diagnostic, then the error; PAT's colour stays.
  std::string l1 = Names("CANOPY_PAT,CANOPY_X,");
  std::string l2 = "\"ACME\",\"17\",\"1/2\",\"GREEN\",";
  uitest::ResetModalDriver();
  uitest::AnswerCancel();
  uitest::AnswerCancel();
  ApplyCanopyOrder(l1, l2);
  ASSERT_EQ(2u, uitest::Shown().size());
  EXPECT_NE(std::string::npos, uitest::ShownMessages()[0].find("premature end2:CANOPY_X:"));
  EXPECT_EQ("ERROR: unable to use MER file", uitest::ShownMessages().back());
  EXPECT_EQ(Green, Named("PAT1")->colour);
  EXPECT_EQ(Start, Named("X")->colour);
  SetDebugOn(false);
  // Without diagnostics only the error is shown; a file of one line is just as unusable.
  auto shown = Run(l1, "", 1);
  // Comparing the whole list also proves that no summary was shown.
  EXPECT_EQ(std::vector<std::string>{"ERROR: unable to use MER file"}, shown);
}

TEST_F(CanopyOrderTest, TheMenuCommandReadsLongLinesWhole) {
  // Enough panels that the two lines run far past 255 characters.
  std::string names = "Customer,Job,Date,";
  std::string values = "\"ACME\",\"17\",\"1/2\",";
  for (int i = 0; i < 40; ++i) {
    std::string n = "LONGNAME" + std::to_string(i);
    Add(n.c_str());
    names += "CANOPY_" + n + ",";
    values += "\"JADE\",";
  }
  names += "CANOPY_PAT,CANOPY_MO3,CANOPY_P,CANOPY_X,order_id,";
  values += "\"RED\",\"RED\",\"RED\",\"RED\",\"1\",";
  ASSERT_GT(names.size(), 600u);
  std::string dir = fs::absolute(uitest::TestOutputDir()).string() + "/canopy";
  fs::create_directories(dir);
  std::string path = dir + "/ORDER.MER";
  {
    // Binary mode writes the line ends as they stand, so the file has the same bytes on every
    // platform.
    std::ofstream out(path, std::ios::binary);
    out << names << "\r\n" << values << "\r\n";
  }
  uitest::ResetModalDriver();
  // The cast to a reference throws if another kind of form opens, so a wrong dialog can't pass
  // unnoticed.
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
  uitest::AnswerCancel(); // the summary
  korvid::Vazo2Click();
  // If the lines were cut at 255 characters, this panel would still have its starting colour.
  EXPECT_EQ(0x808000, Named("LONGNAME39")->colour); // the last panel field of the line
  EXPECT_EQ(Red, Named("X")->colour);
  // The file dialog and the summary; every panel was named, so no note follows.
  ASSERT_EQ(2u, uitest::Shown().size());

  // A file that is not there.
  fs::remove(path);
  uitest::ResetModalDriver();
  // The dialog hands over the path although the file has just been removed, so the failure has to
  // show up when the command reads it.
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
  uitest::AnswerCancel();
  korvid::Vazo2Click();
  auto shown = uitest::ShownMessages();
  EXPECT_TRUE(Contains(shown, "unable to read file: " + path + "  error2"));
}
