/*
 * Keeps the preferences as one flat byte record, PrefRec, and gives it defaults, loads and saves
 * it, checks it and embeds it in other files. The defaults go in first, because loading copies
 * just as many bytes as the file holds and leaves the tail of the record as it was.
 * ReadStartupSettings then loads, validates and takes the skew correction off the table length.
 * Saving works on a copy with that correction added back, so the shared SkewCorrection must match
 * what was taken off. PrefSize, also shared, decides how many bytes a save writes, and dataFolder
 * decides where they go.
 */
#include "core/PrefData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefImport.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "core/PrefReserved.h"
#include "core/PrefShapeEditor.h"
#include "platform/clock/Clock.h"
#include "platform/files/RtlFile.h"

uint8_t PrefRec[PrefRecSize];
// Number of leading bytes of PrefRec that a save writes. LoadRawPrefs raises it when a longer file
// is read, and DefaultPrefs puts it back.
uint16_t PrefSize = PrefDefaultSize;
// Millimetre or not, this is in the unit of TableLength: the amount SkewAdjustTableLength last
// took off it, and 0 while the full length is in the record.
uint16_t SkewCorrection = 0;

// Stamped over the loaded record's version by LoadRawPrefs. The same text stands again as the
// default of VersionText in PrefFields, so the two have to change together.
const char* const ProgramVersionText = "1153";
const char* const ProgramVersionDate = "22nd May 2018";

namespace prefs {

// A slot is a length byte followed by the text. The length is capped at the capacity, so a damaged
// length byte cannot make the read run into the next field: 200 in a slot of 79 gives 79
// characters.
std::string StringSlot::get() const {
  int len = std::min<int>(PrefRec[offset], capacity);
  return std::string(reinterpret_cast<const char*>(PrefRec + offset + 1), len);
}

// Text longer than the capacity is cut without notice. The capacity must not exceed 255, since the
// length has to fit in one byte.
void StringSlot::set(const std::string& s) const {
  int len = std::min<int>(static_cast<int>(s.size()), capacity);
  PrefRec[offset] = static_cast<uint8_t>(len);
  std::memcpy(PrefRec + offset + 1, s.data(), len);
  // Clears what a longer earlier text left behind, so no remains of it are saved with the record.
  std::memset(PrefRec + offset + 1 + len, 0, capacity - len);
}

// Writes the table's defaults straight into the record at each field's offset. Integer kinds go
// through a 64-bit whole number first, so -1 for a Long is stored as FF FF FF FF, which reads back
// as -1 in a signed field, while a fraction is cut off.
void ApplyDefaults(std::span<const FieldInfo> table, uint8_t* rec) {
  for (const FieldInfo& f : table) {
    // A field without a default keeps its present bytes. DefaultPrefs relies on this: it sets the
    // drawing colours before the table is applied, and they survive.
    if (!f.hasDefault) continue;
    uint8_t* p = rec + f.offset;
    auto whole = static_cast<int64_t>(f.value);
    switch (f.kind) {
    case Kind::Byte:
      *p = static_cast<uint8_t>(whole);
      break;
    case Kind::Word: {
      auto w = static_cast<uint16_t>(whole);
      // Copied as bytes because a field may start at an offset that is not aligned for its type.
      std::memcpy(p, &w, 2);
      break;
    }
    case Kind::Long: {
      auto l = static_cast<uint32_t>(whole);
      std::memcpy(p, &l, 4);
      break;
    }
    case Kind::Real:
      DoubleToReal48(f.value, p);
      break;
    case Kind::Double:
      std::memcpy(p, &f.value, 8);
      break;
    case Kind::String: {
      // The size of a String entry includes the length byte, so a field of size 256 has room for
      // 255 characters.
      int len = std::min<int>(static_cast<int>(std::strlen(f.text)), f.size - 1);
      std::memset(p, 0, f.size);
      *p = static_cast<uint8_t>(len);
      std::memcpy(p + 1, f.text, len);
      break;
    }
    case Kind::Bytes:
      // The one value is repeated over the whole field, so just its low byte counts.
      std::memset(p, static_cast<int>(whole), f.size);
      break;
    }
  }
}

} // namespace prefs

