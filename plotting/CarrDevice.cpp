/*
 * Fills one constant table of hooks with the carriage-drive driver's functions; where the
 * arguments differ from the driver's, a small lambda adapts them.
 */
#include "plotting/CarrDevice.h"

#include "machine/boards/CarrDrive.h"

namespace {

const KorvidDevice CarrDevice = [] {
  KorvidDevice d;
  // The frame length and table width are the driver's own business: it reads the table
  // from the preference record.
  d.open = [](double, double) { return CarrOpen(true, false); };
  d.close = CloseCarrDrive;
  d.penDown = CarrWantPenDown;
  d.penUp = CarrWantPenUp;
  d.laserOn = CarrWantToolDown;
  d.laserOff = CarrWantToolUp;
  d.sendPoint = CarrSendPoint;
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t direction, double,
                 double speed) { CarrSendArc(end, centre, direction, speed); };
  // The driver takes the speed before the radius, the reverse of the hook; both are doubles here,
  // so a mix-up would still compile.
  d.sendCircle = [](const Point2D& centre, double radius, double speed) {
    CarrSendCircle(centre, speed, radius);
  };
  d.getPenLoc = [] {
    Point2D p;
    CarrGetPenLoc(p);
    return p;
  };
  d.home = CarrHome;
  d.startCutting = CarrStartCutting;
  d.setStart = CarrSetStart;
  d.finishJob = CarrFinishJob;
  d.reHomeCheck = CarrReHomeCheck;
  d.nextFrame = [](int32_t frame, bool noQuestion) { CarrReHomeAccuracyCheck(frame, noQuestion); };
  return d;
}();

} // namespace

// The table lives as long as the program; the caller does not own it.
const KorvidDevice* CarrKorvidDevice() {
  return &CarrDevice;
}
