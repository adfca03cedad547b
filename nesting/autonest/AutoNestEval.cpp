/*
 * Builds a nest from an array of genes by sliding each gene's variants along the free space's
 * profile, searching the profile's corners, and merging the best placement into the free space
 * before the next gene is taken. Closed pockets cut off by a merge are filled with smaller genes
 * where array order is kept, and are freed before the next round. Frame mode runs the same
 * placement with a stricter acceptance rule, one frame length after another, and can repeat a
 * frame from a backup. Both ways share the global AutoRun settings, and frame mode changes the
 * length limit there while it runs.
 */
#include "nesting/autonest/AutoNestEval.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Messages.h"
#include "nesting/autonest/AutoNestCavity.h"
#include "nesting/autonest/AutoNestFreeSpace.h"
#include "nesting/autonest/AutoNestSlide.h"
#include "nesting/autonest/AutoNestTrace.h"

// One list for all evaluations: a frame evaluation empties it first and stops adding at 100
// entries.
std::vector<FrameLine> EvalFrameLines;

namespace {

// Red sits in the lowest byte and blue in the third, so these values are not in the usual web
// order.
constexpr uint32_t FrameRed = 0x0000FF;
constexpr uint32_t FrameBlue = 0xFF0000;

// Reads the position from the variant, so the variant must already have been moved to its final
// place. The gene keeps its own copy of the origin.
void RecordPlacement(Gene& g, Rotated* v, int kind, bool goodContact) {
  g.placed = 1;
  g.chosenRotated = v;
  g.placeKind = static_cast<uint8_t>(kind);
  g.goodContact = goodContact ? 1 : 0;
  g.originX = v->globalOriginX;
  g.originY = v->globalOriginY;
}

// Relies on the vertex order of the outer polygon: vertex 1 is the far lower corner and vertex
// envCount - 1 the far upper one. Their heights are the strip's edges, and a variant within 1 of
// the far side counts as having left.
bool LeavesStrip(Rotated* fs, Rotated* v) {
  const EnvData* outer = fs->firstGroupedData;
  AutoReal bottom = outer->AbsY(1);
  AutoReal top = outer->AbsY(outer->envCount - 1);
  return v->globalOriginY < bottom - 1e-4L ||
         v->globalOriginY + v->globalrectHeight > top + 1e-4L ||
         v->globalOriginX + v->globalrectWidth >= outer->AbsX(1) - 1;
}

// Slides one variant from the far right along the boundary, scoring every position, and
// accepts a position only when `accept` says so.
template <class Accept>
void SlideVariant(Rotated* fs, Rotated* v, bool lastPanel, AutoMinLeft& best, Accept accept) {
  CompactState st;
  AutoStart(fs, v, st);
  FixedSide fixed = OuterFixedSide(fs);
  for (int step = 0; step <= 1000; ++step) {
    // A step that cannot move leaves the variant where it was, already scored.
    if (NextAutoCompact(fixed, v, st)) break;
    if (LeavesStrip(fs, v)) break;
    if (accept(v)) {
      AutoMinLeft saved = best;
      ScorePosition(fs, v, 1, lastPanel, st.atPosition, best, &st.followedSource);
      // The variant is asked about once more after scoring; if it is now refused, the earlier best
      // returns.
      if (best.chosen == v && !accept(v)) best = saved;
    }
  }
}

int CountUnplaced(Gene* genes, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i)
    c += genes[i].placed ? 0 : 1;
  return c;
}

int FirstUnplaced(Gene* genes, int n) {
  for (int i = 0; i < n; ++i)
    if (!genes[i].placed) return i;
  return -1;
}

