#pragma once
// Two list operations of the shape editor on a panel's curves, used when it edits the
// corners of an outline: a curve put next to another so the outline stays joined, and the
// end segment of a line curve split off as a straight curve of its own.
#include "core/Curves.h"
#include "core/Panel2D.h"

// Links `added` right before `curve` (at the start) or right after it (at the end); the
// neighbour that met that end now meets `added` instead.
void LinkCurveAtEnd(Panel2D* panel, Curve* curve, bool atStart, Curve* added);
// Splits the first or last segment off a line curve of more than two points.
void SplitOffEndSegment(Panel2D* panel, Curve*& curve, bool atStart);