namespace {

// The text of the entry's name is the C++ identifier itself, so renaming a field also renames it
// in the table.
#define D(f, v) prefs::Entry(#f, f, true, v)
#define N(f) prefs::Entry(#f, f)
// Extension and path slots carry no default here; DefaultPrefs fills them from DocKindDefaults.
// The added 1 is the slot's length byte, which is also why PATH gives 256 for 255 characters.
#define EXT(k)                                                                                     \
  prefs::FieldInfo {                                                                               \
    "DocExtension" #k, DocExtensionSlot(k).offset, DocExtensionSlot(k).capacity + 1,               \
        prefs::Kind::String                                                                        \
  }
#define PATH(k)                                                                                    \
  prefs::FieldInfo {                                                                               \
    "DocPath" #k, DocPathSlot(k).offset, 256, prefs::Kind::String                                  \
  }

// The table ApplyDefaults walks and PrefFieldTable hands out. A new field needs an entry here with
// D, or with N and its value set elsewhere, or it starts with whatever its bytes hold. The value
// must suit the field's kind, since integer kinds drop the fraction.
constexpr prefs::FieldInfo PrefFields[] = {
    D(DisplayFlag, 0),
    D(Pref1, 1),
    D(PercentDisplay, 1),
    D(LengthUnit, 0),
    D(Decimals, 1),
    D(Pref7, 5),
    D(Pref9, 3),
    D(LastShapingCurve, 4),
    D(Pref13, 0),
    D(Pref15, 1),
    D(ChordHeightStep, 0),
    D(BattenDisplayMould, 1),
    D(MastBendChangesDepth, 0),
    D(OffsetDivisions, 9),
    D(OffsetsFromChord, 1),
    D(Pref24, 1),
    D(OffsetsFromFabricEdge, 1),
    D(Pref26, 5),
    D(Pref28, 1),
    D(Pref29, 2),
    D(Pref31, 0.1),
    D(RemoveInflexionsPref, 1),
    D(Pref38, 0),
    D(ShowPanelNumbers, 1),
    D(Pref40, 10),
    D(Pref42, 10),
    D(Pref44, 1),
    D(Pref46, 1),
    D(Pref48, 0),
    D(ShapeUpsideDownAxes, 0),
    D(ShapeCoordinateSystem, 1),
    D(ShapeSnapToPoints, 1),
    D(ShapeShowNet, 1),
    D(Pref53, 1),
    D(TableLength, 30000),
    D(TableWidth, 3000),
    D(FabricWidthMirror, 0),
    D(Pref59, 13),
    D(DrawInternalCurves, 1),
    D(OptimisePlotting, 1),
    D(SmoothCurves, 1),
    D(WriteComments, 0),
    D(PlotInternalLines, 1),
    D(NumberSeamedPanels, 1),
    D(NumberUnseamedPanels, 1),
    D(Pref68, 0.7),
    D(Pref74, 2),
    D(Pref76, 0),
    D(MachineOptions, 0),
    D(Pref80, ""),
    D(PenOffsetX, 0),
    D(PenOffsetY, 0),
    D(CentreOffset, 0),
    D(ZOffset, 10.0),
    D(LMarkDistance, 5.0),
    D(Pref217, 4),
    D(FramingOption, 0),
    D(VacuumOption, 0),
    D(KnifeActiveFlag, 1),
    D(Pref222, 0),
    D(LMarkOption, 0),
    D(Pref224, 0),
    EXT(0),
    EXT(1),
    EXT(2),
    EXT(3),
    EXT(4),
    EXT(5),
    D(NegativeHomeOption, 0),
    D(XScale, 0.1),
    D(YScale, 0.1),
    D(RenameAfterDuplicate, 0),
    D(divideClothWidth, 1000),
    D(divideSeam, 30),
    D(Pref767, 1),
    D(Pref769, 0),
    D(Pref773, 0),
    D(Pref775, 1000),
    D(Pref777, 1000),
    EXT(6),
    EXT(7),
    EXT(8),
    EXT(9),
    EXT(10),
    EXT(11),
    EXT(12),
    EXT(13),
    EXT(14),
    EXT(15),
    D(MoveNumbersInside, 1),
    D(DisplayPanelColours, 1),
    D(Pref1581, 0),
    D(SkewAngle, 0),
    D(Pref1677, 0),
    D(CompletePanelsOnly, 1),
    D(BladeStepsPerDegree, 0),
    D(RoundFlattened, 0),
    D(ChordShowAll, 0),
    D(DistancePlotted, 0),
    D(NumberSize, 0),
    EXT(16),
    D(FabricStartMode, 0),
    D(FabricStartAcross, 0),
    D(FabricStartUp, 0),
    D(hpUnits, 1),
    D(importSmoothAngle, 10),
    D(StartAtTableEnd, 0),
    D(CurrentReduce, 1),
    D(hpOneColourPerPanel, 0),
    D(CheckMarks, 0),
    D(hpSeamWidth, 0),
    D(hpFlavour, 0),
    D(CheckMarkCount, 1),
    D(CheckMarkMinSide, 2000),
    D(ClipRadialSeams, 1),
    D(ParkX, 0.1),
    D(ParkY, 0.1),
    D(BattenInternalMarks, 0),
    EXT(17),
    D(NestZoomNumber, 1),
    D(OutwardPlotting, 0),
    D(eastmanSeparateShapes, 1),
    D(OutwardDistance, 10.0),
    EXT(18),
    D(PlotIndividually, 0),
    D(divideShapeSeams, 0),
    D(divideDepth, 0),
    D(dividePoints, 3),
    D(ShapeBothSides, 0),
    D(ShapeLEditSameDirection, 0),
    D(PlotSeamLines, 1),
    EXT(19),
    D(Pref2086, 0),
    D(Pref2091, 9000),
    D(Pref2097, 5),
    D(Pref2099, 200),
    D(Pref2101, 1000),
    D(InnerSeamsWithTurnovers, 1),
    D(NoEndOfJobHoming, 0),
    D(Pref2105, 0),
    D(Pref2106, 0),
    D(hpUnitsPerMm, 1),
    D(Pref2123, 0),
    D(XDiff, 0),
    D(ShapeInEditEnabled, 0),
    D(ShapeLEditEnabled, 0),
    D(Pref2133, 0),
    D(TextSizePref, 10),
    D(PlotTextFlag, 1),
    D(TextAcrossPref, 0),
    D(Pref2152, 0),
    D(Pref2156, 0),
    D(HomeOffFabric, 0),
    D(OutputXScale, 1),
    D(OutputYScale, 1),
    D(OutputTableLength, 10000),
    D(divideExtrapolate, 0),
    D(MarkBasePatches, 0),
    D(divideMoveSeam, 0),
    D(divideColours, 0),
    D(Pref2181, 0),
    D(divideCutLinesPage, 0),
    D(AdjustExtraDepth, 0),
    D(importInternalCutLines, 0),
    D(hpIgnoreFrame, 0),
    D(Pref2187, 0),
    D(ShowHyparPoles, 1),
    D(Pref2189, 0),
    D(eastmanUnits, 0),
    D(hpUseSavedUnits, 0),
    D(StraightAnglesPref, 0),
    D(hpReaderVersion, 2),
    D(ComPortIndex, 0),
    D(NegativeXOption, 0),
    D(CurrentPen, 1),
    D(PenCount, 1),
    N(PenRecords),
    D(Pref4669, 0),
    D(Pref4671, 0),
    D(ScreenPlotOnly, 0),
    D(PlotCutLines, 1),
    D(PlotPlotLines, 1),
    D(UsePenForKnife, 0),
    D(BackupPlot, 1),
    D(KnifeUpSensorOption, 1),
    PATH(0),
    PATH(1),
    PATH(2),
    PATH(3),
    PATH(4),
    PATH(5),
    PATH(6),
    PATH(7),
    PATH(8),
    PATH(9),
    PATH(10),
    PATH(11),
    PATH(12),
    PATH(13),
    PATH(14),
    PATH(15),
    PATH(16),
    PATH(17),
    PATH(18),
    PATH(19),
    // The drawing colours get their defaults from DefaultColors.
    N(Pref9801),
    N(Pref9805),
    N(Pref9809),
    N(Pref9813),
    N(Pref9817),
    N(Pref9821),
    N(Pref9825),
    N(LineColour),
    N(LuffColour),
    N(LeechColour),
    N(Pref9841),
    N(Pref9845),
    N(Pref9849),
    N(Pref9853),
    N(Pref9857),
    N(WindowColour),
    N(Pref9865),
    N(Pref9869),
    D(Pref9873, 0),
    N(LastSavedTime),
    N(Pref9883),
    D(ShapeEditorMode, 0),
    D(GeneratePatches, 1),
    D(GenerateWeave, 1),
    D(LastChosenColour, 16777215),
    D(MachineType, 13),
    D(LargeWindowText, 1),
    D(Pref10099, 32768),
    D(Pref10103, 0),
    D(Pref10104, 0),
    D(Pref10105, 0),
    D(DXFUnits, 0),
    D(dxfAllowText, 0),
    D(DontHome, 0),
    D(Pref10109, "cut"),
    D(Pref10365, 0),
    D(PendingUnwindSetting, 0),
    D(Pref10370, 1),
    D(ShapeLastPenStyle, 0),
    D(importNameFromFile, 0),
    D(Pref10373, 0),
    D(importSeparateShapes, 1),
    D(Pref10375, 0),
    D(importMaxGap, 0.1),
    D(importMultiColourShapes, 0),
    D(Pref10383, 0),
    N(PlatformAtLoad),
    D(VersionText, "1153"),
    D(PenKnifeA, 0),
    D(PenKnifeB, 0),
    D(PenKnifeC, 0),
    D(DegreeChar, 248),
    D(Pref10428, 0),
    D(ShapeEditorLineColour, 0x008000),
    D(PanelsInPanels, 0),
    D(EliminateDoubleCut, 0),
    D(FanPatchSeams, 1),
    D(NickSizePref, 0.5),
    D(NickAnglePref, 2),
    D(NickMixPref, 0),
    D(Pref10454, 0),
    D(Pref10455, 0),
    D(SingleFrameFileOutput, 0),
    D(ScaleZktOutput, 0),
    D(AncTimedOutput, 0),
    D(AncXOffset250, 0),
    D(DxfCutColour, 1),
    D(DxfInkColour, 3),
    D(SeparateKnifeDwell, 0),
    D(NoBladeRotation, 0),
    D(KnifeDownWhileTurning, 0),
    D(HomingModeOption, 0),
    D(AltHeadGearing, 0),
    D(AltCutterHeadGearing, 0),
    D(NoContinueQuestion, 0),
    D(Pref10496, 0),
    D(Pref10583, 0),
    D(Pref10585, 0),
    D(Pref10586, 0),
    D(OscillatorSpeed, 1),
    D(ZHomeAcrossTable, 0),
    D(BoardResendCount, 0),
    D(BoardReburnCount, 0),
    D(ResendSuccessfulCount, 0),
    D(OscillatorChangeCount, 0),
    D(BurnOldVersionCount, 0),
    D(LeftOnOverNightCount, 0),
    N(CreatedTime),
    N(PlatformAtSave),
    D(MaxTemperature, 0),
    D(MaxTemperatureTime, 0),
    D(importClipSeam, 0),
    D(CutInternalFirst, 0),
    D(FullScreenStart, 0),
    D(ScrollBars360, 0),
    N(Pref10639),
    D(ModelColour, 0x008A8A),
    D(Transparency, 0),
    D(AmbientLight, 0.4),
    D(ViewPrefOpen, 1),
    D(ScrollBarsHidden, 0),
    D(ViewPrefAtStart, 0),
    D(GridViewAtStart, 1),
    N(Pref10816),
    N(CustomColours1),
    N(ConstructionViewAfterLayout),
    D(BackColour, 0xC0C0C0),
    N(CustomColours2),
    D(ViewPrefLeft, 0.05),
    D(ViewPrefTop, 0.05),
    D(SailRotationAxis, 0),
    D(SpinnakerRotationAxis, 0),
    D(DoravaRotationAxis, 1),
    D(TentDragAxis, 1),
    D(Pref13143, 0),
    D(AamaOutput, 0),
    D(NestExportPath, ".plt"),
    D(ControllerBoardID, -1),
    D(ShapeEditorGroupColour, 0x000080),
    D(ShapeCtrlToAdjust, 1),
    D(hpCutPen, 2),
    D(Pref13414, 2),
    D(dxfUseSmoothAngle, 1),
    D(ShapeSmoothAngle, 10),
    D(divideVersion, 2),
    D(divideSymmetry, 0),
    D(dxfTextAsPanelName, 0),
    D(BattenEditorMaximised, 0),
    D(LayoutDialogsMaximised, 0),
    D(GirthWindowMaximised, 0),
    D(EyeletWindowMaximised, 0),
    D(AccuracyCheckCount, 0),
    D(AccuracyLogCount, 0),
    D(eastmanMaxGap, 0),
    D(eastmanClipSeam, 0),
    D(eastmanShiftNotches, 0),
    D(asciiClipSeam, 0),
    D(Pref13467, 0),
    D(AccuracyLog, 0),
    D(ResendCount, 0),
    D(SeamsOnBothSidesOption, 0),
    D(VersionSeen, ProgramVersion),
    D(VersionWarnings, 0),
    D(PlexoResendTotal, 0),
    D(QuintarUSB, 0),
    D(PneumaticPen, 0),
    D(FabricToRailSide, 0),
    D(DigitiserGapPref, 5),
    D(FibreLayoutPath, "C:\\quintar\\.MEM"),
    D(DontHomeX, 0),
    D(DigitiserDoubleClickPref, 1),
    D(DigitiserBuzzerPref, 0),
    D(DigitiserLedPref, 255),
    D(divideRename, 0),
    D(DigitiserXScalePref, 0),
    D(DigitiserYScalePref, 0),
    D(DigitiserSkewPref, 0),
    D(DigitiserPortPref, 0),
    D(USBCANComPort, -1),
    D(Pref15360, -1),
    D(Pref15364, 0),
    D(BoatCoverPath, "C:\\quintar\\.BTC"),
    D(divideSeamBothSides, 0),
    D(asciiSeparateShapes, 1),
    D(Pref15623, 15),
    D(Pref15629, 30),
    D(asciiMaxGap, 0.3),
    N(VersionDate),
    D(Pref15662, 0),
    D(Pref15666, 0),
    D(PlexoCanDataWord, 0),
    D(PlexoCanSignatureWord, 0),
    D(CutLineTool, 1),
    D(Pref15679, 0),
    D(verarovSeparateShapes, 0),
    D(verarovClipSeam, 0),
    D(verarovUnits, 0),
    D(Pref15688, 0),
    D(verarovMaxGap, 0.1),
    D(Pref15695, 1.0),
    D(Pref15701, 1),
    D(Pref15702, 0),
    D(DigitiserLaserPref, 255),
    D(Pref15707, 0),
    D(NumberInCorner, 0),
    D(WideFabricAccelStep2, 0),
    D(Pref15710, 0),
    D(Pref15711, 3),
    D(Pref15717, 1),
    D(Pref15718, 1),
    D(NewShapeSeam, 20),
    D(NewShapeX, 500),
    D(NewShapeY, 500),
    D(NewShapeRadius, 500),
    D(Pref15748, 0),
    D(Pref15752, 0),
    D(NewShapeXCount, 1),
    D(NewShapeYCount, 1),
    D(Pref15758, -1),
    D(Pref15762, -1),
    D(Pref15766, 0),
    D(Pref15770, 0),
    D(Pref15774, 791687176),
    D(Pref15778, 808398896),
    D(Pref15782, 48),
    D(AutoOtherGap, 2),
    D(AutoFirstOverlapGap, 10.0),
    D(AutoUseOtherGap, 0),
    D(Pref15796, 0),
    D(AutoFirstOverlapRecord, 2147483647),
    D(Pref15801, 0),
    D(Pref15805, 0),
    D(RotateOriginPref, 0),
    D(AddToolRadius, 100),
    D(AddToolWidth, 100),
    D(AddToolHeight, 50),
    D(AddToolThickness, 20),
    D(CornerKindPref, 1),
    D(CornerMeasurePref, 0),
    D(CornerSizePref, 100),
    D(ShowHints, 1),
    D(DialogFontCharset, 1),
    D(DialogFontSize, 12),
    D(DialogFontBold, 0),
    D(DialogFontName, "Calibri"),
    D(CentreAllWindows, 0),
    D(StraightBlade, 0),
    D(ColoursResetDone, 0),
    D(AutoAllow180, 1),
    D(dxfCutLayer1, ""),
    D(dxfCutLayer2, ""),
    D(dxfCutLayer3, ""),
    D(ShapeDuplicateAtRightAngles, 1),
    D(AutoFrameTolerance, 0),
    D(AutoMaxFrameOverlap, 500),
    D(Pref16099, 0),
    D(Pref16100, 0),
    D(CheckMarkMinimum, 100000),
    D(FabricDialogPage, 0),
    D(FlawCount, 0),
    N(FlawTable),
    D(Pref46508, 0),
    D(Pref46510, 0),
};

#undef D
#undef N
#undef EXT
#undef PATH

// First values for the two text slots of one document kind. The position in DocKindDefaults is the
// kind's number, so entries cannot be reordered without changing which slot they fill.
struct DocKindDefault {
  const char* extension;
  const char* path;
};
// Kind 4 (the fabric file) is made from the data folder.
constexpr DocKindDefault DocKindDefaults[DocKindCount] = {
    {".JIB", "C:\\quintar\\.JIB"},
    {".SPN", "C:\\quintar\\.SPN"},
    {".PLT", "C:\\quintar\\.PLT"},
    {".PTN", "C:\\quintar\\.PTN"},
    {nullptr, nullptr},
    {".FNT", ".FNT"},
    {".PRD", "C:\\quintar\\.PRD"},
    {".PRF", "C:\\quintar\\.PRF"},
    {".PRP", "C:\\quintar\\.PRP"},
    {".PLF", "C:\\quintar\\.PLF"},
    {".PLP", "C:\\quintar\\.PLP"},
    {".CNF", "C:\\quintar\\.CNF"},
    {".PGD", "C:\\quintar\\.PGD"},
    {".TNT", "C:\\quintar\\.TNT"},
    {".RAD", "C:\\quintar\\.RAD"},
    {".SCN", "C:\\quintar\\.SCN"},
    {".PCN", "C:\\quintar\\.PCN"},
    {".TCN", "C:\\quintar\\.TCN"},
    {"C:\\NEST\\", "C:\\NEST\\"},
    {".PTC", "C:\\quintar\\.PTC"},
};

// The leading slash joins the name to DataFolder(), which is used without one at its end.
const char* const PrefFileName = "/UNTITLED.QVR";
const char* const PrefBackupName = "/UNTITLED2.QVR";

// ---- Data folder

std::string dataFolder;
// Stands in for the HOME variable while it is not empty; SetDataFolderForTest sets it.
std::string testHome;

// Gives an empty string when HOME is not set, because building a std::string from a null pointer
// is undefined. UseFixedDataFolder tests for that empty result.
std::string HomeFolder() {
  if (!testHome.empty()) return testHome;
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

} // namespace

std::span<const prefs::FieldInfo> PrefFieldTable() {
  return PrefFields;
}

// The stored entry is 32 bytes without gaps: three 4-byte values at 0, 4 and 8, two 8-byte ones at
// 12 and 20, and a count at 28. A compiler may pad AccuracyEntry, so the fields are copied one by
// one rather than as a whole. Entry 3 starts 96 bytes into the log. The index is not checked here,
// so the caller must keep it inside the log.
AccuracyEntry GetAccuracyEntry(int i) {
  const uint8_t* p = PrefRec + AccuracyLog.offset + 32 * i;
  AccuracyEntry e;
  std::memcpy(&e.xError, p, 4);
  std::memcpy(&e.yError, p + 4, 4);
  std::memcpy(&e.bladeError, p + 8, 4);
  std::memcpy(&e.time, p + 12, 8);
  std::memcpy(&e.runningLength, p + 20, 8);
  std::memcpy(&e.checkCount, p + 28, 4);
  return e;
}

// Mirror of GetAccuracyEntry; the offsets in both must stay the same, as they are also the layout
// in the saved file.
void SetAccuracyEntry(int i, const AccuracyEntry& e) {
  uint8_t* p = PrefRec + AccuracyLog.offset + 32 * i;
  std::memcpy(p, &e.xError, 4);
  std::memcpy(p + 4, &e.yError, 4);
  std::memcpy(p + 8, &e.bladeError, 4);
  std::memcpy(p + 12, &e.time, 8);
  std::memcpy(p + 20, &e.runningLength, 8);
  std::memcpy(p + 28, &e.checkCount, 4);
}

// Works the folder out on first use. The reference is to the shared string, so its text changes
// when SelectDataFolder switches folders; copy it if the old path is still needed.
const std::string& DataFolder() {
  if (dataFolder.empty()) InitDataFolder();
  return dataFolder;
}

void InitDataFolder() {
  std::error_code ec;
  dataFolder = std::filesystem::current_path(ec).string();
  // The folder must not stay empty, since DataFolder takes empty to mean not yet set and the file
  // names would then start at the root.
  if (ec || dataFolder.empty()) dataFolder = ".";
  SelectDataFolder();
}

std::string FixedDataFolder() {
  return HomeFolder() + "/quintarw";
}

std::string FixedFolderOptionFile() {
  return HomeFolder() + "/.config/quintarw/fixed-data-folder";
}

// The option is on unless the first character of the line that is not a space or tab is '0'. So a
// missing file, a blank line and "1" all give true, while "0" and " 0" give false.
bool UseFixedDataFolder() {
  // Without a home the option path would begin at the root of the disk, so the fixed folder is
  // ruled out before the file is tried.
  if (HomeFolder().empty()) return false;
  platform::RtlFile f(platform::RtlFile::Kind::Text);
  // Drops a result code left by earlier file work, so the test after Reset sees just this open.
  // The other file routines here begin the same way.
  platform::IOResult();
  f.Assign(FixedFolderOptionFile());
  f.Reset(platform::RtlFile::Access::ReadOnly);
  if (platform::IOResult() != 0) return true;
  std::string line;
  f.ReadLine(line, 80);
  platform::IOResult();
  f.Close();
  platform::IOResult();
  size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos || line[start] != '0';
}

bool SetUseFixedDataFolder(bool on) {
  std::string path = FixedFolderOptionFile();
  std::error_code ec;
  // A failure here needs no check of its own: Rewrite then fails too, and the function returns
  // false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  platform::RtlFile f(platform::RtlFile::Kind::Text);
  platform::IOResult();
  f.Assign(path);
  f.Rewrite();
  if (platform::IOResult() != 0) return false;
  f.WriteLine(on ? "1" : "0");
  // The result of the write is kept before Close, because the next IOResult call reports on Close.
  // Both must succeed for true, since buffered text may not reach the disk until the file is
  // closed.
  bool ok = platform::IOResult() == 0;
  f.Close();
  return platform::IOResult() == 0 && ok;
}

// Switches in one direction. With the option off or the fixed folder absent, dataFolder keeps its
// value, so turning the option off during a run does not bring the starting folder back;
// InitDataFolder does that.
void SelectDataFolder() {
  if (!UseFixedDataFolder()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(FixedDataFolder(), ec)) dataFolder = FixedDataFolder();
}

// An empty folder makes the next DataFolder call work it out again. If the given home holds a
// "quintarw" folder and the option is on, the next SelectDataFolder replaces the folder given
// here.
void SetDataFolderForTest(const std::string& folder, const std::string& home) {
  dataFolder = folder;
  testHome = home;
}

// ---- Defaults

void DefaultColors() {
  // These fields stand in PrefFields without a default, so a colour taken out of this list would
  // get no default at all. Colours such as BackColour and ModelColour have theirs in the table,
  // and calling DefaultColors alone leaves them unchanged.
  static constexpr struct {
    prefs::ColourField field;
    uint32_t colour;
  } colours[] = {
      {Pref9801, 0xFFFF00},     {Pref9805, 0xFFFF00},   {Pref9809, 0xC0C0C0},
      {Pref9813, 0x0000FF},     {Pref9817, 0xC0C0C0},   {Pref9821, 0x008080},
      {Pref9825, 0x008000},     {LineColour, 0xFFFFFF}, {LuffColour, 0xFF0000},
      {LeechColour, 0x0000FF},  {Pref9841, 0},          {Pref9845, 0},
      {Pref9849, 0x008000},     {Pref9853, 0xC0C0C0},   {Pref9857, 0xC0C0C0},
      {WindowColour, 0xC0C0C0}, {Pref9865, 0x008000},   {Pref9869, 0x0000FF},
  };
  for (const auto& c : colours)
    c.field.set(c.colour);
  PrefRec[224] = 0;
}

// Sets the table's defaults first and then what the table cannot express, such as paths, pen 1 and
// the custom colours. The record is not cleared beforehand: fields with no default here, for
// example FlawTable, keep their bytes. The fabric, the cut list and the join settings are reset
// too, so this does more than restore the preferences.
void DefaultPrefs() {
  DefaultColors();
  prefs::ApplyDefaults(PrefFields, PrefRec);
  for (int k = 0; k < DocKindCount; ++k) {
    // The entry for this kind holds null pointers, which must not reach set; its slots are filled
    // after the loop.
    if (k == 4) continue;
    DocExtensionSlot(k).set(DocKindDefaults[k].extension);
    DocPathSlot(k).set(DocKindDefaults[k].path);
  }
  // Asking for the data folder here may be what first sets it. A folder /home/u/quintarw puts
  // /home/u/quintarw/UNTITLED.PST in the path slot, and the extension slot gets the same full
  // path, cut to 79 characters.
  std::string fabricFile = DataFolder() + "/UNTITLED.PST";
  DocPathSlot(4).set(fabricFile);
  DocExtensionSlot(4).set(fabricFile.substr(0, 79));
  PenXOffset(1).set(0);
  PenYOffset(1).set(0);
  PenName(1).set("default");
  for (int i = 0; i < Pref10639.count; ++i)
    Pref10639.item(i).set("00000000");
  // The count of the first list drives both, so CustomColours2 must hold at least as many items as
  // CustomColours1. The special entries below have to follow the loop, which would otherwise
  // overwrite them.
  for (int i = 0; i < CustomColours1.count; ++i) {
    CustomColours1.item(i).set("00000000");
    CustomColours2.item(i).set("00000000");
  }
  CustomColours1.item(14).set("0000AC00");
  CustomColours1.item(15).set("00008A8A");
  CustomColours2.item(15).set("00ACACAC");
  // Marks when this record was made; a preferences file loaded later that reaches this field
  // replaces it with its own time.
  CreatedTime.set(platform::NowAsDateTime());
  // Without this, a save after a reset would keep the length of a longer file read earlier.
  PrefSize = PrefDefaultSize;
  DefaultFabric();
  FabricSize = FabricOldSize;
  KillCutList();
  AngleLimit = 5.0;
  AngleLimitTan = 0;
  AllJoins = 0;
}

// ---- The preferences file

namespace {

// Opens an existing file for reading and writing; a read-only one is opened for reading
// only when `readOnlyToo` is set, so that reading leaves the file's mode as the user set it
// (a save then reports that it cannot replace the file). Leaves the code in FileError.
bool OpenPrefsFile(platform::RtlFile& f, const std::string& path, bool readOnlyToo) {
  platform::IOResult();
  f.Assign(path);
  f.Reset(platform::RtlFile::Access::ReadWrite);
  int code = platform::IOResult();
  if (code != 0 && DebugOn()) DebugWarn("access denied");
  // The second try is for a refused open alone. A missing file goes straight back with its code,
  // which lets the caller turn to the backup.
  if (code == platform::ioAccessDenied && readOnlyToo) {
    f.Reset(platform::RtlFile::Access::ReadOnly);
    code = platform::IOResult();
  }
  FileError = code;
  return code == 0;
}

// Copies the file over the front of PrefRec. A file shorter than the record leaves the fields
// beyond its end at their present values, which is how fields added since it was written get their
// defaults.
void LoadRawPrefs(platform::RtlFile& f) {
  int64_t size = f.FileSize();
  // A size that cannot be found counts as an empty file, and a longer file is cut to the record so
  // the read cannot run past PrefRec.
  if (size < 0) size = 0;
  if (size > PrefRecSize) size = PrefRecSize;
  f.BlockRead(PrefRec, static_cast<size_t>(size));
  FileError = platform::IOResult();
  // Set after the read, which has just put the file's own platform and version over them.
  PlatformAtLoad.set(LinuxPlatformId);
  VersionText.set(ProgramVersionText);
  VersionDate.set(ProgramVersionDate);
  // A short file grows to PrefDefaultSize at the next save, while a longer one keeps its length up
  // to PrefRecSize. The cast needs PrefRecSize to fit in 16 bits.
  PrefSize = static_cast<uint16_t>(size <= PrefDefaultSize ? PrefDefaultSize : size);
}

// True means that the whole file was read. An empty file also gives true, with no bytes, so a
// caller that needs content must test for that itself.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  platform::RtlFile f(platform::RtlFile::Kind::Binary);
  platform::IOResult();
  f.Assign(path);
  f.Reset(platform::RtlFile::Access::ReadOnly);
  if (platform::IOResult() != 0) return false;
  int64_t size = f.FileSize();
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  size_t got = bytes.empty() ? 0 : f.BlockRead(bytes.data(), bytes.size());
  // Judged before Close, so that trouble in closing a file that was just read does not spoil a
  // good result.
  bool ok = platform::IOResult() == 0 && got == bytes.size();
  f.Close();
  platform::IOResult();
  return ok;
}

// The record as it is stored: the table length without the skew correction, and the
// reserved fields that are always written as 0.
std::vector<uint8_t> StoredPrefs() {
  std::vector<uint8_t> bytes(PrefRecSize);
  std::memcpy(bytes.data(), PrefRec, PrefRecSize);
  // Changes the copy, not PrefRec, so the running program goes on with the shortened table. With
  // 29895 in memory and a correction of 105, the file gets 30000.
  TableLength.set(bytes.data(), static_cast<uint16_t>(TableLength.get() + SkewCorrection));
  Pref76.set(bytes.data(), 0);
  Pref15364.set(bytes.data(), 0);
  // Shortened last, because the sets above write at fixed offsets that must lie inside the buffer.
  bytes.resize(std::min<int>(PrefSize, PrefRecSize));
  return bytes;
}

const char* const ResetNotice =
    "This will reset all your preferences to default values.\r"
    "IMPORTANT NOTE: If you are using a cutter, the gap between the pen and the blade will "
    "change.\r"
    "   You will need to set that in \"Hardware\" from \"setup\" from the \"Plot\" menu.";

} // namespace

