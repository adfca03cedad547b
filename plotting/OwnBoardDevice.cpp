/*
 * Fills one table of lambdas, each passing an operation of the dispatch layer on to the controller
 * driver. The table is built once during static initialisation, holds no job state of its own and
 * is handed out by a pointer to const. Some entries reorder or drop arguments on the way.
 */
#include "plotting/OwnBoardDevice.h"

#include "machine/boards/PicConnect.h"
#include "machine/boards/PicFinish.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/PicMotion.h"
#include "plotting/Korvid.h"

namespace {

const KorvidDevice Device = [] {
  KorvidDevice d;
  // A job always opens with homing; the driver leaves it out while only the screen is drawn.
  d.open = [](double frameLength, double tableWidth) {
    // The driver wants the width before the length; both are doubles, so the compiler would not
    // notice a swap.
    return PicOpen(true, 0, tableWidth, frameLength);
  };
  d.close = [] { PicClosePlotter(); };
  d.penDown = [] { PicPenDown(); };
  d.penUp = [] { PicPenUp(); };
  d.laserOn = [] { PicKnifeOn(); };
  d.laserOff = [] { PicKnifeOff(); };
  d.sendPoint = [](const Point2D& p, double speed) { PicSendPoint(p, speed); };
  // The driver takes the radius from the arc's end points and centre.
  d.sendArc = [](const Point2D& end, const Point2D& centre, uint8_t direction, double,
                 double speed) { PicSendArc(end, centre, direction, speed); };
  d.sendCircle = [](const Point2D& centre, double radius, double speed) {
    // Speed comes before radius here, the reverse of the entry's own order.
    PicSendCircle(centre, speed, radius);
  };
  d.beginBlock = [] { PicBeginBlock(); };
  d.endBlock = [] { PicEndBlock(); };
  d.getPenLoc = [] {
    Point2D p;
    PicGetPenLoc(p);
    return p;
  };
  d.setSpeed = [](double speed) { PicSetSpeed(speed); };
  d.delay = [](int milliseconds) { PicDwell(milliseconds); };
  d.stop = [] { PicStop(); };
  d.home = [] { PicHomeTable(); };
  d.startCutting = [] { PicStartCutting(); };
  d.setStart = [](int32_t count, const Point2D& p) { PicSetStart(count, p); };
  d.finishJob = [](int32_t& count, Point2D& p) { return PicFinishJob(count, p); };
  d.reHomeCheck = [] { PicReHomeCheck(); };
  d.nextFrame = [](int32_t word, bool noQuestion) { PicReHomeAccuracyCheck(word, noQuestion); };
  return d;
}();

} // namespace

// The pointer stays valid for the whole run and must not be freed.
const KorvidDevice* OwnBoardDevice() {
  return &Device;
}