// Leaves the chosen variant standing at its best position, which the callers need for merging and
// recording. If nothing was accepted, best.chosen stays null.
template <class Accept>
void SlidePanelWith(Rotated* fs, Gene* genes, int n, AutoMinLeft& best, int k, Accept accept) {
  bool lastPanel = CountUnplaced(genes, n) == 1;
  best = AutoMinLeft{};
  if (!genes[k].rotatedList) return;
  for (Rotated* v = genes[k].rotatedList; v; v = v->nextRotated) {
    if (!v->enabled) continue;
    SlideVariant(fs, v, lastPanel, best, accept);
    // Keeps the result of the slide, so that a corner position refused by accept does not cost the
    // gene its earlier best.
    AutoMinLeft saved = best;
    AutoTraceStop("look for cavities",
                  {static_cast<double>(best.iMinMu), static_cast<double>(best.x),
                   static_cast<double>(best.y)},
                  {v, fs});
    AutoLeftMostUnclosedCavitys(fs, v, true, lastPanel, best, 2);
    if (best.chosen == v && best.kind == 2) {
      // The corner search returns the variant to its home position, so it must be moved to the
      // found place before accept can judge it.
      MoveRotatedTo(v, best.x, best.y);
      if (!accept(v)) best = saved;
    }
  }
  if (DebugOn() && best.iMinMu >= 9999999999.0L)
    AutoNestMessage("theMinLeft.placement.iMinMu > 10000000000-1", true);
  if (!best.chosen) {
    AutoNestMessage("AutoSlidePanel10");
    return;
  }
  MoveRotatedTo(best.chosen, best.x, best.y);
}

// Puts small genes into the closed cavities the last merge formed.
void FillClosedCavities(std::vector<Rotated*>& cavities, Gene* genes, int n, int k) {
  for (Rotated* c : cavities) {
    for (int i = 0; i < n; ++i)
      genes[i].tried = genes[i].placed;
    // Gene k has just been handled by the caller and must not be offered again.
    genes[k].tried = 1;
    for (;;) {
      int g = -1;
      AutoReal largest = -1;
      for (int i = 0; i < n; ++i) {
        if (genes[i].tried) continue;
        Rotated* r = genes[i].rotatedList;
        if (!r) {
          AutoNestMessage("1 in autoCompactLargestArea2", true);
          continue;
        }
        if (r->globalrectWidth < c->globalrectWidth && r->globalrectHeight < c->globalrectHeight &&
            r->area < c->area && r->area > largest) {
          largest = r->area;
          g = i;
        }
      }
      if (g < 0) break;
      genes[g].tried = 1;
      AutoMinLeft local;
      for (Rotated* v = genes[g].rotatedList; v; v = v->nextRotated) {
        if (!v->enabled) continue;
        // The corner search clears the marks it uses up, so they are set again for every variant.
        for (EnvData* s = c->firstGroupedData; s; s = s->next)
          for (int i = 1; i <= s->envCount; ++i)
            s->Pt[i].cavityMark = 1;
        AutoLeftMostUnclosedCavitys(c, v, false, false, local, 3);
      }
      if (!local.chosen) continue;
      MoveRotatedTo(local.chosen, local.x, local.y);
      RecordPlacement(genes[g], local.chosen, 3, local.goodContact);
      for (EnvData* s = local.chosen->firstGroupedData; s; s = s->next) {
        // A placed gene becomes an obstacle in the cavity, and its area is taken off. A cavity of
        // 500 that received a gene of 300 has 200 left, so a gene of 250 is no longer tried.
        CopyToList(s, c, false);
        c->area -= s->area;
      }
      genes[g].keptPlaced = genes[g].placedHere = 1;
    }
  }
}

void FreeCavities(std::vector<Rotated*>& cavities) {
  for (Rotated*& c : cavities)
    KillRotatedList(c);
  cavities.clear();
}

} // namespace

// Area starts at -1 so that even a variant of zero area can be chosen. Genes without variants are
// passed over.
int NextLargestGene(Gene* genes, int n) {
  int best = -1;
  AutoReal area = -1;
  for (int i = 0; i < n; ++i) {
    if (genes[i].placed || !genes[i].rotatedList) continue;
    if (genes[i].rotatedList->area > area) {
      area = genes[i].rotatedList->area;
      best = i;
    }
  }
  return best;
}

void AutoSlidePanel(Rotated* fs, Gene* genes, int n, AutoMinLeft& best, int k) {
  SlidePanelWith(fs, genes, n, best, k, [](Rotated*) { return true; });
}

