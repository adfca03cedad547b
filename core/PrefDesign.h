#pragma once
// The design programs' settings in the preference record: the sail, spinnaker, dorava and tent
// windows, layouts and panel generation.
#include "core/PrefRecord.h"

// The sail shaping window's last curve code, less 7.
inline constexpr prefs::SmallIntField LastShapingCurve{11};
inline constexpr prefs::SmallIntField Pref15{15};
// The chord window's height step, stored as 20 - the scroll position.
inline constexpr prefs::SmallIntField ChordHeightStep{17};
// The batten editor's "display mould".
inline constexpr prefs::ByteField BattenDisplayMould{19};
// "Use Mast-bend that changes depth": the shaping window offers code 13.
inline constexpr prefs::ByteField MastBendChangesDepth{20};
// Offsets: inner offset stations measured from the chord.
inline constexpr prefs::ByteField OffsetsFromChord{23};
inline constexpr prefs::ByteField Pref24{24};
// Offsets: measured from the fabric edge without deducting the seam allowance.
inline constexpr prefs::ByteField OffsetsFromFabricEdge{25};
inline constexpr prefs::SmallIntField Pref26{26};
inline constexpr prefs::ByteField Pref28{28};
inline constexpr prefs::SmallIntField Pref29{29};
inline constexpr prefs::ByteField RemoveInflexionsPref{37}; // "Remove inflexions"
inline constexpr prefs::ByteField Pref38{38};
// Panel numbers are drawn on the design's panels.
inline constexpr prefs::ByteField ShowPanelNumbers{39};
inline constexpr prefs::SmallIntField Pref40{40};
inline constexpr prefs::SmallIntField Pref44{44};
inline constexpr prefs::StringField<100> Pref80{80};
inline constexpr prefs::ByteField DisplayPanelColours{1580}; // "Display panel colours"
// The luff and leech round is shown flattened (0: fanned).
inline constexpr prefs::ByteField RoundFlattened{1696};
// The chord window's "show All".
inline constexpr prefs::ByteField ChordShowAll{1697};
inline constexpr prefs::ByteField ClipRadialSeams{1826};     // "Clip radial seams"
inline constexpr prefs::ByteField BattenInternalMarks{1839}; // "Internal marks for battens"
// The "Vertical middle" dialog's "shape both sides": the tent's vertical panels are shaped on
// their top seam as well.
inline constexpr prefs::ByteField ShapeBothSides{2008};
// "inner seams change with turnovers"
inline constexpr prefs::ByteField InnerSeamsWithTurnovers{2103};
inline constexpr prefs::ByteField MarkBasePatches{2178}; // "Mark base patches"
// "Adjust extra depth positions": the depth-position curves and their handles are offered.
inline constexpr prefs::ByteField AdjustExtraDepth{2184};
// The hypar's poles are shown.
inline constexpr prefs::ByteField ShowHyparPoles{2188};
// "Generate New Panels": patches are made.
inline constexpr prefs::ByteField GeneratePatches{10091};
// "Generate New Panels": the weave (1 warp).
inline constexpr prefs::ByteField GenerateWeave{10092};
inline constexpr prefs::ByteField Pref10365{10365};
inline constexpr prefs::ByteField FanPatchSeams{10435}; // "Draw seams on fan patches"
inline constexpr prefs::ByteField Pref10586{10586};
inline constexpr prefs::StringArrayField<8, 17> Pref10639{10639};
// Windows of the sail program that were last closed maximised.
inline constexpr prefs::ByteField BattenEditorMaximised{13431};
// The radial, interface and vertical-middle dialogs.
inline constexpr prefs::ByteField LayoutDialogsMaximised{13432};
inline constexpr prefs::ByteField GirthWindowMaximised{13433};
inline constexpr prefs::ByteField EyeletWindowMaximised{13434};
inline constexpr prefs::ByteField SeamsOnBothSidesOption{15045}; // "Seams on both sides"
