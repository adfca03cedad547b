#include "sail/SailFile.h"

#include <cmath>
#include <memory>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "platform/Errors.h"
#include "sail/EyeletLines.h"
#include "sail/SailModel.h"
#include "sail/StoredViews.h"

namespace {

// What the parts read into or write from: the current sail, or while ReadSail runs the
// fresh records that replace it once the whole file was read.
struct FileTarget {
  SailRec* sail = &Sail;
  EyeletLineList* eyelets = &EyeletLines;
  StoredViewSet* views = &DesignViews;
  // The eyelet count of the file's first part; the extras follow for as many lines.
  int32_t firstPartCount = 0;
  // Set when a field made no sense although the bytes were there (a mould curve of fewer
  // than two points).
  bool damaged = false;
};

FileTarget target;

void FlatCurve(SplineRec& c, double value) {
  KillSpline(c);
  NewSpline(2, 2, c, value);
  FitSpline(c);
}

void RWCurve(SplineRec& c, bool reading) {
  ReadWriteSpline(c, reading);
  if (reading && FileError == 0 && c.count < 2) target.damaged = true;
}

void RWBatten(BattenRec& b) {
  ReadWriteReal(b.luffPos);
  ReadWriteReal(b.leechPos);
  ReadWriteReal(b.length);
  ReadWriteReal(b.roach);
  ReadWriteReal(b.angle);
  ReadWriteByte(b.inUse);
  ReadWriteByte(b.posMode);
  ReadWriteByte(b.fullLength);
  ReadWriteSpareIntegers(1);
  ReadWriteReal(b.hollow);
  ReadWriteSpareReals(1);
}

void RWEyeletSpacings(EyeletLine& line) {
  ReadWriteSpareReals(4);
  ReadWriteReal(line.spacing1);
  ReadWriteReal(line.width);
  ReadWriteReal(line.spacing3);
}

// The batten records beyond what the model holds are read and dropped.
void RWBattens(SailRec& s, bool reading) {
  int32_t count = s.battenCount;
  ReadWriteInteger(count);
  if (reading) {
    if (count < 0) count = 0;
    if (count > MaxBattens) ShowMsg("Too many battens : " + std::to_string(count));
    s.battenCount = count > MaxBattens ? MaxBattens : count;
  }
  for (int32_t i = 1; i <= count && FileError == 0; ++i) {
    BattenRec spare;
    RWBatten(i <= MaxBattens ? s.battens[i] : spare);
  }
}

// The shelf slope of a file written before shelf feet stored it, from the circle through
// the start of the depth curve.
void UpdateOldShelfFoot(SailRec& s) {
  SplineRec& depth = s.curves[SlotDepth];
  if (!s.shelfFoot || depth.shelfSlope != 0 || depth.count < 2) return;
  depth.shelfFlag = s.shelfFoot;
  FitSpline(depth);
  Point2D p1 = depth.points[0], p2 = depth.points[1];
  Point2D p3 = {p2.x + 0.01, vToCoord(depth, p2.x + 0.01)};
  bool side;
  Point2D centre;
  if (!CircleCentre3Points(p1, p2, p3, side, centre)) return;
  double a = VectorAngleDeg(p1.x - centre.x, p1.y - centre.y) - 90;
  ShowMsg("Updating shelf foot : " + RealToStr(1, a) + " degrees");
  if (a > 0 && a < 180) {
    double r = a * M_PI / 180;
    depth.shelfSlope = std::fabs(std::cos(r)) < 0.001 ? 1000 : std::tan(r);
  }
  FitSpline(depth);
}

void FreeRecordCurves(SailRec& s) {
  for (SplineRec& c : s.curves)
    KillSpline(c);
}

// A value the file's 6-byte real can hold: a number, below 2^127 in size.
bool FitsReal48(double x) {
  return std::isfinite(x) && std::fabs(x) < 0x1p127;
}

bool FitsReal48(const Point2D& p) {
  return FitsReal48(p.x) && FitsReal48(p.y);
}

// Every real of the sail that its file holds, as WriteSail writes them.
bool SailRealsFit(const SailRec& s) {
  const double single[] = {s.luffLength,     s.luffFactor,       s.enteredLuff,      s.gaffAngle,
                           s.footAngle,      s.backstayFromHead, s.backstayFromClew, s.topHollow,
                           s.headboardWidth, s.sheetingAngle,    s.headAngle};
  for (double x : single)
    if (!FitsReal48(x)) return false;
  for (double x : s.dims)
    if (!FitsReal48(x)) return false;
  for (const Point2D& p : {s.headPoint, s.clewPoint, s.peakPoint})
    if (!FitsReal48(p)) return false;
  for (const Point2D& p : s.girthPositions)
    if (!FitsReal48(p)) return false;
  for (const Point3D& t : s.reservedTriples)
    if (!FitsReal48(t.x) || !FitsReal48(t.y) || !FitsReal48(t.z)) return false;
  for (const BattenRec& b : s.battens)
    for (double x : {b.luffPos, b.leechPos, b.length, b.roach, b.angle, b.hollow})
      if (!FitsReal48(x)) return false;
  for (const SplineRec& c : s.curves) {
    if (!FitsReal48(c.shelfSlope)) return false;
    for (int32_t i = 0; i < c.count; ++i)
      if (!FitsReal48(c.points[i])) return false;
  }
  return true;
}

} // namespace

