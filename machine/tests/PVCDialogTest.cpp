/*
 * Tests the editing of table joins, first as plain functions on a working state and then through
 * the dialog and its file. A working state holds a linked list, the selected join and the table
 * size; adding, deleting, turning and clicking change the list or the selection. The dialog tests
 * queue an action that runs while ShowPVCDialog is open, then look at the global CutList and at
 * the joins file. Lists are turned into vectors of plain values, so that whole lists can be
 * compared at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/setup/PVCDialog.h"
#include "machine/setup/PVCDialogForm.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"

namespace {

namespace fs = std::filesystem;
using platform::Form;
using platform::mrNone;
using platform::mrOk;

// A node's values without its link; the default comparison takes the doubles exactly, with no
// tolerance.
struct Join {
  bool across;
  double position;
  double tolerance;
  bool operator==(const Join&) const = default;
};

// Builds from the back, so each node is put before the ones already made and the list keeps the
// vector's order. The nodes belong to the caller; an empty vector gives a null list.
JoinNode* MakeList(const std::vector<Join>& joins) {
  JoinNode* list = nullptr;
  for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
    auto* n = new JoinNode;
    n->AcrossTable = it->across ? 1 : 0;
    n->JoinPosition = it->position;
    n->JoinTolerance = it->tolerance;
    n->next = list;
    list = n;
  }
  return list;
}

std::vector<Join> Joins(const JoinNode* list) {
  std::vector<Join> out;
  for (const JoinNode* n = list; n != nullptr; n = n->next)
    out.push_back({n->AcrossTable != 0, n->JoinPosition, n->JoinTolerance});
  return out;
}

// Compares addresses, not values, so equal joins are told apart. A null selection, or one that is
// no longer in the list, gives -1.
int IndexOf(const JoinNode* list, const JoinNode* join) {
  int i = 0;
  for (const JoinNode* n = list; n != nullptr; n = n->next, ++i)
    if (n == join) return i;
  return -1;
}

// A working state on a 3000 x 1500 mm table that frees its list.
struct Work : PVCWork {
  // The parameter hides the member of the same name, hence this->. It counts steps from the head;
  // stepping past the end leaves nothing selected.
  explicit Work(const std::vector<Join>& joins, int selected = 0) {
    list = MakeList(joins);
    this->selected = list;
    for (int i = 0; i < selected && this->selected; ++i)
      this->selected = this->selected->next;
    tableLength = 3000;
    tableWidth = 1500;
  }
  // Frees whatever the list has become, so tests may add and delete nodes without cleaning up.
  ~Work() { FreeJoinList(list); }
};

} // namespace

// The new join goes 100 mm past the selected one and takes its tolerance: 1000 gives 1100. At 2950
// the sum 3050 would leave the 3000 mm table, so it stays at 2950. It is across even when the
// selected join runs along. An empty list starts with 100 and 10.
TEST(PVCWork, AddPlacesTheNewAcrossJoinAtTheHead) {
  struct Case {
    std::vector<Join> joins;
    Join added;
  } cases[] = {
      {{}, {true, 100, 10}},
      {{{true, 1000, 4}}, {true, 1100, 4}},
      {{{true, 2950, 6}}, {true, 2950, 6}}, // past the table's end: at the selected join
      {{{false, 700, 3}}, {true, 800, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joins.size());
    Work w(c.joins);
    NewTableJoin(w);
    std::vector<Join> expected{c.added};
    expected.insert(expected.end(), c.joins.begin(), c.joins.end());
    EXPECT_EQ(expected, Joins(w.list));
    EXPECT_EQ(w.list, w.selected);
  }
}

// Deleting the last of 1, 2, 3 selects 2 and deleting the middle one selects 1. Deleting the first
// has no join before it, so 2 is selected, which is then at index 0.
TEST(PVCWork, DeleteSelectsTheJoinBeforeOrElseTheNext) {
  const std::vector<Join> three{{true, 1, 0}, {true, 2, 0}, {true, 3, 0}};
  struct Case {
    int deleted;
    std::vector<double> left;
    int selected; // -1 none
  } cases[] = {{0, {2, 3}, 0}, {1, {1, 3}, 0}, {2, {1, 2}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    Work w(three, c.deleted);
    DeleteSelectedJoin(w);
    std::vector<double> left;
    for (const Join& j : Joins(w.list))
      left.push_back(j.position);
    EXPECT_EQ(c.left, left);
    EXPECT_EQ(c.selected, IndexOf(w.list, w.selected));
  }
  // With its only join gone the state has to hold null in both places, not a pointer to the freed
  // node.
  Work one({{true, 5, 1}});
  DeleteSelectedJoin(one);
  EXPECT_EQ(nullptr, one.list);
  EXPECT_EQ(nullptr, one.selected);
}

// Across positions are measured along the length and along positions over the width. 5000 fits the
// 12000 length but not the 3000 width, so the turned join goes back to 100, while 2000 fits both
// and is kept.
TEST(PVCWork, SwitchingDirectionKeepsAnAlongJoinOnTheTable) {
  struct Case {
    Join before;
    bool across;
    Join after;
  } cases[] = {
      {{true, 5000, 5}, false, {false, 100, 5}}, // beyond the 3000-mm width
      {{true, 2000, 5}, false, {false, 2000, 5}},
      {{false, 100, 5}, true, {true, 100, 5}},
      {{true, 5000, 5}, true, {true, 5000, 5}}, // no change of direction: untouched
  };
  for (const Case& c : cases) {
    Work w({c.before});
    w.tableLength = 12000;
    w.tableWidth = 3000;
    SetSelectedJoinAcross(w, c.across);
    EXPECT_EQ(std::vector<Join>{c.after}, Joins(w.list));
  }
}

TEST(PVCWork, ClickSelectsTheNearestLineAndTheFirstOfEquallyNearOnes) {
  // A 300 x 150 sketch of the 3000 x 1500 table: across joins at 1000 and 2000 mm are the
  // lines x = 100 and 200, an along join at 500 mm the line y = 100.
  const std::vector<Join> joins{{true, 1000, 0}, {true, 2000, 0}, {false, 500, 0}};
  struct Case {
    int x, y;
    // At (150, 0) both upright lines are 50 away and the first wins; at x = 151 the second is
    // nearer, 49 against 51. At (40, 99) the level line is 1 away and the nearest upright one 60.
    int selected;
  } cases[] = {{150, 0, 0}, {151, 0, 1}, {40, 99, 2}, {100, 10, 0}, {250, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Starts on the third join, so that the results 0 and 1 can only come from the click.
    Work w(joins, 2);
    SelectNearestJoin(w, c.x, c.y, 300, 150);
    EXPECT_EQ(c.selected, IndexOf(w.list, w.selected));
  }
}

TEST(PVCWork, SketchShowsTheJoinsAndTheSelectedOneInBlack) {
  Work w({{true, 1000, 0}, {false, 500, 0}}, 1);
  platform::Canvas canvas(320, 170);
  DrawTableJoins(canvas, w, 10, 10, 300, 150);
  EXPECT_EQ(0x808080u, canvas.Pixel(50, 50));  // the table
  EXPECT_EQ(0xFFFFFFu, canvas.Pixel(110, 50)); // the across join, x = 10 + 100
  EXPECT_EQ(0x000000u, canvas.Pixel(50, 110)); // the selected along join, y = 10 + 150 - 50
  EXPECT_EQ(0xFFFFFFu, canvas.Pixel(5, 5));    // outside the table nothing is drawn
  // Drawing is held to the table by a clip, which must be taken off again or later drawing on the
  // canvas would be cut.
  EXPECT_FALSE(canvas.HasClip());
}

namespace {

// The dialog on a 3000 x 1500 mm table, its joins file in a folder of the test's own.
struct PVCDialog : ::testing::Test {
  // Named after the running test, and emptied first so that a joins file from an earlier run
  // cannot be read.
  fs::path folder;

  void SetUp() override {
    uitest::ResetModalDriver();
    folder =
        fs::absolute(uitest::TestOutputDir()) /
        (std::string("joins-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetDataFolderForTest(folder.string(), folder.string());
    // The dialog reads and writes these globals, so each test starts them from known values.
    CutList = nullptr;
    AngleLimit = 20;
    AllJoins = 0;
    TableLength.set(3000);
    TableWidth.set(1500);
    LengthUnit.set(0);
    Decimals.set(1);
  }
  void TearDown() override {
    // An answer left over means that an expected form or message never appeared.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    SetDataFolderForTest("", "");
  }

  // The action runs later, when the form is shown, so it is captured by value. The cast is
  // unchecked and rests on the form name given with it.
  static void Answer(std::function<void(TPVC&)> act) {
    uitest::Answer([act](Form& f) { act(static_cast<TPVC&>(f)); }, "TPVC");
  }
  // setText clears the modified mark, so it has to be set afterwards for the text to count as
  // typed by the operator.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setText(platform::ToQString(text));
    edit->setModified(true);
  }
  // Asks for the hidden mark of each control rather than its visibility, which would also depend
  // on the window around it.
  static bool FieldsShown(const TPVC& d) {
    return !d.EditPosition->isHidden() && !d.EditTol->isHidden() && !d.Across->isHidden() &&
           !d.Delete->isHidden();
  }
  // The joins and settings as the joins file holds them.
  std::vector<Join> ReadBack() {
    KillCutList();
    AngleLimit = 0;
    AllJoins = 0;
    ReadWriteCutListFile(true);
    return Joins(CutList);
  }
};

} // namespace

TEST_F(PVCDialog, AddOnAnEmptyListThenOkWritesTheJoinsFile) {
  Answer([](TPVC& d) {
    EXPECT_FALSE(FieldsShown(d));
    d.Add->click();
    EXPECT_TRUE(FieldsShown(d));
    EXPECT_TRUE(d.Across->isChecked());
    EXPECT_EQ("100mm", platform::FromQString(d.EditPosition->text()));
    EXPECT_EQ("10mm", platform::FromQString(d.EditTol->text()));
    // A position past the table's end is refused and keeps the dialog open.
    Type(d.EditPosition, "3500");
    // The message comes up inside the click, so its answer has to be waiting before it.
    uitest::AnswerMessage("3500 outside range", mrOk);
    d.Ok->click();
    EXPECT_EQ(mrNone, d.ModalResult());
    Type(d.EditPosition, "2950");
    // Takes the typed 2950 into the join before Add, which starts from the selected join's
    // position: 3050 would be off the table, so the second join lands on 2950 too.
    d.Ok->click();
    d.Add->click();
    EXPECT_EQ("2950mm", platform::FromQString(d.EditPosition->text()));
    // The angle button opens a second form inside its own click, so this answer is queued first.
    uitest::Answer(
        [](Form& f) {
          auto& r = static_cast<TGetReal&>(f);
          r.Edit1->setText("12.5");
          r.Edit1->setModified(true);
          r.OK->click();
          r.OK->click();
        },
        "TGetReal");
    d.AngleLimit->click();
    EXPECT_EQ("Angle Limit = 12.5", platform::FromQString(d.AngleLimit->text()));
    d.EnableAll->click();
    d.Ok->click();
  });
  ShowPVCDialog();
  // The two joins are equal in every value and both are kept.
  const std::vector<Join> written{{true, 2950, 10}, {true, 2950, 10}};
  EXPECT_EQ(written, Joins(CutList));
  EXPECT_EQ(written, ReadBack());
  EXPECT_DOUBLE_EQ(12.5, AngleLimit);
  EXPECT_EQ(1, AllJoins);

  // Deleting every join hides the fields; OK then writes a file without joins.
  Answer([](TPVC& d) {
    // Two joins were read back, so the first deletion still leaves one to show.
    d.Delete->click();
    EXPECT_TRUE(FieldsShown(d));
    d.Delete->click();
    EXPECT_FALSE(FieldsShown(d));
    d.Ok->click();
  });
  ShowPVCDialog();
  EXPECT_EQ(nullptr, CutList);
  EXPECT_TRUE(ReadBack().empty());
  // ReadBack set this to 0, so the 1 was saved even with no joins in the file.
  EXPECT_EQ(1, AllJoins);
}

TEST_F(PVCDialog, CancelLeavesTheListExactlyAsItWas) {
  const std::vector<Join> before{{true, 1500, 5}, {true, 1450, 8}};
  CutList = MakeList(before);
  // Kept to show that the very same nodes survive, not an equal copy of them.
  const JoinNode* head = CutList;
  TableLength.set(12000);
  Answer([](TPVC& d) {
    // The new join stands at 1500 + 100 = 1600, which is past the 1500 mm width; turning it below
    // therefore puts it at 100.
    d.Add->click();
    Type(d.EditTol, "50");
    d.Ok->click();
    d.Across->click(); // the new join 100 mm on goes along the 1500-mm width
    EXPECT_FALSE(d.Across->isChecked());
    EXPECT_EQ("100mm", platform::FromQString(d.EditPosition->text()));
    // Deletes two of the three joins, at least one of them an original, yet the global list must
    // stay whole.
    d.Delete->click();
    d.Delete->click();
    d.EnableAll->click();
    d.Cancel->click();
  });
  ShowPVCDialog();
  EXPECT_EQ(head, CutList);
  EXPECT_EQ(before, Joins(CutList));
  EXPECT_EQ(0, AllJoins);
  EXPECT_DOUBLE_EQ(20, AngleLimit);
  // Cancel writes no file at all, not even one with the old joins.
  EXPECT_FALSE(fs::exists(folder / "UNTITLED.CUT"));
}
