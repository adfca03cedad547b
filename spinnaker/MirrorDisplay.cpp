/*
 * Walks the display list by index and appends mirrored copies, in two or three dimensions as the
 * list is.
 */
#include "spinnaker/MirrorDisplay.h"

void AddMirroredDisplayPoints(ViewRec* view, int32_t first) {
  if (!view || !view->displayList) return;
  // Taken before the loop: the appended copies lengthen the list and must not be mirrored in turn.
  const int32_t count = view->displayList->count;
  if (first > count) return;
  if (first < 1) first = 1;
  for (int32_t i = first; i <= count; ++i) {
    // Copied out first: an append may move the items.
    const DisplayItem item = view->displayList->items[i - 1];
    Point3D p = item.world;
    p.x = -p.x;
    if (view->displayList->is2D)
      AddDisplayPoint(view, Point2D{p.x, p.y}, item.isLine != 0);
    else
      AddDisplayPoint3D(view, p, item.isLine != 0);
  }
}
