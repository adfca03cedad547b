#pragma once
// The machine settings of the preference record: the machine type, table, scales and options, pens,
// ports, the boards' calibration and service counters, the accuracy log and the digitiser.
#include <cstdint>

#include "core/PrefRecord.h"

inline constexpr prefs::WordField TableLength{54};
inline constexpr prefs::WordField TableWidth{56};
inline constexpr prefs::WordField MachineOptions{78};
// The pen-knife offset in use, added to the points of the cut list.
inline constexpr prefs::RealField PenOffsetX{181};
inline constexpr prefs::RealField PenOffsetY{187};
inline constexpr prefs::RealField CentreOffset{193};
inline constexpr prefs::RealField ZOffset{205};
inline constexpr prefs::RealField LMarkDistance{211};
inline constexpr prefs::ByteField FramingOption{219};
inline constexpr prefs::ByteField VacuumOption{220};
// Cut lines are chosen and the cut tool is not the pen: the boards turn the blade along the path.
inline constexpr prefs::ByteField KnifeActiveFlag{221};
inline constexpr prefs::ByteField LMarkOption{223};
inline constexpr prefs::ByteField NegativeHomeOption{741};
inline constexpr prefs::RealField XScale{742};
inline constexpr prefs::RealField YScale{748};
inline constexpr prefs::RealField SkewAngle{1671};
// Steps of the blade axis per degree; the service report divides the third error by it.
inline constexpr prefs::RealField BladeStepsPerDegree{1690};
// Running length of everything plotted or cut, mm.
inline constexpr prefs::RealField DistancePlotted{1698};
inline constexpr prefs::ByteField NoEndOfJobHoming{2104}; // no homing check at the end of a job
// The difference in length of the two belts of the x axis, mm.
inline constexpr prefs::RealField XDiff{2125};
inline constexpr prefs::LongField Pref2152{2152};
inline constexpr prefs::LongField ComPortIndex{2196};
inline constexpr prefs::ByteField NegativeXOption{2200};
inline constexpr prefs::LongField CurrentPen{2201};
inline constexpr prefs::LongField PenCount{2205};
inline constexpr prefs::BytesField<20 * 123> PenRecords{2209};
inline constexpr prefs::ByteField KnifeUpSensorOption{4680};
inline constexpr prefs::ByteField MachineType{10097};
// The pending blade unwind in head steps: set at each job end, cleared by the Z-home offset
// procedures.
inline constexpr prefs::LongField PendingUnwindSetting{10366};
// The last pen knife measurements A, B and C (mm), offered again by the dialog.
inline constexpr prefs::RealField PenKnifeA{10409};
inline constexpr prefs::RealField PenKnifeB{10415};
inline constexpr prefs::RealField PenKnifeC{10421};
// Machine options of the file outputs and the other firms' plotters (all off by default):
// the whole nest as one frame for the ZKT and DXF cutter files, ZKT coordinates scaled like
// the other scaled writers, byte-timed ANC output, the ANC table origin moved 250 mm, and
// the two colours of the DXF cutter's layers.
inline constexpr prefs::ByteField SingleFrameFileOutput{10483};
inline constexpr prefs::ByteField ScaleZktOutput{10484};
inline constexpr prefs::ByteField AncTimedOutput{10485};
inline constexpr prefs::ByteField AncXOffset250{10486};
inline constexpr prefs::ByteField DxfCutColour{10487};
inline constexpr prefs::ByteField DxfInkColour{10488};
// The controller boards' options. A file from before them holds 0 in each, which reads as the
// option's default: no dwell of the knife's own, blade turns made, the knife lifted while the
// blade turns, homing mode 0, the standard head gearing and the question whether to go on
// after a stop. The gearing options give 20/9 blade steps per degree on the boards other than
// the cutter board, and 725/54 on the cutter board.
inline constexpr prefs::ByteField SeparateKnifeDwell{10489};
inline constexpr prefs::ByteField NoBladeRotation{10490};
inline constexpr prefs::ByteField KnifeDownWhileTurning{10491};
inline constexpr prefs::ByteField HomingModeOption{10492};
inline constexpr prefs::ByteField AltHeadGearing{10493};
inline constexpr prefs::ByteField AltCutterHeadGearing{10494};
inline constexpr prefs::ByteField NoContinueQuestion{10495};
inline constexpr prefs::RealField OscillatorSpeed{10587};
inline constexpr prefs::ByteField ZHomeAcrossTable{10593};
inline constexpr prefs::WordField BoardResendCount{10594};
inline constexpr prefs::WordField BoardReburnCount{10596};
inline constexpr prefs::WordField ResendSuccessfulCount{10598};
inline constexpr prefs::WordField OscillatorChangeCount{10600};
inline constexpr prefs::WordField BurnOldVersionCount{10602};
inline constexpr prefs::WordField LeftOnOverNightCount{10604};
inline constexpr prefs::LongField MaxTemperature{10618};
inline constexpr prefs::DoubleField MaxTemperatureTime{10622};
inline constexpr prefs::LongField ControllerBoardID{13401};
// The accuracy log of the controller driver: a header, then the entries.
inline constexpr prefs::LongField AccuracyCheckCount{13435};
inline constexpr prefs::LongField AccuracyLogCount{13439};
inline constexpr prefs::BytesField<49 * 32> AccuracyLog{13475};
inline constexpr prefs::WordField ResendCount{15043};
// Resends of the PlexoCan board, in all.
inline constexpr prefs::LongField PlexoResendTotal{15054};
inline constexpr prefs::ByteField QuintarUSB{15058};
inline constexpr prefs::ByteField PneumaticPen{15059};
inline constexpr prefs::ByteField FabricToRailSide{15060};
inline constexpr prefs::RealField DigitiserGapPref{15061}; // closing gap, mm
inline constexpr prefs::ByteField DontHomeX{15323};        // "don't home X"
inline constexpr prefs::ByteField DigitiserDoubleClickPref{15324};
inline constexpr prefs::LongField DigitiserBuzzerPref{15325}; // 0 low, 1 high
inline constexpr prefs::LongField DigitiserLedPref{15329};    // 0..255
inline constexpr prefs::RealField DigitiserXScalePref{15334}; // counts per mm along the table
inline constexpr prefs::RealField DigitiserYScalePref{15340}; // counts per mm across it
inline constexpr prefs::RealField DigitiserSkewPref{15346};   // X correction per count of Y
inline constexpr prefs::LongField DigitiserPortPref{15352};   // port index used for digitising
inline constexpr prefs::LongField USBCANComPort{15356};
inline constexpr prefs::LongField Pref15662{15662};
inline constexpr prefs::LongField Pref15666{15666};
inline constexpr prefs::LongField PlexoCanDataWord{15670};
inline constexpr prefs::LongField PlexoCanSignatureWord{15674};
inline constexpr prefs::RealField Pref15695{15695};
inline constexpr prefs::ByteField Pref15701{15701};
inline constexpr prefs::ByteField Pref15702{15702};
inline constexpr prefs::LongField DigitiserLaserPref{15703}; // 5..50
// The acceleration step "2.0" is allowed on wide fabric (types 19, 22).
inline constexpr prefs::ByteField WideFabricAccelStep2{15709};
inline constexpr prefs::ByteField StraightBlade{15905};

// ---- Pens 1..20: offsets between pen and blade (mm) and a name.
constexpr int MaxPens = 20;
constexpr prefs::RealField PenXOffset(int i) {
  return {2209 + 123 * (i - 1)};
}
constexpr prefs::RealField PenYOffset(int i) {
  return {2209 + 123 * (i - 1) + 6};
}
constexpr prefs::StringField<50> PenName(int i) {
  return {2209 + 123 * (i - 1) + 12};
}

// ---- The accuracy log. 49 entries fit before the fields at 15043; the controller keeps
// no more than that.
constexpr int MaxAccuracyEntries = 49;
struct AccuracyEntry {
  int32_t xError = 0;
  int32_t yError = 0;
  int32_t bladeError = 0;
  double time = 0;
  double runningLength = 0;
  int32_t checkCount = 0;
};
AccuracyEntry GetAccuracyEntry(int i);
void SetAccuracyEntry(int i, const AccuracyEntry& e);

// The machine types (MachineType) that cut, and the hot knives among them.
bool IsCutter();
bool IsHotKnife();
// Between MachineOptions and its nine option bytes.
void PackOptions();
void UnpackOptions();
