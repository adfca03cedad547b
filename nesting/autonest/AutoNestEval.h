#pragma once
// Turning one gene array into a nest: the genes are placed one at a time into the free
// space of the strip, each by trying every orientation variant and keeping the best-scored
// position, and each gene records where and how it went.
#include <vector>

#include "nesting/autonest/AutoNestScore.h"
#include "nesting/autonest/AutoNestShapes.h"

// Frame lines of an evaluation in frame mode: x of a frame's end and its colour.
struct FrameLine {
  AutoReal x = 0;
  uint32_t colour = 0;
};
extern std::vector<FrameLine> EvalFrameLines;

// Mode 0 places the genes in array order, mode 1 largest first and leaves the array in that
// order. The length is the largest right end of any placed variant.
void AutoCompactIcon(int mode, Gene* genes, int geneCount, AutoReal& length, AutoReal reach);
// The best placement of gene k; moves its chosen variant there.
void AutoSlidePanel(Rotated* freeSpace, Gene* genes, int geneCount, AutoMinLeft& best, int k);
// Frame by frame (frame tolerance on).
void frameAutoCompactIcon(Gene* genes, int geneCount, AutoReal& length, AutoReal reach);
// Index of the unplaced gene with the largest first variant (strictly larger wins), or -1.
int NextLargestGene(Gene* genes, int geneCount);
