#include "spinnaker/SpinFile.h"

#include <utility>

#include "core/Filing.h"
#include "core/Messages.h"
#include "platform/Errors.h"
#include "sail/StoredViews.h"
#include "spinnaker/DesignFile.h"
#include "spinnaker/SpinModel.h"

namespace {

void RWChordShape(ChordShape& shape) {
  ReadWriteReal(shape.R2);
  ReadWriteReal(shape.R3);
  ReadWriteReal(shape.L1);
  ReadWriteReal(shape.L2);
}

bool InRange(double x, double min, double max) {
  return x >= min && x <= max;
}

// A shaping curve the model can evaluate: two points or more, x rising from 0 to 1.
bool CurveFits(const SplineRec& c) {
  if (c.count < 2 || c.points[0].x != 0 || c.points[c.count - 1].x != 1) return false;
  for (int32_t i = 1; i < c.count; ++i)
    if (!(c.points[i].x > c.points[i - 1].x)) return false;
  return true;
}

// The ranges the chords window takes; outside them a section divides by nothing.
bool ChordShapeFits(const ChordShape& s) {
  return InRange(s.L1, 0.01, 0.99) && InRange(s.L2, 0.01, 1 - s.L1 + 1e-8) &&
         InRange(s.R2, 0.01, 2) && InRange(s.R3, 0.01, 2);
}

// What the dimensions dialog takes, and heights on the side of the mid section they stand
// for: outside them the model's curves divide by zero.
bool SpinnakerFits(const SpinnakerRecord& r) {
  const double lengths[] = {r.Luff, r.MidGirth, r.FootGirth};
  for (double x : lengths)
    if (!InRange(x, 1, 50000)) return false;
  if (r.UseLowerGirth && !InRange(r.LowerGirth, 1, 50000)) return false;
  if (!InRange(r.HeadLuff, 0.1, 0.9) || !InRange(r.HeadControl, 0.1, 0.9) ||
      !InRange(r.FootControl, 0.1, 0.9))
    return false;
  if (!InRange(r.HeadEntry, 10, 180) || !InRange(r.FootEntry, 10, 180)) return false;
  if (!InRange(r.FootRotate, -50, 50) || !InRange(r.HeadRotate, -50, 50)) return false;
  for (const ChordShape* s : {&r.headShape, &r.midShape, &r.footShape})
    if (!ChordShapeFits(*s)) return false;
  if (!CurveFits(r.LowerCentreShape) || !CurveFits(r.FootRound)) return false;
  return r.headPoint.y > 0 && r.footCentre.y < 0;
}

// The values the set-up and the fit move, the three centres, each one a 6-byte real holds.
bool CentresHeld(const SpinnakerRecord& r) {
  for (const Point3D* p : {&r.headPoint, &r.midCentre, &r.footCentre})
    if (!Real48Holds(p->x) || !Real48Holds(p->y) || !Real48Holds(p->z)) return false;
  return true;
}

// File > Open tried on r, and its Rescale: true when the spinnaker as the window sets it up
// from the file can be saved, and the fit either scales it to values the writer writes and
// the reader takes (tried twice, the second from the first's centres as a save would keep
// them), or cannot scale it and leaves values the writer can still write. A spinnaker that
// does not fit is opened as the file holds it, after the fit's own words ("failed to scale
// the lower luff"), so that its dimensions can be corrected. The spinnaker and the model's
// state are left as they were.
bool OpensAndSaves(SpinnakerRecord& r) {
  const SpinModelState state = SpinState;
  // The centres as read: setting up and fitting move them.
  const Point3D head = r.headPoint, mid = r.midCentre, foot = r.footCentre;
  std::swap(Spinnaker, r);
  PrepareSpinSplines();
  SetupSpinnaker();
  bool ok = CentresHeld(Spinnaker);
  Spinnaker.headPoint = head;
  Spinnaker.midCentre = mid;
  Spinnaker.footCentre = foot;
  SpinState = state;
  for (int round = 0; round < 2 && ok; ++round) {
    PrepareSpinSplines();
    ScaleSpinnaker();
    ok = CentresHeld(Spinnaker);
    if (SpinState.rescaleNeeded) break;
    ok = ok && SpinnakerFits(Spinnaker);
  }
  std::swap(Spinnaker, r);
  r.headPoint = head;
  r.midCentre = mid;
  r.footCentre = foot;
  SpinState = state;
  return ok;
}

// FileError of a save refused once its fields were written: the close keeps the old file.
constexpr int32_t SaveRefusedError = 206;

void FreeCurves(SpinnakerRecord& r) {
  KillSpline(r.LowerCentreShape);
  KillSpline(r.FootRound);
}

} // namespace

