/*
 * Keeps the fabric settings as a block of raw bytes that typed fields view at fixed offsets, and
 * the table joins as a linked list, and moves both between memory and disk. Apart from the save of
 * a fabric file, transfers go through the shared BinFile, with FileReading choosing the direction,
 * so one routine describes a format for loading and saving alike. They do nothing while FileError
 * is set, so an open must succeed first and the outcome is tested at the end. A fabric file read
 * is followed by CheckFabric, which fills in and limits values. The service report is built as
 * texts from the preference record.
 */
#include "core/FabricData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "core/Filing.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "platform/files/RtlFile.h"

uint8_t FabricRec[FabricRecSize];
uint16_t FabricSize = FabricOldSize;

JoinNode* CutList = nullptr;
double AngleLimit = 5.0;
// Does not match AngleLimit until UpdateAngleLimitTan has run; run it again after each change of
// the angle.
double AngleLimitTan = 0;
uint8_t AllJoins = 0;

namespace {

// The field's identifier also becomes its name in the table, so renaming a field renames its
// entry.
#define D(f, v) prefs::Entry(#f, f, true, v)

// Listed in the order of the record's offsets. Some defaults differ from what CheckFabric gives a
// file without straight blade settings: RotaryCuspAngle is 15 here and 20 there.
constexpr prefs::FieldInfo FabricFields[] = {
    D(FabricComment1, "Place your comments here."),
    D(FabricComment2, "And here."),
    D(FabricComment3, ""),
    D(FabricComment4, ""),
    D(MoveSpeed, 600),
    D(PenSpeed, 600),
    D(RotarySpeed, 600),
    D(Fabric1030, 100),
    D(Fabric1032, 100),
    D(PenDelay, 300),
    D(RotaryDelay, 100),
    D(Fabric1038, 1000),
    D(Fabric1040, 2000),
    D(Fabric1042, 0.1),
    D(Fabric1048, 0.1),
    D(Fabric1054, 0.1),
    D(Fabric1060, 0.1),
    D(Fabric1066, 0.1),
    D(FabricWidth, 914.4),
    D(Fabric1078, 1.0),
    D(FrameFactor, 1.0),
    D(PenLift, 5.0),
    D(EdgeShift, 0),
    D(PlotSectionLength, 0),
    D(CutSectionLength, 100000),
    D(AccelStep, 0),
    D(RotaryStartUnder, 0),
    D(RotaryEndUnder, 0),
    D(RotaryKnifeLift, 0),
    D(WarnBeforeCutting, 0),
    D(StopRate, 0),
    D(PanelGap, 0),
    D(BounceDown, 0),
    D(BounceDownValue, 30),
    D(Fabric1146, 0),
    D(Fabric1147, 1.0),
    D(ZHomeAngle, 0),
    D(BounceUp, 0),
    D(BounceUpValue, 30),
    D(AccelHalf, 0),
    D(RadiusCompensation, 0),
    D(Fabric1164, 0),
    D(PenCuspAngle, 15),
    D(StraightCuspAngle, 15),
    D(RotaryCuspAngle, 15),
    D(RotaryMinRadius, 20),
    D(StraightMinRadius, 5),
    D(StraightKnifeLift, 0),
    D(StraightStartUnder, 0),
    D(StraightEndUnder, 0),
    D(StraightSpeed, 600),
    D(StraightDelay, 100),
    D(PenSmoothing, 1),
    D(RotarySmoothing, 5),
    D(StraightSmoothing, 3),
    D(RotaryExtraUnder, 0),
    D(StraightExtraUnder, 0),
    D(FabricComment5, ""),
};

#undef D

// Opens an existing file for reading and writing, or a read-only one for reading only, so
// that reading the settings never changes a file's mode. No message: a missing file simply
// leaves the defaults.
bool OpenForUpdate(const std::string& path, bool warnAccessDenied) {
  // Takes any code an earlier operation left behind, so that the one read below belongs to this
  // open.
  platform::IOResult();
  BinFile.Assign(path);
  BinFile.Reset(platform::RtlFile::Access::ReadWrite);
  int code = platform::IOResult();
  if (code == platform::ioAccessDenied) {
    if (warnAccessDenied && DebugOn()) DebugWarn("access denied");
    BinFile.Reset(platform::RtlFile::Access::ReadOnly);
    code = platform::IOResult();
  }
  // A successful open sets this to 0, which is what lets the ReadWrite routines transfer again
  // after an earlier failure.
  FileError = code;
  return code == 0;
}

// Reads a block's bytes that do not fit the record, so that the fields after it are read
// from their own place.
void SkipBytes(uint16_t count) {
  if (count == 0) return;
  // The bytes are read and dropped through the normal transfer, so a failure here reaches
  // FileError like any other.
  std::vector<uint8_t> rest(count);
  ReadWriteBlock(rest.data(), count);
}

// For 5 degrees this stores about 0.0875. At 90 degrees the cosine is about 6e-17, within the
// 0.0001 limit, so that tiny number is stored in place of a huge tangent.
void UpdateAngleLimitTan() {
  double r = AngleLimit * std::numbers::pi / 180.0;
  double c = std::cos(r);
  AngleLimitTan = std::abs(c) <= 0.0001 ? c : std::tan(r);
}

// Filled from the globals before either direction starts: a save sends these values, a load
// overwrites them here and leaves the globals alone until the last join is in.
struct CutHeader {
  double angleLimit;
  uint8_t allJoins;
};

// Takes 60 bytes: a 6-byte real, two single bytes, two 2-byte integers and eight spare reals. The
// spares hold the place of the joins that follow, so a new field has to be taken out of them.
void ReadWriteCutHeader(CutHeader& h) {
  ReadWriteReal(h.angleLimit);
  ReadWriteByte(h.allJoins);
  uint8_t spare = 0;
  ReadWriteByte(spare);
  ReadWriteSpareIntegers(2);
  ReadWriteSpareReals(8);
}

// Takes 49 bytes: the switch, two reals and six spare reals. With its marker word a join fills 51
// bytes, so a cut list file of three joins is 4 + 60 + 153 + 2 = 219 bytes long.
void ReadWriteJoin(JoinNode& n) {
  ReadWriteByte(n.AcrossTable);
  ReadWriteReal(n.JoinPosition);
  ReadWriteReal(n.JoinTolerance);
  ReadWriteSpareReals(1);
  ReadWriteSpareReals(5);
}

// The link is read before its node is deleted. The caller's pointer still holds the old address
// afterwards, so a list in use is emptied through KillCutList, which also clears CutList.
void FreeJoins(JoinNode* list) {
  while (list != nullptr) {
    JoinNode* next = list->next;
    delete list;
    list = next;
  }
}

// The joins of a file or block, header first. Reading builds them apart from the list in
// use and hands them over only when the whole of them was read: a damaged file leaves the
// joins, the angle limit and the switch as they were. Each join read goes to the front, so
// every load and save reverses their order in the file. `replace` empties the list first.
void ReadWriteCutData(bool replace) {
  CutHeader header{AngleLimit, AllJoins};
  if (!FileReading) {
    ReadWriteCutHeader(header);
    // A save refreshes the tangent too, in case AngleLimit was changed since it was last worked
    // out.
    UpdateAngleLimitTan();
    for (JoinNode* n = CutList; n != nullptr; n = n->next) {
      // Each join is announced by a marker of 1, since the file holds no count; the 0 after the
      // loop ends the list.
      uint16_t one = 1;
      ReadWriteWord(one);
      ReadWriteJoin(*n);
    }
    uint16_t end = 0;
    ReadWriteWord(end);
    return;
  }
  ReadWriteCutHeader(header);
  JoinNode* read = nullptr; // newest first, as the list keeps them
  JoinNode* oldest = nullptr;
  for (;;) {
    // Starts at 0 so that a failed read cannot look like another join. Any other value read counts
    // as one.
    uint16_t marker = 0;
    ReadWriteWord(marker);
    if (FileError != 0 || marker == 0) break;
    // Read on the stack and copied to the heap only when whole, so a join cut short leaves nothing
    // of its own to free.
    JoinNode join;
    ReadWriteJoin(join);
    if (FileError != 0) break;
    join.next = read;
    read = new JoinNode(join);
    // The first join read becomes the tail of the new chain. Remembering it lets the existing list
    // be hung on behind without a walk.
    if (oldest == nullptr) oldest = read;
  }
  if (FileError != 0) {
    FreeJoins(read);
    return;
  }
  // Has to come before the linking below: it sets CutList to null, so the new tail ends the list
  // instead of pointing at freed nodes. Without it, a file holding A, B, C read over a list X
  // gives C, B, A, X.
  if (replace) KillCutList();
  if (oldest != nullptr) {
    oldest->next = CutList;
    CutList = read;
  }
  AngleLimit = header.angleLimit;
  AllJoins = header.allJoins;
  UpdateAngleLimitTan();
}

// Fixed-point text as the report shows numbers, whatever the locale.
std::string Fixed(double x, int decimals) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  // The largest double has 309 digits before the point, so with a sign and the few decimals asked
  // for here the text fits, and the result's error code need not be looked at.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// Text already at the width or beyond is not cut, so a long number pushes the later columns right.
void PadTo(std::string& s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
}

// A stored date-time (days since 30 December 1899, the time as the fraction) as
// "dd/mm/yyyy hh:nn:ss"; a time of exactly midnight shows the date alone.
std::string DateTimeText(double dt) {
  // Keeps NaN and infinity away from llround, and bounds the day count so that the milliseconds
  // fit easily in 64 bits.
  if (!std::isfinite(dt) || std::abs(dt) > 3e6) return "";
  // Rounded to whole milliseconds before the split, so a time a hair before midnight becomes the
  // next day and never 24:00:00.
  auto ms = static_cast<int64_t>(std::llround(dt * 86400000.0));
  // Divides rounding down, also below zero, which keeps msOfDay between 0 and 86399999. For -0.25
  // the day is -1 and msOfDay 64800000.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t msOfDay = ms - days * 86400000;
  // Civil date from a day count (days since 1 March 0000 form).
  int64_t z = days - 25569 + 719468; // 25569: 30 December 1899 to 1 January 1970
  // An era is 400 years, 146097 days. The shift for negative z makes this round down too, so doe
  // is never negative.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the year that began the March before, so they belong to the next
  // calendar year.
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", static_cast<int>(d), static_cast<int>(m),
                        static_cast<int>(y));
  std::string text(buf, n);
  // Tested in milliseconds: half a second past midnight still prints " 00:00:00".
  if (msOfDay != 0) {
    int64_t s = msOfDay / 1000;
    n = std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(s / 3600),
                      static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    text.append(buf, n);
  }
  return text;
}

} // namespace

