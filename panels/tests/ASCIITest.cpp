/*
 * Runs the SailMaker ASCII importer on short texts and on a fixture drawing, and checks the panels
 * and curves that reach the nest. A text is written to a file and opened, the importer reads it,
 * and the resulting panels hang from the global NestList, where the tests walk their curves. The
 * dialog and messages come up while the importer runs, so their answers are queued before the
 * call, and the queue must be empty after it. Expected points are in the importer's coordinates,
 * where y has the opposite sign to the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportASCII.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"

namespace {

// A drawn segment, its ends in either order, and its pen.
struct Segment {
  Point2D a, b;
  uint8_t pen;
};

bool Near(const Point2D& p, const Point2D& q) {
  return std::fabs(p.x - q.x) < 1e-6 && std::fabs(p.y - q.y) < 1e-6;
}

// Pens must be equal but direction is ignored, so a curve drawn from b to a matches an expectation
// written from a to b.
bool Same(const Segment& s, const Segment& t) {
  return s.pen == t.pen &&
         ((Near(s.a, t.a) && Near(s.b, t.b)) || (Near(s.a, t.b) && Near(s.b, t.a)));
}

// Takes just the two ends of each curve. A curve through many points shows up as its chord, so its
// inner points go unchecked.
std::vector<Segment> Segments(const Panel2D* p) {
  std::vector<Segment> out;
  for (const Curve* c = p->firstCurve; c; c = c->next)
    out.push_back({c->startPoint, c->endPoint, c->penStyle});
  return out;
}

// Every expected segment is drawn once, and nothing else.
void ExpectSegments(std::vector<Segment> drawn, const std::vector<Segment>& expected) {
  // The drawn list is taken by value because matches are removed from it. A segment expected twice
  // therefore has to be drawn twice.
  for (const Segment& e : expected) {
    auto it =
        std::find_if(drawn.begin(), drawn.end(), [&](const Segment& d) { return Same(d, e); });
    EXPECT_NE(it, drawn.end()) << "missing (" << e.a.x << "," << e.a.y << ")-(" << e.b.x << ","
                               << e.b.y << ") pen " << int(e.pen);
    // EXPECT_NE lets the loop go on after a failure, and erasing end() is undefined, so the erase
    // needs its own test.
    if (it != drawn.end()) drawn.erase(it);
  }
  for (const Segment& d : drawn)
    ADD_FAILURE() << "extra (" << d.a.x << "," << d.a.y << ")-(" << d.b.x << "," << d.b.y
                  << ") pen " << int(d.pen);
}

class ASCIITest : public TextImportTest {
protected:
  static std::string Write(const std::string& text) { return WriteInput("ASCIITEST.DAT", text); }
  // Confirms the ASCII dialog with "separate closed shapes" as given.
  static void ConfirmDialog(bool separate) {
    // The answer runs later, inside the import, so the flag is captured by value. The cast is
    // unchecked, so this answer may meet no form but a TASCIIDialog.
    uitest::Answer(
        [separate](platform::Form& f) {
          auto& d = static_cast<TASCIIDialog&>(f);
          d.cseparate->setChecked(separate);
          d.OK->click();
        },
        "TASCIIDialog");
  }
  // Reads a text as a SailMaker ASCII file; the messages expected are answered in order.
  bool Read(const std::string& text, bool separate, const std::vector<std::string>& messages = {}) {
    // Answers go in first, in the order the forms appear: the dialog, then the messages. The file
    // has to be open before the import starts and is closed by the caller, not by the importer.
    ConfirmDialog(separate);
    for (const std::string& m : messages)
      uitest::AnswerMessage(m);
    std::string path = Write(text);
    EXPECT_TRUE(ResetFileChecked(path, true));
    bool ok = ImportSailMakerASCII(ImportRequest{path, ".DAT", false});
    CloseTxtFile();
    // An expected message that was not shown leaves its answer in the queue and fails here.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    // Curves gather in ImportCurves during the read. By the end every one must have moved into a
    // panel or been freed.
    EXPECT_EQ(ImportCurves, nullptr);
    return ok;
  }
  // One panel of the given sections, read without separation: one blue panel of all.
  Panel2D* ReadSections(const std::string& sections,
                        const std::vector<std::string>& messages = {}) {
    // Puts the sections into a file of one panel, number 7, closed by the "---" line. The checks
    // here do not stop the test, so the result can be null after a failed read and callers test
    // for it.
    EXPECT_TRUE(Read("ASCII\nNUMBER OF PANELS\n1\nPANEL NUMBER\n7\nNumber of Panel Edges\n4\n" +
                         sections + "---\n",
                     false, messages));
    EXPECT_EQ(Panels().size(), 1u);
    return NestList;
  }
};

TEST_F(ASCIITest, FixtureSeparatesEachPanel) {
  ASSERT_TRUE(Read(ReadFile(DataPath("two_panels.dat")), true));
  std::vector<Panel2D*> panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  Panel2D* main = panels[0];
  EXPECT_EQ(main->panelKind, OrdinaryPanel);
  EXPECT_EQ(main->panelNumber, 12);
  ASSERT_NE(main->name, nullptr);
  EXPECT_EQ(*main->name, " MAIN");
  // y is negated: the cut square spans 0..-500, and is the outline.
  RealRect box{1e9, 1e9, -1e9, -1e9};
  int outline = 0, inside = 0;
  for (Curve* c = main->firstCurve; c; c = c->next) {
    if (c->isOutline) {
      ++outline;
      ExtendRealRect(c->startPoint, box);
      ExtendRealRect(c->endPoint, box);
    } else {
      ++inside;
      EXPECT_EQ(c->penStyle, PenPlot);
    }
  }
  // With the 13 inside curves below, the first panel has 17, the same 17 that the test without
  // separation counts.
  EXPECT_EQ(outline, 4);
  // The plotted line, three links of two dashes each, the square of four sides and the
  // batten's cross.
  EXPECT_EQ(inside, 1 + 6 + 4 + 2);
  EXPECT_NEAR(box.xMin, 0, 1e-6);
  EXPECT_NEAR(box.xMax, 1000, 1e-6);
  EXPECT_NEAR(box.yMin, -500, 1e-6);
  EXPECT_NEAR(box.yMax, 0, 1e-6);

  // The second panel's outline is cut by its foot and luff (no seam line) and the leech's
  // seam line; the plotted leech lies inside.
  Panel2D* second = panels[1];
  EXPECT_EQ(second->panelKind, OrdinaryPanel);
  EXPECT_EQ(second->name, nullptr);
  int plotted = 0;
  outline = 0;
  for (Curve* c = second->firstCurve; c; c = c->next) {
    // The flag adds 1 for an outline curve and 0 for any other.
    outline += c->isOutline;
    if (!c->isOutline) {
      ++plotted;
      // One end at (800, -1000) tells the plotted leech from its seam line, which belongs to the
      // outline.
      EXPECT_TRUE(Near(c->startPoint, {800, -1000}) || Near(c->endPoint, {800, -1000}));
    }
  }
  EXPECT_GE(outline, 3);
  EXPECT_EQ(plotted, 1);
}

TEST_F(ASCIITest, WithoutSeparationOneBluePanelTakesEverything) {
  ASSERT_TRUE(Read(ReadFile(DataPath("two_panels.dat")), false));
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelKind, BluePanel);
  EXPECT_EQ(NestList->colour, BluePanelColour);
  int curves = 0;
  for (Curve* c = NestList->firstCurve; c; c = c->next)
    ++curves;
  // The first panel's 4 outline and 13 inside curves, then 4 from the second: foot, luff, leech
  // and the leech's seam line.
  EXPECT_EQ(curves, 17 + 4);
}

// The code is what follows the numbers and the blanks after them, with its own trailing blanks
// kept, as in "Di ". A number may run straight into the code: "0.5C" gives 0.5 and "C". A third
// number makes the line fail, yet the code behind it is still returned, as "S" is for "10 2 3 S".
TEST_F(ASCIITest, PointLines) {
  struct Case {
    const char* line;
    bool reads;
    double x, y;
    const char* code;
  } cases[] = {
      {"10 250 E1", true, 10, -250, "E1"},  {"10\t-3.5", true, 10, 3.5, ""},
      {"1e2  5 Di ", true, 100, -5, "Di "}, {"-4 0.5C", true, -4, -0.5, "C"},
      {"abc 1", false, 0, 0, ""},           {"10", false, 0, 0, ""},
      {"10 2 3 S", false, 0, 0, "S"},       {"10 x", false, 0, 0, "x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    Point2D p{-1, -1};
    // No case expects "?", so the code must be overwritten even when the line does not read. The
    // point is compared just for lines that do read.
    std::string code = "?";
    EXPECT_EQ(ParseASCIIPoint(k.line, p, code), k.reads);
    EXPECT_EQ(code, k.code);
    if (k.reads) {
      EXPECT_DOUBLE_EQ(p.x, k.x);
      EXPECT_DOUBLE_EQ(p.y, k.y);
    }
  }
  // With diagnostics on a line that does not read is shown too.
  SetDebugOn(true);
  uitest::Answer([](platform::Form& f) {
    EXPECT_NE(f.MessageText().find("failed to find x in \"abc\""), std::string::npos);
    f.SetModalResult(platform::mrOk);
  });
  Point2D p;
  std::string code;
  EXPECT_FALSE(ParseASCIIPoint("abc", p, code));
  // The check of the message text sits in the queued answer. An empty queue proves that the form
  // came up and the check ran.
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// Eyelet codes: a run of numbers from 1 is linked by dashes and closed back to its first;
// symbols, crosses and unknown codes end the run.
TEST_F(ASCIITest, EyeletSequencesAndSymbols) {
  static constexpr uint8_t P = PenPlot;
  // A link is two dashes of length 5, one from each eyelet towards the other. From (0, -100) to
  // (100, -100) t is 0.05, giving x 0 to 5 and 95 to 100. Below a distance of 10, t stops at 0.5
  // and the dashes meet in the middle.
  auto dashes = [](Point2D a, Point2D b) {
    double d = Distance2D(a, b), t = std::min(5 / d, 0.5);
    return std::vector<Segment>{{a, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, P},
                                {{b.x + t * (a.x - b.x), b.y + t * (a.y - b.y)}, b, P}};
  };
  auto cross = [](Point2D p, double h) {
    return std::vector<Segment>{{{p.x, p.y - h}, {p.x, p.y + h}, P},
                                {{p.x - h, p.y}, {p.x + h, p.y}, P}};
  };
  auto join = [](std::initializer_list<std::vector<Segment>> parts) {
    std::vector<Segment> all;
    for (const auto& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The eyelet places as drawn, with y already negated: "0 100" in the file is e1.
  const Point2D e1{0, -100}, e2{100, -100}, e3{100, -200}, e4{0, -200};
  // The diamond around e4 reaches 10 to each side. Its last side ends at x = -0.2 instead of 0, a
  // gap far above the tolerance of Near, so it is part of what is expected.
  std::vector<Segment> diamond = {{{0, -210}, {10, -200}, P},
                                  {{10, -200}, {0, -190}, P},
                                  {{0, -190}, {-10, -200}, P},
                                  {{-10, -200}, {-0.2, -210}, P}};
  // In the first case the run 1, 2, 3 is closed from e3 to e1 when the symbol ends it. In the
  // second, 5 does not follow 2, so it becomes a cross, and closing the run of two draws the same
  // link again from the other end. In the third, a new 1 drops the run 1, 2 without its closing
  // link, and the end of the section closes the new run.
  struct Case {
    const char* name;
    std::string eyelets;
    std::vector<Segment> expected;
    std::vector<std::string> messages;
  } cases[] = {
      {"E1 E2 E3 Di",
       "0 100 E1\n-\n100 100 E2\n-\n100 200 E3\n-\n0 200 Di\n-\n",
       join({dashes(e1, e2), dashes(e2, e3), diamond, dashes(e3, e1)}),
       {}},
      {"E1 E2 E5",
       "0 100 E1\n-\n100 100 E2\n-\n100 200 E5\n-\n",
       join({dashes(e1, e2), cross(e3, 5), dashes(e2, e1)}),
       {}},
      {"a second 1 drops the open run",
       "0 100 E1\n-\n100 100 E2\n-\n100 200 E1\n-\n0 200 E2\n-\n",
       join({dashes(e1, e2), dashes(e3, e4), dashes(e4, e3)}),
       {}},
      {"unknown and empty codes",
       "0 100 X\n-\n100 100\n-\nbad line\n-\n",
       join({cross(e1, 5), cross(e2, 5)}),
       {"unknown eyelet: \"0 100 X\"", "problem adding an eyelet: \"bad line\""}},
      {"letters",
       "0 100 C\n-\n100 100 T\n-\n100 200 S\n-\n",
       {{{2.5, -102.5}, {1.65, -103.5}, P},
        {{1.65, -103.5}, {0, -103.5}, P},
        {{0, -103.5}, {-0.85, -102.5}, P},
        {{-0.85, -102.5}, {-0.85, -97.5}, P},
        {{-0.85, -97.5}, {0, -96.5}, P},
        {{0, -96.5}, {1.65, -96.5}, P},
        {{1.65, -96.5}, {2.5, -97.5}, P},
        {{97.5, -100}, {102.5, -100}, P},
        {{100, -100}, {100, -110}, P},
        {{95, -210}, {105, -210}, P},
        {{105, -210}, {105, -200}, P},
        {{105, -200}, {95, -200}, P},
        {{95, -200}, {95, -190}, P},
        {{95, -190}, {105, -190}, P}},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each eyelet takes two lines, its point and a "-", so half the line ends is the count the
    // section header needs: 8 line ends give 4 eyelets.
    int n = 0;
    for (char ch : k.eyelets)
      n += ch == '\n';
    Panel2D* p =
        ReadSections("Number of Eyelets\n" + std::to_string(n / 2) + "\n" + k.eyelets, k.messages);
    if (p) ExpectSegments(Segments(p), k.expected);
    // Empties the nest, or the check for a single panel in ReadSections would fail on the next
    // case.
    KillPanelList(NestList);
  }
}

TEST_F(ASCIITest, BattensAndEdgesWithSeams) {
  // Ten points with y from 0 to 90 in the file, so each list runs from 0 to -90 once drawn. Each
  // becomes one curve, compared by its two ends.
  std::string leech = "Leech points\n10\n", seam = "seam line\n10\n";
  for (int i = 0; i < 10; ++i) {
    leech += "100 " + std::to_string(i * 10) + "\n";
    seam += "110 " + std::to_string(i * 10) + "\n";
  }
  // A batten is a cross with arms of 10, where an eyelet's are 5. The leech has a seam line, so
  // the leech is plotted and the seam is cut. The foot has a seam count of 0 and the head has a
  // wrong line in place of its seam, so both edges are cut themselves. The unreadable batten is
  // reported and skipped.
  Panel2D* p = ReadSections(
      "Number of Battens\n2\n50 50\n-\nbad\n-\n" + leech + seam +
          "Foot points\n2\n0 0\n100 0\nseam\n0\n" + "Head points\n2\n0 90\n100 90\nhead line\n",
      {"problem adding a batten: \"bad\"", "was expecting a seam: \"head line\""});
  ASSERT_NE(p, nullptr);
  ExpectSegments(Segments(p), {{{50, -60}, {50, -40}, PenPlot},
                               {{40, -50}, {60, -50}, PenPlot},
                               {{100, 0}, {100, -90}, PenPlot},
                               {{110, 0}, {110, -90}, PenCut},
                               {{0, 0}, {100, 0}, PenCut},
                               {{0, -90}, {100, -90}, PenCut}});
}

TEST_F(ASCIITest, ShapesAndCounts) {
  // Counts of 0 and 1000 read no point lines; the lines left over are reported.
  Panel2D* p = ReadSections("Number of Plotted Shapes\n2\nshape one\n3\n0 0\n10 0\nnot a point\n"
                            "shape two\n0\nNumber of Cut Shapes\n1\nshape\n1000\n5 5\n",
                            {"problem adding a point: \"not a point\"", "unknown side: \"5 5\""});
  ASSERT_NE(p, nullptr);
  // The third point of shape one fails, and the two read before it still make a segment.
  ExpectSegments(Segments(p), {{{0, 0}, {10, 0}, PenPlot}});
}

TEST_F(ASCIITest, CountThatIsNoNumberEndsTheImportKeepingPanels) {
  std::string file = ReadFile(DataPath("two_panels.dat"));
  // The foot and leech of the second panel are drawn when its luff's count fails.
  size_t at = file.find("Luff points\n2\n");
  // Replacing at npos would throw, so a changed fixture stops the test here. The 14 below is the
  // length of the text searched for.
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 14, "Luff points\ntwo\n");
  // The import still returns true, and Read's own check shows that the curves of the broken panel
  // are not left in ImportCurves.
  ASSERT_TRUE(Read(file, true, {"'two' is not a valid integer value"}));
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelNumber, 12);
}

TEST_F(ASCIITest, FileEndingInsideAPanelEndsThePanel) {
  // The header promises three panels, but the text stops after the points of the first, with no
  // "---". The closed square still becomes an ordinary panel.
  ASSERT_TRUE(Read("ASCII\nNUMBER OF PANELS\n3\nPANEL NUMBER\n5\nNumber of Panel Edges\n4\n"
                   "Number of Cut Shapes\n1\nshape\n5\n0 0\n100 0\n100 100\n0 100\n0 0\n",
                   true));
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelKind, OrdinaryPanel);
  EXPECT_EQ(NestList->panelNumber, 5);
}

TEST_F(ASCIITest, LeftoverLinesGiveOneMessage) {
  // Each panel holds one open plotted line and no closed shape to separate. Both lines end up in
  // panels of the nest, but the user is told once.
  ASSERT_TRUE(Read("ASCII\nNUMBER OF PANELS\n2\nPANEL NUMBER\n1\nNumber of Panel Edges\n4\n"
                   "Number of Plotted Shapes\n1\nshape\n2\n0 0\n10 0\n---\n"
                   "PANEL NUMBER\n2\nNumber of Panel Edges\n4\n"
                   "Number of Plotted Shapes\n1\nshape\n2\n0 10\n10 10\n---\n",
                   true, {"Some points were found outside panels.  Blue panel created"}));
  EXPECT_EQ(Panels().size(), 2u);
}

TEST_F(ASCIITest, RefusedFileAndCancelledDialogReadNothing) {
  uitest::Answer([](platform::Form& f) { static_cast<TASCIIDialog&>(f).Cancel->click(); },
                 "TASCIIDialog");
  // The text starts with the right first line, so the false result comes from the cancelled dialog
  // and not from a refusal of the file.
  std::string path = Write("ASCII\n");
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_FALSE(ImportSailMakerASCII(ImportRequest{path, ".DAT", false}));
  CloseTxtFile();

  // Through the dispatch: the nest that was open stays.
  ASSERT_NE(FindImporter(".DAT"), nullptr);
  // A panel stands in for an open nest. The refused file must leave NestList at this very pointer.
  Panel2D* kept = NewPanel2D();
  NestList = kept;
  ConfirmDialog(true);
  uitest::AnswerMessage("Sorry - This is not an SailMaker ASCII file");
  path = Write("NUMBER OF PANELS\n1\n");
  EXPECT_FALSE(OpenNestingFile(path, false));
  EXPECT_EQ(NestList, kept);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// Truncated and corrupted copies of the fixture, and random bytes: the reader reports and
// carries on, every message answered, nothing left behind.
TEST_F(ASCIITest, DamagedFilesImportWithoutHarm) {
  const std::string good = ReadFile(DataPath("two_panels.dat"));
  ASSERT_FALSE(good.empty());
  // The number and wording of the messages cannot be known for damaged input, so a hook answers
  // every form in place of the queue.
  platform::ModalHook old = platform::SetModalHook([](platform::Form& f) {
    f.show();
    if (auto* d = dynamic_cast<TASCIIDialog*>(&f)) d->cseparate->setChecked(true);
    // The || stops at the first button the form has: OK, then No, then Cancel.
    f.ClickButtonWithResult(platform::mrOk) || f.ClickButtonWithResult(platform::mrNo) ||
        f.ClickButtonWithResult(platform::mrCancel);
    // A form with none of these buttons would have no result, so it is ended as cancelled.
    return f.ModalResult() == platform::mrNone ? platform::mrCancel : f.ModalResult();
  });
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  std::vector<std::string> inputs;
  // Prefixes in steps of 9 bytes, beginning with an empty file.
  for (size_t n = 0; n < good.size(); n += 9)
    inputs.push_back(good.substr(0, n));
  for (int k = 0; k < 200; ++k) {
    std::string bad = good;
    // The 20 characters hit what the format depends on: digits alter counts and coordinates, a
    // line end splits a line, and the letters are those of eyelet codes.
    for (int j = 0; j < 4; ++j)
      bad[rng() % bad.size()] = "0123456789 -.\nEDiCST"[rng() % 20];
    inputs.push_back(bad);
  }
  for (int k = 0; k < 50; ++k) {
    // A good start, with 0 to 4 panels announced, takes the random bytes past the check of the
    // first line.
    std::string noise = "ASCII\nNUMBER OF PANELS\n" + std::to_string(rng() % 5) + "\n";
    for (size_t i = rng() % 2000; i > 0; --i)
      noise += static_cast<char>(rng());
    inputs.push_back(noise);
  }
  for (const std::string& text : inputs) {
    std::string path = Write(text);
    ASSERT_TRUE(ResetFileChecked(path, true));
    auto start = std::chrono::steady_clock::now();
    // The result is ignored, since a damaged file may be refused or read in part. What counts is
    // the time taken and that no curves stay behind.
    ImportSailMakerASCII(ImportRequest{path, ".DAT", false});
    CloseTxtFile();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ImportCurves, nullptr);
    KillPanelList(NestList);
  }
  platform::SetModalHook(old);
}

} // namespace
