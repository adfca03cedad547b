/*
 * Lays a developed panel on the cloth and finishes it, with flat x running along the cloth and
 * flat y across it, growing from the top row to the bottom row. Placing turns the panel by a rule
 * chosen from its kind, then either aligns its bottom with the cloth's edge or brings one top
 * point to y = 0. Finishing straightens the run-outs, adds batten points, smooths the bottom row,
 * measures the panel against its limits and joins the row ends, in that order because each step
 * reads what the one before left. Limit messages appear at once, or are held in the panels while a
 * DeferPanelLimits lives and gathered by ReportPanelLimits.
 */
#include "layout/Finish.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/Units.h"
#include "core/maths.h"
#include "layout/Develop.h"
#include "layout/FitSteps.h"
#include "layout/PanelDisplay.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

bool CrossOrFan(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut;
}

bool IsRadial(const Panel3D* p) {
  return p->kind == KindRadialHead || p->kind == KindRadialClew || p->kind == KindRadialTack;
}

double Degrees(double radians) {
  return radians * 180.0 / M_PI;
}

double Radians(double degrees) {
  return degrees * M_PI / 180.0;
}

// Turns the panel so that the developed line from a to b ends at `wanted` degrees.
void TurnLineTo(Panel3D* p, const Point2D& a, const Point2D& b, double wanted) {
  // The direction is read before anything moves, because a and b are often references into the
  // panel being turned. For a line along +y and wanted 0, the pair below is c = 0, s = -1, a
  // quarter turn back.
  Point2D d = Direction2D(a, b);
  double w = Radians(wanted);
  double cw = std::cos(w), sw = std::sin(w);
  // (wanted - present) from the two directions.
  RotateFlatPanel(p, cw * d.x + sw * d.y, sw * d.x - cw * d.y);
}

// The rows count from 1 and the rounds from 0. A round may have a count but no array, so the
// pointer is tested too.
void ShiftAxis(Panel3D* p, double d, bool x) {
  auto shift = [&](Point2D& q) { (x ? q.x : q.y) += d; };
  for (int i = 1; i <= p->bottomCount; ++i)
    shift(BottomPt(p, i).flat);
  for (int i = 1; i <= p->topCount; ++i)
    shift(TopPt(p, i).flat);
  for (int i = 0; i < p->leftRoundCount && p->leftRound; ++i)
    shift(p->leftRound[i].flat);
  for (int i = 0; i < p->rightRoundCount && p->rightRound; ++i)
    shift(p->rightRound[i].flat);
}

// The end counts as at the foot if the fit says so for the layout or if this panel's own first top
// point lies at or below the foot limit.
bool LuffEndAtFoot(const FitState& fit, const Panel3D* p) {
  return fit.luffEndAtFoot || TopPt(p, 1).surface.v <= fit.footLimitV;
}

bool LeechEndAtFoot(const FitState& fit, const Panel3D* p) {
  return fit.leechEndAtFoot || TopPt(p, p->topCount).surface.v <= 0;
}

} // namespace

// c and s are the cosine and sine of one angle; any other pair would also scale the panel. Rows
// and rounds turn together so the rounds stay attached, while the 3-D surface points stay put.
void RotateFlatPanel(Panel3D* p, double c, double s) {
  for (int i = 1; i <= p->bottomCount; ++i)
    Rotate2D(BottomPt(p, i).flat, c, s);
  for (int i = 1; i <= p->topCount; ++i)
    Rotate2D(TopPt(p, i).flat, c, s);
  for (int i = 0; i < p->leftRoundCount && p->leftRound; ++i)
    Rotate2D(p->leftRound[i].flat, c, s);
  for (int i = 0; i < p->rightRoundCount && p->rightRound; ++i)
    Rotate2D(p->rightRound[i].flat, c, s);
}

void ShiftFlatPanelX(Panel3D* p, double d) {
  ShiftAxis(p, d, true);
}

void ShiftFlatPanelY(Panel3D* p, double d) {
  ShiftAxis(p, d, false);
}

// Looks only at the left run-outs and the left round, so it gives the true minimum only once the
// panel has been turned with its left end to the left.
double MinFlatX(const Panel3D* p) {
  double m = BottomPt(p, 1).flat.x;
  for (int i = 1; i <= p->bottomFirst; ++i)
    m = std::min(m, BottomPt(p, i).flat.x);
  for (int i = 1; i <= p->topFirst; ++i)
    m = std::min(m, TopPt(p, i).flat.x);
  for (int i = 0; i < p->leftRoundCount && p->leftRound; ++i)
    m = std::min(m, p->leftRound[i].flat.x);
  return m;
}

void ShiftToZeroX(Panel3D* p) {
  ShiftFlatPanelX(p, -MinFlatX(p));
}

// Covers the whole row, run-outs included, because they too must fit on the cloth.
void MaxBottomY(const Panel3D* p, double& y) {
  y = BottomPt(p, 1).flat.y;
  for (int i = 2; i <= p->bottomCount; ++i)
    y = std::max(y, BottomPt(p, i).flat.y);
}