void ReadWriteSailBody(bool reading, uint16_t version) {
  SailRec& s = *target.sail;
  ReadWriteSpareIntegers(5);
  uint16_t reserved = 0;
  ReadWriteWord(reserved);
  uint8_t spare = 0;
  ReadWriteByte(spare);
  ReadWriteByte(s.bsplineChords);
  ReadWriteByte(s.girthRuleOff);
  ReadWriteByte(s.smoothRoach);
  ReadWriteByte(s.gaffAngleMode);
  ReadWriteByte(s.footAngleMode);
  ReadWriteReal(s.luffLength);
  ReadWriteReal(s.luffFactor);
  ReadWriteReal(s.enteredLuff);
  for (int i = 0; i <= 12; ++i)
    ReadWriteReal(s.dims[i]);
  ReadWritePoint(s.headPoint);
  ReadWritePoint(s.clewPoint);
  ReadWritePoint(s.peakPoint);
  for (int i = 0; i < 10; ++i)
    ReadWritePoint3D(s.reservedTriples[i]);
  ReadWriteByte(s.shelfFoot);
  ReadWriteByte(s.modeFlag);
  ReadWriteByte(s.clewUpMode);
  for (int32_t& p : s.viewPositions)
    ReadWriteInteger(p);
  ReadWriteByte(s.imsGirthMode);
  ReadWriteReal(s.gaffAngle);
  ReadWriteReal(s.footAngle);
  ReadWriteReal(s.backstayFromHead);
  ReadWriteReal(s.backstayFromClew);
  ReadWriteReal(s.topHollow);
  ReadWriteReal(s.headboardWidth);
  if (reading && s.headboardWidth < 1) s.headboardWidth = 1.0;
  ReadWriteReal(s.sheetingAngle);
  for (Point2D& g : s.girthPositions)
    ReadWritePoint(g);
  for (int i = 13; i <= 14; ++i) {
    ReadWriteReal(s.dims[i]);
    if (reading && s.dims[i] < 0.01) s.dims[i] = 1.0;
  }
  RWBattens(s, reading);
  for (int slot = 0; slot <= SlotRoach; ++slot)
    RWCurve(s.curves[slot], reading);

  // The first eyelet part holds at most the first 10 lines.
  EyeletLineList& lines = *target.eyelets;
  int32_t all = lines.count;
  if (!reading && lines.count > 10) lines.count = 10;
  target.firstPartCount = ReadWriteEyeletFirstPart(lines, reading);
  if (!reading) lines.count = all;

  if (version >= 1) {
    ReadWritePoint3D(s.reservedTriples[10]);
    RWCurve(s.curves[SlotGaffRound], reading);
  } else {
    s.reservedTriples[10] = {0, 1, 1};
    FlatCurve(s.curves[SlotGaffRound], 0);
  }
  if (!reading || s.bsplineChords || version >= 6) {
    for (int slot : {SlotForwardDepthPos, SlotAftDepthPos, SlotSpare})
      RWCurve(s.curves[slot], reading);
  } else {
    FlatCurve(s.curves[SlotForwardDepthPos], 0.25);
    FlatCurve(s.curves[SlotAftDepthPos], 0.25);
    FlatCurve(s.curves[SlotSpare], 0);
  }
  if (s.bsplineChords) {
    RWCurve(s.curves[SlotTopLeft], reading);
    RWCurve(s.curves[SlotTopRight], reading);
  } else if (reading) {
    FlatCurve(s.curves[SlotTopLeft], 0.25);
    FlatCurve(s.curves[SlotTopRight], 0.25);
  }
}