// Reading returns false when neither file could be opened. Nothing is then put into PrefRec, so
// the defaults must already be there. Writing returns whether the main file was written, whatever
// happened to the backup.
bool ReadWritePrefsFile(bool read) {
  // Looks again before each read or write, so a fixed folder created since the start is picked up.
  SelectDataFolder();
  std::string mainPath = DataFolder() + PrefFileName;
  std::string backupPath = DataFolder() + PrefBackupName;
  if (read) {
    platform::RtlFile f(platform::RtlFile::Kind::Binary);
    if (OpenPrefsFile(f, mainPath, true)) {
      LoadRawPrefs(f);
      f.Close();
      platform::IOResult();
      return true;
    }
    std::error_code ec;
    if (!std::filesystem::exists(backupPath, ec)) {
      ShowMsg("Was unable to read your preferences file and so will create a default.");
      ShowMsg(ResetNotice);
      return false;
    }
    ShowMsg("Unable to read the preferences file.  Will try to read a backup of the preferences "
            "file.");
    // The backup is not retried as read-only, so one that refuses writing counts as unreadable.
    if (OpenPrefsFile(f, backupPath, false)) {
      LoadRawPrefs(f);
      ShowMsg("Backup read successfully.");
      f.Close();
      platform::IOResult();
      return true;
    }
    ShowMsg("Was unable to read the backup.  So will create a default preferences file.");
    ShowMsg(ResetNotice);
    return false;
  }

  // The backup keeps the last good file, so that a save that fails half-way still leaves
  // one readable copy; only the very first save writes the new bytes to both.
  std::vector<uint8_t> previous;
  // A main file that is empty or could not be read in full counts as none. It is then not copied
  // over the backup, and the new bytes go to both files.
  bool havePrevious = ReadWholeFile(mainPath, previous) && !previous.empty();
  // Has to come before StoredPrefs, which takes its copy of the record at that moment.
  PlatformAtSave.set(LinuxPlatformId);
  std::vector<uint8_t> bytes = StoredPrefs();
  // The old content must be in the backup before the main file is overwritten.
  if (havePrevious) WriteWholeFile(backupPath, previous.data(), previous.size());
  int code = WriteWholeFile(mainPath, bytes.data(), bytes.size());
  if (!havePrevious) WriteWholeFile(backupPath, bytes.data(), bytes.size());
  if (code != 0) ShowSettingsSaveFailure("preferences", mainPath, code);
  return code == 0;
}

