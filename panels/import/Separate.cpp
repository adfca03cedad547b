#include "panels/import/Separate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/Spline.h"
#include "panels/Envelopes.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/SeparateParts.h"

Curve* ImportCurves = nullptr;

namespace separation {

namespace {

bool SameBox(const RealRect& a, const RealRect& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

// Every point of `inner` is one of the (finite) points of `outer`'s curves. The winding test
// finds such a point on the outline, so the shape then lies inside the other: a drawing that
// holds an outline twice (two layers, an entity copied) answers this in a sort instead of a
// winding walk over the other's points for each of its points, which took seconds for
// outlines of a few thousand points. False when it cannot tell: the full test then runs.
bool PointsAmongPoints(const ClosedShape* inner, const ClosedShape* outer) {
  auto finite = [](const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  auto before = [](const Point2D& a, const Point2D& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  };
  std::vector<Point2D> points;
  for (const Curve* c = outer->curves; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c))
      points.insert(points.end(), a->points, a->points + a->count);
  if (points.size() < 2 || !std::all_of(points.begin(), points.end(), finite)) return false;
  std::sort(points.begin(), points.end(), before);
  for (const Curve* c = inner->curves; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i) {
      const Point2D& p = a->points[i];
      auto at = std::lower_bound(points.begin(), points.end(), p, before);
      if (at == points.end() || at->x != p.x || at->y != p.y) return false;
    }
  }
  return true;
}

} // namespace

// Every point of the shape lies inside the other shape's curves or within the clip seam of
// them. `outline()` gives the other's outline laid out for the inside tests, made only when
// the test gets that far.
template <class Outline>
bool ShapeInsideShape(const ClosedShape* inner, const ClosedShape* outer, double clipSeam,
                      Outline outline) {
  if (!RealRectInRealRect(inner->box, outer->box)) return false;
  if (!outer->curves || outer->curves->curveType != LineCurveType) return false;
  if (SameBox(inner->box, outer->box) && PointsAmongPoints(inner, outer)) return true;
  const OutlineIndex& index = outline();
  for (const Curve* c = inner->curves; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i) {
      const Point2D& p = a->points[i];
      if (!InsideOutline(index, outer->curves, p) && !NearCurves(p, outer->curves, clipSeam))
        return false;
    }
  }
  return true;
}

std::string FileNameOnly(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Appends a list at `tail`, the end of `head`, and moves `tail` to the new end.
void AppendList(Curve*& head, Curve*& tail, Curve* list) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
  } else {
    if (!tail) tail = LastOf(head);
    tail->next = list;
    list->prev = tail;
  }
  tail = LastOf(list);
}

// `leftoverOrder`, when given, is the array of the leftovers and gets the dissolved curves too.
void DissolveNested(ClosedShape*& shapes, Curve*& leftovers, Curve*& leftoversTail, double clipSeam,
                    std::vector<Curve*>* leftoverOrder = nullptr) {
  std::vector<ClosedShape*> list;
  std::vector<RealRect> boxes;
  for (ClosedShape* s = shapes; s; s = s->next) {
    list.push_back(s);
    boxes.push_back(s->box);
  }
  const BoxGrid grid(boxes);
  // A dissolved shape no longer holds others, so of two equal shapes one stays: shape a goes
  // when it lies inside a later shape (none of which is dissolved yet when a is looked at)
  // or inside an earlier one that stayed. Which shapes hold which is found on all threads;
  // the earlier ones are settled in order afterwards.
  std::vector<uint8_t> dissolved(list.size(), 0);
  std::vector<std::vector<int32_t>> holders(list.size());
  // A shape that may hold others has its outline laid out for their inside tests, once, by
  // the first test that needs it: each point of a shape inside it is then tested against the
  // outline's few segments beside it instead of by an angle sum over all its points.
  std::vector<OutlineIndex> outlines(list.size());
  std::unique_ptr<std::once_flag[]> indexed(new std::once_flag[list.size()]);
  LoopMessages said;
  parallel::For(list.size(), 16, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      std::vector<int32_t> found;
      std::vector<uint32_t> scratch;
      for (size_t a = begin; a < end; ++a) {
        grid.Collect(list[a]->box, found);
        for (int32_t b : found) {
          auto outline = [&]() -> const OutlineIndex& {
            std::call_once(indexed[b],
                           [&] { IndexOutline(list[b]->curves, outlines[b], scratch); });
            return outlines[b];
          };
          if (static_cast<size_t>(b) == a || !ShapeInsideShape(list[a], list[b], clipSeam, outline))
            continue;
          if (static_cast<size_t>(b) > a) {
            dissolved[a] = 1;
            break;
          }
          holders[a].push_back(b);
        }
      }
    });
  });
  said.Show();
  for (size_t a = 0; a < list.size(); ++a)
    for (int32_t b : holders[a])
      if (!dissolved[b]) {
        dissolved[a] = 1;
        break;
      }
  ClosedShape* prev = nullptr;
  for (size_t a = 0; a < list.size(); ++a) {
    ClosedShape* s = list[a];
    if (!dissolved[a]) {
      prev = s;
      continue;
    }
    if (leftoverOrder)
      for (Curve* c = s->curves; c; c = c->next)
        leftoverOrder->push_back(c);
    AppendList(leftovers, leftoversTail, s->curves);
    s->curves = nullptr;
    if (prev)
      prev->next = s->next;
    else
      shapes = s->next;
    delete s;
  }
}

