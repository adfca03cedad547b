// A large ENTITIES section read in ranges on several threads gives what the reading on one
// thread gives: the same curves in the same order with the same layer lists, the same layer
// table, units, problem mark and messages, for clean drawings and for damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/tests/OnCores.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFRead.h"
#include "panels/dxf/DXFReadParts.h"
#include "panels/tests/DXFTestUtil.h"
#include "platform/testing/ModalDriver.h"

using namespace dxftest;

namespace {

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// A curve as the words of its fields, its points and its layer list (doubles by their bits),
// and its text.
struct CurveWords {
  std::vector<uint64_t> words;
  std::string text;
  bool operator==(const CurveWords&) const = default;
};

// Everything of the read that a later step may look at.
struct ReadResult {
  std::vector<CurveWords> curves;
  std::vector<std::string> layers, messages;
  int32_t units = 0;
  bool problem = false;
};

CurveWords Describe(const Curve* c) {
  CurveWords d;
  auto add = [&](double v) {
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    d.words.push_back(w);
  };
  for (int v : {c->curveType, c->markCode(), c->isOutline, c->penStyle, c->hasText(),
                uint8_t{c->extraFlags}})
    d.words.push_back(static_cast<uint64_t>(v));
  for (double v : {c->startPoint.x, c->startPoint.y, c->endPoint.x, c->endPoint.y, c->radius()})
    add(v);
  if (const PointArrayHeader* a = CurvePoints(c)) {
    d.words.push_back(static_cast<uint64_t>(a->count));
    for (int32_t i = 0; i < a->count; ++i)
      add(a->points[i].x), add(a->points[i].y);
  }
  if (c->text()) d.text = *c->text();
  if (const TextStyle* t = c->textStyle()) {
    for (double v : {t->height, t->along, t->across})
      add(v);
    for (int v : {t->kind, t->otherEnd, t->rotate180, t->otherSide, t->textOnly})
      d.words.push_back(static_cast<uint64_t>(v));
  }
  d.words.push_back(~0ull);
  for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next)
    d.words.push_back(static_cast<uint64_t>(n->index));
  return d;
}

// With `debug`, the service messages are on (the layer lists of inserts are then made after
// the copies rather than with them).
ReadResult ReadWith(int workers, const std::string& text, bool debug = false) {
  parallel::SetWorkers(workers);
  uitest::ResetModalDriver();
  // Damaged drawings give messages: each is answered and its text kept.
  for (int i = 0; i < 40; ++i)
    uitest::AnswerCancel();
  DXFRecommendedUnits = -1;
  SetDebugOn(debug);
  std::vector<Curve*> order(3, nullptr);
  ParseDXF(text, &order);
  SetDebugOn(false);
  ReadResult r;
  size_t i = 0;
  for (const Curve* c = ImportCurves; c; c = c->next, ++i) {
    r.curves.push_back(Describe(c));
    if (i >= order.size() || order[i] != c) {
      ADD_FAILURE() << workers << " workers: the array of the curves differs at " << i;
      break;
    }
  }
  EXPECT_EQ(order.size(), r.curves.size()) << workers << " workers";
  for (const DXFLayer& l : DXFLayers)
    r.layers.push_back(l.name + " " + std::to_string(l.hidden) + std::to_string(l.frozen));
  r.messages = uitest::ShownMessages();
  r.units = DXFRecommendedUnits;
  r.problem = DXFReadProblem;
  KillCurveList(ImportCurves);
  uitest::ResetModalDriver();
  return r;
}