std::span<const prefs::FieldInfo> FabricFieldTable() {
  return FabricFields;
}

void DefaultFabric() {
  prefs::ApplyDefaults(FabricFields, FabricRec);
}

// The order matters. A StraightSpeed of 0 marks a file without straight blade settings and has to
// be seen before the limits below are applied, since they do not admit 0 and would hide the mark.
void CheckFabric() {
  if (FrameFactor.get() > 1) FrameFactor.set(1.0);
  // A length below 1 gets the table's default and not the nearest limit, so 0 comes to mean one
  // very long section.
  if (CutSectionLength.get() < 1) CutSectionLength.set(100000);
  if (StraightSpeed.get() == 0) { // a file from before the straight blade
    // The straight blade starts at the rotary knife's speed, which such a file does hold. The
    // other fields set here lie at offset 1166 or beyond.
    StraightSpeed.set(RotarySpeed.get());
    PenCuspAngle.set(15);
    StraightKnifeLift.set(0);
    StraightStartUnder.set(0);
    StraightEndUnder.set(0);
    StraightDelay.set(100);
    RotaryCuspAngle.set(20);
    StraightCuspAngle.set(20);
    RotaryMinRadius.set(15);
    StraightMinRadius.set(5);
    PenSmoothing.set(3);
    RotarySmoothing.set(4);
    StraightSmoothing.set(3);
    RotaryExtraUnder.set(0);
    StraightExtraUnder.set(0);
  }
  // The ranges the plot options dialogs allow, so that a damaged file cannot give a job a
  // frame of almost no length (one that runs for ever), a speed of 0 or a lift wider than
  // any table. The speeds take the widest limits of any machine; the job checks its own.
  static constexpr struct {
    fabric::RealField field;
    double min;
    double max;
  } reals[] = {
      {PenCuspAngle, 1, 50},
      {StraightCuspAngle, 1, 50},
      {RotaryCuspAngle, 1, 50},
      {RotaryMinRadius, 0, 200},
      {StraightMinRadius, 0, 200},
      {StraightKnifeLift, -10, 1000},
      {StraightStartUnder, -100, 100},
      {StraightEndUnder, -100, 100},
      {RotaryExtraUnder, 0, 100},
      {StraightExtraUnder, 0, 100},
      {FrameFactor, 0.01, 1},
      {FabricWidth, 0, 100000},
      {Fabric1078, 0, 1000},
      {PenLift, -10, 1000},
      {EdgeShift, 0, 1000},
      {PlotSectionLength, 0, 100000},
      {CutSectionLength, 0, 100000},
      {RotaryStartUnder, -20, 100},
      {RotaryEndUnder, -20, 100},
      {RotaryKnifeLift, -10, 1000},
      {PanelGap, 0, 1000},
      {ZHomeAngle, 45 - 1000, 1000000 - 1000},
  };
  for (const auto& r : reals)
    prefs::ClampField(r.field, r.min, r.max);
  static constexpr struct {
    fabric::WordField field;
    uint16_t min;
    uint16_t max;
  } words[] = {{StraightSpeed, 10, 2000}, {StraightDelay, 0, 2000},  {PenSmoothing, 1, 5},
               {RotarySmoothing, 1, 5},   {StraightSmoothing, 1, 5}, {MoveSpeed, 10, 2000},
               {PenSpeed, 10, 2000},      {RotarySpeed, 10, 2000},   {PenDelay, 0, 4000},
               {RotaryDelay, 0, 4000},    {BounceDownValue, 0, 200}, {BounceUpValue, 0, 200}};
  for (const auto& w : words)
    prefs::ClampField(w.field, w.min, w.max);
  // An unknown choice goes back to the default 0 instead of to the nearest limit.
  if (StopRate.get() > 2) StopRate.set(0);
  // The two fields together count half steps, at most 4. AccelStep 2 alone gives 4 and stays; with
  // AccelHalf set it gives 5, and both are cleared.
  if (2 * AccelStep.get() + (AccelHalf.get() != 0 ? 1 : 0) > 4) {
    AccelStep.set(0);
    AccelHalf.set(0);
  }
}