// ---- Validation

bool IsCutter() {
  return IsCutter(CurrentMachine());
}

bool IsHotKnife() {
  return IsHotKnife(CurrentMachine());
}

// Moves a colour away from middle grey. It acts when at least two channels lie within 6 of 128 and
// the three distances add up to less than 21. Each channel then becomes 135 or 121, whichever side
// of 128 it is on: 0x808080 gives 0x878787 and 0x7F8080 gives 0x798787. The result is 7 away in
// each channel, so a second call leaves it alone. 0xC0C0C0 passes unchanged.
uint32_t AvoidMidGrey(uint32_t colour) {
  int c[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF)};
  int near = 0;
  int distance = 0;
  for (int v : c) {
    if (std::abs(v - 128) <= 6) ++near;
    distance += std::abs(v - 128);
  }
  if (near < 2 || distance >= 21) return colour;
  // The top byte is not part of the three channels and is carried over.
  uint32_t result = colour & 0xFF000000u;
  for (int i = 0; i < 3; ++i)
    result |= static_cast<uint32_t>(c[i] >= 128 ? 135 : 121) << (8 * i);
  return result;
}

namespace {

// The ranges the plot, hardware, display and shape-editor dialogs allow, so that a damaged
// file cannot hand a job a park place off the table, a scale of thousands or a choice that
// indexes past its list. Values outside become the nearest end of their range.
void CheckPrefRanges() {
  // Real-valued fields with their lowest and highest value; an XScale of 5000 becomes 40.
  static constexpr struct {
    prefs::RealField field;
    double min;
    double max;
  } reals[] = {
      {XScale, 0.1, 40},
      {YScale, 0.1, 40},
      {SkewAngle, -5, 5},
      {ZOffset, -1000, 1000},
      {CentreOffset, -200, 200},
      {LMarkDistance, 0, 1000},
      {OutwardDistance, 0, 500},
      {CheckMarkMinSide, 0, 1e6},
      {CheckMarkMinimum, 0, 1e6},
      {ParkX, 0, 1},
      {ParkY, 0, 1},
      {Transparency, 0, 1},
      {AmbientLight, 0, 1},
  };
  for (const auto& r : reals)
    prefs::ClampField(r.field, r.min, r.max);
  PenCount.set(std::clamp(PenCount.get(), 1, MaxPens));
  // Pens are numbered from 1. The offsets are checked up to MaxPens and not just PenCount, so
  // raising the count later does not bring in an unchecked pen.
  for (int i = 1; i <= MaxPens; ++i) {
    PenXOffset(i).set(std::clamp(PenXOffset(i).get(), -100.0, 100.0));
    PenYOffset(i).set(std::clamp(PenYOffset(i).get(), -100.0, 100.0));
  }
  CheckMarkCount.set(std::clamp<int16_t>(CheckMarkCount.get(), 1, 30));
  // Choices are treated differently from measures: a value outside the list goes back to the first
  // choice, so 7 becomes 0 and not 2.
  if (ShapeCoordinateSystem.get() > 2) ShapeCoordinateSystem.set(0);
  for (prefs::LongField choice : {RotateOriginPref, CornerKindPref, CornerMeasurePref})
    if (choice.get() < 0 || choice.get() > 2) choice.set(0);
}

} // namespace

