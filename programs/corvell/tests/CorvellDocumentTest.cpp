// The spinnaker document in the program's window: the names Open takes, the Save item, the
// new spinnaker, the close sequence, the saves that fail and the file kept round after round
// of saves and opens.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "panels/NestFileDialogForm.h"
#include <QAction>
#include <QMenu>

namespace {

using namespace corvelltest;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const DesignDocument& SpinDocument() {
  return *FindDesignDocument("spinnaker");
}

// The menu opened as the user opens it, then whether the item is enabled.
bool EnabledOnOpening(TviewScreen& w, const std::string& menu, const std::string& item) {
  emit w.menus.at(menu)->aboutToShow();
  return w.items.at(item)->isEnabled();
}

void ChooseInSaveAs(const std::string& path) {
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
}

class CorvellDocument : public CorvellProgram {};

TEST_F(CorvellDocument, OpenComparesTheFirstFourCharactersOfTheExtension) {
  StartOnSample();
  const std::string sample = folder_ + "/spinnaker.SPN";
  const std::string longer = folder_ + "/kite.spnx";
  std::filesystem::copy_file(sample, longer);
  EXPECT_TRUE(OpenDocumentFile(SpinDocument(), longer));
  EXPECT_EQ(Prefix + "kite.spnx", viewScreen().windowTitle().toStdString());

  const std::string shorter = folder_ + "/kite.SP";
  std::filesystem::copy_file(sample, shorter);
  uitest::AnswerMessage("invalid extension : " + shorter);
  EXPECT_FALSE(OpenDocumentFile(SpinDocument(), shorter));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(Prefix + "kite.spnx", viewScreen().windowTitle().toStdString()) << "nothing read";
  EXPECT_EQ(longer, SpinFileName);
}

TEST_F(CorvellDocument, SaveIsOfferedWhileModifiedAndNewLeavesRescaleOffered) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  EXPECT_FALSE(EnabledOnOpening(w, "File1", "Save")) << "just read";
  EXPECT_TRUE(EnabledOnOpening(w, "Mould1", "Rescale1")) << "a spinnaker read is to be fitted";
  w.Click("Rescale1");
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_FALSE(EnabledOnOpening(w, "Mould1", "Rescale1"));
  EXPECT_FALSE(w.statusPanels.at(1)->text().isEmpty()) << "the head angle";
  EXPECT_FALSE(w.statusPanels.at(3)->text().isEmpty()) << "the vertical girth";
  MarkDesignModified();
  EXPECT_TRUE(EnabledOnOpening(w, "File1", "Save"));

  uitest::AnswerMessage("save sail : spinnaker.SPN", platform::mrNo);
  w.Click("New2");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("untitled", w.windowTitle().toStdString()) << "without the prefix";
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_TRUE(EnabledOnOpening(w, "Mould1", "Rescale1")) << "even though it was fitted";
  EXPECT_TRUE(EnabledOnOpening(w, "File1", "Save"));
}

// The head angle and the vertical girth of the spinnaker shown, from the start on, after an
// Open, after a New, whether or not it is fitted to its luff yet.
TEST_F(CorvellDocument, TheStatusBarMeasuresEverySpinnakerShown) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  auto expectMeasured = [&w](const char* when) {
    SCOPED_TRACE(when);
    const std::string angle = w.statusPanels.at(1)->text().toStdString();
    EXPECT_FALSE(angle.empty());
    EXPECT_NEAR(SpinState.headAngle * 180 / M_PI, std::stod(angle.empty() ? "0" : angle), 0.051);
    EXPECT_FALSE(w.statusPanels.at(3)->text().isEmpty());
    EXPECT_GT(SpinState.centreLineLength, 0.5 * Spinnaker.Luff);
  };
  ASSERT_TRUE(SpinState.rescaleNeeded);
  expectMeasured("at start");
  w.Click("Rescale1");
  EXPECT_TRUE(OpenDocumentFile(SpinDocument(), folder_ + "/spinnaker.SPN"));
  expectMeasured("opened");
  w.Click("New2"); // nothing to save: just opened
  EXPECT_EQ(0u, uitest::PendingAnswers());
  expectMeasured("new");
}