// Reading changes the record in place. When the file cannot be opened, the record is left alone
// and CheckFabric is not run.
bool ReadWriteFabricFile(bool read) {
  std::string path = FabricFileName.get();
  if (read) {
    if (!OpenForUpdate(path, true)) return false;
    bool ok = false;
    int32_t size = 0;
    CurrentFileSize(size);
    if (size < FabricMinFileSize) {
      ShowMsg("unable to read Fabric file");
    } else {
      // A file longer than the record is read only up to its 1992 bytes. After a shorter one, the
      // fields past its end keep what the record held before: 1300 bytes leave everything from
      // offset 1300 on unchanged.
      auto count = static_cast<uint16_t>(std::min(size, FabricRecSize));
      FileReading = true;
      ReadWriteBlock(FabricRec, count);
      FabricSize = count <= FabricOldSize ? FabricOldSize : count;
      // Taken before the close, which puts its own result in FileError.
      ok = FileError == 0;
    }
    CloseBinFile();
    // Run even after a failed read, because part of the block may already be in the record.
    CheckFabric();
    return ok;
  }
  // The whole record is written whatever FabricSize says. This goes through a file of its own, so
  // FileReading plays no part.
  FileError = WriteWholeFile(path, FabricRec, FabricRecSize);
  if (FileError == platform::ioFileNotFound || FileError == platform::ioPathNotFound)
    ShowMsg("The following file/folder is not valid: \"" + path +
            "\".  Use \"Save As...\" from the \"Plot Options\" dialogue to specify a valid name.");
  // A file that is not there yet was refused by its folder: that is the fault to name.
  else if (FileError == platform::ioAccessDenied && std::filesystem::exists(path))
    ShowMsg("This file is read-only and cannot be overwritten: \"" + path + "\"");
  else if (FileError != 0)
    ShowSettingsSaveFailure("fabric settings", path, FileError);
  return FileError == 0;
}