// What the walk over a shape's curves left to do.
struct ShapeWalk {
  Curve* first = nullptr;
  Curve* last = nullptr;
  size_t curves = 0;
  uint8_t outline = 0;   // the curves' outline mark before the walk, when they all had one
  bool deferred = false; // their marks differed: they are marked when the panel is made
};

// The shape's box and its curves' boxes, the curves marked as outline, and the points of an
// outline of line curves gathered for its clip envelope (none for any other outline).
void WalkShape(ClosedShape* s, ShapeWalk& w, FlatEnvelope& e, std::vector<Point2D>& points,
               std::vector<int32_t>& ends) {
  points.clear();
  ends.clear();
  bool gather = true;
  RealRect box;
  w.first = s->curves;
  for (Curve* c = s->curves; c; c = c->next) {
    c->box = GlobalCurveBox(c);
    if (w.curves == 0) {
      box = c->box;
      w.outline = c->isOutline;
    } else {
      UnionRealRect(c->box, box);
      if (!w.deferred && c->isOutline != w.outline) {
        // Should the shape be dissolved, its curves must keep the marks they had.
        Curve* d = w.first;
        for (size_t k = 0; k < w.curves; ++k, d = d->next)
          d->isOutline = w.outline;
        w.deferred = true;
      }
    }
    if (!w.deferred) c->isOutline = 1;
    if (gather) {
      if (c->curveType == LineCurveType && c->line.count >= 2) {
        points.insert(points.end(), c->line.points, c->line.points + c->line.count);
        ends.push_back(static_cast<int32_t>(points.size()));
      } else {
        gather = false;
      }
    }
    ++w.curves;
    w.last = c;
  }
  s->box = box;
  if (gather && !ends.empty()) LayOutRuns(e, points, ends);
}

// The tracer hands its shapes over clockwise, but seams and the nest's gap are offset to the
// right of travel, which is outward only for an anticlockwise outline: every import route must
// give the same panel for the same drawing, whichever way it was drawn. Internal lines keep
// their direction.
void OrientOutlineAntiClockwise(Panel2D* p) {
  if (p->panelKind != OrdinaryPanel || !p->firstCurve || !p->firstCurve->isOutline) return;
  Curve* last = p->firstCurve;
  while (last->next && last->next->isOutline)
    last = last->next;
  if (!AntiClockwiseFirstCurve(p->firstCurve, last, false))
    ReverseCurves(p->firstCurve, last, false);
}

Panel2D* MakeImportPanel(bool nameFromFile, const std::string& fileName) {
  CountImportRecord();
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  panel->panelKind = BluePanel;
  panel->panelNumber = 0;
  if (nameFromFile) {
    std::string name = FileNameOnly(fileName);
    if (name.size() > 4) panel->name = new std::string(name.substr(0, name.size() - 4));
  }
  return panel;
}

} // namespace separation

using namespace separation;

void FreeImportCurves() {
  KillCurveList(ImportCurves);
}

void TextToPanelName(Panel2D* panel) {
  if (!panel) return;
  const std::string* found = nullptr;
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    if (c->hasText() && c->text() && c->text()->size() < 20) found = c->text();
  if (!found) return;
  std::string name = *found;
  delete panel->name;
  panel->name = new std::string(name);
  panel->panelNumber = 0;
}

Panel2D* NewImportPanel(bool nameFromFile, const std::string& fileName) {
  Panel2D* panel = MakeImportPanel(nameFromFile, fileName);
  AppendPanels(NestList, panel);
  return panel;
}