void MinTopY(const Panel3D* p, double& y) {
  y = TopPt(p, 1).flat.y;
  for (int i = 2; i <= p->topCount; ++i)
    y = std::min(y, TopPt(p, i).flat.y);
}

// A bottom edge of 0.1 or less, as on a panel that narrows to a point, has no usable direction, so
// the top edge is laid level instead.
void OrientByBottom(Panel3D* p) {
  const Point2D& a = BottomPt(p, p->bottomFirst).flat;
  const Point2D& b = BottomPt(p, p->bottomLast).flat;
  if (Distance2D(a, b) > 0.1)
    TurnLineTo(p, a, b, 0);
  else
    TurnLineTo(p, TopPt(p, 1).flat, TopPt(p, p->topLast).flat, 0);
}

void OrientByTop(Panel3D* p) {
  TurnLineTo(p, TopPt(p, p->topFirst).flat, TopPt(p, p->topLast).flat, 0);
}

// Levels the line joining the middles of the two ends, which shares any taper equally between the
// top and bottom edges.
void OrientByMiddle(Panel3D* p) {
  Point2D a = Interpolate2D(TopPt(p, p->topFirst).flat, BottomPt(p, p->bottomFirst).flat, 0.5);
  Point2D b = Interpolate2D(TopPt(p, p->topLast).flat, BottomPt(p, p->bottomLast).flat, 0.5);
  TurnLineTo(p, a, b, 0);
}

// The line runs from top to bottom, so 90 degrees puts it along +y, square across the cloth.
void OrientByLeftEnd(Panel3D* p) {
  TurnLineTo(p, TopPt(p, p->topFirst).flat, BottomPt(p, p->bottomFirst).flat, 90);
}

// Blends two angles by the height of the top row's right end: rotateFoot at v = 0, angleLimit - 30
// at v = 1. With rotateFoot 2, angleLimit 36 and v 0.25 it is 1.5 + 1.5 = 3 degrees.
double CrossRotateAngle(const Panel3D* p) {
  double v = TopPt(p, p->topLast).surface.v;
  return (1 - v) * p->rotateFoot + v * (p->angleLimit - 30);
}

double CrossRefDirection(const FitState& fit, const Panel3D* p) {
  auto xy = [](const Point3D& q) { return Point2D{q.x, q.y}; };
  Point2D ref;
  if (IsMitreLayout(Layout.layoutCode) && p->next && p->bottomLast > 1)
    ref = Subtract2D(xy(BottomPt(p, p->bottomLast).surface.point),
                     xy(BottomPt(p, p->bottomLast - 1).surface.point));
  else if (!LuffEndAtFoot(fit, p) && !LeechEndAtFoot(fit, p))
    ref = Subtract2D(xy(TopPt(p, p->topLast).surface.point), xy(TopPt(p, 1).surface.point));
  else
    ref = Subtract2D(xy(BottomPt(p, p->bottomLast).surface.point),
                     xy(BottomPt(p, p->bottomFirst).surface.point));
  // A reference line with almost no x extent is treated as having no offset.
  if (std::fabs(ref.x) < 0.01) return 0;
  Point3D clew, head;
  GetSurfacePoint(clew, 1, 0);
  GetSurfacePoint(head, IsGaffSail() ? 1 : 0, 1);
  double chord = std::atan2(head.y - clew.y, head.x - clew.x);
  return Degrees(std::atan2(ref.y, ref.x) - chord) - 90;
}

// The three cases repeat the tests of CrossRefDirection so that the flat line turned here answers
// to the design line its angle was measured on. Change the two together.
void RotateCrossPanel(const FitState& fit, Panel3D* p) {
  double b = CrossRefDirection(fit, p);
  double r = CrossRotateAngle(p);
  Point2D first, second;
  if (IsMitreLayout(Layout.layoutCode) && p->next && p->bottomLast > 1) {
    first = BottomPt(p, p->bottomLast - 1).flat;
    second = BottomPt(p, p->bottomLast).flat;
  } else if (!LuffEndAtFoot(fit, p) && !LeechEndAtFoot(fit, p)) {
    first = TopPt(p, p->topFirst).flat;
    second = TopPt(p, p->topLast).flat;
  } else {
    first = BottomPt(p, p->bottomFirst).flat;
    second = BottomPt(p, p->bottomLast).flat;
  }
  TurnLineTo(p, first, second, b + r);
}

void SailOrientByRightEnd(const FitState& fit) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  if (fit.leechEndAtFoot || BottomPt(p, p->bottomLast).surface.v <= 0.001) {
    OrientByBottom(p);
    return;
  }
  int t = p->topCount, b = p->bottomLast;
  // Where the two rows meet in a point at the right end there is no line to stand upright, so both
  // step inwards until they part. If the points run out first, the panel is left unturned.
  while (Equal2D(TopPt(p, t).flat, BottomPt(p, b).flat)) {
    if (b - 1 < p->bottomFirst + 1 || t - 1 < p->topFirst) return;
    --t;
    --b;
  }
  TurnLineTo(p, TopPt(p, t).flat, BottomPt(p, b).flat, 90 + CrossRotateAngle(p));
}