void ReadWriteEyeletExtras(bool reading, uint16_t version) {
  EyeletLineList& list = *target.eyelets;
  if (version < 3) {
    for (int32_t i = 0; i < list.count; ++i) {
      list.lines[i].spacing1 = 10;
      list.lines[i].width = 20;
      list.lines[i].spacing3 = 10;
    }
    return;
  }
  int32_t count = reading ? target.firstPartCount : (list.count > 10 ? 10 : list.count);
  for (int32_t i = 0; i < count && FileError == 0; ++i) {
    EyeletLine spare;
    EyeletLine& line = i < MaxEyeletLines ? list.lines[i] : spare;
    ReadWriteSpareIntegers(1);
    ReadWriteWord(line.flags);
    ReadWriteInteger(line.lineOption);
    RWEyeletSpacings(line);
  }
}

void ReadWriteEyeletLinesFull(bool reading) {
  EyeletLineList& list = *target.eyelets;
  int32_t count = list.count;
  ReadWriteInteger(count);
  if (reading) {
    if (count < 0) count = 0;
    list.count = count > MaxEyeletLines ? MaxEyeletLines : count;
  }
  for (int32_t i = 0; i < count && FileError == 0; ++i) {
    EyeletLine spare;
    bool kept = i < MaxEyeletLines;
    EyeletLine& line = kept ? list.lines[i] : spare;
    // Lines beyond the first part are new to the model: they start from the defaults.
    if (reading && i >= target.firstPartCount) InitEyeletLine(line);
    ReadWriteWord(line.kind);
    ReadWriteReal(line.luffPos);
    ReadWriteReal(line.leechPos);
    ReadWriteReal(line.curve);
    ReadWriteWord(line.number);
    if (i < 10) {
      ReadWriteSpareIntegers(3);
    } else {
      ReadWriteSpareIntegers(1);
      ReadWriteWord(line.flags);
      ReadWriteInteger(line.lineOption);
    }
    RWEyeletSpacings(line);
    if (reading) line.placed = nullptr;
  }
}

void ReadWriteHeadSection(bool) {
  SailRec& s = *target.sail;
  ReadWriteByte(s.roachFromBackOfHead);
  ReadWriteReal(s.headAngle);
  ReadWriteSpareReals(10);
}

namespace {

void RWLastSection(SailRec& s, bool reading) {
  ReadWriteSpareIntegers(128);
  ReadWriteSpareIntegers(126);
  ReadWriteByte(s.girthEnabled[0]);
  uint8_t again = s.girthEnabled[0];
  ReadWriteByte(again);
  if (reading) s.girthEnabled[0] = again;
  ReadWriteByte(s.girthEnabled[1]);
  ReadWriteByte(s.girthEnabled[2]);
  ReadWriteString(s.comment);
}

void RWTail(bool reading, uint16_t version) {
  SailRec& s = *target.sail;
  if (version >= 2)
    ReadWriteString(s.comment);
  else
    s.comment.clear();
  ReadWriteEyeletExtras(reading, version);
  if (version >= 5) ReadWriteEyeletLinesFull(reading);
  if (version >= 4) ReadWriteString(s.comment);
  if (version >= 7) {
    ReadWriteHeadSection(reading);
  } else {
    s.roachFromBackOfHead = 0;
    s.headAngle = 90;
  }
  if (version >= 8) RWStoredViewBlock(*target.views, reading);
  if (version >= 9) RWLastSection(s, reading);
}

} // namespace

