#pragma once
// The table joins dialog's working state and rules: a copy of the join list with one
// selected join, the three settings that go with it, and the sketch of the table with its
// joins. The dialog edits the copy; only OK makes it the program's list.
#include <cstdint>

#include "core/FabricData.h"
#include "platform/ui/Canvas.h"

struct PVCWork {
  JoinNode* list = nullptr;
  JoinNode* selected = nullptr;
  double angleLimit = 0;
  double angleLimitTan = 0; // carried unchanged; the joins file's writer recomputes it
  uint8_t allJoins = 0;
  // The table (mm) that gives the sketch its scale and the positions their bound.
  double tableLength = 0;
  double tableWidth = 0;
};

// A new list with a copy of every join (in reverse order).
JoinNode* CopyJoinList(const JoinNode* list);
void FreeJoinList(JoinNode*& list);

// A new across join at the head of the list, made the selected one: 100 mm past the selected
// join with its tolerance (at the selected position itself when that would pass the table's
// end), or at 100 mm with 10 mm when none is selected.
void NewTableJoin(PVCWork& work);
// Unlinks and frees the selected join; the one before it is selected, or the next one when it
// was the first.
void DeleteSelectedJoin(PVCWork& work);
// Switches the selected join across or along the table; an along join beyond the table's
// width comes to 100 mm.
void SetSelectedJoinAcross(PVCWork& work, bool across);
// The join after the selected one, after the last the first.
void SelectNextJoin(PVCWork& work);

// Where a join's line lies in a sketch of `width` x `height` pixels whose top left is
// (left, top): the x of an across join, the y of an along join.
int JoinLine(const JoinNode& join, const PVCWork& work, int left, int top, int width, int height);
// Selects the join whose line is nearest the point (relative to the sketch); the first of
// equally near ones.
void SelectNearestJoin(PVCWork& work, int x, int y, int width, int height);

// The table as a grey rectangle over the sketch, the joins in white and the selected one again
// in black.
void DrawTableJoins(platform::Canvas& canvas, const PVCWork& work, int left, int top, int width,
                    int height);