// Finds the point on or near the panel's far end towards which the top edge is to run. b1 and t1
// are taken at the narrow end and b2 and t2 at the far end; a clew panel swaps the sides. Other
// kinds get a message and leave result untouched.
void SailDesiredAngle(Point2D& result) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  Point2D b1, t1, b2, t2;
  if (p->kind == KindRadialHead || p->kind == KindRadialTack) {
    b1 = BottomPt(p, p->bottomFirst).flat;
    t1 = TopPt(p, p->topFirst).flat;
    b2 = BottomPt(p, p->bottomLast).flat;
    t2 = TopPt(p, p->topLast).flat;
  } else if (p->kind == KindRadialClew) {
    b1 = BottomPt(p, p->bottomLast).flat;
    t1 = TopPt(p, p->topLast).flat;
    b2 = BottomPt(p, p->bottomFirst).flat;
    t2 = TopPt(p, p->topFirst).flat;
    double dx = b1.x - b2.x;
    if (dx > 0.01) {
      // Both edges are lengthened in proportion to cover the end allowance: with dx 100 and an
      // allowance of 20, f is 1.2. A dx near 0 is skipped, since it would be the divisor.
      double f = (dx + p->allowances[AllowLeftOuter]) / dx;
      t1 = Add2D(t2, Point2D{(t1.x - t2.x) * f, (t1.y - t2.y) * f});
      b1 = Add2D(b2, Point2D{(b1.x - b2.x) * f, (b1.y - b2.y) * f});
    }
  } else {
    ShowMsg("1 in desired Angle");
    return;
  }
  double allowance = p->allowances[AllowTopOuter];
  double level = b2.y - t2.y;
  // Places pp on the far end where y equals the top allowance. With t2.y 10, b2.y 910 and an
  // allowance of 28, f = 18 / 900 = 0.02. A level far end cannot be divided by, and pp falls back
  // to t2.
  double f = level == 0 ? 0 : (allowance - t2.y) / level;
  Point2D pp = Interpolate2D(t2, b2, f);
  Point2D dir = Subtract2D(b1, b2);
  double a = Radians(p->angleLimit);
  // The bottom edge seen from b2 is swung by the angle limit. A clew panel is mirrored, so it
  // swings the other way.
  if (p->kind == KindRadialClew)
    Rotate2D(dir, std::cos(a), std::sin(a));
  else
    Rotate2D(dir, std::cos(a), -std::sin(a));
  Point2D q;
  double t = 0;
  // The turned ray is met with the line through t1 parallel to the far end. If they are parallel
  // there is no meeting, and t2 serves as the limit after the message.
  if (RayLineParam2D(b2, t1, dir, Subtract2D(b2, t2), t)) {
    q = Add2D(b2, Point2D{dir.x * t, dir.y * t});
  } else {
    ShowMsg("error 1720");
    q = t2;
  }
  // The angle limit holds the top edge only where the turned ray meets the line ahead of
  // b2: a meeting behind it lies below the bottom edge, and taken as the limit it would lay
  // the panel's far end level, where no end move can shift it.
  result = pp.y > q.y || t < 0 ? pp : q;
}

// Moves the lowest bottom point to the fabric width less the bottom allowance and margin: with
// width 1400, allowance 20, margin 0 and maxY 300, the shift is 1080. Sloping ends then pull the
// panel back, so that the turnovers also stay on the cloth.
void AlignPanelToFabric(Panel3D* p, double margin) {
  double maxY;
  MaxBottomY(p, maxY);
  const double base = p->fabricWidth - p->allowances[AllowBottomOuter] - margin - maxY;
  double shift = base;
  const TurnoverSettings& turn = PanelLayout.turnovers;
  // The segments below read the neighbours of the row's end points, so very short rows are left
  // out.
  const bool rowLongEnough = p->bottomCount - p->bottomFirst >= 3;
  if (turn.leechOuter > 0.01 && rowLongEnough && (CrossOrFan(p) || p->kind == KindTwist)) {
    Point2D d = Subtract2D(BottomPt(p, p->bottomCount - 1).flat, BottomPt(p, p->bottomCount).flat);
    // Carries the slope of the last segment on over the turnover: d = (50, 10) with a turnover of
    // 40 takes 10 * 40 / 50 = 8 off the shift.
    if (d.y > 0 && d.x > 0.01) shift -= d.y * turn.leechOuter / d.x;
  }
  if (turn.luffOuter > 0.01 && rowLongEnough &&
      (CrossOrFan(p) || p->kind == KindRadialClew || p->kind == KindTwist)) {
    Point2D d = Subtract2D(BottomPt(p, p->bottomFirst + 1).flat, BottomPt(p, p->bottomFirst).flat);
    if (d.y > 0 && d.x < -0.01) {
      // Worked from base, not from shift, so the leech and luff corrections of the bottom row do
      // not add up; the larger one counts.
      double lowered = base + d.y * turn.luffOuter / d.x;
      if (lowered < shift) shift = lowered;
    }
    // The slope of the top edge is a separate correction and comes on top of whichever was chosen
    // above.
    Point2D e = Subtract2D(TopPt(p, p->topLast).flat, TopPt(p, p->topFirst).flat);
    if (e.y < 0 && e.x < -0.01) shift -= e.y * turn.luffOuter / e.x;
  }
  ShiftFlatPanelY(p, shift);
}