void AutoCompactIcon(int mode, Gene* genes, int n, AutoReal& length, AutoReal reach) {
  if (mode != 0 && mode != 1) {
    AutoNestMessage("compactMode not available", true);
    return;
  }
  if (AutoRun.frameMode) {
    // A selection sort using the placed flags: genes before i are marked as placed, so the largest
    // of the rest is found and swapped to i. Areas 3, 9, 5 become 9, 3, 5 and then 9, 5, 3.
    if (mode == 1)
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
          genes[j].placed = j < i ? 1 : 0;
        int k = NextLargestGene(genes, n);
        if (k >= 0) std::swap(genes[i], genes[k]);
      }
    frameAutoCompactIcon(genes, n, length, reach);
    return;
  }
  for (int i = 0; i < n; ++i) {
    genes[i].placed = 0;
    genes[i].chosenRotated = nullptr;
  }
  Rotated* fs = NewFreeSpace(reach);
  length = 0;
  int k = mode == 1 ? NextLargestGene(genes, n) : (n > 0 ? 0 : -1);
  if (mode == 1 && k < 0) AutoNestMessage("geneCount = 0 in AutoCompactIcon");
  int pos = 0;
  std::vector<Rotated*> cavities;
  while (k >= 0) {
    AutoMinLeft best;
    AutoSlidePanel(fs, genes, n, best, k);
    if (!best.chosen) {
      genes[k].placed = 1; // the overlap test rejects a nest with an unplaced gene
      genes[k].chosenRotated = nullptr;
    } else {
      // The merge comes first because it delivers the closed cavities that are filled below.
      AutoFinishLeft(fs, best.chosen, cavities, reach);
      RecordPlacement(genes[k], best.chosen, best.kind, best.goodContact);
      length = std::max(length, best.chosen->globalOriginX + best.chosen->globalrectWidth);
    }
    if (mode == 1) {
      // The gene just placed moves to the front part of the array, which leaves the array in
      // placing order. After the swap k no longer points to that gene.
      std::swap(genes[pos], genes[k]);
      ++pos;
      k = NextLargestGene(genes, n);
    } else {
      FillClosedCavities(cavities, genes, n, k);
      k = FirstUnplaced(genes, n);
    }
    if (k >= 0 && (!fs->firstGroupedData || !fs->firstGroupedData->isFreeSpace))
      AutoNestMessage("KillRotatedList main");
    FreeCavities(cavities);
  }
  KillRotatedList(fs);
}

