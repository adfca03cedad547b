#include "panels/Separate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "panels/DXFEntities.h"
#include "panels/Envelopes.h"
#include "panels/SeparateParts.h"

Curve* ImportCurves = nullptr;

namespace separation {

// Every point of the shape lies inside the other shape's curves or within the clip seam of
// them.
bool ShapeInsideShape(const ClosedShape* inner, const ClosedShape* outer, double clipSeam) {
  if (!RealRectInRealRect(inner->box, outer->box)) return false;
  if (!outer->curves || outer->curves->curveType != LineCurveType) return false;
  for (const Curve* c = inner->curves; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i) {
      const Point2D& p = a->points[i];
      if (!NewInsidePanel(outer->curves, p) && !NearCurves(p, outer->curves, clipSeam))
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
  LoopMessages said;
  parallel::For(list.size(), 16, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      std::vector<int32_t> found;
      for (size_t a = begin; a < end; ++a) {
        grid.Collect(list[a]->box, found);
        for (int32_t b : found) {
          if (static_cast<size_t>(b) == a || !ShapeInsideShape(list[a], list[b], clipSeam))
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
  if (gather && !ends.empty()) {
    e.points.assign(points.begin(), points.end());
    e.runEnds.assign(ends.begin(), ends.end());
  }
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
    if (c->hasText && c->text && c->text->size() < 20) found = c->text;
  if (!found) return;
  std::string name = *found;
  delete panel->name;
  panel->name = new std::string(name);
  panel->panelNumber = 0;
}

Panel2D* NewImportPanel(bool nameFromFile, const std::string& fileName) {
  Panel2D* panel = MakeImportPanel(nameFromFile, fileName);
  if (!NestList) {
    NestList = panel;
  } else {
    Panel2D* last = NestList;
    while (last->next)
      last = last->next;
    last->next = panel;
  }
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

void SeparateClosedShapes(bool separate, bool cutOnly, bool multiColour, double maxGap,
                          double clipSeam, double smoothAngle, bool nameFromFile,
                          const std::string& fileName, bool combineLines, bool& bluePanelMade,
                          bool& selfOverlapFound, std::vector<Curve*>* order) {
  bluePanelMade = false;
  selfOverlapFound = false;
  if (!ImportCurves) return;
  parallel::Team workers; // joined when the separation returns
  Panel2D* kept = NestList;
  NestList = nullptr;

  // The curves go from step to step as arrays in list order as well, so that a list of
  // millions is walked once at most.
  std::vector<Curve*> curves;
  if (order) {
    CheckCurveOrder(ImportCurves, *order, "SeparateClosedShapes");
    curves.swap(*order);
    order->clear();
  } else {
    for (Curve* c = ImportCurves; c; c = c->next)
      curves.push_back(c);
  }
  ClosedShape* shapes = nullptr;
  ClosedShape* lastShape = nullptr;
  Curve* leftovers = nullptr;
  Curve* leftoversTail = nullptr;
  std::vector<Curve*> leftoverOrder;
  int32_t counter = -1;
  // Curves that close in themselves make no shape, but they are drawing all the same: they
  // stay with the leftovers instead of being lost.
  auto trace = [&](Curve*& list, std::vector<Curve*>& source, bool cut, double tolerance) {
    ClosedShape* found = nullptr;
    Curve* target = nullptr;
    Curve* dropped = nullptr;
    KivOrders orders;
    orders.source.swap(source);
    source.clear();
    kivClosed(list, cut, found, tolerance, target, counter, &dropped, &orders);
    CheckCurveOrder(target, orders.target, "kivClosed target");
    CheckCurveOrder(dropped, orders.dropped, "kivClosed dropped");
    AppendOrder(leftovers, leftoversTail, leftoverOrder, target, orders.target);
    AppendOrder(leftovers, leftoversTail, leftoverOrder, dropped, orders.dropped);
    if (!found) return;
    if (lastShape)
      lastShape->next = found;
    else
      shapes = found;
    for (lastShape = found; lastShape->next;)
      lastShape = lastShape->next;
  };
  if (!separate) {
    trace(ImportCurves, curves, false, 0.1);
    for (ClosedShape* s = shapes; s; s = s->next) {
      for (Curve* c = s->curves; c; c = c->next)
        leftoverOrder.push_back(c);
      AppendList(leftovers, leftoversTail, s->curves);
      s->curves = nullptr;
    }
    KillClosedShapeList(shapes);
  } else if (multiColour) {
    trace(ImportCurves, curves, cutOnly, maxGap);
  } else {
    while (ImportCurves) {
      Curve* colour = nullptr;
      std::vector<Curve*> colourOrder;
      TakeContourFromOrder(ImportCurves, curves, ImportCurves->contour, colour, colourOrder);
      trace(colour, colourOrder, cutOnly, maxGap);
      KillCurveList(colour);
    }
  }

  // One walk over each shape's curves gives their boxes, marks them as outline and gathers
  // the points of its clip envelope; the shapes' curves are their own, so the shapes are
  // walked on all threads.
  Arena arena;
  std::vector<ClosedShape*> walked;
  for (ClosedShape* s = shapes; s; s = s->next)
    walked.push_back(s);
  std::vector<ShapeWalk> walks(walked.size());
  std::vector<FlatEnvelope> flat;
  flat.reserve(walked.size());
  for (size_t i = 0; i < walked.size(); ++i)
    flat.emplace_back(&arena);
  parallel::For(walked.size(), 64, [&](size_t begin, size_t end) {
    std::vector<Point2D> gatherPoints;
    std::vector<int32_t> gatherEnds;
    for (size_t i = begin; i < end; ++i)
      WalkShape(walked[i], walks[i], flat[i], gatherPoints, gatherEnds);
  });
  DissolveNested(shapes, leftovers, leftoversTail, clipSeam, &leftoverOrder);
  // The curves of a dissolved shape are no outline after all.
  size_t at = 0;
  auto dissolvedUpTo = [&](const ClosedShape* kept) {
    for (; at < walked.size() && walked[at] != kept; ++at) {
      const ShapeWalk& w = walks[at];
      if (w.deferred || w.outline == 1) continue;
      Curve* c = w.first;
      for (size_t k = 0; k < w.curves; ++k, c = c->next)
        c->isOutline = w.outline;
    }
  };
  std::vector<size_t> shapeOf;
  for (ClosedShape* s = shapes; s; s = s->next) {
    dissolvedUpTo(s);
    shapeOf.push_back(at++);
  }
  dissolvedUpTo(nullptr);

  Panel2D* tail = nullptr;
  auto append = [&](Panel2D* panel) {
    if (tail)
      tail->next = panel;
    else
      NestList = panel;
    tail = panel;
  };
  size_t index = 0;
  std::vector<Curve*> tails;
  for (ClosedShape* s = shapes; s; s = s->next, ++index) {
    Panel2D* panel = MakeImportPanel(nameFromFile, fileName);
    append(panel);
    panel->panelKind = OrdinaryPanel;
    if (s->selfOverlap) {
      panel->colour = RedPanelColour;
      selfOverlapFound = true;
    }
    panel->firstCurve = s->curves;
    s->curves = nullptr;
    if (walks[shapeOf[index]].deferred)
      for (Curve* c = panel->firstCurve; c; c = c->next)
        c->isOutline = 1;
    tails.push_back(walks[shapeOf[index]].last);
    panel->box = s->box;
  }
  KillClosedShapeList(shapes);
  walks.clear();
  walks.shrink_to_fit();

  // An envelope that has to go through curves is laid out flat as soon as it is made, so
  // that the envelopes of all the panels never stand as curves at once. Each panel's
  // envelope is its own, so they are made on all threads.
  std::vector<Panel2D*> panels;
  for (Panel2D* p = NestList; p; p = p->next)
    panels.push_back(p);
  std::vector<FlatEnvelope> envelopes(panels.size());
  LoopMessages said;
  parallel::For(panels.size(), 64, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      std::vector<Point2D> offsetScratch;
      std::vector<uint32_t> bandScratch;
      for (size_t i = begin; i < end; ++i) {
        Panel2D* p = panels[i];
        double offset = p->colour == RedPanelColour ? 0 : clipSeam;
        FlatEnvelope& e = flat[shapeOf[i]];
        if (!e.runEnds.empty()) {
          FinishRuns(e.points.data(), e.runEnds.data(), e.runEnds.size(), offset, offsetScratch);
          e.present = true;
          e.head = e.points[0];
          e.box = p->envelopeBox = RunsBox(e.points.data(), e.runEnds.data(), e.runEnds.size());
          IndexBands(e, bandScratch);
          envelopes[i] = std::move(e);
          continue;
        }
        CalcDXFClipEnvelope(p->firstCurve, p->envelopeList, offset);
        if (p->envelopeList) p->envelopeBox = ListBox(p->envelopeList);
        envelopes[i] = Flatten(p->envelopeList, p->envelopeBox, bandScratch, &arena);
        KillCurveList(p->envelopeList);
      }
    });
  });
  said.Show();
  flat.clear();
  flat.shrink_to_fit();
  DistributeToEnvelopes(leftovers, panels, envelopes, std::move(tails), std::move(leftoverOrder));
  envelopes.clear();
  envelopes.shrink_to_fit();

  if (leftovers) {
    Panel2D* blue = MakeImportPanel(nameFromFile, fileName);
    append(blue);
    blue->firstCurve = leftovers;
    leftovers = nullptr;
    RenumberContours(blue->firstCurve, 1, 0);
    blue->colour = BluePanelColour;
    bluePanelMade = true;
    panels.push_back(blue);
  }

  // Every panel's curves are its own: the panels are finished on all threads.
  parallel::For(panels.size(), 16, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t i = begin; i < end; ++i) {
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

  Panel2D* added = NestList;
  NestList = kept;
  if (!NestList) {
    NestList = added;
  } else {
    Panel2D* last = NestList;
    while (last->next)
      last = last->next;
    last->next = added;
  }
}
