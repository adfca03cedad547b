#pragma once
// The nesting settings of the preference record: the nesting window, cloth division, automatic
// nesting, the fabric start and flaws, and the new-shape dialog.
#include "core/PrefRecord.h"

inline constexpr prefs::ByteField Pref53{53};
inline constexpr prefs::RealField Pref68{68};
inline constexpr prefs::SmallIntField Pref74{74};
inline constexpr prefs::ByteField RenameAfterDuplicate{754};
inline constexpr prefs::RealField divideClothWidth{755};
inline constexpr prefs::RealField divideSeam{761};
inline constexpr prefs::SmallIntField FabricStartMode{1785};
inline constexpr prefs::RealField FabricStartAcross{1787};
inline constexpr prefs::RealField FabricStartUp{1793};
// Zoom mode's y scale is this many times fit mode's; set by the digit keys of zoom picking.
inline constexpr prefs::SmallIntField NestZoomNumber{1920};
inline constexpr prefs::ByteField divideShapeSeams{1999};
inline constexpr prefs::RealField divideDepth{2000}; // a fraction: 0.1 is 10 %
inline constexpr prefs::SmallIntField dividePoints{2006};
inline constexpr prefs::ByteField divideExtrapolate{2177};
inline constexpr prefs::ByteField divideMoveSeam{2179};
inline constexpr prefs::ByteField divideColours{2180};
inline constexpr prefs::SmallIntField divideCutLinesPage{2182};
inline constexpr prefs::LongField Pref10099{10099};
inline constexpr prefs::ByteField Pref10428{10428};
inline constexpr prefs::ByteField Pref10454{10454};
inline constexpr prefs::LongField divideVersion{13425};
inline constexpr prefs::ByteField divideSymmetry{13429};
inline constexpr prefs::ByteField divideRename{15333};
inline constexpr prefs::ByteField divideSeamBothSides{15621};
inline constexpr prefs::ByteField Pref15679{15679};
inline constexpr prefs::RealField Pref15711{15711};
inline constexpr prefs::ByteField Pref15717{15717};
inline constexpr prefs::RealField Pref15718{15718};
// The new-shape dialog starts from these and OK stores them.
inline constexpr prefs::RealField NewShapeSeam{15724};   // mm, both shapes
inline constexpr prefs::RealField NewShapeX{15730};      // rectangle length, mm
inline constexpr prefs::RealField NewShapeY{15736};      // rectangle height, mm
inline constexpr prefs::RealField NewShapeRadius{15742}; // circle radius, mm
inline constexpr prefs::LongField Pref15748{15748};
// Positive: the size is repeated that many times; negative: divided into that many parts.
inline constexpr prefs::SmallIntField NewShapeXCount{15754};
inline constexpr prefs::SmallIntField NewShapeYCount{15756};
inline constexpr prefs::RealField AutoOtherGap{15783};        // mm, 2.0
inline constexpr prefs::RealField AutoFirstOverlapGap{15789}; // the gap of that run
// 1: the other gap, 0: the plot options gap
inline constexpr prefs::ByteField AutoUseOtherGap{15795};
inline constexpr prefs::ByteField Pref15796{15796};
// Evaluations; 2147483647: none yet.
inline constexpr prefs::LongField AutoFirstOverlapRecord{15797};
inline constexpr prefs::LongField Pref15801{15801};
inline constexpr prefs::ByteField AutoAllow180{15907};        // 1
inline constexpr prefs::ByteField AutoFrameTolerance{16092};  // 0: no frames
inline constexpr prefs::RealField AutoMaxFrameOverlap{16093}; // mm, 500
inline constexpr prefs::ByteField Pref16099{16099};
inline constexpr prefs::ByteField Pref16100{16100};
inline constexpr prefs::SmallIntField FabricDialogPage{16107};
inline constexpr prefs::SmallIntField FlawCount{16109};
inline constexpr prefs::BytesField<PrefDefaultSize - 16111> FlawTable{16111};