// Carries the record inside another format, so BinFile must be open and FileReading set by the
// caller. The layout is the file name, a length word and the record's bytes.
void ReadWriteFabricBlock() {
  std::string name = FabricFileName.get();
  ReadWriteString(name);
  if (FileReading && FileError == 0) FabricFileName.set(name);
  uint16_t length = FabricRecSize;
  ReadWriteWord(length);
  if (!FileReading) {
    ReadWriteBlock(FabricRec, FabricRecSize);
    return;
  }
  if (FileError != 0) return;
  // A stored length of 2100 reads 1992 bytes and skips 108, so what follows is found in its place.
  // A length of 1492 leaves the last 500 bytes of the record as they were.
  uint16_t fits = std::min<uint16_t>(length, FabricRecSize);
  ReadWriteBlock(FabricRec, fits);
  SkipBytes(length - fits);
}

void KillCutList() {
  FreeJoins(CutList);
  CutList = nullptr;
}

bool ReadWriteCutListFile(bool read) {
  std::string path = DataFolder() + "/UNTITLED.CUT";
  if (read) {
    if (!OpenForUpdate(path, false)) return false;
    FileReading = true;
  } else {
    platform::IOResult();
    BinFile.Assign(path);
    BinFile.Rewrite();
    FileError = platform::IOResult();
    if (FileError != 0) {
      ShowSettingsSaveFailure("table joins", path, FileError);
      return false;
    }
    FileReading = false;
  }
  // Read to get past it; the value found is not tested.
  int32_t version = 1;
  ReadWriteLongInt(version);
  // Without replacing, a load puts the file's joins ahead of those in memory, so a caller that
  // wants only the file's joins empties the list first.
  ReadWriteCutData(false);
  // After a good transfer the close puts its own result in FileError, so the test below also
  // catches a save that fails only here.
  CloseBinFile();
  if (!read && FileError != 0) ShowSettingsSaveFailure("table joins", path, FileError);
  return FileError == 0;
}

