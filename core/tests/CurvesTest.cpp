#include "core/Curves.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "core/Filing.h"
#include "platform/testing/ModalDriver.h"

namespace {

Curve* GlobalLine(std::initializer_list<Point2D> pts) {
  Curve* c =
      newCurvePtr(LineCurveType, 0, PenPlot, 1, static_cast<int32_t>(pts.size()), 0, 0, 0, nullptr);
  for (const Point2D& p : pts)
    AddPtToLineCurve(c->line, p, true);
  return c;
}

void ExpectPoint(const Point2D& p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// Links the curves into a list in the given order and returns its head.
Curve* Chain(std::initializer_list<Curve*> curves) {
  Curve* head = nullptr;
  Curve* last = nullptr;
  for (Curve* c : curves) {
    c->prev = last;
    c->next = nullptr;
    if (last)
      last->next = c;
    else
      head = c;
    last = c;
  }
  return head;
}

TEST(CurvesTest, EveryTypeIsCreatedEvaluatedCopiedAndKilled) {
  struct Case {
    uint8_t type;
    int32_t geometry;
  };
  const Case cases[] = {{SplineCurveType, int32_t(sizeof(SplineRec))},
                        {LineCurveType, int32_t(sizeof(LineArray))},
                        {CrossCurveType, 0},
                        {CircleCurveType, int32_t(sizeof(double))},
                        {BSplineCurveType, int32_t(sizeof(LineArray))}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.type));
    Curve* c = newCurvePtr(k.type, 1, PenCut, 1, 5, 1, 0, -5, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->blockSize(), CurveHeaderSize + k.geometry);
    EXPECT_EQ(c->blockSize(), sizeOfCurveID(k.type));
    EXPECT_EQ(c->outerSeam(), 0);
    EXPECT_EQ(c->innerSeam(), -5);
    EXPECT_EQ(c->penStyle, PenCut);
    if (PointArrayHeader* a = CurvePoints(c)) {
      EXPECT_EQ(a->count, 0);
      EXPECT_EQ(a->capacity, 5);
      // Three points on the local chord; the middle one off it.
      AddPtToLineCurve(*a, {0, 0}, true);
      AddPtToLineCurve(*a, {0.5, 0.5}, true);
      AddPtToLineCurve(*a, {1, 0}, true);
    }
    if (k.type == SplineCurveType) FitSpline(c->spline);
    if (k.type == LineCurveType || k.type == BSplineCurveType) {
      EXPECT_EQ(c->isCurved, 1);
    }
    if (k.type == CircleCurveType) {
      EXPECT_EQ(c->radius(), 100);
    }

    Curve* copy = DuplicateCurve(c);
    Point2D p{}, q{};
    switch (k.type) {
    case SplineCurveType: // one arc about (0.5, 0) of radius 0.5
      p = EvalCurve(c, 0.25);
      q = EvalCurve(copy, 0.25);
      ExpectPoint(p, 0.25, std::sqrt(0.1875), 1e-9);
      break;
    case LineCurveType:
      p = EvalCurve(c, 0.25);
      q = EvalCurve(copy, 0.25);
      ExpectPoint(p, 0.25, 0.25);
      break;
    case BSplineCurveType: // passes through its end control points
      ExpectPoint(EvalCurve(c, 0), 0, 0);
      ExpectPoint(EvalCurve(c, 1), 1, 0);
      p = EvalCurve(c, 0.5);
      q = EvalCurve(copy, 0.5);
      EXPECT_GT(p.y, 0);
      break;
    default:
      uitest::AnswerMessage("1 in EvalCurve");
      p = EvalCurve(c, 0.5);
      ExpectPoint(p, 0, 0);
      break;
    }
    ExpectPoint(q, p.x, p.y);
    if (HasPointArray(c)) {
      EXPECT_NE(CurvePoints(copy)->points, CurvePoints(c)->points);
    }
    KillCurvePtr(copy);
    KillCurvePtr(c);
    EXPECT_EQ(c, nullptr);
  }