// Brings a loaded record into the ranges the program works with and copies the font settings to
// DialogFont. It changes memory alone; the corrected values reach the file at the next save.
void CheckPrefs() {
  if (DialogFontSize.get() < 8 || DialogFontSize.get() > 14) DialogFontSize.set(12);
  DialogFont.charset = DialogFontCharset.get();
  DialogFont.size = DialogFontSize.get();
  DialogFont.bold = DialogFontBold.get() != 0;
  // Tests the raw length byte, because get() would cap a damaged length and return the text as if
  // it were good. The record keeps its bytes; just DialogFont gets the replacement.
  DialogFont.name = PrefRec[DialogFontName.offset] > 49 ? "Calibri" : DialogFontName.get();

  WindowColour.set(AvoidMidGrey(WindowColour.get()));
  BackColour.set(AvoidMidGrey(BackColour.get()));
  // Set afresh on each check, so a value saved in the file has no effect after the start.
  DisplayFlag.set(0);
  if (MachineType.get() > 24) MachineType.set(0);
  const bool plexo = CurrentMachine() == MachineKind::Plexo;
  // Must come before CheckPrefRanges, whose lower limit is also 0.1. A stored 0 becomes 5.33 on a
  // cutter here; after the range check it would already be 0.1 and this test would not see it.
  if (XScale.get() < 0.1) XScale.set(IsCutter() ? 5.33 : plexo ? 7.8 : 5.0);
  if (YScale.get() < 0.1) YScale.set(IsCutter() ? 5.7 : plexo ? 8.0 : 5.0);
  CheckPrefRanges();
  // Needs the PenCount that CheckPrefRanges has just limited: with 2 pens, a current pen of 5
  // becomes 1.
  if (CurrentPen.get() < 1 || CurrentPen.get() > PenCount.get()) CurrentPen.set(1);
  // A narrower rule for hot knives, on top of the general range of -1000 to 1000.
  if (IsHotKnife() && ZOffset.get() < 0) ZOffset.set(0);
  ShapeEditorMode.set(std::clamp(ShapeEditorMode.get(), 0, 2));
  NoEndOfJobHoming.set(0);

  // Running a version at least as new as the last one seen records it and restarts the warnings.
  // An older one warns while the count is 0 to 4, five times if the count is saved between runs,
  // and announces the last at 4.
  if (ProgramVersion >= VersionSeen.get()) {
    VersionSeen.set(ProgramVersion);
    VersionWarnings.set(0);
  } else if (VersionWarnings.get() < 5) {
    ShowMsg("This is an older version of the software than you normally use.");
    if (VersionWarnings.get() == 4)
      ShowMsg("This is the last time the version warning will be displayed.");
    VersionWarnings.set(VersionWarnings.get() + 1);
  }
}

