// A design program's record as the shared design window takes it: the File commands written
// once over a document's record, the close asking the documents in their order, the menus'
// rules and the toolbox drag of the turn bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/tests/DesignViewTestUtil.h"
#include "panels/NestFileDialogForm.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "sail/StoredViews.h"

namespace {

// A document whose reads and writes only say what they were asked.
struct Fake {
  std::string path;
  DocStatus status;
  bool readOk = true;
  bool writeOk = true;
  std::vector<std::string> log;
};

DesignDocument FakeDocument(Fake& f) {
  DesignDocument d;
  d.kind = "fake";
  d.question = "save fake : ";
  d.extensions = {".ABC"};
  d.openFilter = d.saveFilter = "fake (*.ABC)|*.ABC";
  d.defaultExt = "ABC";
  d.untitledName = "untitled.abc";
  d.path = [&f] { return f.path; };
  d.setPath = [&f](const std::string& p) { f.path = p; };
  d.status = [&f]() -> DocStatus& { return f.status; };
  d.read = [&f](const std::string& p) {
    f.log.push_back("read " + p);
    return f.readOk;
  };
  d.write = [&f](const std::string& p) {
    f.log.push_back("write " + p);
    return f.writeOk;
  };
  d.opened = [&f](const std::string& p) { f.log.push_back("opened " + p); };
  d.saved = [&f](const std::string& p) { f.log.push_back("saved " + p); };
  return d;
}

class DesignProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    kept_ = CurrentDesignProgram();
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()) / "design-program";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    uitest::ResetModalDriver();
    InstallDesignProgram(kept_);
    std::filesystem::remove_all(folder_);
  }

  // The next file dialog answered with the name in the test's folder.
  std::string ChooseNext(const std::string& name) {
    const std::string path = (folder_ / name).string();
    uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                   "TNestFileDialog");
    return path;
  }

  DesignShell kept_;
  std::filesystem::path folder_;
};

TEST_F(DesignProgramTest, AWriteThatFailsLeavesTheDocumentAsItWas) {
  Fake f;
  f.path = "untitled.abc";
  f.status.modified = f.status.untitled = 1;
  f.writeOk = false;
  const DesignDocument doc = FakeDocument(f);

  const std::string chosen = ChooseNext("NEW.ABC");
  EXPECT_FALSE(SaveDocumentAs(doc));
  EXPECT_EQ(std::vector<std::string>{"write " + chosen}, f.log);
  EXPECT_EQ("untitled.abc", f.path);
  EXPECT_EQ(1, f.status.modified);
  EXPECT_EQ(1, f.status.untitled);

  // Yes to the question: Save As, whose write fails, and the question counts as Cancel.
  uitest::AnswerMessage("save fake : untitled", platform::mrYes);
  ChooseNext("NEW.ABC");
  EXPECT_FALSE(AskSave(doc));
  EXPECT_EQ(1, f.status.modified);
  EXPECT_EQ(0u, uitest::PendingAnswers());

  // A titled document's Save that fails keeps its flags too.
  f.log.clear();
  f.path = (folder_ / "OLD.ABC").string();
  f.status.untitled = 0;
  EXPECT_FALSE(SaveDocument(doc));
  EXPECT_EQ(std::vector<std::string>{"write " + f.path}, f.log);
  EXPECT_EQ(1, f.status.modified);
}

