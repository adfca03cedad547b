/*
 * One sequence of calls serves reading and writing, so the order of the calls is the file layout.
 */
#include "sail/StoredViews.h"

#include "core/Filing.h"

StoredViewSet DesignViews;

void RWStoredViewBlock(StoredViewSet& set, bool reading) {
  ReadWriteSpareReals(100);
  ReadWriteSpareIntegers(100);
  int32_t count = StoredViewCount;
  ReadWriteInteger(count);
  ReadWriteReal(set.lightElevation);
  ReadWriteReal(set.lightAzimuth);
  if (reading) {
    // Slots the file doesn't fill stay empty: with a count of 2, views 3 to 5 keep EmptyViewSlot.
    for (StoredView& v : set.views)
      v = StoredView{};
    if (count < 0) count = 0;
  }
  for (int32_t i = 0; i < count && FileError == 0; ++i) {
    // Views past the fifth all land in the last slot, each over the one before.
    StoredView& v = set.views[i < StoredViewCount ? i : StoredViewCount - 1];
    for (int32_t& s : v.scroll)
      ReadWriteInteger(s);
    ReadWriteReal(v.lightElevation);
    ReadWriteReal(v.lightAzimuth);
    ReadWriteSpareIntegers(9);
  }
}

void RWStoredViews(bool reading) {
  RWStoredViewBlock(DesignViews, reading);
}
