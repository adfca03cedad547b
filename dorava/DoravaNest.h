#pragma once
// The dorava's designed panels into the nest: it has no reinforcement patches, so the
// "Generate New Panels" dialog offers none and the nest is the design panels alone.
#include <cstdint>

// True on Yes; the patch, weave and seam choices handed in are neither shown nor changed.
bool DoravaAskGenerateNesting(bool patchesExist, uint8_t& generatePatches, uint8_t& weave,
                              uint8_t& markBase, uint8_t& seamsOnFanPatches);
// One nest panel per design panel (only cross-cut, fan and twist panels when asked); the
// patches and the weave are never used.
void DoravaMakeNestList(bool onlyStripKinds, bool generatePatches, uint8_t weave);
