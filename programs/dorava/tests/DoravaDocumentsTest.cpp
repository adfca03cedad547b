// The dorava program's panel layout (.PCN) and problem report, as a user reaches them in the
// program started as its main does: the layout saved, opened and laid again, a layout file
// that fails either way, and the report written and read back.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "design/DesignWindow.h"
#include "design/ProblemReport.h"
#include "dorava/DoravaFile.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/ReportSteps.h"
#include "programs/design/tests/RoadSteps.h"
#include "programs/dorava/tests/DoravaSession.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

namespace {

using namespace doravatest;
using namespace designtest;
using sailtest::MessageLog;
using testsupport::Bytes;

class DoravaDocuments : public DoravaProgram {
protected:
  // The sample's layout laid on the defaults and saved under the name.
  void LaySampleLayoutAndSave(const std::string& path) {
    StartOnSample();
    ASSERT_FALSE(NewLayout(viewScreen()).empty());
    ASSERT_NE(nullptr, PanelLayout.panels);
    Choose(path);
    viewScreen().Click("SaveAs1");
    ASSERT_EQ(0u, uitest::PendingAnswers());
    ASSERT_TRUE(std::filesystem::exists(path));
  }

  // Panel > Open of the file on the defaults: what was shown, as class or message.
  static std::vector<std::string> PanelOpen(const std::string& path) {
    std::vector<std::string> shown;
    for (const uitest::ShownForm& f : designtest::PanelOpen(viewScreen(), path))
      shown.push_back(f.text.empty() ? f.className : f.text);
    return shown;
  }
};

std::vector<std::pair<double, double>> Seams() {
  std::vector<std::pair<double, double>> s;
  for (const TwistSeam* t = PanelLayout.twistSeams; t; t = t->next)
    s.emplace_back(t->luff, t->leech);
  return s;
}

int PanelCount() {
  int n = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++n;
  return n;
}

TEST_F(DoravaDocuments, PanelOpenLaysTheSavedHyparLayoutWithItsLowerSeams) {
  const std::string path = folder_ + "/ROOF.PCN";
  LaySampleLayoutAndSave(path);
  EXPECT_EQ(0, PanelLayout.status.modified);
  EXPECT_EQ(0, PanelLayout.status.untitled);
  const auto seams = Seams();
  const int panels = PanelCount();
  // The hypar's lower half keeps its seams negated in the file.
  ASSERT_FALSE(seams.empty());
  EXPECT_LT(seams.front().first, 0);

  // Mould > Hypar, OK without a change: the panels go; Panel > Open lays them again.
  uitest::Answer(testsupport::ClickOk, "THyparDimDia");
  viewScreen().Click("Dimensions1");
  ASSERT_EQ(nullptr, PanelLayout.panels);
  const std::vector<std::string> shown = PanelOpen(path);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ("TNestFileDialog", shown[0]);
  EXPECT_EQ("TTurnDia", shown[1]);
  EXPECT_EQ(panels, PanelCount());
  EXPECT_EQ(seams, Seams());
  EXPECT_TRUE(viewScreen().PanelIcon->isEnabled());
  EXPECT_EQ(0, PanelLayout.status.modified);
}

TEST_F(DoravaDocuments, PanelOpenShowsTheFabricWidthTheLayoutWasLaidWith) {
  const std::string path = folder_ + "/ROOF.PCN";
  StartOnSample();
  // Panel > New on a 1500 mm roll: the value typed, then OK to close the check dialog.
  auto answerAll = [](std::function<void(platform::Form&)> fabric, const std::string& file) {
    uitest::ResetModalDriver();
    if (!file.empty()) Choose(file);
    for (int i = 0; i < 8; ++i)
      uitest::Answer([fabric](platform::Form& f) {
        if (f.findChild<QLineEdit*>("fabric")) fabric(f);
        testsupport::ClickOk(f);
      });
  };
  answerAll(
      [](platform::Form& f) {
        testsupport::Type(f, "fabric", "1500");
        testsupport::ClickOk(f);
      },
      "");
  viewScreen().Click("New1");
  uitest::ResetModalDriver();
  ASSERT_NE(nullptr, PanelLayout.panels);
  Choose(path);
  viewScreen().Click("SaveAs1");
  ASSERT_EQ(0u, uitest::PendingAnswers());

  uitest::Answer(testsupport::ClickOk, "THyparDimDia");
  viewScreen().Click("Dimensions1");
  ASSERT_EQ(nullptr, PanelLayout.panels);
  std::vector<std::string> widths;
  answerAll(
      [&widths](platform::Form& f) {
        widths.push_back(f.findChild<QLineEdit*>("fabric")->text().toStdString());
      },
      path);
  viewScreen().Click("Open1");
  uitest::ResetModalDriver();
  EXPECT_EQ(std::vector<std::string>{"1500mm"}, widths);
  EXPECT_NE(nullptr, PanelLayout.panels);
  for (const PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    EXPECT_EQ(1500, g->fabricWidth) << int(g->kind);
}

TEST_F(DoravaDocuments, ALayoutThatFailsToReadKeepsThePanels) {
  LaySampleLayoutAndSave(folder_ + "/ROOF.PCN");
  const Panel3D* panels = PanelLayout.panels;
  const auto seams = Seams();
  const std::string bad = folder_ + "/BAD.PCN";
  testsupport::WriteFileBytes(bad, Bytes(40, 0xEE));
  const std::vector<std::string> shown = PanelOpen(bad);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(std::string::npos, shown.back().find("panel layout not opened : " + bad));
  EXPECT_EQ(panels, PanelLayout.panels);
  EXPECT_EQ(seams, Seams());
}

// A layout save that does not reach the disk whole is reported, keeps the file it was to
// replace and leaves the layout modified, so that its save question is still asked.
TEST_F(DoravaDocuments, ALayoutSaveThatFailsKeepsTheLayoutModified) {
  const std::string path = folder_ + "/ROOF.PCN";
  LaySampleLayoutAndSave(path);
  const Bytes saved = testsupport::ReadFileBytes(path);
  PanelLayout.status.modified = 1;
  MessageLog log;
  testsupport::WithFileSizeLimit(64, [] { viewScreen().Click("Save1"); });
  EXPECT_TRUE(log.Saw("panel layout not saved : " + path));
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(saved, testsupport::ReadFileBytes(path));
  EXPECT_TRUE(MenuOpening("Panel1")["Save1"].enabled);
}

// The close asks for the layout after the design and the nests; its Cancel keeps the window.
TEST_F(DoravaDocuments, TheCloseAsksForANewLayoutAfterTheDesign) {
  StartOnSample();
  ASSERT_FALSE(NewLayout(viewScreen()).empty());
  DoravaStatus.modified = 1;
  uitest::ResetModalDriver();
  uitest::AnswerMessage("save mould : hypar.PGD", platform::mrNo);
  uitest::AnswerMessage("save panel layout : untitled", platform::mrCancel);
  EXPECT_FALSE(viewScreen().close());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(2u, uitest::ShownMessages().size());
  EXPECT_TRUE(viewScreen().isVisible());
  EXPECT_NE(nullptr, PanelLayout.panels) << "nothing is freed";
}

// ---- The problem report.

TEST_F(DoravaDocuments, TheReportIsOfKindFourWithTheDesignThenTheLayout) {
  const std::string sample = StartOnSample();
  const Bytes design = testsupport::ReadFileBytes(sample);
  ASSERT_EQ(size_t(DoravaFileSize), design.size());
  // No groups, pattern or nest: the end word follows the design.
  Bytes file = WriteReport(viewScreen());
  ASSERT_GT(file.size(), ReportHead);
  EXPECT_EQ(0, WordAt(file, 0));
  EXPECT_EQ(4, WordAt(file, 2));
  EXPECT_EQ(Bytes(100, 0), Bytes(file.begin() + 4, file.begin() + ReportHead));
  EXPECT_EQ(1, WordAt(file, ReportHead));
  EXPECT_TRUE(EndsWith(file, Tail(design, {{0, {}}})));

  // With a layout its file's content follows the design.
  const std::string layout = folder_ + "/ROOF.PCN";
  ASSERT_FALSE(NewLayout(viewScreen()).empty());
  Choose(layout);
  viewScreen().Click("SaveAs1");
  file = WriteReport(viewScreen());
  const Bytes withLayout = Tail(design, {{6, testsupport::ReadFileBytes(layout)}, {0, {}}});
  EXPECT_TRUE(EndsWith(file, withLayout));

  // With a nest, the nest ends the report in place of the end word.
  designtest::NestOnRoll(viewScreen(), "2000");
  uitest::ResetModalDriver();
  ASSERT_NE(nullptr, NestList);
  file = WriteReport(viewScreen());
  Bytes nestTag = withLayout;
  nestTag.back() = 0;
  nestTag[nestTag.size() - 2] = 3;
  const auto at = std::search(file.begin(), file.end(), nestTag.begin(), nestTag.end());
  ASSERT_NE(file.end(), at);
  EXPECT_GT(size_t(file.end() - at), nestTag.size()) << "the nest follows its tag";
}

TEST_F(DoravaDocuments, AReadReportReplacesTheDesignAndLayoutAndLeavesTheDesignUntitled) {
  StartOnSample();
  ASSERT_FALSE(NewLayout(viewScreen()).empty());
  const auto seams = Seams();
  const double diagonal = Dorava.Diagonal;
  const Bytes file = WriteReport(viewScreen());

  // The developer's own design, modified and under a name of this installation, without a
  // layout.
  Dorava.Diagonal += 100;
  DoravaStatus.modified = 1;
  InitPanelLayout();
  PanelLayout.mainView = &DesignView.view;
  const std::vector<std::string> texts = ReadReport(viewScreen(), file);
  EXPECT_TRUE(Saw(texts, "reading Dorava"));
  EXPECT_TRUE(Saw(texts, "reading config"));
  EXPECT_FALSE(Saw(texts, "has been created")) << "reading writes no report";
  EXPECT_DOUBLE_EQ(diagonal, Dorava.Diagonal);
  EXPECT_EQ(seams, Seams()) << "the lower half's negated seams are read";
  // Not laid again: the panels come with the next Panel > New or Open.
  EXPECT_EQ(nullptr, PanelLayout.panels);
  // A Save asks for a name instead of writing the reporter's design over a local file.
  EXPECT_EQ(0, DoravaStatus.modified);
  EXPECT_EQ(1, DoravaStatus.untitled);
  EXPECT_EQ(Prefix + "untitled", viewScreen().windowTitle().toStdString());
  EXPECT_TRUE(DesignView.ready);
}

// What a report that cannot be read whole leaves: the open design with its flags, and the
// window drawing.
TEST_F(DoravaDocuments, AReportOfAnotherProgramOrDamagedChangesNoDesign) {
  const std::string sample = StartOnSample();
  const Bytes report = WriteReport(viewScreen());
  const size_t designAt = report.size() - 2 - DoravaFileSize;
  Bytes zera = report;
  zera[2] = 3;
  Bytes cut = Bytes(report.begin(), report.begin() + designAt + 700);
  Bytes unknownTag = report;
  unknownTag[report.size() - 2] = 9;
  Bytes patches = report;
  patches[report.size() - 2] = 7;
  const struct {
    const char* name;
    Bytes file;
    const char* says;
    bool designRead;
  } cases[] = {
      {"from the tent program", zera, "Saved from Zera", false},
      {"cut in its design", cut, "Unable to read Dorava", false},
      {"an unknown tag after the design", unknownTag, "undefined temp 9", true},
      {"patches, which this program has not", patches, "undefined temp 7", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dorava.Diagonal = 1234;
    DoravaStatus.modified = 1;
    DoravaStatus.untitled = 0;
    const std::vector<std::string> texts = ReadReport(viewScreen(), c.file);
    EXPECT_TRUE(Saw(texts, c.says));
    if (c.designRead) {
      EXPECT_NE(1234, Dorava.Diagonal);
      EXPECT_EQ(1, DoravaStatus.untitled);
    } else {
      EXPECT_EQ(1234, Dorava.Diagonal);
      EXPECT_EQ(1, DoravaStatus.modified);
      EXPECT_EQ(0, DoravaStatus.untitled);
    }
    EXPECT_TRUE(DesignView.ready);
  }
}

} // namespace