TEST_F(CorvellDocument, CancelAtCloseKeepsEverythingAndNoFreesAllAndWritesThePreferences) {
  FirstStart();
  ASSERT_EQ(1, SpinState.docStatus.modified) << "a new spinnaker is modified";
  const std::string prefs = folder_ + "/UNTITLED.QVR";
  const std::string before = Contents(prefs);
  View3D.axisFlag = 0;
  uitest::ResetModalDriver();
  uitest::AnswerMessage("save sail : untitled", platform::mrCancel);
  EXPECT_FALSE(viewScreen().close());
  EXPECT_TRUE(viewScreen().isVisible());
  EXPECT_NE(nullptr, DesignView.view.displayList) << "nothing freed";
  EXPECT_EQ(before, Contents(prefs)) << "nothing written";
  EXPECT_EQ(1u, uitest::ShownMessages().size());

  uitest::AnswerMessage("save sail : untitled", platform::mrNo);
  EXPECT_TRUE(viewScreen().close());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, DesignView.view.displayList);
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_EQ(nullptr, NestList);
  const std::string after = Contents(prefs);
  ASSERT_GT(after.size(), 13140u);
  EXPECT_NE(before, after);
  EXPECT_EQ(0, after[13140]) << "the rotation axis of the 3-D view";
}

// A save that fails leaves the spinnaker modified and untitled as it was, keeps the file it
// would have replaced and does not answer the save question.
TEST_F(CorvellDocument, AFailedSaveLeavesTheSpinnakerAsItWas) {
  FirstStart();
  TviewScreen& w = viewScreen();
  // A folder stands where the file is to go.
  const std::string gone = folder_ + "/kite.SPN";
  std::filesystem::create_directory(gone);
  uitest::ResetModalDriver();
  ChooseInSaveAs(gone);
  uitest::AnswerMessage("file error rewrite : 5  " + gone);
  w.Click("SaveAs");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1, SpinState.docStatus.modified);
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_NE(gone, SpinFileName);
  EXPECT_EQ(Prefix + "untitled", w.windowTitle().toStdString());

  // The close's Yes goes to Save As, whose write fails: the window stays.
  uitest::AnswerMessage("save sail : untitled", platform::mrYes);
  ChooseInSaveAs(gone);
  uitest::AnswerMessage("file error rewrite : 5  " + gone);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(w.isVisible());

  // Saved under a name, then a save whose field cannot be written keeps the old file.
  const std::string kept = folder_ + "/KITE2.SPN";
  ChooseInSaveAs(kept);
  w.Click("SaveAs");
  ASSERT_EQ(0, SpinState.docStatus.modified);
  const std::string old = Contents(kept);
  Spinnaker.Luff = 1e300;
  MarkDesignModified();
  uitest::AnswerMessage("Floating point overflow");
  uitest::AnswerMessage("Unable to save sail");
  w.Click("Save");
  EXPECT_EQ(1, SpinState.docStatus.modified);
  EXPECT_EQ(0, SpinState.docStatus.untitled);
  EXPECT_EQ(old, Contents(kept));
  uitest::ResetModalDriver();
}

// A spinnaker worked on as a user does, ten times over: File > Open, Mould > Rescale, a change,
// File > Save. Every save opens again, and from the first save on every save writes the same
// file: a lower-girth spinnaker whose fit settles only over several rescales is fitted to its
// end at once, instead of its heights moving on at every open until the file no longer
// opens. One whose fit never settles (its heights shrink at every rescale) is refused at its
// first open.
TEST_F(CorvellDocument, ASpinnakerSavedAndOpenedOverAndOverKeepsItsFile) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  const struct {
    const char* file;
    bool opens;
  } cases[] = {
      {"samples/spinnaker.SPN", true},
      {"spinnaker/fuzz/SpinFileFuzz/owner.SPN", true},
      {"spinnaker/fuzz/SpinFileFuzz/version0.SPN", true},
      {"spinnaker/tests/data/lower-girth-settles-slowly.SPN", true},
      {"spinnaker/tests/data/lower-girth-settles-late.SPN", true},
      {"spinnaker/tests/data/lower-girth-never-settles.SPN", false},
  };
  const std::string path = folder_ + "/KITE.SPN";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::copy_file(platform::testing::SourcePath(c.file), path,
                               std::filesystem::copy_options::overwrite_existing);
    if (!c.opens) {
      uitest::AnswerMessage("failed to scale the lower luff");
      uitest::AnswerMessage("Unable to read sail: the file \"" + path + "\" is damaged.");
      EXPECT_FALSE(OpenDocumentFile(SpinDocument(), path));
      EXPECT_EQ(0u, uitest::PendingAnswers());
      continue;
    }
    std::string first;
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(OpenDocumentFile(SpinDocument(), path));
      w.Click("Rescale1");
      ASSERT_FALSE(SpinState.rescaleNeeded);
      MarkDesignModified();
      w.Click("Save");
      ASSERT_EQ(0, SpinState.docStatus.modified);
      const std::string saved = Contents(path);
      if (round == 0) first = saved;
      EXPECT_TRUE(saved == first) << "the save differs from the first";
    }
  }
}

} // namespace
