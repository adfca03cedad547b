/*
 * Carries the sail's dimensions into a separate copy and back, and works out from that copy what
 * the dialog shows and asks. Only the take and store functions touch Sail, so edits made in
 * between leave the sail as it was. The layout, leech field and question functions read just the
 * copy they are given and so follow edits that are not yet stored. The layout picks its leech
 * caption through DimensLeechField, which keeps caption and field in step.
 */
#include "sail/DimensDia.h"

#include "sail/Battens.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

DimensCopies TakeDimensCopies() {
  DimensCopies c;
  const double* d = Sail.dims;
  c.sailType = Sail.sailType;
  c.I = d[6];
  c.J = d[7];
  c.luffLength = Sail.luffLength;
  c.luffFactor = Sail.luffFactor;
  c.enteredLuff = Sail.enteredLuff;
  c.foot = d[0];
  c.LP = d[1];
  c.leech = d[2];
  c.clewRise = d[3];
  c.head = d[4];
  c.diagonal = d[5];
  c.gaffAngle = Sail.gaffAngle;
  c.footAngle = Sail.footAngle;
  c.modeFlag = Sail.modeFlag;
  c.clewUpMode = Sail.clewUpMode;
  c.gaffAngleMode = Sail.gaffAngleMode;
  c.footAngleMode = Sail.footAngleMode;
  c.headboardWidth = Sail.headboardWidth;
  c.headAngle = Sail.headAngle;
  return c;
}

void StoreDimensCopies(const DimensCopies& c) {
  double* d = Sail.dims;
  // The old foot is read before d[0] is overwritten below. A foot going from 4000 to 4400 gives a
  // factor of 1.1; an old foot of 0 scales nothing, which keeps the division defined.
  double oldFoot = d[0];
  if (c.foot != oldFoot && oldFoot > 0) {
    double factor = c.foot / oldFoot;
    d[9] *= factor;
    if (Sail.sailType == SailTypeMain && Sail.battenCount > 0) ScaleBattenLengths(factor);
  }
  d[6] = c.I;
  d[7] = c.J;
  Sail.luffLength = c.luffLength;
  Sail.luffFactor = c.luffFactor;
  Sail.enteredLuff = c.enteredLuff;
  d[0] = c.foot;
  d[1] = c.LP;
  d[2] = c.leech;
  d[4] = c.head;
  d[5] = c.diagonal;
  d[3] = c.clewRise;
  Sail.gaffAngle = c.gaffAngle;
  Sail.footAngle = c.footAngle;
  Sail.modeFlag = c.modeFlag;
  Sail.clewUpMode = c.clewUpMode;
  Sail.gaffAngleMode = c.gaffAngleMode;
  Sail.footAngleMode = c.footAngleMode;
  Sail.headboardWidth = c.headboardWidth;
  Sail.headAngle = c.headAngle;
  Sail.docStatus.modified = 1;
  InvalidateSailShape();
}

LeechField DimensLeechField(const DimensCopies& c) {
  // A gaff sail has no clew-rise buttons: its field is the gaff angle or the leech, as its
  // label says, whatever clew-up mode an older file left it in.
  if (c.sailType == SailTypeGaff)
    return c.gaffAngleMode ? LeechField::GaffAngle : LeechField::Leech;
  if (c.clewUpMode)
    return c.sailType == SailTypeMain ? LeechField::BoomDroop : LeechField::ClewRise;
  return LeechField::Leech;
}

// modeFlag means something different for each sail type: the LP in place of the foot on a jib, the
// length around the luff on a gennaker, a high aspect ratio with its headboard on a gaff sail. It
// changes nothing here for a mainsail.
DimensLayout DimensDiaLayout(const DimensCopies& c) {
  DimensLayout l;
  bool jib = c.sailType == SailTypeJib, main = c.sailType == SailTypeMain;
  bool gennaker = c.sailType == SailTypeGennaker, gaff = c.sailType == SailTypeGaff;
  l.IJ = jib || gennaker;
  l.diagonal = gaff;
  l.headboard = gaff && c.modeFlag;
  l.headAngle = main;
  l.luffIcons = gennaker;
  l.footIcons = jib;
  l.leechIcons = !gaff;
  l.gaffBoxes = gaff;
  l.footLabel = jib && c.modeFlag ? "Lp" : "Foot";
  l.headLabel = gaff ? "Gaff" : "Head";
  l.diagonalLabel = c.footAngleMode ? "Foot Angle" : "Diagonal";
  if (gennaker)
    l.luffNote =
        c.modeFlag ? "\"luff\" is length around Luff" : "\"luff\" is forestay component of sail";
  switch (DimensLeechField(c)) {
  case LeechField::GaffAngle:
    l.leechLabel = "Gaff Angle";
    break;
  case LeechField::BoomDroop:
    l.leechLabel = "Boom droop";
    break;
  case LeechField::ClewRise:
    l.leechLabel = "Clew up";
    break;
  case LeechField::Leech:
    if (gaff || gennaker) {
      l.leechLabel = "Leech";
      l.leechNote = "\"Leech\" is length around Leech";
    } else {
      l.leechLabel = "Head-Clew";
      l.leechNote = "\"Head-Clew\" is length from Front of head to clew";
    }
    break;
  }
  return l;
}

std::string GaffAspectQuestion(const DimensCopies& c) {
  if (c.sailType != SailTypeGaff) return {};
  // Angles from 20 to 40 raise no question either way; 15 asks when the box is unticked, 45 when
  // it is ticked.
  if (!c.modeFlag && c.gaffAngle < 20)
    return "Are you sure you want \"high aspect ratio\" unticked?";
  if (c.modeFlag && c.gaffAngle > 40) return "Are you sure you want \"high aspect ratio\" ticked?";
  return {};
}