// Turning comes first because both shifts read the turned coordinates. An orientation other than
// 0, 1 or 2 leaves the turn as it is but still aligns the panel.
void OrientFlatPanel(Panel3D* p) {
  switch (p->orientation) {
  case 0:
    OrientByBottom(p);
    break;
  case 1:
    OrientByMiddle(p);
    break;
  case 2:
    // The length is tested in the design, not in the flat: a top edge of 1 or less gives no
    // reliable direction.
    if (Distance3D(TopPt(p, p->topFirst).surface.point, TopPt(p, p->topLast).surface.point) > 1)
      OrientByTop(p);
    else
      OrientByBottom(p);
    break;
  default:
    break;
  }
  AlignPanelToFabric(p, 0);
  ShiftToZeroX(p);
}

// The result is the index of the top point to be brought to y = 0, or 0 when the panel is already
// aligned across the cloth. The other place routines follow the same rule.
int SailPlaceCrossOrFan(const FitState& fit, Panel3D* p) {
  // A fan panel stands on its right end; a cross-cut panel lies along its bottom edge or at
  // the cross-cut angle. Both are then placed alike.
  if (p->kind == KindFanCut)
    OrientByRightEnd(fit);
  else if (p->orientation != 0)
    RotateCrossPanel(fit, p);
  else
    OrientByBottom(p);
  if (p->subtype != 1) {
    AlignPanelToFabric(p, p->allowances[AllowTopOuter]);
    return 0;
  }
  return 1;
}

// End mode 0 is aligned by its bottom. Modes 3 and 4 stay level along the bottom and hang from the
// last or first top point; the rest are turned level along the top.
int SailPlaceVertical(Panel3D* p) {
  OrientByBottom(p);
  if (p->endMode == 0) {
    AlignPanelToFabric(p, p->allowances[AllowTopOuter]);
    return 0;
  }
  if (p->endMode == 3) return p->topLast;
  if (p->endMode == 4) return p->topFirst;
  OrientByTop(p);
  return p->topFirst;
}

int SailPlaceRadial(Panel3D* p) {
  if (p->endMode != 0) {
    OrientByTop(p);
    return p->topFirst;
  }
  // The panel is laid on the cloth before DesiredAngle is called, because that works with flat y
  // measured from the cloth's edge. The top edge is then turned to run through the point found,
  // pivoting on the narrow end's top point, which becomes the reference.
  OrientFlatPanel(p);
  Point2D d;
  DesiredAngle(d);
  if (p->kind == KindRadialClew) {
    TurnLineTo(p, d, TopPt(p, p->topLast).flat, 0);
    return p->topLast;
  }
  TurnLineTo(p, TopPt(p, p->topFirst).flat, d, 0);
  return p->topFirst;
}

// Orientations 3 and 7 take the cross-cut angle, 4 and 6 stand the left end upright; 3 and 4 hang
// from the first top point, 6 and 7 from the last.
int SailPlaceAcrossStrip(const FitState& fit, Panel3D* p) {
  switch (p->orientation) {
  case 3:
    RotateCrossPanel(fit, p);
    return 1;
  case 7:
    RotateCrossPanel(fit, p);
    return p->topLast;
  case 4:
    OrientByLeftEnd(p);
    return 1;
  case 6:
    OrientByLeftEnd(p);
    return p->topLast;
  default:
    OrientByTop(p);
    return 1;
  }
}

void SailPlaceFlatPanel(const FitState& fit) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  int reference = 1;
  switch (p->kind) {
  case KindFanCut:
  case KindCrossCut:
    reference = SailPlaceCrossOrFan(fit, p);
    break;
  case KindVertical:
    reference = SailPlaceVertical(p);
    break;
  case KindRadialHead:
  case KindRadialClew:
  case KindRadialTack:
    reference = SailPlaceRadial(p);
    break;
  case KindAcrossStrip:
    reference = SailPlaceAcrossStrip(fit, p);
    break;
  case KindUpStrip:
  case KindTwist:
    OrientByTop(p);
    break;
  default:
    return;
  }
  // Reference 0 means the kind's routine has already aligned the panel, and a second shift would
  // undo that. A kind not listed above returns earlier and is not moved.
  if (reference > 0) ShiftFlatPanelY(p, -TopPt(p, reference).flat.y);
}