TEST_F(DesignProgramTest, ASaveThatTakesNamesTheDocument) {
  Fake f;
  f.path = "untitled.abc";
  f.status.modified = f.status.untitled = 1;
  const DesignDocument doc = FakeDocument(f);

  // Untitled: Save asks for a name first; Cancel writes nothing.
  uitest::AnswerCancel();
  EXPECT_FALSE(SaveDocument(doc));
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(1, f.status.modified);

  const std::string chosen = ChooseNext("NEW.ABC");
  EXPECT_TRUE(SaveDocument(doc));
  EXPECT_EQ((std::vector<std::string>{"write " + chosen, "saved " + chosen}), f.log);
  EXPECT_EQ(chosen, f.path);
  EXPECT_EQ(0, f.status.modified);
  EXPECT_EQ(0, f.status.untitled);
  EXPECT_EQ("NEW.ABC", DocumentName(doc));
  // Not modified: no question.
  EXPECT_TRUE(AskSave(doc));
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(DesignProgramTest, OpeningChecksTheExtensionThenReads) {
  Fake f;
  f.path = "untitled.abc";
  f.status.modified = f.status.untitled = 1;
  const DesignDocument doc = FakeDocument(f);

  const struct {
    const char* name;
    bool fits;
  } names[] = {{"a.ABC", true}, {"a.abc", true},  {"a.ABCD", true},
               {"a.AB", false}, {"a.TXT", false}, {"ABC", false}};
  for (const auto& n : names)
    EXPECT_EQ(n.fits, DocumentExtensionFits(doc, n.name)) << n.name;

  {
    sailtest::MessageLog messages;
    EXPECT_FALSE(OpenDocumentFile(doc, "x/a.TXT"));
    EXPECT_EQ(std::vector<std::string>{"invalid extension : x/a.TXT"}, messages.texts());
  }
  EXPECT_TRUE(f.log.empty());

  // A read that fails leaves the path and the flags alone.
  f.readOk = false;
  EXPECT_FALSE(OpenDocumentFile(doc, "x/a.abc"));
  EXPECT_EQ(std::vector<std::string>{"read x/a.abc"}, f.log);
  EXPECT_EQ("untitled.abc", f.path);
  EXPECT_EQ(1, f.status.untitled);

  f.readOk = true;
  f.log.clear();
  const std::string chosen = ChooseNext("B.ABC");
  EXPECT_TRUE(OpenDocument(doc));
  EXPECT_EQ((std::vector<std::string>{"read " + chosen, "opened " + chosen}), f.log);
  EXPECT_EQ(chosen, f.path);
  EXPECT_EQ(0, f.status.modified);
  EXPECT_EQ(0, f.status.untitled);
}

TEST_F(DesignProgramTest, TheCloseAsksTheDocumentsInTheirOrderUntilACancel) {
  std::vector<std::string> asked;
  bool closed = false;
  DesignShell shell;
  for (const char* kind : {"first", "second", "third"}) {
    DesignDocument d;
    d.kind = kind;
    d.askSave = [&asked, kind] {
      asked.push_back(kind);
      return std::string(kind) != "second";
    };
    shell.documents.push_back(d);
  }
  shell.closed = [&closed] { closed = true; };
  InstallDesignProgram(shell);
  DesignView.ready = true;

  EXPECT_FALSE(DesignFormClose());
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), asked);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(DesignProgramTest, TheMenusOpenWithTheProgramsRulesAndItsCaption) {
  bool on = false;
  DesignShell shell;
  shell.captionPrefix = "Other  ";
  DesignMenu m;
  m.name = "Mine";
  DesignMenuItem ruled, free;
  ruled.name = "Ruled";
  ruled.state = [&on] {
    MenuItemState s;
    s.enabled = on;
    s.caption = on ? "on" : "off";
    return s;
  };
  free.name = "Free";
  m.items = {ruled, free};
  shell.menus = {m};
  InstallDesignProgram(shell);

  EXPECT_FALSE(MenuOpening("Mine")["Ruled"].enabled);
  on = true;
  const MenuStates s = MenuOpening("Mine");
  EXPECT_TRUE(s.at("Ruled").enabled);
  EXPECT_EQ("on", s.at("Ruled").caption);
  // An item without a rule is left as it is; an unknown menu has nothing.
  EXPECT_EQ(0u, s.count("Free"));
  EXPECT_TRUE(MenuOpening("File1").empty());

  SetWindowTitle("x.abc");
  EXPECT_EQ("Other  x.abc", DesignWindow.caption);
  DesignWindow = {};
}

class TurnDrag : public viewtest::ViewTest {
protected:
  void TearDown() override { InstallDesignProgram(kept_); }
  DesignShell kept_ = CurrentDesignProgram();
};

// The horizontal bar always moves against the mouse; the turn bar does so only where the
// program says.
TEST_F(TurnDrag, FollowsTheProgramsDirection) {
  SetRotationRanges();
  const ScrollBarState& t = DesignView.tScroll;
  const int top = t.Max - t.PageSize + 1;
  for (bool reversed : {true, false}) {
    DesignShell shell = kept_;
    shell.turnDragReversed = reversed;
    InstallDesignProgram(shell);
    for (uint8_t axis : {uint8_t(0), uint8_t(1)}) {
      View3D.axisFlag = axis;
      DesignView.hScroll.Position = DesignView.tScroll.Position = 0;
      StartDragBox(false);
      DragBoxX(DesignView.drawRect.Left + 100);
      const ScrollBarState& moved = axis ? t : DesignView.hScroll;
      const bool against = !axis || reversed;
      EXPECT_EQ(against ? top : moved.Min, moved.Position) << reversed << int(axis);
      // The square stands where the bar's position puts it.
      StartDragBox(false);
      EXPECT_EQ(DesignView.drawRect.Left + 100, (View3D.toolbox.Left + View3D.toolbox.Right) / 2)
          << reversed << int(axis);
    }
  }
  View3D.axisFlag = 0;
  View3D.dragMode = 0;
  View3D.toolbox.Left = -1000;
}

} // namespace