void AddCurveListToEndOfFirstCurve(Curve* curves, Curve*& list) {
  if (!curves) return;
  if (!list) {
    list = curves;
    curves->prev = nullptr;
    return;
  }
  Curve* last = LastOf(list);
  if (!last) {
    ShowMsg("1 in AddCurveListToEndOfFirstCurve");
    return;
  }
  last->next = curves;
  curves->prev = last;
}

void TakeCurvesOfContour(Curve*& list, int32_t contour, Curve*& taken) {
  for (Curve* c = list; c;) {
    Curve* next = c->next;
    if (c->contour == contour) {
      Unlink(list, c);
      c->next = taken;
      if (taken) taken->prev = c;
      taken = c;
    }
    c = next;
  }
}

void MoveCurveToList(Curve*& from, Curve* curve, Curve*& to) {
  if (!curve) return;
  Unlink(from, curve);
  Curve* tail = LastOf(to);
  LinkAtEnd(to, tail, curve);
}

void DissolveNestedShapes(ClosedShape*& shapes, Curve*& leftovers, double clipSeam) {
  Curve* tail = LastOf(leftovers);
  DissolveNested(shapes, leftovers, tail, clipSeam);
}

void NumberImportContours(Curve* curves) {
  Curve* c = curves;
  for (; c && c->isOutline; c = c->next)
    c->contour = 0;
  int32_t n = 1;
  for (; c; c = c->next) {
    c->isOutline = 0;
    c->contour = n;
    Curve* d = c->next;
    bool joined = d && IsPointCurve(c) && IsPointCurve(d) && CurvePoints(c)->count > 0 &&
                  CurvePoints(d)->count > 0 && Equal2DTol(LastPt(c), FirstPt(d), 0.1);
    if (!joined && n < MaxContourNumber) ++n;
  }
}

void ClearOutlineCutStyle(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (c->isOutline) c->penStyle = PenPlot;
}

namespace separation {
namespace {

// What the steps of the separation hand on to each other. The curves go from step to step as
// arrays in list order as well, so that a list of millions is walked once at most.
struct Separation {
  double clipSeam = 0;
  bool nameFromFile = false;
  const std::string* fileName = nullptr;
  std::vector<Curve*> curves; // the curves to separate in list order
  ClosedShape* shapes = nullptr;
  ClosedShape* lastShape = nullptr;
  Curve* leftovers = nullptr;
  Curve* leftoversTail = nullptr;
  std::vector<Curve*> leftoverOrder;
  // One counter numbers the shapes of every tracing.
  int32_t counter = -1;
  // The flat envelopes' memory, given back when the separation ends.
  Arena arena;
  // The shapes as they were found, what the walk over each left, its envelope's points, and
  // for each shape still standing its place among them.
  std::vector<ClosedShape*> walked;
  std::vector<ShapeWalk> walks;
  std::vector<FlatEnvelope> flat;
  std::vector<size_t> shapeOf;
  // The new panels in order, the last curve of each, and the list they form, which goes
  // after the nest's panels when the separation ends.
  std::vector<Panel2D*> panels;
  std::vector<Curve*> tails;
  Panel2D* made = nullptr;
  Panel2D* tail = nullptr;

  Separation() = default;
  Separation(const Separation&) = delete;
  Separation& operator=(const Separation&) = delete;
  // A separation given up half-way (out of memory) gives back what it still holds.
  ~Separation() {
    KillClosedShapeList(shapes);
    KillCurveList(leftovers);
  }

