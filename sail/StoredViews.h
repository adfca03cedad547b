#pragma once
// The five stored views of a design and the light direction of the 3-D view, kept with each
// design file (sail, spinnaker, dorava and tent files end with this block).
#include <cstdint>

constexpr int StoredViewCount = 5;
constexpr int32_t EmptyViewSlot = 10000;

struct StoredView {
  int32_t scroll[3] = {EmptyViewSlot, EmptyViewSlot, EmptyViewSlot}; // rotation scroll positions
  double lightElevation = 0;
  double lightAzimuth = 0;
};

struct StoredViewSet {
  double lightElevation = 0; // degrees; the current light of the 3-D view
  double lightAzimuth = 0;
  StoredView views[StoredViewCount];
};

extern StoredViewSet DesignViews;

// The block in the open binary file, in the direction given, for one set of views.
void RWStoredViewBlock(StoredViewSet& set, bool reading);
// The same for the design's own views.
void RWStoredViews(bool reading);