// A drawing of `count` entities of every kind the reader knows and some it passes over, in
// runs of one layer (some layers only the entities name), with blocks inserted plainly,
// scaled unequally and nested, and one more BLOCKS section after the entities.
std::string Drawing(int count, unsigned seed, const char* eol) {
  std::mt19937 rng(seed);
  auto uniform = [&](double a, double b) {
    return a + (b - a) * static_cast<double>(rng() % 100000) / 100000.0;
  };
  std::string out;
  auto pair = [&](int code, const std::string& value) {
    out += "  " + std::to_string(code) + eol + value + eol;
  };
  auto num = [&](int code, double v) { pair(code, Num(v)); };
  for (auto [code, value] : {std::pair<int, const char*>{0, "SECTION"},
                             {2, "HEADER"},
                             {9, "$INSUNITS"},
                             {70, "1"},
                             {0, "ENDSEC"},
                             {0, "SECTION"},
                             {2, "TABLES"},
                             {0, "TABLE"},
                             {2, "LAYER"},
                             {0, "LAYER"},
                             {2, "CUT"},
                             {70, "0"},
                             {62, "7"},
                             {0, "LAYER"},
                             {2, "PEN"},
                             {70, "1"},
                             {62, "-3"},
                             {0, "ENDTAB"},
                             {0, "ENDSEC"},
                             {0, "SECTION"},
                             {2, "BLOCKS"},
                             {0, "BLOCK"},
                             {8, "0"},
                             {2, "B1"},
                             {10, "5"},
                             {20, "5"},
                             {0, "LINE"},
                             {8, "CUT"},
                             {10, "0"},
                             {20, "0"},
                             {11, "10"},
                             {21, "3"},
                             {0, "ARC"},
                             {8, "PEN"},
                             {10, "0"},
                             {20, "0"},
                             {40, "4"},
                             {50, "10"},
                             {51, "200"},
                             {0, "CIRCLE"},
                             {8, "BLK"},
                             {40, "2"},
                             {0, "ENDBLK"},
                             {0, "BLOCK"},
                             {2, "B2"},
                             {0, "INSERT"},
                             {8, "INNER"},
                             {2, "B1"},
                             {10, "20"},
                             {0, "LWPOLYLINE"},
                             {8, "BLK"},
                             {70, "1"},
                             {10, "0"},
                             {20, "0"},
                             {42, "0.5"},
                             {10, "9"},
                             {20, "0"},
                             {10, "9"},
                             {20, "9"},
                             {0, "ENDBLK"},
                             {0, "ENDSEC"},
                             {0, "SECTION"},
                             {2, "ENTITIES"}})
    pair(code, value);
  const char* layers[] = {"CUT", "PEN", "0", "Seams", "NEW", "cut"};
  std::string layer = "CUT";
  for (int i = 0; i < count; ++i) {
    if (rng() % 5 == 0) layer = layers[rng() % std::size(layers)];
    double x = uniform(-1000, 1000), y = uniform(-1000, 1000);
    int kind = static_cast<int>(rng() % 15);
    auto start = [&](const char* keyword) {
      pair(0, keyword);
      pair(5, std::to_string(i + 100));
      // Now and then an entity names no layer.
      if (rng() % 30) pair(8, layer);
    };
    switch (kind) {
    case 0:
    case 1:
      start(kind == 0 ? "LINE" : "line");
      num(10, x), num(20, y), num(11, x + uniform(-50, 50)), num(21, y + uniform(-50, 50));
      break;
    case 2:
      start("TRACE");
      for (int k = 0; k < 4; ++k)
        num(10 + k, x + k * 3), num(20 + k, y + (k % 2) * 4);
      break;
    case 3:
      start("ARC");
      num(10, x), num(20, y), num(40, uniform(1, 900)), num(50, uniform(0, 360)),
          num(51, uniform(0, 360));
      if (rng() % 4 == 0) num(230, -1);
      break;
    case 4:
      start("CIRCLE");
      num(10, x), num(20, y), num(40, uniform(1, 500));
      break;
    case 5:
      start("ELLIPSE");
      num(10, x), num(20, y), num(11, uniform(1, 300)), num(21, uniform(-100, 100));
      num(40, uniform(0.2, 1));
      if (rng() % 2) num(41, uniform(0, 3)), num(42, uniform(3, 6.28));
      break;
    case 6: {
      start("SPLINE");
      int n = 4 + static_cast<int>(rng() % 5);
      pair(70, "8"), pair(71, "3"), pair(72, std::to_string(n + 4)), pair(73, std::to_string(n));
      for (int k = 0; k < n + 4; ++k)
        num(40, k < 4 ? 0 : k >= n ? n - 3 : k - 3);
      for (int k = 0; k < n; ++k) {
        num(10, x + 40 * k), num(20, y + uniform(-80, 80)), num(30, 0);
        if (rng() % 3 == 0) num(41, uniform(0.5, 2));
      }
      break;
    }
    case 7:
    case 8: {
      bool old = kind == 7;
      start(old ? "POLYLINE" : "LWPOLYLINE");
      pair(70, rng() % 2 ? "1" : "0");
      int n = 2 + static_cast<int>(rng() % 12);
      for (int k = 0; k < n; ++k) {
        if (old) pair(0, "VERTEX"), pair(8, layer);
        num(10, x + 30 * k), num(20, y + uniform(-30, 30));
        if (rng() % 3 == 0) num(42, uniform(-0.4, 0.4));
      }
      if (old) pair(0, "SEQEND");
      break;
    }
    case 9:
    case 10:
      start(kind == 9 ? "TEXT" : "MTEXT");
      num(10, x), num(20, y), num(40, uniform(2, 20));
      if (rng() % 2) num(50, uniform(0, 360));
      if (kind == 9) {
        pair(72, std::to_string(rng() % 5)), pair(73, std::to_string(rng() % 4));
        num(11, x + 5), num(21, y + 5);
        pair(1, "P" + std::to_string(i));
      } else {
        pair(71, std::to_string(1 + rng() % 9));
        pair(1, "{\\fArial;Part " + std::to_string(i) + "}");
      }
      break;
    case 11:
    case 12:
      start("INSERT");
      pair(2, rng() % 2 ? "B1" : "B2");
      num(10, x), num(20, y);
      if (rng() % 2) num(41, uniform(0.5, 2)), num(42, uniform(0.5, 2));
      if (rng() % 2) num(50, uniform(0, 360));
      break;
    default:
      // Kinds the reader passes over pair by pair.
      start(kind == 13 ? "POINT" : "HATCH");
      num(10, x), num(20, y), pair(2, "SOLID");
      break;
    }
  }
  for (auto [code, value] : {std::pair<int, const char*>{0, "ENDSEC"},
                             {0, "SECTION"},
                             {2, "BLOCKS"},
                             {0, "BLOCK"},
                             {2, "LATE"},
                             {0, "CIRCLE"},
                             {8, "LATE"},
                             {40, "1"},
                             {0, "ENDBLK"},
                             {0, "ENDSEC"},
                             {0, "EOF"}})
    pair(code, value);
  return out;
}

