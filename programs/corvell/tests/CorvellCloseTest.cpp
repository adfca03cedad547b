// The close of the spinnaker program's window with every document modified: the questions in
// their order, the first Cancel keeping everything, and a save that fails at any of them
// keeping that document modified and the window open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/PrefFiles.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/boatcover/BoatCover.h"
#include "design/patches/Patches.h"
#include "nesting/NestDocuments.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinModel.h"
#include "testing/PanelBuilders.h"

namespace {

using namespace corvelltest;

// One document of the close: its question, how the test leaves it modified with a path whose
// folder does not exist (so that Yes writes there and fails), and whether it is modified.
struct CloseDocument {
  std::string question;
  std::function<void(const std::string& folder)> modify;
  std::function<bool()> modified;
  // What a failed save of it says.
  std::vector<std::string> failure = {"file error rewrite"};
};

// A document of the window's record, found by its kind.
CloseDocument Recorded(const std::string& kind, const std::string& file) {
  const std::string question = FindDesignDocument(kind)->question;
  return {question + file,
          [kind, file](const std::string& folder) {
            const DesignDocument& doc = *FindDesignDocument(kind);
            SetDocumentPath(doc, folder + "/" + file);
            doc.status().untitled = 0;
            doc.status().modified = 1;
          },
          [kind] { return FindDesignDocument(kind)->status().modified != 0; }};
}

std::vector<CloseDocument> CloseDocuments() {
  std::vector<CloseDocument> docs;
  docs.push_back(Recorded("spinnaker", "KITE.SPN"));
  docs.push_back({"save nesting (REPLACE): KITE.PLT",
                  [](const std::string& folder) {
                    if (!NestList) testsupport::NestRectangle(0, 0, 1000, 500);
                    NestFileName.set(folder + "/KITE.PLT");
                    LastNestName = NestFileName.get();
                    NestDocStatus.untitled = 0;
                    NestDocStatus.modified = 1;
                  },
                  [] { return NestDocStatus.modified != 0; }});
  docs.push_back(Recorded("panel layout", "KITE.SCN"));
  docs.push_back(Recorded("patches", "KITE.PTC"));
  docs.back().modify = [modify = docs.back().modify](const std::string& folder) {
    if (!Patches.Exists()) NewPatches();
    modify(folder);
  };
  docs.back().failure.push_back("Patches not saved");
  docs.push_back(Recorded("pattern", "KITE.PTN"));
  docs.push_back({"save triangulation : KITE.BTC",
                  [](const std::string& folder) {
                    if (!Cover) {
                      Cover = new CoverDoc;
                      NewCover(*Cover);
                    }
                    BoatCoverPath.set(folder + "/KITE.BTC");
                    CoverDocStatus.untitled = 0;
                    CoverDocStatus.modified = 1;
                  },
                  [] { return CoverDocStatus.modified != 0; }});
  return docs;
}

class CorvellClose : public CorvellProgram {
protected:
  void TearDown() override {
    FreeCover();
    CorvellProgram::TearDown();
  }
};

TEST_F(CorvellClose, EveryQuestionInItsOrderTheFirstCancelOrAFailedSaveKeepsTheWindow) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  // The documents' records outlive the window: the next test finds them as they were.
  struct Kept {
    std::vector<std::pair<DocStatus*, DocStatus>> statuses;
    ~Kept() {
      for (auto& [status, was] : statuses)
        *status = was;
    }
  } kept;
  for (const char* kind : {"panel layout", "patches", "pattern"}) {
    DocStatus& status = FindDesignDocument(kind)->status();
    kept.statuses.push_back({&status, status});
  }
  kept.statuses.push_back({&NestDocStatus, NestDocStatus});
  const std::vector<CloseDocument> docs = CloseDocuments();
  const std::string missing = folder_ + "/no such folder";
  auto modifyAll = [&] {
    for (const CloseDocument& d : docs)
      d.modify(missing);
    uitest::ResetModalDriver();
  };
  auto keptOpen = [&](size_t k) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(nullptr, DesignView.view.displayList) << "nothing freed";
    EXPECT_NE(nullptr, NestList) << "nothing freed";
    EXPECT_TRUE(docs[k].modified());
  };
  for (size_t k = 0; k < docs.size(); ++k) {
    SCOPED_TRACE(docs[k].question);
    modifyAll();
    for (size_t i = 0; i < k; ++i)
      uitest::AnswerMessage(docs[i].question, platform::mrNo);
    uitest::AnswerMessage(docs[k].question, platform::mrCancel);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(k + 1, uitest::ShownMessages().size()) << "nothing asked after the Cancel";
    keptOpen(k);

    modifyAll();
    for (size_t i = 0; i < k; ++i)
      uitest::AnswerMessage(docs[i].question, platform::mrNo);
    uitest::AnswerMessage(docs[k].question, platform::mrYes);
    for (const std::string& text : docs[k].failure)
      uitest::AnswerMessage(text);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(k + 1 + docs[k].failure.size(), uitest::ShownMessages().size())
        << "nothing asked after the failed save";
    keptOpen(k);
  }

  modifyAll();
  std::vector<std::string> questions;
  for (const CloseDocument& d : docs) {
    uitest::AnswerMessage(d.question, platform::mrNo);
    questions.push_back(d.question);
  }
  EXPECT_TRUE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(questions, uitest::ShownMessages());
  EXPECT_EQ(nullptr, NestList);
}

} // namespace