namespace {

// A count rather than a flag, so that scopes may nest: messages stay held until the outermost
// DeferPanelLimits ends.
int deferredLimits = 0;

// " (panel n)" once the panel has its number.
std::string PanelNamed(const Panel3D* p) {
  return p->number > 0 ? " (panel " + std::to_string(p->number) + ")" : std::string();
}

std::string FabricLimitText(const Panel3D* p) {
  return "exceeded fabric limit by " + LengthToText(p->fabricExcess, 0) + PanelNamed(p);
}

std::string AngleLimitText(const Panel3D* p) {
  return "exceeded angle limit by " + RealToStr(2, p->angleExcess) + PanelNamed(p);
}

// What the user changes when a panel of the kind is wider than the cloth, in the words of
// the dialog that made it.
const char* WidthAdvice(uint8_t kind) {
  switch (kind) {
  case KindCrossCut:
  case KindFanCut:
    return "A cross-cut panel is wider than \"Fabric Width\" of the \"cross cut\" dialog: enter "
           "the width of the roll there.";
  case KindTwist:
    return "A twist panel is wider than the fabric: add seams in \"Twist seams\", lower \"Ref. "
           "Seam\" in \"cross cut\", or enter a wider roll in \"Fabric Width\".";
  case KindVertical:
    return "A vertical panel is wider than the fabric: enter the width of the roll in "
           "\"Fabric width\" of the panel's dialog, or raise its \"Number\".";
  default:
    return "A radial panel is wider than the fabric: raise \"Number\" in its group's dialog "
           "(\"head\", \"clew\" or \"tack\"), or enter the width of the roll in \"Fabric width\".";
  }
}

// Groups the kinds exactly as WidthAdvice does. The class is a bit position in widthAdvised, so a
// new text there needs a new class here.
int AdviceClass(uint8_t kind) {
  switch (kind) {
  case KindCrossCut:
  case KindFanCut:
    return 0;
  case KindTwist:
    return 1;
  case KindVertical:
    return 2;
  default:
    return 3;
  }
}

} // namespace

DeferPanelLimits::DeferPanelLimits() {
  ++deferredLimits;
}
// Ending the scope shows nothing by itself: the figures stay in the panels until ReportPanelLimits
// reads them.
DeferPanelLimits::~DeferPanelLimits() {
  --deferredLimits;
}

namespace {

// How far the panel with its seam allowances passes the fabric width, 0 within 1 mm of it.
double FabricExcess(const Panel3D* p) {
  double maxBottom, minTop;
  MaxBottomY(p, maxBottom);
  MinTopY(p, minTop);
  // The seams count too: rows 1380 apart with two allowances of 15 on a 1400 cloth are 10 over.
  double width = maxBottom - minTop + p->allowances[AllowBottomOuter] +
                 p->allowances[AllowTopOuter] - p->fabricWidth;
  return width > 1 ? width : 0;
}

} // namespace

// A quiet panel is left alone, so it keeps whatever figures it had. Setting limitsChecked marks
// the panel for measuring again in ReportPanelLimits.
void CheckPanelLimits(Panel3D* p) {
  if (p->quiet) return;
  p->limitsChecked = 1;
  p->fabricExcess = FabricExcess(p);
  p->angleExcess = 0;
  if (IsRadial(p)) {
    double c, s;
    double a =
        AngleBetweenLines2D(BottomPt(p, p->bottomFirst).flat, BottomPt(p, p->bottomLast).flat,
                            TopPt(p, p->topFirst).flat, TopPt(p, p->topLast).flat, c, s);
    double excess = std::fabs(Degrees(a)) - p->angleLimit;
    // Up to 0.1 degrees over is let pass: with a limit of 5, an angle of 5.08 counts as within it
    // and 5.3 is recorded as 0.3 over.
    if (excess > 0.1) p->angleExcess = excess;
  }
  // The figures are already stored at this point, which is what lets the report be made later.
  if (deferredLimits > 0) return;
  if (p->fabricExcess > 0) ShowMsg(FabricLimitText(p));
  if (p->angleExcess > 0) ShowMsg(AngleLimitText(p));
}

namespace {

std::string UnfittedText(const Panel3D* p) {
  return "panel" + (p->number > 0 ? " " + std::to_string(p->number) : std::string()) + " stays " +
         LengthToText(p->unfitted, 0) + " off the edge of the cloth";
}

// Why, for one panel and for several.
const char* const UnfittedWhy =
    "Its fit no longer gains from one pass to the next, so it is finished as it stands.";
const char* const UnfittedWhyMany =
    "Their fits no longer gain from one pass to the next, so each is finished as it stands.";

} // namespace

void NoteUnfittedPanel(Panel3D* p, double error) {
  // A seam line's strip is no panel of the layout.
  if (p->kind == KindAcrossStrip || p->kind == KindUpStrip) return;
  p->unfitted = error;
  if (deferredLimits == 0) ShowMsg(UnfittedText(p) + "\n" + UnfittedWhy);
}