class DXFReadSharedTest : public ImportTest {
protected:
  void TearDown() override {
    parallel::SetWorkers(0);
    ImportTest::TearDown();
  }
  static void ExpectSameCurves(const ReadResult& one, const ReadResult& other,
                               const std::string& what) {
    EXPECT_EQ(other.curves.size(), one.curves.size()) << what;
    for (size_t i = 0; i < one.curves.size() && i < other.curves.size(); ++i)
      if (!(other.curves[i] == one.curves[i])) {
        ADD_FAILURE() << what << ": curve " << i << " differs";
        break;
      }
    EXPECT_EQ(other.layers, one.layers) << what;
  }
  // The read on one thread, then on 8 and on 3, compared in full.
  ReadResult ExpectSameOnAllCounts(const std::string& text, const std::string& what) {
    ReadResult one = ReadWith(1, text);
    EXPECT_GT(one.curves.size(), 1000u) << what;
    for (int workers : {8, 3}) {
      ReadResult shared = ReadWith(workers, text);
      ExpectSameCurves(one, shared, what + ", " + std::to_string(workers));
      EXPECT_EQ(shared.messages, one.messages) << what << ", " << workers;
      EXPECT_EQ(shared.units, one.units) << what << ", " << workers;
      EXPECT_EQ(shared.problem, one.problem) << what << ", " << workers;
    }
    return one;
  }
};

TEST_F(DXFReadSharedTest, CleanDrawingsReadAlikeOnAnyNumberOfThreads) {
  struct Case {
    int entities;
    unsigned seed;
    const char* eol;
  };
  for (const Case& c : {Case{1500, 1, "\n"}, Case{1000, 2, "\r\n"}, Case{400, 3, "\r"}}) {
    std::string what = std::to_string(c.entities) + " entities, eol " + std::to_string(c.eol[0]);
    std::string text = Drawing(c.entities, c.seed, c.eol);
    ReadResult one = ExpectSameOnAllCounts(text, what);
    EXPECT_TRUE(one.messages.empty()) << what << ": " << one.messages[0];
    EXPECT_FALSE(one.problem) << what;
    // The inserts' layers given with the copies are those given after them.
    for (int workers : {1, 8})
      ExpectSameCurves(one, ReadWith(workers, text, true),
                       what + ", service messages, " + std::to_string(workers));
  }
}

// Left to choose its workers, the import takes one per core the process may run on, and
// reads alike on one core, on three and on eight.
TEST_F(DXFReadSharedTest, DrawingsReadAlikeOnTheCoresTheProcessMayRunOn) {
  const std::string text = Drawing(1500, 5, "\n");
  const ReadResult one = ReadWith(1, text);
  EXPECT_GT(one.curves.size(), 1000u);
  for (int wanted : {1, 3, 8}) {
    coretest::OnCores cores(wanted);
    ASSERT_GT(cores.count(), 0);
    parallel::SetWorkers(0);
    EXPECT_EQ(cores.count(), parallel::Workers());
    const ReadResult onCores = ReadWith(0, text);
    ExpectSameCurves(one, onCores, std::to_string(cores.count()) + " cores");
    EXPECT_EQ(onCores.messages, one.messages) << cores.count();
    EXPECT_EQ(onCores.units, one.units) << cores.count();
  }
}