// The false given to save means write, as in ReadWritePrefsFile. The loop has no limit on tries; a
// false from run ends it.
bool RunUntilSaved(const std::function<bool()>& run, bool (*save)(bool)) {
  while (run())
    if (save(false)) return true;
  return false;
}

void NewVersionColourReset() {
  // The flag's default is 0, so a fresh record goes through this once as well. These colours then
  // replace the defaults where they differ, such as LeechColour, which goes from 0x0000FF to
  // 0x00FFFF.
  if (ColoursResetDone.get() != 0) return;
  ShowMsg("resetting colour and font preferences for new version");
  WindowColour.set(0xC0C0C0);
  LuffColour.set(0xFF0000);
  LeechColour.set(0x00FFFF);
  LineColour.set(0xFFFFFF);
  ShapeEditorLineColour.set(0x008C00);
  ShapeEditorGroupColour.set(0xDC00DC);
  // Set before the save so that it is in the file; if the save fails, the reset runs again at the
  // next start.
  ColoursResetDone.set(1);
  ReadWritePrefsFile(false);
}

// Takes the distance that a skewed table width covers lengthwise off the table length, or puts it
// back. With a width of 3000 and an angle of 2 degrees, 3000 * sin(2°) rounds to 105, so 30000
// becomes 29895. Subtracting twice in a row would lose the first correction. Adding works the
// distance out anew from the angle and width, so put it back before changing either.
void SkewAdjustTableLength(bool subtract) {
  double skew = std::abs(SkewAngle.get()) * std::numbers::pi / 180.0;
  long d = std::lround(TableWidth.get() * std::sin(skew));
  int length = TableLength.get();
  if (subtract) {
    // Never below zero: the stored length is this plus the correction, and must come back.
    d = std::min<long>(d, length);
    TableLength.set(static_cast<uint16_t>(length - d));
    SkewCorrection = static_cast<uint16_t>(d);
  } else {
    // The length is stored in 16 bits, so the sum is held at 65535; without this limit it would
    // wrap round to a small number.
    d = std::min<long>(d, 65535 - length);
    TableLength.set(static_cast<uint16_t>(length + d));
    SkewCorrection = 0;
  }
}