// Joins the findings of all panels into one message and clears each panel's figures, so a second
// call does not repeat them. With programAdvice, each advice is given once per report; without it,
// once per class for as long as widthAdvised keeps its bits, which are not cleared here.
void ReportPanelLimits(PanelWidthAdvice programAdvice) {
  std::string text, advice, unfitted;
  std::vector<const char*> given;
  int unfittedCount = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->unfitted > 0) {
      unfitted += (unfitted.empty() ? "" : "\n") + UnfittedText(p);
      ++unfittedCount;
    }
    p->unfitted = 0;
    // The edge rounds of a group's run bend its run-outs after the panels were finished:
    // each checked panel is measured again as the layout leaves it.
    if (p->limitsChecked) p->fabricExcess = FabricExcess(p);
    p->limitsChecked = 0;
    if (p->fabricExcess > 0) {
      text += (text.empty() ? "" : "\n") + FabricLimitText(p);
      if (programAdvice) {
        const char* words = programAdvice(p);
        // Compares pointers, not letters, so the callback has to return the same pointer for the
        // same advice to be recognised.
        if (std::find(given.begin(), given.end(), words) == given.end()) {
          given.push_back(words);
          advice += std::string("\n") + words;
        }
      } else {
        const uint8_t bit = static_cast<uint8_t>(1u << AdviceClass(p->kind));
        if (!(PanelLayout.widthAdvised & bit)) advice += std::string("\n") + WidthAdvice(p->kind);
        PanelLayout.widthAdvised |= bit;
      }
    }
    if (p->angleExcess > 0) text += (text.empty() ? "" : "\n") + AngleLimitText(p);
    p->fabricExcess = p->angleExcess = 0;
  }
  text += advice;
  if (unfittedCount > 0)
    text += (text.empty() ? "" : "\n") + unfitted + "\n" +
            (unfittedCount > 1 ? UnfittedWhyMany : UnfittedWhy);
  if (!text.empty()) ShowMsg(text);
}

// Row 0 is the bottom, anything else the top. A row already marked straight is not measured again,
// so the mark survives later changes to its points unless someone clears it.
void TestStraightRow(Panel3D* p, int row) {
  uint8_t& flag = row == 0 ? p->bottomStraight : p->topStraight;
  if (flag) return;
  auto pt = [&](int i) -> const Point2D& {
    return row == 0 ? BottomPt(p, i).flat : TopPt(p, i).flat;
  };
  int first = row == 0 ? p->bottomFirst : p->topFirst;
  int last = row == 0 ? p->bottomLast : p->topLast;
  const Point2D& a = pt(first);
  const Point2D& b = pt(last);
  double chord = Distance2D(a, b);
  bool straight = true;
  // A chord of 10 or less counts as straight without a test. On a longer one a single point more
  // than 0.2 off the chord is enough to fail the row.
  if (chord > 10) {
    for (int i = first + 1; i < last && straight; ++i) {
      double along = 0, c = 1, s = 0;
      double d = DistanceFromLine2D(a, b, pt(i), along, c, s);
      if (std::fabs(d) > 0.2) straight = false;
    }
  }
  flag = straight ? 1 : 0;
}

namespace {

// Puts the points strictly between `from` and `to` evenly (by index) on the line between
// them.
void SpreadRowSegment(Panel3D* p, bool bottom, int from, int to) {
  auto pt = [&](int i) -> Point2D& { return bottom ? BottomPt(p, i).flat : TopPt(p, i).flat; };
  if (to - from < 2) return;
  // The ends are copied before the points move. From 1 to 5, points 2, 3 and 4 land at a quarter,
  // a half and three quarters of the way.
  Point2D a = pt(from), b = pt(to);
  for (int i = from + 1; i < to; ++i)
    pt(i) = Interpolate2D(a, b, double(i - from) / (to - from));
}

// Each point between keeps its x; its y goes onto the straight line from `from` to `to`.
void SpreadRowPoints(Panel3D* p, int from, int to) {
  const Point2D a = BottomPt(p, from).flat, b = BottomPt(p, to).flat;
  // With both ends at the same x the line has no y for a given x, so the points stay.
  if (b.x == a.x) return;
  for (int i = std::min(from, to) + 1; i < std::max(from, to); ++i) {
    Point2D& q = BottomPt(p, i).flat;
    q.y = a.y + (q.x - a.x) * (b.y - a.y) / (b.x - a.x);
  }
}

double RowSlope(const Point2D& from, const Point2D& to) {
  // Uses the distance in x without its sign, so searches from either end compare alike: from (0,
  // 0) to (-100, 20) is 0.2, not -0.2.
  double dx = std::fabs(to.x - from.x);
  return (to.y - from.y) / dx;
}

// The bottom point of lo..hi whose slope seen from `from` is the greatest.
int FindSteepestRowPoint(const Panel3D* p, int from, int lo, int hi) {
  // Points at the same x as `from` are skipped, as their slope would divide by zero. If no point
  // is left, `from` itself comes back, which callers must allow for.
  double best = -1000;
  int found = from;
  for (int i = lo; i <= hi; ++i) {
    if (BottomPt(p, i).flat.x == BottomPt(p, from).flat.x) continue;
    double s = RowSlope(BottomPt(p, from).flat, BottomPt(p, i).flat);
    if (s > best) {
      best = s;
      found = i;
    }
  }
  return found;
}

} // namespace

void StraightenRowEnds(Panel3D* p) {
  // A mitre panel's run-out along the mitre keeps its developed points: sewn to the cross-cut
  // panels' ends along the mitre, it is as long as they are, where its chord would be short.
  const bool alongMitre = Layout.layoutCode == 19 && p->kind == KindVertical && p->endMode == 4;
  if (!alongMitre) SpreadRowSegment(p, true, 1, p->bottomFirst);
  // Subtype 7 keeps the developed points of its bottom right run-out.
  if (p->subtype != 7) SpreadRowSegment(p, true, p->bottomLast, p->bottomCount);
  SpreadRowSegment(p, false, 1, p->topFirst);
  SpreadRowSegment(p, false, p->topLast, p->topCount);
}