void RWSpinBody(SpinnakerRecord& r, bool reading) {
  ReadWriteSpareIntegers(6);
  uint16_t reservedWord = 0;
  ReadWriteWord(reservedWord);
  uint8_t reservedByte = 0;
  ReadWriteByte(reservedByte);
  ReadWriteByte(r.girthMode);
  ReadWriteByte(r.UseLowerGirth);
  ReadWriteByte(r.ChordSectors);
  ReadWriteReal(r.Luff);
  ReadWriteReal(r.MidGirth);
  ReadWriteReal(r.HeadLuff);
  ReadWriteReal(r.FootRotate);
  ReadWriteReal(r.HeadEntry);
  ReadWriteReal(r.FootGirth);
  ReadWriteReal(r.FootEntry);
  RWChordShape(r.headShape);
  RWChordShape(r.midShape);
  RWChordShape(r.footShape);
  ReadWriteReal(r.HeadControl);
  ReadWriteReal(r.FootControl);
  ReadWriteSpline(r.LowerCentreShape, reading);
  ReadWriteSpline(r.FootRound, reading);
  for (int32_t& position : r.viewRotation)
    ReadWriteInteger(position);
  ReadWritePoint3D(r.headPoint);
  ReadWritePoint3D(r.midCentre);
  ReadWritePoint3D(r.footCentre);
  for (auto& view : r.graphViews)
    for (double& x : view)
      ReadWriteReal(x);
  ReadWriteReal(r.HeadRotate);
  ReadWriteReal(r.LowerGirth);
  ReadWriteSpareReals(8);
  ReadWriteReal(r.girthLuffPos);
  ReadWriteReal(r.girthLeechPos);
}

void RWSpinBody(bool reading) {
  RWSpinBody(Spinnaker, reading);
}

namespace {

// The whole file; with `reopened`, only a spinnaker the reader takes is kept (the close
// discards the rest).
bool WriteSpinFields(bool reopened) {
  FileReading = false;
  DesignFileHeader header;
  header.version = SpinFileVersion;
  try {
    ReadWriteDesignHeader(header);
    RWSpinBody(Spinnaker, false);
    ReadWriteDesignSections(DesignFileSections, Spinnaker.comment, DesignViews);
  } catch (const platform::CommandError& e) {
    // A value no 6-byte real holds: the save is given up as a failed write, so that closing
    // the file keeps the old one.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  // Judged after the last section, so that a save that failed anywhere is not reported done.
  WriteHeldFields();
  const bool refused = reopened && FileError == 0 && !SpinnakerFits(Spinnaker);
  if (refused) FileError = SaveRefusedError;
  if (FileError != 0) {
    ShowMsg(refused ? "Unable to save sail: it does not fit its dimensions. Correct the "
                      "dimensions and rescale it before saving."
                    : "Unable to save sail");
    return false;
  }
  return true;
}

} // namespace

bool WriteSpin() {
  return WriteSpinFields(false);
}

bool SaveSpin() {
  return WriteSpinFields(true);
}

bool ReadSpin() {
  FileReading = true;
  DesignFileHeader header;
  ReadWriteDesignFileStart(header);
  if (FileError == 0 && header.version != 0 && header.version != 1) {
    ShowMsg("Sorry - incorrect version, can not be read");
    DebugWarn1("version", header.version);
    return false;
  }
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteDesignFileOwner(header);

  SpinnakerRecord fresh;
  // What the sections do not name stays as it was.
  fresh.comment = Spinnaker.comment;
  StoredViewSet views = DesignViews;
  RWSpinBody(fresh, true);
  ReadWriteDesignSections(header.sections, fresh.comment, views);
  if (FileError != 0 || !SpinnakerFits(fresh) || !OpensAndSaves(fresh)) {
    FreeCurves(fresh);
    ShowDamagedDesignFile("Unable to read sail");
    return false;
  }
  FreeCurves(Spinnaker);
  Spinnaker = fresh; // the fresh curves now belong to the spinnaker
  SpinState.docStatus.reserved = header.owner;
  DesignViews = views;
  return true;
}
