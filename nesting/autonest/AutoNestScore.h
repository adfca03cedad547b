#pragma once
// The score of a position a sliding variant reaches (lower is better): positions wedged
// between two different things score by how snugly the variant fits, measured by probe
// lines that stick out of its shapes; a small pull to the left breaks the ties.
#include <vector>

#include "nesting/autonest/AutoNestShapes.h"
#include "nesting/autonest/AutoNestSlide.h"

constexpr int maxProximity = 500;

// The best placement found for the current gene.
struct AutoMinLeft {
  AutoReal iMinMu = 1e10L; // the score
  AutoReal x = 0, y = 0;   // the variant's globalOrigin there
  std::vector<AutoContact> contacts;
  int kind = 0; // 1 slid, 2 open cavity, 3 closed cavity
  bool goodContact = false;
  Rotated* chosen = nullptr;
};

// Probe parameters of a shape: probe length, edge spacing, corner angle step (degrees).
void ProbeParameters(const EnvData* shape, AutoReal& length, AutoReal& spacing, AutoReal& step);
void newautoGetProximityLines(EnvData* shape);
// The snugness sum over all probes of all the variant's shapes against the free space.
AutoReal autoCalcProximity(Rotated* freeSpace, Rotated* variant);
// The share of a probe left free: the smallest crossing parameter with any free-space edge.
AutoReal CalcProxLeft(Rotated* freeSpace, AutoReal x1, AutoReal y1, AutoReal x2, AutoReal y2);
// What one probe adds for its free share c.
AutoReal ProbeTerm(int kind, AutoReal weight, AutoReal c);
// Whether the position touches two different sources (panels or strip edges): a contact
// near the end of a free-space edge whose neighbour has another source, or a contact whose
// source differs from the reference (given: the followed contact's; else the first one's).
bool PositionWedged(const std::vector<AutoContact>& touching, const Rotated* variant,
                    const intptr_t* reference = nullptr);
// Scores the variant where it is and keeps it when it beats the best.
AutoReal ScorePosition(Rotated* freeSpace, Rotated* variant, int kind, bool lastPanel,
                       const std::vector<AutoContact>& touching, AutoMinLeft& best,
                       const intptr_t* reference = nullptr);