  void Append(Panel2D* panel) {
    if (tail)
      tail->next = panel;
    else
      made = panel;
    tail = panel;
  }
};

// Traces the shapes of `list` (whose curves are `source`) after those found before. Curves
// that close in themselves make no shape, but they are drawing all the same: they stay with
// the leftovers instead of being lost.
void Trace(Separation& s, Curve*& list, std::vector<Curve*>& source, bool cut, double tolerance) {
  ClosedShape* found = nullptr;
  Curve* target = nullptr;
  Curve* dropped = nullptr;
  KivOrders orders;
  orders.source.swap(source);
  source.clear();
  kivClosed(list, cut, found, tolerance, target, s.counter, &dropped, &orders);
  CheckCurveOrder(target, orders.target, "kivClosed target");
  CheckCurveOrder(dropped, orders.dropped, "kivClosed dropped");
  AppendOrder(s.leftovers, s.leftoversTail, s.leftoverOrder, target, orders.target);
  AppendOrder(s.leftovers, s.leftoversTail, s.leftoverOrder, dropped, orders.dropped);
  // The tracer hands the leftovers' order back in the room the order of all the curves took
  // (37 MB on a drawing of 4.4 million curves); it is kept to the separation's end.
  s.leftoverOrder.shrink_to_fit();
  if (!found) return;
  if (s.lastShape)
    s.lastShape->next = found;
  else
    s.shapes = found;
  for (s.lastShape = found; s.lastShape->next;)
    s.lastShape = s.lastShape->next;
}

// The closed shapes of `list`: without separation every shape found is dissolved into the
// leftovers; with it, all colours at once, or colour by colour (the HP-GL pens).
void FindClosedShapes(Separation& s, Curve*& list, bool separate, bool cutOnly, bool multiColour,
                      double maxGap) {
  if (!separate) {
    Trace(s, list, s.curves, false, 0.1);
    for (ClosedShape* shape = s.shapes; shape; shape = shape->next) {
      for (Curve* c = shape->curves; c; c = c->next)
        s.leftoverOrder.push_back(c);
      AppendList(s.leftovers, s.leftoversTail, shape->curves);
      shape->curves = nullptr;
    }
    KillClosedShapeList(s.shapes);
  } else if (multiColour) {
    Trace(s, list, s.curves, cutOnly, maxGap);
  } else {
    while (list) {
      Curve* colour = nullptr;
      std::vector<Curve*> colourOrder;
      TakeContourFromOrder(list, s.curves, list->contour, colour, colourOrder);
      // What the tracer leaves of the colour is no shape: it is dropped, as always.
      HeldCurves held(colour);
      Trace(s, held.list, colourOrder, cutOnly, maxGap);
    }
  }
}

// Every shape's box: one walk over each shape's curves gives their boxes, marks them as
// outline and gathers the points of its clip envelope; the shapes' curves are their own, so
// the shapes are walked on all threads.
void BoxShapes(Separation& s) {
  for (ClosedShape* shape = s.shapes; shape; shape = shape->next)
    s.walked.push_back(shape);
  s.walks.resize(s.walked.size());
  s.flat.reserve(s.walked.size());
  for (size_t i = 0; i < s.walked.size(); ++i)
    s.flat.emplace_back(&s.arena);
  parallel::For(s.walked.size(), 64, [&](size_t begin, size_t end) {
    std::vector<Point2D> gatherPoints;
    std::vector<int32_t> gatherEnds;
    for (size_t i = begin; i < end; ++i) {
      if ((i - begin) % FetchedTogether == 0) {
        Curve* heads[FetchedTogether];
        size_t n = std::min(FetchedTogether, end - i);
        for (size_t k = 0; k < n; ++k)
          heads[k] = s.walked[i + k]->curves;
        FetchLists(heads, n);
      }
      WalkShape(s.walked[i], s.walks[i], s.flat[i], gatherPoints, gatherEnds);
    }
  });
}

// A shape inside another goes to the leftovers; its curves are no outline after all.
void DissolveShapesInShapes(Separation& s) {
  DissolveNested(s.shapes, s.leftovers, s.leftoversTail, s.clipSeam, &s.leftoverOrder);
  size_t at = 0;
  auto dissolvedUpTo = [&](const ClosedShape* kept) {
    for (; at < s.walked.size() && s.walked[at] != kept; ++at) {
      const ShapeWalk& w = s.walks[at];
      if (w.deferred || w.outline == 1) continue;
      Curve* c = w.first;
      for (size_t k = 0; k < w.curves; ++k, c = c->next)
        c->isOutline = w.outline;
    }
  };
  for (ClosedShape* shape = s.shapes; shape; shape = shape->next) {
    dissolvedUpTo(shape);
    s.shapeOf.push_back(at++);
  }
  dissolvedUpTo(nullptr);
}

// Makes the panels of `shapes` into `made`, each taking its shape's curves.
void MakePanelsOfShapes(Separation& s, const std::vector<ClosedShape*>& shapes,
                        std::vector<Panel2D*>& made, std::vector<uint8_t>& red) {
  parallel::For(shapes.size(), 256, [&](size_t begin, size_t end) {
    for (size_t index = begin; index < end; ++index) {
      ClosedShape* shape = shapes[index];
      Panel2D* panel = MakeImportPanel(s.nameFromFile, *s.fileName);
      made[index] = panel;
      panel->panelKind = OrdinaryPanel;
      if (shape->selfOverlap) panel->colour = RedPanelColour;
      panel->firstCurve = shape->curves;
      shape->curves = nullptr;
      if (s.walks[s.shapeOf[index]].deferred)
        for (Curve* c = panel->firstCurve; c; c = c->next)
          c->isOutline = 1;
      panel->box = shape->box;
      red[index] = shape->selfOverlap;
      delete shape;
    }
  });
}

// Every remaining shape becomes a panel, red when it overlaps itself. Each shape's panel is
// its own: the panels are made on all threads and linked in shape order afterwards.
void MakeShapePanels(Separation& s, bool& selfOverlapFound) {
  std::vector<ClosedShape*> shapes;
  for (ClosedShape* shape = s.shapes; shape; shape = shape->next)
    shapes.push_back(shape);
  std::vector<Panel2D*> made(shapes.size(), nullptr);
  std::vector<uint8_t> red(shapes.size(), 0);
  try {
    MakePanelsOfShapes(s, shapes, made, red);
  } catch (const std::bad_alloc&) {
    // A shape whose panel was made went into it; the others still stand, in the list.
    ClosedShape* standing = nullptr;
    for (size_t index = shapes.size(); index-- > 0;) {
      if (made[index]) {
        KillPanelPtr(made[index]);
      } else {
        shapes[index]->next = standing;
        standing = shapes[index];
      }
    }
    s.shapes = standing;
    throw;
  }
  s.shapes = s.lastShape = nullptr;
  s.tails.reserve(shapes.size());
  for (size_t index = 0; index < shapes.size(); ++index) {
    s.Append(made[index]);
    if (red[index]) selfOverlapFound = true;
    s.tails.push_back(s.walks[s.shapeOf[index]].last);
  }
  s.walks.clear();
  s.walks.shrink_to_fit();
}

// Each panel's clip envelope, and the leftover curves inside it (cut at its edge) as its
// internal lines. An envelope that has to go through curves is laid out flat as soon as it
// is made, so that the envelopes of all the panels never stand as curves at once. Each
// panel's envelope is its own, so they are made on all threads.
void ClipEnvelopesAndInternalLines(Separation& s) {
  for (Panel2D* p = s.made; p; p = p->next)
    s.panels.push_back(p);
  // The panels' envelopes take the places of their shapes' walks, in panel order: the
  // shapes still standing are in the order they were walked in, so each walk moves to the
  // front over walks already moved or dissolved. They share one arena, so a move takes the
  // points along instead of copying them.
  std::vector<FlatEnvelope>& envelopes = s.flat;
  for (size_t i = 0; i < s.panels.size(); ++i)
    if (s.shapeOf[i] != i) envelopes[i] = std::move(envelopes[s.shapeOf[i]]);
  envelopes.resize(s.panels.size(), FlatEnvelope(&s.arena));
  LoopMessages said;
  parallel::For(s.panels.size(), 64, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      std::vector<Point2D> offsetScratch;
      std::vector<uint32_t> bandScratch;
      for (size_t i = begin; i < end; ++i) {
        Panel2D* p = s.panels[i];
        double offset = p->colour == RedPanelColour ? 0 : s.clipSeam;
        FlatEnvelope& e = envelopes[i];
        if (e.Runs() > 0) {
          e.box = p->envelopeBox = FinishEnvelopeRuns(e, offset, offsetScratch);
          e.present = true;
          e.head = e.points[0];
          IndexBands(e, bandScratch, 1e-3);
          continue;
        }
        CalcDXFClipEnvelope(p->firstCurve, p->envelopeList, offset);
        if (p->envelopeList) p->envelopeBox = ListBox(p->envelopeList);
        envelopes[i] = Flatten(p->envelopeList, p->envelopeBox, bandScratch, &s.arena);
        KillCurveList(p->envelopeList);
      }
    });
  });
  said.Show();
  DistributeToEnvelopes(s.leftovers, s.panels, envelopes, std::move(s.tails),
                        std::move(s.leftoverOrder));
  envelopes.clear();
  envelopes.shrink_to_fit();
}