  uitest::AnswerMessage("2 in sizeOfCurveID");
  EXPECT_EQ(sizeOfCurveID(5), 0);
  uitest::AnswerMessage("2 in sizeOfCurveID");
  EXPECT_EQ(newCurvePtr(5, 0, 0, 0, 2, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST(CurvesTest, ChordLocalStorageRoundTrips) {
  Curve* c = GlobalLine({{0, 0}, {5, 5}, {10, 0}});
  GlobalToLocalArray(c);
  ExpectPoint(c->startPoint, 0, 0);
  ExpectPoint(c->endPoint, 10, 0);
  ExpectPoint(c->line.points[0], 0, 0);
  ExpectPoint(c->line.points[1], 0.5, 0.5);
  ExpectPoint(c->line.points[2], 1, 0);
  // Beyond the last vertex the last segment extrapolates.
  ExpectPoint(EvalCurve(c, 1.5), 1.5, -0.5);
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  ExpectPoint(n, 0, 10);
  LocalToGlobalArray(c, s, e, n);
  ExpectPoint(c->line.points[1], 5, 5);
  KillCurvePtr(c);

  // A chord that is turned and scaled, and points on both sides of it, come back.
  const std::vector<Point2D> wavy = {{3, -2}, {7, 9}, {-4, 12}, {20, 1}, {11, 17}};
  c = GlobalLine({wavy[0], wavy[1], wavy[2], wavy[3], wavy[4]});
  GlobalToLocalArray(c);
  GetCurveEnds(c, s, e, n);
  LocalToGlobalArray(c, s, e, n);
  for (size_t i = 0; i < wavy.size(); ++i)
    ExpectPoint(c->line.points[i], wavy[i].x, wavy[i].y, 1e-9);
  KillCurvePtr(c);

  // Ends that coincide spread the inner points evenly along t.
  c = GlobalLine({{10, 10}, {3, 4}, {8, 1}, {5, 5}, {10, 10}});
  GlobalToLocalArray(c);
  const double t[] = {0, 0.25, 0.5, 0.75, 1};
  for (int i = 0; i < 5; ++i)
    ExpectPoint(c->line.points[i], t[i], 0);
  KillCurvePtr(c);
  c = GlobalLine({{10, 10}, {10, 10}});
  GlobalToLocalArray(c);
  ExpectPoint(c->line.points[0], 0, 0);
  ExpectPoint(c->line.points[1], 1, 0);
  ExpectPoint(c->startPoint, 10, 10);
  ExpectPoint(c->endPoint, 10, 10);
  KillCurvePtr(c);
}

// Shared layer nodes stay when the curves holding them are copied and killed; a curve's own
// nodes in front of them are its own (the sanitizers see a double free or a dangling node).
TEST(CurvesTest, SharedLayerListsOutliveTheirCurves) {
  LayerIndexNode* own = SharedLayerIndexNode(5, nullptr);
  LayerIndexNode* insert = SharedLayerIndexNode(2, own);
  EXPECT_EQ(SharedLayerIndexNode(5, nullptr), own);
  EXPECT_EQ(SharedLayerIndexNode(2, own), insert);
  EXPECT_NE(SharedLayerIndexNode(2, nullptr), insert);
  // A tail of a curve's own nodes is shared as the nodes it holds.
  LayerIndexNode owned{5, nullptr};
  EXPECT_EQ(SharedLayerIndexNode(2, &owned), insert);

  Curve* a = GlobalLine({{0, 0}, {1, 0}});
  Curve* b = GlobalLine({{0, 0}, {2, 0}});
  a->firstDxfLayer = insert;
  b->firstDxfLayer = new LayerIndexNode{9, insert};
  Curve* copyA = DuplicateCurve(a);
  Curve* copyB = DuplicateCurve(b);
  EXPECT_EQ(copyA->firstDxfLayer, insert);
  ASSERT_NE(copyB->firstDxfLayer, b->firstDxfLayer);
  EXPECT_EQ(copyB->firstDxfLayer->index, 9);
  EXPECT_EQ(copyB->firstDxfLayer->next, insert);
  KillCurvePtr(a);
  KillCurvePtr(copyB);
  KillLayerIndexList(b);
  EXPECT_EQ(b->firstDxfLayer, nullptr);
  KillCurvePtr(b);
  ASSERT_EQ(copyA->firstDxfLayer, insert);
  EXPECT_EQ(insert->index, 2);
  EXPECT_EQ(insert->next, own);
  EXPECT_EQ(own->index, 5);
  EXPECT_EQ(own->next, nullptr);
  KillCurvePtr(copyA);
}

TEST(CurvesTest, DeepCopyIsIndependentOfTheOriginal) {
  Curve* c = GlobalLine({{0, 0}, {1, 0.2}, {1, 0}});
  SetCurveText(c, "LUFF");
  ASSERT_NE(c->textStyle(), nullptr);
  EXPECT_EQ(c->hasText(), 1);
  EXPECT_EQ(c->textStyle()->height, 5.0);
  EXPECT_EQ(c->textStyle()->textOnly, 1);
  c->setNicks(new NickBlock{3, 10, 0.25});
  c->extraFlags = 1;
  c->firstDxfLayer = new LayerIndexNode{4, new LayerIndexNode{7, nullptr}};
  c->setAltCurve(newCurvePtr(CircleCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr));
  c->altCurve()->setRadius(42);
  c->setAltRadius(42);
  std::string name = "LAYER1";
  c->setImportName(&name);

  Curve* copy = DuplicateCurve(c);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->text(), c->text());
  EXPECT_EQ(*copy->text(), "LUFF");
  EXPECT_NE(copy->textStyle(), c->textStyle());
  EXPECT_NE(copy->nicks(), c->nicks());
  EXPECT_EQ(copy->nicks()->balance, 0.25);
  EXPECT_EQ(copy->importName(), nullptr);
  ASSERT_NE(copy->altCurve(), nullptr);
  EXPECT_NE(copy->altCurve(), c->altCurve());
  EXPECT_EQ(copy->altCurve()->radius(), 42);
  EXPECT_EQ(copy->altRadius(), 42);
  ASSERT_NE(copy->firstDxfLayer, nullptr);
  EXPECT_NE(copy->firstDxfLayer, c->firstDxfLayer);
  EXPECT_EQ(copy->firstDxfLayer->index, 4);
  ASSERT_NE(copy->firstDxfLayer->next, nullptr);
  EXPECT_EQ(copy->firstDxfLayer->next->index, 7);
  EXPECT_EQ(copy->firstDxfLayer->next->next, nullptr);

  // Changing and killing the copy leaves the original whole (the sanitizers see the rest).
  copy->line.points[1].y = 99;
  copy->nicks()->size = 99;
  KillCurvePtr(copy);
  EXPECT_EQ(c->line.points[1].y, 0.2);
  EXPECT_EQ(c->nicks()->size, 3);
  EXPECT_EQ(*c->text(), "LUFF");
  EXPECT_EQ(c->altCurve()->radius(), 42);
  EXPECT_EQ(c->firstDxfLayer->next->index, 7);
  EXPECT_EQ(&name, c->importName());

  // Alternatives go one level deep: a second level is not copied, and is freed all the same.
  c->altCurve()->setAltCurve(newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr));
  uitest::AnswerMessage("1 in DuplicateCurve");
  copy = DuplicateCurve(c);
  EXPECT_EQ(copy->altCurve(), nullptr);
  KillCurvePtr(copy);
  uitest::AnswerMessage("2 in KillCurvePtr");
  KillCurvePtr(c);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// A line with room for one or two points keeps them in its record; growing moves them to the
// heap. Copies, growth and kills stay apart from the original either way (the sanitizers see a
// wrong free).
TEST(CurvesTest, ShortLinesHoldTheirPointsUntilTheyGrow) {
  for (int32_t capacity : {0, 1, 2, 3}) {
    SCOPED_TRACE(capacity);
    Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 0, capacity, 0, 0, 0, nullptr);
    const bool held = capacity >= 1 && capacity <= LineArray::HeldPoints;
    EXPECT_EQ(PointsHeldInline(c->line), held);
    EXPECT_EQ(c->line.points == c->line.held, held);
    AddPtToLineCurve(c->line, {0, 0}, true);
    AddPtToLineCurve(c->line, {1, 0.5}, true);
    Curve* copy = DuplicateCurve(c);
    EXPECT_EQ(copy->line.points == copy->line.held, capacity == LineArray::HeldPoints);
    copy->line.points[1].y = 7;
    EXPECT_EQ(c->line.points[1].y, 0.5);

    AddPtToLineCurve(c->line, {2, 0}, true);
    EXPECT_FALSE(PointsHeldInline(c->line));
    EXPECT_NE(c->line.points, c->line.held);
    ASSERT_EQ(c->line.count, 3);
    ExpectPoint(c->line.points[0], 0, 0);
    ExpectPoint(c->line.points[1], 1, 0.5);
    ExpectPoint(c->line.points[2], 2, 0);
    EXPECT_EQ(copy->line.points[1].y, 7);
    KillCurvePtr(c);
    KillCurvePtr(copy);
  }
}

// A curve with none of the rare fields carries no record for them; a curve with one keeps
// it through a copy.
TEST(CurvesTest, RareFieldsLiveOutsideTheRecord) {
  Curve* c = GlobalLine({{0, 0}, {1, 0}});
  c->setAltCurve(nullptr);
  c->setAltRadius(0);
  c->setProfileOffset(0);
  c->setNicks(nullptr);
  EXPECT_EQ(c->rare, nullptr);
  Curve* plain = DuplicateCurve(c);
  EXPECT_EQ(plain->rare, nullptr);
  c->setProfileOffset(0.75);
  Curve* copy = DuplicateCurve(c);
  ASSERT_NE(copy->rare, nullptr);
  EXPECT_NE(copy->rare, c->rare);
  EXPECT_EQ(copy->profileOffset(), 0.75);
  EXPECT_EQ(copy->textStyle(), nullptr);
  KillCurvePtr(plain);
  KillCurvePtr(copy);
  KillCurvePtr(c);
}

TEST(CurvesTest, ListLinking) {
  Curve* a = GlobalLine({{0, 0}, {1, 0}});
  Curve* b = GlobalLine({{1, 0}, {2, 0}});
  Curve* c = GlobalLine({{2, 0}, {3, 0}});
  Curve* d = GlobalLine({{3, 0}, {4, 0}});
  Curve* head = Chain({a, b, c, d});

  EXPECT_EQ(findLastCurve(head), d);
  Curve* prev;
  EXPECT_TRUE(FindPreviousCurve(head, c, prev));
  EXPECT_EQ(prev, b);

  // A copy of a run is linked both ways and ends in nil.
  Curve* copy = DuplicateCurveList(b, c);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->prev, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->prev, copy);
  EXPECT_EQ(copy->next->next, nullptr);
  ExpectPoint(copy->next->line.points[0], 2, 0);
  KillCurveList(copy);
  EXPECT_EQ(copy, nullptr);

