#pragma once
// The shape editor's settings in the preference record.
#include "core/PrefRecord.h"

inline constexpr prefs::ByteField Pref48{48};
inline constexpr prefs::ByteField ShapeUpsideDownAxes{49};
inline constexpr prefs::ByteField ShapeCoordinateSystem{50}; // 0 global, 1 local, 2 triangular
inline constexpr prefs::ByteField ShapeSnapToPoints{51};
inline constexpr prefs::ByteField ShapeShowNet{52};
// The L edit keeps the same direction.
inline constexpr prefs::ByteField ShapeLEditSameDirection{2009};
// The "in" edit is enabled.
inline constexpr prefs::ByteField ShapeInEditEnabled{2131};
// The "L" edit is enabled.
inline constexpr prefs::ByteField ShapeLEditEnabled{2132};
// For the next new text.
inline constexpr prefs::RealField TextSizePref{2139};
// For the next new text: its offset across the curve.
inline constexpr prefs::RealField TextAcrossPref{2146};
inline constexpr prefs::ByteField StraightAnglesPref{2193}; // the angle dialogs take chord angles
inline constexpr prefs::LongField ShapeEditorMode{10087};
// New curves take the last plot, cut or back style.
inline constexpr prefs::ByteField ShapeLastPenStyle{10371};
// For curves without nicks of their own.
inline constexpr prefs::RealField NickSizePref{10436};
inline constexpr prefs::RealField NickAnglePref{10442};
inline constexpr prefs::RealField NickMixPref{10448};
// The Ctrl key is needed to start an adjustment.
inline constexpr prefs::ByteField ShapeCtrlToAdjust{13409};
// Largest smooth angle, degrees.
inline constexpr prefs::RealField ShapeSmoothAngle{13419};
// The rotate origin: 0 the current end, 1 the curve's middle, 2 the selection's centre
inline constexpr prefs::LongField RotateOriginPref{15807};
// The add tools' last sizes, mm.
inline constexpr prefs::RealField AddToolRadius{15811};
inline constexpr prefs::RealField AddToolWidth{15817};
inline constexpr prefs::RealField AddToolHeight{15823};
inline constexpr prefs::RealField AddToolThickness{15829};
inline constexpr prefs::LongField CornerKindPref{15835};    // 0 chamfer, 1 arc, 2 B-spline
inline constexpr prefs::LongField CornerMeasurePref{15839}; // 0..2
inline constexpr prefs::RealField CornerSizePref{15843};
// Duplicates are offset at right angles.
inline constexpr prefs::ByteField ShapeDuplicateAtRightAngles{16091};