void SailRemoveInflexions(Panel3D* p) {
  if (!p || !RemoveInflexionsPref.get() || p->splitBottomSeam) return;
  // The removal smooths the curve that a seam laid straight by the panel before takes in this
  // panel. Where that panel's top is not straight in its own flat, this panel's bottom is sewn
  // to it as it is: straightened, it would come out shorter than the row it is sewn to.
  if (const Panel3D* before = p->next; before && !before->topStraight &&
                                       Same3D(BottomPt(p, p->bottomLast).surface.point,
                                              TopPt(before, before->topLast).surface.point))
    return;
  const int bf = p->bottomFirst, bl = p->bottomLast;
  // A bottom row with almost no extent in x has no slopes to compare.
  if (std::fabs(BottomPt(p, bf).flat.x - BottomPt(p, bl).flat.x) <= 1) return;
  int k = FindSteepestRowPoint(p, bf, bf + 1, bl);
  if (k > bf + 1) SpreadRowPoints(p, bf, k);
  if (k < bl) {
    int k2 = FindSteepestRowPoint(p, bl, k, bl - 1);
    // k2 must lie beyond bf, and must leave at least one point before bl to move.
    if (k2 > bf && k2 < bl - 1) SpreadRowPoints(p, k2, bl);
  }
}

namespace {

// The row's last active point and the nearest earlier point apart from it in 3-D.
bool RowEndSegment(const Panel3D* p, bool bottom, Point3D& last, Point3D& earlier, int& li,
                   int& ei) {
  auto pt = [&](int i) -> const RowPoint& { return bottom ? BottomPt(p, i) : TopPt(p, i); };
  li = bottom ? p->bottomLast : p->topLast;
  last = pt(li).surface.point;
  // Neighbouring points may coincide where a row ends in a corner, so it walks back until one
  // differs.
  for (ei = li - 1; ei >= 1; --ei)
    if (!Same3D(pt(ei).surface.point, last)) {
      earlier = pt(ei).surface.point;
      return true;
    }
  return false;
}

double TripleProduct(const Point3D& a, const Point3D& b, const Point3D& c) {
  return Dot3D(a, Cross3D(b, c));
}

// The developed point of q from its barycentric weights in the triangle l, e, c, taken in x
// and y with each z replaced by 1.
Point2D BarycentricFlat(const Point3D& q, const Point3D& l, const Point3D& e, const Point3D& c,
                        const Point2D& fl, const Point2D& fe, const Point2D& fc) {
  Point3D Q{q.x, q.y, 1}, L{l.x, l.y, 1}, E{e.x, e.y, 1}, C{c.x, c.y, 1};
  double all = TripleProduct(L, E, C);
  // A triangle without area in plan has no weights, so the point takes the flat place of l.
  // Otherwise the weights add up to 1, and a point outside the triangle carries its flat mapping
  // on linearly.
  if (all == 0) return fl;
  double wl = TripleProduct(Q, E, C) / all;
  double we = TripleProduct(L, Q, C) / all;
  double wc = TripleProduct(L, E, Q) / all;
  return {wl * fl.x + we * fe.x + wc * fc.x, wl * fl.y + we * fe.y + wc * fc.y};
}

struct BattenPlane {
  bool found = false;
  Point3D normal, l, e, c;
  Point2D fl, fe, fc;
};

// Describes the panel's right end by one triangle, known both in 3-D and in the flat: the bottom
// row's last segment with the top's last point, or the reverse when the bottom row is a single
// point in 3-D.
bool BattenEndPlane(const Panel3D* p, BattenPlane& plane) {
  Point3D l, e;
  int li, ei;
  if (RowEndSegment(p, true, l, e, li, ei)) {
    plane.l = l;
    plane.e = e;
    plane.c = TopPt(p, p->topLast).surface.point;
    plane.fl = BottomPt(p, li).flat;
    plane.fe = BottomPt(p, ei).flat;
    plane.fc = TopPt(p, p->topLast).flat;
  } else if (RowEndSegment(p, false, l, e, li, ei)) {
    plane.l = l;
    plane.e = e;
    plane.c = BottomPt(p, p->bottomLast).surface.point;
    plane.fl = TopPt(p, li).flat;
    plane.fe = TopPt(p, ei).flat;
    plane.fc = BottomPt(p, p->bottomLast).flat;
  } else {
    return false;
  }
  Point3D n = Cross3D(Subtract3D(plane.l, plane.e), Subtract3D(plane.l, plane.c));
  double len = Length3D(n);
  // The length is twice the triangle's area. A sliver gives no dependable normal, so it is
  // refused.
  if (len <= 0.1) return false;
  Scale3D(n, 1 / len);
  plane.normal = n;
  plane.found = true;
  return true;
}

} // namespace

