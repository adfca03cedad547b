// The device tables of the writers of other firms' languages, as the dispatch layer calls
// them. Each hook is the writer's own routine; what a family does not do stays empty.
#include "plotting/WriterDevices.h"

#include "core/PrefData.h"
#include "plotting/AncWriter.h"
#include "plotting/DxfCutter.h"
#include "plotting/HpWriter.h"
#include "plotting/HpxWriter.h"
#include "plotting/VerarovWriter.h"

namespace {

bool DialectWithOutputs() {
  int t = MachineType.get();
  return t == 4 || t == 5;
}

const KorvidDevice Anc = [] {
  KorvidDevice d;
  d.open = MccOpen;
  d.close = MccClose;
  d.penDown = MccPenDown;
  d.penUp = MccPenUp;
  d.laserOn = MccKnifeOn;
  d.laserOff = MccKnifeOff;
  d.sendPoint = MccSendPoint;
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t dir, double, double speed) {
    MccSendArc(end, centre, dir, speed);
  };
  d.sendCircle = [](const Point2D& centre, double, double speed) { MccSendCircle(centre, speed); };
  d.beginBlock = MccBeginBlock;
  d.endBlock = MccEndBlock;
  d.getPenLoc = [] {
    Point2D p;
    MccGetPenLoc(p);
    return p;
  };
  d.setSpeed = MccSetSpeed;
  d.delay = [](int ms) { MccPause(ms); };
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

const KorvidDevice StandardHp = [] {
  KorvidDevice d;
  d.open = HpOpen;
  d.close = HpClose;
  d.penDown = HpPenDown;
  d.penUp = HpPenUp;
  d.laserOn = HpKnifeOn;
  d.laserOff = HpKnifeOff;
  d.sendPoint = [](const Point2D& p, double) { HpSendPoint(p); };
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t dir, double, double) {
    HpSendArc(end, centre, dir);
  };
  d.sendCircle = [](const Point2D&, double radius, double) { HpSendCircle(radius); };
  d.getPenLoc = [] {
    Point2D p;
    HpGetPenLoc(p);
    return p;
  };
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
  d.getPenLoc = [] {
    Point2D p;
    HpxGetPenLoc(p);
    return p;
  };
  d.delay = [](int ms) { HpxDelay(ms); };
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

const KorvidDevice Verarov = [] {
  KorvidDevice d;
  d.open = VerarovOpen;
  d.penDown = VerarovPenDown;
  d.penUp = VerarovPenUp;
  d.laserOn = VerarovKnifeOn;
  d.laserOff = VerarovKnifeOff;
  d.sendPoint = [](const Point2D& p, double) { VerarovSendPoint(p); };
  d.getPenLoc = [] {
    Point2D p;
    VerarovGetPenLoc(p);
    return p;
  };
  d.delay = [](int ms) { VerarovDelay(ms); };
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
  d.sendPoint = [](const Point2D& p, double) { ZktSendPoint(p); };
  d.beginBlock = ZktBeginBlock;
  d.endBlock = ZktEndBlock;
  d.getPenLoc = [] {
    Point2D p;
    ZktGetPenLoc(p);
    return p;
  };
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
  d.sendPoint = [](const Point2D& p, double) { DxfCutterSendPoint(p); };
  d.beginBlock = DxfCutterBeginBlock;
  d.endBlock = DxfCutterEndBlock;
  d.getPenLoc = [] {
    Point2D p;
    DxfCutterGetPenLoc(p);
    return p;
  };
  d.startFrameFile = DxfCutterHeader;
  d.endFrameFile = DxfCutterFooter;
  return d;
}();

} // namespace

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