bool WriteSail(bool ownFile) {
  FileReading = false;
  target = FileTarget{};
  SailRec& s = Sail;
  uint8_t marker = 1;
  uint8_t flags = (std::fabs(s.headAngle - 90) > 0.001 ? 1 : 0) + (s.roachFromBackOfHead ? 2 : 0);
  uint16_t version = SailFileVersion;
  uint16_t owner = 0;
  try {
    ReadWriteByte(marker);
    ReadWriteByte(flags);
    ReadWriteWord(version);
    ReadWriteByte(s.sailType);
    ReadWriteWord(owner);
    ReadWriteSailBody(false, version);
    RWTail(false, version);
  } catch (const platform::CommandError& e) {
    // A value no field can hold (a real of 2^127 or more): the save is abandoned as a failed
    // write, so that closing the file keeps the old one.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  // Checked after the last section: a save that failed anywhere is not reported as done.
  WriteHeldFields();
  if (FileError != 0) {
    if (ownFile) ShowMsg("Unable to save sail");
    return false;
  }
  return true;
}

bool ReadSail() {
  FileReading = true;
  uint8_t marker = 0, flags = 0, type = 0;
  uint16_t version = 0, owner = 0;
  ReadWriteByte(marker);
  ReadWriteByte(flags);
  ReadWriteWord(version);
  ReadWriteByte(type);
  ReadWriteWord(owner);
  if (owner != 0) {
    uint16_t second = 0;
    ReadWriteWord(second);
  }
  if (FileError != 0) {
    ShowDamagedDesignFile("Unable to read sail");
    return false;
  }
  if (flags > 3) {
    ShowMsg("Sorry - this file was created by a newer version of Quintar and can not be read");
    return false;
  }
  if (version > SailFileVersion) version = SailFileVersion;

  auto sail = std::make_unique<SailRec>();
  auto eyelets = std::make_unique<EyeletLineList>();
  auto views = std::make_unique<StoredViewSet>();
  SailRec& s = *sail;
  for (Point3D& t : s.reservedTriples)
    t = {0, 1, 1};
  s.sailType = type;
  s.docStatus = Sail.docStatus;
  target = FileTarget{sail.get(), eyelets.get(), views.get(), 0, false};
  ReadWriteSailBody(true, version);
  RWTail(true, version);
  bool whole = FileError == 0 && !target.damaged;
  target = FileTarget{};
  if (!whole) {
    FreeRecordCurves(s);
    ShowDamagedDesignFile("Unable to read sail");
    return false;
  }
  UpdateOldShelfFoot(s);
  s.needsRecalc = 1;
  // The sail is prepared once on trial, on a copy: values from which the model derives
  // what the file cannot hold (a head point of no number from a curve of coincident points,
  // ...) would open a sail that can never be saved again, so such a file is refused here.
  SailRec previous = Sail; // keeps the current sail's curves
  Sail = s;
  for (int i = 0; i < MouldCurveCount; ++i) {
    Sail.curves[i] = SplineRec{};
    CopySpline(s.curves[i], Sail.curves[i]);
  }
  PrepareSailModel();
  const bool fits = SailRealsFit(Sail);
  FreeSailCurves();
  Sail = previous;
  if (!fits) {
    Sail.needsRecalc = 1; // what the trial left in the model's caches is not this sail's
    FreeRecordCurves(s);
    ShowMsg("The sail file \"" + SailFileName +
            "\" holds values from which no sail can be made that could be saved again, so it "
            "is not opened.");
    return false;
  }
  FreeSailCurves();
  Sail = s; // the fresh record's curves now belong to Sail
  EyeletLines = *eyelets;
  DesignViews = *views;
  return true;
}