// Outlines of many vertices, some without their SEQEND, among other entities and inserts:
// the section is walked in stretches whose ends fall among the vertices of one outline.
TEST_F(DXFReadSharedTest, OutlinesOfManyVerticesReadAlike) {
  for (const char* eol : {"\n", "\r"}) {
    std::string text = Drawing(600, 11, eol);
    const std::string line = std::string(eol) + "  0" + eol + "LINE" + eol;
    const size_t at = text.find(line, text.size() / 3) + std::strlen(eol);
    ASSERT_NE(at, std::string::npos + std::strlen(eol));
    std::string outlines;
    auto pair = [&](int code, const std::string& value) {
      outlines += "  " + std::to_string(code) + eol + value + eol;
    };
    for (int k = 0; k < 40; ++k) {
      pair(0, "POLYLINE"), pair(8, k % 2 ? "CUT" : "PEN"), pair(70, "1");
      for (int v = 0; v < 60 + 7 * k; ++v)
        pair(0, "VERTEX"), pair(10, Num(v + 0.5 * k)), pair(20, Num(k + v % 5));
      if (k % 3) pair(0, "SEQEND");
      if (k % 4 == 0) pair(0, "INSERT"), pair(8, "PEN"), pair(2, "B2"), pair(10, Num(k));
    }
    text.insert(at, outlines);
    ExpectSameOnAllCounts(text, std::string("long outlines, eol ") + std::to_string(eol[0]));
  }
}

// Each damage sits among the entities of a large section: a number that is none, a code line
// that is no number, an outline beyond the vertex buffer, a spline of a refused degree, and
// the end of the file in the middle of an entity.
TEST_F(DXFReadSharedTest, DamagedDrawingsReadAlikeOnAnyNumberOfThreads) {
  const std::string clean = Drawing(1000, 7, "\n");
  const size_t middle = clean.find("\n  0\nLINE\n", clean.size() / 2) + 1;
  ASSERT_NE(middle, std::string::npos + 1);
  std::string longOutline = "  0\nLWPOLYLINE\n  8\nCUT\n";
  for (int k = 0; k <= MaxDXFVertices; ++k)
    longOutline += " 10\n" + Num(k) + "\n 20\n" + Num(k % 7) + "\n";
  struct Case {
    const char* what;
    std::string inserted;
  };
  for (const Case& c :
       {Case{"bad number", "  0\nCIRCLE\n 10\n1.2.3\n 40\n5\n"},
        Case{"bad code", "  0\nCIRCLE\n1x\n4\n 40\n5\n"}, Case{"long outline", longOutline},
        Case{"spline degree", "  0\nSPLINE\n 71\n40\n 10\n0\n 20\n0\n 10\n5\n 20\n5\n"}}) {
    std::string text = clean;
    text.insert(middle, c.inserted);
    ExpectSameOnAllCounts(text, c.what);
  }
  // Cut in a code line of blanks (a message), and after a code line without its value.
  for (size_t cut : {20, 22})
    ExpectSameOnAllCounts(clean.substr(0, middle + cut), "cut short");
}

// A file whose pairs are damaged throughout shows the first of its messages, each naming the
// line and the text, and no more: the rest are counted, not shown.
TEST_F(DXFReadSharedTest, ADamagedFileShowsItsFirstValueMessagesOnly) {
  std::string text = "  0\nSECTION\n  2\nENTITIES\n";
  std::vector<std::string> expected;
  for (int k = 0; k < 8; ++k) {
    // Lines 5 + 8k on: the keyword, a code with a letter in it, a centre x that is no number.
    text += "  0\nCIRCLE\n1x\n4\n 10\n1.2.3\n 40\n5\n";
    expected.push_back("invalid label : line " + std::to_string(7 + 8 * k) + " \"1x\"");
    expected.push_back("invalid number line :" + std::to_string(10 + 8 * k) + " \"1.2.3");
  }
  text += "  0\nENDSEC\n  0\nEOF\n";
  expected.resize(dxfread::MaxValueMessages);
  EXPECT_EQ(ReadWith(1, text).messages, expected);
}

} // namespace
