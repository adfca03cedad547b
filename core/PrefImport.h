#pragma once
// The import settings of the preference record: the DXF, HP-GL, Eastman, Verarov and SailMaker
// ASCII readers. The separation switches, gap, clip seam, smooth angle and name-from-file
// (import...) are shared by the DXF and HP-GL readers.
#include "core/PrefRecord.h"

inline constexpr prefs::ByteField hpUnits{1799}; // HPUnits, 0..3
inline constexpr prefs::RealField importSmoothAngle{1800};
inline constexpr prefs::ByteField hpOneColourPerPanel{1808};
inline constexpr prefs::RealField hpSeamWidth{1810};   // mm, -1000..1000
inline constexpr prefs::SmallIntField hpFlavour{1816}; // HPFlavour, 0..6
inline constexpr prefs::ByteField eastmanSeparateShapes{1923};
inline constexpr prefs::RealField hpUnitsPerMm{2117}; // 1..10000
inline constexpr prefs::RealField Pref2133{2133};
inline constexpr prefs::ByteField importInternalCutLines{2185};
inline constexpr prefs::ByteField hpIgnoreFrame{2186};
inline constexpr prefs::ByteField eastmanUnits{2191};        // 0 mm, 1 cm, 2 inch
inline constexpr prefs::ByteField hpUseSavedUnits{2192};     // scales of IP and SC
inline constexpr prefs::SmallIntField hpReaderVersion{2194}; // 1 or 2
inline constexpr prefs::ByteField Pref10104{10104};
inline constexpr prefs::ByteField Pref10105{10105};
inline constexpr prefs::ByteField DXFUnits{10106}; // 0: the drawing is in millimetres; 1: in inches
inline constexpr prefs::ByteField dxfAllowText{10107};
inline constexpr prefs::StringField<255> Pref10109{10109};
inline constexpr prefs::ByteField Pref10370{10370};
inline constexpr prefs::ByteField importNameFromFile{10372};
inline constexpr prefs::ByteField Pref10373{10373};
inline constexpr prefs::ByteField importSeparateShapes{10374};
inline constexpr prefs::ByteField Pref10375{10375};
inline constexpr prefs::RealField importMaxGap{10376};
inline constexpr prefs::ByteField importMultiColourShapes{10382};
inline constexpr prefs::ByteField Pref10383{10383};
inline constexpr prefs::RealField importClipSeam{10630};
inline constexpr prefs::LongField hpCutPen{13410}; // 1..100
inline constexpr prefs::LongField Pref13414{13414};
inline constexpr prefs::ByteField dxfUseSmoothAngle{13418};
inline constexpr prefs::ByteField dxfTextAsPanelName{13430};
// The Eastman and SailMaker ASCII imports' gaps (mm).
inline constexpr prefs::RealField eastmanMaxGap{13443};       // 0..10
inline constexpr prefs::RealField eastmanClipSeam{13449};     // -100..100
inline constexpr prefs::RealField eastmanShiftNotches{13455}; // -20..20
inline constexpr prefs::RealField asciiClipSeam{13461};       // -100..100
inline constexpr prefs::ByteField asciiSeparateShapes{15622};
inline constexpr prefs::RealField asciiMaxGap{15635}; // mm, 0..10
inline constexpr prefs::ByteField verarovSeparateShapes{15680};
inline constexpr prefs::RealField verarovClipSeam{15681}; // mm, -100..100
inline constexpr prefs::ByteField verarovUnits{15687};    // 0 mm, 1 inch
inline constexpr prefs::ByteField Pref15688{15688};
inline constexpr prefs::RealField verarovMaxGap{15689}; // mm, 0..10
// Layers marked for cutting, remembered from one import to the next.
inline constexpr prefs::StringField<60> dxfCutLayer1{15908};
inline constexpr prefs::StringField<60> dxfCutLayer2{15969};
inline constexpr prefs::StringField<60> dxfCutLayer3{16030};