// What no panel took goes to one blue panel.
void MakeBluePanel(Separation& s, bool& bluePanelMade) {
  if (!s.leftovers) return;
  Panel2D* blue = MakeImportPanel(s.nameFromFile, *s.fileName);
  s.Append(blue);
  blue->firstCurve = s.leftovers;
  s.leftovers = nullptr;
  RenumberContours(blue->firstCurve, 1, 0);
  blue->colour = BluePanelColour;
  bluePanelMade = true;
  s.panels.push_back(blue);
}

// The new panels' curves back from their stand-ins, numbered, merged when asked, in
// chord-local form, their outlines plotted. Every panel's curves are its own: the panels are
// finished on all threads.
void FinishPanels(const std::vector<Panel2D*>& panels, bool combineLines, double smoothAngle) {
  LoopMessages said;
  parallel::For(panels.size(), 16, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t i = begin; i < end; ++i) {
        if ((i - begin) % FetchedTogether == 0) {
          Curve* heads[FetchedTogether];
          size_t n = std::min(FetchedTogether, end - i);
          for (size_t k = 0; k < n; ++k)
            heads[k] = panels[i + k]->firstCurve;
          FetchLists(heads, n);
        }
        Panel2D* p = panels[i];
        RestoreAltCurves(p->firstCurve);
        OrientOutlineAntiClockwise(p);
        NumberImportContours(p->firstCurve);
        if (combineLines) CombineLineCurves(p->firstCurve, smoothAngle);
        for (Curve* c = p->firstCurve; c; c = c->next) {
          if (!IsPointCurve(c)) continue;
          GlobalToLocalArray(c);
          if (c->curveType == SplineCurveType) {
            if (RemoveClosePoints(c->spline.points, c->spline.count))
              DebugWarn("kiv: spline points too close");
            FitSpline(c->spline);
          }
        }
        ClearOutlineCutStyle(p);
      }
    });
  });
  said.Show();
}

} // namespace
} // namespace separation