// Leech points between the two rows are appended to the top row behind topLast, each projected
// onto the plane of the panel's right end and given a flat place by its weights there.
// battensInstalled is set even if no point was added.
void InstallBattenPoints(Panel3D*& p) {
  const DataPointList& leech = Layout.leechCurve.points;
  // The leech points between the two rows' last points, whichever of them lies higher.
  const double vTop = TopPt(p, p->topLast).surface.v;
  const double vBottom = BottomPt(p, p->bottomLast).surface.v;
  const double vLow = std::min(vTop, vBottom), vHigh = std::max(vTop, vBottom);
  BattenPlane plane;
  // The leech's first and last points are left out: i runs from the second point to the last but
  // one, in an array that counts from 0.
  for (int i = 2; i < leech.count; ++i) {
    const SurfacePoint& sp = leech.points[i - 1];
    if (sp.v < vLow || sp.v > vHigh) continue;
    // The plane is worked out at the first leech point that needs it and kept for the rest of the
    // panel.
    if (!plane.found && !BattenEndPlane(p, plane)) {
      ShowMsg("unable to install a batten");
      continue;
    }
    Point3D q = sp.point;
    double dist = DotDiff3D(plane.normal, plane.l, q);
    Point3D step = plane.normal;
    Scale3D(step, -dist);
    q = Add3D(q, step);
    Point2D flat = BarycentricFlat(q, plane.l, plane.e, plane.c, plane.fl, plane.fe, plane.fc);
    // Room is made before topCount is raised, and the new point is looked up only afterwards, so
    // that it refers to the grown panel. A point without room is left out and the others go on.
    if (p->topCount + 1 > PanelCapacity(p) && !GrowPanel(p)) continue;
    if (!PanelRowsFit(p, p->bottomCount, p->topCount + 1, "InstallBattenPoints")) continue;
    ++p->topCount;
    RowPoint& t = TopPt(p, p->topCount);
    t.surface = sp;
    t.surface.point = q;
    t.flat = flat;
    TriangleStep(p, TriangleStepCount(p)) = 0;
  }
  p->battensInstalled = 1;
}

// The order matters: the smoothing compares slopes along the cloth, so the panel is turned first,
// and straightness and width are measured on the smoothed row that is then drawn.
void SailFinishChecks(Panel3D* p) {
  OrientFlatPanel(p);
  RemoveInflexions(p);
  TestStraightRow(p, 0);
  CheckPanelLimits(p);
  DrawPanelInView(PanelLayout.mainView, p, PanelDrawTriangles | PanelDrawMarks);
}

void SailFinishRowEnds(Panel3D* p) {
  const uint8_t code = Layout.layoutCode;
  const bool corner3 = (p->kind == KindRadialClew || p->kind == KindRadialTack) && p->subtype == 3;
  // Closes the run-outs by giving the bottom row's outer points the flat places of the top row's.
  // Excepted are clew and tack panels of subtype 3, layouts 2 and 19, and cross or fan panels of a
  // gaff sail.
  if (!corner3 && code != 2 && code != 19 && (!CrossOrFan(p) || !IsGaffSail())) {
    if (p->bottomFirst > 1) BottomPt(p, 1).flat = TopPt(p, 1).flat;
    if (p->bottomLast < p->bottomCount)
      BottomPt(p, p->bottomCount).flat = TopPt(p, p->topCount).flat;
  }
  if (p->bottomFirst > 1) {
    const Point3D& a = BottomPt(p, 1).surface.point;
    const Point3D& b = BottomPt(p, p->bottomFirst).surface.point;
    // A run-out of no length in the design must have none in the flat either. This comes second,
    // so it overrides the place copied from the top row above.
    if (a.x == b.x && a.y == b.y && a.z == b.z)
      BottomPt(p, 1).flat = BottomPt(p, p->bottomFirst).flat;
  }
  if (ClipRadialSeams.get()) {
    RowPoint* q = nullptr;
    if (p->kind == KindRadialHead || p->kind == KindRadialTack)
      q = &BottomPt(p, p->bottomFirst);
    else if (p->kind == KindRadialClew)
      q = &BottomPt(p, p->bottomCount);
    // The small offset is applied after CheckPanelLimits has measured the panel, and only radial
    // kinds have a point to offset.
    if (q) {
      q->flat.y += 0.01;
      q->surface.point.y += 0.1;
    }
  }
}

// Cross and fan panels skip the straightening and keep their run-outs as developed. Batten points
// go only into those two kinds and twist panels.
void SailFinishPanel(const FitState&, Panel3D*& p) {
  if (!p) return;
  ScaleRadialEdge(p);
  if (!CrossOrFan(p)) StraightenRowEnds(p);
  // Must be taken before InstallBattenPoints raises topCount: with 12 top points and 3 batten
  // points added, the edge still ends at 12 while topCount becomes 15.
  p->topEdgeEnd = CrossOrFan(p) ? p->topCount : p->topLast;
  if (HasBattens() && (CrossOrFan(p) || p->kind == KindTwist)) InstallBattenPoints(p);
  SailFinishChecks(p);
  SailFinishRowEnds(p);
}
