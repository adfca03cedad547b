#pragma once
// The plot settings of the preference record: what a plot draws and cuts and in what order,
// numbering, check marks, the plot dialog's choices and the scales of the file outputs.
#include "core/PrefRecord.h"

// Offset divisions of the Offsets report.
inline constexpr prefs::SmallIntField OffsetDivisions{21};
inline constexpr prefs::ByteField FabricWidthMirror{58}; // the writers put y := fabric width - y
inline constexpr prefs::ByteField DrawInternalCurves{61};
inline constexpr prefs::ByteField OptimisePlotting{62};
inline constexpr prefs::ByteField SmoothCurves{63};
// The writers write comment lines; the legacy UART is not programmed while it is set.
inline constexpr prefs::ByteField WriteComments{64};
inline constexpr prefs::ByteField PlotInternalLines{65};
inline constexpr prefs::ByteField NumberSeamedPanels{66};
inline constexpr prefs::ByteField NumberUnseamedPanels{67};
inline constexpr prefs::ByteField MoveNumbersInside{1579};
inline constexpr prefs::ByteField CompletePanelsOnly{1685};
inline constexpr prefs::ByteField NumberSize{1704};
inline constexpr prefs::ByteField StartAtTableEnd{1806};
inline constexpr prefs::ByteField CurrentReduce{1807};
inline constexpr prefs::ByteField CheckMarks{1809};
inline constexpr prefs::SmallIntField CheckMarkCount{1818};
inline constexpr prefs::RealField CheckMarkMinSide{1820};
inline constexpr prefs::RealField ParkX{1827};
inline constexpr prefs::RealField ParkY{1833};
inline constexpr prefs::ByteField OutwardPlotting{1922};
inline constexpr prefs::RealField OutwardDistance{1924};
inline constexpr prefs::ByteField PlotIndividually{1998};
inline constexpr prefs::ByteField PlotSeamLines{2010};
inline constexpr prefs::RealField Pref2091{2091};
inline constexpr prefs::ByteField PlotTextFlag{2145};
inline constexpr prefs::ByteField HomeOffFabric{2158};
// Scales and table length of the file outputs (the plotter info dialog).
inline constexpr prefs::RealField OutputXScale{2159};
inline constexpr prefs::RealField OutputYScale{2165};
inline constexpr prefs::RealField OutputTableLength{2171};
// Choices of the plot dialog.
inline constexpr prefs::ByteField ScreenPlotOnly{4675};
inline constexpr prefs::ByteField PlotCutLines{4676};
inline constexpr prefs::ByteField PlotPlotLines{4677};
inline constexpr prefs::ByteField UsePenForKnife{4678};
inline constexpr prefs::ByteField BackupPlot{4679};
// "don't home" of the plot dialog: no limit checks, no homing, no blade re-zero.
inline constexpr prefs::ByteField DontHome{10108};
inline constexpr prefs::ByteField PanelsInPanels{10433};
inline constexpr prefs::ByteField EliminateDoubleCut{10434};
inline constexpr prefs::ByteField CutInternalFirst{10636};
// AAMA line text of the DXF output (plotter info dialog).
inline constexpr prefs::ByteField AamaOutput{13144};
inline constexpr prefs::ByteField CutLineTool{15678}; // 0 pen, 1 rotary blade, 2 straight blade
inline constexpr prefs::ByteField NumberInCorner{15708};
inline constexpr prefs::RealField CheckMarkMinimum{16101};
