#pragma once
// The fabric record (the plot options of one fabric, saved as a ".PST" file), the list of
// joins of the cutting table where the knife is lifted ("UNTITLED.CUT"), and the service
// report drawn from the preference record.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/PrefRecord.h"

constexpr int FabricRecSize = 1992;
// Files written before the straight blade existed end here; shorter ones are refused.
constexpr int FabricOldSize = 1492;
constexpr int FabricMinFileSize = 1114;

extern uint8_t FabricRec[FabricRecSize];
// Bytes in use: 1,492, or the size of the last fabric file read when that was larger.
extern uint16_t FabricSize;

namespace fabric {
inline uint8_t* FabricBase() {
  return FabricRec;
}
template <class T> using Field = prefs::Field<T, FabricBase>;
using RealField = prefs::RealFieldOf<FabricBase>;
template <int N> using StringField = prefs::StringField<N, FabricBase>;
template <int N> using BytesField = prefs::BytesField<N, FabricBase>;
using ByteField = Field<uint8_t>;
using WordField = Field<uint16_t>;
} // namespace fabric

std::span<const prefs::FieldInfo> FabricFieldTable();

// The comment is one text of up to 1,275 characters kept in five strings in order.
inline constexpr fabric::StringField<255> FabricComment1{0};
inline constexpr fabric::StringField<255> FabricComment2{256};
inline constexpr fabric::StringField<255> FabricComment3{512};
inline constexpr fabric::StringField<255> FabricComment4{768};
inline constexpr fabric::WordField MoveSpeed{1024};
inline constexpr fabric::WordField PenSpeed{1026};
inline constexpr fabric::WordField RotarySpeed{1028};
inline constexpr fabric::WordField Fabric1030{1030};
inline constexpr fabric::WordField Fabric1032{1032};
inline constexpr fabric::WordField PenDelay{1034};
inline constexpr fabric::WordField RotaryDelay{1036};
inline constexpr fabric::WordField Fabric1038{1038};
inline constexpr fabric::WordField Fabric1040{1040};
inline constexpr fabric::RealField Fabric1042{1042};
inline constexpr fabric::RealField Fabric1048{1048};
inline constexpr fabric::RealField Fabric1054{1054};
inline constexpr fabric::RealField Fabric1060{1060};
inline constexpr fabric::RealField Fabric1066{1066};
inline constexpr fabric::RealField FabricWidth{1072};
inline constexpr fabric::RealField Fabric1078{1078};
inline constexpr fabric::RealField FrameFactor{1084};
inline constexpr fabric::RealField PenLift{1090};
inline constexpr fabric::RealField EdgeShift{1096};
inline constexpr fabric::RealField PlotSectionLength{1102};
inline constexpr fabric::RealField CutSectionLength{1108};
inline constexpr fabric::WordField AccelStep{1114};
inline constexpr fabric::RealField RotaryStartUnder{1116};
inline constexpr fabric::RealField RotaryEndUnder{1122};
inline constexpr fabric::RealField RotaryKnifeLift{1128};
inline constexpr fabric::ByteField WarnBeforeCutting{1134};
inline constexpr fabric::WordField StopRate{1135};
inline constexpr fabric::RealField PanelGap{1137};
inline constexpr fabric::ByteField BounceDown{1143};
inline constexpr fabric::WordField BounceDownValue{1144};
inline constexpr fabric::ByteField Fabric1146{1146};
inline constexpr fabric::RealField Fabric1147{1147};
inline constexpr fabric::RealField ZHomeAngle{1153};
inline constexpr fabric::ByteField BounceUp{1159};
inline constexpr fabric::WordField BounceUpValue{1160};
inline constexpr fabric::ByteField AccelHalf{1162};
inline constexpr fabric::ByteField RadiusCompensation{1163};
inline constexpr fabric::WordField Fabric1164{1164};
inline constexpr fabric::RealField PenCuspAngle{1166};
inline constexpr fabric::RealField StraightCuspAngle{1172};
inline constexpr fabric::RealField RotaryCuspAngle{1178};
inline constexpr fabric::RealField RotaryMinRadius{1184};
inline constexpr fabric::RealField StraightMinRadius{1190};
inline constexpr fabric::RealField StraightKnifeLift{1196};
inline constexpr fabric::RealField StraightStartUnder{1202};
inline constexpr fabric::RealField StraightEndUnder{1208};
inline constexpr fabric::WordField StraightSpeed{1214};
inline constexpr fabric::WordField StraightDelay{1216};
inline constexpr fabric::WordField PenSmoothing{1218};
inline constexpr fabric::WordField RotarySmoothing{1220};
inline constexpr fabric::WordField StraightSmoothing{1222};
inline constexpr fabric::RealField RotaryExtraUnder{1224};
inline constexpr fabric::RealField StraightExtraUnder{1230};
inline constexpr fabric::StringField<255> FabricComment5{1236};
// 1492..1991 free

void DefaultFabric();
bool ReadWriteFabricFile(bool read);
void ReadWriteFabricBlock();
void CheckFabric();

// ---- Table joins: newest first.
struct JoinNode {
  uint8_t AcrossTable = 0;
  double JoinPosition = 0;  // mm
  double JoinTolerance = 0; // mm either side
  JoinNode* next = nullptr;
};
extern JoinNode* CutList;
extern double AngleLimit; // degrees
// tan(AngleLimit), or the cosine itself near a right angle where the tangent explodes.
extern double AngleLimitTan;
extern uint8_t AllJoins; // "Enable knife lifting at all joins"

// Reading: false when the file is missing or damaged, and then the joins stay as they were.
// Writing: false, after a message, when the file could not be saved.
bool ReadWriteCutListFile(bool read);
void ReadWriteCutList();
void KillCutList();

// ---- The service report: each text one message box.
std::vector<std::string> ServiceReportTexts(bool detailed);
void ShowServiceReport(bool detailed);

// ---- The problem report "Bugger.dat" in the data folder, which every program writes with
// its own kind word and reads back only when it wrote it itself.
// Where reports are to be sent.
extern const char* const SupportEmailAddress;
std::string BugReportPath();
// What the user is told before a report is written, and where it went once it was.
void ShowBugReportIntro();
std::string BugReportCreatedText();
// Opens the report for reading on BinFile; the I/O result (0: open).
int OpenBugReport();
