#pragma once
// Packing panels by hand on the compaction envelopes, so that touching envelopes keep the
// panel gap between the cut lines: pushing one panel (with its group) in one direction until
// it meets another panel or the fabric edge, and compacting the nest to the left panel by
// panel in the order of their leftmost points.
#include "core/Panel2D.h"

// The longest single push.
constexpr double MaxPushDistance = 300;

// Moves the panel, or its whole group, along the fabric (x) or across it (y), forward or
// backward, until contact; true when it moved. The panel's old and new screen boxes are
// added to NestDirtyRect; the caller marks the nest modified and redraws it.
bool PushPanel(Panel2D* panel, bool alongFabric, bool forward);

// Compacts the nest to the left; the panels before `first` in the nest list keep their
// places (the list head moves them all).
void CompactAllLeft(Panel2D* first);

// Every panel of the panel's group when it is grouped, else the panel alone.
void MovePanelOrGroup(Panel2D* list, Panel2D* panel, double dx, double dy);
