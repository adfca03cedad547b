// The device tables of the writers of other firms' languages, as the dispatch layer calls
// them. Each hook is the writer's own routine; what a family does not do stays empty.
#include "plotting/WriterDevices.h"

#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "plotting/AncWriter.h"
#include "plotting/DxfCutter.h"
#include "plotting/HpWriter.h"
#include "plotting/HpxWriter.h"
#include "plotting/VerarovWriter.h"

namespace {

// The writers report the pen position into a point, take no speed for a straight move and
// their pauses in fractional milliseconds; the device table's hooks are the same routines in
// the table's form.
template <void (*Get)(Point2D&)> Point2D PenLoc() {
  Point2D p;
  Get(p);
  return p;
}
template <void (*Send)(const Point2D&)> void PointAnySpeed(const Point2D& p, double) {
  Send(p);
}
// The whole milliseconds widen to the writer's double without loss: a delay of 250 reaches
// VerarovDelay as 250.0 and is written as "25 delay".
template <void (*Pause)(double)> void DelayMs(int ms) {
  Pause(ms);
}

// The machine kind is read at each call and not when the table is built, because HpDialect is
// filled once while CurrentMachine may answer differently later. For a machine other than these
// two, the hooks guarded by it return without sending anything.
bool DialectWithOutputs() {
  const MachineKind t = CurrentMachine();
  return t == MachineKind::UlmekHp || t == MachineKind::UlmekHpCutter;
}

// The lambda fills the table once, while the program's statics are set up, and the table is const
// from then on. That may happen at run time, so a static initialiser in another source file must
// not count on it being ready. laserOn and laserOff work the knife here, as in the tables below.
const KorvidDevice Anc = [] {
  KorvidDevice d;
  d.open = MccOpen;
  d.close = MccClose;
  d.penDown = MccPenDown;
  d.penUp = MccPenUp;
  d.laserOn = MccKnifeOn;
  d.laserOff = MccKnifeOff;
  d.sendPoint = MccSendPoint;
  // MccSendArc has no use for the hook's fourth argument. It and the speed are both doubles, so
  // passing the wrong one on would still compile.
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t dir, double, double speed) {
    MccSendArc(end, centre, dir, speed);
  };
  d.sendCircle = [](const Point2D& centre, double, double speed) { MccSendCircle(centre, speed); };
  d.beginBlock = MccBeginBlock;
  d.endBlock = MccEndBlock;
  d.getPenLoc = PenLoc<MccGetPenLoc>;
  d.setSpeed = MccSetSpeed;
  d.delay = DelayMs<MccPause>;
  d.stop = MccStop;
  d.label = MccLabel;
  d.vacuumOn = MccVacuumOn;
  d.vacuumOff = MccVacuumOff;
  d.grippersOn = MccGrippersOn;
  d.grippersOff = MccGrippersOff;
  d.clampsOn = MccClampsOn;
  d.clampsOff = MccClampsOff;
  return d;
}();

// This family's adapters drop the speed of moves, arcs and circles, and setSpeed stays empty too.
const KorvidDevice StandardHp = [] {
  KorvidDevice d;
  d.open = HpOpen;
  d.close = HpClose;
  d.penDown = HpPenDown;
  d.penUp = HpPenUp;
  d.laserOn = HpKnifeOn;
  d.laserOff = HpKnifeOff;
  d.sendPoint = PointAnySpeed<HpSendPoint>;
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t dir, double, double) {
    HpSendArc(end, centre, dir);
  };
  // HpSendCircle gets the radius alone: a circle of radius 50 about (500, 450) arrives as 50,
  // without its centre.
  d.sendCircle = [](const Point2D&, double radius, double) { HpSendCircle(radius); };
  d.getPenLoc = PenLoc<HpGetPenLoc>;
  d.label = HpComment;
  d.selectPen = HpSelectPen;
  d.reHomeCheck = HpFormFeed;
  d.nextFrame = [](int32_t, bool) { HpFormFeed(); };
  return d;
}();