  MoveCurvesToFront(head, c, d);
  EXPECT_EQ(head, c);
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(d->next, a);
  EXPECT_EQ(a->prev, d);
  EXPECT_EQ(b->next, nullptr);

  // Taking out the head makes its successor the head; the curve keeps its own links.
  EXPECT_TRUE(TakeCurveOutOfList(head, c));
  EXPECT_EQ(head, d);
  EXPECT_EQ(d->prev, nullptr);
  EXPECT_EQ(c->next, d);
  c->next = c->prev = nullptr;
  uitest::AnswerMessage("1 in TakeCurveOutOfList");
  EXPECT_FALSE(TakeCurveOutOfList(head, c));

  InsertCurveAfter(c, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->prev, c);

  RemoveCurve(head, c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  RemoveCurve(head, d);
  EXPECT_EQ(head, a);
  EXPECT_EQ(a->prev, nullptr);

  // A curve whose back link was lost is still taken from where it is, and the curves in
  // front of it stay in the list.
  b->prev = nullptr;
  uitest::AnswerMessage("1 in RemoveCurve");
  RemoveCurve(head, b);
  EXPECT_EQ(head, a);
  EXPECT_EQ(a->next, nullptr);

  KillCurveList(head);
  uitest::AnswerMessage("1 in findLastCurve");
  EXPECT_EQ(findLastCurve(head), nullptr);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST(CurvesTest, AddingPointsAndCounting) {
  Curve* c = GlobalLine({{1, 1}, {2, 2}});
  ASSERT_EQ(c->line.capacity, 2);
  AddPtToLineCurve(c->line, {3, 3}, true);
  EXPECT_EQ(c->line.capacity, 12);
  ExpectPoint(c->line.points[2], 3, 3);
  AddPtToLineCurve(c->line, {0, 0}, false);
  EXPECT_EQ(c->line.count, 4);
  ExpectPoint(c->line.points[0], 0, 0);
  ExpectPoint(c->line.points[1], 1, 1);
  ExpectPoint(c->line.points[3], 3, 3);

  c->line.count = -1;
  uitest::AnswerMessage("2 in AddPtToLineCurve");
  AddPtToLineCurve(c->line, {0, 0}, true);
  EXPECT_EQ(c->line.count, -1);
  c->line.count = 4;

  Curve* cross = newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr);
  Curve* other = GlobalLine({{0, 0}, {1, 1}, {2, 0}});
  Curve* head = Chain({c, cross, other});
  uitest::AnswerMessage("1 in CalcNumber ofPointsIn CurveList");
  EXPECT_EQ(CalcNumberOfPointsInCurveList(head), 7);
  KillCurveList(head);
}

// The panel file holds at most 102 points per curve: a line grown past that is refused on
// saving rather than cut short, and the file it would replace stays as it was.
TEST(CurvesTest, ALineOfMoreThan102PointsIsNotSavedCut) {
  char tmpl[] = "/tmp/curvesave.XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string path = dir + "/curve.bin";
  auto save = [&](Curve* c) {
    FileError = 0;
    FileReading = false;
    EXPECT_TRUE(RewriteFileChecked(path, false));
    uint8_t curved = 0;
    ReadWriteLineCurveData(c->line, c->box, curved, false);
    CloseBinFile();
    FileReading = true;
    return FileError;
  };
  Curve* c = newCurvePtr(LineCurveType, 0, 0, 1, 2, 0, 0, 0, nullptr);
  for (int i = 0; i < 102; ++i)
    AddPtToLineCurve(c->line, {i / 101.0, 0.01 * (i % 7)}, true);
  EXPECT_EQ(save(c), 0);
  auto size = std::filesystem::file_size(path);
  EXPECT_EQ(size, 43u + 12u * 102u);

  AddPtToLineCurve(c->line, {1.1, 0}, true);
  uitest::AnswerMessage("A curve of 103 points cannot be saved");
  EXPECT_NE(save(c), 0);
  EXPECT_EQ(std::filesystem::file_size(path), size);

  Curve* back = newCurvePtr(LineCurveType, 0, 0, 1, 0, 0, 0, 0, nullptr);
  FileError = 0;
  FileReading = true;
  ASSERT_TRUE(ResetFileChecked(path, false));
  uint8_t curved = 0;
  ReadWriteLineCurveData(back->line, back->box, curved, true);
  CloseBinFile();
  EXPECT_EQ(FileError, 0);
  ASSERT_EQ(back->line.count, 102);
  EXPECT_NEAR(back->line.points[101].x, 1, 1e-9);
  KillCurvePtr(back);
  KillCurvePtr(c);
  FileError = 0;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

} // namespace