void ReadWriteCutList() {
  ReadWriteCutData(true);
}

std::vector<std::string> ServiceReportTexts(bool detailed) {
  std::vector<std::string> texts;
  std::string s = "Program Version  : " + VersionText.get() +
                  "   version date :" + VersionDate.get() + "\r\rPreference file :\r";
  // The creation line is left out unless that time lies before the last save.
  if (CreatedTime.get() < LastSavedTime.get())
    s += "     created         " + DateTimeText(CreatedTime.get()) + "\r";
  s += "     last saved      " + DateTimeText(LastSavedTime.get()) + "\r     plotting        " +
       Fixed(DistancePlotted.get() / 1000000.0, 0) + "km";
  texts.push_back(s);
  // Both ports are shown counted from 1. They are widened first so that adding 1 cannot overflow.
  texts.push_back(
      "USBCANComPort+1, picComPort2+1 : " + std::to_string(int64_t{USBCANComPort.get()} + 1) +
      " , " + std::to_string(int64_t{ComPortIndex.get()} + 1));
  if (!detailed) return texts;

  int32_t count = AccuracyLogCount.get();
  s = "inaccuracy count   : " + std::to_string(count) + "\r\r";
  // The count is printed as stored, but it may be negative or exceed the log, so the loop is held
  // to the entries that exist.
  int entries = std::clamp(count, 0, MaxAccuracyEntries);
  for (int i = 0; i < entries; ++i) {
    AccuracyEntry e = GetAccuracyEntry(i);
    // Dividing by the scale turns a logged error into the axis's own unit. The columns start at
    // 10, 20, 40 and 50.
    std::string line = "   " + Fixed(e.xError / XScale.get(), 3);
    PadTo(line, 10);
    line += Fixed(e.yError / YScale.get(), 3);
    PadTo(line, 20);
    line += Fixed(e.bladeError / BladeStepsPerDegree.get(), 3);
    PadTo(line, 40);
    line += std::to_string(e.checkCount);
    PadTo(line, 50);
    s += line + DateTimeText(e.time) + "\r";
  }
  texts.push_back(s);

  if (CurrentMachine() == MachineKind::CutterMkIII) {
    texts.push_back("OscillatorSpeed " + Fixed(OscillatorSpeed.get(), 2));
    texts.push_back("NewCutterIIIresendcount " + std::to_string(ResendCount.get()));
    texts.push_back("cutterIIIresendSuccessfulCount " +
                    std::to_string(ResendSuccessfulCount.get()));
    texts.push_back("cutterIIIOscillatorChangeCount " +
                    std::to_string(OscillatorChangeCount.get()));
    texts.push_back("cutterIIIBurnOldVersion " + std::to_string(BurnOldVersionCount.get()));
    texts.push_back("cutterIIILeftOnOverNight " + std::to_string(LeftOnOverNightCount.get()));
    texts.push_back("cutterIIImaxTemperature " + std::to_string(MaxTemperature.get()) + "  on " +
                    DateTimeText(MaxTemperatureTime.get()));
    // An ID of -1 means none was recorded, so a sentence is shown instead of the number.
    if (ControllerBoardID.get() == -1)
      texts.push_back("no boardID since before version 1091");
    else
      texts.push_back("ControllerBoardID " + std::to_string(ControllerBoardID.get()));
  }
  return texts;
}

void ShowServiceReport(bool detailed) {
  for (const std::string& text : ServiceReportTexts(detailed))
    ShowMsg(text);
}

const char* const SupportEmailAddress = "support@qel-loft.example";

std::string BugReportPath() {
  return DataFolder() + "/Bugger.dat";
}

void ShowBugReportIntro() {
  ShowMsg("This will create a file that can be sent to Qel for fault finding.  Use this JUST "
          "BEFORE the bug occurs.  Namely if the bug occurs on a particular file, make sure the "
          "file is open before calling this.");
}

std::string BugReportCreatedText() {
  return "The following file has been created : \"" + BugReportPath() +
         "\".   This can be e-mailed to \"" + SupportEmailAddress + "\" for fault finding.";
}

// Gives the code back without a message. FileReading and FileError are left alone, so the caller
// sets both before using the ReadWrite routines. A read-only report is not retried for reading, as
// OpenForUpdate would.
int OpenBugReport() {
  platform::IOResult();
  BinFile.Assign(BugReportPath());
  int code = platform::IOResult();
  if (code == 0) {
    BinFile.Reset(platform::RtlFile::Access::ReadWrite);
    code = platform::IOResult();
  }
  return code;
}
