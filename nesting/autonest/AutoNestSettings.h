#pragma once
// The settings of automatic nesting in the preference record, by what they mean.
#include "core/PrefData.h"

inline constexpr auto AutoOtherGap = Pref15783;        // mm, 2.0
inline constexpr auto AutoFirstOverlapGap = Pref15789; // the gap of that run
inline constexpr auto AutoUseOtherGap = Pref15795;     // 1: the other gap, 0: the plot options gap
inline constexpr auto AutoFirstOverlapRecord = Pref15797; // evaluations; 2147483647: none yet
inline constexpr auto AutoAllow180 = Pref15907;           // 1
inline constexpr auto AutoFrameTolerance = Pref16092;     // 0: no frames
inline constexpr auto AutoMaxFrameOverlap = Pref16093;    // mm, 500