SeparateSettings ImportSeparateSettings(const std::string& fileName) {
  SeparateSettings settings;
  settings.separate = importSeparateShapes.get();
  settings.multiColour = importMultiColourShapes.get();
  settings.maxGap = importMaxGap.get();
  settings.clipSeam = importClipSeam.get();
  settings.smoothAngle = importSmoothAngle.get();
  settings.nameFromFile = importNameFromFile.get();
  settings.fileName = fileName;
  return settings;
}

SeparateResult SeparateCurves(Curve*& curves, const SeparateSettings& settings,
                              std::vector<Curve*>* order) {
  SeparateResult result;
  if (!curves) return result;
  Separation s;
  s.clipSeam = settings.clipSeam;
  s.nameFromFile = settings.nameFromFile;
  s.fileName = &settings.fileName;
  if (order) {
    CheckCurveOrder(curves, *order, "SeparateCurves");
    s.curves.swap(*order);
    order->clear();
  } else {
    for (Curve* c = curves; c; c = c->next)
      s.curves.push_back(c);
  }
  try {
    // Joined when the separation returns; a few curves are separated on this thread alone.
    parallel::Team workers(s.curves.size() >= parallel::MinSharedCurves);
    FindClosedShapes(s, curves, settings.separate, settings.cutOnly, settings.multiColour,
                     settings.maxGap);
    BoxShapes(s);
    DissolveShapesInShapes(s);
    MakeShapePanels(s, result.selfOverlapFound);
    ClipEnvelopesAndInternalLines(s);
    MakeBluePanel(s, result.bluePanelMade);
    FinishPanels(s.panels, settings.combineLines, settings.smoothAngle);
  } catch (const std::bad_alloc&) {
    // Out of memory: the panels made so far follow the nest's, for the import to give back;
    // the curves not yet taken go with them.
    AppendPanels(NestList, s.made);
    KillCurveList(curves);
    throw;
  }
  AppendPanels(NestList, s.made);
  return result;
}

void SeparateClosedShapes(bool separate, bool cutOnly, bool multiColour, double maxGap,
                          double clipSeam, double smoothAngle, bool nameFromFile,
                          const std::string& fileName, bool combineLines, bool& bluePanelMade,
                          bool& selfOverlapFound, std::vector<Curve*>* order) {
  SeparateSettings settings;
  settings.separate = separate;
  settings.cutOnly = cutOnly;
  settings.multiColour = multiColour;
  settings.maxGap = maxGap;
  settings.clipSeam = clipSeam;
  settings.smoothAngle = smoothAngle;
  settings.nameFromFile = nameFromFile;
  settings.fileName = fileName;
  settings.combineLines = combineLines;
  SeparateResult result = SeparateCurves(ImportCurves, settings, order);
  bluePanelMade = result.bluePanelMade;
  selfOverlapFound = result.selfOverlapFound;
}