// ---- The option word

namespace {
// The position in this array is the bit number in MachineOptions. The word is saved, so changing
// the order would give existing files other options; a new one goes at the end.
const prefs::ByteField OptionBytes[9] = {LMarkOption,        VacuumOption,     FramingOption,
                                         NegativeHomeOption, NegativeXOption,  KnifeUpSensorOption,
                                         PneumaticPen,       FabricToRailSide, StraightBlade};
}

// A nonzero byte counts as on. With LMarkOption and NegativeXOption on, bits 0 and 4 give 17. The
// word is built from zero, so bits above the ninth are cleared.
void PackOptions() {
  uint16_t word = 0;
  for (int i = 0; i < 9; ++i)
    if (OptionBytes[i].get() != 0) word |= static_cast<uint16_t>(1u << i);
  MachineOptions.set(word);
}

// Sets each byte to 0 or 1, so the word overrides what the bytes held before. Bits above the ninth
// are ignored.
void UnpackOptions() {
  uint16_t word = MachineOptions.get();
  for (int i = 0; i < 9; ++i)
    OptionBytes[i].set((word >> i) & 1u);
}

// ---- The record inside another file

void ReadWritePrefsBlock() {
  // The block is a 16-bit length followed by that many bytes, and FileReading chooses the
  // direction. Reading changes neither PrefSize nor SkewCorrection, and the table length it brings
  // in is the full one.
  if (FileReading) {
    uint16_t length = 0;
    ReadWriteWord(length);
    // Without a good length the record is left as it was.
    if (FileError != 0) return;
    // A report from a newer program may hold more than this record: the rest is passed over.
    uint16_t fits = std::min<uint16_t>(length, PrefRecSize);
    // A block shorter than the record replaces its front and leaves the rest, as loading the file
    // does.
    ReadWriteBlock(PrefRec, fits);
    if (length > fits) {
      // These bytes must still be read, or whatever follows the block would start in the wrong
      // place. A length 40 beyond PrefRecSize reads 40 bytes here.
      std::vector<uint8_t> rest(length - fits);
      ReadWriteBlock(rest.data(), static_cast<uint16_t>(rest.size()));
    }
    return;
  }
  // The block takes the same form as the preferences file, with the skew correction added back.
  std::vector<uint8_t> bytes = StoredPrefs();
  auto length = static_cast<uint16_t>(bytes.size());
  ReadWriteWord(length);
  ReadWriteBlock(bytes.data(), length);
}