// Each frame accepts only variants ending before the frame's end; genes that do not fit are
// skipped and come back in the next frame. AutoRun.lengthLimit is changed for each placement and
// must be restored on every way out.
void frameAutoCompactIcon(Gene* genes, int n, AutoReal& length, AutoReal reach) {
  for (int i = 0; i < n; ++i) {
    genes[i].placed = genes[i].keptPlaced = 0;
    genes[i].chosenRotated = nullptr;
  }
  Rotated* fs = NewFreeSpace(reach);
  AutoReal savedLimit = AutoRun.lengthLimit;
  AutoReal frameStart = 0;
  AutoReal frameLength = AutoRun.frameLength;
  EvalFrameLines.clear();
  length = 0;
  std::vector<Rotated*> cavities;
  auto rightEnd = [&](bool frameOnly) {
    AutoReal m = 0;
    for (int i = 0; i < n; ++i)
      if (genes[i].chosenRotated && genes[i].placed && (!frameOnly || genes[i].placedHere))
        m = std::max(m, genes[i].originX + genes[i].chosenRotated->globalrectWidth);
    return m;
  };
  for (int frame = 0; frame < 10000; ++frame) {
    for (int i = 0; i < n; ++i) {
      // A gene marked as placed without a chosen variant was merely skipped, so it becomes
      // available again here.
      genes[i].keptPlaced = genes[i].placed && genes[i].chosenRotated;
      genes[i].placed = genes[i].keptPlaced;
      genes[i].placedHere = 0;
    }
    int k = FirstUnplaced(genes, n);
    if (k < 0) {
      length = rightEnd(false);
      AutoRun.lengthLimit = savedLimit;
      KillRotatedList(fs);
      return;
    }
    // Genes and free space are saved together, since a repeated frame has to restore both to the
    // same moment.
    std::vector<Gene> backup(genes, genes + n);
    Rotated* copy = NewAutoEnvRotated(0, false);
    for (EnvData* s = fs->firstGroupedData; s; s = s->next)
      CopyToList(s, copy, s->isFreeSpace);
    CalcRotatedBounds(copy);
    int firstGene = k;
    bool full = false;
    bool placedAny = false;
    int redo = 0;
    while (k >= 0 && !full) {
      AutoReal frameEnd = frameStart + frameLength;
      AutoRun.lengthLimit = std::min(frameEnd, savedLimit - 50);
      AutoMinLeft best;
      EnvData* outer = fs->firstGroupedData;
      AutoReal far = outer->AbsX(1) - 1;
      SlidePanelWith(fs, genes, n, best, k, [&](Rotated* v) {
        AutoReal end = v->globalOriginX + v->globalrectWidth;
        return end <= far && end <= frameEnd;
      });
      if (best.chosen) {
        AutoFinishLeft(fs, best.chosen, cavities, reach);
        RecordPlacement(genes[k], best.chosen, best.kind, best.goodContact);
        genes[k].keptPlaced = genes[k].placedHere = 1;
        placedAny = true;
        // Full when the last 10 mm before (profile - overlap) hold almost nothing free.
        EnvData* L = fs->firstGroupedData;
        AutoReal q = std::max<AutoReal>(0, ProfileMaxX(L) - AutoRun.maxFrameOverlap);
        // With a frame length of 1000 the test starts once q is within 200 of the frame's end. On
        // a strip 1500 wide the 10 mm slice holds 15000, and less than 1500 free means full.
        if (!(frameEnd - q > 0.2L * frameLength)) {
          AutoReal a1 = OuterAreaRightOf(L, q), a2 = OuterAreaRightOf(L, q - 10);
          if (a2 - a1 < AutoRun.stripWidth * 1) full = true;
        }
      } else {
        genes[k].placed = 1; // skipped for the rest of this frame
      }
      FillClosedCavities(cavities, genes, n, k);
      FreeCavities(cavities);
      k = FirstUnplaced(genes, n);
      if (AutoRun.maxFrameOverlap > 1) {
        AutoReal m = 1e30L, M = 0;
        for (int i = 0; i < n; ++i)
          if (genes[i].placedHere && genes[i].chosenRotated) {
            m = std::min(m, genes[i].originX);
            M = std::max(M, genes[i].originX + genes[i].chosenRotated->globalrectWidth);
          }
        // Overlap lets a gene reach back before the frame. With start 1000 and length 500, a gene
        // at 980 moves the start to 980 and the end to 1480; another gene ending at 1495 then
        // forces the frame to be repeated from the new start, at most 50 times.
        if (m < frameStart) frameStart = m;
        if (frameStart + frameLength < M && redo < 50) {
          ++redo;
          std::copy(backup.begin(), backup.end(), genes);
          KillRotatedList(fs);
          fs = NewAutoEnvRotated(0, false);
          for (EnvData* s = copy->firstGroupedData; s; s = s->next)
            CopyToList(s, fs, s->isFreeSpace);
          CalcRotatedBounds(fs);
          k = firstGene;
          full = false;
          placedAny = false;
        }
      }
    }
    KillRotatedList(copy);
    EnvData* L = fs->firstGroupedData;
    // Cuts the free space off at the overlap distance behind the profile, so the next frame can
    // reach back no further than that.
    CopyAndClipLeftData(fs, ProfileMaxX(L) - AutoRun.maxFrameOverlap);
    AutoReal end = rightEnd(false);
    if (placedAny || end > frameStart) frameStart = std::max(frameStart, end);
    if (EvalFrameLines.size() < 100)
      EvalFrameLines.push_back({frameStart, full ? FrameRed : FrameBlue});
    for (int i = 0; i < n; ++i)
      genes[i].placed = genes[i].keptPlaced;
    if (!placedAny) {
      // Nothing fitted a whole frame: the genes left cannot be nested frame by frame.
      bool anyLeft = FirstUnplaced(genes, n) >= 0;
      if (anyLeft) {
        frameStart += frameLength;
      }
    }
  }
  AutoNestMessage("error leaving frameAutoCompactIcon");
  length = rightEnd(false);
  AutoRun.lengthLimit = savedLimit;
  KillRotatedList(fs);
}
