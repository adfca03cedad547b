/*
 * Gives a test a view to draw into, then turns the display list this leaves into line segments
 * that can be searched for.
 */
#pragma once
// A 2-D view whose pen path is recorded in its display list, for the tests of panel drawing.
#include <vector>

#include "core/View.h"
#include "core/maths.h"
#include "platform/ui/Canvas.h"

namespace layouttest {

struct Segment {
  Point3D a, b;
  uint32_t colour;
};

class RecordingView {
public:
  RecordingView() : canvas_(400, 400) {
    InitView(&canvas_, view);
    view.originX = 50;
    view.originY = 350;
    NewDisplayList(&view, 100, false);
  }
  ~RecordingView() { KillDisplayList(&view); }
  std::vector<Segment> Segments() const {
    std::vector<Segment> s;
    const DisplayList& l = *view.displayList;
    // A line starts where the item before it ended, so a move to A and lines to B and C give AB
    // and BC; item 0 can only be a start.
    for (int i = 1; i < l.count; ++i)
      if (l.items[i].isLine)
        s.push_back({l.items[i - 1].world, l.items[i].world, l.items[i].color});
    return s;
  }
  // Counts moves as well as lines, so it can exceed the number of segments.
  int Items() const { return view.displayList->count; }
  bool Has(const Point3D& a, const Point3D& b) const {
    for (const Segment& s : Segments())
      if ((Same3D(s.a, a) && Same3D(s.b, b)) || (Same3D(s.a, b) && Same3D(s.b, a))) return true;
    return false;
  }
  ViewRec view;
  platform::Canvas canvas_;
};

} // namespace layouttest
