#pragma once
// Helpers of the import tests: drawings written pair by pair, curves in global form, a
// fixture that leaves the preferences and the nest as it found them, and a hook that
// answers every message box of a run over damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "testing/PanelBuilders.h"

namespace dxftest {

using Pair = std::pair<int, std::string>;

// "code\nvalue\n" for every pair.
inline std::string Pairs(std::initializer_list<Pair> pairs, const char* eol = "\n") {
  std::string s;
  for (const Pair& p : pairs)
    s += std::to_string(p.first) + eol + p.second + eol;
  return s;
}

// A drawing of just these entities.
inline std::string Entities(const std::string& body, const char* eol = "\n") {
  return Pairs({{0, "SECTION"}, {2, "ENTITIES"}}, eol) + body +
         Pairs({{0, "ENDSEC"}, {0, "EOF"}}, eol);
}

inline Curve* LineOf(std::initializer_list<Point2D> points) {
  return testsupport::PointLine(points, {.curved = 1});
}

inline Curve* CircleOf(const Point2D& centre, double r) {
  Curve* c = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 1.0, 0, nullptr);
  c->setRadius(r);
  c->startPoint = c->endPoint = centre;
  return c;
}

// Appends to ImportCurves.
inline void Add(Curve* c) {
  Curve* last = ImportCurves;
  while (last && last->next)
    last = last->next;
  c->prev = last;
  c->next = nullptr;
  if (last)
    last->next = c;
  else
    ImportCurves = c;
}

// The four sides of an axis-parallel square.
inline void AddSquare(double x0, double y0, double size) {
  Point2D a{x0, y0}, b{x0 + size, y0}, c{x0 + size, y0 + size}, d{x0, y0 + size};
  Add(LineOf({a, b}));
  Add(LineOf({b, c}));
  Add(LineOf({c, d}));
  Add(LineOf({d, a}));
}

using testsupport::CountPanels;

inline int CountCurves(const Curve* c) {
  int n = 0;
  for (; c; c = c->next)
    ++n;
  return n;
}

inline Panel2D* PanelAt(int index) {
  Panel2D* p = NestList;
  for (int i = 0; p && i < index; ++i)
    p = p->next;
  return p;
}

// The global points of a curve of a panel (held in chord-local form).
inline std::vector<Point2D> GlobalPoints(const Curve* c) {
  std::vector<Point2D> out;
  const PointArrayHeader* a = CurvePoints(c);
  if (!a) return out;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  for (int32_t i = 0; i < a->count; ++i)
    out.push_back(UVToPoint2D(a->points[i], s, e, n));
  return out;
}

// Starts each test from the default preferences and an empty nest, and puts back what it
// found.
class ImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    KillPanelList(NestList);
    KillCurveList(ImportCurves);
  }
  void TearDown() override {
    KillPanelList(NestList);
    KillCurveList(ImportCurves);
  }
};

// Answers every modal show with its Cancel (or only) button and counts the messages, for
// runs over files whose problems are not the point of the test.
class AnswerEverything {
public:
  AnswerEverything()
      : old_(platform::SetModalHook([this](platform::Form& f) {
          ++shown;
          if (!f.ClickButtonWithResult(platform::mrCancel) &&
              !f.ClickButtonWithResult(platform::mrOk))
            f.SetModalResult(platform::mrCancel);
          return f.ModalResult() == platform::mrNone ? platform::mrCancel : f.ModalResult();
        })) {}
  ~AnswerEverything() { platform::SetModalHook(old_); }
  int shown = 0;

private:
  platform::ModalHook old_;
};

} // namespace dxftest