const KorvidDevice HpDialect = [] {
  KorvidDevice d;
  d.open = HpxOpen;
  d.close = HpxClose;
  d.penDown = HpxPenDown;
  d.penUp = HpxPenUp;
  d.laserOn = HpxKnifeOn;
  d.laserOff = HpxKnifeOff;
  d.sendPoint = HpxSendPoint;
  d.sendArc = HpxSendArc;
  d.sendCircle = HpxSendCircle;
  d.beginBlock = HpxBeginBlock;
  d.endBlock = HpxEndBlock;
  d.getPenLoc = PenLoc<HpxGetPenLoc>;
  d.delay = DelayMs<HpxDelay>;
  // The hook is set for every machine of this family, so a filled entry does not tell a caller
  // that the machine has a vacuum output.
  d.vacuumOn = [] {
    if (DialectWithOutputs()) HpxVacuumOn();
  };
  d.vacuumOff = [] {
    if (DialectWithOutputs()) HpxVacuumOff();
  };
  d.setHpSpeed = HpxSetSpeed;
  d.tandrelHome = HpxTandrelHome;
  d.reHomeCheck = [] {
    if (DialectWithOutputs()) HpxHome();
  };
  d.nextFrame = [](int32_t, bool) {
    if (DialectWithOutputs()) HpxHome();
  };
  return d;
}();

// sendArc and sendCircle stay empty, as the writer has a command for points only. The frame hooks
// write the start_plot and end_plot lines, and the knife hooks test the machine and the knife
// setting themselves.
const KorvidDevice Verarov = [] {
  KorvidDevice d;
  d.open = VerarovOpen;
  d.penDown = VerarovPenDown;
  d.penUp = VerarovPenUp;
  d.laserOn = VerarovKnifeOn;
  d.laserOff = VerarovKnifeOff;
  d.sendPoint = PointAnySpeed<VerarovSendPoint>;
  d.getPenLoc = PenLoc<VerarovGetPenLoc>;
  d.delay = DelayMs<VerarovDelay>;
  d.label = VerarovLabel;
  d.startFrameFile = VerarovStartPlot;
  d.endFrameFile = VerarovEndPlot;
  return d;
}();

const KorvidDevice Zkt = [] {
  KorvidDevice d;
  d.open = ZktOpen;
  d.penDown = ZktPenDown;
  d.penUp = ZktPenUp;
  d.laserOn = ZktKnifeOn;
  d.laserOff = ZktKnifeOff;
  d.sendPoint = PointAnySpeed<ZktSendPoint>;
  d.beginBlock = ZktBeginBlock;
  d.endBlock = ZktEndBlock;
  d.getPenLoc = PenLoc<ZktGetPenLoc>;
  d.startFrameFile = ZktHeader;
  d.endFrameFile = ZktFooter;
  return d;
}();

const KorvidDevice DxfCutter = [] {
  KorvidDevice d;
  d.open = DxfCutterOpen;
  d.penDown = DxfCutterPenDown;
  d.penUp = DxfCutterPenUp;
  d.laserOn = DxfCutterKnifeOn;
  d.laserOff = DxfCutterKnifeOff;
  d.sendPoint = PointAnySpeed<DxfCutterSendPoint>;
  d.beginBlock = DxfCutterBeginBlock;
  d.endBlock = DxfCutterEndBlock;
  d.getPenLoc = PenLoc<DxfCutterGetPenLoc>;
  d.startFrameFile = DxfCutterHeader;
  d.endFrameFile = DxfCutterFooter;
  return d;
}();

} // namespace

// The tables live until the program ends, so a caller may keep the pointer but does not own it,
// and must test it for null first. A family added to the enumeration gets null until it has a case
// here.
const KorvidDevice* WriterDevice(KorvidFamily family) {
  switch (family) {
  case KorvidFamily::Anc:
    return &Anc;
  case KorvidFamily::StandardHp:
    return &StandardHp;
  case KorvidFamily::HpDialect:
    return &HpDialect;
  case KorvidFamily::Verarov:
    return &Verarov;
  case KorvidFamily::Zkt:
    return &Zkt;
  case KorvidFamily::DxfCutter:
    return &DxfCutter;
  default:
    return nullptr;
  }
}
