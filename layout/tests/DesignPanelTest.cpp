/*
 * Checks the panel store of the layout: the linked lists of panels, of their marks and of the
 * panel groups, and the state the layout starts from. The tests work on the global PanelLayout and
 * Layout, so what NewPanel or GetPanelGroup makes is found again there by kind, subtype and key.
 * New panels go in front of the older ones, while groups and marks are added at the end, and many
 * expected values follow from that. The last tests pin the table of layout codes and the starting
 * values of InitPanelLayout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using sailtest::MessageLog;

namespace {

TEST(DesignPanel, SizeIsHeldToFiftyEntries) {
  MessageLog log;
  EXPECT_EQ(GetPanelSize(50), GetPanelSize(51));
  // Only the call with 51 logs: the size for 50 is within the limit, so one message stands for the
  // two calls.
  EXPECT_EQ(std::vector<std::string>{"1 in GetPanelSize"}, log.texts());
  EXPECT_LT(GetPanelSize(2), GetPanelSize(3));

  // A request for more entries than a panel holds gets the fifty that are sized.
  log.Clear();
  Panel3D* p = NewPanel(60, Group(KindCrossCut));
  EXPECT_EQ(MaxPanelEntries, PanelCapacity(p));
  EXPECT_EQ(GetPanelSize(50), p->size);
}

TEST(DesignPanel, NewPanelTakesItsGroupAndGoesToTheHead) {
  // The arguments of Group after the kind are subtype 3, key 7, end mode 4 and orientation 2, all
  // different, so that two fields copied the wrong way round would show.
  PanelGroupRec g = Group(KindVertical, 3, 7, 4, 2);
  g.fabricWidth = 1000;
  g.seamWidth = 25;
  g.angleLimit = 12;
  g.rotateFoot = 3;
  Panel3D* first = NewPanel(2, g);
  Panel3D* second = NewPanel(2, g);
  EXPECT_EQ(second, CurrentPanel());
  EXPECT_EQ(first, second->next);
  EXPECT_EQ(2, PanelLayout.panelsCreated);
  // In a triangle order 1 is a step along the bottom row and 0 a step along the top. Two points a
  // row leave one step on each, and a new panel takes the bottom one first.
  EXPECT_EQ((std::vector<int>{1, 0}), layouttest::Order(second));
  EXPECT_EQ(KindVertical, second->kind);
  EXPECT_EQ(3, second->subtype);
  EXPECT_EQ(7, second->key);
  EXPECT_EQ(4, second->endMode);
  EXPECT_EQ(2, second->orientation);
  EXPECT_EQ(1000, second->fabricWidth);
  EXPECT_EQ(12, second->angleLimit);
  EXPECT_EQ(3, second->rotateFoot);
  // The group's seam width goes to the outer allowance of the bottom edge alone; the top edge
  // starts at 0.
  EXPECT_EQ(25, second->allowances[AllowBottomOuter]);
  EXPECT_EQ(0, second->allowances[AllowTopOuter]);
  EXPECT_EQ(-1, second->desiredEdgeA);
  EXPECT_EQ(0xFFFFFFu, second->colour);
  // Given null, the search returns the panel whose next is null, which is the oldest one.
  EXPECT_EQ(first, FindPreviousPanel3D(nullptr));
  EXPECT_EQ(second, FindPreviousPanel3D(first));
}

TEST(DesignPanel, FindAndDeleteByKindSubtypeAndKey) {
  // Newest first in the list: keys 1..4 of subtype 0, then key 2 of subtype 1, then a fan.
  for (int key = 1; key <= 4; ++key)
    NewPanel(2, Group(KindRadialHead, 0, key));
  Panel3D* sub1 = NewPanel(2, Group(KindRadialHead, 1, 2));
  Panel3D* fan = NewPanel(2, Group(KindFanCut, 0, 1));

  // Subtype 5 matches any subtype and key 0 any key. The search starts at the newest panel, so key
  // 2 gives sub1 and not the older panel of subtype 0 with the same key.
  EXPECT_EQ(sub1, FindPanel(KindRadialHead, 5, 2));
  EXPECT_EQ(sub1, FindPanel(KindRadialHead, 5, 0));
  EXPECT_EQ(4, FindPanel(KindRadialHead, 0, 0)->key);
  EXPECT_EQ(1, FindLastPanel(KindRadialHead, 0, 0)->key);
  // A fan panel is in the list, yet a search for cross-cut panels does not return it, unlike the
  // search for groups in FindPanelGroup.
  EXPECT_EQ(nullptr, FindPanel(KindCrossCut, 5, 0));

  // Packs each panel into one number, kind, subtype and key from the left: 312 is kind 3, subtype
  // 1, key 2.
  auto keys = [] {
    std::vector<int> k;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      k.push_back(p->kind * 100 + p->subtype * 10 + p->key);
    return k;
  };
  DeletePanels(KindRadialHead, 0, -3); // keys 3 and above
  EXPECT_EQ((std::vector<int>{101, 312, 302, 301}), keys());
  // A positive key deletes that key alone: 302 goes, while 312 stays because its subtype is 1.
  DeletePanels(KindRadialHead, 0, 2);
  EXPECT_EQ((std::vector<int>{101, 312, 301}), keys());
  DeletePanels(KindRadialHead, 5, 99); // any subtype, whatever the key
  EXPECT_EQ((std::vector<int>{101}), keys());
  EXPECT_EQ(fan, CurrentPanel());
}

// Callers hold plain pointers to panels, so adding, deleting and growing must neither move a panel
// nor lose its marks.
TEST(DesignPanel, PanelsKeepTheirIdentityAcrossListEdits) {
  Panel3D* held = NewPanel(3, Group(KindCrossCut, 0, 2));
  AddPanelMark(held, 8, {1, 2, 3}, 0, 0, 0, 0, 0, 0, 0x123456, {4, 5});
  AddPanelMark(held, 9, {6, 7, 8}, 0, 0, 0, 0, 0, 0, 0x123456, {9, 10});
  for (int i = 0; i < 5; ++i)
    NewPanel(3, Group(KindCrossCut, 0, 1));
  // The five panels with key 1 go from in front of the held one, which stays because its key is 2.
  DeletePanels(KindCrossCut, 0, 1);
  NewPanel(3, Group(KindVertical));
  // A row that grows keeps the panel where it is.
  ASSERT_TRUE(GrowPanel(held));
  EXPECT_EQ(4, PanelCapacity(held));
  EXPECT_EQ(held, FindPanel(KindCrossCut, 0, 2));
  ASSERT_NE(nullptr, held->marks);
  EXPECT_EQ(8, held->marks->kind);
  ASSERT_NE(nullptr, held->marks->next);
  EXPECT_EQ(9, held->marks->next->kind);
  DeleteMarksOfPanel(held, 8);
  EXPECT_EQ(9, held->marks->kind);
  // Works on the marks of the panels in the list, where DeleteMarksOfPanel is told which panel to
  // treat.
  DeletePanelMarks(AllMarkKinds);
  EXPECT_EQ(nullptr, held->marks);
}

// Marks appended to many panels in turn, some of which hold marks already, end up in the
// lists AddPanelMark makes, in the same order.
TEST(DesignPanel, TheAppenderMakesTheListsAddPanelMarkMakes) {
  Panel3D* a = NewPanel(3, Group(KindCrossCut));
  Panel3D* b = NewPanel(3, Group(KindCrossCut));
  Panel3D* c = NewPanel(3, Group(KindCrossCut));
  Panel3D* d = NewPanel(3, Group(KindCrossCut));
  // The starting lists differ in length, none for a, one for b and two for c, so the appender has
  // to find the end of each. Panel d gets three marks as the start of the list to compare with.
  AddPanelMark(b, 0, {1, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  AddPanelMark(c, 0, {2, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  AddPanelMark(c, 0, {3, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  AddPanelMark(d, 0, {1, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  AddPanelMark(d, 0, {2, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  AddPanelMark(d, 0, {3, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  // The x values run from 10 to 19 along this order. Panel a comes at places 0, 1, 4 and 9 and so
  // gets 10, 11, 14 and 19.
  const Panel3D* order[] = {a, a, b, c, a, c, c, b, nullptr, a};
  PanelMarkAppender appender;
  double x = 10;
  for (const Panel3D* p : order) {
    Panel3D* target = p == a ? a : p == b ? b : p == c ? c : nullptr;
    appender.Add(target, 9, {x, 1, 2}, 1, 2, 3, 4, 5, 6, 7, {x, 8});
    // What the appender gives to a is given to d by AddPanelMark, so d must end in the same four
    // marks. On the other turns the target is null and no list changes.
    AddPanelMark(target == a ? d : nullptr, 9, {x, 1, 2}, 1, 2, 3, 4, 5, 6, 7, {x, 8});
    x += 1;
  }
  auto xs = [](const Panel3D* p) {
    std::vector<double> v;
    for (const PanelMark* m = p->marks; m; m = m->next)
      v.push_back(m->point.x);
    return v;
  };
  // The mark with x 18 was offered to a null panel and appears in no list.
  EXPECT_EQ((std::vector<double>{10, 11, 14, 19}), xs(a));
  EXPECT_EQ((std::vector<double>{1, 12, 17}), xs(b));
  EXPECT_EQ((std::vector<double>{2, 3, 13, 15, 16}), xs(c));
  EXPECT_EQ((std::vector<double>{1, 2, 3, 10, 11, 14, 19}), xs(d));
  // The second mark of a, with x 11. Its fields got the numbers 1 to 7 in the order of the
  // arguments, so a swapped pair would fail here.
  const PanelMark* m = a->marks->next;
  EXPECT_EQ(9, m->kind);
  EXPECT_EQ(1, m->option);
  EXPECT_EQ(2, m->word1);
  EXPECT_EQ(3, m->word2);
  EXPECT_EQ(4, m->long1);
  EXPECT_EQ(5, m->long2);
  EXPECT_EQ(6, m->option2);
  EXPECT_EQ(7u, m->colour);
  EXPECT_EQ(8, m->flat.y);
  DeletePanelMarks(AllMarkKinds);
}

TEST(PanelGroups, FindGetAndFree) {
  PanelGroupRec* cross = GetPanelGroup(KindCrossCut, 0, 1, 0, 0);
  PanelGroupRec* fan = GetPanelGroup(KindFanCut, 2, 1, 0, 0);
  // Asking again for the same kind, subtype and key returns the existing group instead of adding
  // another.
  EXPECT_EQ(cross, GetPanelGroup(KindCrossCut, 0, 1, 0, 0));
  EXPECT_EQ(fan, cross->next);
  PanelGroupRec* found = nullptr;
  // A cross-cut search finds a fan group of the same subtype; a fan search no cross-cut one.
  EXPECT_TRUE(FindPanelGroup(KindCrossCut, 2, 0, found));
  EXPECT_EQ(fan, found);
  EXPECT_FALSE(FindPanelGroup(KindFanCut, 0, 1, found));
  EXPECT_FALSE(FindPanelGroup(KindCrossCut, 0, 2, found));
  EXPECT_EQ(cross, FindPreviousGroup(fan));
  // Defaults by kind.
  EXPECT_EQ(2, cross->number);
  EXPECT_EQ(0.03, cross->referenceSeam);
  PanelGroupRec* head = NewPanelGroup(KindRadialHead, 0, 1, 0, 0);
  EXPECT_EQ(4, head->number);
  EXPECT_EQ(0.5, head->referenceSeam);
  EXPECT_EQ(914, head->fabricWidth);
  DisposePanelGroup(head);
  // The first group in the list is disposed of, so the list head has to move on to the fan group.
  DisposePanelGroup(cross);
  EXPECT_EQ(fan, PanelLayout.groups);
  FreePanelGroups();
  EXPECT_EQ(nullptr, PanelLayout.groups);
}

TEST(PanelGroups, ColoursRunBackwardsFromTheNewestPanel) {
  // Four panels share two colours. The newest takes the last colour, the next one the first, and
  // when the colours run out the older panels keep the first.
  PanelGroupRec* coloured = GetPanelGroup(KindRadialHead, 0, 1, 0, 0);
  coloured->colours = NewRegionColor(2);
  coloured->colours->colors[0] = 0x0000AA;
  coloured->colours->colors[1] = 0x0000BB;
  GetPanelGroup(KindVertical, 0, 1, 0, 0); // no colour list
  Panel3D* plain = NewPanel(2, Group(KindVertical));
  // Each panel is put in front, so the vector has the order of the list and group[0] is the
  // newest.
  std::vector<Panel3D*> group;
  for (int i = 0; i < 4; ++i)
    group.insert(group.begin(), NewPanel(2, Group(KindRadialHead)));
  Panel3D* first = nullptr;
  EXPECT_EQ(4, CountGroupPanels(coloured, first));
  EXPECT_EQ(group[0], first);
  ApplyGroupColours();
  EXPECT_EQ(0x0000BBu, group[0]->colour); // the newest: colour 2 of 2
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(0x0000AAu, group[i]->colour) << i;
  EXPECT_EQ(1, group[3]->coloured);
  // A group without a colour list leaves its panels in the default colour and not marked as
  // coloured.
  EXPECT_EQ(RegionDefaultColor, plain->colour);
  EXPECT_EQ(0, plain->coloured);
}

// A fan group takes fan and cross-cut panels of its own subtype and key, and a cross-cut panel
// with key 0 belongs whatever the group's key. The reverse does not hold: a cross-cut group
// refuses a fan panel.
TEST(PanelGroups, GroupMembership) {
  PanelGroupRec fanGroup = Group(KindFanCut, 1, 3);
  PanelGroupRec* g = &fanGroup;
  struct Case {
    uint8_t kind, subtype;
    int32_t key;
    bool in;
  } cases[] = {
      {KindFanCut, 1, 3, true},    {KindCrossCut, 1, 3, true}, {KindCrossCut, 1, 0, true},
      {KindCrossCut, 1, 4, false}, {KindFanCut, 2, 3, false},  {KindVertical, 1, 3, false},
  };
  for (const Case& c : cases) {
    Panel3D* p = NewPanel(2, Group(c.kind, c.subtype, c.key));
    EXPECT_EQ(c.in, PanelInGroup(p, g)) << int(c.kind) << " " << int(c.subtype) << " " << c.key;
  }
  PanelGroupRec crossGroup = Group(KindCrossCut, 1, 3);
  // The fan panel found here is the one the first case of the loop made.
  EXPECT_FALSE(PanelInGroup(FindPanel(KindFanCut, 1, 3), &crossGroup));
}

TEST(LayoutCodes, InterfacePredicates) {
  std::vector<int> one, two, three, four, five, mitre;
  for (int c = 0; c <= 20; ++c) {
    if (LayoutHasInterface1(c)) one.push_back(c);
    if (LayoutHasInterface2(c)) two.push_back(c);
    if (LayoutHasInterface3(c)) three.push_back(c);
    if (LayoutHasInterface4(c)) four.push_back(c);
    if (LayoutHasInterface5(c)) five.push_back(c);
    if (IsMitreLayout(c)) mitre.push_back(c);
  }
  // Interfaces 1 to 4 are nested: a code that has one of them has the lower ones too. Interface 5
  // is separate: codes 4 and 6 have it without interface 2. Code 20 is in none of the lists.
  EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 18}), one);
  EXPECT_EQ((std::vector<int>{7, 8, 9, 10, 13, 14}), two);
  EXPECT_EQ((std::vector<int>{9, 10, 13, 14}), three);
  EXPECT_EQ((std::vector<int>{13, 14}), four);
  EXPECT_EQ((std::vector<int>{4, 6, 8, 10, 14}), five);
  EXPECT_EQ((std::vector<int>{19}), mitre);
}

TEST(LayoutState, InitEmptiesTheListsAndSetsTheTurnovers) {
  // Each list gets an entry, and the luff turnover and the layout code get other values, so that
  // the checks fail if InitPanelLayout leaves them alone.
  NewPanel(2, Group(KindCrossCut));
  GetPanelGroup(KindCrossCut, 0, 1, 0, 0);
  PanelLayout.twistSeams = NewTwistSeam();
  PanelLayout.turnovers.luffOuter = 5;
  Layout.layoutCode = 3;
  InitPanelLayout();
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_EQ(nullptr, PanelLayout.groups);
  EXPECT_EQ(nullptr, PanelLayout.twistSeams);
  EXPECT_EQ(NoLayoutCode, Layout.layoutCode);
  EXPECT_EQ(20, PanelLayout.turnovers.luffOuter);
  EXPECT_EQ(20, PanelLayout.turnovers.leechOuter);
  EXPECT_EQ(20, PanelLayout.turnovers.footOuter);
  EXPECT_EQ(0, PanelLayout.turnovers.headOuter);
  EXPECT_EQ(0, PanelLayout.fit.footLimitV);
  EXPECT_EQ(1, PanelLayout.fit.stripOffsetFactor);
  TwistSeam* t = NewTwistSeam();
  EXPECT_EQ(1.0, t->luff);
  EXPECT_EQ(1.0, t->leech);
  // This seam was never linked into PanelLayout.twistSeams, so the test deletes it itself.
  delete t;
}

} // namespace