namespace {

// InstallationPaths and RestoreInstallationPaths both walk this array after the document kinds,
// which keeps the positions in the list matched.
const prefs::StringField<255> FurtherPaths[] = {NestExportPath, FibreLayoutPath, BoatCoverPath};

} // namespace

std::vector<std::string> InstallationPaths() {
  std::vector<std::string> paths;
  for (int k = 0; k < DocKindCount; ++k)
    paths.push_back(DocPathSlot(k).get());
  for (const auto& field : FurtherPaths)
    paths.push_back(field.get());
  return paths;
}

// Takes the paths in the order InstallationPaths gave them. A list that is too short leaves the
// remaining paths as they are, and an empty one changes nothing.
void RestoreInstallationPaths(const std::vector<std::string>& paths) {
  size_t i = 0;
  for (int k = 0; k < DocKindCount && i < paths.size(); ++k)
    DocPathSlot(k).set(paths[i++]);
  for (const auto& field : FurtherPaths)
    if (i < paths.size()) field.set(paths[i++]);
}

// Replaces whatever the list held and does not touch the record. The letter comes from the
// position, so entry 9 is "ColorJ=FF0000".
void SetCustomColors(std::vector<std::string>& list) {
  static const char* const colours[16] = {
      "000000", "800000", "008000", "808000", "000080", "800080", "008080", "C0C0C0",
      "808080", "FF0000", "00FF00", "FFFF00", "0000FF", "FF00FF", "00FFFF", "FFFFFF"};
  list.clear();
  for (int i = 0; i < 16; ++i)
    list.push_back(std::string("Color") + static_cast<char>('A' + i) + "=" + colours[i]);
}

// Needs DefaultPrefs to have run, since a failed load is not acted on here and the defaults then
// stand. CheckPrefs comes before the skew step because it limits the angle to 5 degrees either
// way. The skew step runs once, at the end, on the loaded full length.
void ReadStartupSettings() {
  ReadWritePrefsFile(true);
  ReadWriteCutListFile(true);
  ReadWriteFabricFile(true);
  Pref9873.set(0);
  CheckPrefs();
  NewVersionColourReset();
  SkewAdjustTableLength(true);
}
